// ExecutaSQL: runs a check or a removal and reports a failure without ending the run.
#include "CommissionGenerator.h"

#include "Errors.h"

QString CommissionGenerator::ExecutaSQL(const QString& sql, const QString& modo) {
    QString result;
    QString failure;
    // A flag rather than a non-empty message marks the failure: a driver may report one
    // with no text at all, and that must still read as "ERRO", not as an empty result.
    bool failed = false;
    try {
        Qaux.finish();
        exec(Qaux, sql);
        if (modo != QLatin1String("E") && Qaux.next() && !Qaux.value(0).isNull())
            result = Qaux.value(0).toString();
    } catch (const AppError& error) {
        failed = true;
        failure = error.message();
    } catch (const std::exception& error) {
        failed = true;
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failed = true;
        failure = QStringLiteral("falha desconhecida");
    }
    Qaux.finish();
    if (!failed)
        return result;
    m_window.showMessage(QStringLiteral("Erro na consulta SQL. ERRO: ") + failure);
    return QStringLiteral("ERRO");
}
