// How the settings file's bytes stand for text. Notepad on Windows 11 saves UTF-8, with or
// without a byte order mark, and can save UTF-16; the program has always written cp1252. A file
// is read in the encoding it shows and written back in it, so that an edit by either keeps it.
#pragma once

#include <QByteArray>
#include <QString>

class IniEncoding {
public:
    enum class Kind {
        Cp1252,  // no mark and not valid UTF-8 holding bytes beyond ASCII: the program's own
        Utf8,    // valid UTF-8 holding bytes beyond ASCII, no mark
        Utf8Bom, // starts with EF BB BF
        Utf16Le, // starts with FF FE
        Utf16Be, // starts with FE FF
    };

    // The encoding of a file holding `file`; Cp1252 for one that is empty (a new file).
    static IniEncoding of(const QByteArray& file);

    Kind kind() const { return m_kind; }

    // The bytes the line reader works on, in which every ASCII character is its own byte: the
    // file's own for cp1252 and UTF-8, UTF-8 after the mark for the others.
    QByteArray toLines(const QByteArray& file) const;
    // The file for those bytes, in this encoding, its mark in front.
    QByteArray fromLines(const QByteArray& lines) const;
    // A part of the line reader's bytes as text, and text as such bytes (a character cp1252
    // cannot hold becomes '?').
    QString decode(const QByteArray& bytes) const;
    QByteArray encode(const QString& text) const;

private:
    explicit IniEncoding(Kind kind) : m_kind(kind) {}
    bool isCp1252() const { return m_kind == Kind::Cp1252; }

    Kind m_kind;
};
