// One row of comissao_clie as the generator writes it.
#pragma once

#include <QDate>
#include <QString>

struct CommissionRecord {
    qint64 empresa = 0;
    qint64 usuario = 0;
    QDate data;
    QDate dataMovimento;
    qint64 movimento = 0;
    QString tipo;
    qint64 cliente = 0;
    double valor = 0;
    double comissao = 0;
    double percentual = 0;
    QString status = QStringLiteral("A");
    QString previsao = QStringLiteral("S");
    qint64 nivel = 0;
};
