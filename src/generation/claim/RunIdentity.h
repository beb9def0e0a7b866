// Who a run is, as a run that meets its claim is told: the program that started it and the
// computer it runs on.
#pragma once

#include <QString>

struct RunIdentity {
    QString program;  // "QuarvelAutomatico" or "quarvel-gerar"
    QString computer; // the caller's QSysInfo::machineHostName()
};
