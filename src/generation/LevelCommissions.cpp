// Level commissions up the buyer's sponsor chain.
#include "CommissionGenerator.h"

void CommissionGenerator::LancaComissaoNiveis(qint64, qint64, double, double, const QDate&, const QDate&,
                                              const QDate&, double, const QString&, const QString&)
{
}

qint64 CommissionGenerator::BuscaSupervisor(qint64, const QDate&, const QDate&, QString& ativo,
                                            QString& compraMinima)
{
    ativo = QStringLiteral("N");
    compraMinima = QStringLiteral("N");
    return 0;
}
