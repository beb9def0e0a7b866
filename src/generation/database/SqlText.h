// How values are written into statement text: dates as 'yyyy-mm-dd', and the named
// parameters of the inserts, which are the one place where values meet a statement.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlDriver;

// A date inside a statement: 'yyyy-mm-dd', single quotes included.
QString sqlDate(const QDate& date);

// An amount inside a statement: the shortest text that reads back as the same double. Qt
// writes it in exponent form whenever that is shorter ("1e+05", "5e-05"), and the server
// reads such a literal as a DOUBLE, any other as an exact DECIMAL: how a column stores the
// amount depends on which (NumberColumn).
QString sqlNumber(double value);

// The codes of an `in (...)` list: "1,2,3", in the order given, with no blanks.
QString sqlCodeList(const QList<qint64>& codes);

// A statement with named parameters (":empresa") whose bound values are written into its
// text, each in a form that reads back exactly: whole numbers in decimal, amounts in the
// shortest form that reads back as the same double, dates as 'yyyy-mm-dd', texts escaped by
// the driver. One execution is then one round trip to the server, where a prepared
// statement would cost two or three.
class NamedStatement {
public:
    explicit NamedStatement(const QString& text);

    // Binds a value to ":name" (pass the name without the colon).
    void bindValue(const QString& name, const QVariant& value);
    // The statement with every parameter written in; throws AppError when one is unbound or
    // a value cannot be written (an infinite or NaN amount).
    QString sql(const QSqlDriver& driver) const;

private:
    QStringList m_pieces; // text between parameters: m_pieces.size() == m_names.size() + 1
    QStringList m_names;  // parameter names in order of appearance
    QVector<QVariant> m_values;
};
