// The set-up check of quarvel-gerar.
#include "command/SetupCheck.h"

#include "claim/RunClaim.h"
#include "claim/TableClaim.h"
#include "command/CommandSettings.h"
#include "command/ExitStatus.h"
#include "command/LoginMethod.h"
#include "command/ReadOnlyServer.h"
#include "database/ClientLibrary.h"
#include "database/ClusterMembership.h"
#include "database/ClusterNode.h"
#include "database/ClusterStatus.h"
#include "database/MysqlConnection.h"
#include "database/SessionModeStatement.h"
#include "database/SqlFailure.h"
#include "runlog/PasswordScrub.h"
#include "statements/CommissionColumns.h"
#include "statements/StatementTables.h"
#include "statements/StoredAmounts.h"
#include "statements/UnwritableValues.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

namespace {
// A server on this machine is reached without crossing a network.
bool isThisMachine(const QString& host) {
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1") || host == QLatin1String("[::1]");
}

// The current user as information_schema writes a grantee: 'user'@'host'.
const QString Grantee = QStringLiteral(
    "concat('''', substring_index(current_user(), '@', 1), '''@''', substring_index(current_user(), '@', -1), '''')");
} // namespace

SetupCheck::SetupCheck(const ConnectionSettings& connection, ConsoleOutput& console, const QStringList& settingsNotes,
                       bool passwordHadCapitals)
    : m_connection(connection), m_console(console), m_name(QStringLiteral("quarvel_check")),
      m_settingsNotes(settingsNotes), m_passwordHadCapitals(passwordHadCapitals) {}

void SetupCheck::setPeriod(const BaseDate& base, qint64 movementType) {
    m_base = base;
    m_movementType = movementType;
}

SetupCheck::~SetupCheck() {
    if (m_db.isValid())
        m_db.close();
    // Qt wants no handle left on a connection when its name is removed, so the member is emptied
    // first; otherwise removeDatabase warns that the connection is still in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void SetupCheck::ok(const QString& text) {
    m_console.out(QStringLiteral("ok: ") + text + u'\n');
}

void SetupCheck::fix(const QString& text) {
    // Set here and cleared nowhere: one line of this kind makes run() end with ExitUsage, however
    // many later checks pass.
    m_mustFix = true;
    m_console.out(QStringLiteral("corrigir: ") + text + u'\n');
}

// Leaves m_mustFix alone, so an unencrypted connection or a missing index does not by itself
// change the exit status.
void SetupCheck::advise(const QString& text) {
    m_console.out(QStringLiteral("atenção: ") + text + u'\n');
}

void SetupCheck::info(const QString& text) {
    m_console.out(QStringLiteral("info: ") + text + u'\n');
}

QString SetupCheck::outside(const QString& text) const {
    return scrubPassword(text, m_connection.password);
}

// A query without rows is a success with an empty `result`. Callers therefore read single values
// with found.value(0).value(0), which gives an empty text where an index would be out of range. A
// NULL column also becomes an empty text.
bool SetupCheck::rows(const QString& sql, QList<QStringList>& result, QString& error) {
    result.clear();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        // The message is scrubbed here, so callers append `error` as it is; values taken from the
        // rows are not, and the callers that print server text pass it through outside(). The
        // cluster's wording depends on m_clusterNode, which checkCluster sets, so that check has
        // to come before those that use this method.
        error = outside(databaseError(query.lastError(), m_clusterNode).message());
        return false;
    }
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i).toString();
        result << row;
    }
    return true;
}

int SetupCheck::run() {
    // First, and whatever the server says: a run would walk another period or other orders
    // than the file seems to ask, as the window always has.
    for (const QString& note : std::as_const(m_settingsNotes))
        advise(note);
    m_db = addMysqlConnection(m_name, m_connection);
    const QString where = QStringLiteral("%1, porta %2, banco %3, usuário %4")
                              .arg(m_connection.host)
                              .arg(m_connection.port)
                              .arg(m_connection.database, m_connection.user);
    if (!m_db.open() && refusedWithoutTls(m_db, m_connection.network)) {
        fix(QStringLiteral("conexão com %1 recusada: %2").arg(where, openFailure(m_db, m_connection.network)));
        return ExitNotConnected;
    }
    if (!m_db.isOpen()) {
        const QString failure = outside(openFailure(m_db, m_connection.network));
        fix(QStringLiteral("sem conexão com %1: %2. Confira HOST, PORTA, BANCO, USUARIO e SENHA (ou QUARVEL_SENHA)")
                .arg(where, failure));
        // The server says only "Access denied": the likely cause is ours to say.
        if (m_passwordHadCapitals && failure.contains(QLatin1String("Access denied")))
            fix(passwordCapitalsHint());
        return ExitNotConnected;
    }
    const QString refusal = unencryptedRefusal(m_db, m_connection.network);
    if (!refusal.isEmpty()) {
        m_db.close();
        fix(QStringLiteral("conexão com %1 recusada: %2").arg(where, refusal));
        return ExitNotConnected;
    }
    ok(QStringLiteral("conexão com ") + where);
    // First: a node cut off from its cluster refuses everything below, and says why here.
    const bool serves = checkCluster();
    checkRunningNow();
    // A node without quorum answers nothing more than the line above already says.
    if (!serves)
        return ExitUsage;
    checkServer();
    readServerVariables();
    checkColumns();
    checkPrivileges();
    checkServerWrites();
    checkLevelTable();
    checkSqlMode();
    checkIndexes();
    checkPeriodValues();
    return m_mustFix ? ExitUsage : ExitCompleted;
}

// Nothing here can ask for a correction: a version or login method that cannot be read is only
// information, and the encryption check at most advises.
void SetupCheck::checkServer() {
    QList<QStringList> found;
    QString error;
    if (rows(QStringLiteral("select version()"), found, error))
        info(QStringLiteral("versão do servidor: ") + outside(found.value(0).value(0)));
    else
        info(QStringLiteral("não foi possível ler a versão do servidor: ") + error);
    checkEncryption();
    checkLoginMethod();
}

// What the client library says of the session, never the server's word: someone in between
// could say anything.
void SetupCheck::checkEncryption() {
    // The cases go from weakest to strongest and each returns, so exactly one line is printed: no
    // encryption, encryption without a CA file, a verified authority without the name, and lastly
    // both verified.
    const NetworkSettings& network = m_connection.network;
    if (!sessionIsEncrypted(m_db)) {
        if (isThisMachine(m_connection.host))
            info(QStringLiteral("conexão sem criptografia (TLS), com esta máquina"));
        else
            advise(QStringLiteral("conexão sem criptografia (TLS) com %1, que não é esta máquina: comissões, nomes e "
                                  "valores passam pela rede às claras; use SSL=S e SSL_CA (ou --ssl e --ssl-ca) "
                                  "se o servidor oferece TLS")
                       .arg(m_connection.host));
        return;
    }
    QString how = sessionTlsVersion(m_db);
    const QString cipher = sessionTlsCipher(m_db);
    // Without a cipher name the line shows the TLS version alone, with no dangling comma.
    if (!cipher.isEmpty())
        how += QStringLiteral(", ") + cipher;
    // From here on the verdict comes from the settings, not from the session: since the connection
    // did open, a configured CA file is taken to mean that the certificate passed against it.
    if (network.caFile.isEmpty()) {
        advise(QStringLiteral("conexão cifrada (%1), mas o certificado do servidor não foi verificado: sem SSL_CA, "
                              "quem estiver entre este computador e o servidor pode se passar por ele; indique em "
                              "SSL_CA o certificado da autoridade que assinou o do servidor")
                   .arg(how));
        return;
    }
    if (!network.verifyName) {
        advise(
            QStringLiteral("conexão cifrada (%1); o certificado do servidor foi verificado pela autoridade de SSL_CA "
                           "(%2), mas não o nome nele (SSL_VERIFICAR_NOME=N): qualquer certificado dessa "
                           "autoridade é aceito, e quem tiver o de outro servidor dela pode se passar por %3; use "
                           "SSL_VERIFICAR_NOME=S com o nome ou o endereço que o certificado traz")
                .arg(how, network.caFile, m_connection.host));
        return;
    }
    ok(QStringLiteral("conexão cifrada (%1); o certificado do servidor foi verificado pela autoridade de SSL_CA (%2) "
                      "e traz o nome do servidor, \"%3\" (SSL_VERIFICAR_NOME=S)")
           .arg(how, network.caFile, m_connection.host));
}

void SetupCheck::checkLoginMethod() {
    QList<QStringList> found;
    QString error;
    if (!rows(QStringLiteral("show create user current_user"), found, error)) {
        info(QStringLiteral("não foi possível ler o método de login do usuário: ") + error);
        return;
    }
    // The statement is the first column of the first row and may carry the stored hash, so only
    // the method names taken from it are printed, never the text itself.
    const QStringList methods = loginMethodsOf(found.value(0).value(0));
    // Empty when the statement does say IDENTIFIED but in a form that loginMethodsOf does not
    // know; a statement without that word counts as the native method.
    if (methods.isEmpty())
        info(QStringLiteral("não foi possível reconhecer o método de login do usuário"));
    else
        info(QStringLiteral("método de login do usuário: ") + methods.join(QStringLiteral(" ou ")));
}

void SetupCheck::readServerVariables() {
    QList<QStringList> found;
    QString error;
    if (rows(QStringLiteral("select @@session.sql_mode"), found, m_sqlModeError))
        m_sqlMode = found.value(0).value(0);
    // SHOW reads on MySQL and MariaDB alike, and leaves out a variable the server does not have
    // (super_read_only is MySQL's), where a select of it would fail.
    if (!rows(QStringLiteral("show global variables where variable_name in ('lower_case_table_names', "
                             "'read_only', 'super_read_only', 'innodb_read_only', 'gtid_domain_id')"),
              found, error)) {
        info(QStringLiteral("não foi possível ler as variáveis do servidor: ") + error);
        return;
    }
    for (const QStringList& row : std::as_const(found))
        m_variables.insert(row.value(0).toLower(), row.value(1));
    m_schema.setCaseSensitiveNames(m_variables.value(QStringLiteral("lower_case_table_names")) == QLatin1String("0"));
}

void SetupCheck::checkColumns() {
    QList<QStringList> found;
    QString error;
    // Every column of the database at once, the table as the server spells it.
    if (!rows(QStringLiteral("select table_name, column_name, is_nullable = 'YES', column_default is not null, "
                             "extra, lower(data_type) from information_schema.columns "
                             "where table_schema = database() order by table_name, ordinal_position"),
              found, error)) {
        fix(QStringLiteral("não foi possível ler as colunas do banco: ") + error);
        return;
    }
    for (const QStringList& row : std::as_const(found))
        m_schema.addColumn({row.value(0), row.value(1), row.value(2) == QLatin1String("1"),
                            row.value(3) == QLatin1String("1"), row.value(4), row.value(5)});
    // The user sees only the triggers of the tables it holds TRIGGER on (and reads no error for
    // the others); below, a column no trigger it sees fills is then told as a doubt, not as a
    // failure.
    if (rows(QStringLiteral("select event_object_table, action_statement from information_schema.triggers "
                            "where trigger_schema = database() and event_manipulation = 'INSERT' "
                            "and action_timing = 'BEFORE'"),
             found, error)) {
        m_triggersRead = readGrants() && hasPrivilege(QStringLiteral("comissao_clie"), QStringLiteral("TRIGGER"));
        for (const QStringList& row : std::as_const(found))
            m_schema.addInsertTrigger(row.value(0), row.value(1));
    } else {
        info(QStringLiteral("não foi possível ler os gatilhos do banco: ") + error);
    }

    for (const StatementTable& table : statementTables()) {
        if (!m_schema.hasTable(table.name)) {
            m_missingTables << table.name;
            const QString other = m_schema.tableInOtherCase(table.name);
            if (!other.isEmpty())
                fix(QStringLiteral("a tabela %1 não existe no banco %2, mas %3 existe: este servidor distingue "
                                   "maiúsculas de minúsculas nos nomes das tabelas (lower_case_table_names = 0) e "
                                   "a geração usa %1; renomeie a tabela (RENAME TABLE %3 TO %1) ou use um servidor "
                                   "com lower_case_table_names = 1")
                        .arg(table.name, m_connection.database, other));
            else
                fix(QStringLiteral("a tabela %1 não existe no banco %2 ou o usuário não tem acesso a ela")
                        .arg(table.name, m_connection.database));
            continue;
        }
        const QSet<QString> columns = m_schema.columnsOf(table.name);
        QStringList missing;
        for (const QString& column : table.columns) {
            if (!columns.contains(column))
                missing << column;
        }
        if (missing.isEmpty())
            ok(QStringLiteral("tabela %1 com as colunas usadas").arg(table.name));
        else
            fix(QStringLiteral("faltam colunas na tabela %1: %2").arg(table.name, missing.join(QStringLiteral(", "))));
    }
    checkInsertFillsEveryColumn();
    checkColumnTypes();
}

// The insert names exactly the record's columns; a NOT NULL column without a default that
// neither it nor a BEFORE INSERT trigger fills makes every insert fail (under a strict
// sql_mode) or take a value nobody chose. Read from the schema: a trial insert would stay
// behind in a table that keeps no transaction (MyISAM, an audit copy).
void SetupCheck::checkInsertFillsEveryColumn() {
    const QString table = QStringLiteral("comissao_clie");
    if (m_missingTables.contains(table))
        return;
    QStringList written;
    for (const CommissionColumn& column : commissionColumns())
        written << column.name;
    // Both inserts are of VALUES, which a BEFORE INSERT trigger may complete under any sql_mode.
    const QStringList mode = m_sqlMode.value_or(QString()).toUpper().split(u',');
    const bool strict =
        mode.contains(QLatin1String("STRICT_TRANS_TABLES")) || mode.contains(QLatin1String("STRICT_ALL_TABLES"));
    for (const QString& column : m_schema.unfilledColumns(table, written, true)) {
        // Without strict mode the insert goes in, the column holding the type's implicit 0 or
        // empty text: no failure, but a value nobody chose.
        const QString what = strict ? QStringLiteral("a inclusão de cada registro falha")
                                    : QStringLiteral("sem sql_mode estrito, o servidor grava nela 0 ou vazio, um "
                                                     "valor que ninguém escolheu");
        const QString remedy =
            QStringLiteral("dê a ela um DEFAULT, permita NULL ou preencha-a num gatilho BEFORE INSERT");
        const QString text =
            QStringLiteral("a coluna %1.%2 é NOT NULL, não tem valor padrão e a geração não a grava: %3; %4")
                .arg(table, column, what, remedy);
        if (m_triggersRead)
            fix(text);
        else
            advise(text + QStringLiteral(" (o usuário não pode ver os gatilhos de %1, sem o privilégio TRIGGER: "
                                         "se um gatilho BEFORE INSERT a preenche, a inclusão funciona)")
                              .arg(table));
    }
}

// Types a run can live with but that make it read or compare another value than the ERP means.
void SetupCheck::checkColumnTypes() {
    if (!m_missingTables.contains(QStringLiteral("pedido"))) {
        const QString type = m_schema.dataType(QStringLiteral("pedido"), QStringLiteral("data_encerrado"));
        if (type == QLatin1String("datetime") || type == QLatin1String("timestamp"))
            advise(QStringLiteral("a coluna pedido.data_encerrado é %1, não DATE: a compra mínima compara o "
                                  "encerramento com <= 'aaaa-mm-dd', e os pedidos encerrados depois da meia-noite "
                                  "do último dia não entram na soma das compras; guarde nela só a data (DATE)")
                       .arg(type.toUpper()));
    }
    // The number columns the run reads: held as text, each is turned into a number by the
    // server, and "1.234,50" or "10%" is then another number.
    static const QList<QPair<const char*, const char*>> numbers = {
        {"pedido", "cliente"},
        {"pedido", "perccomissao"},
        {"pedido", "soma"},
        {"pedido", "tipomovimento"},
        {"items_pedido", "total"},
        {"items_pedido", "juroscheque"},
        {"cliente", "cliente"},
        {"cliente", "compra_minima"},
        {"cliente", "graduacao"},
        {"graduacao_marketing", "percentual"},
        {"nivel_comissao", "percentual"},
        {"nivel_comissao", "comissaoporvalor"},
    };
    static const QStringList textTypes = {QStringLiteral("char"),       QStringLiteral("varchar"),
                                          QStringLiteral("tinytext"),   QStringLiteral("text"),
                                          QStringLiteral("mediumtext"), QStringLiteral("longtext")};
    for (const auto& [table, column] : numbers) {
        if (m_missingTables.contains(QLatin1String(table)))
            continue;
        const QString type = m_schema.dataType(QLatin1String(table), QLatin1String(column));
        if (textTypes.contains(type))
            advise(QStringLiteral("a coluna %1.%2 é %3, texto, e a geração a lê como número: um valor como "
                                  "\"1.234,50\" ou \"10%\" vira outro número; use um tipo numérico (INT ou DECIMAL)")
                       .arg(QLatin1String(table), QLatin1String(column), type.toUpper()));
    }
}

// A privilege may be given for every database, for this one (its name may be a LIKE
// pattern) or for one table; any of the three is enough.
bool SetupCheck::readGrants() {
    if (m_granted)
        return true;
    if (!m_grantsError.isEmpty())
        return false;
    QList<QStringList> found;
    const QString sql =
        QStringLiteral("select '', privilege_type from information_schema.user_privileges where grantee = %1 "
                       "union select '', privilege_type from information_schema.schema_privileges "
                       "where grantee = %1 and database() like table_schema "
                       "union select lower(table_name), privilege_type from information_schema.table_privileges "
                       "where grantee = %1 and table_schema = database()")
            .arg(Grantee);
    if (!rows(sql, found, m_grantsError))
        return false;
    m_granted.emplace();
    for (const QStringList& row : std::as_const(found))
        *m_granted << row[0] + u'|' + row[1].toUpper();
    return true;
}

bool SetupCheck::hasPrivilege(const QString& table, const QString& privilege) const {
    return m_granted && (m_granted->contains(u'|' + privilege) || m_granted->contains(table + u'|' + privilege));
}

void SetupCheck::checkPrivileges() {
    if (!readGrants()) {
        fix(QStringLiteral("não foi possível ler os privilégios do usuário: ") + m_grantsError);
        return;
    }
    auto has = [&](const QString& table, const QString& privilege) { return hasPrivilege(table, privilege); };

    const QString user = QStringLiteral("'%1'@'<host>'").arg(m_connection.user);
    for (const StatementTable& table : statementTables()) {
        QStringList needed = {QStringLiteral("SELECT")};
        if (table.written)
            needed << QStringLiteral("INSERT") << QStringLiteral("DELETE");
        QStringList missing;
        for (const QString& privilege : std::as_const(needed)) {
            if (!has(table.name, privilege))
                missing << privilege;
        }
        if (missing.isEmpty())
            ok(QStringLiteral("privilégio %1 em %2").arg(needed.join(QStringLiteral(", ")), table.name));
        else
            fix(QStringLiteral("falta o privilégio %1 em %2: GRANT %1 ON %3.%2 TO %4")
                    .arg(missing.join(QStringLiteral(", ")), table.name, m_connection.database, user));
    }
}

// A server that takes no writes (read only, or a replica of another) passes every check above
// and fails at the first record.
void SetupCheck::checkServerWrites() {
    // MariaDB names every replication source with SHOW ALL SLAVES STATUS; MySQL knows SHOW
    // REPLICA STATUS (8.0.22 on) or SHOW SLAVE STATUS (until 8.4). Each needs a privilege the
    // run's user may lack: a status that cannot be read tells nothing.
    std::optional<bool> replica;
    for (const char* sql : {"show all slaves status", "show replica status", "show slave status"}) {
        QList<QStringList> found;
        QString error;
        if (rows(QLatin1String(sql), found, error)) {
            replica = !found.isEmpty();
            break;
        }
    }
    const QStringList reasons = ReadOnlyServer::reasons(m_variables, replica);
    for (const QString& reason : reasons)
        fix(reason);
    if (reasons.isEmpty() && m_variables.contains(QStringLiteral("read_only")))
        ok(QStringLiteral("o servidor aceita gravações (read_only = OFF)"));
}

void SetupCheck::checkLevelTable() {
    // checkColumns has already reported the table, and counting its rows would only fail for the
    // same reason.
    if (m_missingTables.contains(QStringLiteral("nivel_comissao")))
        return;
    QList<QStringList> found;
    QString error;
    if (!rows(QStringLiteral("select count(*) from nivel_comissao"), found, error)) {
        fix(QStringLiteral("não foi possível ler a tabela nivel_comissao: ") + error);
        return;
    }
    // A result that is not a number gives 0 and is treated like an empty table, which must be
    // filled before a run.
    const int levels = found.value(0).value(0).toInt();
    if (levels > 0)
        ok(QStringLiteral("a tabela nivel_comissao tem %1 níveis").arg(levels));
    else
        fix(QStringLiteral("a tabela nivel_comissao está vazia: cadastre os níveis de comissão antes da geração"));
}

void SetupCheck::checkSqlMode() {
    if (!m_sqlMode) {
        fix(QStringLiteral("não foi possível ler o sql_mode do servidor: ") + m_sqlModeError);
        return;
    }
    const QString mode = *m_sqlMode;
    info(QStringLiteral("sql_mode do servidor: ") + (mode.isEmpty() ? QStringLiteral("(vazio)") : outside(mode)));
    QStringList removed;
    const QStringList words = mode.toUpper().split(u',');
    for (const char* word : {"ANSI_QUOTES", "ONLY_FULL_GROUP_BY"}) {
        if (words.contains(QLatin1String(word)))
            removed << QLatin1String(word);
    }
    if (!removed.isEmpty())
        info(QStringLiteral("o sql_mode tem %1; a geração os retira só da sua própria sessão")
                 .arg(removed.join(QStringLiteral(" e "))));
}

void SetupCheck::checkIndexes() {
    QList<QStringList> found;
    QString error;
    // The order matters: the loop below tells indexes apart by a change of name and needs the
    // columns of each in index order.
    if (!rows(QStringLiteral("select lower(table_name), index_name, lower(column_name) from "
                             "information_schema.statistics where table_schema = database() "
                             "order by table_name, index_name, seq_in_index"),
              found, error)) {
        fix(QStringLiteral("não foi possível ler os índices do banco: ") + error);
        return;
    }
    for (const StatementIndex& need : statementIndexes()) {
        if (m_missingTables.contains(need.table))
            continue;
        // Each index's leading columns that the lookup compares; the index serves it when
        // they include a selective one.
        QString serving;
        QString index;
        QStringList leading;
        bool leadingDone = false;
        // Judges the index gathered so far. The first one that serves is kept, and the call before
        // any index has been read finds no columns and does nothing.
        auto settle = [&] {
            for (const QString& column : std::as_const(leading)) {
                if (serving.isEmpty() && need.selective.contains(column))
                    serving = index;
            }
        };
        for (const QStringList& row : std::as_const(found)) {
            if (row[0] != need.table)
                continue;
            if (row[1] != index) {
                settle();
                index = row[1];
                leading.clear();
                leadingDone = false;
            }
            // Stops at the first column the lookup does not compare. With columns a and b, of
            // which b is selective, an index on (a, b, c) serves; (a, c, b) yields only a, and (c,
            // b) yields nothing, so neither serves.
            if (!leadingDone && need.columns.contains(row[2]))
                leading << row[2];
            else
                leadingDone = true;
        }
        // The last index has no following row to trigger its judgement, so it is settled here.
        settle();
        if (!serving.isEmpty())
            ok(QStringLiteral("índice %1 da tabela %2 para %3").arg(serving, need.table, need.purpose));
        else
            advise(QStringLiteral("falta um índice na tabela %1 para %2 (lenta num ERP grande): CREATE INDEX "
                                  "idx_quarvel_%1 ON %1 (%3)")
                       .arg(need.table, need.purpose, need.columns.join(QStringLiteral(", "))));
    }
}

// On a cluster node: the cluster's size, the node's state and component, and the causal reads
// that a run's session asks for, asked for here the same way. A single server gets no line.
// False on a node without quorum, which takes no statement.
bool SetupCheck::checkCluster() {
    ClusterStatus status;
    try {
        status = readClusterStatus(m_db);
    } catch (const DatabaseError& error) {
        fix(QStringLiteral("não foi possível ler o estado do servidor: ") + error.message());
        return true;
    }
    if (!status.clusterNode)
        return true;
    m_clusterNode = true;
    info(QStringLiteral("o servidor é um nó de um cluster Galera de %1 nós: estado %2, componente %3")
             .arg(status.clusterSize)
             .arg(status.localState, status.component));
    // Without the primary component the node takes no statement at all; a node that is not
    // Synced (a donor, say) still serves a run, behind its cluster.
    for (const QString& warning : status.warnings()) {
        if (status.isPrimary())
            advise(warning);
        else
            fix(warning);
    }
    // As a run's session asks for them; given back at once, so that the check's own reads
    // never wait on a node that cannot catch up.
    int syncWait = status.syncWait;
    QString refused;
    try {
        askForCausalReads(m_db);
        syncWait = readClusterStatus(m_db).syncWait;
        QSqlQuery(m_db).exec(syncWaitStatement(QString::number(status.syncWait)));
    } catch (const DatabaseError& error) {
        refused = QStringLiteral(": ") + error.message();
    }
    if (readsAreCausal(syncWait))
        ok(QStringLiteral("a sessão da geração pede leituras causais (wsrep_sync_wait = %1): vê o que os outros nós "
                          "gravaram antes")
               .arg(syncWait));
    else
        fix(QStringLiteral("o nó não aceitou as leituras causais da geração (wsrep_sync_wait = %1)").arg(syncWait) +
            refused);
    QList<QStringList> found;
    QString error;
    if (status.isPrimary() &&
        rows(QStringLiteral("select count(*) from information_schema.tables where table_schema = database() and "
                            "table_name = 'quarvel_execucao'"),
             found, error) &&
        found.value(0).value(0).toInt() == 0)
        info(QStringLiteral("a tabela quarvel_execucao, com que só uma geração grava no banco por vez num cluster, "
                            "ainda não existe: a primeira geração a cria, se o usuário puder criar tabelas; senão "
                            "o administrador do banco a cria com: ") +
             TableClaim::createStatement().simplified());
    if (status.isPrimary())
        checkClusterMembers();
    return status.isPrimary();
}

void SetupCheck::checkClusterMembers() {
    ClusterMembership membership;
    QString grant;
    try {
        membership = readClusterMembership(m_db);
        if (membership.members == ClusterMembership::Members::NotAllowed)
            grant = clusterMembersGrant(m_db);
    } catch (const DatabaseError& error) {
        fix(QStringLiteral("não foi possível ler os membros do cluster: ") + outside(error.message()));
        return;
    }
    reportNodeNaming(membership);
    reportMembersReading(membership, grant);
}

void SetupCheck::reportNodeNaming(const ClusterMembership& membership) {
    if (!membership.ownUuid.isEmpty())
        ok(QStringLiteral("a posse do banco nomeia este nó pelo UUID que o cluster lhe deu ao iniciar "
                          "(wsrep_gcomm_uuid = %1, nó %2)")
               .arg(membership.ownUuid, membership.ownName));
    else
        advise(QStringLiteral("o servidor não diz o UUID deste nó no cluster (wsrep_gcomm_uuid): a posse do banco "
                              "conhece o nó só pelo endereço"));
    const QString addresses = membership.addresses.join(u',');
    if (!membership.ownAddress.isEmpty())
        ok(QStringLiteral("os membros do cluster trazem o endereço deste nó, %1 (wsrep_incoming_addresses = %2)")
               .arg(membership.ownAddress, addresses));
    else if (membership.addressesUnnamed())
        info(QStringLiteral("os membros do cluster não trazem endereços (wsrep_incoming_addresses = %1: "
                            "wsrep_node_incoming_address no padrão, AUTO): a posse do banco conhece os nós pelo UUID")
                 .arg(addresses));
    else
        info(QStringLiteral("os membros do cluster não trazem o endereço deste nó (wsrep_incoming_addresses = %1)")
                 .arg(addresses));
}

void SetupCheck::reportMembersReading(const ClusterMembership& membership, const QString& grant) {
    const QString table = clusterMembersTable();
    switch (membership.members) {
    case ClusterMembership::Members::Read:
        ok(QStringLiteral("o usuário lê os membros do cluster (%1, %2 nós): quando o nó de uma geração sai do cluster "
                          "ou é reiniciado, a próxima geração toma o banco de imediato")
               .arg(table)
               .arg(membership.memberUuids.size()));
        break;
    case ClusterMembership::Members::NotAllowed: {
        // By the address a node that left is seen, but not one restarted at the same address.
        const QString without =
            membership.ownAddress.isEmpty()
                ? QStringLiteral("sem eles, e sem endereços nos membros, não se sabe se o nó de uma geração ainda "
                                 "está no cluster: a posse de uma geração cujo nó parou só passa a outra depois de "
                                 "%1 segundos (o prazo da posse)")
                : QStringLiteral("sem eles, o endereço diz quando o nó de uma geração sai do cluster, mas não "
                                 "quando é reiniciado: a posse de uma geração cujo nó foi reiniciado só passa a outra "
                                 "depois de %1 segundos (o prazo da posse)");
        advise(QStringLiteral("o usuário não pode ler os membros do cluster (%1): ").arg(table) +
               without.arg(RunClaim::DefaultBoundSeconds) +
               QStringLiteral(". Para que passe de imediato, o administrador do banco executa:"));
        m_console.out(grant + u'\n');
        break;
    }
    case ClusterMembership::Members::NotCurrent:
        advise(QStringLiteral("os membros do cluster (%1) não estão em dia com o nó agora: confira de novo em "
                              "instantes")
                   .arg(table));
        break;
    case ClusterMembership::Members::Missing:
        info(QStringLiteral("o servidor não tem a tabela %1 (um Galera anterior ao 4): a posse do banco conhece os "
                            "nós só pelo endereço")
                 .arg(table));
        break;
    }
}

// Whether a run is writing to the database now, read without taking anything.
void SetupCheck::checkRunningNow() {
    try {
        RunClaim claim(m_db, {QStringLiteral("quarvel-gerar"), QSysInfo::machineHostName()});
        // No holder is a normal answer. Either way the line is only information, since a run in
        // progress says nothing against the set-up; only failing to find out needs fixing.
        const std::optional<RunHolder> holder = claim.currentHolder();
        info(holder ? holder->runningNowMessage() + holder->claimDetails() : RunHolder::noneRunningMessage());
    } catch (const DatabaseError& error) {
        fix(QStringLiteral("não foi possível saber se uma geração está gravando agora: ") + error.message());
    }
}

// A run meets such a value only at its order, and stops there in the server's words; here
// each is named before the run, as a failing check (exit 2, like every "corrigir:" line).
void SetupCheck::checkPeriodValues() {
    for (const QString& table :
         {QStringLiteral("pedido"), QStringLiteral("items_pedido"), QStringLiteral("produto"), QStringLiteral("grupo"),
          QStringLiteral("cliente"), QStringLiteral("nivel_comissao"), QStringLiteral("graduacao_marketing")}) {
        if (m_missingTables.contains(table))
            return; // said above; the statements could not run
    }
    const QString what = QStringLiteral("datas e valores do período que a geração não consegue gravar");
    QSqlQuery mode(m_db);
    if (!mode.exec(sessionModeStatement())) {
        fix(QStringLiteral("não foi possível procurar %1: %2")
                .arg(what, outside(databaseError(mode.lastError(), m_clusterNode).message())));
        return;
    }
    try {
        const QStringList lines = UnwritableValues::find(m_db, m_base, m_movementType, StoredAmounts::read(m_db));
        if (lines.isEmpty())
            ok(QStringLiteral("nenhum pedido do período, nível ou graduação com data ou valor que a geração não "
                              "consiga gravar"));
        for (const QString& line : lines)
            fix(outside(line) + QStringLiteral(" (a geração para ao chegar nele: corrija-o no ERP antes de gerar)"));
    } catch (const DatabaseError& error) {
        fix(QStringLiteral("não foi possível procurar %1: %2").arg(what, outside(error.message())));
    }
}
