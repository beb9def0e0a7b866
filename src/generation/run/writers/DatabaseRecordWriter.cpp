// The writes of a real run.
#include "run/writers/DatabaseRecordWriter.h"

#include "database/DatabaseSession.h"
#include "database/SqlFailure.h"
#include "database/SqlText.h"
#include "database/TransactionRetry.h"
#include "run/FailedMember.h"
#include "run/RunObserver.h"
#include "run/StatementRunner.h"
#include "run/writers/BatchedWriteSender.h"
#include "statements/CommissionColumns.h"
#include "statements/CommissionStatements.h"
#include "statements/OpenRecordStatements.h"

#include "core/Errors.h"
#include "core/FailureMessage.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <cmath>
#include <exception>

namespace {
using Role = StatementPlace::Role;
using Kind = WriteOutcome::Kind;

QString unknownFailure() {
    return QStringLiteral("falha desconhecida");
}

WriteOutcome outcomeOf(Kind kind, std::exception_ptr failure = {}) {
    WriteOutcome outcome;
    outcome.kind = kind;
    outcome.failure = std::move(failure);
    return outcome;
}

FailedMember memberOf(const CommissionRecord& record) {
    return {record.movimento, record.cliente, record.tipo};
}

// A record the statement's text cannot carry: the server and the driver would only say which
// parameter, in English; the operator is told the column and the value first.
QString unwritablePrefix(const CommissionRecord& record) {
    for (const CommissionColumn& column : commissionColumns()) {
        if (column.kind() != CommissionColumn::Kind::Amount)
            continue;
        const double value = column.value(record).toDouble();
        if (!std::isfinite(value))
            return memberSentence(memberOf(record),
                                  QStringLiteral("o valor da coluna comissao_clie.%1 não é um número finito (%2): ")
                                      .arg(column.name, QString::number(value)));
    }
    return failurePrefix(memberOf(record), FailedStep::Insert);
}

// An order closed on a day that is not one (day or month 0, kept by a server without
// NO_ZERO_IN_DATE) reaches the record as no date at all, and the server refuses the insert
// with words that name neither the order nor the date.
bool refusedDate(const CommissionRecord& record, const QSqlError& failure) {
    return !record.data.isValid() || !record.dataMovimento.isValid() ||
           failure.databaseText().contains(QLatin1String("Incorrect date value"), Qt::CaseInsensitive);
}

QString insertFailurePrefix(const CommissionRecord& record, const QSqlError& failure) {
    if (refusedDate(record, failure))
        return memberSentence(memberOf(record), QStringLiteral("a data de encerramento do pedido não é uma data: "));
    return failurePrefix(memberOf(record), FailedStep::Insert);
}

// Every write of a transaction is of one order.
qint64 orderOf(const QList<BatchedWrite>& writes) {
    return writes.isEmpty() ? 0 : writes.first().record.movimento;
}
} // namespace

DatabaseRecordWriter::DatabaseRecordWriter(StatementRunner& statements)
    : m_statements(statements), m_session(statements.session()) {}

NamedStatement& DatabaseRecordWriter::insertStatement(bool level, int member) {
    std::vector<NamedStatement>& inserts = level ? m_levelInserts : m_bonusInserts;
    while (int(inserts.size()) <= member) {
        const int next = int(inserts.size());
        const QString found = next == 0 ? closedRecordsFound() : closedRecordsFound(next);
        inserts.emplace_back(level ? levelInsertStatement(found) : bonusInsertStatement(found));
    }
    return inserts[size_t(member)];
}

// A member's write replaces its open records: the removal and the insert of its new record, in
// its order's transaction. A failing insert is rolled back to the member's savepoint, so the
// member keeps its earlier record instead of losing it; a removal that failed writes nothing,
// so no second open record appears beside the one that could not be removed. Before any of it
// the transaction locks the key's records and writes only while none is closed (see
// closedRecordLock()): the ERP may close the member's open record, or insert a closed one, at
// any moment, and a new open record beside a closed one would be paid twice. By batches one
// lock read takes every key of the order (orderRecordsLock()), each key's finding in the
// variable of the member's place; step by step each member has its own. The transaction runs
// at REPEATABLE READ whatever the session's level, so that the lock read also locks the keys'
// gaps in the index: under READ COMMITTED a closed record the ERP inserts after the read would
// go in beside the new one.
//
// Values reach this text only through NamedStatement, which has the driver escape every text,
// so a value can never end a statement and start one of its own.
BatchedWrite DatabaseRecordWriter::batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record,
                                                int member) {
    NamedStatement& insert = insertStatement(removal.key.empresa().has_value(), member);
    for (const CommissionColumn& column : commissionColumns())
        insert.bindValue(column.parameter, column.value(record));
    BatchedWrite write(removal, record);
    write.closedFound = member == 0 ? closedRecordsFound() : closedRecordsFound(member);
    // A value that cannot be written ends the run, but only after the removal has run as it
    // always did: a removal that fails is shown and skips the member first.
    QString insertSql;
    try {
        insertSql = insert.sql(*m_session.connection().driver());
    } catch (const AppError& error) {
        write.unwritable = std::make_exception_ptr(AppError(error.message(), unwritablePrefix(record)));
    } catch (...) {
        write.unwritable = std::current_exception();
    }
    if (member == 0) {
        write.lockStatement = 0;
        write.statements << closedRecordLock(removal.key, write.closedFound);
    }
    write.removalStatement = int(write.statements.size());
    write.statements << openRecordsRemovalUnlessClosed(removal.key, write.closedFound);
    if (!write.unwritable) {
        write.insertStatement = int(write.statements.size());
        write.statements << insertSql;
    }
    return write;
}

// A batch's order: its whole transaction, begun, locked with one read and committed.
DatabaseRecordWriter::Piece DatabaseRecordWriter::wholeOrder(const QList<BatchedWrite>& writes) {
    return {.from = 0, .to = int(writes.size()), .continues = false, .orderLock = true, .commit = true};
}

BatchedOrder DatabaseRecordWriter::batchedOrder(const QList<BatchedWrite>& writes) {
    return {.writes = writes, .sent = transactionText(writes, wholeOrder(writes))};
}

QStringList DatabaseRecordWriter::transactionStart() const {
    if (m_sessionRepeatableRead)
        return {QStringLiteral("BEGIN WORK")};
    return {repeatableReadTransaction(), QStringLiteral("BEGIN WORK")};
}

// The transaction always starts at its first member, which needs no savepoint: rolling back to
// before it is rolling the transaction back.
BatchedStatements DatabaseRecordWriter::transactionText(const QList<BatchedWrite>& writes, const Piece& piece) const {
    BatchedStatements text;
    if (!piece.continues) {
        for (const QString& statement : transactionStart())
            text.append(statement, Role::TransactionStart);
        if (piece.orderLock && piece.to > piece.from) {
            QList<OpenRecordKey> keys;
            QStringList found;
            for (int i = piece.from; i < piece.to; ++i) {
                keys << writes[i].removal.key;
                found << writes[i].closedFound;
            }
            text.append(orderRecordsLock(keys, found), Role::OrderLock);
        }
    }
    for (int i = piece.from; i < piece.to; ++i) {
        const BatchedWrite& write = writes[i];
        const bool savepoint = i > 0;
        if (savepoint)
            text.append(memberSavepoint(), Role::Savepoint, i);
        for (int k = 0; k < write.statements.size(); ++k) {
            const Role role = k == write.lockStatement      ? Role::MemberLock
                              : k == write.removalStatement ? Role::Removal
                                                            : Role::Insert;
            text.append(write.statements[k], role, i);
        }
        if (write.unwritable)
            text.append(savepoint ? memberSavepointRollback() : QStringLiteral("ROLLBACK"), Role::Undo, i);
    }
    if (piece.commit)
        text.append(QStringLiteral("COMMIT"), Role::Commit);
    return text;
}

BatchedWriteResult DatabaseRecordWriter::send(const BatchedStatements& statements) {
    return sendBatchedStatements(m_session, {statements}, statements.bytes).value(0);
}

// MariaDB names the variable tx_isolation, MySQL 8 transaction_isolation; a server that answers
// neither gets the statement with every transaction.
void DatabaseRecordWriter::walkStarted() {
    m_orderWrites.clear();
    m_orderOutcomes.clear();
    m_heldTells.clear();
    m_transactionOpen = false;
    m_sessionRepeatableRead = false;
    for (const QString& variable :
         {QStringLiteral("@@session.tx_isolation"), QStringLiteral("@@session.transaction_isolation")}) {
        try {
            m_session.lookup(QStringLiteral("select ") + variable, [&](QSqlQuery& query) {
                m_sessionRepeatableRead = query.next() && query.value(0).toString() == QLatin1String("REPEATABLE-READ");
            });
            return;
        } catch (const DatabaseError&) {
        }
    }
}

// The guard's failure leaves the transaction open with its lock read in effect, and the
// session variable the read set: it tells the guard apart from a trigger's own subquery.
bool DatabaseRecordWriter::stoppedByClosedRecord(const BatchedWrite& write, const BatchedWriteResult& result) {
    if (result.failure.nativeErrorCode().toInt() != ClosedRecordGuardError)
        return false;
    bool found = false;
    m_session.lookup(closedRecordsFoundRead(write.closedFound),
                     [&](QSqlQuery& query) { found = query.next() && query.value(0).toLongLong() > 0; });
    return found;
}

bool DatabaseRecordWriter::insertStoppedByClosedRecord(const BatchedWrite& write, const BatchedWriteResult& result) {
    try {
        return stoppedByClosedRecord(write, result);
    } catch (...) {
        rethrowNamed(std::current_exception(), failurePrefix(memberOf(write.record), FailedStep::Insert));
    }
}

void DatabaseRecordWriter::finishTransaction(const QStringList& statements, qint64 pedido) {
    BatchedStatements text;
    for (const QString& statement : statements)
        text.append(statement, Role::Commit);
    const BatchedWriteResult result = send(text);
    m_transactionOpen = false;
    if (result.failedStatement >= 0)
        throw DatabaseError(m_session.failure(result.failure, result.sentAt).message(),
                            orderFailurePrefix(pedido, FailedStep::OrderWrite));
}

QVector<WriteOutcome> DatabaseRecordWriter::settle(const QList<BatchedWrite>& writes, Piece piece,
                                                   BatchedStatements statements, BatchedWriteResult result,
                                                   QVector<WriteOutcome> outcomes) {
    outcomes.resize(writes.size());
    // A transaction that the server rolled back as a deadlock's victim (the ERP's own work, or
    // on a cluster another node's commit, met it) or that waited too long for a lock is sent
    // again whole, after a short pause, a few times; only then does it fail as any other.
    TransactionRetry retry;
    for (;;) {
        settleWhatRan(writes, piece, statements, result, outcomes);
        if (result.failedStatement < 0) {
            m_transactionOpen = !piece.commit;
            return outcomes;
        }
        const StatementPlace place = statements.places[result.failedStatement];
        // The server left the transaction open at the failed statement (a lock wait that timed
        // out leaves even the statements before it in effect): its locks are let go before
        // anything is shown, since a message box may stay open for hours on an unattended
        // machine. A failure of the transaction's start opened nothing.
        const bool open = place.role != Role::TransactionStart || piece.continues;
        if (retry.afterFailure(result.failure) == TransactionRetry::Step::RollBackAndRetry) {
            if (open)
                m_session.connection().rollback();
            m_observer->transactionRetried(databaseError(result.failure).message());
            QThread::msleep(static_cast<unsigned long>(retry.pause().count()));
            outcomes.fill(WriteOutcome());
            piece = {
                .from = 0, .to = piece.to, .continues = false, .orderLock = piece.orderLock, .commit = piece.commit};
            statements = transactionText(writes, piece);
            result = send(statements);
            continue;
        }
        if (settleFailure(writes, place, open, result, outcomes) == AfterFailure::OrderSettled)
            return outcomes;
        // The rest of the order, in the same transaction.
        piece = {.from = place.member + 1,
                 .to = piece.to,
                 .continues = true,
                 .orderLock = piece.orderLock,
                 .commit = piece.commit};
        if (piece.from == piece.to && !piece.commit) {
            m_transactionOpen = true;
            return outcomes;
        }
        statements = transactionText(writes, piece);
        result = send(statements);
    }
}

void DatabaseRecordWriter::settleWhatRan(const QList<BatchedWrite>& writes, const Piece& piece,
                                         const BatchedStatements& statements, const BatchedWriteResult& result,
                                         QVector<WriteOutcome>& outcomes) {
    const int failed = result.failedStatement;
    const int ran = failed < 0 ? statements.statements : failed;
    // The members whose every statement ran; the removal tells how many records it replaced.
    const int stoppedAt = failed < 0 ? piece.to : statements.places[failed].member;
    for (int k = 0; k < ran; ++k) {
        const StatementPlace& place = statements.places[k];
        if (place.member < 0 || (stoppedAt >= 0 && place.member >= stoppedAt))
            continue;
        WriteOutcome& outcome = outcomes[place.member];
        if (place.role == Role::Removal)
            outcome.replaced = result.statements.value(k).affected;
        outcome.kind = writes[place.member].unwritable ? Kind::Failed : Kind::Written;
        outcome.failure = writes[place.member].unwritable;
    }
}

DatabaseRecordWriter::AfterFailure DatabaseRecordWriter::settleFailure(const QList<BatchedWrite>& writes,
                                                                       const StatementPlace& place, bool open,
                                                                       const BatchedWriteResult& result,
                                                                       QVector<WriteOutcome>& outcomes) {
    QSqlDatabase& con = m_session.connection();
    const DatabaseError error = m_session.failure(result.failure, result.sentAt);
    const int member = place.member;
    switch (place.role) {
    case Role::Savepoint:
    case Role::MemberLock:
    case Role::Removal:
        // The lock read is the removal's own condition: its failure takes the removal's road.
        // The server undid the failed statement; what the order did before it is committed,
        // so that nothing stays locked while the failure is shown, and the rest of the order
        // goes on in a transaction of its own.
        outcomes[member] = outcomeOf(Kind::RemovalFailed, std::make_exception_ptr(error));
        finishTransaction({QStringLiteral("COMMIT")}, orderOf(writes));
        return AfterFailure::OrderSettled;
    case Role::Insert:
        if (insertStoppedByClosedRecord(writes[member], result)) {
            // The ERP closed the record after the run read the key: the member is passed
            // over as for a closed record read in time, and the order goes on.
            outcomes[member] = outcomeOf(Kind::ClosedDuringRun);
            return AfterFailure::RestOfOrder;
        }
        // An insert's failure ends the run: it is named here, where the record is known.
        outcomes[member] =
            outcomeOf(Kind::Failed, std::make_exception_ptr(DatabaseError(
                                        error.message(), insertFailurePrefix(writes[member].record, result.failure))));
        // The member keeps its earlier record; the members before it keep their new ones.
        finishTransaction(member > 0 ? QStringList{memberSavepointRollback(), QStringLiteral("COMMIT")}
                                     : QStringList{QStringLiteral("ROLLBACK")},
                          orderOf(writes));
        return AfterFailure::OrderSettled;
    case Role::OrderLock:
        // Each member's write is then made on its own, with its own lock read, whose failure
        // takes the removal's road member by member.
        con.rollback();
        m_transactionOpen = false;
        return AfterFailure::OrderSettled;
    case Role::TransactionStart:
    case Role::Undo:
    case Role::Commit:
        break;
    }
    if (open)
        con.rollback();
    m_transactionOpen = false;
    throw DatabaseError(error.message(), orderFailurePrefix(orderOf(writes), FailedStep::OrderWrite));
}

QVector<WriteOutcome> DatabaseRecordWriter::settleBatchedOrder(const BatchedOrder& order,
                                                               const BatchedWriteResult& result) {
    return settle(order.writes, wholeOrder(order.writes), order.sent, result, {});
}

void DatabaseRecordWriter::finishBatchedWrite(const BatchedWrite& write, const WriteOutcome& outcome) {
    switch (outcome.kind) {
    case Kind::NotRun:
        replaceOpenRecord(write.removal, write.record);
        return;
    case Kind::Written:
        m_observer->recordWritten(write.record, outcome.replaced);
        return;
    case Kind::ClosedDuringRun:
        m_observer->closedRecordKept(write.record.movimento, write.record.cliente, write.record.tipo);
        m_observer->recordClosedDuringRun(write.record);
        return;
    case Kind::RemovalFailed:
        if (write.removal.onFailure == OpenRecordRemoval::OnFailure::ShowAndSkipMember) {
            m_statements.showStatementFailure(failureMessage(outcome.failure, unknownFailure()), QStringLiteral("E"),
                                              memberOf(write.record));
            return;
        }
        rethrowNamed(outcome.failure, failurePrefix(memberOf(write.record), FailedStep::Removal));
    case Kind::Failed:
        // Named where it was found (settle(), batchedWrite()).
        std::rethrow_exception(outcome.failure);
    }
}

// Step by step the write goes to the server at once, in the order's open transaction (opened by
// the order's first write); what it came to is told when the transaction commits.
void DatabaseRecordWriter::replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    m_orderWrites.append(batchedWrite(removal, record, 0));
    const int member = int(m_orderWrites.size()) - 1;
    const Piece piece{
        .from = member, .to = member + 1, .continues = m_transactionOpen, .orderLock = false, .commit = false};
    const BatchedStatements statements = transactionText(m_orderWrites, piece);
    try {
        m_orderOutcomes = settle(m_orderWrites, piece, statements, send(statements), m_orderOutcomes);
    } catch (...) {
        // Still open: the order's earlier writes are committed and told as the walk unwinds
        // (orderInterrupted()). Otherwise the transaction was rolled back, or its end failed,
        // and nothing of it is in.
        m_orderWrites.removeLast();
        if (!m_transactionOpen) {
            m_orderWrites.clear();
            m_orderOutcomes.clear();
        }
        throw;
    }
    const Kind kind = m_orderOutcomes.value(member).kind;
    if (!m_transactionOpen || kind == Kind::RemovalFailed || kind == Kind::Failed)
        commitOpenOrder();
}

void DatabaseRecordWriter::takeOrder(QList<BatchedWrite>& writes, QVector<WriteOutcome>& outcomes,
                                     QList<HeldTell>& held) {
    writes.swap(m_orderWrites);
    outcomes.swap(m_orderOutcomes);
    held.swap(m_heldTells);
}

QVector<WriteOutcome> DatabaseRecordWriter::commitOrder(const QList<BatchedWrite>& writes,
                                                        const QVector<WriteOutcome>& outcomes) {
    const Piece piece{
        .from = int(writes.size()), .to = int(writes.size()), .continues = true, .orderLock = false, .commit = true};
    const BatchedStatements statements = transactionText(writes, piece);
    return settle(writes, piece, statements, send(statements), outcomes);
}

void DatabaseRecordWriter::commitOpenOrder() {
    QList<BatchedWrite> writes;
    QVector<WriteOutcome> outcomes;
    QList<HeldTell> held;
    takeOrder(writes, outcomes, held);
    if (m_transactionOpen)
        outcomes = commitOrder(writes, outcomes);
    tell(writes, outcomes, held);
}

void DatabaseRecordWriter::tell(const QList<BatchedWrite>& writes, const QVector<WriteOutcome>& outcomes,
                                const QList<HeldTell>& held, bool quietly) {
    int next = 0;
    for (int i = 0; i < writes.size(); ++i) {
        for (; next < held.size() && held[next].after <= i; ++next)
            held[next].tell();
        const Kind kind = outcomes.value(i).kind;
        if (kind == Kind::NotRun || (quietly && kind != Kind::Written && kind != Kind::ClosedDuringRun))
            continue;
        finishBatchedWrite(writes[i], outcomes[i]);
    }
    for (; next < held.size(); ++next)
        held[next].tell();
}

void DatabaseRecordWriter::tellInTurn(const std::function<void()>& tell) {
    if (m_orderWrites.isEmpty())
        tell();
    else
        m_heldTells.append({int(m_orderWrites.size()), tell});
}

void DatabaseRecordWriter::orderWalked(qint64) {
    commitOpenOrder();
}

void DatabaseRecordWriter::beforeWait() {
    commitOpenOrder();
}

void DatabaseRecordWriter::walkEnded() {
    commitOpenOrder();
}

// Called while a failure unwinds the walk: it must not throw. What the server commits is told;
// a commit that fails leaves the order as it was, and nothing of it is told.
void DatabaseRecordWriter::orderInterrupted() {
    QList<BatchedWrite> writes;
    QVector<WriteOutcome> outcomes;
    QList<HeldTell> held;
    takeOrder(writes, outcomes, held);
    try {
        if (m_transactionOpen && !m_session.serverFellSilent())
            outcomes = commitOrder(writes, outcomes);
    } catch (...) {
        outcomes.fill(WriteOutcome());
    }
    m_transactionOpen = false;
    try {
        tell(writes, outcomes, held, true);
    } catch (...) {
    }
}
