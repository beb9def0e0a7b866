// Writing a member's new open record in place of its earlier open one.
#include "CommissionGenerator.h"

#include "Errors.h"

#include <QSqlDriver>
#include <QSqlError>

// The removal of the member's open record and the insert of its new one run as one
// transaction: a failing insert rolls the removal back, so the member keeps its earlier
// record instead of losing it, and a removal that failed writes nothing, so no second open
// record appears beside the one that could not be removed.
void CommissionGenerator::replaceOpenRecord(const std::function<bool()>& removeOpen, NamedStatement& insert,
                                            const CommissionRecord& record) {
    if (!con.transaction())
        throw DatabaseError::from(con.lastError());
    try {
        if (!removeOpen()) {
            con.rollback();
            return;
        }
        insert.bindValue(QStringLiteral("empresa"), record.empresa);
        insert.bindValue(QStringLiteral("usuario"), record.usuario);
        insert.bindValue(QStringLiteral("data"), record.data);
        insert.bindValue(QStringLiteral("data_movimento"), record.dataMovimento);
        insert.bindValue(QStringLiteral("movimento"), record.movimento);
        insert.bindValue(QStringLiteral("tipo"), record.tipo);
        insert.bindValue(QStringLiteral("cliente"), record.cliente);
        insert.bindValue(QStringLiteral("valor"), record.valor);
        insert.bindValue(QStringLiteral("comissao"), record.comissao);
        insert.bindValue(QStringLiteral("perc"), record.percentual);
        insert.bindValue(QStringLiteral("status"), record.status);
        insert.bindValue(QStringLiteral("previsao"), record.previsao);
        insert.bindValue(QStringLiteral("nivel"), record.nivel);
        Query2.finish();
        exec(Query2, insert.sql(*con.driver()));
        if (!con.commit())
            throw DatabaseError::from(con.lastError());
    } catch (...) {
        con.rollback();
        throw;
    }
}
