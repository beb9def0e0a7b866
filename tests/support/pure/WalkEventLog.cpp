// The walks' decisions, written down.
#include "WalkEventLog.h"

#include "EventText.h"

namespace {
// Appends one line of text per observer call to lines, in the order the walks make the calls, so
// the list can be compared by position. Each line opens with the order code, which ties the steps
// of one order together. Amounts and flags go through the shared text functions, and purchaseText
// gives buyers and level members the same purchase wording.
QString purchaseText(const WalkObserver::MinimumPurchase& compra) {
    return QStringLiteral("bought %1 of %2 %3")
        .arg(amountText(compra.bought), amountText(compra.minimum), yesNoText(compra.reached));
}
} // namespace

void WalkEventLog::orderTaken(const Order& o) {
    // Each arg call fills the lowest markers left: three codes take %1 to %3, then seven texts
    // take %4 to %10 in one pass. A new value must keep that order.
    lines << QStringLiteral("order %1 buyer %2 sponsor %3 valor %4 juros %5 net %6 perc %7 minimum %8 closed %9 "
                            "paid %10")
                 .arg(o.pedido)
                 .arg(o.comprador)
                 .arg(o.patrocinador)
                 .arg(amountText(o.valor), amountText(o.juros), amountText(o.valorLiquido), amountText(o.percComissao),
                      amountText(o.compraMinima), o.encerrado.toString(Qt::ISODate), yesNoText(o.paid));
}

void WalkEventLog::levelBase(qint64 pedido, double base) {
    lines << QStringLiteral("order %1 level base %2").arg(pedido).arg(amountText(base));
}

void WalkEventLog::buyerQualified(qint64 pedido, qint64 comprador, const MinimumPurchase& compra, bool read) {
    // The purchase text fills one marker, giving for example "order 7 buyer 100 bought 150 of 100
    // yes read no".
    lines << QStringLiteral("order %1 buyer %2 %3 read %4")
                 .arg(pedido)
                 .arg(comprador)
                 .arg(purchaseText(compra), yesNoText(read));
}

void WalkEventLog::levelStepTaken(qint64 pedido, const LevelStep& s) {
    // The quotes keep an empty ativo visible as ''.
    lines << QStringLiteral("order %1 level row %2 nivel %3 perc %4 by value %5 member %6 ativo '%7' %8 decision %9 "
                            "commission %10")
                 .arg(pedido)
                 .arg(s.row)
                 .arg(s.nivel)
                 .arg(amountText(s.percentual), yesNoText(s.porValor))
                 .arg(s.membro)
                 .arg(s.ativo, purchaseText(s.compra))
                 .arg(int(s.decision))
                 .arg(amountText(s.comissao));
}

void WalkEventLog::levelWalkEnded(qint64 pedido, LevelWalkEnd end) {
    // The end is written as its enumerator's number, so reordering the enum changes the text.
    lines << QStringLiteral("order %1 level walk ended %2").arg(pedido).arg(int(end));
}

void WalkEventLog::bonusStepTaken(qint64 pedido, const BonusStep& s) {
    // Markers follow argument order here too: the four amounts take %4 to %7 and the decision %8.
    lines << QStringLiteral("order %1 bonus member %2 graduation '%3' perc %4 highest below %5 difference %6 "
                            "commission %7 decision %8")
                 .arg(pedido)
                 .arg(s.membro)
                 .arg(s.graduacao, amountText(s.percentual), amountText(s.highestBelow), amountText(s.diferenca),
                      amountText(s.comissao))
                 .arg(int(s.decision));
}

void WalkEventLog::bonusWalkEnded(qint64 pedido, BonusWalkEnd end, qint64 membro) {
    lines << QStringLiteral("order %1 bonus walk ended %2 next %3").arg(pedido).arg(int(end)).arg(membro);
}
