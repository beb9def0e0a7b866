// The reconciliation's categories and their names.
#include "run/explain/ReconciledRecord.h"

// Fixes the order of precedence of the reconciliation's categories and gives each one its output
// name.
const QList<ReconciledRecord::Category>& reconciliationCategories() {
    // Built once at the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const QList<ReconciledRecord::Category> categories = {
        ReconciledRecord::Category::OpenBesideClosed, ReconciledRecord::Category::RepeatedOpen,
        ReconciledRecord::Category::OpenNoLongerDue, ReconciledRecord::Category::ClosedOfOrderNotCounting};
    return categories;
}

QString reconciliationCategoryName(ReconciledRecord::Category category) {
    switch (category) {
    case ReconciledRecord::Category::OpenBesideClosed:
        return QStringLiteral("aberto_ao_lado_de_fechado");
    case ReconciledRecord::Category::RepeatedOpen:
        return QStringLiteral("abertos_repetidos");
    case ReconciledRecord::Category::OpenNoLongerDue:
        return QStringLiteral("aberto_nao_mais_devido");
    case ReconciledRecord::Category::ClosedOfOrderNotCounting:
        return QStringLiteral("fechado_de_pedido_que_nao_conta");
    }
    // Reached only by a value outside the enumerators, which gets a null string.
    return QString();
}
