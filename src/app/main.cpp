// The program's entry: the application, its title, the one window and the event loop.
// The MySQL driver plugin is loaded by the window's connection when it is created.
#include "app/AppTitle.h"
#include "app/Quarvel.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Not the display name: on X11 that would be appended to the window's caption.
    QApplication::setApplicationName(AppTitle);
    Quarvel window;
    window.show();
    return app.exec();
}
