// What the server says when a run asks whether its claim is still its own, and, when it is
// not, why: the run tells the operator which of the causes happened.
#pragma once

#include <QString>

class QSqlError;

struct ClaimCheck {
    enum class State {
        Held,           // still this run's (renewed where it must be)
        ConnectionLost, // the connection that held it is gone (killed, server restarted, network)
        NotOurs,        // the connection answers, but another run holds the database or none does
    };
    State state = State::Held;
    int serverError = 0; // ConnectionLost: the client library's error number
    QString serverText;  // ConnectionLost: its text

    bool held() const { return state == State::Held; }
};

// The check of a claim whose connection failed with `error`.
ClaimCheck connectionLostCheck(const QSqlError& error);
