// The member a failed statement of a run was about, and the operator's sentence for the
// failure: the program's own words first, naming the order and the member, the server's after
// them, so that a line of the log, the report or standard error says whose amounts stayed old
// or where the run stopped without the reader having to match it to anything.
#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>

struct FailedMember {
    qint64 pedido = 0; // 0: no member is known (the failure's text goes unnamed)
    qint64 cliente = 0;
    QString tipo;

    bool known() const { return pedido != 0; }
    // "pedido 1234, membro 56 (PEDIDO)": one line of the list of members passed over.
    QString text() const;
};

// What the run was doing when the statement failed, in the operator's words.
enum class FailedStep {
    Check,     // the closed-record check (or its lock read) of a member
    Removal,   // the removal of a member's open records
    Insert,    // the insert of a member's new record
    OrderRead, // a read of the order's facts (its chain, purchases, graduations, levels)
    OrderWrite // the order's transaction itself (its start or its commit)
};

// "Pedido 1234, membro 56 (PEDIDO): a gravação do registro falhou: " + `detail`; the order
// alone for a failure of no member; `detail` alone when not even the order is known.
QString failureText(const FailedMember& member, FailedStep step, const QString& detail);
QString orderFailureText(qint64 pedido, FailedStep step, const QString& detail);
// "Pedido 1234, membro 56 (PEDIDO): " + `sentence`: a sentence of the program's own.
QString memberSentence(const FailedMember& member, const QString& sentence);

// Throws `failure` again with `prefix` before its message, as the same kind of failure, so
// that whoever tells a database failure, a lost claim or a silent abort apart still can: a
// lost claim, a refused run and a silent abort are not a member's failure and go unchanged.
[[noreturn]] void rethrowNamed(const std::exception_ptr& failure, const QString& prefix);
// The prefixes of failureText() and orderFailureText(): "Pedido 1234, membro 56 (PEDIDO): a
// gravação do registro falhou: ", "Pedido 1234: a leitura dos dados do pedido falhou: "; empty
// when nothing is known.
QString failurePrefix(const FailedMember& member, FailedStep step);
QString orderFailurePrefix(qint64 pedido, FailedStep step);
