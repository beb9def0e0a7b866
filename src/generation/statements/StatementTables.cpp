// The schema the run's statements name, in one list.
#include "statements/StatementTables.h"

// Tables appear under their own names, not the statements' aliases: what is read through `clie` or
// `g` is listed under `cliente` or `graduacao_marketing`. Only `comissao_clie` sets the last
// value, so the others ask for SELECT alone. A column newly named in a statement has to be added
// here, or the set-up check will not look for it.
const QList<StatementTable>& statementTables() {
    static const QList<StatementTable> tables = {
        {QStringLiteral("pedido"),
         {"codigo", "cliente", "status", "data", "data_encerrado", "perccomissao", "tipomovimento", "soma",
          "forma_pagto", "condicao"}},
        {QStringLiteral("items_pedido"), {"pedido", "produto", "total", "juroscheque"}},
        {QStringLiteral("produto"), {"codigo", "grupo"}},
        {QStringLiteral("grupo"), {"codigo", "geracomissao"}},
        {QStringLiteral("cliente"), {"codigo", "razao", "cliente", "ativo", "compra_minima", "graduacao"}},
        {QStringLiteral("graduacao_marketing"), {"codigo", "descricao", "percentual"}},
        {QStringLiteral("nivel_comissao"), {"nivel", "percentual", "comissaoporvalor"}},
        {QStringLiteral("comissao_clie"),
         {"codigo", "empresa", "usuario", "data", "data_movimento", "movimento", "tipo", "cliente", "valor", "comissao",
          "percentual", "status", "previsao", "nivel"},
         true},
    };
    return tables;
}

// The order within `columns` is not the order an index must have. For `pedido`, an index on
// `cliente` and `data_encerrado` serves, while one on `status` alone does not: it is a compared
// column, but not a selective one. The last text is shown to the operator, hence its language.
const QList<StatementIndex>& statementIndexes() {
    static const QList<StatementIndex> indexes = {
        {QStringLiteral("cliente"), {"codigo"}, {"codigo"}, QStringLiteral("a busca do patrocinador")},
        {QStringLiteral("pedido"),
         {"cliente", "status", "data_encerrado"},
         {"cliente"},
         QStringLiteral("a soma das compras do membro no período")},
        {QStringLiteral("comissao_clie"),
         {"movimento", "cliente", "tipo", "status", "empresa"},
         {"movimento", "cliente"},
         QStringLiteral("a verificação de registro fechado")},
    };
    return indexes;
}
