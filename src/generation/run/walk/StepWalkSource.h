// The walks' facts read one statement at a time, as each is needed: the source of a run on a
// server that cannot take a batch's statements, of a batch whose read failed, and of the rest
// of an order after a message box.
#pragma once

#include "rules/WalkSource.h"

#include <QSqlQuery>

class DatabaseSession;
class StatementRunner;

class StepWalkSource : public WalkSource {
public:
    explicit StepWalkSource(StatementRunner& statements);

    // Makes the level table's query on the session's open connection; let go with detach()
    // before the connection closes.
    void attach();
    void detach() { Query1 = QSqlQuery(); }
    // The order walked now: a read that fails and ends the run names it.
    void setOrder(qint64 pedido) { m_pedido = pedido; }

    QVector<LevelRow> levelTable() override;
    // The rows of levelTableStatement()'s result, however it was sent.
    static QVector<LevelRow> levelRows(QSqlQuery& query);
    MinimumPurchase buyerPurchase(qint64 comprador, const QDate& inicio, const QDate& fim) override;
    SponsorFacts sponsorOf(qint64 membro, const QDate& inicio, const QDate& fim) override;
    ClosedRecordCheck closedRecord(qint64 empresa, qint64 pedido, qint64 membro, const QString& tipo) override;
    bool closedBonus(qint64 pedido, qint64 membro) override;
    BonusMemberFacts bonusMember(qint64 membro) override;

private:
    // Runs `read`; what it throws is thrown again with the order named, as a failure to read
    // the order's facts.
    template <class Read> auto named(Read read);
    void readSponsor(SponsorFacts& sponsor, qint64 membro, const QDate& inicio, const QDate& fim);
    void readBonusMember(BonusMemberFacts& facts, qint64 membro);

    StatementRunner& m_statements;
    DatabaseSession& m_session;
    QSqlQuery Query1; // the level table
    qint64 m_pedido = 0;
};
