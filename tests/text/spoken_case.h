#pragma once

#include <QString>

#include <string>

namespace parlavox::text::testing {

// One row of a table of the text chain: why it is there, the text as spoken, as written.
struct SpokenCase {
    const char* why;
    const char* spoken;
    const char* written;
};

inline QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Compared as UTF-8 so that a failure prints the texts.
inline std::string str(const QString& text)
{
    return text.toStdString();
}

} // namespace parlavox::text::testing
