// quarvel_bench: one complete generation run, in this process and without a window or the
// start timer's wait, measured from both ends: what the client did (statements, time in
// the client library, CPU, memory, stretches without events) and what the server counted.
#include "BenchConnection.h"
#include "BenchWindow.h"
#include "ClientCalls.h"
#include "CommissionDigest.h"
#include "ProcessUsage.h"
#include "ServerCounters.h"

#include "core/Errors.h"
#include "core/FailureMessage.h"
#include "run/GenerationRun.h"
#include "statements/OrderStatement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>
#include <QVector>

namespace {

// One line of the report. A section heading has just a label, with key and value left empty; a
// figure has all three.
struct Line {
    QString key; // for the summary file
    QString label;
    QString value;
};

// Collects the lines in the order they are added. Printed text and summary file both come from
// this one list, so a figure added once appears in both with the same value.
class Report {
public:
    void section(const QString& title) { m_lines.append({QString(), title, QString()}); }
    void add(const QString& key, const QString& label, const QString& value) { m_lines.append({key, label, value}); }
    void add(const QString& key, const QString& label, qint64 value) { add(key, label, QString::number(value)); }
    // Fixed notation keeps exponents out of the figures: 12.3456 with 3 decimals becomes 12.346.
    // The fourth argument sets this overload apart from the qint64 one.
    void add(const QString& key, const QString& label, double value, int decimals) {
        add(key, label, QString::number(value, 'f', decimals));
    }
    void print(QTextStream& out) const;
    bool writeSummary(const QString& path) const;

private:
    QVector<Line> m_lines;
};

void Report::print(QTextStream& out) const {
    for (const Line& line : m_lines) {
        // A heading is told by two empty fields, not one: a figure whose value came out empty,
        // such as a server version that could not be read, still has its key and stays an indented
        // line.
        if (line.key.isEmpty() && line.value.isEmpty())
            out << '\n' << line.label << '\n';
        else
            out << "  " << line.label.leftJustified(46, ' ') << ' ' << line.value << '\n';
    }
    // Pushes the report out of the stream's buffer now, ahead of an error line that main may still
    // write to stderr.
    out.flush();
}

// Replaces an existing file. False means the file could not be opened.
bool Report::writeSummary(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const Line& line : m_lines) {
        // Headings have no key and are left out, so the file holds plain key=value lines.
        if (!line.key.isEmpty())
            out << line.key << '=' << line.value << '\n';
    }
    return true;
}

// On failure the error text starts with the statement itself, which tells the caller which one of
// a chain failed. On success `error` is left as it was.
bool execOrFail(QSqlQuery& query, const QString& sql, QString& error) {
    if (query.exec(sql))
        return true;
    error = sql + QStringLiteral(": ") + query.lastError().text();
    return false;
}

// Rows of comissao_clie by kind and state, "PEDIDO/A" -> count.
bool recordCounts(QSqlDatabase& db, QMap<QString, qint64>& counts, QString& error) {
    QSqlQuery query(db);
    if (!execOrFail(query, QStringLiteral("select tipo, status, count(*) from comissao_clie group by tipo, status"),
                    error))
        return false;
    // Emptied after the query has succeeded, so a failed call leaves the caller's map unchanged. A
    // kind and state without rows gets no entry.
    counts.clear();
    while (query.next())
        counts.insert(query.value(0).toString() + '/' + query.value(1).toString(), query.value(2).toLongLong());
    return true;
}

// Reads the session's own counter, so it must be asked on the connection being measured. The reply
// to this question is itself sent to the client and shows up in the next reading. Returns -1 when
// the counter cannot be read.
qint64 sessionBytesSent(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Bytes_sent'")) || !query.next())
        return -1;
    // Column 0 of the reply is the variable's name, column 1 its value.
    return query.value(1).toLongLong();
}

// Nanoseconds as seconds: 1234567890 gives 1.235 with the default three decimals.
QString seconds(qint64 nanoseconds, int decimals = 3) {
    return QString::number(static_cast<double>(nanoseconds) / 1e9, 'f', decimals);
}

QString milliseconds(qint64 nanoseconds) {
    return QString::number(static_cast<double>(nanoseconds) / 1e6, 'f', 3);
}

// A whole of zero gives 0 instead of a division by zero.
double perCent(double part, double whole) {
    return whole > 0 ? 100.0 * part / whole : 0.0;
}

} // namespace

// The order of steps matters: settle the options, prepare the log, calibrate the counters, take
// the readings, run, take the readings again, and only then send the further queries whose cost
// must stay out of the figures. Exit code 2 means wrong usage, 1 a failure, 0 a run that ended
// with a close.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one generation run and measures it."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("env"), QStringLiteral("connection.env of the server."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("base-date"), QStringLiteral("Base date of the run, yyyy-mm-dd."),
                      QStringLiteral("date"), QStringLiteral("2016-01-01")});
    parser.addOption({QStringLiteral("general-log"),
                      QStringLiteral("Capture the run's statements in this server general log file."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("summary"), QStringLiteral("Also write the figures as key=value lines here."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("batch-orders"),
                      QStringLiteral("Orders per batch; 0 walks step by step, one statement per fact."),
                      QStringLiteral("n"), QString::number(GenerationRun::DefaultBatchOrders)});
    // Ends the process itself on --help or an unknown option.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QDate baseDate = QDate::fromString(parser.value(QStringLiteral("base-date")), Qt::ISODate);
    // toInt gives 0 for a text that is no number, and 0 is a valid choice here (step by step), so
    // the flag has to tell the two apart.
    bool batchOrdersIsNumber = false;
    const int batchOrders = parser.value(QStringLiteral("batch-orders")).toInt(&batchOrdersIsNumber);
    if (!parser.isSet(QStringLiteral("env")) || !baseDate.isValid() || !batchOrdersIsNumber || batchOrders < 0) {
        err << "usage: quarvel_bench --env connection.env [--base-date yyyy-mm-dd] [--general-log FILE] "
               "[--summary FILE] [--batch-orders N (0: step by step)]\n";
        return 2;
    }
    BenchConnection connection;
    if (!connection.read(parser.value(QStringLiteral("env")))) {
        err << connection.error() << '\n';
        return 1;
    }

    // The monitor: a connection of its own for the counters, never used while the run goes.
    QSqlDatabase monitor;
    if (!connection.open(QStringLiteral("bench_monitor"), monitor)) {
        err << connection.error() << '\n';
        return 1;
    }
    QString error;
    // Works on the monitor's connection, so its statements never mix with those of the run's
    // connection.
    QSqlQuery admin(monitor);
    QString serverVersion;
    // A failure here is tolerated: the version is just shown in the report, which then has an
    // empty value.
    if (execOrFail(admin, QStringLiteral("select version()"), error) && admin.next())
        serverVersion = admin.value(0).toString();
    QMap<QString, qint64> recordsBefore;
    if (!recordCounts(monitor, recordsBefore, error)) {
        err << error << '\n';
        return 1;
    }

    const QString generalLog = parser.value(QStringLiteral("general-log"));
    if (!generalLog.isEmpty()) {
        // The server would resolve a relative path against its own directory, not against the one
        // this program was started in.
        const QString path = QFileInfo(generalLog).absoluteFilePath();
        QFile::remove(path);
        // Logging goes off before its destination is changed and on again last, so the new file
        // starts with this capture. The chain stops at the first statement that fails.
        if (!execOrFail(admin, QStringLiteral("SET GLOBAL general_log = OFF"), error) ||
            !execOrFail(admin, QStringLiteral("SET GLOBAL log_output = 'FILE'"), error) ||
            !execOrFail(admin, QStringLiteral("SET GLOBAL general_log_file = '%1'").arg(path), error) ||
            !execOrFail(admin, QStringLiteral("SET GLOBAL general_log = ON"), error)) {
            err << error << '\n';
            return 1;
        }
    }

    // What one snapshot adds to the counters by itself, taken out of the run's figures.
    ServerCounters warmUp, calibrateA, calibrateB, before, after;
    // The first reading is thrown away, so that one-time effects of a first snapshot do not enter
    // the calibration. Nothing may be sent between the other two, or their difference would be
    // more than the cost of one snapshot.
    if (!warmUp.read(monitor, error) || !calibrateA.read(monitor, error) || !calibrateB.read(monitor, error)) {
        err << error << '\n';
        return 1;
    }
    const ServerCounters snapshotCost = calibrateB - calibrateA;

    BenchWindow window(connection, baseDate);
    GenerationRun run(window);
    run.setBatchOrders(batchOrders);
    QString failure;
    // The server is read before the client's own figures, so the work of taking this snapshot is
    // not charged to the run's CPU time or library calls.
    if (!before.read(monitor, error)) {
        err << error << '\n';
        return 1;
    }
    const ProcessUsage usageBefore = processUsage();
    const ClientCalls::Totals callsBefore = ClientCalls::totals();
    QElapsedTimer wall;
    // The watch for stretches without events starts right before the clock, so both cover the same
    // time.
    window.startWatch();
    wall.start();
    // An exception ends the run but not the measurement: it becomes the text of `failure`, and the
    // figures up to that point are still reported.
    try {
        run.ProcessaPedidos();
    } catch (const SilentAbort&) {
        failure = QStringLiteral("run aborted after a message box");
    } catch (...) {
        // Called inside the handler, while the exception is still the current one.
        failure = currentFailureMessage(QStringLiteral("unknown failure"));
    }
    // The clock is read first, then the call totals and process usage, and the server last: the
    // reverse of the order before the run, which keeps the measuring itself out of the client's
    // figures.
    const qint64 wallNanoseconds = wall.nsecsElapsed();
    const ClientCalls::Totals calls = ClientCalls::totals() - callsBefore;
    const ProcessUsage usageAfter = processUsage();
    if (!after.read(monitor, error)) {
        err << error << '\n';
        return 1;
    }
    // The difference still contains one snapshot's share. If a snapshot adds 3 questions and the
    // run 100, `before` might read 16 and `after` 119: 103 less 3 leaves 100.
    const ServerCounters server = (after - before) - snapshotCost;
    // A failure is reported but does not stop the report, since the measurements are already
    // taken.
    if (!generalLog.isEmpty() && !execOrFail(admin, QStringLiteral("SET GLOBAL general_log = OFF"), error))
        err << error << '\n';

    // The run's connection is still open: its id tells the replay which statements are its.
    qint64 runConnectionId = 0;
    // Connection ids grow, so the highest one of this user, leaving out the monitor's own, is the
    // newest. The id stays 0 when none is found.
    if (execOrFail(admin,
                   QStringLiteral("select id from information_schema.processlist where id <> connection_id() and "
                                  "user = '%1' order by id desc limit 1")
                       .arg(connection.user),
                   error) &&
        admin.next())
        runConnectionId = admin.value(0).toLongLong();

    // Reads the table after the last counter snapshot, so its statements are not in the server
    // figures.
    const QString digest = commissionDigest(monitor);
    QMap<QString, qint64> recordsAfter;
    if (!recordCounts(monitor, recordsAfter, error))
        err << error << '\n';

    // Size of the order statement's result on the wire, which the client holds whole.
    qint64 resultBytes = -1;
    {
        QSqlQuery orders(monitor);
        const qint64 a = sessionBytesSent(monitor);
        const bool ok = orders.exec(orderStatement(window.baseDate(), window.movementType()));
        // Releases the result before the next question goes out on the same connection.
        orders.clear();
        const qint64 b = sessionBytesSent(monitor);
        const qint64 c = sessionBytesSent(monitor);
        // b - a holds the result plus one status reply, and c - b holds one status reply alone.
        // With a = 1000, b = 6100 and c = 6200 the result is 5100 - 100 = 5000 bytes. A failed
        // reading is -1 and would spoil the sum, so resultBytes then keeps its -1.
        if (ok && a >= 0 && b >= 0 && c >= 0)
            resultBytes = (b - a) - (c - b);
    }

    const double wallSeconds = static_cast<double>(wallNanoseconds) / 1e9;
    const double cpuSeconds = usageAfter.cpuSeconds - usageBefore.cpuSeconds;
    // The progress the run reported to its window serves as the number of orders walked, and the
    // per-order figures below divide by it.
    const qint64 orders = window.progress();
    const qint64 statements = calls.textStatements();
    const qint64 libraryNanoseconds = calls.libraryNanoseconds();

    Report report;
    report.section(QStringLiteral("Run"));
    report.add(QStringLiteral("server"), QStringLiteral("server"), serverVersion);
    report.add(QStringLiteral("base_date"), QStringLiteral("base date"), baseDate.toString(Qt::ISODate));
    report.add(QStringLiteral("batch_orders"), QStringLiteral("orders per batch (0: step by step)"),
               static_cast<qint64>(batchOrders));
    // Three endings: the failure text if there is one, otherwise whether the run closed its window
    // or merely returned.
    report.add(QStringLiteral("run_failure"), QStringLiteral("run ended by"),
               failure.isEmpty() ? (window.closed() ? QStringLiteral("close after the last order")
                                                    : QStringLiteral("return without close"))
                                 : failure);
    report.add(QStringLiteral("messages"), QStringLiteral("message boxes shown"), window.messages().size());
    report.add(QStringLiteral("orders_selected"), QStringLiteral("orders selected (progress maximum)"),
               window.progressMaximum());
    report.add(QStringLiteral("orders"), QStringLiteral("orders walked"), orders);
    report.add(QStringLiteral("level_inserts"), QStringLiteral("records written: PEDIDO (inserts sent)"),
               calls.statements[ClientCalls::LevelInsert]);
    report.add(QStringLiteral("bonus_inserts"), QStringLiteral("records written: BONIFICACAO (inserts sent)"),
               calls.statements[ClientCalls::BonusInsert]);
    for (const QString& kind : {QStringLiteral("PEDIDO"), QStringLiteral("BONIFICACAO")}) {
        const QString key = kind + QStringLiteral("/A");
        // A missing entry counts as 0, so a kind with no open rows before and 30 after gives 30.
        // The keys become open_pedido_delta and open_bonificacao_delta.
        report.add(QStringLiteral("open_") + kind.toLower() + QStringLiteral("_delta"),
                   QStringLiteral("open %1 rows, after - before").arg(kind),
                   recordsAfter.value(key) - recordsBefore.value(key));
    }
    report.add(QStringLiteral("statements"), QStringLiteral("statements sent"), statements);
    report.add(QStringLiteral("round_trips"), QStringLiteral("round trips (statements, prepares, pings, ...)"),
               calls.roundTrips());
    // The cast avoids whole-number division: 7 statements for 2 orders are 3.50, not 3. No orders
    // gives 0.
    report.add(QStringLiteral("statements_per_order"), QStringLiteral("statements per order"),
               orders > 0 ? static_cast<double>(statements) / orders : 0.0, 2);
    report.add(QStringLiteral("wall_s"), QStringLiteral("wall seconds"), wallSeconds, 3);
    report.add(QStringLiteral("cpu_s"), QStringLiteral("client CPU seconds"), cpuSeconds, 3);
    report.add(QStringLiteral("cpu_user_s"), QStringLiteral("  of it user"),
               usageAfter.userSeconds - usageBefore.userSeconds, 3);
    report.add(QStringLiteral("cpu_system_s"), QStringLiteral("  of it system (kernel)"),
               usageAfter.systemSeconds - usageBefore.systemSeconds, 3);
    report.add(QStringLiteral("cpu_pct"), QStringLiteral("client CPU, % of wall"), perCent(cpuSeconds, wallSeconds), 1);
    report.add(QStringLiteral("library_s"), QStringLiteral("seconds inside the client library"),
               static_cast<double>(libraryNanoseconds) / 1e9, 3);
    report.add(QStringLiteral("outside_library_s"), QStringLiteral("seconds outside it (program + Qt)"),
               static_cast<double>(wallNanoseconds - libraryNanoseconds) / 1e9, 3);
    report.add(QStringLiteral("orders_per_s"), QStringLiteral("orders per second"),
               wallSeconds > 0 ? orders / wallSeconds : 0.0, 1);
    // 10 seconds for 4000 orders are 2.500 ms each.
    report.add(QStringLiteral("ms_per_order"), QStringLiteral("milliseconds per order"),
               orders > 0 ? 1000.0 * wallSeconds / orders : 0.0, 3);
    report.add(QStringLiteral("us_per_statement"), QStringLiteral("microseconds per statement"),
               statements > 0 ? 1e6 * wallSeconds / statements : 0.0, 1);
    report.add(QStringLiteral("rss_before_mib"), QStringLiteral("resident memory before the run, MiB"),
               usageBefore.residentKiB / 1024.0, 1);
    // A peak is a high-water mark, not a running sum, so it is taken from the later reading
    // without subtracting the earlier one.
    report.add(QStringLiteral("peak_rss_mib"), QStringLiteral("peak resident memory, MiB"),
               usageAfter.peakResidentKiB / 1024.0, 1);
    report.add(QStringLiteral("result_mib"), QStringLiteral("order statement result on the wire, MiB"),
               resultBytes / 1048576.0, 2);
    // The 50 MB are decimal and the output is in MiB: a result of 100 MiB gives 200 + 47.7 =
    // 247.7.
    report.add(QStringLiteral("memory_limit_mib"), QStringLiteral("memory goal: 2 x result + 50 MB, MiB"),
               (2.0 * resultBytes + 50e6) / 1048576.0, 1);

    report.section(QStringLiteral("Event loop"));
    report.add(QStringLiteral("events"), QStringLiteral("times events were let through"), window.eventsLetThrough());
    report.add(QStringLiteral("first_order_ms"), QStringLiteral("before the first order, ms"),
               milliseconds(window.beforeFirstOrder()));
    report.add(QStringLiteral("waits"), QStringLiteral("  events let through meanwhile"), window.waitsLetThrough());
    report.add(QStringLiteral("longest_wait_gap_ms"), QStringLiteral("  longest stretch without, ms"),
               milliseconds(window.longestWaitGap().nanoseconds));
    report.add(QStringLiteral("mean_gap_ms"), QStringLiteral("mean stretch per order, ms"),
               QString::number(window.meanOrderGap() / 1e6, 'f', 3));
    // The four lines that follow describe this same stretch, so its length, order number, round
    // trips and library time belong together.
    const BenchWindow::Gap& longest = window.longestOrderGap();
    report.add(QStringLiteral("longest_gap_ms"), QStringLiteral("longest stretch between events, ms"),
               milliseconds(longest.nanoseconds));
    report.add(QStringLiteral("longest_gap_order"), QStringLiteral("  the walk's order number"), longest.order);
    report.add(QStringLiteral("longest_gap_statements"), QStringLiteral("  round trips in it"), longest.statements);
    report.add(QStringLiteral("longest_gap_library_ms"), QStringLiteral("  of it inside the client library, ms"),
               milliseconds(longest.libraryNanoseconds));

    report.section(QStringLiteral("Statements sent, by kind (count, seconds in the sending call)"));
    for (int k = 0; k < ClientCalls::KindCount; ++k) {
        const auto kind = static_cast<ClientCalls::Kind>(k);
        // The kind's display name becomes a key without blanks or apostrophes. Kinds with a count
        // of zero are listed too, which keeps the set of keys the same from run to run.
        report.add(QStringLiteral("kind_") + ClientCalls::kindName(kind).replace(' ', '_').remove('\''),
                   ClientCalls::kindName(kind),
                   QStringLiteral("%1  %2").arg(calls.statements[k]).arg(seconds(calls.kindNanoseconds[k])));
    }

    report.section(QStringLiteral("Client library calls during the run (calls, seconds)"));
    for (int f = 0; f < ClientCalls::FunctionCount; ++f) {
        const auto function = static_cast<ClientCalls::Function>(f);
        // Unlike the kinds above, functions that were not called are left out, so a reader of the
        // summary must expect missing call_ keys.
        if (calls.calls[f] == 0)
            continue;
        report.add(QStringLiteral("call_") + ClientCalls::functionName(function), ClientCalls::functionName(function),
                   QStringLiteral("%1  %2").arg(calls.calls[f]).arg(seconds(calls.nanoseconds[f])));
    }
    // Tells a reader that the client calls were not counted, so that absent call lines are not
    // taken for a run without calls.
    if (!ClientCalls::available())
        report.add(QStringLiteral("calls_unavailable"), QStringLiteral("client calls"),
                   QStringLiteral("not counted on this platform"));

    report.section(QStringLiteral("Server counters, after - before, one snapshot's own share taken out"));
    for (const QString& name : ServerCounters::names())
        report.add(QStringLiteral("server_") + name, name, server.value(name));
    // The server's own count per order, to set beside the statements per order counted in the
    // client.
    report.add(QStringLiteral("server_questions_per_order"), QStringLiteral("Questions per order"),
               orders > 0 ? static_cast<double>(server.value(QStringLiteral("Questions"))) / orders : 0.0, 2);
    report.add(QStringLiteral("run_connection_id"), QStringLiteral("run's connection id"), runConnectionId);
    report.add(QStringLiteral("digest"), QStringLiteral("comissao_clie after the run"), digest);
    if (!generalLog.isEmpty())
        report.add(QStringLiteral("general_log"), QStringLiteral("general log"),
                   QFileInfo(generalLog).absoluteFilePath());

    // Printed before the summary is written, so the figures are on the screen even when that file
    // cannot be opened.
    report.print(out);
    if (parser.isSet(QStringLiteral("summary")) && !report.writeSummary(parser.value(QStringLiteral("summary")))) {
        err << "cannot write " << parser.value(QStringLiteral("summary")) << '\n';
        return 1;
    }
    // A run that returned without closing its window counts as failed for the calling script,
    // although its report is complete.
    return failure.isEmpty() && window.closed() ? 0 : 1;
}
