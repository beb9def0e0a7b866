// The server port a run connects to, as its front end read it: a whole number, or text that
// is not one. The text is kept either way, for the run log's message when the run cannot
// even try to connect.
#pragma once

#include <QString>

class ServerPort {
public:
    ServerPort() = default;
    // A port that is a whole number, with the text it was read from (the number's own when
    // none is given).
    explicit ServerPort(int number, const QString& text = QString());
    // Text that is not a whole number.
    static ServerPort notANumber(const QString& text);
    // The port a front end's text names: a whole number as the client takes it (blanks
    // around it allowed), or text that is not one.
    static ServerPort fromText(const QString& text);

    bool isNumber() const { return m_isNumber; }
    int number() const { return m_number; }
    const QString& text() const { return m_text; }

    bool operator==(const ServerPort& other) const = default;

private:
    bool m_isNumber = false;
    int m_number = 0;
    QString m_text;
};
