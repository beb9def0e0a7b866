// The command's standard output and standard error.
#include "command/ConsoleOutput.h"

#ifdef Q_OS_WIN
#include <io.h>
#define quarvelIsatty _isatty
#define quarvelFileno _fileno
#else
#include <unistd.h>
#define quarvelIsatty isatty
#define quarvelFileno fileno
#endif

ConsoleOutput::ConsoleOutput() : m_errorIsTerminal(quarvelIsatty(quarvelFileno(stderr)) != 0) {}

void ConsoleOutput::write(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void ConsoleOutput::out(const QString& text) {
    endProgress();
    write(stdout, text);
}

void ConsoleOutput::error(const QString& line) {
    endProgress();
    write(stderr, line + u'\n');
}

void ConsoleOutput::progress(const QString& line) {
    if (!m_errorIsTerminal)
        return;
    // Blanks after the text wipe what a longer line before it left on the terminal.
    write(stderr, u'\r' + line.leftJustified(79));
    m_progressShown = true;
}

void ConsoleOutput::endProgress() {
    if (!m_progressShown)
        return;
    m_progressShown = false;
    write(stderr, QStringLiteral("\n"));
}
