// A run's database session: every statement and write of a run.
#include "DatabaseSession.h"

#include "CommissionStatements.h"
#include "MysqlConnection.h"
#include "QueryValues.h"
#include "RunObserver.h"
#include "RunWindow.h"
#include "SessionModeStatement.h"
#include "SqlFailure.h"
#include "SqlText.h"

#include "Errors.h"
#include "FailureMessage.h"

#include <QAtomicInt>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <exception>

namespace {
// What a new record's removal takes: the member's open record of the order and kind; a level
// record's only under the same company, a bonus whatever its company.
QString replaceKey(qint64 empresa, qint64 movimento, qint64 cliente, const QString& tipo) {
    const QString company = tipo == QLatin1String("BONIFICACAO") ? QString() : QString::number(empresa);
    return QString::number(movimento) + QLatin1Char('|') + tipo + QLatin1Char('|') + QString::number(cliente) +
           QLatin1Char('|') + company;
}

// Watches nothing: a run without a watcher.
RunObserver& noObserver() {
    static RunObserver none;
    return none;
}

QString uniqueConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("con%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

DatabaseSession::DatabaseSession(RunWindow& window)
    : m_window(window), m_observer(&noObserver()), m_connectionName(uniqueConnectionName()),
      con(QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName)) {}

DatabaseSession::~DatabaseSession() {
    close();
    con = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void DatabaseSession::close() {
    Query2 = QSqlQuery();
    Qaux = QSqlQuery();
    if (con.isOpen())
        con.close();
}

void DatabaseSession::prepare(const ConnectionSettings& settings) {
    close();
    applyConnectionSettings(con, settings);
    // The replace of a member's record is one multi-statement. The Qt MySQL driver connects
    // with the client library's CLIENT_MULTI_STATEMENTS always on and takes no option for
    // it (naming it here only draws an "Unknown connect option" warning at each open); the
    // session's tests run a replace on a connection opened here, so a driver that stopped
    // doing so would be caught.
    con.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15"));
}

bool DatabaseSession::open() {
    if (!con.open())
        return false;
    Query2 = QSqlQuery(con);
    Qaux = QSqlQuery(con);
    Qaux.setForwardOnly(true);
    // Before any other statement: on a server whose sql_mode reads the run's statements
    // otherwise, every one of them would fail.
    exec(Qaux, sessionModeStatement());
    Qaux.finish();
    return true;
}

QString DatabaseSession::connectionFailure() const {
    const QSqlError error = con.lastError();
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

QSqlQuery& DatabaseSession::exec(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql))
        throw databaseError(query.lastError());
    return query;
}

void DatabaseSession::lookup(const QString& sql, const std::function<void(QSqlQuery&)>& read) {
    Qaux.finish();
    const auto closeQaux = qScopeGuard([this] { Qaux.finish(); });
    read(exec(Qaux, sql));
}

QString DatabaseSession::ExecutaSQL(const QString& sql, const QString& modo) {
    QString result;
    QString failure;
    // A flag rather than a non-empty message marks the failure: a driver may report one
    // with no text at all, and that must still read as "ERRO", not as an empty result.
    bool failed = false;
    try {
        lookup(sql, [&](QSqlQuery& query) {
            if (modo != QLatin1String("E") && query.next() && !query.value(0).isNull())
                result = query.value(0).toString();
        });
    } catch (...) {
        failed = true;
        failure = currentFailureMessage(QStringLiteral("falha desconhecida"));
    }
    if (!failed)
        return result;
    showStatementFailure(failure, modo);
    return QStringLiteral("ERRO");
}

void DatabaseSession::showStatementFailure(const QString& failure, const QString& modo) {
    const QString message = QStringLiteral("Erro na consulta SQL. ERRO: ") + failure;
    if (modo == QLatin1String("E"))
        m_observer->removalFailed(message);
    else
        m_observer->checkFailed(message);
    m_window.showMessage(message);
}

void DatabaseSession::replaceOpenRecord(const OpenRecordRemoval& removal, NamedStatement& insert,
                                        const CommissionRecord& record) {
    if (m_preview) {
        previewReplace(removal, record);
        return;
    }
    insert.bindValue(QStringLiteral("empresa"), record.empresa);
    insert.bindValue(QStringLiteral("usuario"), record.usuario);
    insert.bindValue(QStringLiteral("data"), record.data);
    insert.bindValue(QStringLiteral("data_movimento"), record.dataMovimento);
    insert.bindValue(QStringLiteral("movimento"), record.movimento);
    insert.bindValue(QStringLiteral("tipo"), record.tipo);
    insert.bindValue(QStringLiteral("cliente"), record.cliente);
    insert.bindValue(QStringLiteral("valor"), record.valor);
    insert.bindValue(QStringLiteral("comissao"), record.comissao);
    insert.bindValue(QStringLiteral("perc"), record.percentual);
    insert.bindValue(QStringLiteral("status"), record.status);
    insert.bindValue(QStringLiteral("previsao"), record.previsao);
    insert.bindValue(QStringLiteral("nivel"), record.nivel);
    writeReplacement(removal, insert, record);
}

// The removal of the member's open record and the insert of its new one run as one
// transaction: a failing insert rolls the removal back, so the member keeps its earlier
// record instead of losing it, and a removal that failed writes nothing, so no second open
// record appears beside the one that could not be removed.
//
// The transaction goes to the server as one multi-statement, one round trip instead of four:
// across an office network the run's time is its number of round trips. The server runs the
// statements in order and stops at the first that fails, so the results read back tell
// which one it was. The driver opens every connection with multi-statements on; values
// reach this text only through NamedStatement, which has the driver escape every text, so a
// value can never end a statement and start one of its own.
void DatabaseSession::writeReplacement(const OpenRecordRemoval& removal, const NamedStatement& insert,
                                       const CommissionRecord& record) {
    // A value that cannot be written ends the run, but only after the removal has run as it
    // always did: a removal that fails is shown and skips the member first.
    QString insertSql;
    std::exception_ptr unwritable;
    try {
        insertSql = insert.sql(*con.driver());
    } catch (...) {
        unwritable = std::current_exception();
    }

    // The same statements, transaction ones included, that the driver's transaction()
    // and commit() send.
    enum Step { Begin, Removal, InsertOrRollback, Commit };
    const QString batch = QStringLiteral("BEGIN WORK;") + removal.sql + QLatin1Char(';') +
                          (unwritable ? QStringLiteral("ROLLBACK") : insertSql + QStringLiteral(";COMMIT"));

    // Every result is read, up to the failing statement or the last one, so that the
    // connection is ready for the next statement whatever happened.
    Query2.finish();
    int failedStep = -1;
    QSqlError failure;
    int replaced = 0;
    if (!Query2.exec(batch)) {
        failedStep = Begin;
        failure = Query2.lastError();
    } else {
        for (int step = Removal;; ++step) {
            if (!Query2.nextResult()) {
                if (Query2.lastError().isValid()) {
                    failedStep = step;
                    failure = Query2.lastError();
                }
                break;
            }
            if (step == Removal)
                replaced = Query2.numRowsAffected();
        }
    }
    Query2.finish();

    if (failedStep < 0) {
        if (unwritable)
            std::rethrow_exception(unwritable);
        m_observer->recordWritten(record, replaced);
        return;
    }
    // The server left the transaction open at the failed statement: its locks are let go
    // before anything is shown, since a message box may stay open for hours on an
    // unattended machine. A BEGIN that failed opened nothing.
    if (failedStep > Begin)
        con.rollback();
    const DatabaseError error = databaseError(failure);
    if (failedStep == Removal && removal.onFailure == OpenRecordRemoval::OnFailure::ShowAndSkipMember) {
        showStatementFailure(error.message(), QStringLiteral("E"));
        return;
    }
    throw error;
}

// The removal's own condition, read instead of deleted. A failure takes the same road as the
// removal's would: shown with the member passed over, or the end of the run.
void DatabaseSession::previewReplace(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    int replaced = 0;
    const auto countOpenRecords = [&] {
        lookup(openRecordCount(removal.sql), [&](QSqlQuery& query) {
            if (query.next())
                replaced = query.value(0).toInt();
        });
    };
    if (removal.onFailure == OpenRecordRemoval::OnFailure::ShowAndSkipMember) {
        try {
            countOpenRecords();
        } catch (...) {
            showStatementFailure(currentFailureMessage(QStringLiteral("falha desconhecida")), QStringLiteral("E"));
            return;
        }
    } else {
        countOpenRecords();
    }
    m_previewed.insert(replaceKey(record.empresa, record.movimento, record.cliente, record.tipo));
    m_observer->recordWritten(record, replaced);
}

void DatabaseSession::reportOpenRecordsLeftInPlace(const QList<qint64>& movimentos) {
    if (!movimentos.isEmpty()) {
        try {
            readOpenRecordsLeftInPlace(movimentos);
        } catch (const DatabaseError& error) {
            m_observer->openRecordsLeftInPlaceUnread(error.message());
        }
    }
    m_previewed.clear();
}

void DatabaseSession::readOpenRecordsLeftInPlace(const QList<qint64>& movimentos) {
    lookup(openRecordsOfOrders(movimentos), [&](QSqlQuery& query) {
        while (query.next()) {
            CommissionRecord record;
            record.empresa = codeAt(query, 0);
            record.usuario = codeAt(query, 1);
            record.data = dateAt(query, 2);
            record.dataMovimento = dateAt(query, 3);
            record.movimento = codeAt(query, 4);
            record.tipo = textAt(query, 5);
            record.cliente = codeAt(query, 6);
            record.valor = numberAt(query, 7);
            record.comissao = numberAt(query, 8);
            record.percentual = numberAt(query, 9);
            record.status = textAt(query, 10);
            record.previsao = textAt(query, 11);
            record.nivel = codeAt(query, 12);
            if (!m_previewed.contains(replaceKey(record.empresa, record.movimento, record.cliente, record.tipo)))
                m_observer->openRecordLeftInPlace(record);
        }
    });
}
