// A run's database session: the connection `con` and the queries that serve every part of
// the run, running a statement with its failure, the statement runner ExecutaSQL, and the
// replace of a member's open record. Every statement and every write of a run passes
// through here.
#pragma once

#include "CommissionRecord.h"
#include "ConnectionSettings.h"
#include "OpenRecordRemoval.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

class NamedStatement;
class RunObserver;
class RunWindow;

class DatabaseSession {
public:
    explicit DatabaseSession(RunWindow& window);
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    // Closes the connection, if open. Every query made on it elsewhere must have been let go.
    void close();
    // Closes the earlier connection, if any, and takes `settings` for the next open().
    void prepare(const ConnectionSettings& settings);
    // False when the server cannot be reached or refuses the login. Then fits the session's
    // sql_mode to the run's statements (sessionModeStatement()), one statement that throws
    // DatabaseError when it fails. Reads no box, so it may run on a helper thread.
    bool open();
    QSqlDatabase& connection() { return con; }
    // The client library's or server's reason why open() failed.
    QString connectionFailure() const;

    // Who is told of every write and every failure; never null (a watcher that ignores all
    // by default).
    void setObserver(RunObserver& observer) { m_observer = &observer; }
    RunObserver& observer() const { return *m_observer; }

    // Runs `sql` on `query`; throws DatabaseError with the server's message.
    QSqlQuery& exec(QSqlQuery& query, const QString& sql);
    // Runs a lookup on Qaux and hands the result, before its first row, to `read`; Qaux is
    // closed again however `read` ends, so the next statement starts from a clean state.
    void lookup(const QString& sql, const std::function<void(QSqlQuery&)>& read);

    // Mode "E" executes; any other mode returns the first column of the first row. A failure
    // is shown in a message box and returns "ERRO"; it never reaches the caller.
    QString ExecutaSQL(const QString& sql, const QString& modo);

    // A preview writes nothing: each replace only reads the open records its removal would
    // take, and tells the observer of the record it would write.
    void setPreview(bool preview) { m_preview = preview; }
    bool isPreview() const { return m_preview; }
    // A preview only: tells the observer of every open record of `movimentos` that none of the
    // records previewed for them since the last call would replace, then forgets those.
    void reportOpenRecordsLeftInPlace(const QList<qint64>& movimentos);

    // Removes the member's open record and inserts `record` through `insert`, as one
    // transaction sent in one round trip. A removal that fails as ShowAndSkipMember writes
    // nothing and is shown, once rolled back, as ExecutaSQL shows a failure; any other
    // failure rolls back and throws DatabaseError.
    void replaceOpenRecord(const OpenRecordRemoval& removal, NamedStatement& insert, const CommissionRecord& record);

private:
    // A replace in a preview: the removal's rows counted, nothing written, no transaction, so
    // no lock outlives its statement.
    void previewReplace(const OpenRecordRemoval& removal, const CommissionRecord& record);
    void readOpenRecordsLeftInPlace(const QList<qint64>& movimentos);
    // Tells the observer and shows "Erro na consulta SQL. ERRO: " + `failure`; mode "E" is a
    // removal, any other a check.
    void showStatementFailure(const QString& failure, const QString& modo);
    // The replace's transaction as one multi-statement on `con`, every result read back.
    void writeReplacement(const OpenRecordRemoval& removal, const NamedStatement& insert,
                          const CommissionRecord& record);

    RunWindow& m_window;
    RunObserver* m_observer;
    QString m_connectionName;
    bool m_preview = false;
    QSet<QString> m_previewed; // replaceKey() of the records previewed since the last report
    QSqlDatabase con;
    QSqlQuery Query2; // the replaces of open records
    QSqlQuery Qaux;   // lookups and the statement runner
};
