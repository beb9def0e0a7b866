// The 8-bit Windows Western encoding (code page 1252) that the settings file is kept in.
#pragma once

#include <QByteArray>
#include <QString>

namespace Cp1252 {

// Every byte decodes to one character; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the control character of the same number,
// as the Windows conversion does, so that they encode back to the same byte.
QString decode(const QByteArray& bytes);

// One byte per character; a character the code page cannot hold becomes '?'.
QByteArray encode(const QString& text);

} // namespace Cp1252
