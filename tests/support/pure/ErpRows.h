// The ERP's rows as the SQL that inserts them, for the tests' scripts: groups and products,
// the level and graduation tables, members, orders with their items and commission records.
// Every value a caller gives as an "SQL literal" goes into the statement as it stands, so that
// NULL, curdate() or an expression can be given; the others are quoted or written as numbers
// here. Each builder's defaults are the ones most tests share.
#pragma once

#include <QList>
#include <QString>

namespace ErpRows {

struct Group {
    int codigo = 1;
    QString descricao;
    QString geracomissao = QStringLiteral("S");
};
struct Product {
    int codigo = 10;
    QString descricao;
    int grupo = 1;
};
struct Level {
    int nivel = 1;
    QString percentual; // SQL literal
    int porValor = 0;   // comissaoporvalor 1: a fixed amount
};
struct Graduation {
    int codigo = 0;
    QString descricao;
    QString percentual; // SQL literal: NULL for a graduation without a percentage
};

// One statement for all rows of each table.
QString groups(const QList<Group>& rows);
QString products(const QList<Product>& rows);
QString levels(const QList<Level>& rows);
QString graduations(const QList<Graduation>& rows);
QString level(int nivel, const QString& percentual, int porValor = 0);

// The commission group 1 ('comissiona') and its product 10 ('kit').
QString commissionProduct();

struct Member {
    int codigo = 0;
    QString razao;                              // empty: "membro <codigo>"
    QString patrocinador = QStringLiteral("0"); // SQL literal; 0 or NULL at the top
    QString ativo = QStringLiteral("'S'");      // SQL literal
    QString compraMinima = QStringLiteral("0"); // SQL literal
    QString graduacao = QStringLiteral("NULL"); // SQL literal
};
QString member(const Member& row);
// One statement for all of them.
QString members(const QList<Member>& rows);
// A member named "membro <codigo>"; `patrocinador`, `graduacao`, `ativo` and `minimo` are SQL literals.
QString member(int codigo, const QString& patrocinador, const QString& graduacao = QStringLiteral("NULL"),
               const QString& ativo = QStringLiteral("'S'"), const QString& minimo = QStringLiteral("0"));
QString member(int codigo, int patrocinador, const QString& graduacao = QStringLiteral("NULL"),
               const QString& ativo = QStringLiteral("'S'"), const QString& minimo = QStringLiteral("0"));

// An order (pedido) closed on the day it was made, and its one item.
struct Order {
    int codigo = 1;
    int cliente = 100;
    QString data = QStringLiteral("'2024-03-15'"); // SQL literal: data and data_encerrado
    QString status = QStringLiteral("F");
    QString perccomissao = QStringLiteral("50"); // SQL literal
    QString tipomovimento = QStringLiteral("1"); // SQL literal
    QString soma = QStringLiteral("0");          // SQL literal: counts towards the minimum purchase
    int produto = 10;
    QString total = QStringLiteral("1000"); // SQL literal
    QString juros = QStringLiteral("NULL"); // SQL literal: juroscheque
};
// The order and its item.
QString order(const Order& row);
// The order alone: its items are the caller's (item()).
QString orderWithoutItems(const Order& row);
// `total` and `juros` are SQL literals.
QString item(int pedido, int produto, const QString& total, const QString& juros = QStringLiteral("NULL"));

// A closed order with one item of product 10: its net value is `total` − `juros`; `soma`
// counts towards its buyer's minimum purchase on `closedOn` (a date, 'yyyy-MM-dd').
QString order(int codigo, int cliente, const QString& total = QStringLiteral("1000"),
              const QString& perccomissao = QStringLiteral("50"), const QString& soma = QStringLiteral("0"),
              const QString& closedOn = QStringLiteral("2024-03-15"), const QString& juros = QStringLiteral("NULL"));
// An order without items, movement type or percentage: never walked, but its `soma` counts
// towards its client's minimum purchase when it is closed ("F").
QString purchase(int codigo, int cliente, const QString& soma, const QString& closedOn,
                 const QString& status = QStringLiteral("F"));

// A commission record (comissao_clie), as an earlier run or the ERP left it.
struct Record {
    int usuario = 37;
    QString empresa = QStringLiteral("1");                  // SQL literal
    QString data = QStringLiteral("'2024-03-16'");          // SQL literal
    QString dataMovimento = QStringLiteral("'2024-03-15'"); // SQL literal
    int movimento = 1;
    QString tipo = QStringLiteral("PEDIDO");
    int cliente = 0;
    QString valor = QStringLiteral("1");      // SQL literal
    QString comissao = QStringLiteral("9.5"); // SQL literal
    QString percentual = QStringLiteral("9"); // SQL literal
    QString status = QStringLiteral("A");
    QString previsao = QStringLiteral("S");
    int nivel = 1;
};
QString record(const Record& row);
// A record of 9.5 on `movimento` for `cliente`, of the record's defaults; `empresa` is an SQL literal.
QString existing(int movimento, int cliente, const QString& tipo, const QString& status,
                 const QString& empresa = QStringLiteral("1"));

} // namespace ErpRows
