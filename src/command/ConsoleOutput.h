// The command's standard output and standard error, in UTF-8, as given: the server's messages
// come already scrubbed of the password (PasswordScrub). The progress line is drawn only on a
// terminal: in a scheduler's log file it would be noise.
#pragma once

#include <QString>

#include <cstdio>

class ConsoleOutput {
public:
    ConsoleOutput();

    // Text to standard output, as it is.
    void out(const QString& text);
    // One line to standard error (a progress line being drawn is ended first).
    void error(const QString& line);
    bool errorIsTerminal() const { return m_errorIsTerminal; }
    // Redraws the progress line in place; ignored when standard error is not a terminal.
    void progress(const QString& line);
    // Ends the progress line, if one is drawn.
    void endProgress();

private:
    void write(FILE* stream, const QString& text);

    bool m_errorIsTerminal;
    bool m_progressShown = false;
};
