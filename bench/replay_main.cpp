// quarvel_replay: sends a run's statements, as the server's general log recorded them, back
// to back on one connection, and times that. Nothing is computed between two statements,
// so the time is what the server and the client library need for that stream: the limit a
// run over the same data can approach.
#include "BenchConnection.h"
#include "ClientCalls.h"
#include "CommissionDigest.h"
#include "GeneralLog.h"
#include "ProcessUsage.h"
#include "ServerCounters.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace {

// The client library's own functions, for the raw mode that bypasses the Qt driver.
struct RawLibrary {
    // The pointers use void* for the library's own structs, so no client header is needed. They
    // start as null, and load() must have returned true before one of them is called.
    int (*realQuery)(void*, const char*, unsigned long) = nullptr;
    void* (*storeResult)(void*) = nullptr;
    void (*freeResult)(void*) = nullptr;
    const char* (*error)(void*) = nullptr;
    unsigned int (*fieldCount)(void*) = nullptr;
    int (*nextResult)(void*) = nullptr;
    bool load();
};

// Looks the functions up at run time in the client library that the process already holds. It
// returns true only when all six were found; on other systems than Linux it returns false, which
// leaves just the qt mode.
bool RawLibrary::load() {
#if defined(__linux__)
    void* library = nullptr;
    for (const char* soname : {"libmariadb.so.3", "libmysqlclient.so.21", "libmysqlclient.so.18"}) {
        // RTLD_NOLOAD yields a handle only for a library that is already in the process. The
        // connection handle passed to these functions was created by the database driver's copy,
        // and a second, freshly loaded library must not be given it. The database therefore has to
        // be open before load() runs.
        library = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
        if (library)
            break;
    }
    if (!library)
        return false;
    // dlsym gives null for a name it does not find; the return statement checks all six together.
    realQuery = reinterpret_cast<decltype(realQuery)>(dlsym(library, "mysql_real_query"));
    storeResult = reinterpret_cast<decltype(storeResult)>(dlsym(library, "mysql_store_result"));
    freeResult = reinterpret_cast<decltype(freeResult)>(dlsym(library, "mysql_free_result"));
    error = reinterpret_cast<decltype(error)>(dlsym(library, "mysql_error"));
    fieldCount = reinterpret_cast<decltype(fieldCount)>(dlsym(library, "mysql_field_count"));
    nextResult = reinterpret_cast<decltype(nextResult)>(dlsym(library, "mysql_next_result"));
    return realQuery && storeResult && freeResult && error && fieldCount && nextResult;
#else
    return false;
#endif
}

} // namespace

// Takes one connection's statements from the log, replays them through the Qt driver or the client
// library, and reports time, CPU use and server counters. All reading, connecting and checking
// comes before the timer starts, and reporting comes after it stops. Exit code 2 means wrong
// usage; 1 means that something failed, including a single replayed statement.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Replays a run's statements from the server's general log."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("env"), QStringLiteral("connection.env of the server."), QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("log"), QStringLiteral("General log that holds the run."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("connection"), QStringLiteral("The run's connection id (default: the busiest)."),
                      QStringLiteral("id")});
    parser.addOption({QStringLiteral("mode"),
                      QStringLiteral("qt: QSqlQuery::exec per statement; raw: the client library directly."),
                      QStringLiteral("mode"), QStringLiteral("qt")});
    parser.addOption({QStringLiteral("think-us"),
                      QStringLiteral("Busy CPU time before each statement, in microseconds, standing in for the "
                                     "work a program does between two statements."),
                      QStringLiteral("us"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("summary"), QStringLiteral("Also write the figures as key=value lines here."),
                      QStringLiteral("file")});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString mode = parser.value(QStringLiteral("mode"));
    if (!parser.isSet(QStringLiteral("env")) || !parser.isSet(QStringLiteral("log")) ||
        (mode != QLatin1String("qt") && mode != QLatin1String("raw"))) {
        err << "usage: quarvel_replay --env connection.env --log general.log [--connection ID] [--mode qt|raw] "
               "[--summary FILE]\n";
        return 2;
    }

    GeneralLog log;
    if (!log.read(parser.value(QStringLiteral("log")))) {
        err << log.error() << '\n';
        return 1;
    }
    // Starts as true because only the branch with --connection sets it; the busiest connection is
    // judged by its sign alone.
    bool idOk = true;
    const qint64 connectionId = parser.isSet(QStringLiteral("connection"))
                                    ? parser.value(QStringLiteral("connection")).toLongLong(&idOk)
                                    : log.busiestConnection();
    if (!idOk || connectionId < 0) {
        err << "no connection to replay in the log\n";
        return 1;
    }
    QVector<QByteArray> statements;
    QMap<QByteArray, qint64> commands;
    for (const GeneralLog::Entry& entry : log.entries(connectionId)) {
        // Commands of each kind are counted for the report, but only the text of Query entries is
        // replayed.
        ++commands[entry.command];
        if (entry.command == "Query")
            statements << entry.argument;
    }
    if (statements.isEmpty()) {
        err << "connection " << connectionId << " sent no statement\n";
        return 1;
    }

    BenchConnection connection;
    if (!connection.read(parser.value(QStringLiteral("env")))) {
        err << connection.error() << '\n';
        return 1;
    }
    // Counters and the digest are read over the second connection, so these reads do not run
    // between the statements on the replayed one.
    QSqlDatabase db, monitor;
    if (!connection.open(QStringLiteral("replay"), db) || !connection.open(QStringLiteral("replay_monitor"), monitor)) {
        err << connection.error() << '\n';
        return 1;
    }
    bool thinkOk = false;
    // Microseconds become nanoseconds here: 50 gives 50000. A text that is not a number converts
    // to 0, which would pass as no think time, so the flag is checked as well as the sign.
    const qint64 thinkNanoseconds = parser.value(QStringLiteral("think-us")).toLongLong(&thinkOk) * 1000;
    if (!thinkOk || thinkNanoseconds < 0) {
        err << "--think-us takes a whole number of microseconds\n";
        return 2;
    }
    RawLibrary raw;
    void* handle = nullptr;
    if (mode == QLatin1String("raw")) {
        // The variant stores the pointer itself, so constData() is the address of that pointer and
        // has to be dereferenced once more to get the handle. The type name must end in '*' before
        // the bytes are read as a pointer.
        const QVariant v = db.driver()->handle();
        // The driver hands its MYSQL* out under the name of the library's struct.
        if (!raw.load() || !QByteArray(v.typeName()).endsWith('*') ||
            !(handle = *static_cast<void* const*>(v.constData()))) {
            err << "the client library cannot be called directly here; use --mode qt\n";
            return 1;
        }
    }

    QString error;
    // Two reads in a row show what one read adds to the counters, and that is later taken off the
    // difference around the replay. If a read adds 1 to a counter and the replay 1000, after -
    // before is 1001 and the result is 1000.
    ServerCounters calibrateA, calibrateB, before, after;
    if (!calibrateA.read(monitor, error) || !calibrateB.read(monitor, error) || !before.read(monitor, error)) {
        err << error << '\n';
        return 1;
    }
    qint64 failures = 0;
    qint64 results = 0; // results read back: one per statement, several per multi-statement
    QStringList firstFailures;
    auto noteFailure = [&failures, &firstFailures](const QString& message) {
        // Every failure is counted, but only the first five messages are kept for the report.
        if (++failures <= 5)
            firstFailures << message;
    };
    QSqlQuery query(db);
    // Usage and call totals are running figures, so they are noted before the timer starts and
    // subtracted at the end.
    const ProcessUsage usageBefore = processUsage();
    const ClientCalls::Totals callsBefore = ClientCalls::totals();
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer spin;
    // Spins instead of sleeping, so the wait uses CPU as real work would and shows up in cpu_s as
    // well as wall_s. With 0 it returns before touching the clock.
    auto think = [&spin, thinkNanoseconds] {
        if (thinkNanoseconds == 0)
            return;
        spin.start();
        while (spin.nsecsElapsed() < thinkNanoseconds) {
        }
    };
    if (mode == QLatin1String("raw")) {
        for (const QByteArray& statement : statements) {
            think();
            // The length is passed explicitly, so a zero byte inside a statement does not cut it
            // short.
            if (raw.realQuery(handle, statement.constData(), static_cast<unsigned long>(statement.size())) != 0) {
                noteFailure(QString::fromUtf8(raw.error(handle)));
                continue;
            }
            // A logged entry may hold several statements (a member's replace): the server
            // sends one result for each up to the first that fails, and the connection takes
            // no other statement until every one of them has been read.
            for (;;) {
                // Null has two meanings here: a statement without a result set, such as an INSERT,
                // or a result that could not be fetched. The field count tells them apart, being 0
                // in the first case.
                void* result = raw.storeResult(handle);
                if (result)
                    raw.freeResult(result);
                else if (raw.fieldCount(handle) != 0) {
                    noteFailure(QString::fromUtf8(raw.error(handle)));
                    break;
                }
                ++results;
                const int next = raw.nextResult(handle); // 0: another result; -1: no more; > 0: failed
                if (next < 0)
                    break;
                if (next > 0) {
                    noteFailure(QString::fromUtf8(raw.error(handle)));
                    break;
                }
            }
        }
    } else {
        for (const QByteArray& statement : statements) {
            think();
            // The conversion to QString happens inside the timed part, so it belongs to what the
            // qt mode measures.
            if (!query.exec(QString::fromUtf8(statement))) {
                noteFailure(query.lastError().text());
                continue;
            }
            // Each further result of a multi-statement is read here rather than left to the
            // driver's clean-up before the next statement, which would drop its failure.
            ++results;
            while (query.nextResult())
                ++results;
            // nextResult() returns false both at the end and on a failure, so the error is checked
            // to tell them apart.
            if (query.lastError().isValid())
                noteFailure(query.lastError().text());
        }
    }
    // The clock is read first, so that collecting the other figures does not count towards the
    // time.
    const qint64 nanoseconds = timer.nsecsElapsed();
    const ClientCalls::Totals calls = ClientCalls::totals() - callsBefore;
    const ProcessUsage usageAfter = processUsage();
    query.clear();
    if (!after.read(monitor, error)) {
        err << error << '\n';
        return 1;
    }
    // Takes off the cost of one counter read, as measured by the calibration pair.
    const ServerCounters server = (after - before) - (calibrateB - calibrateA);

    const double seconds = static_cast<double>(nanoseconds) / 1e9;
    QStringList lines;
    auto add = [&lines](const QString& key, const QString& value) { lines << key + '=' + value; };
    add(QStringLiteral("mode"), mode);
    add(QStringLiteral("think_us"), QString::number(thinkNanoseconds / 1000));
    add(QStringLiteral("connection"), QString::number(connectionId));
    // Spaces in command names become underscores to keep the keys in one piece: "Init DB" gives
    // log_Init_DB.
    for (auto it = commands.cbegin(); it != commands.cend(); ++it)
        add(QStringLiteral("log_") + QString::fromLatin1(it.key()).replace(' ', '_'), QString::number(it.value()));
    add(QStringLiteral("statements"), QString::number(statements.size()));
    add(QStringLiteral("results"), QString::number(results));
    add(QStringLiteral("failures"), QString::number(failures));
    add(QStringLiteral("wall_s"), QString::number(seconds, 'f', 3));
    add(QStringLiteral("cpu_s"), QString::number(usageAfter.cpuSeconds - usageBefore.cpuSeconds, 'f', 3));
    add(QStringLiteral("cpu_user_s"), QString::number(usageAfter.userSeconds - usageBefore.userSeconds, 'f', 3));
    add(QStringLiteral("cpu_system_s"), QString::number(usageAfter.systemSeconds - usageBefore.systemSeconds, 'f', 3));
    // The list cannot be empty here, since that case ended the program earlier. 2 s for 10000
    // statements gives 200.0, with any think time included.
    add(QStringLiteral("us_per_statement"), QString::number(1e6 * seconds / statements.size(), 'f', 1));
    if (ClientCalls::available()) {
        add(QStringLiteral("round_trips"), QString::number(calls.roundTrips()));
        add(QStringLiteral("library_s"),
            QString::number(static_cast<double>(calls.libraryNanoseconds()) / 1e9, 'f', 3));
        // Each line holds two values, the number of statements of that kind and their seconds,
        // separated by two spaces.
        for (int k = 0; k < ClientCalls::KindCount; ++k) {
            const auto kind = static_cast<ClientCalls::Kind>(k);
            add(QStringLiteral("kind_") + ClientCalls::kindName(kind).replace(' ', '_').remove('\''),
                QStringLiteral("%1  %2")
                    .arg(calls.statements[k])
                    .arg(QString::number(static_cast<double>(calls.kindNanoseconds[k]) / 1e9, 'f', 3)));
        }
    }
    for (const QString& name : {QStringLiteral("Questions"), QStringLiteral("Com_select"), QStringLiteral("Com_insert"),
                                QStringLiteral("Com_delete"), QStringLiteral("Com_stmt_prepare")})
        add(QStringLiteral("server_") + name, QString::number(server.value(name)));
    // Computed after the last counter read, so its own queries do not appear in the server
    // figures.
    add(QStringLiteral("digest"), commissionDigest(monitor));

    out << "Replay of connection " << connectionId << " (" << statements.size() << " statements, mode " << mode
        << ")\n";
    for (const QString& line : lines)
        out << "  " << line << '\n';
    for (const QString& failure : firstFailures)
        out << "  failed: " << failure << '\n';
    // Puts the report out before the summary file is tried, so it is not lost behind an error
    // there.
    out.flush();
    if (parser.isSet(QStringLiteral("summary"))) {
        QFile file(parser.value(QStringLiteral("summary")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            err << "cannot write " << file.fileName() << '\n';
            return 1;
        }
        file.write((lines.join('\n') + '\n').toUtf8());
    }
    // The report and summary are written even when statements failed; the exit code then still
    // marks the run as failed.
    return failures == 0 ? 0 : 1;
}
