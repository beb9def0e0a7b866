// A synthetic ERP for the benchmarks: a sponsor network, graduations, a level table and
// years of closed orders, the same for the same seed on every machine. Written as one
// CSV file per table plus a script of LOAD DATA LOCAL INFILE statements.
#pragma once

#include <QString>
#include <QStringList>

class SyntheticErp {
public:
    struct Size {
        qint64 members = 0;
        qint64 orders = 0; // closed orders in the period, each with a commission item
    };

    // "S", "M" or "L" (case does not matter); false for any other name.
    static bool sizeByName(const QString& name, Size& size);

    SyntheticErp(const Size& size, quint64 seed);

    // Writes the CSV files and load.sql into `directory` (created when missing). Returns
    // false with error() set when a file cannot be written.
    bool write(const QString& directory);
    QString error() const { return m_error; }
    // One line per table: name and rows written, after write().
    QStringList summary() const { return m_summary; }

    // Every order walked by a run lies on or after this day; the noise orders before it do not.
    static QString baseDate() { return QStringLiteral("2016-01-01"); }

private:
    Size m_size;
    quint64 m_seed;
    QString m_error;
    QStringList m_summary;
};
