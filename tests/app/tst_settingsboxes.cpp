// The window and the command read ERP.INI alike: the window's boxes give a run the values the
// command's settings give it for the same file, and the settings' date reading lays a text
// into the dd/mm/yyyy mask exactly as the window's masked box does.
#include "app/Quarvel.h"
#include "command/CommandSettings.h"
#include "settings/DateText.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {
// ERP.INI in `dir` with the program's section holding `lines`; empty when it cannot be written.
QString writeSection(const QTemporaryDir& dir, const QByteArray& lines) {
    const QString ini = dir.filePath(QStringLiteral("ERP.INI"));
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly) || file.write("[QUARVELAUTOMATICO]\r\n" + lines) < 0)
        return QString();
    return ini;
}
} // namespace

class TestSettingsBoxes : public QObject {
    Q_OBJECT

private slots:
    void dateMaskLaying_data();
    void dateMaskLaying();
    void windowAndCommandReadAlike_data();
    void windowAndCommandReadAlike();
    void windowRefusesWhatTheCommandRefuses_data();
    void windowRefusesWhatTheCommandRefuses();
};

void TestSettingsBoxes::dateMaskLaying_data() {
    QTest::addColumn<QString>("text");
    // clang-format off
    for (const char* text : {"", "  /  /    ", "/  /", "//", "/", "1", "12", "121", "1/2/2020", "01/02/2020",
                             "1 /2 /2020", "01022020", "010220201", "01.02.2020", "1.2.2020", "2020-02-01",
                             "12/1", "12/1 /    ", "/1/2020", "//2020", "1//2020", "a1b2c3d4e5f6g7h8", " 1/ 2/ 2020",
                             "31/02/2020", "1/", "12/", "123/4/5678", "///", "1/2/3/4", "branco", "05/06/20",
                             "99999999999", "0x10"})
        QTest::newRow(text) << QString::fromLatin1(text);
    // clang-format on
}

void TestSettingsBoxes::dateMaskLaying() {
    QFETCH(QString, text);
    QLineEdit masked;
    masked.setInputMask(QStringLiteral("99/99/9999"));
    masked.setText(text);
    QCOMPARE(textInDateMask(text), masked.displayText());
}

void TestSettingsBoxes::windowAndCommandReadAlike_data() {
    QTest::addColumn<QByteArray>("lines");
    // clang-format off
    QTest::newRow("defaults") << QByteArray();
    QTest::newRow("every key")
        << QByteArray("HOST=Servidor\r\nBANCO=ErpX\r\nPORTA=3307\r\nUSUARIO=Admin\r\nSENHA=S3nha\r\nEMPRESA=1.000\r\n"
                      "USUARIO_COMISSAO=2,5\r\nDATABASE=1/2/2020\r\nTIPOMOVIMENTO=0x10\r\n");
    QTest::newRow("port not a number, date not a date, movement type garbage")
        << QByteArray("HOST=h\r\nPORTA=33o6\r\nDATABASE=31/02/2020\r\nTIPOMOVIMENTO=abc\r\n");
    QTest::newRow("date with points, negative halves")
        << QByteArray("HOST=h\r\nDATABASE=01.02.2020\r\nEMPRESA=-2,5\r\nUSUARIO_COMISSAO=\r\nTIPOMOVIMENTO=-$10\r\n");
    QTest::newRow("date 30/12/1899") << QByteArray("HOST=h\r\nDATABASE=30/12/1899\r\n");
    QTest::newRow("TLS with a CA, a time-out")
        << QByteArray("HOST=h\r\nSSL=s\r\nSSL_CA=C:\\Quarvel\\ca.pem\r\nTEMPO_LIMITE=45\r\n");
    QTest::newRow("TLS without a CA") << QByteArray("HOST=h\r\nSSL=S\r\nSSL_CA=\r\n");
    // clang-format on
}

void TestSettingsBoxes::windowAndCommandReadAlike() {
    QFETCH(QByteArray, lines);
    QTemporaryDir dir;
    const QString ini = writeSection(dir, lines);
    QVERIFY2(!ini.isEmpty(), "cannot write ERP.INI");

    CommandSettings command;
    QString error;
    QVERIFY2(command.load(ini, error), qPrintable(error));
    Quarvel window(ini);
    const RunWindow& run = window;

    const RunConnection connection = run.connection();
    QCOMPARE(connection.settings.host, command.host());
    QCOMPARE(connection.settings.database, command.database());
    QCOMPARE(connection.port, command.port());
    QCOMPARE(connection.settings.port, command.port().number());
    QCOMPARE(connection.settings.user, command.user());
    QCOMPARE(connection.settings.password, command.password());
    QCOMPARE(run.company(), command.company());
    QCOMPARE(run.commissionUser(), command.commissionUser());
    QCOMPARE(run.movementType(), command.movementType());
    QCOMPARE(run.baseDate(), command.baseDate());
    const NetworkSettings network = connection.settings.network;
    QCOMPARE(network.tls, command.network().tls);
    QCOMPARE(network.caFile, command.network().caFile);
    QCOMPARE(network.timeoutSeconds, command.network().timeoutSeconds);
    QCOMPARE(network.unreadable, QString());
}

void TestSettingsBoxes::windowRefusesWhatTheCommandRefuses_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("SSL=sim") << QByteArray("HOST=h\r\nSSL=sim\r\n");
    QTest::newRow("TEMPO_LIMITE=nunca") << QByteArray("HOST=h\r\nTEMPO_LIMITE=nunca\r\n");
}

// A value the command refuses as a usage error: the window, which reads it when a run
// starts, gives the run the same reason, and the run then does not connect.
void TestSettingsBoxes::windowRefusesWhatTheCommandRefuses() {
    QFETCH(QByteArray, lines);
    QTemporaryDir dir;
    const QString ini = writeSection(dir, lines);
    QVERIFY2(!ini.isEmpty(), "cannot write ERP.INI");

    CommandSettings command;
    QString error;
    QVERIFY(!command.load(ini, error));
    Quarvel window(ini);
    QCOMPARE(static_cast<const RunWindow&>(window).connection().settings.network.unreadable, error);
}

QTEST_MAIN(TestSettingsBoxes)
#include "tst_settingsboxes.moc"
