// The reconciliation's figures and its log entry.
#include "runlog/ReconciliationFigures.h"

#include "runlog/PasswordScrub.h"
#include "runlog/RunFigures.h"

namespace {
// Turns a reconciliation's result into lines of text, and those lines into a log entry. Records
// are added up in small accumulators, per category and again over what a removal took, and one
// shared phrase prints each accumulator. The line builder stops early when the listing was not
// read whole, when no removal was asked for or when none was done, so its later parts rely on the
// checks before them. The log entry puts a heading and the walk's own figures ahead of these
// lines.
struct Totals {
    int records = 0;
    double commission = 0;
};

void count(Totals& totals, const ReconciledRecord& record) {
    ++totals.records;
    totals.commission += record.record.comissao;
}

QString totalsText(const Totals& totals) {
    return QStringLiteral("%1 registro(s), comissão %2").arg(totals.records).arg(amountText(totals.commission));
}

// Per category: the records, their sum, and the run's user apart from the others.
QStringList categoryLines(const QList<ReconciledRecord>& records, qint64 usuario) {
    QStringList lines;
    // The outer loop runs over the categories, not the records, so a category with no record still
    // gets its line, with zero totals, and the lines keep one order.
    for (const ReconciledRecord::Category category : reconciliationCategories()) {
        Totals all, own, others;
        for (const ReconciledRecord& record : records) {
            if (record.category != category)
                continue;
            count(all, record);
            // The conditional yields a reference, so the chosen total itself grows and `all` stays
            // the sum of the two. For user 37, a record of 4,00 by 37 and one of 2,50 by 5 give 2
            // records and 6,50 in all, split into 1 with 4,00 and 1 with 2,50.
            count(record.record.usuario == usuario ? own : others, record);
        }
        lines << QStringLiteral("  %1: %2 (do usuário %3: %4; de outros usuários: %5)")
                     .arg(reconciliationCategoryName(category), totalsText(all), QString::number(usuario),
                          totalsText(own), totalsText(others));
    }
    return lines;
}
} // namespace

QString reconciledRecordText(const ReconciledRecord& record) {
    const CommissionRecord& r = record.record;
    return QStringLiteral("pedido %1, %2, cliente %3, empresa %4, usuário %5, status %6, comissão %7 (%8)")
        .arg(QString::number(r.movimento), r.tipo, QString::number(r.cliente), QString::number(r.empresa),
             QString::number(r.usuario), r.status, amountText(r.comissao), reconciliationCategoryName(record.category));
}

QStringList reconciliationFigureLines(const ReconciliationResult& result, const QString& password) {
    QStringList lines;
    // Told whether or not the listing was read: a run would stop at each of them.
    if (!result.unwritable.isEmpty()) {
        lines << QStringLiteral("Valores do período que a geração não consegue gravar (ela para no primeiro): %1")
                     .arg(result.unwritable.size());
        for (const QString& line : result.unwritable)
            lines << QStringLiteral("  ") + scrubPassword(line, password);
    }
    if (!result.unwritableUnread.isEmpty())
        lines << QStringLiteral("Não foi possível procurar os valores do período que a geração não consegue gravar: ") +
                     scrubPassword(result.unwritableUnread, password);
    // Totals of a listing read only in part would pass for the whole table's, so none is printed.
    if (!result.listedAll)
        return lines;
    lines << QStringLiteral("Conferência da tabela comissao_clie (registros listados: %1):").arg(result.listed.size());
    lines << categoryLines(result.listed, result.usuario);
    if (!result.removing)
        return lines;
    // This return also guards the dereference below: past it, the optional holds a removal.
    if (!result.removal) {
        lines << QStringLiteral("Remoção não feita: ") + scrubPassword(result.removalRefused, password);
        return lines;
    }
    const Reconciliation::Removal& removal = *result.removal;
    Totals removed;
    for (const ReconciledRecord& record : removal.removed)
        count(removed, record);
    lines << QStringLiteral("Registros removidos: ") + totalsText(removed);
    for (const ReconciledRecord& record : removal.removed)
        lines << QStringLiteral("  removido: ") + reconciledRecordText(record);
    lines << QStringLiteral("Registros fechados durante a remoção, não removidos: %1")
                 .arg(removal.closedMeanwhile.size());
    for (const ReconciledRecord& record : removal.closedMeanwhile)
        lines << QStringLiteral("  mantido: ") + reconciledRecordText(record);
    lines << QStringLiteral("Remoções que falharam: %1").arg(removal.failures.size());
    for (const QString& failure : removal.failures)
        lines << QStringLiteral("  ") + scrubPassword(failure, password);
    // Counted from the `remaining` list, not worked out by subtracting the removed records from
    // the first listing.
    lines << QStringLiteral("Depois da remoção (registros listados: %1):").arg(result.remaining.size());
    lines << categoryLines(result.remaining, result.usuario);
    return lines;
}

QString reconciliationLogEntry(const RunSummary& walk, const ReconciliationResult& result, const RunContext& context) {
    QStringList lines = runEntryHeading(
        result.removing
            ? QStringLiteral("=== Conferência da tabela de comissões, com remoção (--conferir --remover) ===")
            : QStringLiteral("=== Conferência da tabela de comissões (--conferir): nada foi gravado ==="),
        walk, context);
    lines << runFigureLines(walk, context.password);
    lines << reconciliationFigureLines(result, context.password);
    // The empty last item makes join() end the text with a line break, and the one added after it
    // leaves a blank line between entries.
    lines << QString();
    return lines.join(u'\n') + u'\n';
}
