// The values of a run's period that no record can be written with.
#include "statements/UnwritableValues.h"

#include "database/CheckedQuery.h"
#include "database/NumberColumn.h"
#include "statements/OrderStatement.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Infinite = std::numeric_limits<double>::infinity();

// A column of the record and the type it has.
struct Target {
    QString name;
    NumberColumn column;
};

Target target(const char* name, const NumberColumn& column) {
    // A type that could not be read counts as the ERP's usual money column.
    return {QStringLiteral("comissao_clie.") + QLatin1String(name),
            column.type() == NumberColumn::Type::Unknown ? NumberColumn::decimal(15, 2) : column};
}

// Written out in full up to the largest amounts a money column holds, with an exponent beyond.
QString numberText(double value) {
    return QString::number(value, std::fabs(value) < 1e16 ? 'f' : 'g', QLocale::FloatingPointShortest);
}

// "<subject>: <what> <value> (<detail>) não cabe na coluna …" when `into` cannot hold `value`;
// without the value when it is not a finite number. Empty when it holds it.
QString refusal(const QString& subject, const QString& what, double value, const QString& detail, const Target& into) {
    QString line = subject + QStringLiteral(": ") + what;
    if (std::isfinite(value)) {
        if (into.column.holds(value))
            return QString();
        line += u' ' + numberText(value);
    }
    if (!detail.isEmpty())
        line += QStringLiteral(" (") + detail + u')';
    if (!std::isfinite(value))
        return line + QStringLiteral(" não é um número finito");
    return line + QStringLiteral(" não cabe na coluna %1 (%2)").arg(into.name, into.column.description());
}

// Whether x·y ≥ limit for x, y ≥ 0, as an SQL condition that never multiplies past y.
QString productAtLeast(const QString& x, const QString& y, double limit) {
    const QString bound = QString::number(limit, 'g', 17);
    return QStringLiteral("((%1 <= 1 and %1 * %2 >= %3) or (%1 > 1 and %2 >= %3 / %1))").arg(x, y, bound);
}

struct Level {
    qint64 nivel = 0;
    double percentual = 0;
    bool porValor = false;
};

// The columns a record's amounts go into.
struct Targets {
    Target valor;
    Target comissao;
    Target percentual;
};

// The levels and graduations, which every record takes its percentage from.
struct Rates {
    QList<Level> levels;
    double largestGraduation = 0;
    double largestLevel = 0; // of the levels by percentage
};

// Reads the levels and graduations, with a line for each percentage or fixed amount the
// columns cannot hold.
Rates readRates(QSqlQuery& query, const Targets& into, QStringList& lines) {
    Rates rates;
    execChecked(query, QStringLiteral("select 0, nivel, percentual, comissaoporvalor from nivel_comissao union all "
                                      "select 1, codigo, percentual, 0 from graduacao_marketing order by 1, 2"));
    while (query.next()) {
        const qint64 code = query.value(1).toLongLong();
        const double percent = query.value(2).toDouble();
        if (query.value(0).toInt() == 0) {
            const Level level{code, percent, query.value(3).toInt() != 0};
            rates.levels << level;
            const QString subject = QStringLiteral("nivel_comissao nível %1").arg(code);
            lines << refusal(subject, QStringLiteral("percentual"), percent, QString(), into.percentual);
            if (level.porValor)
                lines << refusal(subject, QStringLiteral("o valor fixo"), percent, QStringLiteral("comissaoporvalor"),
                                 into.comissao);
        } else {
            rates.largestGraduation = std::max(rates.largestGraduation, percent);
            lines << refusal(QStringLiteral("graduacao_marketing %1").arg(code), QStringLiteral("percentual"), percent,
                             QString(), into.percentual);
        }
    }
    query.finish();
    for (const Level& level : std::as_const(rates.levels)) {
        if (!level.porValor)
            rates.largestLevel = std::max(rates.largestLevel, std::fabs(level.percentual));
    }
    return rates;
}

// Which orders may carry a value too large: the net value goes into valor and, times a
// graduation's percentage, into comissao; the base into valor and, times a level's, into
// comissao. The sums are compared apart, as their difference could overflow on the server:
// a difference at a limit has one of them at half of it at least, and so does a product,
// so half the limits keeps every order the exact test below may refuse, also one that only
// its rounding at the column's scale puts beyond.
QString suspectOrders(const BaseDate& base, qint64 movementType, const Rates& rates, const Targets& into) {
    auto limitBy = [&](double percent) {
        return percent > 0 ? into.comissao.column.largest() / percent * 100 : Infinite;
    };
    const double netLimit = std::min(into.valor.column.largest(), limitBy(rates.largestGraduation)) / 2;
    const double baseLimit = std::min(into.valor.column.largest(), limitBy(rates.largestLevel)) / 2;
    const QString items = QStringLiteral("abs(sum(i.total))");
    const QString interest = QStringLiteral("abs(sum(juroscheque))");
    const QString share = QStringLiteral("(abs(max(pedido.perccomissao)) / 100)");
    const QString net = QString::number(netLimit, 'g', 17);
    const QString closed = QStringLiteral("max(pedido.data_encerrado)");
    const QString notADate = QStringLiteral("(dayofmonth(%1) = 0 or month(%1) = 0)").arg(closed);
    return QStringLiteral("select pedido.codigo, cast(%1 as char), %2, coalesce(sum(i.total), 0), "
                          "coalesce(sum(juroscheque), 0), coalesce(max(pedido.perccomissao), 0) ")
               .arg(closed, notADate) +
           periodOrdersSource(base, movementType) +
           QStringLiteral(" group by pedido.codigo having coalesce(sum(i.total), 0) > "
                          "coalesce(sum(juroscheque), 0) and (%1 or %2 >= %3 or %4 >= %3 or %5 or %6) "
                          "order by pedido.codigo")
               .arg(notADate, items, net, interest, productAtLeast(share, items, baseLimit),
                    productAtLeast(share, interest, baseLimit));
}

// The lines of one suspect order (suspectOrders()'s row), by the run's own arithmetic
// (OrderWalk, LevelCommissions, GraduationBonus).
void checkOrder(const QSqlQuery& query, const Rates& rates, const Targets& into, QStringList& lines) {
    const QString subject = QStringLiteral("pedido %1").arg(query.value(0).toLongLong());
    if (query.value(2).toInt() != 0)
        lines << subject + QStringLiteral(": data_encerrado %1 não é uma data").arg(query.value(1).toString());
    const double netValue = query.value(3).toDouble() - query.value(4).toDouble();
    const double perccomissao = query.value(5).toDouble();
    lines << refusal(subject, QStringLiteral("o valor líquido"), netValue,
                     QStringLiteral("itens menos juros, de items_pedido.total e juroscheque"), into.valor);
    const double commissionBase = perccomissao * netValue / 100;
    if (!(commissionBase <= 0)) {
        lines << refusal(subject, QStringLiteral("a base da comissão"), commissionBase,
                         QStringLiteral("pedido.perccomissao %1 % do valor líquido %2")
                             .arg(numberText(perccomissao), numberText(netValue)),
                         into.valor);
        for (const Level& level : rates.levels) {
            if (level.porValor || !std::isfinite(commissionBase))
                continue;
            const QString line = refusal(subject, QStringLiteral("no nível %1, a comissão").arg(level.nivel),
                                         commissionBase * level.percentual / 100,
                                         QStringLiteral("nivel_comissao.percentual %1 % da base %2")
                                             .arg(numberText(level.percentual), numberText(commissionBase)),
                                         into.comissao);
            if (!line.isEmpty()) {
                lines << line;
                break;
            }
        }
    }
    if (rates.largestGraduation > 0 && std::isfinite(netValue))
        lines << refusal(subject, QStringLiteral("a bonificação de graduação"),
                         netValue * rates.largestGraduation / 100,
                         QStringLiteral("até graduacao_marketing.percentual %1 % do valor líquido %2")
                             .arg(numberText(rates.largestGraduation), numberText(netValue)),
                         into.comissao);
}

} // namespace

QStringList UnwritableValues::find(QSqlDatabase& db, const BaseDate& base, qint64 movementType,
                                   const StoredAmounts& amounts) {
    const Targets into{target("valor", amounts.valor()), target("comissao", amounts.comissao()),
                       target("percentual", amounts.percentual())};
    QStringList lines;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const Rates rates = readRates(query, into, lines);
    execChecked(query, suspectOrders(base, movementType, rates, into));
    while (query.next())
        checkOrder(query, rates, into, lines);
    lines.removeAll(QString());
    if (lines.size() > MostLines) {
        const qsizetype more = lines.size() - MostLines;
        lines.resize(MostLines);
        lines << QStringLiteral("… e mais %1").arg(more);
    }
    return lines;
}
