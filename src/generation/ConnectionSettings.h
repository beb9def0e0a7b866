// Where and as whom a QMYSQL connection logs in.
#pragma once

#include <QString>

struct ConnectionSettings {
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
};
