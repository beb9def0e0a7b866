// The base date's states.
#include "rules/BaseDate.h"

BaseDate BaseDate::fromDate(const QDate& date) {
    // A null QDate is invalid too, so it becomes NotADate, not the blank current month.
    if (!date.isValid())
        return notADate();
    BaseDate base;
    base.m_kind = Kind::Date;
    base.m_date = date;
    return base;
}

BaseDate BaseDate::notADate() {
    // m_date stays null, so the defaulted comparison finds two such values equal.
    BaseDate base;
    base.m_kind = Kind::NotADate;
    return base;
}

BaseDate BaseDate::previousMonth() {
    BaseDate base;
    base.m_kind = Kind::PreviousMonth;
    return base;
}

QDate BaseDate::since() const {
    switch (m_kind) {
    // Both give a null date, so only the kind tells them apart.
    case Kind::CurrentMonth:
    case Kind::PreviousMonth:
        break;
    case Kind::Date:
        return m_date;
    case Kind::NotADate:
        return emptyDate();
    }
    return QDate();
}
