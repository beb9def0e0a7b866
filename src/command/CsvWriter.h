// The records a run leaves, as a CSV file that a spreadsheet set to Brazilian Portuguese
// opens directly: a header line, ";" between fields, a decimal comma, dates dd/mm/yyyy,
// UTF-8 with a byte-order mark, and amounts with every digit the double needs to read back
// as the same double. The file is written beside its target and put in its place only by
// commit(), so that a scheduler never finds a half-written file under the target's name: until
// then, and for good when the run is killed, the previous file stays.
#pragma once

#include "rules/CommissionRecord.h"

#include <QSaveFile>
#include <QString>
#include <QStringList>

class CsvWriter {
public:
    explicit CsvWriter(const QString& path);
    // With a column of its own after the record's (the reconciliation's `conferencia`).
    CsvWriter(const QString& path, const QString& lastColumn);

    // Creates the file beside the target and writes the header; false with `error` set when
    // it cannot be created there.
    bool open(QString& error);
    void write(const CommissionRecord& record);
    // The record's line and `lastField` in the last column.
    void write(const CommissionRecord& record, const QString& lastField);
    // A last line that is not a record, in the first field.
    void writeNote(const QString& text);
    // Puts the file in place of the target; false with `error` set when a write failed or the
    // file could not be put in place (the target then stays as it was).
    bool commit(QString& error);
    // Drops what was written: the target stays as it was.
    void discard();

    // The header line and a record's line as the file holds them, without the line's end:
    // the explanation of an order prints the very lines a run's file would hold.
    static QString headerLine();
    static QString line(const CommissionRecord& record);
    // An amount as the file writes it: shortest round-trip digits, decimal comma.
    static QString amount(double value);
    // The file's columns in its order, each a column of the record (commissionColumns()).
    static const QStringList& columnNames();

private:
    QSaveFile m_file;
    QString m_lastColumn; // empty: the record's columns alone
};
