// Telling the settings file's encoding from its bytes, and converting to and from the bytes
// the line reader works on.
#include "settings/IniEncoding.h"

#include "settings/Cp1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF", 3);
const QByteArray Utf16LeMark("\xFF\xFE", 2);
const QByteArray Utf16BeMark("\xFE\xFF", 2);

bool hasNonAscii(const QByteArray& bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

// Whether `bytes` decode in `encoding` without a fault and encode back to themselves: only then
// can an edit keep every other byte as it was.
bool roundTrips(const QByteArray& bytes, QStringConverter::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QByteArray back = encoder.encode(text);
    return !encoder.hasError() && back == bytes;
}

QStringConverter::Encoding utf16Of(IniEncoding::Kind kind) {
    return kind == IniEncoding::Kind::Utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
}

} // namespace

IniEncoding IniEncoding::of(const QByteArray& file) {
    if (file.startsWith(Utf8Mark) && roundTrips(file.mid(3), QStringConverter::Utf8))
        return IniEncoding(Kind::Utf8Bom);
    if (file.startsWith(Utf16LeMark) && roundTrips(file.mid(2), QStringConverter::Utf16LE))
        return IniEncoding(Kind::Utf16Le);
    if (file.startsWith(Utf16BeMark) && roundTrips(file.mid(2), QStringConverter::Utf16BE))
        return IniEncoding(Kind::Utf16Be);
    // A cp1252 text whose bytes beyond ASCII happen to form valid UTF-8 is rare; an accented
    // word in cp1252 never does.
    if (hasNonAscii(file) && roundTrips(file, QStringConverter::Utf8))
        return IniEncoding(Kind::Utf8);
    return IniEncoding(Kind::Cp1252);
}

QByteArray IniEncoding::toLines(const QByteArray& file) const {
    switch (m_kind) {
    case Kind::Cp1252:
    case Kind::Utf8:
        return file;
    case Kind::Utf8Bom:
        return file.mid(3);
    case Kind::Utf16Le:
    case Kind::Utf16Be: {
        QStringDecoder decoder(utf16Of(m_kind),
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder.decode(file.mid(2))).toUtf8();
    }
    }
    return file;
}

QByteArray IniEncoding::fromLines(const QByteArray& lines) const {
    switch (m_kind) {
    case Kind::Cp1252:
    case Kind::Utf8:
        return lines;
    case Kind::Utf8Bom:
        return Utf8Mark + lines;
    case Kind::Utf16Le:
    case Kind::Utf16Be: {
        QStringEncoder encoder(utf16Of(m_kind),
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return (m_kind == Kind::Utf16Le ? Utf16LeMark : Utf16BeMark) +
               QByteArray(encoder.encode(QString::fromUtf8(lines)));
    }
    }
    return lines;
}

QString IniEncoding::decode(const QByteArray& bytes) const {
    return isCp1252() ? Cp1252::decode(bytes) : QString::fromUtf8(bytes);
}

QByteArray IniEncoding::encode(const QString& text) const {
    return isCp1252() ? Cp1252::encode(text) : text.toUtf8();
}
