// Dates for people, in one form.
#include "core/DateFormat.h"

namespace {
QString dayMonthYear() {
    return QStringLiteral("dd/MM/yyyy");
}
} // namespace

QString formatDate(const QDate& date) {
    return date.toString(dayMonthYear());
}

QString formatDateTime(const QDateTime& time) {
    return time.toString(dayMonthYear() + QStringLiteral(" HH:mm:ss"));
}
