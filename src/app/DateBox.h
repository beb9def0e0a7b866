// Date box with a dd/mm/yyyy mask and a calendar button. Blank, its text is exactly
// "  /  /    "; as a date it yields 30/12/1899 when its text is not a valid date. Leaving it
// with a text that is neither blank nor a date raises "'<text>' is not a valid date"
// through invalidDate() and takes the focus back.
#pragma once

#include "rules/BaseDate.h"

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

class DateBox : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* BlankText = "  /  /    ";

    explicit DateBox(QWidget* parent = nullptr);

    QString text() const;
    // Lays the text into the mask. A valid date (day, month, year) is shown as dd/mm/yyyy;
    // any other text leaves the box blank.
    void setText(const QString& text);
    QDate date() const;
    void setDate(const QDate& date);
    // Shows a valid date as dd/mm/yyyy (30/12/1899 too), blank for a null one.
    void showDate(const QDate& date);
    // What the run reads: blank, a date, or text that is not a date.
    BaseDate baseDate() const;
    bool isBlank() const;

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* calendarButton() const { return m_button; }

    static QDate emptyDate() { return QDate(1899, 12, 30); }

signals:
    void invalidDate(const QString& message);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void checkLeftText();
    void openCalendar();
    void takeCalendarDate(const QDate& date);

    QLineEdit* m_edit;
    QToolButton* m_button;
    QCalendarWidget* m_calendar = nullptr;
};
