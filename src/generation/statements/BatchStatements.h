// The statements that read a batch of orders' facts together. Each keeps the comparisons the
// step-by-step statements make in SQL (the status and kind constants under the table's
// collation, the closing days as date literals); codes are written in decimal.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The members of the sponsor chains that start at `starts`, climbed at most `depth` sponsors
// up, each with the columns BatchReader reads: `membro` (the code climbed to), and from its
// row, when it has one, `codigo`, `ativo`, `compra_minima`, `cliente` (its sponsor),
// `graduacao` (its graduation's code, when that has a row), `descgraduacao` and `percentual`.
// Only integer codes are carried up the recursion; a code climbed to without a row comes back
// with a NULL `codigo`.
QString chainMembersStatement(const QList<qint64>& starts, int depth);

// The closed records of `tipo` of the orders `movimentos`, of every company: `empresa`,
// `movimento`, `cliente`, `codigo`.
QString closedRecordsOfOrdersStatement(const QList<qint64>& movimentos, const QString& tipo);
// The closed bonuses of the orders `movimentos` of every company: the key's columns only, as
// the step-by-step check reads them (closedBonusCheck()).
QString closedBonusesOfOrdersStatement(const QList<qint64>& movimentos);

// What members bought, closed within a window: one select per window, each summing the
// window's members' closed orders as the step-by-step statements do; columns `janela` (the
// window's index in `windows`), `cliente` and `total`.
struct PurchaseWindow {
    QDate inicio;
    QDate fim;
    QList<qint64> clientes;
};
QString purchasesStatement(const QList<PurchaseWindow>& windows);

// The server's version text and the largest packet it takes.
QString serverLimitsStatement();
