// The base-date box: a masked dd/mm/yyyy line edit with a calendar button beside it.
//
// Texts that count as a date: whatever the mask holds once a text has been laid into it,
// read as day/month/year where day and month have one or two digits (blanks around them
// ignored, so "1 /2 /2020" is 1 February 2020) and the year has exactly four. A two-digit
// year is not taken as a date: the century would be a guess. Because the text is laid into
// the mask first, the separators may be left out ("01022020" is 1 February 2020 too).
#include "app/DateBox.h"

#include "core/DateFormat.h"
#include "settings/DateText.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QToolButton>

DateBox::DateBox(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this)) {
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setInputMask(QStringLiteral("99/99/9999"));
    // Small enough minimums that the box fits the 121 x 21 pixels the window gives it.
    m_edit->setMinimumSize(40, 16);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_edit->installEventFilter(this);

    m_button->setObjectName(QStringLiteral("calendarButton"));
    m_button->setArrowType(Qt::DownArrow);
    // Clicking the button must not count as leaving the date being typed.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setFixedWidth(20);
    m_button->setMinimumHeight(16);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(m_button, &QToolButton::clicked, this, &DateBox::openCalendar);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);

    setFocusProxy(m_edit);
}

// The masked edit's display text keeps the blanks of the unfilled positions, which its
// text() would drop.
QString DateBox::text() const {
    return m_edit->displayText();
}

void DateBox::setText(const QString& text) {
    m_edit->setText(text);
    const QDate laid = dateFromText(m_edit->displayText());
    m_edit->setText(formatDate(laid));
}

QDate DateBox::date() const {
    const QDate shown = dateFromText(text());
    return shown.isValid() ? shown : emptyDate();
}

// The empty date stands for a blank box, so setting it blanks the box, and setting a box
// from its own date() leaves it as it was.
void DateBox::setDate(const QDate& date) {
    m_edit->setText(date != emptyDate() ? formatDate(date) : QString());
}

void DateBox::showDate(const QDate& date) {
    m_edit->setText(formatDate(date));
}

BaseDate DateBox::baseDate() const {
    if (isBlank())
        return BaseDate();
    return BaseDate::fromDate(dateFromText(text()));
}

bool DateBox::isBlank() const {
    return text() == QLatin1String(BlankText);
}

bool DateBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::FocusOut) {
        // A popup (the calendar, the edit's menu) or another application taking over is
        // not the operator leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            checkLeftText();
    }
    return QWidget::eventFilter(watched, event);
}

void DateBox::checkLeftText() {
    const QString shown = text();
    if (shown == QLatin1String(BlankText))
        return;
    const QDate typed = dateFromText(shown);
    if (typed.isValid()) {
        const QString tidy = formatDate(typed);
        if (tidy != shown)
            m_edit->setText(tidy);
        return;
    }
    emit invalidDate(QLatin1Char('\'') + shown + QLatin1String("' is not a valid date"));
    // Taking the focus back while it is still moving away would be undone by the move.
    QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(Qt::OtherFocusReason); });
}

void DateBox::openCalendar() {
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_calendar->setGridVisible(true);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::takeCalendarDate);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::takeCalendarDate);
    }
    const QDate shown = dateFromText(text());
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    m_calendar->adjustSize();
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateBox::takeCalendarDate(const QDate& date) {
    setDate(date);
    m_calendar->hide();
    m_edit->setFocus(Qt::OtherFocusReason);
}
