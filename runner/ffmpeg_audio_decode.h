#pragma once

#include "runner/audio_decoder.h"

#include <QString>

namespace parlavox::runner {

// The FFmpeg decoding sits in a module of its own, loaded at the first decode: FFmpeg's
// libraries and the codecs they link are many, and loading them would delay every start.
inline constexpr const char* kFfmpegDecodingModule = "libparlavox_ffmpeg_decoding.so";
inline constexpr const char* kFfmpegDecodeEntry = "parlavox_ffmpeg_decode_audio";
// What the entry returns for a decoded file; otherwise an AudioDecodeFailure.
inline constexpr int kFfmpegDecoded = -1;

using FfmpegDecodeEntry = int (*)(const AudioDecodeRequest& request, const QString& allowedFolder,
                                  AudioDecodeOutcome& outcome, QString& detail) noexcept;

} // namespace parlavox::runner

// Decodes as AudioDecoder::decode says; fills `outcome`, or `detail` with the failure's reason.
extern "C" Q_DECL_EXPORT int parlavox_ffmpeg_decode_audio(const parlavox::runner::AudioDecodeRequest& request,
                                                          const QString& allowedFolder,
                                                          parlavox::runner::AudioDecodeOutcome& outcome,
                                                          QString& detail) noexcept;
