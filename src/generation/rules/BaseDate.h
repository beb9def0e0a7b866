// The base date of a run's period, in the states a front end tells apart: blank (the server's
// current month), a date (orders closed since then), text that is not a date, which counts as
// 30/12/1899 and so admits every closed order, and the first day of the server's previous
// month, which a run learns from the server once it is connected.
#pragma once

#include <QDate>

class BaseDate {
public:
    enum class Kind { CurrentMonth, Date, NotADate, PreviousMonth };

    // Blank: the server's current month.
    BaseDate() = default;
    // A valid date, or NotADate for an invalid one.
    static BaseDate fromDate(const QDate& date);
    static BaseDate notADate();
    // Since the first day of the server's previous month: one nightly run a day then pays the
    // orders a month's last day closed after the month's last run.
    static BaseDate previousMonth();

    Kind kind() const { return m_kind; }
    bool isCurrentMonth() const { return m_kind == Kind::CurrentMonth; }
    bool isPreviousMonth() const { return m_kind == Kind::PreviousMonth; }
    // The first day of the period when the front end knows it: the date, or 30/12/1899 for
    // text that is not a date. Null for the current month and the previous month.
    QDate since() const;

    bool operator==(const BaseDate& other) const = default;

    // What text that is not a date reads as.
    static QDate emptyDate() { return QDate(1899, 12, 30); }

private:
    Kind m_kind = Kind::CurrentMonth;
    QDate m_date;
};
