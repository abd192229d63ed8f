#pragma once

#include <QString>
#include <QStringView>

namespace parlavox::text {

// Turns one word into a key that sounds alike words share; keys are compared for equality.
class PhoneticEncoder {
public:
    using Encode = QString (*)(const QString& word);

    PhoneticEncoder(QString code, Encode encode) : code_(std::move(code)), encode_(encode) {}

    [[nodiscard]] const QString& code() const { return code_; }
    [[nodiscard]] QString encode(const QString& word) const { return encode_(word); }

private:
    QString code_;
    Encode encode_;
};

// The encoder of the language's key ("fr", "en", "de", "es", "it"), or nullptr.
const PhoneticEncoder* phoneticEncoderFor(QStringView language);

} // namespace parlavox::text
