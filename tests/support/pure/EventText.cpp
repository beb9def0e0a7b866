// Amounts, yes and no, and records as the event logs write them.
#include "EventText.h"

#include <QLocale>
#include <QStringList>

// Turns values into the text that log lines are compared by; recordLine passes its three amounts
// through amountText, and nothing here keeps state.
QString yesNoText(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString amountText(double value) {
    // Rounding is not hidden: 0.1 gives "0.1", while the sum 0.1 + 0.2 gives
    // "0.30000000000000004".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString recordLine(const CommissionRecord& r) {
    // Column order is part of the compared text, so moving one changes every line.
    return QStringList{QString::number(r.empresa),
                       QString::number(r.usuario),
                       r.data.toString(Qt::ISODate),
                       r.dataMovimento.toString(Qt::ISODate),
                       QString::number(r.movimento),
                       r.tipo,
                       QString::number(r.cliente),
                       amountText(r.valor),
                       amountText(r.comissao),
                       amountText(r.percentual),
                       r.status,
                       r.previsao,
                       QString::number(r.nivel)}
        .join('|');
}
