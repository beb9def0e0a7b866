// Scripts of small ERPs for the tests that set a run by batches beside a step-by-step one
// (tst_batchwalk, tst_batchwrites): the catalogue, levels, members, orders, purchases and
// earlier records, each as SQL the test database loads.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace BatchScript {

// The run's date, and the start of the period every order falls in (closed 2024-03-15).
extern const QDate Today;
extern const QDate RunStart;

// One commission product; graduations of 2, 5 and 8 % and one without a percentage (7).
extern const QString Catalogue;
QString level(int nivel, const QString& percentual, int porValor = 0);
// Levels of 5, 3 and 1 %.
extern const QString Levels;

// `patrocinador`, `graduacao`, `ativo` and `minimo` are SQL literals, so NULL can be given.
QString member(int codigo, const QString& patrocinador, const QString& graduacao = QStringLiteral("NULL"),
               const QString& ativo = QStringLiteral("'S'"), const QString& minimo = QStringLiteral("0"));
QString member(int codigo, int patrocinador, const QString& graduacao = QStringLiteral("NULL"),
               const QString& ativo = QStringLiteral("'S'"), const QString& minimo = QStringLiteral("0"));
// `codes` each sponsored by the next, the last by `top`, all with graduation `graduacao`
// unless `graduations` names another for a code.
QString chain(const QList<int>& codes, int top, const QString& graduacao, const QHash<int, QString>& graduations = {});
QList<int> codesFrom(int first, int count);

// A closed order with one commission item: its net value is `total` − `juros`; `soma`
// counts towards its buyer's minimum purchase on `closedOn`.
QString order(int codigo, int cliente, const QString& total = QStringLiteral("1000"),
              const QString& perccomissao = QStringLiteral("50"), const QString& soma = QStringLiteral("0"),
              const QString& closedOn = QStringLiteral("2024-03-15"), const QString& juros = QStringLiteral("NULL"));
// An order without commission items: never walked, but its `soma` counts towards its
// client's minimum purchase when it is closed ("F").
QString purchase(int codigo, int cliente, const QString& soma, const QString& closedOn,
                 const QString& status = QStringLiteral("F"));
// A record an earlier run (or the ERP) left; `empresa` is an SQL literal.
QString existing(int movimento, int cliente, const QString& tipo, const QString& status,
                 const QString& empresa = QStringLiteral("1"));

// The buyer 100 under 11 → 12 → 13, graduated 2, 5 and 8 %.
QString chainOfThree();
// Orders 1 to 5 of buyer 100, of 100 to 500.
QString fiveOrders();

} // namespace BatchScript
