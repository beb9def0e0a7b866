// Writes nothing and tells nobody: the writer of the walk that only finds out which purchases
// a batch's walks will ask for.
#pragma once

#include "rules/RecordWriter.h"

class DiscardingRecordWriter : public RecordWriter {
public:
    void replaceOpenRecord(const OpenRecordRemoval&, const CommissionRecord&) override {}
};
