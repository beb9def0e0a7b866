// The records a run leaves, as a CSV file that a spreadsheet set to Brazilian Portuguese
// opens directly: a header line, ";" between fields, a decimal comma, dates dd/mm/yyyy,
// UTF-8 with a byte-order mark, and amounts with every digit the double needs to read back
// as the same double.
#pragma once

#include "CommissionRecord.h"

#include <QFile>
#include <QString>

class CsvWriter {
public:
    explicit CsvWriter(const QString& path);

    // Creates the file and writes the header; false with `error` set.
    bool open(QString& error);
    void write(const CommissionRecord& record);
    // A last line that is not a record, in the first field.
    void writeNote(const QString& text);
    // False with `error` set when a write failed.
    bool close(QString& error);

    // An amount as the file writes it: shortest round-trip digits, decimal comma.
    static QString amount(double value);

private:
    QFile m_file;
};
