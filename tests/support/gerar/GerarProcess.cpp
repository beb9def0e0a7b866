// quarvel-gerar as a process, for the tests of runs that meet each other.
#include "GerarProcess.h"

#include <QFile>

// Prepares and runs quarvel-gerar processes that compete for one test database. A test loads the
// network script, writes an ERP.INI for the connection, starts the processes, finishes each one
// and then asks duplicateRecords() what was written twice. Starting and finishing are separate so
// that a second process can start before the first is waited for.
QString raceNetwork() {
    QFile file(QStringLiteral(QUARVEL_DEMO_DATA));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Clients run from 2 to 20: seq 19 falls to client 2 and seq 20 to client 3. Over 300 orders,
    // clients 3 to 17 get 16 each and the other four get 15.
    return QString::fromUtf8(file.readAll()) +
           QStringLiteral(
               "insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, tipomovimento, soma) "
               "select 5000 + seq, 2 + seq % 19, curdate(), curdate(), 'F', 100, 1, 50 + seq from seq_1_to_300;\n"
               "insert into items_pedido (pedido, produto, quantidade, total, juroscheque) "
               "select 5000 + seq, 101 + seq % 2, 1, 50 + seq, 0 from seq_1_to_300;\n");
}

QString writeGerarSettings(const QString& dir, const ConnectionSettings& connection) {
    QFile templateFile(QStringLiteral(QUARVEL_TEST_INI_TEMPLATE));
    // qFatal() ends the whole test program, since no run can be set up without the template.
    if (!templateFile.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", QUARVEL_TEST_INI_TEMPLATE);
    const QString text = QString::fromUtf8(templateFile.readAll())
                             .replace(QStringLiteral("@HOST@"), connection.host)
                             .replace(QStringLiteral("@BANCO@"), connection.database)
                             .replace(QStringLiteral("@PORTA@"), QString::number(connection.port))
                             .replace(QStringLiteral("@USUARIO@"), connection.user)
                             .replace(QStringLiteral("@SENHA@"), connection.password)
                             .replace(QStringLiteral("@DATABASE@"), QString());
    const QString path = dir + QStringLiteral("/ERP.INI");
    QFile file(path);
    // Without the Text flag the template's own line endings are written unchanged. The values must
    // fit Latin-1.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toLatin1());
    return path;
}

void startGerar(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password in the tests' own environment would otherwise be inherited by the child.
    environment.remove(QStringLiteral("QUARVEL_SENHA"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUARVEL_GERAR), arguments);
}

GerarResult finishGerar(QProcess& process) {
    GerarResult result;
    // waitForFinished() is false, too, for a process that has already ended.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("<did not finish>");
        return result;
    }
    // exitCode() means something only after a normal exit, so a crash is given its own value.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.err =
        QString::fromUtf8(process.readAllStandardError()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

GerarResult runGerar(const QStringList& arguments) {
    QProcess process;
    startGerar(process, arguments);
    return finishGerar(process);
}

QStringList duplicateRecords(ErpTestDatabase& db) {
    // Only records with status 'A' are grouped, so a pair in which one record has another status
    // is not reported.
    return db.rows(QStringLiteral("select movimento, cliente, tipo, nivel, count(*) from comissao_clie where status "
                                  "= 'A' group by movimento, cliente, tipo, nivel having count(*) > 1"));
}
