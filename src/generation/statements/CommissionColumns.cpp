// The one list of a commission record's columns.
#include "statements/CommissionColumns.h"

#include "database/QueryValues.h"

#include <QStringList>

namespace {
// Joins several lambdas into one callable, so that std::visit picks the one whose parameter
// matches the alternative held. The using declaration brings their call operators into one scope;
// without it the overloads would not compete and the call would be ambiguous.
template <class... Visitors> struct Overloaded : Visitors... { using Visitors::operator()...; };
} // namespace

// The kind follows from the type of the field's member pointer, so the two cannot disagree. The
// visitor must accept each alternative: a type added to Field stops this from compiling until it
// has a lambda here.
CommissionColumn::Kind CommissionColumn::kind() const {
    return std::visit(Overloaded{[](qint64 CommissionRecord::*) { return Kind::Code; },
                                 [](double CommissionRecord::*) { return Kind::Amount; },
                                 [](QDate CommissionRecord::*) { return Kind::Date; },
                                 [](QString CommissionRecord::*) { return Kind::Text; }},
                      field);
}

// One generic lambda serves the four types, since each is wrapped the same way. The variant holds
// a copy, so later changes to the record do not reach it.
QVariant CommissionColumn::value(const CommissionRecord& record) const {
    return std::visit([&](auto member) { return QVariant::fromValue(record.*member); }, field);
}

// Reading needs a different helper for each type, hence the separate lambdas. The query must
// already stand on a row, and `column` is the position in its select, not in commissionColumns().
void CommissionColumn::read(CommissionRecord& record, const QSqlQuery& query, int column) const {
    std::visit(Overloaded{[&](qint64 CommissionRecord::*member) { record.*member = codeAt(query, column); },
                          [&](double CommissionRecord::*member) { record.*member = numberAt(query, column); },
                          [&](QDate CommissionRecord::*member) { record.*member = dateAt(query, column); },
                          [&](QString CommissionRecord::*member) { record.*member = textAt(query, column); }},
               field);
}

// The list is built on the first call and lives until the program ends, so references and pointers
// into it stay valid. Its order is both the order commissionColumnList() selects and the order
// commissionRecordAt() reads.
const QList<CommissionColumn>& commissionColumns() {
    // `percentual` is bound as ":perc", as the ERP's other programs name it.
    static const QList<CommissionColumn> columns = {
        {QStringLiteral("empresa"), QStringLiteral("empresa"), &CommissionRecord::empresa},
        {QStringLiteral("usuario"), QStringLiteral("usuario"), &CommissionRecord::usuario},
        {QStringLiteral("data"), QStringLiteral("data"), &CommissionRecord::data},
        {QStringLiteral("data_movimento"), QStringLiteral("data_movimento"), &CommissionRecord::dataMovimento},
        {QStringLiteral("movimento"), QStringLiteral("movimento"), &CommissionRecord::movimento},
        {QStringLiteral("tipo"), QStringLiteral("tipo"), &CommissionRecord::tipo},
        {QStringLiteral("cliente"), QStringLiteral("cliente"), &CommissionRecord::cliente},
        {QStringLiteral("valor"), QStringLiteral("valor"), &CommissionRecord::valor},
        {QStringLiteral("comissao"), QStringLiteral("comissao"), &CommissionRecord::comissao},
        {QStringLiteral("percentual"), QStringLiteral("perc"), &CommissionRecord::percentual},
        {QStringLiteral("status"), QStringLiteral("status"), &CommissionRecord::status},
        {QStringLiteral("previsao"), QStringLiteral("previsao"), &CommissionRecord::previsao},
        {QStringLiteral("nivel"), QStringLiteral("nivel"), &CommissionRecord::nivel},
    };
    return columns;
}

// The match is exact and on the table's name, not the parameter: "percentual" finds its column,
// "perc" gives nullptr. The pointer leads into the shared list and is not the caller's to delete.
const CommissionColumn* commissionColumn(const QString& name) {
    for (const CommissionColumn& column : commissionColumns()) {
        if (column.name == name)
            return &column;
    }
    return nullptr;
}

QString commissionColumnList() {
    QStringList names;
    for (const CommissionColumn& column : commissionColumns())
        names << column.name;
    return names.join(QStringLiteral(", "));
}

// Positions run from 0 in list order: `empresa` is read from column 0 and `nivel` from column 12.
// A select may add columns after these, but one placed before them would shift each field to its
// neighbour's value.
CommissionRecord commissionRecordAt(const QSqlQuery& query) {
    CommissionRecord record;
    int index = 0;
    for (const CommissionColumn& column : commissionColumns())
        column.read(record, query, index++);
    return record;
}
