// The ERP's rows as SQL.
#include "ErpRows.h"

#include <QStringList>

namespace ErpRows {

namespace {

// Turns row structs into SQL insert statements for test scripts. Each table's builder formats its
// rows as comma-separated values and passes them to insert(), which writes one statement ending in
// a line break, so that scripts can be made by plain concatenation. The overloads with separate
// arguments fill a struct and hand it to the struct version, which leaves the column order in one
// place. Quoting adds the two apostrophes and nothing else, so quoted texts are given without any
// of their own.
QString quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// "insert into <table> (<columns>) values (...), (...);"
QString insert(const char* table, const char* columns, const QStringList& values) {
    // The template holds the outermost parentheses and the separator the inner ones: "1, 2" and
    // "3, 4" become (1, 2), (3, 4). At least one row is needed, as an empty list would still write
    // an empty pair. The three texts go into one arg() call, so a percent sign in a value is not
    // taken for a placeholder.
    return QStringLiteral("insert into %1 (%2) values (%3);\n")
        .arg(QLatin1String(table), QLatin1String(columns), values.join(QStringLiteral("), (")));
}

} // namespace

QString groups(const QList<Group>& rows) {
    QStringList values;
    for (const Group& g : rows)
        values
            << QStringLiteral("%1, %2, %3").arg(QString::number(g.codigo), quoted(g.descricao), quoted(g.geracomissao));
    return insert("grupo", "codigo, descricao, geracomissao", values);
}

QString products(const QList<Product>& rows) {
    QStringList values;
    for (const Product& p : rows)
        values << QStringLiteral("%1, %2, %3")
                      .arg(QString::number(p.codigo), quoted(p.descricao), QString::number(p.grupo));
    return insert("produto", "codigo, descricao, grupo", values);
}

QString levels(const QList<Level>& rows) {
    QStringList values;
    // The percentage is placed without quotes, so "5" and "NULL" both work.
    for (const Level& l : rows)
        values << QStringLiteral("%1, %2, %3").arg(QString::number(l.nivel), l.percentual, QString::number(l.porValor));
    return insert("nivel_comissao", "nivel, percentual, comissaoporvalor", values);
}

QString graduations(const QList<Graduation>& rows) {
    QStringList values;
    for (const Graduation& g : rows)
        values << QStringLiteral("%1, %2, %3").arg(QString::number(g.codigo), quoted(g.descricao), g.percentual);
    return insert("graduacao_marketing", "codigo, descricao, percentual", values);
}

QString level(int nivel, const QString& percentual, int porValor) {
    return levels({{nivel, percentual, porValor}});
}

QString commissionProduct() {
    // The group comes first because the product refers to it by code 1.
    return groups({{1, QStringLiteral("comissiona"), QStringLiteral("S")}}) +
           products({{10, QStringLiteral("kit"), 1}});
}

QString members(const QList<Member>& rows) {
    QStringList values;
    for (const Member& m : rows) {
        // Code 11 without a name becomes "membro 11".
        const QString razao = m.razao.isEmpty() ? QStringLiteral("membro %1").arg(m.codigo) : m.razao;
        // The values must keep the order of the column list below. The sponsor goes into the
        // column `cliente`, which in this table is not the member's own code.
        values << QStringList{QString::number(m.codigo),
                              quoted(razao),
                              m.patrocinador,
                              m.ativo,
                              m.compraMinima,
                              m.graduacao}
                      .join(QStringLiteral(", "));
    }
    return insert("cliente", "codigo, razao, cliente, ativo, compra_minima, graduacao", values);
}

QString member(const Member& row) {
    return members({row});
}

QString member(int codigo, const QString& patrocinador, const QString& graduacao, const QString& ativo,
               const QString& minimo) {
    // `razao` is left out and so stays empty, which makes members() derive the name from the code.
    return member(Member{.codigo = codigo,
                         .patrocinador = patrocinador,
                         .ativo = ativo,
                         .compraMinima = minimo,
                         .graduacao = graduacao});
}

QString member(int codigo, int patrocinador, const QString& graduacao, const QString& ativo, const QString& minimo) {
    // Lets a sponsor be given as a plain number: 12 becomes the literal "12", and 0 puts the
    // member at the top.
    return member(codigo, QString::number(patrocinador), graduacao, ativo, minimo);
}

QString orderWithoutItems(const Order& row) {
    // `data` is written twice, for the order's date and its closing date, so the two cannot differ
    // here.
    return insert("pedido", "codigo, cliente, data, data_encerrado, status, perccomissao, tipomovimento, soma",
                  {QStringList{QString::number(row.codigo), QString::number(row.cliente), row.data, row.data,
                               quoted(row.status), row.perccomissao, row.tipomovimento, row.soma}
                       .join(QStringLiteral(", "))});
}

QString item(int pedido, int produto, const QString& total, const QString& juros) {
    return insert(
        "items_pedido", "pedido, produto, total, juroscheque",
        {QStringLiteral("%1, %2, %3, %4").arg(QString::number(pedido), QString::number(produto), total, juros)});
}

QString order(const Order& row) {
    // The item takes its order number from the same row, so the two statements stay linked
    // whatever code is given.
    return orderWithoutItems(row) + item(row.codigo, row.produto, row.total, row.juros);
}

QString order(int codigo, int cliente, const QString& total, const QString& perccomissao, const QString& soma,
              const QString& closedOn, const QString& juros) {
    // The struct expects an SQL literal but `closedOn` is a bare date, so it is quoted here:
    // 2024-03-15 becomes '2024-03-15'. For curdate() or NULL, use the struct version. Status,
    // movement type and product keep the struct's defaults.
    return order(Order{.codigo = codigo,
                       .cliente = cliente,
                       .data = quoted(closedOn),
                       .perccomissao = perccomissao,
                       .soma = soma,
                       .total = total,
                       .juros = juros});
}

QString purchase(int codigo, int cliente, const QString& soma, const QString& closedOn, const QString& status) {
    // Both NULLs are needed, because the struct would otherwise supply 50 and 1 and make this look
    // like an order that pays commission.
    return orderWithoutItems(Order{.codigo = codigo,
                                   .cliente = cliente,
                                   .data = quoted(closedOn),
                                   .status = status,
                                   .perccomissao = QStringLiteral("NULL"),
                                   .tipomovimento = QStringLiteral("NULL"),
                                   .soma = soma});
}

QString record(const Record& row) {
    // The thirteen values follow the column list one by one, so a new column has to be added at
    // the same place in both.
    return insert(
        "comissao_clie",
        "usuario, empresa, data, data_movimento, movimento, tipo, cliente, valor, comissao, percentual, "
        "status, previsao, nivel",
        {QStringList{QString::number(row.usuario), row.empresa, row.data, row.dataMovimento,
                     QString::number(row.movimento), quoted(row.tipo), QString::number(row.cliente), row.valor,
                     row.comissao, row.percentual, quoted(row.status), quoted(row.previsao), QString::number(row.nivel)}
             .join(QStringLiteral(", "))});
}

QString existing(int movimento, int cliente, const QString& tipo, const QString& status, const QString& empresa) {
    // The level stays at the default 1; a record on another level needs record() with `nivel` set.
    return record(
        Record{.empresa = empresa, .movimento = movimento, .tipo = tipo, .cliente = cliente, .status = status});
}

} // namespace ErpRows
