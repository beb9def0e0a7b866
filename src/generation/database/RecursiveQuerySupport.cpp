// Reading a server's version text, without regular expressions (the run reads it on any thread).
#include "database/RecursiveQuerySupport.h"

#include <array>
#include <tuple>

namespace {
// "10.11.19-MariaDB-log" → {10, 11, 19}; false unless it starts with three numbers.
bool versionNumbers(const QString& text, std::array<int, 3>& numbers) {
    int at = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != QLatin1Char('.'))
                return false;
            ++at;
        }
        const int start = at;
        int value = 0;
        while (at < text.size() && text[at].isDigit() && at - start < 6)
            value = value * 10 + text[at++].digitValue();
        if (at == start)
            return false;
        numbers[part] = value;
    }
    return true;
}
} // namespace

bool serverRunsRecursiveQueries(const QString& version) {
    QString text = version.trimmed();
    // MariaDB's old handshake put "5.5.5-" before its own version for the sake of old clients.
    const QString replicationPrefix = QStringLiteral("5.5.5-");
    if (text.startsWith(replicationPrefix))
        text = text.mid(replicationPrefix.size());
    std::array<int, 3> numbers{};
    if (!versionNumbers(text, numbers))
        return false;
    const auto release = std::make_tuple(numbers[0], numbers[1], numbers[2]);
    if (text.contains(QLatin1String("mariadb"), Qt::CaseInsensitive))
        return release >= std::make_tuple(10, 2, 2);
    return release >= std::make_tuple(8, 0, 1);
}
