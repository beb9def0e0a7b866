// Stand-ins for the client library's functions: each one counts and times the call and
// hands it on to the library's own function, found once by name. The run connects and reads
// its orders on a helper thread while the benchmark's window reads the totals, so the totals
// are kept under a lock (uncontended during the walk, a few tens of nanoseconds a call).
#include "ClientCalls.h"

#include "statements/CommissionStatements.h"
#include "statements/OrderStatement.h"

#include <QByteArray>
#include <QDate>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__linux__)
#include <dlfcn.h>
#define QUARVEL_CLIENT_CALLS 1
#endif

namespace {

std::mutex g_lock;
ClientCalls::Totals g_totals; // under g_lock
thread_local int g_depth = 0; // > 0 while this thread is inside a counted call
std::atomic<bool> g_seen{false};

struct Prefix {
    QByteArray text;
    ClientCalls::Kind kind;
};

// The text two statements share from their start: what stays of a builder's statement when
// its values are taken away.
QByteArray commonStart(const QString& a, const QString& b) {
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(n) == b.at(n))
        ++n;
    return a.left(n).toUtf8();
}

// An insert's fixed text, up to its first named parameter.
QByteArray beforeParameters(const QString& insert) {
    return insert.left(insert.indexOf(QLatin1Char(':'))).toUtf8();
}

// The first words of the run's statements, taken from the very builders the run uses, so a
// changed statement is still told by its kind and never counted as "other".
const std::vector<Prefix>& prefixes() {
    static const std::vector<Prefix> list = [] {
        // Values that differ from their first character on, so the shared start stops before them.
        const QDate a(1001, 1, 1);
        const QDate b(2002, 2, 2);
        return std::vector<Prefix>{
            // The two period branches: the current month, or from a base date.
            {commonStart(orderStatement(BaseDate(), 0), orderStatement(BaseDate::fromDate(b), 2)),
             ClientCalls::OrderSelect},
            {levelTableStatement().toUtf8(), ClientCalls::LevelTable},
            {commonStart(buyerStatement(1, a, a), buyerStatement(2, b, b)), ClientCalls::BuyerLookup},
            {commonStart(sponsorStatement(1, a, a), sponsorStatement(2, b, b)), ClientCalls::SponsorLookup},
            {commonStart(closedRecordCheck(1, 1, 1, QStringLiteral("A")),
                         closedRecordCheck(2, 2, 2, QStringLiteral("B"))),
             ClientCalls::ClosedCheck},
            {commonStart(openRecordRemoval(1, 1, 1, QStringLiteral("A")),
                         openRecordRemoval(2, 2, 2, QStringLiteral("B"))),
             ClientCalls::LevelRemoval},
            {beforeParameters(levelInsertStatement()), ClientCalls::LevelInsert},
            {commonStart(bonusMemberStatement(1), bonusMemberStatement(2)), ClientCalls::MemberLookup},
            {commonStart(openBonusRemoval(1, 1), openBonusRemoval(2, 2)), ClientCalls::BonusRemoval},
            {beforeParameters(bonusInsertStatement()), ClientCalls::BonusInsert},
            // The driver's own transaction statements.
            {"BEGIN", ClientCalls::Begin},
            {"START TRANSACTION", ClientCalls::Begin},
            {"COMMIT", ClientCalls::CommitText},
            {"ROLLBACK", ClientCalls::RollbackText},
        };
    }();
    return list;
}

qint64 nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Counts one call for as long as it lasts; a call made from inside another is not counted.
class CallScope {
public:
    explicit CallScope(ClientCalls::Function function) : m_function(function), m_outer(g_depth++ == 0) {
        g_seen = true;
        if (m_outer)
            m_start = nowNanoseconds();
    }
    ~CallScope() {
        --g_depth;
        if (!m_outer)
            return;
        const qint64 elapsed = nowNanoseconds() - m_start;
        const std::lock_guard<std::mutex> locked(g_lock);
        ++g_totals.calls[m_function];
        g_totals.nanoseconds[m_function] += elapsed;
        if (m_kind >= 0) {
            g_totals.kindNanoseconds[m_kind] += elapsed;
            if (m_kind == ClientCalls::MultiStatement) {
                ++g_totals.statements[ClientCalls::MultiStatement];
                for (int k = 0; k < ClientCalls::KindCount; ++k)
                    g_totals.statements[k] += m_held[k];
            } else {
                ++g_totals.statements[m_kind];
            }
        }
    }
    // Counts the statement the call sends, by kind, with the call's time; a text of several
    // statements counts each by its kind, and the call's time as a multi-statement.
    void setStatement(const char* text, unsigned long length) {
        if (!m_outer || !text)
            return;
        if (!std::memchr(text, ';', length)) {
            m_kind = ClientCalls::kindOf(text, length);
            return;
        }
        m_held.fill(0);
        const int statements = ClientCalls::countStatements(text, length, m_held);
        m_kind = statements > 1 ? ClientCalls::MultiStatement : ClientCalls::kindOf(text, length);
    }

private:
    ClientCalls::Function m_function;
    bool m_outer;
    int m_kind = -1;
    std::array<qint64, ClientCalls::KindCount> m_held{}; // statements of a multi-statement, by kind
    qint64 m_start = 0;
};

#ifdef QUARVEL_CLIENT_CALLS
// The library's own function of that name. The driver plugin loads the library privately,
// so it is looked up through the library's handle rather than the global scope.
void* libraryFunction(const char* name) {
    static void* library = [] {
        for (const char* soname : {"libmariadb.so.3", "libmysqlclient.so.21", "libmysqlclient.so.18"}) {
            if (void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD))
                return handle;
        }
        return static_cast<void*>(nullptr);
    }();
    void* function = library ? dlsym(library, name) : nullptr;
    if (!function)
        function = dlsym(RTLD_NEXT, name);
    if (!function) {
        std::fprintf(stderr, "client library function %s not found\n", name);
        std::abort();
    }
    return function;
}

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(libraryFunction(name));
}
#endif

} // namespace

qint64 ClientCalls::Totals::roundTrips() const {
    qint64 trips = 0;
    for (Function f : {RealQuery, Query, SendQuery, Ping, StmtPrepare, StmtExecute, Commit, Rollback, Autocommit,
                       SelectDb, SetCharacterSet})
        trips += calls[f];
    return trips;
}

qint64 ClientCalls::Totals::textStatements() const {
    qint64 sent = 0;
    for (int k = 0; k < KindCount; ++k) {
        if (k != MultiStatement)
            sent += statements[k];
    }
    return sent;
}

qint64 ClientCalls::Totals::libraryNanoseconds() const {
    qint64 sum = 0;
    for (qint64 n : nanoseconds)
        sum += n;
    return sum;
}

ClientCalls::Totals ClientCalls::Totals::operator-(const Totals& earlier) const {
    Totals d;
    for (int i = 0; i < FunctionCount; ++i) {
        d.calls[i] = calls[i] - earlier.calls[i];
        d.nanoseconds[i] = nanoseconds[i] - earlier.nanoseconds[i];
    }
    for (int i = 0; i < KindCount; ++i) {
        d.statements[i] = statements[i] - earlier.statements[i];
        d.kindNanoseconds[i] = kindNanoseconds[i] - earlier.kindNanoseconds[i];
    }
    return d;
}

bool ClientCalls::available() {
    return g_seen;
}

ClientCalls::Totals ClientCalls::totals() {
    const std::lock_guard<std::mutex> locked(g_lock);
    return g_totals;
}

QString ClientCalls::functionName(Function function) {
    static const char* const names[FunctionCount] = {
        "mysql_real_query",  "mysql_query",    "mysql_send_query",   "mysql_store_result", "mysql_use_result",
        "mysql_next_result", "mysql_ping",     "mysql_stmt_prepare", "mysql_stmt_execute", "mysql_stmt_close",
        "mysql_commit",      "mysql_rollback", "mysql_autocommit",   "mysql_select_db",    "mysql_set_character_set",
        "mysql_real_connect"};
    return QString::fromLatin1(names[function]);
}

QString ClientCalls::kindName(Kind kind) {
    static const char* const names[KindCount] = {"order statement",
                                                 "level table",
                                                 "buyer's minimum purchase",
                                                 "sponsor lookup",
                                                 "closed-record check",
                                                 "level open removal",
                                                 "level insert",
                                                 "bonus member lookup",
                                                 "bonus open removal",
                                                 "bonus insert",
                                                 "begin transaction",
                                                 "commit",
                                                 "rollback",
                                                 "other",
                                                 "multi-statement"};
    return QString::fromLatin1(names[kind]);
}

// Statements end at a ";" outside quotes; inside quotes a backslash escapes the next
// character, as the driver writes texts.
int ClientCalls::countStatements(const char* text, unsigned long length, std::array<qint64, KindCount>& counts) {
    int statements = 0;
    unsigned long start = 0;
    char quote = 0;
    for (unsigned long i = 0; i <= length; ++i) {
        const bool end = i >= length;
        const char c = end ? ';' : text[i];
        if (quote && !end) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            unsigned long first = start;
            while (first < i && (text[first] == ' ' || text[first] == '\n' || text[first] == '\t'))
                ++first;
            if (first < i) {
                ++counts[kindOf(text + first, i - first)];
                ++statements;
            }
            start = i + 1;
        }
    }
    return statements;
}

ClientCalls::Kind ClientCalls::kindOf(const char* text, unsigned long length) {
    for (const Prefix& prefix : prefixes()) {
        const auto n = size_t(prefix.text.size());
        if (length >= n && std::memcmp(text, prefix.text.constData(), n) == 0)
            return prefix.kind;
    }
    return OtherKind;
}

#ifdef QUARVEL_CLIENT_CALLS
// The stand-ins. The library's handle types stay opaque: the stand-ins only pass them on.
extern "C" {

int mysql_real_query(void* mysql, const char* text, unsigned long length) {
    static const auto f = real<int (*)(void*, const char*, unsigned long)>("mysql_real_query");
    CallScope scope(ClientCalls::RealQuery);
    scope.setStatement(text, length);
    return f(mysql, text, length);
}

int mysql_query(void* mysql, const char* text) {
    static const auto f = real<int (*)(void*, const char*)>("mysql_query");
    CallScope scope(ClientCalls::Query);
    scope.setStatement(text, text ? std::strlen(text) : 0);
    return f(mysql, text);
}

int mysql_send_query(void* mysql, const char* text, unsigned long length) {
    static const auto f = real<int (*)(void*, const char*, unsigned long)>("mysql_send_query");
    CallScope scope(ClientCalls::SendQuery);
    scope.setStatement(text, length);
    return f(mysql, text, length);
}

void* mysql_store_result(void* mysql) {
    static const auto f = real<void* (*)(void*)>("mysql_store_result");
    CallScope scope(ClientCalls::StoreResult);
    return f(mysql);
}

void* mysql_use_result(void* mysql) {
    static const auto f = real<void* (*)(void*)>("mysql_use_result");
    CallScope scope(ClientCalls::UseResult);
    return f(mysql);
}

int mysql_next_result(void* mysql) {
    static const auto f = real<int (*)(void*)>("mysql_next_result");
    CallScope scope(ClientCalls::NextResult);
    return f(mysql);
}

int mysql_ping(void* mysql) {
    static const auto f = real<int (*)(void*)>("mysql_ping");
    CallScope scope(ClientCalls::Ping);
    return f(mysql);
}

int mysql_stmt_prepare(void* stmt, const char* text, unsigned long length) {
    static const auto f = real<int (*)(void*, const char*, unsigned long)>("mysql_stmt_prepare");
    CallScope scope(ClientCalls::StmtPrepare);
    return f(stmt, text, length);
}

int mysql_stmt_execute(void* stmt) {
    static const auto f = real<int (*)(void*)>("mysql_stmt_execute");
    CallScope scope(ClientCalls::StmtExecute);
    return f(stmt);
}

char mysql_stmt_close(void* stmt) {
    static const auto f = real<char (*)(void*)>("mysql_stmt_close");
    CallScope scope(ClientCalls::StmtClose);
    return f(stmt);
}

char mysql_commit(void* mysql) {
    static const auto f = real<char (*)(void*)>("mysql_commit");
    CallScope scope(ClientCalls::Commit);
    return f(mysql);
}

char mysql_rollback(void* mysql) {
    static const auto f = real<char (*)(void*)>("mysql_rollback");
    CallScope scope(ClientCalls::Rollback);
    return f(mysql);
}

char mysql_autocommit(void* mysql, char mode) {
    static const auto f = real<char (*)(void*, char)>("mysql_autocommit");
    CallScope scope(ClientCalls::Autocommit);
    return f(mysql, mode);
}

int mysql_select_db(void* mysql, const char* database) {
    static const auto f = real<int (*)(void*, const char*)>("mysql_select_db");
    CallScope scope(ClientCalls::SelectDb);
    return f(mysql, database);
}

int mysql_set_character_set(void* mysql, const char* name) {
    static const auto f = real<int (*)(void*, const char*)>("mysql_set_character_set");
    CallScope scope(ClientCalls::SetCharacterSet);
    return f(mysql, name);
}

void* mysql_real_connect(void* mysql, const char* host, const char* user, const char* password, const char* database,
                         unsigned int port, const char* socket, unsigned long flags) {
    static const auto f = real<void* (*)(void*, const char*, const char*, const char*, const char*, unsigned int,
                                         const char*, unsigned long)>("mysql_real_connect");
    CallScope scope(ClientCalls::RealConnect);
    return f(mysql, host, user, password, database, port, socket, flags);
}

} // extern "C"
#endif
