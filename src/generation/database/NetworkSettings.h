// How a run's connection crosses the network: whether it must be encrypted, the authority its
// server's certificate must chain to, and how long the server may stay silent.
#pragma once

#include <QString>

struct NetworkSettings {
    bool tls = false; // SSL=S: an encrypted session, or none at all
    // SSL_CA: the certificate file of the authority the server's certificate must chain to;
    // empty: encrypted without verifying the server.
    QString caFile;
    // SSL_VERIFICAR_NOME: with a CA, the certificate must also name the host in HOST; false:
    // the CA alone, for a server reached by an address its certificate does not carry.
    bool verifyName = true;
    // TEMPO_LIMITE: the client library's read and write time-outs; 0: none (the test
    // fixtures' own connections).
    int timeoutSeconds = 0;
    // Why the front end could not read the keys above; a run then does not connect.
    QString unreadable;
};

// The front ends' reading of the keys above (the settings library's NetworkKeys, which this
// library does not see: it takes any struct with these five members) as a connection takes it.
// The one place where a front end's keys become a run's NetworkSettings.
template <typename Keys> NetworkSettings networkSettingsOf(const Keys& keys) {
    return {keys.tls, keys.caFile, keys.verifyName, keys.timeoutSeconds, keys.unreadable};
}
