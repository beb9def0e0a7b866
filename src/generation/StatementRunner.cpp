// ExecutaSQL: runs a check or a removal and reports a failure without ending the run.
#include "CommissionGenerator.h"

#include "Errors.h"

#include <QSqlError>

QString CommissionGenerator::ExecutaSQL(const QString& sql, const QString& modo)
{
    QString result;
    QString failure;
    try {
        Qaux.finish();
        exec(Qaux, sql);
        if (modo != QLatin1String("E") && Qaux.next() && !Qaux.value(0).isNull())
            result = Qaux.value(0).toString();
    } catch (const AppError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    Qaux.finish();
    if (failure.isNull())
        return result;
    m_window.showMessage(QStringLiteral("Erro na consulta SQL. ERRO: ") + failure);
    return QStringLiteral("ERRO");
}
