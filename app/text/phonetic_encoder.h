#pragma once

#include <QString>
#include <QStringView>

namespace parlavox::text {

// Turns one word into a key that sounds alike words share; keys are compared for equality.
class PhoneticEncoder {
public:
    using Encode = QString (*)(const QString& word);

    PhoneticEncoder(QString code, Encode encode) : m_code(std::move(code)), m_encode(encode) {}

    [[nodiscard]] const QString& code() const { return m_code; }
    [[nodiscard]] QString encode(const QString& word) const { return m_encode(word); }

private:
    QString m_code;
    Encode m_encode;
};

// The encoder of the language's key ("fr", "en", "de", "es", "it"), or nullptr.
const PhoneticEncoder* phoneticEncoderFor(QStringView language);

} // namespace parlavox::text
