// The scripts of the batched-against-step-by-step tests.
#include "BatchScript.h"

namespace BatchScript {

// Builds SQL scripts as plain strings and leaves running them to the caller. Each row builder
// returns insert statements that end in a newline, so scripts join with + and split again line by
// line. chain, chainOfThree and fiveOrders are such joins over member and order. Catalogue belongs
// in the same load, because order's items name its product 10 and chainOfThree its graduations 2,
// 5 and 8.
const QDate Today(2024, 3, 20);
const QDate RunStart(2024, 3, 1);

const QString Catalogue = QStringLiteral(
    "insert into grupo (codigo, descricao, geracomissao) values (1, 'comissiona', 'S');\n"
    "insert into produto (codigo, descricao, grupo) values (10, 'kit', 1);\n"
    "insert into graduacao_marketing (codigo, descricao, percentual) values (2, 'dois', 2), (5, 'cinco', 5), "
    "(7, 'sem percentual', NULL), (8, 'oito', 8);\n");

QString level(int nivel, const QString& percentual, int porValor) {
    return QStringLiteral("insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (%1, %2, %3);\n")
        .arg(nivel)
        .arg(percentual)
        .arg(porValor);
}

// Built by calls when the program starts, so a global of another source file must not be
// initialised from it: the order between files is not fixed.
const QString Levels = level(1, "5") + level(2, "3") + level(3, "1");

QString member(int codigo, const QString& patrocinador, const QString& graduacao, const QString& ativo,
               const QString& minimo) {
    // The markers stand in column order, not argument order: graduacao is %3 yet comes last. The
    // four texts go in with a single arg call, so a % sign inside one is not taken for a marker.
    return QStringLiteral("insert into cliente (codigo, razao, cliente, ativo, compra_minima, graduacao) "
                          "values (%1, 'membro %1', %2, %4, %5, %3);\n")
        .arg(codigo)
        .arg(patrocinador, graduacao, ativo, minimo);
}

QString member(int codigo, int patrocinador, const QString& graduacao, const QString& ativo, const QString& minimo) {
    return member(codigo, QString::number(patrocinador), graduacao, ativo, minimo);
}

// With codes 100, 11, 12 and top 0, 100 gets sponsor 11, 11 gets 12 and 12 gets 0. An empty list
// gives an empty script.
QString chain(const QList<int>& codes, int top, const QString& graduacao, const QHash<int, QString>& graduations) {
    QString script;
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

QString order(int codigo, int cliente, const QString& total, const QString& perccomissao, const QString& soma,
              const QString& closedOn, const QString& juros) {
    // The first arg fills %1 in both statements, which ties the item to its order. closedOn serves
    // as opening and closing date alike.
    return QStringLiteral("insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, "
                          "tipomovimento, soma) values (%1, %2, '%6', '%6', 'F', %3, 1, %4);\n"
                          "insert into items_pedido (pedido, produto, total, juroscheque) values (%1, 10, %5, %7);\n")
        .arg(codigo)
        .arg(cliente)
        .arg(perccomissao, soma, total, closedOn, juros);
}

QString purchase(int codigo, int cliente, const QString& soma, const QString& closedOn, const QString& status) {
    return QStringLiteral("insert into pedido (codigo, cliente, data, data_encerrado, status, soma) "
                          "values (%1, %2, '%4', '%4', '%5', %3);\n")
        .arg(codigo)
        .arg(cliente)
        .arg(soma, closedOn, status);
}

QString existing(int movimento, int cliente, const QString& tipo, const QString& status, const QString& empresa) {
    // A comissao of 9.5 does not follow from valor 1 at percentual 9, so a row left untouched can
    // be told from a calculated one.
    return QStringLiteral("insert into comissao_clie (usuario, empresa, data, data_movimento, movimento, tipo, "
                          "cliente, valor, comissao, percentual, status, previsao, nivel) values (37, %1, "
                          "'2024-03-16', '2024-03-15', %2, '%3', %4, 1, 9.5, 9, '%5', 'S', 1);\n")
        .arg(empresa)
        .arg(movimento)
        .arg(tipo)
        .arg(cliente)
        .arg(status);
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
