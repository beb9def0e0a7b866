// The CSV of the records a run leaves.
#include "CsvWriter.h"

#include <QLocale>
#include <QStringList>

namespace {
QString dateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
} // namespace

CsvWriter::CsvWriter(const QString& path) : m_file(path) {}

QString CsvWriter::amount(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest).replace(u'.', u',');
}

bool CsvWriter::open(QString& error) {
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error =
            QStringLiteral("não foi possível criar o arquivo CSV %1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    m_file.write("\xEF\xBB\xBF");
    m_file.write("movimento;tipo;nivel;cliente;valor;percentual;comissao;data;data_movimento;empresa;usuario;status;"
                 "previsao\r\n");
    return true;
}

void CsvWriter::write(const CommissionRecord& record) {
    // Kinds, statuses and flags are the run's own constants: none holds ";" or a quote.
    const QStringList fields = {QString::number(record.movimento),
                                record.tipo,
                                QString::number(record.nivel),
                                QString::number(record.cliente),
                                amount(record.valor),
                                amount(record.percentual),
                                amount(record.comissao),
                                dateText(record.data),
                                dateText(record.dataMovimento),
                                QString::number(record.empresa),
                                QString::number(record.usuario),
                                record.status,
                                record.previsao};
    m_file.write((fields.join(u';') + QStringLiteral("\r\n")).toUtf8());
}

void CsvWriter::writeNote(const QString& text) {
    // A field that holds ";" or a quote is quoted, quotes doubled, so the note stays one field.
    QString field = text;
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    m_file.write((QLatin1Char('"') + field + QStringLiteral("\"\r\n")).toUtf8());
}

bool CsvWriter::close(QString& error) {
    const bool flushed = m_file.flush();
    const bool failed = m_file.error() != QFileDevice::NoError;
    if (!flushed || failed) {
        error = QStringLiteral("falha ao gravar o arquivo CSV %1: %2").arg(m_file.fileName(), m_file.errorString());
        m_file.close();
        return false;
    }
    m_file.close();
    return true;
}
