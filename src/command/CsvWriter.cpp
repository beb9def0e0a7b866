// The CSV of the records a run leaves.
#include "command/CsvWriter.h"

#include "core/DateFormat.h"
#include "statements/CommissionColumns.h"

#include <QLocale>

namespace {

// A record's field as the file writes it. Kinds, statuses and flags are the run's own
// constants: none holds ";" or a quote, so no field of a record is ever quoted.
QString field(const CommissionColumn& column, const CommissionRecord& record) {
    const QVariant value = column.value(record);
    switch (column.kind()) {
    case CommissionColumn::Kind::Code:
        return QString::number(value.toLongLong());
    case CommissionColumn::Kind::Amount:
        return CsvWriter::amount(value.toDouble());
    case CommissionColumn::Kind::Date:
        return formatDate(value.toDate());
    case CommissionColumn::Kind::Text:
        break;
    }
    return value.toString();
}

const QList<const CommissionColumn*>& csvColumns() {
    static const QList<const CommissionColumn*> columns = [] {
        QList<const CommissionColumn*> list;
        for (const QString& name : CsvWriter::columnNames()) {
            const CommissionColumn* column = commissionColumn(name);
            Q_ASSERT(column);
            if (column)
                list << column;
        }
        return list;
    }();
    return columns;
}
} // namespace

CsvWriter::CsvWriter(const QString& path) : m_file(path) {}

CsvWriter::CsvWriter(const QString& path, const QString& lastColumn) : m_file(path), m_lastColumn(lastColumn) {}

QString CsvWriter::amount(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest).replace(u'.', u',');
}

const QStringList& CsvWriter::columnNames() {
    // The order the operators' spreadsheets read: the order and kind first, the amounts next.
    static const QStringList names = {
        QStringLiteral("movimento"), QStringLiteral("tipo"),    QStringLiteral("nivel"),
        QStringLiteral("cliente"),   QStringLiteral("valor"),   QStringLiteral("percentual"),
        QStringLiteral("comissao"),  QStringLiteral("data"),    QStringLiteral("data_movimento"),
        QStringLiteral("empresa"),   QStringLiteral("usuario"), QStringLiteral("status"),
        QStringLiteral("previsao")};
    return names;
}

bool CsvWriter::open(QString& error) {
    if (!m_file.open(QIODevice::WriteOnly)) {
        error =
            QStringLiteral("não foi possível criar o arquivo CSV %1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    m_file.write("\xEF\xBB\xBF");
    const QString header = m_lastColumn.isEmpty() ? headerLine() : headerLine() + u';' + m_lastColumn;
    m_file.write((header + QStringLiteral("\r\n")).toUtf8());
    return true;
}

QString CsvWriter::headerLine() {
    return columnNames().join(u';');
}

QString CsvWriter::line(const CommissionRecord& record) {
    QStringList fields;
    for (const CommissionColumn* column : csvColumns())
        fields << field(*column, record);
    return fields.join(u';');
}

void CsvWriter::write(const CommissionRecord& record) {
    m_file.write((line(record) + QStringLiteral("\r\n")).toUtf8());
}

void CsvWriter::write(const CommissionRecord& record, const QString& lastField) {
    m_file.write((line(record) + u';' + lastField + QStringLiteral("\r\n")).toUtf8());
}

void CsvWriter::writeNote(const QString& text) {
    // Always quoted, its quotes doubled: whatever the message holds (";", quotes, line
    // breaks), the note stays one field.
    QString field = text;
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    m_file.write((QLatin1Char('"') + field + QStringLiteral("\"\r\n")).toUtf8());
}

bool CsvWriter::commit(QString& error) {
    if (m_file.commit())
        return true;
    error = QStringLiteral("falha ao gravar o arquivo CSV %1: %2").arg(m_file.fileName(), m_file.errorString());
    return false;
}

void CsvWriter::discard() {
    m_file.cancelWriting();
    m_file.commit();
}
