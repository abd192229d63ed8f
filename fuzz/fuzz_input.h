#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace parlavox::fuzz {

// The bytes libFuzzer gives, read front to back: a few leading bytes choose options, the rest
// is the text under test.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next byte, or 0 when none is left.
    uint8_t takeByte()
    {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }

    // Everything up to the next `separator` byte (or the end), the separator dropped.
    QByteArray takeUntil(char separator)
    {
        size_t n = 0;
        while (n < size_ && data_[n] != uint8_t(separator)) ++n;
        QByteArray part(reinterpret_cast<const char*>(data_), qsizetype(n));
        const size_t taken = n < size_ ? n + 1 : n;
        data_ += taken;
        size_ -= taken;
        return part;
    }

    QByteArray rest()
    {
        QByteArray all(reinterpret_cast<const char*>(data_), qsizetype(size_));
        data_ += size_;
        size_ = 0;
        return all;
    }

    QString restAsText() { return QString::fromUtf8(rest()); }

private:
    const uint8_t* data_;
    size_t size_;
};

} // namespace parlavox::fuzz
