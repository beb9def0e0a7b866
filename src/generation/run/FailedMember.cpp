// The member of a failed statement and the operator's sentence for it.
#include "run/FailedMember.h"

#include "core/Errors.h"

namespace {
// Each sentence is a bare clause without end punctuation, because the prefix functions add the ":
// " that leads into the detail.
QString stepSentence(FailedStep step) {
    switch (step) {
    case FailedStep::Check:
        return QStringLiteral("a verificação de registro fechado falhou");
    case FailedStep::Removal:
        return QStringLiteral("a remoção dos registros abertos falhou");
    case FailedStep::Insert:
        return QStringLiteral("a gravação do registro falhou");
    case FailedStep::OrderRead:
        return QStringLiteral("a leitura dos dados do pedido falhou");
    case FailedStep::OrderWrite:
        return QStringLiteral("a gravação do pedido falhou");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QString memberHead(const FailedMember& member) {
    // tipo is filled in last, so a "%1" inside it is not taken for a place marker.
    return QStringLiteral("Pedido %1, membro %2 (%3)").arg(member.pedido).arg(member.cliente).arg(member.tipo);
}
} // namespace

QString FailedMember::text() const {
    return QStringLiteral("pedido %1, membro %2 (%3)").arg(pedido).arg(cliente).arg(tipo);
}

QString failurePrefix(const FailedMember& member, FailedStep step) {
    // With pedido 0 the prefix is empty, which leaves failureText() with the detail alone.
    if (!member.known())
        return QString();
    return memberHead(member) + QStringLiteral(": ") + stepSentence(step) + QStringLiteral(": ");
}

QString failureText(const FailedMember& member, FailedStep step, const QString& detail) {
    // Joined with + rather than arg(), so percent signs in the server's text stay as they are.
    return failurePrefix(member, step) + detail;
}

QString orderFailurePrefix(qint64 pedido, FailedStep step) {
    if (pedido == 0)
        return QString();
    return QStringLiteral("Pedido %1: %2: ").arg(pedido).arg(stepSentence(step));
}

QString orderFailureText(qint64 pedido, FailedStep step, const QString& detail) {
    return orderFailurePrefix(pedido, step) + detail;
}

QString memberSentence(const FailedMember& member, const QString& sentence) {
    // known() is not checked here: a default member would read "Pedido 0, membro 0 ()".
    return memberHead(member) + QStringLiteral(": ") + sentence;
}

// `failure` must not be null. An exception that matches no handler leaves unchanged.
void rethrowNamed(const std::exception_ptr& failure, const QString& prefix) {
    try {
        std::rethrow_exception(failure);
    } catch (const RunRefused&) {
        // These two handlers stand before the AppError one so that neither kind can be renamed
        // there.
        throw;
    } catch (const ClaimLost&) {
        throw;
    } catch (const DatabaseError& error) {
        // A context already set wins, so when calls nest the innermost prefix stays and the outer
        // one is dropped.
        throw DatabaseError(error.message(), error.context().isEmpty() ? prefix : error.context());
    } catch (const AppError& error) {
        throw AppError(error.message(), error.context().isEmpty() ? prefix : error.context());
    }
}
