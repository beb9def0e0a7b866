// Counts and times the calls that the Qt MySQL driver makes into the MariaDB client
// library, by standing in for those functions inside the benchmark executables: each
// statement sent, its kind (told by its first words), and the time spent inside the
// library, which is mostly the wait for the server. Works where the executable's own
// symbols come before the library's (Linux with exported executable symbols); elsewhere
// available() stays false and every count is 0.
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

class ClientCalls {
public:
    // Library functions that are counted. Calls made from inside another counted call
    // (the library calling itself) are not counted again.
    enum Function {
        RealQuery,       // mysql_real_query: one statement, one round trip
        Query,           // mysql_query (BEGIN WORK and COMMIT of the driver)
        SendQuery,       // mysql_send_query
        StoreResult,     // mysql_store_result: reads the rest of a result
        UseResult,       // mysql_use_result
        NextResult,      // mysql_next_result
        Ping,            // mysql_ping
        StmtPrepare,     // mysql_stmt_prepare
        StmtExecute,     // mysql_stmt_execute
        StmtClose,       // mysql_stmt_close
        Commit,          // mysql_commit
        Rollback,        // mysql_rollback
        Autocommit,      // mysql_autocommit
        SelectDb,        // mysql_select_db
        SetCharacterSet, // mysql_set_character_set
        RealConnect,     // mysql_real_connect
        FunctionCount
    };

    // What a statement sent as text does, told by its first words; a text holding several
    // statements counts each one.
    enum Kind {
        OrderSelect,
        LevelTable,
        BuyerLookup,
        SponsorLookup,
        ClosedCheck,
        LevelRemoval,
        LevelInsert,
        MemberLookup,
        BonusRemoval,
        BonusInsert,
        Begin,
        CommitText,
        RollbackText,
        OtherKind,
        // Several statements sent in one text (the replace of a member's record): counted
        // once here, with the time of the call, and each statement it holds by its own kind.
        MultiStatement,
        KindCount
    };

    struct Totals {
        std::array<qint64, FunctionCount> calls{};
        std::array<qint64, FunctionCount> nanoseconds{};
        std::array<qint64, KindCount> statements{};
        std::array<qint64, KindCount> kindNanoseconds{}; // time of the sending call, by kind

        // Statements and other requests that each cost one round trip to the server.
        qint64 roundTrips() const;
        // Statements sent as text (mysql_real_query, mysql_query, mysql_send_query), each
        // one a multi-statement holds counted.
        qint64 textStatements() const;
        qint64 libraryNanoseconds() const;
        Totals operator-(const Totals& earlier) const;
    };

    static bool available();
    static Totals totals();
    static QString functionName(Function function);
    static QString kindName(Kind kind);
    // Tells the kind of a statement from its text.
    static Kind kindOf(const char* text, unsigned long length);
    // Adds 1 to `counts` at the kind of each statement a text sent to the server holds;
    // returns how many there were (0 for an empty text).
    static int countStatements(const char* text, unsigned long length, std::array<qint64, KindCount>& counts);
};
