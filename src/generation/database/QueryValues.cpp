// Result columns read with NULL as 0 or empty text, whatever type the driver hands back.
#include "database/QueryValues.h"

#include <QSqlRecord>
#include <QVariant>
#include <cmath>

int columnIndex(const QSqlQuery& query, const QString& name) {
    return query.record().indexOf(name);
}

static QVariant valueAt(const QSqlQuery& query, int column) {
    if (column < 0 || !query.isValid())
        return {};
    return query.value(column);
}

double numberAt(const QSqlQuery& query, int column) {
    const QVariant value = valueAt(query, column);
    if (value.isNull())
        return 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : 0;
}

qint64 codeAt(const QSqlQuery& query, int column) {
    const QVariant value = valueAt(query, column);
    if (value.isNull())
        return 0;
    bool ok = false;
    const qint64 code = value.toLongLong(&ok);
    if (ok)
        return code;
    // A code stored in a floating or decimal column still names a whole number.
    const double number = value.toDouble(&ok);
    return ok ? static_cast<qint64>(std::trunc(number)) : 0;
}

QString textAt(const QSqlQuery& query, int column) {
    const QVariant value = valueAt(query, column);
    return value.isNull() ? QString() : value.toString();
}

QDate dateAt(const QSqlQuery& query, int column) {
    const QVariant value = valueAt(query, column);
    return value.isNull() ? QDate() : value.toDate();
}
