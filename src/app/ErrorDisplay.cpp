// The default error display.
#include "app/ErrorDisplay.h"

#include "app/AppTitle.h"

#include <QMessageBox>

QString withFinalPeriod(const QString& message) {
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + QLatin1Char('.');
}

void showErrorDisplay(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, AppTitle, withFinalPeriod(message), QMessageBox::Ok, parent);
    // Server messages may hold "<" and "&"; they must reach the operator as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
