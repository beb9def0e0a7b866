// Conversion between text and the cp1252 bytes of the settings file. The code page is
// Latin-1 except for the row 0x80-0x9F, which holds typographic marks and a few letters.
#include "settings/Cp1252.h"

#include <QList>

#include <array>

namespace {

// Characters of the bytes 0x80-0x9F. An undefined byte maps to its own number.
constexpr std::array<char16_t, 32> kHighRow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeChar(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighRow.size(); ++i) {
        if (kHighRow[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

namespace Cp1252 {

QString decode(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x80 && b < 0xA0)
            text.append(QChar(kHighRow[b - 0x80]));
        else
            text.append(QChar(b));
    }
    return text;
}

QByteArray encode(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    // Walk code points, not UTF-16 units, so a character outside the basic plane gives
    // one '?' rather than two.
    for (const uint c : text.toUcs4())
        bytes.append(encodeChar(c));
    return bytes;
}

} // namespace Cp1252
