// The walks' effects while a batch's walks only gather (the purchases they ask for, the writes
// they make): nothing is told, and an empty level table stops the gathering, so that the
// real walk meets it at the same order.
#pragma once

#include "rules/WalkRoute.h"
#include "run/walk/PassStopped.h"

class QuietWalkEffects : public WalkEffects {
public:
    void closedRecordKept(qint64, qint64, const QString&) override {}
    [[noreturn]] void levelTableEmpty() override { throw PassStopped(); }
};
