/*
 * Decodes the best audio stream of a local file to interleaved signed 16-bit PCM and writes it
 * behind the header space of a file that already exists. The exported entry calls decode, which
 * opens and vets the source, opens the destination, then passes packets through the decoder and
 * the resulting frames through Conversion, which resamples them and batches the writes. A step
 * that cannot go on throws DecodeFailure, and the entry turns that into a return code and a text.
 * A source refused while it is being vetted leaves the destination untouched.
 */
#include "ffmpeg_audio_decode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace parlavox::runner {

namespace {

// Containers of the audio formats the App accepts (libavformat's demuxer names). Playlists
// and concatenation demuxers, which would open further files, are not among them.
constexpr const char* kAudioContainers = "wav,w64,mp3,mov,aac,amr,amrnb,amrwb,aiff,caf,flac,ogg,asf";
// Output is gathered into writes of this size.
constexpr std::size_t kWriteBlock = 1 << 16;
// How often the share of the source read is told.
constexpr std::chrono::milliseconds kProgressInterval{250};
// Slack over the limit while counting decoded samples: encoder padding is not a longer file.
constexpr double kLimitSlackSeconds = 1.0;

// A decode that stops, with the reason the App is told.
struct DecodeFailure {
    AudioDecodeFailure failure;
    QString detail;
};

// Leaves by exception, so the FFmpeg objects and the descriptor held by owners further up are
// released on the way out. A raw resource must be released before calling this.
[[noreturn]] void fail(AudioDecodeFailure failure, const QString& detail)
{
    throw DecodeFailure{failure, detail};
}

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// These deleters let unique_ptr own FFmpeg objects. FFmpeg's free functions take the address of a
// pointer and null it, so each deleter passes the address of its own parameter.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Sole owner of a file descriptor, closed on every way out of the scope, exceptions included.
// Copying is deleted because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Whether `path` names an entry directly or deeper inside `folder`, symbolic links resolved.
bool liesInside(const QString& path, const QString& folder)
{
    // canonicalFilePath is empty for something that does not exist, so a missing folder counts as
    // outside.
    const QString root = QFileInfo(folder).canonicalFilePath();
    // Only the parent is resolved here; a link in the last component is refused by O_NOFOLLOW when
    // the file is opened.
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (root.isEmpty() || parent.isEmpty()) return false;
    // The added slash stops a sibling from matching by prefix: with root /cache/audio,
    // /cache/audio/x passes and /cache/audio2 does not.
    return parent == root || parent.startsWith(root + QLatin1Char('/'));
}

// Opens the destination for writing at the header's end: an existing regular file (never
// through a link) inside the allowed folder.
int openDestination(const AudioDecodeRequest& request, const QString& allowedFolder)
{
    if (!liesInside(request.destination, allowedFolder)) {
        fail(AudioDecodeFailure::writeFailed, QStringLiteral("the destination lies outside the audio cache folder"));
    }
    const QByteArray path = QFile::encodeName(request.destination);
    // Without O_CREAT the file must already exist, and without O_TRUNC the header's bytes stay in
    // place. O_NONBLOCK keeps the open from hanging on a FIFO that has no reader.
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail(AudioDecodeFailure::writeFailed, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    // Checked on the open descriptor rather than the path, so the answer concerns the very file
    // that will be written.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fail(AudioDecodeFailure::writeFailed, QStringLiteral("the destination is not a regular file"));
    }
    if (::lseek(fd, off_t(request.headerBytes), SEEK_SET) < 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        fail(AudioDecodeFailure::writeFailed, QString::fromLocal8Bit(std::strerror(error)));
    }
    return fd;
}

// write may take only part of the data, so the loop advances by what was accepted until nothing is
// left. A call interrupted by a signal is simply repeated.
void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(AudioDecodeFailure::writeFailed, QString::fromLocal8Bit(std::strerror(errno)));
        }
        data += written;
        size -= std::size_t(written);
    }
}

// The audio file opened for reading: local regular files only, audio containers only.
std::unique_ptr<AVFormatContext, FormatCloser> openSource(const QString& source)
{
    const QByteArray path = QFile::encodeName(source);
    struct stat info {};
    // stat follows links, so a link to a regular file is accepted as a source. Pipes and devices
    // are turned away before FFmpeg opens them.
    if (::stat(path.constData(), &info) != 0) {
        fail(AudioDecodeFailure::unreadable, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISREG(info.st_mode)) fail(AudioDecodeFailure::unreadable, QStringLiteral("not a regular file"));
    if (::access(path.constData(), R_OK) != 0) {
        fail(AudioDecodeFailure::unreadable, QString::fromLocal8Bit(std::strerror(errno)));
    }

    AVFormatContext* context = avformat_alloc_context();
    if (!context) fail(AudioDecodeFailure::decodeFailed, QStringLiteral("out of memory"));
    // The context frees this string along with itself, so it needs a copy from FFmpeg's allocator
    // rather than the constant.
    context->format_whitelist = av_strdup(kAudioContainers);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // "file:" keeps a name with a colon from being read as another protocol.
    const QByteArray url = "file:" + path;
    // On failure this call frees the context itself; that is why the unique_ptr takes ownership
    // only after the check below.
    const int opened = avformat_open_input(&context, url.constData(), nullptr, &options);
    // The call leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        // Nothing that opens as an audio container holds an audio track: a text file, an empty
        // file, a format guessed from a few bytes, a container refused by the list.
        fail(AudioDecodeFailure::noAudio, avErrorText(opened));
    }
    std::unique_ptr<AVFormatContext, FormatCloser> guarded(context);
    // A format guessed from a few lucky bytes (a text file taken for MPEG audio) is no audio.
    if (context->probe_score < AVPROBE_SCORE_RETRY)
        fail(AudioDecodeFailure::noAudio, QStringLiteral("not an audio file"));
    return guarded;
}

// The source's length in seconds when the container knows it (not guessed from the bit rate).
std::optional<double> knownDuration(const AVFormatContext& format, const AVStream& stream)
{
    // A length derived from the bit rate is only an estimate and could refuse a file that is
    // within the limit. Such a file is measured by its decoded samples instead.
    if (format.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return std::nullopt;
    // Stream durations count in the stream's own time base: 441000 units of 1/44100 s are 10 s.
    // The container's duration, the second choice, counts in units of AV_TIME_BASE.
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return double(stream.duration) * av_q2d(stream.time_base);
    if (format.duration != AV_NOPTS_VALUE && format.duration > 0) return double(format.duration) / AV_TIME_BASE;
    return std::nullopt;
}

// Resamples decoded frames to the requested rate and channel count and gathers the result for
// writing. Nothing is flushed on destruction, so the caller ends with convert(nullptr) and then
// flush().
class Conversion {
public:
    Conversion(const AudioDecodeRequest& request, int fd, const AVCodecContext& decoder)
        : request_(request), fd_(fd), outputRate_(int(std::lround(request.sampleRate)))
    {
        AVChannelLayout outputLayout;
        av_channel_layout_default(&outputLayout, int(request.channels));
        AVChannelLayout inputLayout;
        // A stream may give only a channel count, or a layout that fails the check. The default
        // layout for that count stands in, with at least one channel, since the resampler needs a
        // definite input layout.
        if (decoder.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&decoder.ch_layout) == 0) {
            av_channel_layout_default(&inputLayout, std::max(decoder.ch_layout.nb_channels, 1));
        } else {
            av_channel_layout_copy(&inputLayout, &decoder.ch_layout);
        }
        SwrContext* resampler = nullptr;
        const int made = swr_alloc_set_opts2(&resampler, &outputLayout, AV_SAMPLE_FMT_S16, outputRate_, &inputLayout,
                                             decoder.sample_fmt, decoder.sample_rate, 0, nullptr);
        // Both layouts are released before the result is checked, because fail would skip anything
        // after it.
        av_channel_layout_uninit(&inputLayout);
        av_channel_layout_uninit(&outputLayout);
        resampler_.reset(resampler);
        if (made < 0 || !resampler) fail(AudioDecodeFailure::unsupportedFormat, avErrorText(made));
        const int ready = swr_init(resampler);
        if (ready < 0) fail(AudioDecodeFailure::unsupportedFormat, avErrorText(ready));
        // Two bytes for each 16-bit sample: stereo takes 4 bytes per frame.
        frameBytes_ = std::size_t(request.channels) * 2;
        // Writing starts at one block, so a second block of room usually spares a reallocation
        // when a frame overshoots the first.
        pending_.reserve(kWriteBlock * 2);
    }

    // Converts one decoded frame (none: drains the resampler).
    void convert(const AVFrame* frame)
    {
        const int inputSamples = frame ? frame->nb_samples : 0;
        // An upper bound that includes samples still held in the resampler from earlier calls, so
        // it can exceed what this frame alone yields.
        const int room = swr_get_out_samples(resampler_.get(), inputSamples);
        if (room < 0) fail(AudioDecodeFailure::decodeFailed, avErrorText(room));
        if (room == 0) return;
        const std::size_t start = pending_.size();
        // Grows to the upper bound so that the resampler can write straight into the buffer; it is
        // cut back below to what was really produced. With stereo, room for 1200 and 1024
        // converted leaves 4096 new bytes.
        pending_.resize(start + std::size_t(room) * frameBytes_);
        auto* out = reinterpret_cast<uint8_t*>(pending_.data() + start);
        const int converted = swr_convert(resampler_.get(), &out, room,
                                          frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                          inputSamples);
        if (converted < 0) {
            pending_.resize(start);
            fail(AudioDecodeFailure::decodeFailed, avErrorText(converted));
        }
        pending_.resize(start + std::size_t(converted) * frameBytes_);
        if (pending_.size() >= kWriteBlock) flush();
    }

    // Writes out what has gathered, however little. total_ grows only after the write succeeded
    // and counts PCM bytes without the header.
    void flush()
    {
        if (pending_.empty()) return;
        writeAll(fd_, pending_.data(), pending_.size());
        total_ += qint64(pending_.size());
        pending_.clear();
    }

    qint64 total() const { return total_; }
    int outputRate() const { return outputRate_; }

private:
    const AudioDecodeRequest& request_;
    // Borrowed: the Descriptor in decode closes it.
    int fd_;
    int outputRate_;
    std::size_t frameBytes_ = 2;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    std::vector<char> pending_;
    qint64 total_ = 0;
};

AudioDecodeOutcome decode(const AudioDecodeRequest& request, const QString& allowedFolder)
{
    // Rejected before any file is touched; the later casts, frame size and seek rely on these
    // ranges.
    if (request.sampleRate < 1 || request.channels < 1 || request.channels > 64 || request.headerBytes < 0) {
        fail(AudioDecodeFailure::unsupportedFormat, QStringLiteral("no such output format"));
    }
    auto format = openSource(request.source);
    // Some containers reveal their codec parameters only in the packets, so a few are read ahead
    // here. FFmpeg keeps them, and av_read_frame still returns them.
    if (const int found = avformat_find_stream_info(format.get(), nullptr); found < 0) {
        fail(AudioDecodeFailure::unsupportedFormat, avErrorText(found));
    }
    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    // A file without audio and one whose audio has no decoder in this FFmpeg build are reported
    // differently: the latter is unsupportedFormat.
    if (streamIndex == AVERROR_STREAM_NOT_FOUND) fail(AudioDecodeFailure::noAudio, QStringLiteral("no audio stream"));
    if (streamIndex < 0 || !codec) fail(AudioDecodeFailure::unsupportedFormat, avErrorText(streamIndex));
    // Only the audio stream is read; everything else in the container is skipped unparsed.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (int(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVStream& stream = *format->streams[streamIndex];

    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder) fail(AudioDecodeFailure::decodeFailed, QStringLiteral("out of memory"));
    // The decoder needs the container's parameters, such as rate, channels and codec setup data,
    // before it is opened.
    if (const int copied = avcodec_parameters_to_context(decoder.get(), stream.codecpar); copied < 0) {
        fail(AudioDecodeFailure::unsupportedFormat, avErrorText(copied));
    }
    if (const int opened = avcodec_open2(decoder.get(), codec, nullptr); opened < 0) {
        fail(AudioDecodeFailure::unsupportedFormat, avErrorText(opened));
    }
    const int inputRate = decoder->sample_rate;
    // The sample limit and the resampler are both computed from this rate.
    if (inputRate <= 0) fail(AudioDecodeFailure::noAudio, QStringLiteral("no sample rate"));

    // A limit of zero or less means none.
    const bool limited = request.maxSeconds > 0;
    if (limited) {
        // Spares decoding a file that already states it is too long. The slack is not applied
        // here, only to the count of decoded samples.
        if (const auto seconds = knownDuration(*format, stream); seconds && *seconds > request.maxSeconds) {
            fail(AudioDecodeFailure::tooLong,
                 QStringLiteral("%1 s over the limit of %2 s").arg(*seconds).arg(request.maxSeconds));
        }
    }
    // Counted in samples per channel at the input rate: a limit of 60 s at 48000 Hz gives 61 *
    // 48000 = 2928000.
    const double sampleLimit = limited ? (request.maxSeconds + kLimitSlackSeconds) * inputRate
                                       : std::numeric_limits<double>::infinity();

    // Declared before the conversion, so the descriptor is closed only after its user is gone.
    Descriptor destination(openDestination(request, allowedFolder));
    Conversion conversion(request, destination.get(), *decoder);

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) fail(AudioDecodeFailure::decodeFailed, QStringLiteral("out of memory"));

    double inputSamples = 0;
    // Takes every frame the decoder has ready. EAGAIN means it wants another packet, EOF that it
    // is drained. Emptying it after each packet leaves room for the next send.
    auto receiveFrames = [&] {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            // A damaged frame is skipped, as players do; the rest of the file still counts.
            if (received == AVERROR_INVALIDDATA) continue;
            if (received < 0) fail(AudioDecodeFailure::decodeFailed, avErrorText(received));
            inputSamples += frame->nb_samples;
            // Catches files whose length was unknown or understated, before the frame that crosses
            // the limit is converted.
            if (inputSamples > sampleLimit) {
                av_frame_unref(frame.get());
                fail(AudioDecodeFailure::tooLong, QStringLiteral("the decoded audio exceeds the limit"));
            }
            conversion.convert(frame.get());
            av_frame_unref(frame.get());
        }
    };

    // The share of the source read, told at most every kProgressInterval.
    const qint64 sourceBytes = format->pb ? avio_size(format->pb) : -1;
    // Starting at the current time puts the first report at least one interval in, so a file
    // decoded within 250 ms reports nothing.
    auto lastTold = std::chrono::steady_clock::now();
    const auto tellProgress = [&] {
        if (!request.progress || sourceBytes <= 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastTold < kProgressInterval) return;
        lastTold = now;
        // The position in bytes, not in time: 3 MB read of 12 MB gives 0.25.
        const double fraction = std::clamp(double(avio_tell(format->pb)) / double(sourceBytes), 0.0, 1.0);
        // A callback that returns false stops the decode. Since it is asked only when a report is
        // due, a stop may wait for the next interval.
        if (!request.progress(fraction)) fail(AudioDecodeFailure::decodeFailed, QStringLiteral("stopped"));
    };

    for (;;) {
        const int read = av_read_frame(format.get(), packet.get());
        // The end of the file, or a read error, ends the input.
        if (read < 0) break;
        tellProgress();
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            // The decoder keeps its own reference to what it needs, and the packet must be empty
            // before the next read fills it.
            av_packet_unref(packet.get());
            // A damaged packet is passed over like a damaged frame, so one bad spot does not end
            // the file.
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                fail(AudioDecodeFailure::decodeFailed, avErrorText(sent));
            }
            receiveFrames();
        } else {
            av_packet_unref(packet.get());
        }
    }
    // The end is drained in the order of the data: the null packet makes the decoder release
    // delayed frames, convert(nullptr) empties the resampler, and flush writes the last partial
    // block. Leaving out a step would cut off the end of the audio.
    avcodec_send_packet(decoder.get(), nullptr);
    receiveFrames();
    conversion.convert(nullptr);
    conversion.flush();

    const qint64 total = conversion.total();
    if (total == 0) fail(AudioDecodeFailure::noAudio, QStringLiteral("no sample was decoded"));
    AudioDecodeOutcome outcome;
    outcome.bytes = total;
    // One frame holds one 16-bit sample per channel: 176400 bytes of stereo are 44100 frames.
    outcome.frames = total / (qint64(request.channels) * 2);
    outcome.sampleRate = conversion.outputRate();
    outcome.channels = int(request.channels);
    return outcome;
}

} // namespace

} // namespace parlavox::runner

// No exception may leave this noexcept function, so each is caught and becomes a code. `outcome`
// is assigned only on success and `detail` only on failure.
extern "C" int parlavox_ffmpeg_decode_audio(const parlavox::runner::AudioDecodeRequest& request,
                                            const QString& allowedFolder, parlavox::runner::AudioDecodeOutcome& outcome,
                                            QString& detail) noexcept
{
    using namespace parlavox::runner;
    // Failures reach the App as codes; FFmpeg's own diagnostics about damaged files stay quiet.
    static const bool quiet = [] {
        // The level applies to the whole process, so the static initializer sets it once, at the
        // first call.
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quiet;
    try {
        outcome = decode(request, allowedFolder);
        return kFfmpegDecoded;
    } catch (const DecodeFailure& failure) {
        detail = failure.detail;
        return int(failure.failure);
    } catch (const std::exception& error) {
        // Covers failures not raised through fail, such as std::bad_alloc; they share the return
        // below.
        detail = QString::fromUtf8(error.what());
    } catch (...) {
        detail = QStringLiteral("unknown failure");
    }
    return int(AudioDecodeFailure::decodeFailed);
}
