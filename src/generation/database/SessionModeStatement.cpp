// The session's sql_mode for a run. The run's statements write their string constants in
// double quotes, which ANSI_QUOTES reads as column names, and the order statement groups by
// the order alone, which ONLY_FULL_GROUP_BY rejects; many servers in the field have one or
// the other (MySQL's default mode has had ONLY_FULL_GROUP_BY since 5.7). So the session
// drops both, and nothing beyond the session changes.
#include "database/SessionModeStatement.h"

#include <QStringList>

QString sessionModeStatement() {
    // A combination mode stays in @@sql_mode beside the words it stands for, and writing it
    // back sets those words again (ANSI sets ANSI_QUOTES, and ONLY_FULL_GROUP_BY on MySQL),
    // so it goes too; the words it stood for that the run can live with stay listed on their
    // own. The others (TRADITIONAL, MYSQL323, MYSQL40) bring neither word and stay.
    static const QStringList dropped = {QStringLiteral("ANSI_QUOTES"), QStringLiteral("ONLY_FULL_GROUP_BY"),
                                        QStringLiteral("ANSI"),        QStringLiteral("DB2"),
                                        QStringLiteral("MAXDB"),       QStringLiteral("MSSQL"),
                                        QStringLiteral("ORACLE"),      QStringLiteral("POSTGRESQL")};
    // The server computes the new mode from the one it has, so the statement is the same for
    // every server and costs one round trip. With a comma added at both ends every word
    // stands between two commas, and each appears at most once, so replacing ",WORD," by ","
    // takes exactly that word out and never part of another (ANSI_QUOTES is not ANSI). The
    // commas left at the ends are trimmed: no empty word is ever written, which servers need
    // not accept. The constants are in single quotes, which every sql_mode reads as text.
    QString mode = QStringLiteral("CONCAT(',', @@SESSION.sql_mode, ',')");
    for (const QString& word : dropped)
        mode = QStringLiteral("REPLACE(%1, ',%2,', ',')").arg(mode, word);
    return QStringLiteral("SET SESSION sql_mode = TRIM(BOTH ',' FROM %1)").arg(mode);
}
