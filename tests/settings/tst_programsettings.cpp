// The program's section of ERP.INI: defaults, the order the nine keys are read and
// written in, the movement type read as a whole number, a load stopped by a box that
// refuses its text, and a save stopped by a refused write.
#include "FileAccess.h"
#include "core/Errors.h"
#include "settings/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>
#include <optional>

namespace {

// The one statement of the expected order for both loading and saving. Tests also use a key's
// index here as its position in a list of calls or lines, so Empresa is 5 and Database is 7; a
// changed order must be carried into defaults(), sampleLines() and the lists written out in the
// tests. The network keys, such as Ssl, are left out because they have no box.
const QList<SettingsKey> kOrder = {
    SettingsKey::Host,         SettingsKey::Banco,   SettingsKey::Porta,           SettingsKey::Usuario,
    SettingsKey::Senha,        SettingsKey::Empresa, SettingsKey::UsuarioComissao, SettingsKey::Database,
    SettingsKey::TipoMovimento};

using Call = std::pair<SettingsKey, QString>;
using Calls = QList<Call>;

// Stands in for the window: records what the load puts in, hands out what the save asks
// for, and can refuse a text or run a step when a given key comes up.
class FakeBoxes : public SettingsBoxes {
public:
    // Records the call before refusing it, so the refused text is the last entry in loaded. With
    // refuseAt at Empresa, six calls are recorded.
    void setBoxText(SettingsKey key, const QString& text) override {
        loaded.append({key, text});
        if (refuseAt == key)
            throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    // The hook runs after the key is noted but before its text is handed back, which lets a test
    // change the file system between the previous key's write and this one's.
    QString boxText(SettingsKey key) const override {
        asked.append(key);
        if (onAsk && askHookAt == key)
            onAsk();
        // A key missing from texts gives an empty string, not an error.
        return texts.value(key);
    }

    Calls loaded;
    // While unset it equals no key, so each text is accepted.
    std::optional<SettingsKey> refuseAt;
    QHash<SettingsKey, QString> texts;
    // Mutable because boxText() is const yet has to record the question.
    mutable QList<SettingsKey> asked;
    std::optional<SettingsKey> askHookAt;
    std::function<void()> onAsk;
};

// Opened without the Text flag, so line endings reach the disk exactly as given. A failed check
// here returns from this helper only: the failure is recorded, but the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened distinct from an empty one, so a comparison
    // fails with a telling value.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// What a load puts in the boxes when no key is present, in kOrder's order. Each call builds a new
// list, which callers may alter by index.
Calls defaults() {
    return {{SettingsKey::Host, ""},
            {SettingsKey::Banco, "ERP"},
            {SettingsKey::Porta, "3306"},
            {SettingsKey::Usuario, "DUMO"},
            {SettingsKey::Senha, ""},
            {SettingsKey::Empresa, "1"},
            {SettingsKey::UsuarioComissao, "0"},
            {SettingsKey::Database, ""},
            {SettingsKey::TipoMovimento, "0"}};
}

// The password holds a euro sign, which Windows-1252 has and Latin-1 lacks, and the company is
// empty to show that an empty box is still saved. None of the texts has outer blanks or enclosing
// quotes, so each is written as it stands.
QHash<SettingsKey, QString> sampleTexts() {
    return {{SettingsKey::Host, "192.168.0.10"},
            {SettingsKey::Banco, "erp_loja"},
            {SettingsKey::Porta, "3307"},
            {SettingsKey::Usuario, "dumo"},
            {SettingsKey::Senha, QString::fromUtf8("s\u00e7\u00e3\u00e9\u20ac")},
            {SettingsKey::Empresa, ""},
            {SettingsKey::UsuarioComissao, "37"},
            {SettingsKey::Database, "01/03/2024"},
            {SettingsKey::TipoMovimento, "5"}};
}

// The section as a save of sampleTexts() writes it, line by line, CRLF ended.
QList<QByteArray> sampleLines() {
    // Must stay in step with sampleTexts() and kOrder, since tests pick lines by index and cut the
    // list at a key's position. The entries carry no line ending; callers join them with the one
    // they expect. The password's last byte, 80 hex, is the euro sign in Windows-1252.
    return {
        "HOST=192.168.0.10", "BANCO=erp_loja",      "PORTA=3307",          "USUARIO=dumo",   "SENHA=s\xe7\xe3\xe9\x80",
        "EMPRESA=",          "USUARIO_COMISSAO=37", "DATABASE=01/03/2024", "TIPOMOVIMENTO=5"};
}

} // namespace

// Lets the type serve as a column in the data tables, which keep their values as QVariant. The
// alias also keeps the comma of the pair's template arguments out of the macro.
Q_DECLARE_METATYPE(Calls)
Q_DECLARE_METATYPE(SettingsKey)

class TestProgramSettings : public QObject {
    Q_OBJECT

private slots:
    void init();

    void fileBesideTheProgram();
    void loading_data();
    void loading();
    void movementType_data();
    void movementType();
    void loadStopsAtRefusedText_data();
    void loadStopsAtRefusedText();

    void saveToNewFile();
    void saveKeepsTheRestOfTheFile();
    void saveKeepsTheNetworkKeys();
    void networkKeysInTheFile_data();
    void networkKeysInTheFile();
    void savedSettingsLoadBack();
    void textValuesReadBackAsWritten_data();
    void textValuesReadBackAsWritten();
    void saveStopsAtRefusedWrite_data();
    void saveStopsAtRefusedWrite();

private:
    // Owns the row's directory; destroying or replacing it deletes the directory and what is in
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// Qt Test calls this before each test and each data row, so no row sees a file left by another.
// Only the path is set: ERP.INI does not exist until a test or a save creates it.
void TestProgramSettings::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("ERP.INI"));
}

// The operator keeps ERP.INI beside the program, and a shortcut may start it from any
// folder: the file is found by the executable's place, never by the working directory.
void TestProgramSettings::fileBesideTheProgram() {
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString path = settingsFilePath();
    // The working directory belongs to the whole process. It is put back before the checks on the
    // path, because a failing check returns at once and would leave later tests in the temporary
    // directory.
    QVERIFY(QDir::setCurrent(before));

    const QFileInfo file(path);
    QVERIFY2(file.isAbsolute(), qPrintable(path));
    QCOMPARE(file.fileName(), QStringLiteral("ERP.INI"));
    // Canonical paths are compared so that a symbolic link on the way to the program does not make
    // equal folders look different.
    QCOMPARE(file.dir().canonicalPath(), QFileInfo(QCoreApplication::applicationFilePath()).dir().canonicalPath());
}

void TestProgramSettings::loading_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Calls>("expected");

    QTest::newRow("no file: defaults in order") << QByteArray("<none>") << defaults();
    // QUARVEL is only the beginning of the real section name, so this row fails if sections are
    // matched by prefix.
    QTest::newRow("section of other name only: defaults")
        << QByteArray("[QUARVEL]\r\nHOST=x\r\nTIPOMOVIMENTO=3\r\n") << defaults();

    // Listed in kOrder's order although the file has the keys reversed: the load follows its own
    // order, not the file's. The movement type 0x10 arrives as 16, and the HOST and BANCO of the
    // neighbouring sections are ignored.
    Calls all = {{SettingsKey::Host, "srv"},
                 {SettingsKey::Banco, "loja"},
                 {SettingsKey::Porta, "3310"},
                 {SettingsKey::Usuario, "Admin"},
                 {SettingsKey::Senha, QString::fromUtf8("\u00e7\u00e3\u00e9\u20ac")},
                 {SettingsKey::Empresa, "2"},
                 {SettingsKey::UsuarioComissao, "37"},
                 {SettingsKey::Database, "15/01/2024"},
                 {SettingsKey::TipoMovimento, "16"}};
    QTest::newRow("every key, any case and order, other sections around")
        << QByteArray("[ERP]\r\nHOST=nao\r\n\r\n[QuarvelAutomatico]\r\ntipomovimento=0x10\r\nDataBase=15/01/2024\r\n"
                      "Usuario_Comissao=37\r\nempresa=2\r\nsenha=\xe7\xe3\xe9\x80\r\nUSUARIO=Admin\r\nporta=3310\r\n"
                      "Banco=loja\r\nHost=srv\r\n[OUTRA]\r\nBANCO=nao\r\n")
        << all;

    // The movement type is the exception among the empty values: it passes through a whole-number
    // reading, which turns empty text into 0.
    Calls empty = {{SettingsKey::Host, ""},
                   {SettingsKey::Banco, ""},
                   {SettingsKey::Porta, ""},
                   {SettingsKey::Usuario, ""},
                   {SettingsKey::Senha, ""},
                   {SettingsKey::Empresa, ""},
                   {SettingsKey::UsuarioComissao, ""},
                   {SettingsKey::Database, ""},
                   {SettingsKey::TipoMovimento, "0"}};
    QTest::newRow("present empty values are empty, not defaults")
        << QByteArray("[QUARVELAUTOMATICO]\nHOST=\nBANCO=\nPORTA=\nUSUARIO=\nSENHA=\nEMPRESA=\nUSUARIO_COMISSAO=\n"
                      "DATABASE=\nTIPOMOVIMENTO=\n")
        << empty;

    Calls some = defaults();
    // Index 1 is Banco and 7 is Database. The commented-out HOST line counts as missing, so Host
    // keeps its empty default.
    some[1].second = "outro";
    some[7].second = "/  /";
    QTest::newRow("missing keys take defaults, blank date trimmed")
        << QByteArray("[QUARVELAUTOMATICO]\r\nBANCO=outro\r\n;HOST=comentado\r\nDATABASE=  /  /    \r\n") << some;
}

void TestProgramSettings::loading() {
    QFETCH(QByteArray, content);
    QFETCH(Calls, expected);

    if (content != "<none>")
        writeBytes(m_path, content);
    FakeBoxes boxes;
    loadSettings(m_path, boxes);
    // Comparing the whole list checks the texts, their order and that no key is set twice or left
    // out.
    QCOMPARE(boxes.loaded, expected);
}

void TestProgramSettings::movementType_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    QTest::newRow("decimal") << "12" << 12;
    // Twenty-two digits but a small value: the range is judged by the number, not by the length of
    // the text.
    QTest::newRow("leading zeros") << "0000000000000000000012" << 12;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("minus sign") << "-7" << -7;
    QTest::newRow("blanks around") << " 12 " << 12;
    QTest::newRow("hex 0x") << "0x10" << 16;
    QTest::newRow("hex 0X, upper digits") << "0X1F" << 31;
    QTest::newRow("hex dollar") << "$1F" << 31;
    QTest::newRow("hex x, lower digits") << "x1f" << 31;
    QTest::newRow("hex X") << "X10" << 16;
    QTest::newRow("negative hex 0x") << "-0x10" << -16;
    QTest::newRow("negative hex dollar") << "-$10" << -16;
    QTest::newRow("signed hex x") << "+x10" << 16;
    QTest::newRow("largest") << "2147483647" << max;
    QTest::newRow("smallest") << "-2147483648" << min;
    // Out of range gives 0 instead of the nearest limit or a wrapped value.
    QTest::newRow("one past largest") << "2147483648" << 0;
    QTest::newRow("one past smallest") << "-2147483649" << 0;
    QTest::newRow("far out of range") << "99999999999999999999999" << 0;
    QTest::newRow("largest hex") << "0x7FFFFFFF" << max;
    QTest::newRow("smallest hex") << "-0x80000000" << min;
    QTest::newRow("hex past largest") << "0x80000000" << 0;
    // Hex is held to the signed range too: these 32 set bits are 4294967295, which does not fit an
    // int, and are not taken as -1.
    QTest::newRow("hex of all ones") << "$FFFFFFFF" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("trailing letters") << "12abc" << 0;
    QTest::newRow("decimal comma") << "1,5" << 0;
    QTest::newRow("decimal point") << "1.5" << 0;
    // Hex digits count only after a mark (0x, 0X, $, x or X). A sign may stand before the mark but
    // not after it.
    QTest::newRow("hex digit without mark") << "1F" << 0;
    QTest::newRow("mark without digits 0x") << "0x" << 0;
    QTest::newRow("mark without digits dollar") << "$" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("two signs") << "--1" << 0;
    QTest::newRow("blank after sign") << "- 5" << 0;
    QTest::newRow("blank inside") << "1 2" << 0;
    QTest::newRow("sign after hex mark") << "0x-10" << 0;
    QTest::newRow("two hex marks") << "$0x10" << 0;
    QTest::newRow("non-hex digit after mark") << "0xG" << 0;
    // The file step below writes UTF-8, which the load decodes as Windows-1252, so there this
    // digit arrives as two other characters. Both routes must give 0.
    QTest::newRow("digits of another script") << QString::fromUtf8("\u0663") << 0;
    QTest::newRow("full-width digits") << QString::fromUtf8("\uff11\uff12") << 0;
}

void TestProgramSettings::movementType() {
    QFETCH(QString, text);
    QFETCH(int, expected);

    // Each row is checked twice, first by the direct call and then through a file and a full load,
    // so the load cannot read the number by other rules.
    QCOMPARE(profileInt(text), expected);

    writeBytes(m_path, "[QUARVELAUTOMATICO]\r\nTIPOMOVIMENTO=" + text.toUtf8() + "\r\n");
    FakeBoxes boxes;
    loadSettings(m_path, boxes);
    // The size is checked first because last() must not be called on an empty list.
    QCOMPARE(boxes.loaded.size(), 9);
    // The box receives the number in plain decimal, not the text of the file: $1F arrives as 31,
    // and unreadable text as 0.
    QCOMPARE(boxes.loaded.last(), Call(SettingsKey::TipoMovimento, QString::number(expected)));
}

void TestProgramSettings::loadStopsAtRefusedText_data() {
    QTest::addColumn<SettingsKey>("refused");
    QTest::newRow("first key") << SettingsKey::Host;
    QTest::newRow("company") << SettingsKey::Empresa;
    QTest::newRow("commission user") << SettingsKey::UsuarioComissao;
    QTest::newRow("last key") << SettingsKey::TipoMovimento;
}

void TestProgramSettings::loadStopsAtRefusedText() {
    QFETCH(SettingsKey, refused);

    // The odd texts 1x and z must reach the boxes unchanged, since the load leaves judging them to
    // the box. The fake refuses by key and not by content, so even the harmless "a" for Host can
    // stop a load.
    writeBytes(m_path, "[QUARVELAUTOMATICO]\r\nHOST=a\r\nEMPRESA=1x\r\nUSUARIO_COMISSAO=z\r\nTIPOMOVIMENTO=4\r\n");
    FakeBoxes boxes;
    boxes.refuseAt = refused;
    const Calls all = {{SettingsKey::Host, "a"},
                       {SettingsKey::Banco, "ERP"},
                       {SettingsKey::Porta, "3306"},
                       {SettingsKey::Usuario, "DUMO"},
                       {SettingsKey::Senha, ""},
                       {SettingsKey::Empresa, "1x"},
                       {SettingsKey::UsuarioComissao, "z"},
                       {SettingsKey::Database, ""},
                       {SettingsKey::TipoMovimento, "4"}};
    const qsizetype stop = kOrder.indexOf(refused);
    try {
        loadSettings(m_path, boxes);
        QFAIL("the refused text did not stop the load");
    } catch (const AppError& error) {
        // The box's own error must come out of loadSettings() with its message unaltered.
        QCOMPARE(error.message(), QStringLiteral("'%1' is not a valid floating point value").arg(all[stop].second));
    }
    // The refused call is included and nothing after it: for Empresa, stop is 5 and six calls are
    // expected. Boxes filled before the refusal keep their new texts.
    QCOMPARE(boxes.loaded, all.mid(0, stop + 1));
}

void TestProgramSettings::saveToNewFile() {
    FakeBoxes boxes;
    boxes.texts = sampleTexts();
    SalvaConfiguracao(m_path, boxes);

    // Each box is asked exactly once, in the fixed order.
    QCOMPARE(boxes.asked, kOrder);
    QCOMPARE(readBytes(m_path), "[QUARVELAUTOMATICO]\r\n" + sampleLines().join("\r\n") + "\r\n");
    // File permissions cannot be observed everywhere. The check comes last so that a skip drops
    // only the permission part, after the content has been compared.
    const QString unseen = FileAccess::whyAccessCannotBeSeen();
    if (!unseen.isEmpty())
        QSKIP(qPrintable(unseen));
    // The saved file holds the password as readable text, so a newly created one must not be open
    // to other users.
    QVERIFY(!FileAccess::othersMayRead(m_path));
}

void TestProgramSettings::saveKeepsTheRestOfTheFile() {
    // Keys of the section in another order and case, a foreign key and a comment among
    // them, sections around, LF endings and no final line ending.
    const QByteArray head = "; ERP geral\n[ERP]\nHOST=erp-host\nSENHA=outra\n\n";
    // The [ERP] section has HOST and SENHA too, with other values, so a save that matches keys
    // without regard to their section would damage it.
    writeBytes(m_path, head + "[quarvelautomatico]\nTipoMovimento=1\nhost=velho\n; comentario\nEXTRA = manter \n"
                              "senha=antiga\n\n[FIM]\nX=1");
    FakeBoxes boxes;
    boxes.texts = sampleTexts();
    SalvaConfiguracao(m_path, boxes);

    const QList<QByteArray> lines = sampleLines();
    // Keys already present change in place and keep their spelling and position. The six missing
    // ones (indexes 1, 2, 3, 5, 6 and 7) go in at the end of the section, before the blank line
    // that parts it from [FIM]. New lines take the file's LF ending, and the last line still gets
    // none.
    QCOMPARE(readBytes(m_path),
             head +
                 "[quarvelautomatico]\nTipoMovimento=5\nhost=192.168.0.10\n; comentario\nEXTRA = manter \n"
                 "senha=s\xe7\xe3\xe9\x80\n" +
                 lines[1] + '\n' + lines[2] + '\n' + lines[3] + '\n' + lines[5] + '\n' + lines[6] + '\n' + lines[7] +
                 "\n\n[FIM]\nX=1");
}

// The window has no box for SSL, SSL_CA, SSL_VERIFICAR_NOME and TEMPO_LIMITE: a save leaves their lines exactly as
// the operator wrote them, and a load puts nothing of them in a box.
void TestProgramSettings::saveKeepsTheNetworkKeys() {
    // Lower-case names, blanks around the equals sign and blanks before 60 are deliberate: a save
    // that parsed and rewrote these lines would tidy them and fail the byte comparison.
    const QByteArray network =
        "ssl = s\r\nSSL_CA=C:\\Certificados\\ca.pem\r\nssl_verificar_nome=n\r\nTEMPO_LIMITE=  60\r\n";
    writeBytes(m_path, "[QUARVELAUTOMATICO]\r\n" + network);
    FakeBoxes boxes;
    boxes.texts = sampleTexts();
    SalvaConfiguracao(m_path, boxes);
    QCOMPARE(boxes.asked, kOrder);
    // The section exists but has none of the nine keys, so they are all added after the network
    // lines, in order.
    QCOMPARE(readBytes(m_path), "[QUARVELAUTOMATICO]\r\n" + network + sampleLines().join("\r\n") + "\r\n");

    FakeBoxes loaded;
    loadSettings(m_path, loaded);
    for (const Call& call : std::as_const(loaded.loaded))
        QVERIFY(kOrder.contains(call.first));
}

void TestProgramSettings::networkKeysInTheFile_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<SettingsKey>("key");
    QTest::addColumn<QString>("value"); // or the error, for a text the key cannot read

    // clang-format off
    QTest::newRow("SSL absent: N") << QByteArray() << SettingsKey::Ssl << "0";
    QTest::newRow("SSL=S") << QByteArray("SSL=S\r\n") << SettingsKey::Ssl << "1";
    // The %1 stands for the file's path. It cannot be filled in here because the table is built
    // before init() has made the row's directory.
    QTest::newRow("SSL=talvez") << QByteArray("SSL=talvez\r\n") << SettingsKey::Ssl
        << "o valor de SSL não é S nem N: \"talvez\" (em %1)";
    QTest::newRow("SSL_CA as written") << QByteArray("SSL_CA=/etc/erp/ca.pem\r\n") << SettingsKey::SslCa
        << "/etc/erp/ca.pem";
    QTest::newRow("SSL_VERIFICAR_NOME absent: S") << QByteArray() << SettingsKey::SslVerificarNome << "1";
    // An empty value falls back to the default here, unlike the box keys, where a present but
    // empty value stays empty.
    QTest::newRow("SSL_VERIFICAR_NOME empty: S, never turned off by a blank") << QByteArray("SSL_VERIFICAR_NOME=\r\n")
        << SettingsKey::SslVerificarNome << "1";
    QTest::newRow("SSL_VERIFICAR_NOME=n") << QByteArray("SSL_VERIFICAR_NOME=n\r\n") << SettingsKey::SslVerificarNome
        << "0";
    QTest::newRow("SSL_VERIFICAR_NOME=nao") << QByteArray("SSL_VERIFICAR_NOME=nao\r\n")
        << SettingsKey::SslVerificarNome << "o valor de SSL_VERIFICAR_NOME não é S nem N: \"nao\" (em %1)";
    QTest::newRow("SSL empty: N") << QByteArray("SSL=\r\n") << SettingsKey::Ssl << "0";
    QTest::newRow("TEMPO_LIMITE absent: 300") << QByteArray() << SettingsKey::TempoLimite << "300";
    // Zero lies just under the accepted range and raises an error; it is not replaced by the
    // default of 300.
    QTest::newRow("TEMPO_LIMITE=0") << QByteArray("TEMPO_LIMITE=0\r\n") << SettingsKey::TempoLimite
        << "o valor de TEMPO_LIMITE não é um número inteiro de segundos entre 1 e 86400: \"0\" (em %1)";
    // clang-format on
}

// How the window reads these keys when a run starts.
void TestProgramSettings::networkKeysInTheFile() {
    QFETCH(QByteArray, lines);
    QFETCH(SettingsKey, key);
    QFETCH(QString, value);

    writeBytes(m_path, "[QUARVELAUTOMATICO]\r\n" + lines);
    QString read;
    try {
        const SettingValue setting = settingInFile(m_path, key);
        // The yes/no keys come back as the numbers 0 and 1, just as the time limit does, and
        // SSL_CA as text. Numbers are turned into text so that one column can hold values and
        // errors alike.
        const qint64* number = std::get_if<qint64>(&setting);
        read = number ? QString::number(*number) : std::get<QString>(setting);
    } catch (const AppError& error) {
        read = error.message();
    }
    // Only error rows contain %1; calling arg() on a text without a placeholder would make Qt
    // print a warning.
    QCOMPARE(read, value.contains(QLatin1String("%1")) ? value.arg(m_path) : value);
}

void TestProgramSettings::savedSettingsLoadBack() {
    FakeBoxes saved;
    saved.texts = sampleTexts();
    // A negative number shows that the sign survives both the save and the whole-number reading.
    saved.texts[SettingsKey::TipoMovimento] = QStringLiteral("-3");
    SalvaConfiguracao(m_path, saved);
    // The second save meets a file that already has all nine lines, so the values must also
    // survive being replaced in place.
    SalvaConfiguracao(m_path, saved);

    FakeBoxes loaded;
    loadSettings(m_path, loaded);
    Calls expected;
    for (SettingsKey key : kOrder)
        expected.append({key, saved.texts.value(key)});
    // The empty company comes back empty and not as its default 1, because the save wrote the line
    // EMPRESA= instead of leaving it out.
    QCOMPARE(loaded.loaded, expected);
}

void TestProgramSettings::textValuesReadBackAsWritten_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("written"); // the value as it stands in the file after "KEY="

    // clang-format off
    QTest::newRow("plain")                   << QStringLiteral("abc")         << QByteArray("abc");
    QTest::newRow("empty")                   << QString()                     << QByteArray("");
    // Reading drops outer blanks, so a value that starts or ends with a space or tab is wrapped in
    // double quotes to keep them.
    QTest::newRow("leading blank")           << QStringLiteral(" abc")        << QByteArray("\" abc\"");
    QTest::newRow("trailing blank")          << QStringLiteral("abc ")        << QByteArray("\"abc \"");
    QTest::newRow("blanks at both ends")     << QStringLiteral("  x  ")       << QByteArray("\"  x  \"");
    QTest::newRow("only blanks")             << QStringLiteral("   ")         << QByteArray("\"   \"");
    QTest::newRow("one blank")               << QStringLiteral(" ")           << QByteArray("\" \"");
    QTest::newRow("trailing tab")            << QStringLiteral("abc\t")       << QByteArray("\"abc\t\"");
    QTest::newRow("blank inside only")       << QStringLiteral("a b")         << QByteArray("a b");
    // Quotes inside a value, or at one end only, are written as they are, with no escaping.
    QTest::newRow("quotes inside")           << QStringLiteral("a\"b'c")      << QByteArray("a\"b'c");
    QTest::newRow("starts with a quote")     << QStringLiteral("\"abc")       << QByteArray("\"abc");
    QTest::newRow("ends with a quote")       << QStringLiteral("abc\"")       << QByteArray("abc\"");
    QTest::newRow("one quote mark")          << QStringLiteral("\"")          << QByteArray("\"");
    // A value already enclosed in a matching pair gets a second pair, since reading removes one:
    // "abc" is written as ""abc"" and read back as "abc".
    QTest::newRow("in double quotes")        << QStringLiteral("\"abc\"")     << QByteArray("\"\"abc\"\"");
    QTest::newRow("two double quotes")       << QStringLiteral("\"\"")        << QByteArray("\"\"\"\"");
    // Enclosing single quotes also call for the outer double pair, while mismatched marks, as in
    // the mixed row below, do not.
    QTest::newRow("in single quotes")        << QStringLiteral("'abc'")       << QByteArray("\"'abc'\"");
    QTest::newRow("quote and blank")         << QStringLiteral("\" abc \"")   << QByteArray("\"\" abc \"\"");
    QTest::newRow("mixed quote marks")       << QStringLiteral("\"abc'")      << QByteArray("\"abc'");
    QTest::newRow("accented cp1252")         << QString::fromUtf8("s\u00e7\u00e3\u00e9\u20ac") << QByteArray("s\xe7\xe3\xe9\x80");
    QTest::newRow("accented with blanks")    << QString::fromUtf8(" a\u00e7\u00e3o ") << QByteArray("\" a\xe7\xe3o \"");
    // clang-format on
}

void TestProgramSettings::textValuesReadBackAsWritten() {
    QFETCH(QString, value);
    QFETCH(QByteArray, written);

    // The value goes into each text key at once; the other keys hold what the window puts
    // in them, the blank date mask included, which stays unquoted.
    FakeBoxes saved;
    saved.texts = sampleTexts();
    // These are the first five keys of kOrder, which lets the expected file below start with the
    // same five names in the same order.
    for (SettingsKey key :
         {SettingsKey::Host, SettingsKey::Banco, SettingsKey::Porta, SettingsKey::Usuario, SettingsKey::Senha})
        saved.texts[key] = value;
    saved.texts[SettingsKey::Database] = QStringLiteral("  /  /    ");
    SalvaConfiguracao(m_path, saved);

    QByteArray expectedFile = "[QUARVELAUTOMATICO]\r\n";
    for (const char* key : {"HOST", "BANCO", "PORTA", "USUARIO", "SENHA"})
        expectedFile += QByteArray(key) + '=' + written + "\r\n";
    // The mask has blanks at both ends yet stands unquoted: the quoting rule covers the five text
    // keys, not Database.
    expectedFile += "EMPRESA=\r\nUSUARIO_COMISSAO=37\r\nDATABASE=  /  /    \r\nTIPOMOVIMENTO=5\r\n";
    QCOMPARE(readBytes(m_path), expectedFile);

    FakeBoxes loaded;
    loadSettings(m_path, loaded);
    Calls expected;
    for (SettingsKey key : kOrder)
        expected.append({key, saved.texts.value(key)});
    // The blank mask is read with its surrounding blanks dropped, as it always was.
    expected[7].second = QStringLiteral("/  /");
    QCOMPARE(loaded.loaded, expected);
}

void TestProgramSettings::saveStopsAtRefusedWrite_data() {
    QTest::addColumn<SettingsKey>("failing");
    QTest::newRow("first key") << SettingsKey::Host;
    QTest::newRow("password") << SettingsKey::Senha;
    QTest::newRow("last key") << SettingsKey::TipoMovimento;
}

void TestProgramSettings::saveStopsAtRefusedWrite() {
    QFETCH(SettingsKey, failing);

    // When the failing key's text is asked for, the file is taken away and a directory
    // put in its place, so that this key's write is refused.
    const QByteArray old = "[OUTRA]\r\nA=1\r\n";
    writeBytes(m_path, old);
    FakeBoxes boxes;
    boxes.texts = sampleTexts();
    boxes.askHookAt = failing;
    QByteArray contentBeforeFailure;
    // Being asked for the failing key means the earlier keys have been dealt with, so this
    // snapshot shows what had reached the disk by then. It has to be taken before the file is
    // removed.
    boxes.onAsk = [&] {
        contentBeforeFailure = readBytes(m_path);
        QFile::remove(m_path);
        // A directory cannot be opened for writing as a file, so the refusal does not depend on
        // permissions, which an administrator account could override.
        QDir().mkdir(m_path);
    };

    try {
        SalvaConfiguracao(m_path, boxes);
        QFAIL("the refused write did not stop the save");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + m_path);
    }

    const qsizetype stop = kOrder.indexOf(failing);
    // After the refused write no further box is asked.
    QCOMPARE(boxes.asked, kOrder.mid(0, stop + 1));
    QByteArray expected = old;
    // Each key is written before the next is asked for, and earlier writes are not undone. For
    // Senha, stop is 4, so the header and four lines are already there; for Host nothing has been
    // written, not even the section header.
    if (stop > 0)
        expected += "[QUARVELAUTOMATICO]\r\n" + sampleLines().mid(0, stop).join("\r\n") + "\r\n";
    QCOMPARE(contentBeforeFailure, expected);
    // Confirms that the swap in the hook took effect and that the failed save left the directory
    // in place.
    QVERIFY(QFileInfo(m_path).isDir());
}

QTEST_GUILESS_MAIN(TestProgramSettings)
#include "tst_programsettings.moc"
