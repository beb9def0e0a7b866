// Where and as whom a QMYSQL connection logs in, and how it crosses the network.
#pragma once

#include "database/NetworkSettings.h"

#include <QString>

struct ConnectionSettings {
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
    NetworkSettings network = {};
};
