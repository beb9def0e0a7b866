// The server port as a value.
#include "database/ServerPort.h"

ServerPort::ServerPort(int number, const QString& text)
    : m_isNumber(true), m_number(number), m_text(text.isNull() ? QString::number(number) : text) {}

ServerPort ServerPort::notANumber(const QString& text) {
    ServerPort port;
    port.m_text = text;
    return port;
}

ServerPort ServerPort::fromText(const QString& text) {
    bool isNumber = false;
    // Empty text or a value beyond int, such as 3000000000, clears the flag too; the text then
    // goes to notANumber() and number() stays 0.
    const int number = text.toInt(&isNumber);
    return isNumber ? ServerPort(number, text) : notANumber(text);
}
