// Level commissions up the buyer's sponsor chain ("PEDIDO"), one member per row of the
// level table, and the lookup of a member's sponsor with the sponsor's qualification.
#pragma once

#include "Clock.h"
#include "SqlText.h"
#include "WalkObserver.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>

class DatabaseSession;
class RecordWriter;
class RunWindow;

class LevelCommissions {
public:
    LevelCommissions(DatabaseSession& session, RecordWriter& writer, RunWindow& window, const Clock& clock);

    // Where the records go from now on (the run's or the preview's writer).
    void setWriter(RecordWriter& writer) { m_writer = &writer; }
    // Who is told of the walk's decisions from now on.
    void setWalkObserver(WalkObserver& observer) { m_walkObserver = &observer; }

    // Makes the level table's query on the session's open connection; let go with detach()
    // before the connection closes.
    void attach();
    void detach() { Query1 = QSqlQuery(); }

    void LancaComissaoNiveis(qint64 pedido, qint64 comprador, double compraMinimaComprador, double valorLiquido,
                             const QDate& inicio, const QDate& fim, const QDate& dataMovimento, double percComissao,
                             const QString& tipo, const QString& previsao);
    // Returns the sponsor of `membro` (0 when none) with its active and minimum-purchase flags.
    qint64 BuscaSupervisor(qint64 membro, const QDate& inicio, const QDate& fim, QString& ativo, QString& compraMinima);

private:
    // Whether the buyer reached its minimum purchase within the period (or has none); tells
    // the walk's observer.
    bool buyerQualification(qint64 pedido, qint64 comprador, double compraMinimaComprador, const QDate& inicio,
                            const QDate& fim);
    // BuscaSupervisor with the sponsor's minimum and what the sponsor bought.
    qint64 readSponsor(qint64 membro, const QDate& inicio, const QDate& fim, QString& ativo,
                       WalkObserver::MinimumPurchase& compra);

    DatabaseSession& m_session;
    RecordWriter* m_writer;
    WalkObserver* m_walkObserver = &WalkObserver::none();
    RunWindow& m_window;
    const Clock& m_clock;
    QSqlQuery Query1; // the level table, walked alongside the sponsor chain
    NamedStatement m_insert;
};
