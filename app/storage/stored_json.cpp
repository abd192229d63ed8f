/*
 * Reads two JSON columns in two tiers: a strict scan over the raw bytes first, then Qt's parser
 * wherever the scan gives up. Giving up drops the partial result and the text is parsed again from
 * its start, so the scan may refuse whatever it is unsure of but must not accept a text with a
 * different outcome. The views it passes around point into the column's bytes and become strings
 * only when a value is kept.
 */
#include "app/storage/stored_json.h"

#include "app/core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <charconv>
#include <optional>

namespace parlavox::storage {

namespace {

// Reads compact JSON token by token; each read gives nothing at anything it does not take
// (escapes, control characters, white space, negative numbers), and the caller then leaves the
// whole text to Qt's reader.
class CompactJsonReader {
public:
    explicit CompactJsonReader(QByteArrayView text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    // Moves on only when the character matches, so a failed take costs nothing and callers can
    // probe one alternative after another.
    bool take(char c)
    {
        if (pos_ == text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool next(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    // The bytes of a string without escapes or control characters.
    std::optional<QByteArrayView> string()
    {
        if (!take('"')) return std::nullopt;
        const qsizetype start = pos_;
        for (; pos_ < text_.size(); ++pos_) {
            // Where char is signed, the bytes of non-ASCII UTF-8 would be negative and fall below
            // 0x20 without this cast.
            const auto c = static_cast<unsigned char>(text_[pos_]);
            // Leaves out both quotes and steps past the closing one: for "ab" at position 0, start
            // is 1, the quote is found at 3, the view has length 2 and the position ends at 4.
            if (c == '"') return text_.sliced(start, pos_++ - start);
            if (c == '\\' || c < 0x20) return std::nullopt;
        }
        return std::nullopt;
    }

    // A number that is not negative, with the value Qt gives it: a whole number through a 64-bit
    // integer when it fits, anything else as the nearest double.
    std::optional<double> number()
    {
        const qsizetype start = pos_;
        // A leading zero stands alone: in 012 the number ends after the 0, and the caller then
        // fails on the 1 where it needs a comma or a closing brace.
        if (!take('0') && digits() == 0) return std::nullopt;
        bool whole = true;
        if (take('.')) {
            whole = false;
            if (digits() == 0) return std::nullopt;
        }
        if (take('e') || take('E')) {
            whole = false;
            if (!take('+')) take('-');
            if (digits() == 0) return std::nullopt;
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        if (whole) {
            long long integer = 0;
            // A whole number beyond 64 bits, such as 9223372036854775808, fails here and is read
            // as a double below.
            const auto [end, error] = std::from_chars(first, last, integer);
            if (error == std::errc() && end == last) return double(integer);
        }
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // A value outside the range of double, such as 1e999, is refused and so left to Qt's
        // reader.
        if (error != std::errc() || end != last) return std::nullopt;
        return value;
    }

private:
    // Skips a run of digits and returns its length; zero tells number() that required digits are
    // missing.
    qsizetype digits()
    {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        return pos_ - start;
    }

    QByteArrayView text_;
    qsizetype pos_ = 0;
};

QString fromUtf8(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes.data(), bytes.size());
}

// What Qt's reader is given: the column's text as the rest of the program holds it.
QJsonDocument qtDocument(QByteArrayView json, QJsonParseError& error)
{
    // The round trip through QString turns invalid UTF-8 into replacement characters, so the
    // parser gets well-formed input.
    return QJsonDocument::fromJson(fromUtf8(json).toUtf8(), &error);
}

// One member value of a correction object.
struct CorrectionMember {
    // Keeps a missing member apart from one that holds an empty text.
    enum class Kind { absent, text, number } kind = Kind::absent;
    QByteArrayView text;
    double number = 0;
};

std::optional<QList<core::LexiconCorrection>> compactCorrections(QByteArrayView json, SharedTexts* texts)
{
    CompactJsonReader reader(json);
    QList<core::LexiconCorrection> result;
    if (!reader.take('[')) return std::nullopt;
    bool first = true;
    // The bracket is tried before the comma, so [] ends at once, while a trailing comma fails
    // because an object must follow it.
    while (!reader.take(']')) {
        if (!first && !reader.take(',')) return std::nullopt;
        first = false;
        if (!reader.take('{')) return std::nullopt;
        CorrectionMember original, corrected, confidence;
        bool firstMember = true;
        while (!reader.take('}')) {
            if (!firstMember && !reader.take(',')) return std::nullopt;
            firstMember = false;
            const auto key = reader.string();
            if (!key || !reader.take(':')) return std::nullopt;
            CorrectionMember value;
            if (reader.next('"')) {
                const auto text = reader.string();
                if (!text) return std::nullopt;
                value = {CorrectionMember::Kind::text, *text, 0};
            } else {
                const auto number = reader.number();
                if (!number) return std::nullopt;
                value = {CorrectionMember::Kind::number, {}, *number};
            }
            CorrectionMember* slot = *key == "original" ? &original
                : *key == "corrected"                   ? &corrected
                : *key == "confidence"                  ? &confidence
                                                        : nullptr;
            // The value of an unknown member has been consumed by now and is dropped, even when
            // its key repeats.
            if (!slot) continue;
            // A repeated member is left to Qt's reader.
            if (slot->kind != CorrectionMember::Kind::absent) return std::nullopt;
            *slot = value;
        }
        // LexiconCorrection::fromJson's rules.
        if (original.kind != CorrectionMember::Kind::text || corrected.kind != CorrectionMember::Kind::text) continue;
        // Skips this one object; the rest of the array is still read.
        if (original.text.isEmpty() || corrected.text.isEmpty()) continue;
        const auto word = [texts](QByteArrayView bytes) { return texts ? texts->text(bytes) : fromUtf8(bytes); };
        result.append({word(original.text), word(corrected.text),
                       confidence.kind == CorrectionMember::Kind::number ? confidence.number : 0.0});
    }
    // Bytes left after the closing bracket make the whole text invalid for the scan.
    if (!reader.atEnd()) return std::nullopt;
    return result;
}

// Takes string values only; a number or any other kind sends the text to Qt's reader, where
// core::jsonText forms its text.
std::optional<QMap<QString, QString>> compactTexts(QByteArrayView json)
{
    CompactJsonReader reader(json);
    QMap<QString, QString> result;
    if (!reader.take('{')) return std::nullopt;
    bool first = true;
    while (!reader.take('}')) {
        if (!first && !reader.take(',')) return std::nullopt;
        first = false;
        const auto key = reader.string();
        if (!key || !reader.take(':')) return std::nullopt;
        const auto value = reader.string();
        if (!value) return std::nullopt;
        const QString name = fromUtf8(*key);
        // Compared after decoding, since different invalid bytes can decode to the same name.
        if (result.contains(name)) return std::nullopt;
        result.insert(name, fromUtf8(*value));
    }
    if (!reader.atEnd()) return std::nullopt;
    return result;
}

} // namespace

QList<core::LexiconCorrection> readStoredCorrections(QByteArrayView json, SharedTexts* texts)
{
    if (json.isEmpty()) return {};
    // An engaged but empty list is a final answer, as for [], and does not start the second parse.
    if (auto compact = compactCorrections(json, texts)) return *compact;
    QList<core::LexiconCorrection> result;
    QJsonParseError error{};
    const QJsonDocument document = qtDocument(json, error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return result;
    for (const QJsonValue element : document.array()) {
        if (auto correction = core::LexiconCorrection::fromJson(element)) result.append(*correction);
    }
    return result;
}

QMap<QString, QString> readStoredErrorsAndSuggestions(QByteArrayView json)
{
    if (json.isEmpty()) return {};
    if (auto compact = compactTexts(json)) return *compact;
    QMap<QString, QString> result;
    QJsonParseError error{};
    const QJsonDocument document = qtDocument(json, error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return result;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) result.insert(it.key(), core::jsonText(it.value()));
    return result;
}

} // namespace parlavox::storage
