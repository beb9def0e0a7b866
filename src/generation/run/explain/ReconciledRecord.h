// A record of comissao_clie that the reconciliation of the table with the period lists, and
// why: the first of the categories, in their order, that applies to it.
#pragma once

#include "rules/CommissionRecord.h"

#include <QList>
#include <QString>

struct ReconciledRecord {
    enum class Category {
        OpenBesideClosed,         // an open record beside a closed one of its key: paid twice at the closing
        RepeatedOpen,             // two or more open records of one key
        OpenNoLongerDue,          // an open record that no run would write again nor replace
        ClosedOfOrderNotCounting, // a closed record of an order no longer closed or gone: a reversal
    };

    qint64 codigo = 0; // comissao_clie's own key
    CommissionRecord record;
    Category category = Category::OpenNoLongerDue;
};

// Every category, in the order of precedence.
const QList<ReconciledRecord::Category>& reconciliationCategories();
// The name the report, the log and the CSV's `conferencia` column give it ("aberto_ao_lado_de_fechado").
QString reconciliationCategoryName(ReconciledRecord::Category category);
