// The watcher of modal message boxes shared by the widget tests.
#include "ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>

// Polls every 5 ms for an active modal message box, recording it on one poll and closing it on a
// later one. The timer needs a running event loop, which a box's own exec() provides.
ModalWatcher::ModalWatcher() {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start();
}

QStringList ModalWatcher::texts() const {
    QStringList result;
    for (const Box& box : boxes)
        result << box.text;
    return result;
}

void ModalWatcher::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    // The guarded pointer turns null when its box is destroyed, so a new box at the same address
    // still counts as new.
    if (box != m_current) {
        m_current = box;
        m_index = int(boxes.size());
        Box shown;
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        shown.textFormat = box->textFormat();
        shown.modal = box->isModal();
        shown.parent = box->parentWidget();
        boxes << shown;
        if (onShown)
            onShown(m_index);
        return;
    }
    // A refusal is not final; the next poll asks again.
    if (mayClose && !mayClose(m_index))
        return;
    m_current = nullptr;
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}
