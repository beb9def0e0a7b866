// Failures of the program. A failure carries the message the operator sees; a database
// failure carries the server's own message. SilentAbort unwinds a run that has already
// told the operator why it stopped. RunRefused and ClaimLost end a run that met another
// run on its database: before its first write, or halfway when it lost its hold on it.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class AppError : public std::exception {
public:
    // `context`: where the failure happened, in the operator's words, put before the message in
    // the log, the report and standard error ("Pedido 12, membro 5 (PEDIDO): a gravação do
    // registro falhou: "); the window's own error display shows the message alone.
    explicit AppError(const QString& message, const QString& context = QString())
        : m_message(message), m_context(context), m_what(message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const QString& context() const { return m_context; }
    QString namedMessage() const { return m_context + m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_context;
    QByteArray m_what;
};

class DatabaseError : public AppError {
public:
    using AppError::AppError;
};

// Another run holds the ERP database: this run wrote nothing.
class RunRefused : public AppError {
public:
    using AppError::AppError;
};

// The run no longer holds the ERP database (another run took it over, or the connection that
// held it is gone): it stopped writing at once.
class ClaimLost : public AppError {
public:
    using AppError::AppError;
};

class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};
