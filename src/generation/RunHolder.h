// The run that holds an ERP database, as far as the server lets another run know it, and the
// one place where it is put into words for the operator.
#pragma once

#include <QDateTime>
#include <QString>

struct RunHolder {
    QString computer;        // the holder's computer, or the address the server sees; empty: unknown
    QString program;         // empty: unknown
    QDateTime since;         // the server's time the holder took the database; invalid: unknown
    qint64 connectionId = 0; // the holder's connection on the server; 0: unknown

    // Why a run writes nothing: "Outra geração de comissões está gravando neste banco desde
    // 15/12/2026 19:40:02, no computador PC-01 (quarvel-gerar)."
    QString refusalMessage() const;
    // The set-up check's line while a run is going on.
    QString runningNowMessage() const;
    // The set-up check's line when none is.
    static QString noneRunningMessage();

private:
    // What is known of the holder, each part only when known: " desde …, no computador … (…)".
    QString details() const;
};
