// An order of the period as the run reads it, and the minimum-purchase test the level walk
// makes of its buyer and of each sponsor: what the period's statement, the walks, their sources
// and their watchers all speak of.
#pragma once

#include <QDate>
#include <QtGlobal>

// An order of the period as the run read it.
struct Order {
    qint64 pedido = 0;
    qint64 comprador = 0;
    qint64 patrocinador = 0; // the buyer's sponsor as read with the order: where the bonus walk starts
    double valor = 0;        // the commission items' total
    double juros = 0;        // their interest
    double valorLiquido = 0; // valor - juros
    double percComissao = 0; // the order's commission percentage
    double compraMinima = 0; // the buyer's minimum purchase as read with the order
    QDate encerrado;         // the closing day: the window of both minimum-purchase tests
    bool paid = false;       // net value above 0: both walks run
};

// A minimum purchase against what the member bought, closed within the window.
struct MinimumPurchase {
    double minimum = 0;
    double bought = 0;
    bool reached = false; // no minimum (0 or less), or bought at least the minimum
};
