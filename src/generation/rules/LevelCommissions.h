// Level commissions up the buyer's sponsor chain ("PEDIDO"), one member per row of the
// level table, and the lookup of a member's sponsor with the sponsor's qualification. The
// walk reads its facts from the route's source and writes through the route's writer.
#pragma once

#include "rules/Order.h"
#include "rules/WalkObserver.h"

#include <QDate>
#include <QString>

struct WalkRoute;

class LevelCommissions {
public:
    explicit LevelCommissions(WalkRoute& route);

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
    // A paid step whose member has a closed record of the kind for the order (or whose check
    // failed) is not paid after all.
    void checkClosedRecord(qint64 pedido, const QString& tipo, WalkObserver::LevelStep& step);
    // The step's record: told, then written in place of the member's open records.
    void payStep(qint64 pedido, double base, const QDate& dataMovimento, const QString& tipo, const QString& previsao,
                 WalkObserver::LevelStep& step);
    // BuscaSupervisor with the sponsor's minimum and what the sponsor bought.
    qint64 readSponsor(qint64 membro, const QDate& inicio, const QDate& fim, QString& ativo, MinimumPurchase& compra);

    WalkRoute& m_route;
};
