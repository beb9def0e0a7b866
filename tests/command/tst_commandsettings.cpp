// The command's settings, read by the rows of the settings table: the same text means the
// same value in ERP.INI and as an option; an option refuses what the file reads only as the
// window's fallback; a text that cannot be read is a usage error with its reason.
#include "command/CommandOptions.h"
#include "command/CommandSettings.h"
#include "core/Errors.h"
#include "settings/SettingsTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A value as one line of text, so that a table row can name what it expects.
QString shown(const SettingValue& value) {
    // The prefix keeps the kinds apart: a port held as text gives "text:3306", and the same digits
    // held as a number would give "number:3306", so a row also checks the type.
    if (const auto* text = std::get_if<QString>(&value))
        return QStringLiteral("text:") + *text;
    if (const auto* number = std::get_if<qint64>(&value))
        return QStringLiteral("number:") + QString::number(*number);
    // Text and number are ruled out by now, and std::get throws if the value is anything but a
    // date. An invalid QDate is how a blank base date is held.
    const QDate date = std::get<QDate>(value);
    return date.isValid() ? QStringLiteral("date:") + date.toString(Qt::ISODate) : QStringLiteral("blank");
}

// Only for keys that have an option: the password's row holds a null pointer there, and the result
// would be a bare "--".
QString option(SettingsKey key) {
    return QStringLiteral("--") + QString::fromLatin1(settingsRow(key).option);
}

} // namespace

// Lets the enum be a column type for addColumn and QFETCH; it has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(SettingsKey)

class TestCommandSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // a file left by another.
    void init();

    void tableRows();
    void defaults();
    void sameTextSameValue_data();
    void sameTextSameValue();
    void optionRefusesFallback_data();
    void optionRefusesFallback();
    void unreadableNumber_data();
    void unreadableNumber();
    void runValues_data();
    void runValues();
    void portMustBeANumber();
    void connectionValueRefused_data();
    void connectionValueRefused();
    void fallbackNotes_data();
    void fallbackNotes();
    void previousMonthOption();
    void codeRange_data();
    void codeRange();
    void network_data();
    void network();
    void badNetworkValue_data();
    void badNetworkValue();
    void caFileRefused_data();
    void caFileRefused();
    void helpListsEveryOption();

private:
    QString writeIni(const QByteArray& lines);
    // The file, then the options, then the checks, as the command takes them; the first error.
    QString settle(const QByteArray& lines, const QStringList& arguments, CommandSettings& settings);
    // Replaced in init(); giving it a new folder deletes the previous one with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCommandSettings::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Each call overwrites the same ERP.INI, so a test that needs two files loads the first before
// writing the second. If the file cannot be opened the path comes back empty.
QString TestCommandSettings::writeIni(const QByteArray& lines) {
    const QString path = m_dir->filePath(QStringLiteral("ERP.INI"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The bytes go in as given under the section heading, so callers end their lines with \r\n
    // themselves and encode accented text.
    file.write("[QUARVELAUTOMATICO]\r\n" + lines);
    return path;
}

// Every key once, in the order the window writes them; names and options never repeat; the
// password never has an option.
void TestCommandSettings::tableRows() {
    QStringList names;
    QStringList options;
    for (const SettingsRow& row : settingsTable()) {
        // Compares addresses, not contents: the lookup by key has to return the very row of the
        // table, which also fails if two rows share a key.
        QCOMPARE(&settingsRow(row.key), &row);
        names << QString::fromLatin1(row.name);
        if (row.option)
            options << QString::fromLatin1(row.option);
    }
    // An exact list, so a key that is added, dropped or moved fails here until the expected order
    // is changed as well.
    QCOMPARE(names, QStringList({"HOST", "BANCO", "PORTA", "USUARIO", "SENHA", "EMPRESA", "USUARIO_COMISSAO",
                                 "DATABASE", "TIPOMOVIMENTO", "SSL", "SSL_CA", "SSL_VERIFICAR_NOME", "TEMPO_LIMITE"}));
    // removeDuplicates() returns how many entries it removed; 0 means that no two rows share an
    // option.
    QCOMPARE(options.removeDuplicates(), 0);
    QCOMPARE(settingsRow(SettingsKey::Senha).option, nullptr);
    // The window has no box for how the connection crosses the network: it never writes them.
    for (SettingsKey key : {SettingsKey::Ssl, SettingsKey::SslCa, SettingsKey::TempoLimite})
        QCOMPARE(settingsRow(key).window, SettingsWrite::No);
}

void TestCommandSettings::defaults() {
    // Only the section heading is written, so each value compared below is the default of its key.
    const QString ini = writeIni("");
    CommandSettings settings;
    QString error;
    QVERIFY2(settings.load(ini, error), qPrintable(error));
    // The prefixes matter as much as the values: the port is held as text, the company as a
    // number, and the base date starts blank.
    const QList<std::pair<SettingsKey, QString>> expected = {{SettingsKey::Host, "text:"},
                                                             {SettingsKey::Banco, "text:ERP"},
                                                             {SettingsKey::Porta, "text:3306"},
                                                             {SettingsKey::Usuario, "text:dumo"},
                                                             {SettingsKey::Senha, "text:"},
                                                             {SettingsKey::Empresa, "number:1"},
                                                             {SettingsKey::UsuarioComissao, "number:0"},
                                                             {SettingsKey::Database, "blank"},
                                                             {SettingsKey::TipoMovimento, "number:0"},
                                                             {SettingsKey::Ssl, "number:0"},
                                                             {SettingsKey::SslCa, "text:"},
                                                             {SettingsKey::TempoLimite, "number:300"}};
    for (const auto& [key, value] : expected)
        QCOMPARE(shown(settings.value(key)), value);
}

void TestCommandSettings::sameTextSameValue_data() {
    QTest::addColumn<SettingsKey>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    using K = SettingsKey;
    // clang-format off
    QTest::newRow("host as written")             << K::Host << "Servidor.Local" << "text:Servidor.Local";
    QTest::newRow("database as written")         << K::Banco << "ErpX" << "text:ErpX";
    QTest::newRow("port as written")             << K::Porta << "3307" << "text:3307";
    QTest::newRow("port not a number, kept")     << K::Porta << "33o6" << "text:33o6";
    QTest::newRow("user lowered")                << K::Usuario << "Admin" << "text:admin";
    QTest::newRow("company plain")               << K::Empresa << "3" << "number:3";
    QTest::newRow("company thousands point")     << K::Empresa << "1.000" << "number:1000";
    QTest::newRow("company negative")            << K::Empresa << "-12" << "number:-12";
    QTest::newRow("company plus sign")           << K::Empresa << "+12" << "number:12";
    QTest::newRow("company blanks around")       << K::Empresa << " 7 " << "number:7";
    QTest::newRow("commission user thousands")   << K::UsuarioComissao << "1.234" << "number:1234";
    QTest::newRow("movement type decimal")       << K::TipoMovimento << "12" << "number:12";
    QTest::newRow("movement type hexadecimal")   << K::TipoMovimento << "0x10" << "number:16";
    QTest::newRow("movement type dollar hex")    << K::TipoMovimento << "$1F" << "number:31";
    QTest::newRow("movement type negative")      << K::TipoMovimento << "-3" << "number:-3";
    QTest::newRow("movement type zero")          << K::TipoMovimento << "0" << "number:0";
    QTest::newRow("base date")                   << K::Database << "15/01/2024" << "date:2024-01-15";
    QTest::newRow("base date one-digit parts")   << K::Database << "1/2/2020" << "date:2020-02-01";
    QTest::newRow("base date without separators") << K::Database << "01022020" << "date:2020-02-01";
    QTest::newRow("base date 30/12/1899")        << K::Database << "30/12/1899" << "date:1899-12-30";
    QTest::newRow("base date blank mask")        << K::Database << "  /  /    " << "blank";
    QTest::newRow("base date empty")             << K::Database << "" << "blank";
    QTest::newRow("base date the word branco")   << K::Database << "branco" << "blank";
    QTest::newRow("CA file as written")          << K::SslCa << "C:\\Certificados TLS\\ca=1.pem"
                                                 << "text:C:\\Certificados TLS\\ca=1.pem";
    QTest::newRow("time-out")                    << K::TempoLimite << "60" << "number:60";
    QTest::newRow("time-out blanks around")      << K::TempoLimite << " 45 " << "number:45";
    QTest::newRow("time-out a day")              << K::TempoLimite << "86400" << "number:86400";
    // clang-format on
}

// The text in ERP.INI and the text as an option give the same value.
void TestCommandSettings::sameTextSameValue() {
    QFETCH(SettingsKey, key);
    QFETCH(QString, text);
    QFETCH(QString, value);
    const SettingsRow& row = settingsRow(key);

    CommandSettings fromFile;
    QString error;
    // Built from the row's own name, so the test follows the table if a key is renamed.
    const QString ini = writeIni(QByteArray(row.name) + '=' + text.toLatin1() + "\r\n");
    QVERIFY2(fromFile.load(ini, error), qPrintable(error));
    QCOMPARE(shown(fromFile.value(key)), value);

    CommandOptions options;
    // Joined with '=', so that an empty text or one starting with a minus, such as "-3", is still
    // taken as the option's value.
    QVERIFY2(parseCommandOptions({option(key) + u'=' + text}, options, error), qPrintable(error));
    CommandSettings fromOption;
    // The options go over a file that sets nothing, so the value compared can only come from the
    // option. This overwrites the first file, which has already been loaded.
    QVERIFY2(fromOption.load(writeIni(""), error), qPrintable(error));
    QVERIFY2(fromOption.apply(options.overrides, error), qPrintable(error));
    QCOMPARE(shown(fromOption.value(key)), value);
}

void TestCommandSettings::optionRefusesFallback_data() {
    QTest::addColumn<SettingsKey>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fileValue"); // what the window, and so the file, falls back to
    QTest::addColumn<QString>("error");

    using K = SettingsKey;
    // clang-format off
    QTest::newRow("movement type letters") << K::TipoMovimento << "abc" << "number:0"
        << "o valor de TIPOMOVIMENTO não é um número inteiro: \"abc\"";
    QTest::newRow("movement type decimal comma") << K::TipoMovimento << "1,5" << "number:0"
        << "o valor de TIPOMOVIMENTO não é um número inteiro: \"1,5\"";
    QTest::newRow("movement type out of range") << K::TipoMovimento << "2147483648" << "number:0"
        << "o valor de TIPOMOVIMENTO não é um número inteiro: \"2147483648\"";
    QTest::newRow("movement type empty") << K::TipoMovimento << "" << "number:0"
        << "o valor de TIPOMOVIMENTO não é um número inteiro: \"\"";
    // The box rounds a fraction and drops every point; a code typed on a command line with
    // one is a mistake.
    const QString notWhole = QStringLiteral("o valor de %1 não é um número inteiro: \"%2\"");
    QTest::newRow("company with a fraction") << K::Empresa << "1,5" << "number:2" << notWhole.arg("EMPRESA", "1,5");
    QTest::newRow("company half away from zero") << K::Empresa << "2,5" << "number:3" << notWhole.arg("EMPRESA", "2,5");
    QTest::newRow("company negative half") << K::Empresa << "-2,5" << "number:-3" << notWhole.arg("EMPRESA", "-2,5");
    QTest::newRow("company with a decimal point") << K::Empresa << "1.5" << "number:15" << notWhole.arg("EMPRESA", "1.5");
    QTest::newRow("company points out of place") << K::Empresa << "10.00" << "number:1000" << notWhole.arg("EMPRESA", "10.00");
    QTest::newRow("company empty is 0") << K::Empresa << "" << "number:0" << notWhole.arg("EMPRESA", "");
    QTest::newRow("commission user exponent") << K::UsuarioComissao << "1,5e2" << "number:150" << notWhole.arg("USUARIO_COMISSAO", "1,5e2");
    QTest::newRow("commission user whole with a comma") << K::UsuarioComissao << "7,0" << "number:7" << notWhole.arg("USUARIO_COMISSAO", "7,0");
    QTest::newRow("base date no such day") << K::Database << "31/02/2024" << "blank"
        << "a data base não é uma data dd/mm/aaaa nem \"branco\": \"31/02/2024\"";
    QTest::newRow("base date two-digit year") << K::Database << "05/06/20" << "blank"
        << "a data base não é uma data dd/mm/aaaa nem \"branco\": \"05/06/20\"";
    QTest::newRow("base date garbage") << K::Database << "ontem" << "blank"
        << "a data base não é uma data dd/mm/aaaa nem \"branco\": \"ontem\"";
    // clang-format on
}

void TestCommandSettings::optionRefusesFallback() {
    QFETCH(SettingsKey, key);
    QFETCH(QString, text);
    QFETCH(QString, fileValue);
    QFETCH(QString, error);
    const SettingsRow& row = settingsRow(key);

    CommandSettings fromFile;
    QString failure;
    // load() has to succeed: a fallback in the file is not reported as an error.
    QVERIFY2(fromFile.load(writeIni(QByteArray(row.name) + '=' + text.toLatin1() + "\r\n"), failure),
             qPrintable(failure));
    QCOMPARE(shown(fromFile.value(key)), fileValue);

    CommandSettings fromOption;
    QVERIFY2(fromOption.load(writeIni(""), failure), qPrintable(failure));
    const SettingValue before = fromOption.value(key);
    // Handed to apply() directly, without the command line parser, so the refusal can only come
    // from the reading of the value.
    QVERIFY(!fromOption.apply({{key, text}}, failure));
    QCOMPARE(failure, error);
    // A refused option leaves the value that was there before, not the fallback and not a
    // half-read number.
    QCOMPARE(shown(fromOption.value(key)), shown(before));
}

// cleaned is the text as the number reader reports it, after its own tidying. It differs from the
// text given only where there are blanks or thousands points to remove.
void TestCommandSettings::unreadableNumber_data() {
    QTest::addColumn<SettingsKey>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned"); // as the reading names it

    QTest::newRow("company letters") << SettingsKey::Empresa << "um"
                                     << "um";
    // The outer blanks and the point are gone before the conversion fails: " 1.2x " is reported as
    // "12x".
    QTest::newRow("company letters after digits") << SettingsKey::Empresa << " 1.2x "
                                                  << "12x";
    QTest::newRow("commission user two commas") << SettingsKey::UsuarioComissao << "1,2,3"
                                                << "1,2,3";
    // Equal to 2 to the power of 63, one more than a signed 64-bit number can hold.
    QTest::newRow("commission user past 64 bits") << SettingsKey::UsuarioComissao << "9223372036854775808"
                                                  << "9223372036854775808";
}

// Neither the file nor the option can give the key a value: a usage error naming the text.
void TestCommandSettings::unreadableNumber() {
    QFETCH(SettingsKey, key);
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    const SettingsRow& row = settingsRow(key);

    // The same text is reported in three ways. For " 1.2x " this exception says "12x", the file's
    // error says "1.2x" and the option's error says " 1.2x ".
    try {
        readSetting(row, text);
        // QFAIL returns from the test, so a text that is read without an exception cannot slip
        // through to the checks below.
        QFAIL("the text was read");
    } catch (const AppError& failure) {
        QCOMPARE(failure.message(), QStringLiteral("'%1' is not a valid floating point value").arg(cleaned));
    }

    CommandSettings fromFile;
    QString error;
    const QString ini = writeIni(QByteArray(row.name) + '=' + text.toLatin1() + "\r\n");
    // Unlike a bad movement type or date, a bad number here makes the whole load fail: the key has
    // no fallback.
    QVERIFY(!fromFile.load(ini, error));
    // The message names the key and the file, and quotes the text without its outer blanks.
    QCOMPARE(error,
             QStringLiteral("%1 em %2 não é um número: \"%3\"").arg(QLatin1String(row.name), ini, text.trimmed()));

    CommandSettings fromOption;
    QVERIFY2(fromOption.load(writeIni(""), error), qPrintable(error));
    QVERIFY(!fromOption.apply({{key, text}}, error));
    // There is no file to name here, and the option's text is quoted exactly as it was given,
    // blanks included.
    QCOMPARE(error, QStringLiteral("o valor de %1 não é um número: \"%2\"").arg(QLatin1String(row.name), text));
}

// kind travels as an int, which Qt Test can already store and print, so the enum needs no metatype
// declaration.
void TestCommandSettings::runValues_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("kind"); // BaseDate::Kind
    QTest::addColumn<QDate>("since");

    // For the current month the first day stays an invalid QDate: the settings only pass on that
    // the month is the server's.
    QTest::newRow("blank: the server's month")
        << QByteArray("DATABASE=  /  /    \r\n") << int(BaseDate::Kind::CurrentMonth) << QDate();
    QTest::newRow("a date") << QByteArray("DATABASE=05/02/2021\r\n") << int(BaseDate::Kind::Date) << QDate(2021, 2, 5);
    // The run gets the same state as for a blank date, so a mistyped day in the file is not told
    // apart from none.
    QTest::newRow("not a date reads blank, as in the window")
        << QByteArray("DATABASE=31/02/2021\r\n") << int(BaseDate::Kind::CurrentMonth) << QDate();
}

// What the run is given: the base date's state and first day.
void TestCommandSettings::runValues() {
    QFETCH(QByteArray, lines);
    QFETCH(int, kind);
    QFETCH(QDate, since);

    CommandSettings settings;
    QString error;
    QVERIFY2(settings.load(writeIni(lines), error), qPrintable(error));
    QCOMPARE(int(settings.baseDate().kind()), kind);
    QCOMPARE(settings.baseDate().since(), since);
}

// A port that is no whole number is refused before any run, naming the text; a good one
// reaches the run as its number, with its text for the log.
void TestCommandSettings::portMustBeANumber() {
    CommandSettings settings;
    QString error;
    // Loading accepts the bad port and keeps its text. The refusal waits for validate(), which
    // leaves room for an option to correct the file first.
    QVERIFY2(settings.load(writeIni("HOST=h\r\nPORTA=33o6\r\n"), error), qPrintable(error));
    QVERIFY(!settings.port().isNumber());
    QCOMPARE(settings.port().text(), QStringLiteral("33o6"));
    QVERIFY(!settings.validate(error));
    QCOMPARE(error, QStringLiteral("a porta não é um número inteiro: \"33o6\""));

    // The correction goes onto the same object after validate() has refused it: apply() replaces
    // the port, keeps the host from the file, and a second validate() passes.
    QVERIFY2(settings.apply({{SettingsKey::Porta, QStringLiteral("3310")}}, error), qPrintable(error));
    QVERIFY2(settings.validate(error), qPrintable(error));
    QCOMPARE(settings.port(), ServerPort(3310));
}

// Returns an empty string when everything was accepted.
QString TestCommandSettings::settle(const QByteArray& lines, const QStringList& arguments, CommandSettings& settings) {
    QString error;
    CommandOptions options;
    // The order carries meaning. The arguments are parsed before the file is read, so a malformed
    // command line is reported first, but they are applied after it, so an option wins over the
    // file. validate() comes last and judges the combined result. The chain stops at the first
    // failure, leaving settings only partly filled.
    if (!parseCommandOptions(arguments, options, error) || !settings.load(writeIni("HOST=h\r\n" + lines), error) ||
        !settings.apply(options.overrides, error) || !settings.validate(error))
        return error;
    return QString();
}

void TestCommandSettings::connectionValueRefused_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // empty: the settings are taken

    const QString nul = QStringLiteral("o valor de %1 contém um caractere nulo, que cortaria o valor na conexão");
    // clang-format off
    QTest::newRow("port 1") << QByteArray("PORTA=1\r\n") << QStringList() << "";
    QTest::newRow("port 65535") << QByteArray("PORTA=65535\r\n") << QStringList() << "";
    QTest::newRow("port 65536, which would reach port 0") << QByteArray("PORTA=65536\r\n") << QStringList()
        << "a porta 65536 está fora do intervalo de 1 a 65535";
    QTest::newRow("port 99841, which would reach 34305") << QByteArray("PORTA=99841\r\n") << QStringList()
        << "a porta 99841 está fora do intervalo de 1 a 65535";
    QTest::newRow("port 0") << QByteArray() << QStringList{"--porta", "0"} << "a porta 0 está fora do intervalo de 1 a 65535";
    QTest::newRow("port negative") << QByteArray() << QStringList{"--porta=-3306"}
        << "a porta -3306 está fora do intervalo de 1 a 65535";
    QTest::newRow("database empty in ERP.INI") << QByteArray("BANCO=\r\n") << QStringList()
        << "BANCO está vazio: informe o nome do banco";
    QTest::newRow("database emptied by the option") << QByteArray() << QStringList{"--banco="}
        << "BANCO está vazio: informe o nome do banco";
    QTest::newRow("NUL in the database") << QByteArray("BANCO=ER\0P\r\n", 12) << QStringList() << nul.arg("BANCO");
    QTest::newRow("NUL in the host") << QByteArray("HOST=h\0x\r\n", 10) << QStringList() << nul.arg("HOST");
    QTest::newRow("NUL in the user") << QByteArray("USUARIO=u\0\r\n", 12) << QStringList() << nul.arg("USUARIO");
    QTest::newRow("NUL in the password") << QByteArray("SENHA=senha\0mais\r\n", 18) << QStringList() << nul.arg("SENHA");
    // clang-format on
}

// A value the client library would take otherwise than written (a port it wraps at 65536, a
// text it ends at a NUL byte) or that would fail far from its cause (no database) is a
// settings error before anything connects.
void TestCommandSettings::connectionValueRefused() {
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    // A file of its own where the row brings its host.
    CommandSettings settings;
    QString failure;
    CommandOptions options;
    const QByteArray file = lines.startsWith("HOST=") ? lines : "HOST=h\r\n" + lines;
    QVERIFY2(parseCommandOptions(arguments, options, failure), qPrintable(failure));
    QVERIFY2(settings.load(writeIni(file), failure), qPrintable(failure));
    QVERIFY2(settings.apply(options.overrides, failure), qPrintable(failure));
    QCOMPARE(settings.validate(failure), error.isEmpty());
    QCOMPARE(failure, error);
}

void TestCommandSettings::fallbackNotes_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("notes");

    const QString date = QStringLiteral("DATABASE em ERP.INI não é uma data (%1): período = mês corrente do servidor");
    const QString type = QStringLiteral("TIPOMOVIMENTO em ERP.INI não é um número (%1): todos os tipos de movimento");
    // clang-format off
    QTest::newRow("a date and a type: nothing to say") << QByteArray("DATABASE=05/02/2021\r\nTIPOMOVIMENTO=3\r\n")
        << QStringList() << QStringList();
    QTest::newRow("blank on purpose: nothing to say") << QByteArray("DATABASE=  /  /    \r\n") << QStringList() << QStringList();
    QTest::newRow("no such day") << QByteArray("DATABASE=31/02/2027\r\n") << QStringList() << QStringList{date.arg("31/02/2027")};
    QTest::newRow("the ISO form") << QByteArray("DATABASE=2027-01-01\r\n") << QStringList() << QStringList{date.arg("2027-01-01")};
    QTest::newRow("a type in letters") << QByteArray("TIPOMOVIMENTO=abc\r\n") << QStringList() << QStringList{type.arg("abc")};
    QTest::newRow("both") << QByteArray("DATABASE=ontem\r\nTIPOMOVIMENTO=1,5\r\n") << QStringList()
        << QStringList{date.arg("ontem"), type.arg("1,5")};
    QTest::newRow("the options take their place") << QByteArray("DATABASE=ontem\r\nTIPOMOVIMENTO=abc\r\n")
        << QStringList{"--data-base", "01/01/2027", "--tipo-movimento", "2"} << QStringList();
    // clang-format on
}

// A base date or movement type the file holds only as the window's fallback is read so, and
// said in one sentence naming the text; an option in its place leaves nothing to say.
void TestCommandSettings::fallbackNotes() {
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, notes);

    CommandSettings settings;
    QCOMPARE(settle(lines, arguments, settings), QString());
    QCOMPARE(settings.notes(), notes);
}

// The word on the command line is the server's previous month; a date after it takes its place
// again, and the file cannot give it (the window's box holds dates only).
void TestCommandSettings::previousMonthOption() {
    CommandSettings settings;
    QCOMPARE(settle("DATABASE=ontem\r\n", {"--data-base", "mes-anterior"}, settings), QString());
    QVERIFY(settings.baseDate().isPreviousMonth());
    QCOMPARE(settings.baseDate().since(), QDate());
    QCOMPARE(settings.notes(), QStringList());

    QString error;
    QVERIFY2(settings.apply({{SettingsKey::Database, QStringLiteral("05/02/2021")}}, error), qPrintable(error));
    QCOMPARE(settings.baseDate(), BaseDate::fromDate(QDate(2021, 2, 5)));

    CommandSettings fromFile;
    QCOMPARE(settle("DATABASE=mes-anterior\r\n", {}, fromFile), QString());
    QVERIFY(fromFile.baseDate().isCurrentMonth());
    QCOMPARE(fromFile.notes().size(), 1);
}

void TestCommandSettings::codeRange_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // empty: the settings are taken
    QTest::addColumn<qint64>("company");
    QTest::addColumn<qint64>("user");

    const QString out = QStringLiteral("o valor de %1 está fora do intervalo de -2147483648 a 2147483647 que a "
                                       "coluna comissao_clie.%2 guarda: %3");
    const QString company = out.arg(QStringLiteral("EMPRESA"), QStringLiteral("empresa"));
    const QString user = out.arg(QStringLiteral("USUARIO_COMISSAO"), QStringLiteral("usuario"));
    // clang-format off
    QTest::newRow("file: company at the top") << QByteArray("EMPRESA=2147483647\r\n") << QStringList() << "" << qint64(2147483647) << qint64(0);
    QTest::newRow("file: company one past the top") << QByteArray("EMPRESA=2147483648\r\n") << QStringList() << company.arg("2147483648") << qint64(0) << qint64(0);
    QTest::newRow("file: company at the bottom") << QByteArray("EMPRESA=-2147483648\r\n") << QStringList() << "" << qint64(-2147483648LL) << qint64(0);
    QTest::newRow("file: company one below the bottom") << QByteArray("EMPRESA=-2147483649\r\n") << QStringList() << company.arg("-2147483649") << qint64(0) << qint64(0);
    QTest::newRow("file: company with thousands points") << QByteArray("EMPRESA=2.147.483.648\r\n") << QStringList() << company.arg("2147483648") << qint64(0) << qint64(0);
    QTest::newRow("file: user rounded past the top") << QByteArray("USUARIO_COMISSAO=2147483647,5\r\n") << QStringList() << user.arg("2147483648") << qint64(0) << qint64(0);
    QTest::newRow("file: user one below the bottom") << QByteArray("USUARIO_COMISSAO=-2147483649\r\n") << QStringList() << user.arg("-2147483649") << qint64(0) << qint64(0);
    QTest::newRow("option: company one past the top") << QByteArray() << QStringList{"--empresa", "2147483648"} << company.arg("2147483648") << qint64(0) << qint64(0);
    QTest::newRow("option: company at the bottom") << QByteArray() << QStringList{"--empresa", "-2147483648"} << "" << qint64(-2147483648LL) << qint64(0);
    QTest::newRow("option: user at the top") << QByteArray() << QStringList{"--usuario-comissao", "2147483647"} << "" << qint64(1) << qint64(2147483647);
    QTest::newRow("option: user one below the bottom") << QByteArray() << QStringList{"--usuario-comissao=-2147483649"} << user.arg("-2147483649") << qint64(0) << qint64(0);
    QTest::newRow("option: a good company over the file's bad one") << QByteArray("EMPRESA=2147483648\r\n") << QStringList{"--empresa", "7"} << "" << qint64(7) << qint64(0);
    QTest::newRow("option: a bad user over the file's good one") << QByteArray("USUARIO_COMISSAO=5\r\n") << QStringList{"--usuario-comissao", "3000000000"} << user.arg("3000000000") << qint64(0) << qint64(0);
    // clang-format on
}

// A code comissao_clie's INT columns cannot hold is a settings error, in the same words from
// the file and from the option; one just inside reaches the run as it is.
void TestCommandSettings::codeRange() {
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(qint64, company);
    QFETCH(qint64, user);

    CommandSettings settings;
    QCOMPARE(settle(lines, arguments, settings), error);
    if (error.isEmpty()) {
        QCOMPARE(settings.company(), company);
        QCOMPARE(settings.commissionUser(), user);
    }
}

// Every row is accepted. The first gives the defaults that the others change one at a time, and
// two rows set the same key in both places to show that the option wins.
void TestCommandSettings::network_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("timeout");

    // clang-format off
    QTest::newRow("defaults: in clear, 300 s") << QByteArray() << QStringList() << false << 300;
    QTest::newRow("SSL=S") << QByteArray("SSL=S\r\n") << QStringList() << true << 300;
    QTest::newRow("SSL=s, either case") << QByteArray("SSL=s\r\n") << QStringList() << true << 300;
    QTest::newRow("SSL=N") << QByteArray("SSL=N\r\n") << QStringList() << false << 300;
    // Empty counts as N here, while an empty TEMPO_LIMITE is refused in badNetworkValue_data().
    QTest::newRow("SSL empty reads as N") << QByteArray("SSL=\r\n") << QStringList() << false << 300;
    // A switch with no value of its own: its presence alone turns encryption on, even over an N in
    // the file.
    QTest::newRow("--ssl over SSL=N") << QByteArray("SSL=N\r\n") << QStringList{"--ssl"} << true << 300;
    QTest::newRow("TEMPO_LIMITE") << QByteArray("TEMPO_LIMITE=20\r\n") << QStringList() << false << 20;
    QTest::newRow("--tempo-limite over TEMPO_LIMITE")
        << QByteArray("TEMPO_LIMITE=20\r\n") << QStringList{"--tempo-limite", "900"} << false << 900;
    // clang-format on
}

// What the run is given of how it crosses the network.
void TestCommandSettings::network() {
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, arguments);
    QFETCH(bool, tls);
    QFETCH(int, timeout);

    CommandSettings settings;
    const QString error = settle(lines, arguments, settings);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(settings.network().tls, tls);
    // No row names a CA file, so turning SSL on must not bring one in by itself.
    QCOMPARE(settings.network().caFile, QString());
    QCOMPARE(settings.network().timeoutSeconds, timeout);
    // The connection settings handed to the run have to carry the same network values, not fresh
    // defaults.
    QCOMPARE(settings.connection().network.timeoutSeconds, timeout);
}

// Errors from the file end in its path, filled in for %1; errors from an option have no path to
// give.
void TestCommandSettings::badNetworkValue_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // %1: the file

    const QString seconds = QStringLiteral("o valor de TEMPO_LIMITE não é um número inteiro de segundos entre 1 e "
                                           "86400: ");
    // clang-format off
    QTest::newRow("SSL=sim") << QByteArray("SSL=sim\r\n") << QStringList()
        << "o valor de SSL não é S nem N: \"sim\" (em %1)";
    QTest::newRow("SSL=1") << QByteArray("SSL=1\r\n") << QStringList()
        << "o valor de SSL não é S nem N: \"1\" (em %1)";
    // Refused by the command line parser itself, before any setting is read, hence the different
    // wording.
    QTest::newRow("--ssl takes no value") << QByteArray() << QStringList{"--ssl=S"}
        << "a opção --ssl não leva valor";
    // 0 and 86401 lie just outside the accepted range of 1 to 86400 seconds.
    QTest::newRow("TEMPO_LIMITE=0") << QByteArray("TEMPO_LIMITE=0\r\n") << QStringList()
        << seconds + "\"0\" (em %1)";
    QTest::newRow("TEMPO_LIMITE empty") << QByteArray("TEMPO_LIMITE=\r\n") << QStringList()
        << seconds + "\"\" (em %1)";
    QTest::newRow("TEMPO_LIMITE past a day") << QByteArray("TEMPO_LIMITE=86401\r\n") << QStringList()
        << seconds + "\"86401\" (em %1)";
    // A number followed by something else is refused whole; the 5 is not taken as five seconds.
    QTest::newRow("TEMPO_LIMITE with a unit") << QByteArray("TEMPO_LIMITE=5min\r\n") << QStringList()
        << seconds + "\"5min\" (em %1)";
    QTest::newRow("--tempo-limite negative") << QByteArray() << QStringList{"--tempo-limite=-5"}
        << seconds + "\"-5\"";
    QTest::newRow("--tempo-limite decimal") << QByteArray() << QStringList{"--tempo-limite", "1,5"}
        << seconds + "\"1,5\"";
    // clang-format on
}

// A value that cannot say how to cross the network is a usage error, from the file as from an
// option: never guessed into a run in clear or one that may hang.
void TestCommandSettings::badNetworkValue() {
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    CommandSettings settings;
    // For the option rows, which have no %1, arg() leaves the expected text unchanged.
    QCOMPARE(settle(lines, arguments, settings), error.arg(m_dir->filePath(QStringLiteral("ERP.INI"))));
}

// The error column has three forms: empty means accepted, a text ending in ": " is only the start
// of the message because the system's own words follow, and anything else is the whole message.
void TestCommandSettings::caFileRefused_data() {
    QTest::addColumn<QString>("name"); // the CA file's name in the test's folder; %DIR% the folder
    QTest::addColumn<bool>("create");  // not for names Windows refuses: the path is refused before any read
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // %1: the CA's path; empty: accepted

    const QString unreadable = QStringLiteral("não foi possível ler o certificado da autoridade (SSL_CA) %1: ");
    // clang-format off
    QTest::newRow("a CA with '=' and a blank: accepted") << "ca=1 x.pem" << true << QStringList{"--ssl"} << "";
    // The file exists and can be read, so the refusal is about the pair of settings: a CA without
    // SSL would verify nothing.
    QTest::newRow("a CA without SSL=S") << "ca.pem" << true << QStringList()
        << "SSL_CA só vale com SSL=S: ponha SSL=S em ERP.INI (ou use --ssl) para verificar o servidor com %1, ou "
           "deixe SSL_CA vazio";
    // The path goes to the client library whole: nothing in it is cut or read as an option.
    QTest::newRow("a ';': accepted") << "ca.pem;SSL_CIPHER=NULL" << true << QStringList{"--ssl"} << "";
    // Runs of blanks must not be collapsed into one, or the path would name another file.
    QTest::newRow("two blanks in a row: accepted") << "ca  1.pem" << true << QStringList{"--ssl"} << "";
    QTest::newRow("accents: accepted") << "certificação.pem" << true << QStringList{"--ssl"} << "";
    // Names Windows refuses: checked as they are, the file is not there.
    QTest::newRow("a tab: kept, no such file") << "ca\t1.pem" << false << QStringList{"--ssl"} << unreadable;
    // The blank has to survive in the message; trimmed, the path would be that of "ca.pem", a
    // different name.
    QTest::newRow("a trailing blank: kept, no such file") << "ca.pem " << false << QStringList{"--ssl"}
        << unreadable;
    QTest::newRow("no such file") << "falta.pem" << false << QStringList{"--ssl"} << unreadable; // and the system's words
    // clang-format on
}

// The CA file is checked before any connection: a file that is not there is a usage error
// that names it, whatever its path holds.
void TestCommandSettings::caFileRefused() {
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    const QString path = m_dir->filePath(name);
    // One line of a certificate is enough: this step asks whether the file can be read, not
    // whether its contents are valid. The file object closes at the end of the block, so the bytes
    // are on disk before the check.
    if (create) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("-----BEGIN CERTIFICATE-----\n");
    }
    CommandSettings settings;
    // The path follows --ssl-ca as an argument of its own, so an '=' or a ';' in it never meets
    // the splitting of an option from its value.
    const QString refusal = settle(QByteArray(), arguments + QStringList{QStringLiteral("--ssl-ca"), path}, settings);
    // The system's words vary with language and platform, so only the start is compared, and the
    // length shows that some reason follows it.
    if (error.endsWith(QLatin1String(": ")))
        QVERIFY2(refusal.startsWith(error.arg(path)) && refusal.size() > error.arg(path).size(), qPrintable(refusal));
    else
        QCOMPARE(refusal, error.isEmpty() ? QString() : error.arg(path));
    // Being accepted is not enough: the path that reaches the connection has to be identical to
    // the one given.
    if (error.isEmpty())
        QCOMPARE(settings.network().caFile, path);
}

// Every key with an option is listed in --help as its row says.
void TestCommandSettings::helpListsEveryOption() {
    const QString help = commandHelpText();
    for (const SettingsRow& row : settingsTable()) {
        if (!row.option)
            continue;
        const QString line =
            (QStringLiteral("  --") + QLatin1String(row.option) + u' ' + QString::fromUtf8(row.optionArgument))
                .leftJustified(34) +
            u' ' + QString::fromUtf8(row.optionHelp) + u'\n';
        QVERIFY2(help.contains(line), qPrintable(line));
    }
    QVERIFY(!help.contains(QStringLiteral("--senha")));
    // The time-out cuts a statement that runs longer: the operator must read it there.
    QVERIFY(help.contains(QStringLiteral("um comando SQL\nque o servidor leve mais que isso para responder também é "
                                         "cortado")));
    // The name check exists (SSL_VERIFICAR_NOME): the help must not say otherwise.
    QVERIFY(!help.contains(QStringLiteral("nunca é verificado")));
    QVERIFY(help.contains(QStringLiteral("--ssl-verificar-nome N (SSL_VERIFICAR_NOME=N) peça só a autoridade")));
    QVERIFY(help.contains(QStringLiteral("--data-base mes-anterior")));
    // Every exit status the command has, 0 to 8, in its order.
    qsizetype at = help.indexOf(QStringLiteral("\nSaída: "));
    QVERIFY(at >= 0);
    for (const char* status : {"0 ", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 "}) {
        at = help.indexOf(QLatin1String(status), at);
        QVERIFY2(at >= 0, status);
    }
}

// Settings and files need no window, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestCommandSettings)
#include "tst_commandsettings.moc"
