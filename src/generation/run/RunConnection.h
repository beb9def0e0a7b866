// Where and as whom a run logs in, as its front end holds it at the run's start, whole. The port
// is kept as it was typed: one that is not a whole number ends the run before it tries, and the
// run tells that text.
#pragma once

#include "database/ConnectionSettings.h"
#include "database/ServerPort.h"

struct RunConnection {
    ServerPort port;
    ConnectionSettings settings; // its port: port's number, when it is one
};
