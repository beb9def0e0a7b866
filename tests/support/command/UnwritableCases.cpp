// The periods with values no record can be written with.
#include "UnwritableCases.h"

#include <QDate>

// Supplies the SQL for a one-order period and a list of cases that each change it. A case's script
// runs after the network's: it first fixes the column types, then updates order 7, level 1 or
// member 2 by key, so those rows must exist. The expected lines quote the resulting amounts word
// for word, so a changed figure in the network or in a script has to be carried through to them.
QString unwritableNetwork() {
    // cliente.cliente holds the member above: 3 points to 2, 2 to 1, and 1 to 0, which is no row
    // here. Only level 1 exists, so the commission is 100 x 100 % x 10 % = 10, and the amounts in
    // the cases follow the same steps. curdate() keeps the order in the current month.
    return QStringLiteral("insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (1, 10, 0);\n"
                          "insert into grupo (codigo, geracomissao) values (1, 'S');\n"
                          "insert into produto (codigo, grupo) values (10, 1);\n"
                          "insert into cliente (codigo, cliente) values (1, 0), (2, 1), (3, 2);\n"
                          "insert into pedido (codigo, cliente, data_encerrado, status, perccomissao) "
                          "values (7, 3, curdate(), 'F', 100);\n"
                          "insert into items_pedido (pedido, produto, total) values (7, 10, 100);\n");
}

// A case that lists lines expects run status 5, and one that lists none expects 0. The script and
// the lines of a case are built from the same pieces, so they have to be changed together.
QList<UnwritableCase> unwritableCases() {
    // The server's month, as the period's condition reads it; the client's clock may only
    // differ from the server's around midnight, which the tests do not run at.
    const QString dayZero = QDate::currentDate().toString(QStringLiteral("yyyy-MM")) + QStringLiteral("-00");
    // The column types a case's lines name and its values need, whatever the schema the test
    // runs on has: the sources as scripts/erp_schema.sql has them, the record's as the case says.
    const QString sources = QStringLiteral("alter table pedido modify perccomissao decimal(9,4);\n"
                                           "alter table nivel_comissao modify percentual decimal(15,4);\n"
                                           "alter table graduacao_marketing modify percentual decimal(9,4);\n");
    // With all three record columns DOUBLE, only a non-finite amount fails: 1e300 x 1e300 / 100
    // overflows a double. Other cases then narrow a single column, so just that one is named:
    // decimal(7,4) ends at 999.9999, below 1000, and decimal(9,2) at 9999999.99, below 100000000.
    const QString doubles = sources + QStringLiteral("alter table comissao_clie modify valor double, modify comissao "
                                                     "double, modify percentual double;\n");
    // DECIMAL(15,2) has thirteen digits before the point. A net value of 5e12 fits and is not
    // listed, but the base 5e12 x 9000 / 100 = 4.5e14 and the commission of 10 %, 4.5e13, do not,
    // hence two lines. At 1e300 the net value fails as well, hence three. percentual stays DOUBLE,
    // so it is not named.
    const QString money = sources + QStringLiteral("alter table comissao_clie modify valor decimal(15,2), modify "
                                                   "comissao decimal(15,2), modify percentual double;\n");
    // The net value is the items' total less juroscheque. In the day 0 case with juroscheque 100
    // it is 100 - 100 = 0, not positive, so that order is passed over and no line is expected.
    const QString net = QStringLiteral("itens menos juros, de items_pedido.total e juroscheque");
    // clang-format off
    return {
        {QStringLiteral("nothing unwritable: nothing listed, the run pays"), doubles, {}, 0},
        // A server without NO_ZERO_IN_DATE keeps such a date; the test's session leaves that
        // mode out for the update, whatever the server's is.
        {QStringLiteral("closed on day 0 of the month"),
         doubles + "set session sql_mode = '';\nupdate pedido set data_encerrado = '" + dayZero +
             "' where codigo = 7;\nset session sql_mode = default;\n",
         {"pedido 7: data_encerrado " + dayZero + " não é uma data"}, 5},
        {QStringLiteral("day 0, but no positive value: a run passes it over"),
         doubles + "set session sql_mode = '';\nupdate pedido set data_encerrado = '" + dayZero +
             "' where codigo = 7;\nset session sql_mode = default;\n"
             "update items_pedido set juroscheque = 100 where pedido = 7;\n",
         {}, 0},
        {QStringLiteral("an item of 1e300 in a DOUBLE column, money columns DECIMAL(15,2)"),
         money + "alter table items_pedido modify total double;\nupdate items_pedido set total = 1e300 where pedido = 7;\n",
         {"pedido 7: o valor líquido 1e+300 (" + net + ") não cabe na coluna comissao_clie.valor (DECIMAL(15,2))",
          "pedido 7: a base da comissão 1e+300 (pedido.perccomissao 100 % do valor líquido 1e+300) não cabe na "
          "coluna comissao_clie.valor (DECIMAL(15,2))",
          "pedido 7: no nível 1, a comissão 1e+299 (nivel_comissao.percentual 10 % da base 1e+300) não cabe na "
          "coluna comissao_clie.comissao (DECIMAL(15,2))"},
         5},
        {QStringLiteral("perccomissao and an item of 1e300: the base is no finite number"),
         doubles + "alter table items_pedido modify total double;\nalter table pedido modify perccomissao double;\n"
             "update items_pedido set total = 1e300 where pedido = 7;\n"
             "update pedido set perccomissao = 1e300 where codigo = 7;\n",
         {"pedido 7: a base da comissão (pedido.perccomissao 1e+300 % do valor líquido 1e+300) não é um número "
          "finito"},
         5},
        // The ERP's own types hold each value; the run's arithmetic takes them past the column.
        {QStringLiteral("perccomissao 9000 on 5e12: base and commission past DECIMAL(15,2)"),
         money + "update items_pedido set total = 5000000000000 where pedido = 7;\n"
             "update pedido set perccomissao = 9000 where codigo = 7;\n",
         {"pedido 7: a base da comissão 450000000000000 (pedido.perccomissao 9000 % do valor líquido 5000000000000) "
          "não cabe na coluna comissao_clie.valor (DECIMAL(15,2))",
          "pedido 7: no nível 1, a comissão 45000000000000 (nivel_comissao.percentual 10 % da base 450000000000000) "
          "não cabe na coluna comissao_clie.comissao (DECIMAL(15,2))"},
         5},
        {QStringLiteral("a level's percentage past comissao_clie.percentual"),
         doubles + "alter table comissao_clie modify percentual decimal(7,4);\n"
             "update nivel_comissao set percentual = 1000 where nivel = 1;\n",
         {"nivel_comissao nível 1: percentual 1000 não cabe na coluna comissao_clie.percentual (DECIMAL(7,4))"}, 5},
        {QStringLiteral("a level's fixed amount past comissao_clie.comissao"),
         doubles + "alter table comissao_clie modify comissao decimal(9,2);\n"
             "update nivel_comissao set percentual = 100000000, comissaoporvalor = 1 where nivel = 1;\n",
         {"nivel_comissao nível 1: o valor fixo 100000000 (comissaoporvalor) não cabe na coluna "
          "comissao_clie.comissao (DECIMAL(9,2))"},
         5},
        {QStringLiteral("a graduation's percentage past comissao_clie.percentual"),
         doubles + "alter table comissao_clie modify percentual decimal(7,4);\n"
             "insert into graduacao_marketing (codigo, descricao, percentual) values (1, 'Ouro', 1000);\n"
             "update cliente set graduacao = 1 where codigo = 2;\n",
         {"graduacao_marketing 1: percentual 1000 não cabe na coluna comissao_clie.percentual (DECIMAL(7,4))"}, 5},
    };
    // clang-format on
}
