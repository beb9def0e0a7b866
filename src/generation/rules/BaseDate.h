// The base date of a run's period, in the three states a front end tells apart: blank (the
// server's current month), a date (orders closed since then), and text that is not a date,
// which counts as 30/12/1899 and so admits every closed order.
#pragma once

#include <QDate>

class BaseDate {
public:
    enum class Kind { CurrentMonth, Date, NotADate };

    // Blank: the server's current month.
    BaseDate() = default;
    // A valid date, or NotADate for an invalid one.
    static BaseDate fromDate(const QDate& date);
    static BaseDate notADate();

    Kind kind() const { return m_kind; }
    bool isCurrentMonth() const { return m_kind == Kind::CurrentMonth; }
    // The first day of the period when it is not the current month: the date, or 30/12/1899
    // for text that is not a date. Null for the current month.
    QDate since() const;

    bool operator==(const BaseDate& other) const = default;

    // What text that is not a date reads as.
    static QDate emptyDate() { return QDate(1899, 12, 30); }

private:
    Kind m_kind = Kind::CurrentMonth;
    QDate m_date;
};
