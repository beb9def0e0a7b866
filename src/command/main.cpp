// quarvel-gerar: one generation run for schedulers, without a window. Everything it does
// lives in the command layer; this only starts the application and hands over.
#include "command/ConsoleOutput.h"
#include "command/GenerationCommand.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarvel-gerar"));
#ifdef Q_OS_WIN
    // The command writes UTF-8; a console left at its OEM code page would garble the accents.
    SetConsoleOutputCP(CP_UTF8);
#endif
    ConsoleOutput console;
    GenerationCommand command(console);
    return command.run(QCoreApplication::arguments().mid(1));
}
