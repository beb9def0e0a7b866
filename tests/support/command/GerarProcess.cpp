// quarvel-gerar as a process for the command's tests.
#include "GerarProcess.h"

#include <QFile>
#include <QProcessEnvironment>

// Runs quarvel-gerar as a child process against an ERP.INI filled in from a template, and collects
// its exit status, printed text and log. runGerar() is startGerar() and finishGerar() in a row, so
// a test that needs overlapping runs starts several QProcess objects first and finishes each one
// afterwards. The log is looked for in the directory that holds the ERP.INI, so writeSettings()
// and readRunLog() take the same `dir`. Demo data that cannot be opened comes back as a null
// string.
QString demoData() {
    QFile file(QStringLiteral(QUARVEL_DEMO_DATA));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString writeSettings(const QString& dir, const ConnectionSettings& connection, const QStringList& changes) {
    QFile templateFile(QStringLiteral(QUARVEL_TEST_INI_TEMPLATE));
    if (!templateFile.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", QUARVEL_TEST_INI_TEMPLATE);
    // Carriage returns go before the split so that a CRLF template yields the same lines as an LF
    // one; blank lines are dropped too.
    QStringList lines = QString::fromUtf8(templateFile.readAll())
                            .replace(QStringLiteral("@HOST@"), connection.host)
                            .replace(QStringLiteral("@BANCO@"), connection.database)
                            .replace(QStringLiteral("@PORTA@"), QString::number(connection.port))
                            .replace(QStringLiteral("@USUARIO@"), connection.user)
                            .replace(QStringLiteral("@SENHA@"), connection.password)
                            .replace(QStringLiteral("@DATABASE@"), QString())
                            .remove(u'\r')
                            .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& change : changes) {
        // The "=" stays in the key so that a change to "ABC=1" cannot hit a line "ABCD=2". Only
        // the first matching line is replaced, and a key that is not found is added at the end.
        const QString key = change.section(u'=', 0, 0) + u'=';
        qsizetype at = 0;
        while (at < lines.size() && !lines.at(at).startsWith(key))
            ++at;
        if (at < lines.size())
            lines[at] = change;
        else
            lines << change;
    }
    const QString path = dir + QStringLiteral("/ERP.INI");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    return path;
}

void startGerar(QProcess& process, const QStringList& arguments, const QString& password) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child starts from a copy of this process's environment, so a password set in the shell
    // would reach it unless removed here.
    environment.remove(QStringLiteral("QUARVEL_SENHA"));
    // Null and empty differ: QString() leaves the variable out, while an empty literal passes it
    // with no text.
    if (!password.isNull())
        environment.insert(QStringLiteral("QUARVEL_SENHA"), password);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUARVEL_GERAR), arguments);
}

CommandResult finishGerar(QProcess& process) {
    CommandResult result;
    // waitForFinished() is false, too, for a process that has already ended.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(300000)) {
        // After five minutes the process is killed and waited for again, so that it has ended
        // before its QProcess is destroyed. The status stays at -1, apart from the -2 of a crash.
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("<did not finish>");
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // A Windows console program ends its lines with CRLF; the texts are compared by line.
    result.out =
        QString::fromUtf8(process.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.err =
        QString::fromUtf8(process.readAllStandardError()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

CommandResult runGerar(const QStringList& arguments, const QString& password) {
    QProcess process;
    startGerar(process, arguments, password);
    return finishGerar(process);
}

QString runLogPath(const QString& dir) {
    return dir + QStringLiteral("/QuarvelAutomatico.log");
}

QString readRunLog(const QString& dir) {
    QFile file(runLogPath(dir));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
