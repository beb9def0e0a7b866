// The scripts of the batched-against-step-by-step tests.
#include "BatchScript.h"

using namespace ErpRows;

namespace BatchScript {

// Puts together the SQL text of small networks from ErpRows' builders. The functions only return
// strings, so a test joins the catalogue, levels, members and orders it needs into one script.
const QDate Today(2024, 3, 20);
const QDate RunStart(2024, 3, 1);

// Built during static initialisation, so a global constant in another source file must not be made
// from it.
const QString Catalogue =
    commissionProduct() + graduations({{2, QStringLiteral("dois"), QStringLiteral("2")},
                                       {5, QStringLiteral("cinco"), QStringLiteral("5")},
                                       {7, QStringLiteral("sem percentual"), QStringLiteral("NULL")},
                                       {8, QStringLiteral("oito"), QStringLiteral("8")}});

const QString Levels = level(1, "5") + level(2, "3") + level(3, "1");

QString chain(const QList<int>& codes, int top, const QString& graduacao, const QHash<int, QString>& graduations) {
    QString script;
    // Codes 11, 12 under top 13 give 11 sponsored by 12 and 12 by 13. The row of `top` itself is
    // not written; the caller adds it, or passes 0.
    for (qsizetype i = 0; i < codes.size(); ++i)
        script += member(codes[i], i + 1 < codes.size() ? codes[i + 1] : top, graduations.value(codes[i], graduacao));
    return script;
}

QList<int> codesFrom(int first, int count) {
    QList<int> codes;
    for (int i = 0; i < count; ++i)
        codes << first + i;
    return codes;
}

QString chainOfThree() {
    return member(100, 11) + member(11, 12, "2") + member(12, 13, "5") + member(13, 0, "8");
}

QString fiveOrders() {
    QString script;
    for (int codigo = 1; codigo <= 5; ++codigo)
        script += order(codigo, 100, QString::number(100 * codigo));
    return script;
}

} // namespace BatchScript
