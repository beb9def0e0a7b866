// The login method of a user, from SHOW CREATE USER.
#include "command/LoginMethod.h"

#include <QRegularExpression>

QStringList loginMethodsOf(const QString& createUser) {
    // The stored hash follows USING or AS in quotes and may hold any byte (MySQL's
    // caching_sha2_password does), words like OR included: it goes first.
    static const QRegularExpression hashes(QStringLiteral(R"(\b(?:USING|AS)\s+'(?:[^'\\]|\\.|'')*')"),
                                           QRegularExpression::CaseInsensitiveOption);
    // MariaDB: IDENTIFIED VIA a [OR b ...], or IDENTIFIED BY PASSWORD for its native method;
    // MySQL: IDENTIFIED WITH 'a' [AND IDENTIFIED WITH 'b' ...].
    static const QRegularExpression methods(QStringLiteral(R"((?:\bIDENTIFIED\s+(?:VIA|WITH)|\sOR)\s+['`"]?(\w+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nativeByPassword(QStringLiteral(R"(\bIDENTIFIED\s+BY\s+PASSWORD\b)"),
                                                     QRegularExpression::CaseInsensitiveOption);
    QString text = createUser;
    text.replace(hashes, QString());
    QStringList found;
    if (text.contains(nativeByPassword))
        found << QStringLiteral("mysql_native_password");
    for (const QRegularExpressionMatch& match : methods.globalMatch(text)) {
        const QString method = match.captured(1).toLower();
        if (!found.contains(method))
            found << method;
    }
    // A user made without any password logs in by the native method with an empty one.
    if (found.isEmpty() && !text.contains(QLatin1String("IDENTIFIED"), Qt::CaseInsensitive))
        found << QStringLiteral("mysql_native_password");
    return found;
}
