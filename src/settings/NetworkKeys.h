// The keys of how a run crosses the network (SSL, SSL_CA, SSL_VERIFICAR_NOME, TEMPO_LIMITE) as
// typed values, read the same way by every front end, whether from the file alone (the window)
// or from the file and the command line together (quarvel-gerar). The connection takes them
// as its NetworkSettings (networkSettingsOf, beside it in the database library, which this
// library does not see).
#pragma once

#include "settings/SettingReading.h"
#include "settings/SettingsKey.h"

#include <QString>
#include <functional>

struct NetworkKeys {
    bool tls = false;       // SSL
    QString caFile;         // SSL_CA
    bool verifyName = true; // SSL_VERIFICAR_NOME
    int timeoutSeconds = 0; // TEMPO_LIMITE
    QString unreadable;     // why a key could not be read; a run then does not connect

    // The keys as `valueOf` gives them; a key it cannot read (AppError) stops the reading there,
    // with its message in `unreadable`.
    static NetworkKeys read(const std::function<SettingValue(SettingsKey)>& valueOf);
};
