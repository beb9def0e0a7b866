// The date a run writes into its records: the computer's clock unless a test sets another.
#pragma once

#include <QDate>
#include <functional>

using Clock = std::function<QDate()>;
