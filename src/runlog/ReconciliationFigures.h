// The figures of a reconciliation of the table with the period (quarvel-gerar --conferir), as
// the operator reads them: per category the records, the sum of comissao, and how much of it
// the run's own user wrote; what a removal took, what it left because the ERP closed it
// meanwhile, and its failures. The command's report and the run log print the same lines.
#pragma once

#include "run/RunSummary.h"
#include "run/explain/Reconciliation.h"
#include "runlog/RunEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ReconciliationResult {
    qint64 usuario = 0;             // the run's USUARIO_COMISSAO
    bool listedAll = false;         // the listing was read whole
    QList<ReconciledRecord> listed; // before any removal
    bool removing = false;          // --remover was asked for
    QString removalRefused;         // why nothing was removed, when it was asked for and refused
    std::optional<Reconciliation::Removal> removal;
    QList<ReconciledRecord> remaining; // the listing after the removal (the listing itself without one)
    // The period's values a run could not write (UnwritableValues), one line each; and why
    // they could not be looked for, when they could not.
    QStringList unwritable;
    QString unwritableUnread;
};

QStringList reconciliationFigureLines(const ReconciliationResult& result, const QString& password);
// One line of a record: "pedido 1004, BONIFICACAO, cliente 3, empresa 1, usuário 37, status A, comissão 4,00".
QString reconciledRecordText(const ReconciledRecord& record);
// The reconciliation's entry in the run log: the walk's figures (a preview's), then its own.
QString reconciliationLogEntry(const RunSummary& walk, const ReconciliationResult& result, const RunContext& context);
