// Modal boxes are real in the window tests: this watcher finds each QMessageBox as it opens,
// records what it showed, and clicks its OK button at a later poll, once the test lets it.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class ModalWatcher : public QObject {
public:
    // What one box showed, read while it was open.
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat textFormat = Qt::AutoText;
        bool modal = false;
        QWidget* parent = nullptr; // only compared, never used: it may be gone by then
    };

    // Starts watching at once; stops when destroyed.
    ModalWatcher();

    QList<Box> boxes;
    // Called once when the box of that index opens (still open during the call).
    std::function<void(int)> onShown;
    // Whether the box of that index may be closed now; unset: at the next poll.
    std::function<bool(int)> mayClose;

    QStringList texts() const;

private:
    void poll();

    QTimer m_timer;
    QPointer<QMessageBox> m_current;
    int m_index = -1;
};
