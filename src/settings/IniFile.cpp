// Reading and editing the sectioned settings file, byte for byte outside the line a
// write touches.
//
// How a line is understood (the first character that is not a blank decides):
//   '['  a section header; the name runs to the last ']' (or the end of the line), blanks
//        around it dropped. Lines before the first header belong to no section.
//   ';'  a comment; never a key, though it counts as content of its section.
//   else inside a section, a key: the name is the text before the first '=', the value
//        the text after it. A line with no '=' is a key with an empty value, so that a
//        write of that key turns it into a proper "key=value" line.
// Reading drops blanks (space, tab, CR, VT, FF) around the value, then one pair of equal
// quote marks (" or ') enclosing it, and keeps at most 2047 characters. Writing puts
// the value as it is, the way the platform writes it, so a value with blanks or quote
// marks at its ends does not read back the same; line breaks in a value become blanks
// because they would split the line. A replaced line becomes "key=value", the key spelled
// as the file had it and the blanks around it dropped. Only the first section of a name,
// and the first key of a name in it, are ever read or written.
#include "settings/IniFile.h"

#include "core/Errors.h"
#include "settings/FilePermissions.h"
#include "settings/IniEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace {

constexpr qsizetype kMaxValueLength = 2047;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArray trimmed(QByteArray bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
    return bytes.mid(begin, end - begin);
}

enum class LineKind { Blank, Comment, Section, Key, Outside };

// One line of the file: its content lies in [start, contentEnd), its line ending (CRLF,
// LF, or nothing on a last line without one) in [contentEnd, end).
struct Line {
    qsizetype start = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;
    LineKind kind = LineKind::Blank;
    QByteArray name;  // section or key name, blanks dropped
    QByteArray value; // a key's raw value
};

std::vector<Line> splitLines(const QByteArray& bytes) {
    std::vector<Line> lines;
    bool inSection = false;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        Line line;
        line.start = pos;
        const qsizetype newline = bytes.indexOf('\n', pos);
        if (newline < 0) {
            line.contentEnd = line.end = bytes.size();
        } else {
            line.end = newline + 1;
            line.contentEnd = (newline > pos && bytes[newline - 1] == '\r') ? newline - 1 : newline;
        }
        pos = line.end;

        const QByteArray content = trimmed(bytes.mid(line.start, line.contentEnd - line.start));
        if (content.isEmpty()) {
            line.kind = LineKind::Blank;
        } else if (content.startsWith('[')) {
            line.kind = LineKind::Section;
            qsizetype close = content.lastIndexOf(']');
            if (close < 1)
                close = content.size();
            line.name = trimmed(content.mid(1, close - 1));
            inSection = true;
        } else if (content.startsWith(';')) {
            line.kind = LineKind::Comment;
        } else if (!inSection) {
            line.kind = LineKind::Outside;
        } else {
            line.kind = LineKind::Key;
            const qsizetype equals = content.indexOf('=');
            if (equals < 0) {
                line.name = content;
            } else {
                line.name = trimmed(content.left(equals));
                line.value = content.mid(equals + 1);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

bool sameName(const IniEncoding& encoding, const QByteArray& fileName, const QString& wanted) {
    return QString::compare(encoding.decode(fileName), wanted.trimmed(), Qt::CaseInsensitive) == 0;
}

// Where a section and a key stand in the file; -1 when absent.
struct Location {
    int section = -1;
    int key = -1;
    int lastContent = -1; // last non-blank line of the section, the header if none
};

Location locate(const IniEncoding& encoding, const std::vector<Line>& lines, const QString& section,
                const QString& key) {
    Location where;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const Line& line = lines[i];
        if (line.kind == LineKind::Section) {
            if (where.section >= 0)
                break;
            if (sameName(encoding, line.name, section))
                where.section = where.lastContent = i;
            continue;
        }
        if (where.section < 0)
            continue;
        if (line.kind != LineKind::Blank)
            where.lastContent = i;
        if (line.kind == LineKind::Key && where.key < 0 && sameName(encoding, line.name, key))
            where.key = i;
    }
    return where;
}

QString valueAsRead(const IniEncoding& encoding, const QByteArray& raw) {
    QByteArray value = trimmed(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    // Characters, not bytes: a UTF-8 character is never cut in two.
    return encoding.decode(value).left(kMaxValueLength);
}

// The line ending new lines get: the file's first one, or CRLF when it has none yet.
QByteArray lineEnding(const std::vector<Line>& lines, const QByteArray& bytes) {
    for (const Line& line : lines) {
        if (line.end > line.contentEnd)
            return bytes.mid(line.contentEnd, line.end - line.contentEnd);
    }
    return "\r\n";
}

QByteArray valueAsWritten(const IniEncoding& encoding, const QString& value) {
    QString oneLine = value;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return encoding.encode(oneLine);
}

// The file's content, or nothing when it cannot be opened.
std::optional<QByteArray> readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The content of the existing file at `path`, about to be rewritten; throws `failure` when it
// cannot be. A file the platform marks read-only is refused, not quietly replaced.
QByteArray contentToRewrite(const QString& path, const QFileInfo& info, const AppError& failure) {
    if (info.isDir() || !info.isWritable())
        throw failure;
    std::optional<QByteArray> current = readAll(path);
    if (!current)
        throw failure;
    return *current;
}

// `bytes` with the key's line set to `value`: the key's line replaced, else a line added at
// the end of its section, else the section added at the end.
QByteArray withValue(const IniEncoding& encoding, const QByteArray& bytes, const QString& section, const QString& key,
                     const QString& value) {
    const std::vector<Line> lines = splitLines(bytes);
    const Location where = locate(encoding, lines, section, key);
    const QByteArray eol = lineEnding(lines, bytes);
    const QByteArray encodedValue = valueAsWritten(encoding, value);

    if (where.key >= 0) {
        const Line& line = lines[where.key];
        return bytes.left(line.start) + line.name + '=' + encodedValue + bytes.mid(line.contentEnd);
    }
    if (where.section >= 0) {
        const QByteArray newLine = encoding.encode(key.trimmed()) + '=' + encodedValue;
        const Line& after = lines[where.lastContent];
        if (after.end == after.contentEnd) // the file's last line, with no line ending
            return bytes + eol + newLine;
        return bytes.left(after.end) + newLine + eol + bytes.mid(after.end);
    }
    const QByteArray newSection =
        '[' + encoding.encode(section.trimmed()) + ']' + eol + encoding.encode(key.trimmed()) + '=' + encodedValue;
    if (bytes.isEmpty())
        return newSection + eol;
    if (bytes.endsWith('\n'))
        return bytes + newSection + eol;
    return bytes + eol + newSection;
}

// The new content goes to a temporary file beside the old one and replaces it only when
// complete, so a failure leaves the old file as it was. Where the directory refuses new files
// but the file itself is writable, it is written in place. Throws `failure`.
void replaceContent(const QString& path, const QByteArray& content, bool creating, const AppError& failure) {
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw failure;
    // The file holds the database password: one this program creates is for its owner
    // only. An existing file keeps the permissions it has. A file system without such
    // modes simply keeps its own.
    if (creating)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(content) != content.size() || !file.commit())
        throw failure;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    const std::optional<QByteArray> file = readAll(m_path);
    if (!file)
        return defaultValue;
    const IniEncoding encoding = IniEncoding::of(*file);
    const std::vector<Line> lines = splitLines(encoding.toLines(*file));
    const Location where = locate(encoding, lines, section, key);
    if (where.key < 0)
        return defaultValue;
    return valueAsRead(encoding, lines[where.key].value);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const AppError failure(QStringLiteral("Unable to write to %1").arg(m_path));
    const QFileInfo info(m_path);
    const bool creating = !info.exists();
    // Replacing the file gives it the folder's access list on Windows: a file that kept
    // others out must keep doing so.
    const bool ownerOnly = creating || FilePermissions::isOwnerOnly(m_path);
    const QByteArray file = creating ? QByteArray() : contentToRewrite(m_path, info, failure);
    // Back in the encoding it was read in, so that the other lines keep every byte.
    const IniEncoding encoding = IniEncoding::of(file);
    replaceContent(m_path, encoding.fromLines(withValue(encoding, encoding.toLines(file), section, key, value)),
                   creating, failure);
    // Where mode bits are all there is this changes nothing; on Windows it sets the access
    // list that the bits above cannot express.
    if (ownerOnly)
        FilePermissions::restrictToOwner(m_path);
}
