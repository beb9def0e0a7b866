// Reading and editing the sectioned settings file: names without regard to case, the
// value cut, comments and quotes, edits that leave every other byte alone, the cp1252
// text, the permissions of a created file, and refused writes.
#include "FileAccess.h"
#include "core/Errors.h"
#include "settings/FilePermissions.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A failed check here ends only this helper: the test is marked failed, but the caller runs on.
// Opening with WriteOnly truncates what was there, and the file is closed on return, so the bytes
// are on disk before IniFile opens the path.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives a marker text when the file cannot be opened, so that a missing file does not compare
// equal to an expected empty one.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Every character a cp1252 byte stands for, bytes 0x01-0xFF, without the line breaks.
QString everyCp1252Character() {
    static const char16_t highRow[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text;
    // Starts at 1, so NUL is left out as well as the two line breaks: 255 - 2 = 253 characters.
    // The counter is an int because an 8-bit one would wrap at 0xFF and the loop would not end.
    for (int b = 1; b <= 0xFF; ++b) {
        if (b == '\n' || b == '\r')
            continue;
        // Bytes 0x80 to 0x9F go through the table, 0x80 taking entry 0 and 0x9F entry 31. The
        // others have the same number as their Unicode character, so 0xE9 becomes U+00E9.
        text.append(b >= 0x80 && b < 0xA0 ? QChar(highRow[b - 0x80]) : QChar(b));
    }
    return text;
}

// Has to walk the same range and skip the same two bytes as everyCp1252Character(), because
// cp1252RoundTrip compares the two position by position. Both hold 253 entries.
QByteArray everyByte() {
    QByteArray bytes;
    for (int b = 1; b <= 0xFF; ++b) {
        if (b != '\n' && b != '\r')
            bytes.append(char(b));
    }
    return bytes;
}

// Lines around the edited ones that must come out untouched: other sections, comments,
// odd spacing, bytes of the upper half, a key outside any section.
const QByteArray kLead = "; settings of the ERP\r\norphan=1\r\n\r\n[ERP]\r\n  Caminho = C:\\ERP\\dados \t\r\n"
                         "Nome=Lo\xe7\x61 \x80\r\n;HOST=commented\r\n\r\n";
// Opens with a blank line and has a HOST of its own in another section, so an edit that ran past
// the end of its section would show up as a changed HOST=other.
const QByteArray kTail = "\r\n[OUTRA]\r\nHOST=other\r\n\t; fim\r\n";

} // namespace

// Each test puts raw bytes on disk, runs IniFile on them and compares the value read or the whole
// file byte by byte. A slot ending in _data fills the table for the slot of the same name, which
// Qt Test then runs once per row, with init() before each run. Rows therefore share no files and
// can be added or reordered freely.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void reading_data();
    void reading();
    void readingWithoutFile_data();
    void readingWithoutFile();
    void valueIsCut_data();
    void valueIsCut();

    void writing_data();
    void writing();
    void writingCreatesFile();
    void folderWithBlanksAndAccents();
    void cp1252RoundTrip_data();
    void cp1252RoundTrip();
    void encodings_data();
    void encodings();
    void createdFileIsOwnerOnly();
    void ownerOnlyFileStaysOwnerOnly();
    void existingPermissionsAreKept();
    void symlinkedFileIsWrittenThrough();
    void refusedWrite_data();
    void refusedWrite();
    void readOnlyFileIsRefused();

private:
    // Held by pointer so that init() can replace it; destroying a QTemporaryDir removes the folder
    // with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only a name after init(): no file stands there until a test writes one, which the tests of
    // file creation depend on.
    QString m_path;
};

// Assigning the new folder destroys the one of the previous run. If the check fails, Qt Test does
// not go on to the test function, so no test works with an invalid folder.
void TestIniFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("ERP.INI"));
}

void TestIniFile::reading_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Must be the same text that reading() passes as the default. A row expecting it shows that
    // the key was not found, which an empty result could not tell from a key with an empty value.
    const QString absent = QStringLiteral("<default>");
    // clang-format off
    QTest::newRow("exact names") << QByteArray("[S]\r\nHOST=srv\r\n") << "S" << "HOST" << "srv";
    QTest::newRow("section name in other case")
        << QByteArray("[QuarvelAutomatico]\r\nHOST=srv\r\n") << "QUARVELAUTOMATICO" << "HOST" << "srv";
    QTest::newRow("key name in other case") << QByteArray("[S]\r\nhost=srv\r\n") << "S" << "HOST" << "srv";
    // The file has the capitals (0xC7, 0xC3, 0xC9) and the lookup uses the small letters, so
    // folding case for A to Z alone would fail this row.
    QTest::newRow("accented names in other case")
        << QByteArray("[SE\xc7\xc3O]\r\nCHAVE\xc9=v\r\n") << "se\u00e7\u00e3o" << "chave\u00e9" << "v";
    // Blanks and tabs are dropped at the ends of the names and of the value, while the two blanks
    // inside "srv  x" stay.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ S ]  \r\n \t HOST \t=  srv  x \t\r\n") << "S" << "HOST" << "srv  x";
    QTest::newRow("empty value is empty, not the default") << QByteArray("[S]\r\nHOST=\r\n") << "S" << "HOST" << "";
    QTest::newRow("blank value is empty") << QByteArray("[S]\r\nHOST=   \r\n") << "S" << "HOST" << "";
    // One name is longer than HOST and the other shorter, so a comparison by prefix in either
    // direction would find a wrong key.
    QTest::newRow("absent key") << QByteArray("[S]\r\nHOSTS=srv\r\nHOS=srv\r\n") << "S" << "HOST" << absent;
    QTest::newRow("absent section") << QByteArray("[SS]\r\nHOST=srv\r\n") << "S" << "HOST" << absent;
    // HOST stands both before and after the section asked for, so the search has to respect the
    // section's start as well as its end.
    QTest::newRow("key of another section")
        << QByteArray("[A]\r\nHOST=a\r\n[S]\r\nPORTA=1\r\n[B]\r\nHOST=b\r\n") << "S" << "HOST" << absent;
    QTest::newRow("key before any section") << QByteArray("HOST=srv\r\n[S]\r\n") << "S" << "HOST" << absent;
    QTest::newRow("first key of the name") << QByteArray("[S]\r\nHOST=one\r\nhost=two\r\n") << "S" << "HOST" << "one";
    QTest::newRow("first section of the name")
        << QByteArray("[S]\r\nHOST=one\r\n[s]\r\nHOST=two\r\nPORTA=9\r\n") << "S" << "HOST" << "one";
    // The search ends with the first [S], even though the key is missing there and a later section
    // of the same name has it.
    QTest::newRow("later section of the same name is not read")
        << QByteArray("[S]\r\nHOST=one\r\n[s]\r\nPORTA=9\r\n") << "S" << "PORTA" << absent;
    // Asks for the name with its semicolon, which would match if the line were split at the equals
    // sign before being recognised as a comment.
    QTest::newRow("comment line is never a key") << QByteArray("[S]\r\n;HOST=x\r\n") << "S" << ";HOST" << absent;
    QTest::newRow("indented comment hides the key") << QByteArray("[S]\r\n  ; HOST=x\r\n") << "S" << "HOST" << absent;
    QTest::newRow("semicolon inside a value is kept")
        << QByteArray("[S]\r\nSENHA=a;b ; c\r\n") << "S" << "SENHA" << "a;b ; c";
    // The line is split at its first equals sign only: SENHA==a=b gives the key SENHA and the
    // value "=a=b".
    QTest::newRow("equals sign inside a value is kept")
        << QByteArray("[S]\r\nSENHA==a=b\r\n") << "S" << "SENHA" << "=a=b";
    QTest::newRow("double quotes around the value dropped")
        << QByteArray("[S]\r\nHOST= \"a b\" \r\n") << "S" << "HOST" << "a b";
    QTest::newRow("single quotes around the value dropped")
        << QByteArray("[S]\r\nHOST='a b'\r\n") << "S" << "HOST" << "a b";
    // Outer blanks go before the quotes do, and the text is not trimmed again afterwards. Quotes
    // are thus the way to keep blanks at the ends of a value.
    QTest::newRow("blanks inside quotes kept")
        << QByteArray("[S]\r\nDATABASE=\"  /  /    \"\r\n") << "S" << "DATABASE" << "  /  /    ";
    QTest::newRow("only one pair of quotes dropped")
        << QByteArray("[S]\r\nHOST=\"\"x\"\"\r\n") << "S" << "HOST" << "\"x\"";
    QTest::newRow("unmatched quote kept") << QByteArray("[S]\r\nHOST=\"abc'\r\n") << "S" << "HOST" << "\"abc'";
    // The single character is both first and last, so a pair of quotes needs at least two
    // characters; without that condition this value would be cut wrongly.
    QTest::newRow("lone quote kept") << QByteArray("[S]\r\nHOST=\"\r\n") << "S" << "HOST" << "\"";
    // The bare name counts as the first key of that name with an empty value, so the search stops
    // there and does not reach HOST=later.
    QTest::newRow("line without equals sign is an empty key")
        << QByteArray("[S]\r\nHOST\r\nHOST=later\r\n") << "S" << "HOST" << "";
    QTest::newRow("LF line endings") << QByteArray("[S]\nA=1\nHOST=srv\nB=2\n") << "S" << "HOST" << "srv";
    QTest::newRow("last line without line ending") << QByteArray("[S]\r\nHOST=srv") << "S" << "HOST" << "srv";
    QTest::newRow("header without closing bracket") << QByteArray("[S\r\nHOST=srv\r\n") << "S" << "HOST" << "srv";
    // 0xE7 followed by 0xE3 is not valid UTF-8, so the bytes can only be taken as single-byte
    // text. 0x80 and 0x9C show that the table of cp1252 is used and not Latin-1, where they would
    // be control characters.
    QTest::newRow("cp1252 bytes decoded")
        << QByteArray("[S]\r\nSENHA=\xe7\xe3\xe9\x80\x9c\r\n") << "S" << "SENHA" << "\u00e7\u00e3\u00e9\u20ac\u0153";
    QTest::newRow("empty file") << QByteArray() << "S" << "HOST" << absent;
    // clang-format on
}

void TestIniFile::reading() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    writeBytes(m_path, content);
    QCOMPARE(IniFile(m_path).readString(section, key, QStringLiteral("<default>")), expected);
    // Reading must leave the file as it was, odd spacing and missing line endings included.
    QCOMPARE(readBytes(m_path), content);
}

void TestIniFile::readingWithoutFile_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("no such file") << "ERP.INI";
    QTest::newRow("no such directory") << "nada/ERP.INI";
    QTest::newRow("path is a directory") << "dir";
}

void TestIniFile::readingWithoutFile() {
    QFETCH(QString, relativePath);
    // Made for every row, though only the row whose path is a directory uses it.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dir")));
    const IniFile file(m_dir->filePath(relativePath));
    QCOMPARE(file.readString(QStringLiteral("S"), QStringLiteral("HOST"), QStringLiteral("ERP")),
             QStringLiteral("ERP"));
    // An empty default has to come back empty. QCOMPARE treats a null and an empty QString as
    // equal, so this does not tell the two apart.
    QCOMPARE(file.readString(QStringLiteral("S"), QStringLiteral("HOST"), QString()), QString());
}

// The limit is 2047 characters of the value itself, and the rows sit on both sides of it. The
// quotes do not count: a quoted value of 2047 takes 2049 characters in the file and is still read
// whole, so they are dropped before the cut.
void TestIniFile::valueIsCut_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<int>("expectedLength");
    QTest::newRow("2046 kept") << 2046 << false << 2046;
    QTest::newRow("2047 kept") << 2047 << false << 2047;
    QTest::newRow("2048 cut to 2047") << 2048 << false << 2047;
    QTest::newRow("5000 cut to 2047") << 5000 << false << 2047;
    QTest::newRow("quoted 2047 kept") << 2047 << true << 2047;
    QTest::newRow("quoted 2048 cut to 2047") << 2048 << true << 2047;
}

void TestIniFile::valueIsCut() {
    QFETCH(int, length);
    QFETCH(bool, quoted);
    QFETCH(int, expectedLength);

    // Characters that differ along the value, so a cut at the wrong place shows.
    QString value;
    // Steps of 7 through 26 letters give a, h, o, v, c and so on, repeating only after 26
    // characters. A result of the right length but taken from the wrong position therefore
    // differs.
    for (int i = 0; i < length; ++i)
        value.append(QChar('a' + (i * 7) % 26));
    // The last character is unlike the rest: at length 2047 it must survive, at 2048 it is the one
    // cut off. In the file it is a single byte that does not form valid UTF-8 with what follows.
    value[length - 1] = QChar('\xe9');
    QByteArray stored = "[S]\r\nSENHA=" + value.toLatin1();
    if (quoted)
        stored = "[S]\r\nSENHA=\"" + value.toLatin1() + '"';
    writeBytes(m_path, stored + "\r\n");

    const QString read = IniFile(m_path).readString(QStringLiteral("S"), QStringLiteral("SENHA"), QString());
    QCOMPARE(read.size(), expectedLength);
    QCOMPARE(read, value.left(expectedLength));
}

// Each row gives the whole file before and after one write, so a byte changed outside the edited
// line fails the row too.
void TestIniFile::writing_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // clang-format off
    QTest::newRow("replace in place, CRLF")
        << QByteArray(kLead + "[S]\r\nA=1\r\nHOST=old\r\nB=2\r\n" + kTail) << "S" << "HOST" << "new"
        << QByteArray(kLead + "[S]\r\nA=1\r\nHOST=new\r\nB=2\r\n" + kTail);
    QTest::newRow("replace in place, LF")
        << QByteArray("x=1\n[S]\nA=1\nHOST=old\nB=2\n\n[T]\nHOST=t\n") << "S" << "HOST" << "new"
        << QByteArray("x=1\n[S]\nA=1\nHOST=new\nB=2\n\n[T]\nHOST=t\n");
    // The line is rebuilt as key, equals sign and value. The key keeps its small letters, but the
    // blanks around it and around the old value are gone; the header line is not touched.
    QTest::newRow("replace keeps the file's spelling of the key")
        << QByteArray("[s]\r\n  host  =  old  \r\n") << "S" << "HOST" << "new" << QByteArray("[s]\r\nhost=new\r\n");
    QTest::newRow("replace a longer value with an empty one")
        << QByteArray(kLead + "[S]\r\nEMPRESA=123456\r\n" + kTail) << "S" << "EMPRESA" << ""
        << QByteArray(kLead + "[S]\r\nEMPRESA=\r\n" + kTail);
    QTest::newRow("replace only the first key of the name")
        << QByteArray("[S]\r\nHOST=one\r\nHOST=two\r\n") << "S" << "HOST" << "new"
        << QByteArray("[S]\r\nHOST=new\r\nHOST=two\r\n");
    QTest::newRow("replace only in the first section of the name")
        << QByteArray("[S]\r\nHOST=one\r\n[T]\r\n[S]\r\nHOST=two\r\n") << "S" << "HOST" << "new"
        << QByteArray("[S]\r\nHOST=new\r\n[T]\r\n[S]\r\nHOST=two\r\n");
    QTest::newRow("replace a key line without equals sign")
        << QByteArray("[S]\r\nHOST\r\nB=2\r\n") << "S" << "HOST" << "new" << QByteArray("[S]\r\nHOST=new\r\nB=2\r\n");
    QTest::newRow("replace the last line, no final line ending")
        << QByteArray("[S]\r\nA=1\r\nHOST=old") << "S" << "HOST" << "new" << QByteArray("[S]\r\nA=1\r\nHOST=new");
    // The new key goes right after the last line of the section that is not blank, so the blank
    // lines separating it from [T] stay where they were.
    QTest::newRow("key added at the end of its section, another section follows")
        << QByteArray(kLead + "[S]\r\nA=1\r\n\r\n\r\n[T]\r\nHOST=t\r\n") << "S" << "HOST" << "new"
        << QByteArray(kLead + "[S]\r\nA=1\r\nHOST=new\r\n\r\n\r\n[T]\r\nHOST=t\r\n");
    QTest::newRow("key added at the end of its section, LF")
        << QByteArray("[S]\nA=1\n\n[T]\nB=2\n") << "S" << "HOST" << "new"
        << QByteArray("[S]\nA=1\nHOST=new\n\n[T]\nB=2\n");
    // A comment counts as a line of the section's content, so the new key goes below it and not
    // between A=1 and the comment.
    QTest::newRow("key added after a comment ending the section")
        << QByteArray("[S]\r\nA=1\r\n;HOST=x\r\n\r\n[T]\r\n") << "S" << "HOST" << "new"
        << QByteArray("[S]\r\nA=1\r\n;HOST=x\r\nHOST=new\r\n\r\n[T]\r\n");
    QTest::newRow("key added under a header alone")
        << QByteArray("[S]\r\n\r\n[T]\r\n") << "S" << "HOST" << "new" << QByteArray("[S]\r\nHOST=new\r\n\r\n[T]\r\n");
    // The old last line gains a line ending so that the new one can follow, and the new last line
    // has none: the file still ends without one.
    QTest::newRow("key added to the last section, no final line ending")
        << QByteArray("[T]\r\nB=2\r\n[S]\r\nA=1") << "S" << "HOST" << "new"
        << QByteArray("[T]\r\nB=2\r\n[S]\r\nA=1\r\nHOST=new");
    QTest::newRow("key added to a header alone on the last line")
        << QByteArray("[T]\nB=2\n[S]") << "S" << "HOST" << "new" << QByteArray("[T]\nB=2\n[S]\nHOST=new");
    QTest::newRow("section added at the end, CRLF")
        << QByteArray(kLead + kTail) << "QUARVELAUTOMATICO" << "HOST" << "srv"
        << QByteArray(kLead + kTail + "[QUARVELAUTOMATICO]\r\nHOST=srv\r\n");
    QTest::newRow("section added at the end, LF")
        << QByteArray("[T]\nB=2\n\n") << "S" << "HOST" << "srv" << QByteArray("[T]\nB=2\n\n[S]\nHOST=srv\n");
    QTest::newRow("section added, no final line ending")
        << QByteArray("[T]\r\nB=2") << "S" << "HOST" << "srv" << QByteArray("[T]\r\nB=2\r\n[S]\r\nHOST=srv");
    // With no line ending in the file to copy, CRLF is used.
    QTest::newRow("section added to a file of one line")
        << QByteArray("; nada") << "S" << "HOST" << "srv" << QByteArray("; nada\r\n[S]\r\nHOST=srv");
    // Unlike a file whose last line is unfinished, an empty one gets a final line ending.
    QTest::newRow("section added to an empty file")
        << QByteArray() << "S" << "HOST" << "srv" << QByteArray("[S]\r\nHOST=srv\r\n");
    // The first line ends in LF, so the new line does too, even though its neighbours in [S] end
    // in CRLF.
    QTest::newRow("new lines take the file's first line ending")
        << QByteArray("[T]\nB=2\r\n[S]\r\nA=1\r\n") << "S" << "HOST" << "srv"
        << QByteArray("[T]\nB=2\r\n[S]\r\nA=1\r\nHOST=srv\n");
    QTest::newRow("commented key is not replaced")
        << QByteArray("[S]\r\n; HOST=old\r\n") << "S" << "HOST" << "new"
        << QByteArray("[S]\r\n; HOST=old\r\nHOST=new\r\n");
    // No quotes are added to protect the outer blanks, so readString() would give this value back
    // as "/  /".
    QTest::newRow("value written as it is, blanks and quotes included")
        << QByteArray("[S]\r\nDATABASE=01/02/2024\r\n") << "S" << "DATABASE" << "  /  /    "
        << QByteArray("[S]\r\nDATABASE=  /  /    \r\n");
    // Each break character becomes one blank: CR LF gives two and the single LF one. Left as
    // breaks, they would put [X] at the start of a line, where it would be read as a section
    // header.
    QTest::newRow("line breaks in a value become blanks")
        << QByteArray("[S]\r\nHOST=old\r\n") << "S" << "HOST" << "a\r\n[X]\nb"
        << QByteArray("[S]\r\nHOST=a  [X] b\r\n");
    // Three characters become question marks: the ideograph, the emoji, which yields one mark
    // although it takes two UTF-16 units, and U+0080, since byte 0x80 already stands for the euro
    // sign.
    QTest::newRow("characters outside cp1252 become question marks")
        << QByteArray("[S]\r\nSENHA=old\r\n") << "S" << "SENHA" << "a\u00e7\u20ac\u6f22\U0001F600\u0080z"
        << QByteArray("[S]\r\nSENHA=a\xe7\x80??\?z\r\n");
    // clang-format on
}

void TestIniFile::writing() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    writeBytes(m_path, before);
    IniFile(m_path).writeString(section, key, value);
    QCOMPARE(readBytes(m_path), after);
}

// The first write creates the file with its header, the second adds a key below, and the third,
// with its names in small letters, replaces the first value in place and keeps the spelling in the
// file.
void TestIniFile::writingCreatesFile() {
    IniFile file(m_path);
    file.writeString(QStringLiteral("QUARVELAUTOMATICO"), QStringLiteral("HOST"), QStringLiteral("srv"));
    file.writeString(QStringLiteral("QUARVELAUTOMATICO"), QStringLiteral("BANCO"), QStringLiteral("ERP"));
    file.writeString(QStringLiteral("quarvelautomatico"), QStringLiteral("host"), QStringLiteral("outro"));
    QCOMPARE(readBytes(m_path), QByteArray("[QUARVELAUTOMATICO]\r\nHOST=outro\r\nBANCO=ERP\r\n"));
    // Hidden entries are listed too, so a temporary file left by the writes would show.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("ERP.INI")});
}

// Operators unpack the program where they like, and Windows folders often have blanks and
// accents ("Área de Trabalho", "Arquivos de Programas"): the path is the platform's wide one.
void TestIniFile::folderWithBlanksAndAccents() {
    const QString folder = QStringLiteral("Quarvel Autom\u00e1tico \u00c1rea de Trabalho");
    QVERIFY(QDir(m_dir->path()).mkdir(folder));
    const QString path = m_dir->filePath(folder + QStringLiteral("/ERP.INI"));
    // The letter a is written as \x61 because it is also a hex digit: put straight after \xe7, it
    // would be taken as part of that escape.
    writeBytes(path, "[QUARVELAUTOMATICO]\r\nBANCO=Lo\xe7\x61\r\n");

    IniFile file(path);
    QCOMPARE(file.readString(QStringLiteral("QUARVELAUTOMATICO"), QStringLiteral("BANCO"), QString()),
             QStringLiteral("Lo\u00e7a"));
    file.writeString(QStringLiteral("QUARVELAUTOMATICO"), QStringLiteral("HOST"), QStringLiteral("servidor"));
    QCOMPARE(readBytes(path), QByteArray("[QUARVELAUTOMATICO]\r\nBANCO=Lo\xe7\x61\r\nHOST=servidor\r\n"));
    QCOMPARE(QDir(m_dir->filePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("ERP.INI")});
}

void TestIniFile::cp1252RoundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");
    // clang-format off
    QTest::newRow("accented password")
        << QString::fromUtf8("\u00e7\u00e3\u00e9\u20ac") << QByteArray("\xe7\xe3\xe9\x80");
    QTest::newRow("upper half of Latin-1")
        << QString::fromUtf8("\u00a0\u00a1\u00ff\u00c7\u00d1") << QByteArray("\xa0\xa1\xff\xc7\xd1");
    QTest::newRow("every byte but the line breaks") << everyCp1252Character() << everyByte();
    // clang-format on
}

void TestIniFile::cp1252RoundTrip() {
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);

    // Bracketed so that no blank or quote sits at either end of the value.
    const QString stored = QStringLiteral("<") + value + QStringLiteral(">");
    IniFile(m_path).writeString(QStringLiteral("S"), QStringLiteral("SENHA"), stored);
    // Checked before reading back, so that an encoding error which the decoding happens to undo is
    // still caught.
    QCOMPARE(readBytes(m_path), QByteArray("[S]\r\nSENHA=<" + bytes + ">\r\n"));
    QCOMPARE(IniFile(m_path).readString(QStringLiteral("S"), QStringLiteral("SENHA"), QString()), stored);
}

void TestIniFile::encodings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("password");   // as read
    QTest::addColumn<QByteArray>("written"); // after SENHA and a new key are written

    const QString before =
        QStringLiteral("[QUARVELAUTOMATICO]\r\nHOST=servidor\r\nSENHA=senhaçã\r\n; é o comentário\r\n\r\n"
                       "[OUTRA]\r\nNOME=José\r\n");
    // Differs from the text before in two ways: SENHA has a new value, and EMPRESA stands after
    // the comment but before the blank line. The euro sign makes the new value impossible to write
    // in Latin-1.
    const QString after = QStringLiteral("[QUARVELAUTOMATICO]\r\nHOST=servidor\r\nSENHA=Ação€\r\n; é o comentário\r\n"
                                         "EMPRESA=2\r\n\r\n[OUTRA]\r\nNOME=José\r\n");
    // QStringEncoder writes no byte order mark unless asked, so the mark is put in front by hand.
    const auto utf16 = [](const QString& text, QStringConverter::Encoding encoding, const QByteArray& mark) {
        QStringEncoder encoder(encoding);
        return mark + QByteArray(encoder.encode(text));
    };
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    // clang-format off
    QTest::newRow("UTF-8 with a mark, as Notepad saves it") << utf8Mark + before.toUtf8() << "senhaçã" << utf8Mark + after.toUtf8();
    // Without a mark only the bytes can tell the encoding. The file must not gain a mark when
    // written.
    QTest::newRow("UTF-8 without a mark") << before.toUtf8() << "senhaçã" << after.toUtf8();
    QTest::newRow("UTF-16LE with a mark") << utf16(before, QStringConverter::Utf16LE, QByteArray("\xFF\xFE"))
        << "senhaçã" << utf16(after, QStringConverter::Utf16LE, QByteArray("\xFF\xFE"));
    QTest::newRow("UTF-16BE with a mark") << utf16(before, QStringConverter::Utf16BE, QByteArray("\xFE\xFF"))
        << "senhaçã" << utf16(after, QStringConverter::Utf16BE, QByteArray("\xFE\xFF"));
    // toLatin1() turns the euro sign into a question mark, which is then replaced by its cp1252
    // byte 0x80. This works because the text has no other question mark; the accented letters have
    // the same bytes in both encodings.
    QTest::newRow("cp1252, the program's own") << before.toLatin1() << "senhaçã"
        << after.toLatin1().replace('?', '\x80');
    // Plain ASCII looks the same in UTF-8 and cp1252, so the content does not decide. The new
    // accented value must come out in cp1252, one byte per character.
    QTest::newRow("ASCII only: cp1252") << QByteArray("[QUARVELAUTOMATICO]\r\nSENHA=abc\r\n[OUTRA]\r\nNOME=Jose\r\n")
        << "abc" << QByteArray("[QUARVELAUTOMATICO]\r\nSENHA=A\xE7\xE3o\x80\r\nEMPRESA=2\r\n[OUTRA]\r\nNOME=Jose\r\n");
    // clang-format on
}

// A file saved by Notepad in UTF-8 or UTF-16 is read in that encoding (its section found past
// the mark, an accented password as typed), and a write keeps it so: every other byte as it
// was, the new text in the file's encoding.
void TestIniFile::encodings() {
    QFETCH(QByteArray, file);
    QFETCH(QString, password);
    QFETCH(QByteArray, written);

    const QString path = m_dir->filePath(QStringLiteral("ERP.INI"));
    writeBytes(path, file);
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("QUARVELAUTOMATICO"), QStringLiteral("SENHA"), QStringLiteral("-")),
             password);
    // Another section's accented value, as the file's encoding gives it.
    QCOMPARE(ini.readString(QStringLiteral("OUTRA"), QStringLiteral("NOME"), QStringLiteral("-")),
             file.contains("Jose") ? QStringLiteral("Jose") : QStringLiteral("José"));
    ini.writeString(QStringLiteral("QUARVELAUTOMATICO"), QStringLiteral("SENHA"), QStringLiteral("Ação€"));
    ini.writeString(QStringLiteral("QUARVELAUTOMATICO"), QStringLiteral("EMPRESA"), QStringLiteral("2"));
    QCOMPARE(readBytes(path), written);
    // Read through the same object that did the writing, so it must give the new value and not one
    // remembered from the first read.
    QCOMPARE(ini.readString(QStringLiteral("QUARVELAUTOMATICO"), QStringLiteral("SENHA"), QStringLiteral("-")),
             QStringLiteral("Ação€"));
}

void TestIniFile::createdFileIsOwnerOnly() {
#ifdef Q_OS_UNIX
    // A permissive mask, so that only the program's own choice can take the bits away.
    const mode_t previous = umask(0);
    IniFile(m_path).writeString(QStringLiteral("S"), QStringLiteral("SENHA"), QStringLiteral("segredo"));
    // The mask belongs to the whole process, so it is put back at once, before the checks, which
    // may leave the function early.
    umask(previous);
    struct stat status {};
    QCOMPARE(stat(QFile::encodeName(m_path).constData(), &status), 0);
    // 07777 removes the file type from st_mode and keeps the permission and special bits, so the
    // comparison is with exactly read and write for the owner.
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
#else
    IniFile(m_path).writeString(QStringLiteral("S"), QStringLiteral("SENHA"), QStringLiteral("segredo"));
    QVERIFY(QFile::permissions(m_path) & QFileDevice::WriteOwner);
#endif
    QCOMPARE(readBytes(m_path), QByteArray("[S]\r\nSENHA=segredo\r\n"));
    // Comes after the checks that work everywhere, because QSKIP leaves the function and only the
    // ones below need to see the access rights.
    const QString unseen = FileAccess::whyAccessCannotBeSeen();
    if (!unseen.isEmpty())
        QSKIP(qPrintable(unseen));
    QVERIFY(!FileAccess::othersMayRead(m_path));
    QVERIFY(FilePermissions::isOwnerOnly(m_path));
}

// A write replaces the file, which on Windows would give it the folder's access list.
void TestIniFile::ownerOnlyFileStaysOwnerOnly() {
    const QString unseen = FileAccess::whyAccessCannotBeSeen();
    if (!unseen.isEmpty())
        QSKIP(qPrintable(unseen));
    writeBytes(m_path, "[S]\r\nSENHA=velha\r\n");
#ifdef Q_OS_UNIX
    // Starts from a file that others can read, whatever the process mask, so that
    // restrictToOwner() has something to take away and the check after it proves something.
    QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther));
    QVERIFY(!FilePermissions::isOwnerOnly(m_path));
#endif
    QVERIFY(FilePermissions::restrictToOwner(m_path));
    QVERIFY(!FileAccess::othersMayRead(m_path));

    IniFile(m_path).writeString(QStringLiteral("S"), QStringLiteral("SENHA"), QStringLiteral("nova"));
    QVERIFY(!FileAccess::othersMayRead(m_path));
    QVERIFY(FilePermissions::isOwnerOnly(m_path));
    QCOMPARE(readBytes(m_path), QByteArray("[S]\r\nSENHA=nova\r\n"));
}

void TestIniFile::existingPermissionsAreKept() {
    writeBytes(m_path, "[S]\r\nHOST=old\r\n");
    const QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(m_path, permissions));
    // Compared with what the system reports and not with the flags asked for, since
    // QFile::permissions() may add the flags of the current user or lack some the platform cannot
    // hold.
    const QFileDevice::Permissions before = QFile::permissions(m_path);

    IniFile(m_path).writeString(QStringLiteral("S"), QStringLiteral("HOST"), QStringLiteral("new"));
    QCOMPARE(QFile::permissions(m_path), before);
    QCOMPARE(readBytes(m_path), QByteArray("[S]\r\nHOST=new\r\n"));
}

void TestIniFile::symlinkedFileIsWrittenThrough() {
#ifdef Q_OS_UNIX
    const QString target = m_dir->filePath(QStringLiteral("shared.ini"));
    writeBytes(target, "[S]\nHOST=old\n");
    QVERIFY(QFile::link(target, m_path));

    IniFile(m_path).writeString(QStringLiteral("S"), QStringLiteral("HOST"), QStringLiteral("new"));
    // Putting a new file in place at the link's own path would turn the link into a regular file
    // and leave the old value in the target; this check and the next catch both.
    QVERIFY(QFileInfo(m_path).isSymLink());
    QCOMPARE(readBytes(target), QByteArray("[S]\nHOST=new\n"));
#else
    QSKIP("symbolic links are a Unix matter here");
#endif
}

void TestIniFile::refusedWrite_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("path is a directory") << "blocked";
    QTest::newRow("parent is a regular file") << "plain/ERP.INI";
    QTest::newRow("parent does not exist") << "nada/ERP.INI";
}

void TestIniFile::refusedWrite() {
    QFETCH(QString, relativePath);

    // Both obstacles are made for every row, so the counts at the end are the same whichever path
    // is refused.
    const QString blocked = m_dir->filePath(QStringLiteral("blocked"));
    const QString plain = m_dir->filePath(QStringLiteral("plain"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("blocked")));
    writeBytes(blocked + QStringLiteral("/inside.txt"), "[S]\r\nHOST=old\r\n");
    writeBytes(plain, "[S]\r\nHOST=old\r\n");

    const QString path = m_dir->filePath(relativePath);
    IniFile file(path);
    try {
        file.writeString(QStringLiteral("S"), QStringLiteral("HOST"), QStringLiteral("new"));
        // Reached only if writeString() returns normally; a refusal has to arrive as an AppError
        // naming the full path.
        QFAIL("the write was not refused");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + path);
    }

    // Whatever stood there stays as it was, and nothing is left behind.
    QVERIFY(QFileInfo(blocked).isDir());
    QCOMPARE(readBytes(blocked + QStringLiteral("/inside.txt")), QByteArray("[S]\r\nHOST=old\r\n"));
    QCOMPARE(readBytes(plain), QByteArray("[S]\r\nHOST=old\r\n"));
    // The two entries are "blocked" and "plain". A third would be a leftover temporary file or the
    // missing parent folder created on the way.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
    QCOMPARE(QDir(blocked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

void TestIniFile::readOnlyFileIsRefused() {
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        QSKIP("a read-only mode does not stop the superuser");
#endif
    writeBytes(m_path, "[S]\r\nHOST=old\r\n");
    // Only the file is read-only; its folder stays writable. On Unix that would be enough to put a
    // new file in its place, so the refusal has to come from the file's own mode.
    QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner));
    try {
        IniFile(m_path).writeString(QStringLiteral("S"), QStringLiteral("HOST"), QStringLiteral("new"));
        QFAIL("the write was not refused");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + m_path);
    }
    QCOMPARE(readBytes(m_path), QByteArray("[S]\r\nHOST=old\r\n"));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included at the end
// because the Q_OBJECT class is defined in this source file and must be complete before it.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
