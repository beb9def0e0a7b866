// The reads of a batch of orders.
#include "run/batch/BatchReader.h"

#include "database/DatabaseSession.h"
#include "database/QueryValues.h"
#include "run/walk/StepWalkSource.h"
#include "statements/BatchStatements.h"
#include "statements/CommissionStatements.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <map>

namespace {
// The next result of a multi-statement read; the server stops at the first statement that
// fails, and that failure is the read's. Results that end early without a failure leave the
// batch's facts incomplete: false.
bool nextResult(DatabaseSession& session, QSqlQuery& query, const QElapsedTimer& sent, BatchWalkSource& source) {
    if (query.nextResult())
        return true;
    // No further result can mean a failed statement or results that simply ran out; only the
    // query's error tells the two apart, so it is looked at before the source is marked.
    if (query.lastError().isValid())
        throw session.failure(query.lastError(), sent);
    source.markIncomplete();
    return false;
}

void readClosedRecords(QSqlQuery& query, BatchWalkSource& source) {
    const int empresaColumn = columnIndex(query, QStringLiteral("empresa"));
    const int movimentoColumn = columnIndex(query, QStringLiteral("movimento"));
    const int clienteColumn = columnIndex(query, QStringLiteral("cliente"));
    const int codigoColumn = columnIndex(query, QStringLiteral("codigo"));
    while (query.next()) {
        // A NULL matches no company, order or member in the check, and a NULL code reads
        // there as no closed record.
        if (query.isNull(empresaColumn) || query.isNull(movimentoColumn) || query.isNull(clienteColumn) ||
            query.isNull(codigoColumn))
            continue;
        source.addClosedRecord(codeAt(query, empresaColumn), codeAt(query, movimentoColumn),
                               codeAt(query, clienteColumn), codeAt(query, codigoColumn));
    }
}
void readClosedBonuses(QSqlQuery& query, BatchWalkSource& source) {
    const int movimentoColumn = columnIndex(query, QStringLiteral("movimento"));
    const int clienteColumn = columnIndex(query, QStringLiteral("cliente"));
    while (query.next()) {
        if (query.isNull(movimentoColumn) || query.isNull(clienteColumn))
            continue;
        source.addClosedBonus(codeAt(query, movimentoColumn), codeAt(query, clienteColumn));
    }
    // Set after the loop whether or not a row came, so an order set without closed bonuses still
    // counts as read; a read that ends before this result never gets here.
    source.setClosedBonusesRead();
}
} // namespace

BatchReader::BatchReader(DatabaseSession& session) : m_session(session) {}

// Sends four statements as one text and takes their results in that same order: levels, chain
// members, closed records, closed bonuses. Adding or moving a statement means changing the
// callback below in step.
void BatchReader::readFacts(const QList<Order>& orders, const QString& tipo, BatchWalkSource& source) {
    source.clear();
    source.setClosedKind(tipo);
    QList<qint64> pedidos;
    QSet<qint64> startSet;
    for (const Order& order : orders) {
        pedidos << order.pedido;
        // An unpaid order still has its closed records read, but nobody's chain is climbed for it.
        // Two paid orders of buyer 10 with sponsor 7 give the starts 10 and 7 once each; a sponsor
        // of 0 stands for none.
        if (!order.paid)
            continue;
        startSet.insert(order.comprador);
        if (order.patrocinador != 0)
            startSet.insert(order.patrocinador);
    }
    QList<qint64> starts(startSet.cbegin(), startSet.cend());
    // An empty batch sends nothing and leaves the source cleared, with its kind set and not marked
    // incomplete here.
    if (pedidos.isEmpty())
        return;

    QElapsedTimer sent;
    sent.start();
    // With no starts, a select that yields no rows holds the second place, so the closed records
    // stay third and the closed bonuses fourth.
    const QString sql = levelTableStatement() + QLatin1Char(';') +
                        (starts.isEmpty() ? QStringLiteral("select 1 from cliente where 1 = 0")
                                          : chainMembersStatement(starts, ChainDepthPerRead)) +
                        QLatin1Char(';') + closedRecordsOfOrdersStatement(pedidos, tipo) + QLatin1Char(';') +
                        closedBonusesOfOrdersStatement(pedidos);
    m_session.lookup(sql, [&](QSqlQuery& query) {
        // The query arrives standing on its first result, so nextResult() is called three times
        // for the four statements.
        source.setLevels(StepWalkSource::levelRows(query));
        if (!nextResult(m_session, query, sent, source))
            return;
        // The placeholder select has none of the columns readMembers() looks up by name, so its
        // result is passed over.
        if (!starts.isEmpty())
            readMembers(query, source);
        if (!nextResult(m_session, query, sent, source))
            return;
        readClosedRecords(query, source);
        if (!nextResult(m_session, query, sent, source))
            return;
        readClosedBonuses(query, source);
    });
    if (source.incomplete())
        return;
    // Must come before the deeper reads: a start noted as known, even without a row, is not asked
    // for again when a member names it as sponsor.
    addMissingStarts(starts, source);
    readDeeperChains(source);
}

// A start without a row comes back with none.
void BatchReader::addMissingStarts(const QList<qint64>& starts, BatchWalkSource& source) {
    for (const qint64 start : starts) {
        if (!source.knows(start))
            source.addMember(start, {});
    }
}

// A chain deeper than one read, or a loop, stopped at the read's depth: read on from there.
void BatchReader::readDeeperChains(BatchWalkSource& source) {
    // Counting starts at 1 because readFacts() has already made the first read. With a limit of
    // 32, at most 31 more are made here, which at 32 sponsors each reaches about 1024 up a chain.
    // The unread sponsors are looked for before the limit is tested, so a chain that ends exactly
    // on the last read still counts as whole.
    for (int read = 1;; ++read) {
        const QList<qint64> starts = unreadSponsors(source);
        if (starts.isEmpty())
            return;
        if (read == ChainReadsPerBatch) {
            source.markIncomplete();
            return;
        }
        m_session.lookup(chainMembersStatement(starts, ChainDepthPerRead),
                         [&](QSqlQuery& query) { readMembers(query, source); });
        // Each code just asked for becomes known, with or without a row, so every round asks only
        // for new codes and a sponsor that does not exist cannot keep the loop going.
        addMissingStarts(starts, source);
    }
}

// Serves both the first read and the deeper ones, so chainMembersStatement() must give the same
// column names to each.
void BatchReader::readMembers(QSqlQuery& query, BatchWalkSource& source) {
    const int membroColumn = columnIndex(query, QStringLiteral("membro"));
    const int codigoColumn = columnIndex(query, QStringLiteral("codigo"));
    const int ativoColumn = columnIndex(query, QStringLiteral("ativo"));
    const int compraMinimaColumn = columnIndex(query, QStringLiteral("compra_minima"));
    const int clienteColumn = columnIndex(query, QStringLiteral("cliente"));
    const int graduacaoColumn = columnIndex(query, QStringLiteral("graduacao"));
    const int descricaoColumn = columnIndex(query, QStringLiteral("descgraduacao"));
    const int percentualColumn = columnIndex(query, QStringLiteral("percentual"));
    while (query.next()) {
        BatchWalkSource::Member member;
        // A row may carry the code that was asked for in membro with a NULL codigo: that code has
        // no member behind it. It is stored all the same, under membro, so that it counts as
        // known.
        member.exists = !query.isNull(codigoColumn);
        if (member.exists) {
            member.ativo = textAt(query, ativoColumn);
            member.compraMinima = numberAt(query, compraMinimaColumn);
            member.patrocinador = codeAt(query, clienteColumn);
            member.graduated = !query.isNull(graduacaoColumn);
            member.percentual = numberAt(query, percentualColumn);
            member.graduacao = textAt(query, descricaoColumn);
        }
        source.addMember(codeAt(query, membroColumn), member);
    }
}

// Finds where the chains broke off by looking through all members read so far. If 10 names sponsor
// 7 and 7 was not read, 7 is returned; once 7 is read and names 10 again, nothing is, which is how
// a loop ends. The set keeps a sponsor shared by several members from being asked for twice.
QList<qint64> BatchReader::unreadSponsors(const BatchWalkSource& source) const {
    QSet<qint64> unread;
    for (const BatchWalkSource::Member& member : source.members()) {
        if (member.exists && member.patrocinador != 0 && !source.knows(member.patrocinador))
            unread.insert(member.patrocinador);
    }
    return QList<qint64>(unread.cbegin(), unread.cend());
}

// Runs after the discovering pass has filled wanted(). The reference is to the source's own set,
// which is gone through twice here and so must stay as it is until the end.
void BatchReader::readPurchases(BatchWalkSource& source) {
    const std::set<BatchWalkSource::Purchase>& wanted = source.wanted();
    if (wanted.empty())
        return;
    // One select per window, its members listed once.
    std::map<std::pair<qint64, qint64>, int> windowIndex;
    QList<PurchaseWindow> windows;
    for (const BatchWalkSource::Purchase& purchase : wanted) {
        const auto key = std::make_pair(purchase.inicio.toJulianDay(), purchase.fim.toJulianDay());
        auto found = windowIndex.find(key);
        if (found == windowIndex.end()) {
            // The index is taken before the append, so it is the place the new window is about to
            // get. Members 5 and 9 wanted for January and 5 for February give window 0 with 5 and
            // 9, and window 1 with 5.
            found = windowIndex.emplace(key, int(windows.size())).first;
            windows.append({purchase.inicio, purchase.fim, {}});
        }
        windows[found->second].clientes << purchase.cliente;
    }
    m_session.lookup(purchasesStatement(windows), [&](QSqlQuery& query) {
        const int janelaColumn = columnIndex(query, QStringLiteral("janela"));
        const int clienteColumn = columnIndex(query, QStringLiteral("cliente"));
        const int totalColumn = columnIndex(query, QStringLiteral("total"));
        while (query.next()) {
            const qint64 janela = codeAt(query, janelaColumn);
            // janela is used as a position in `windows`, so it is checked against the list before
            // it is narrowed to int and used as an index.
            if (janela < 0 || janela >= windows.size())
                continue;
            const PurchaseWindow& window = windows[int(janela)];
            // The dates come from the window that was asked for, not from the row, so the purchase
            // is stored under the same key the walks wanted it by.
            source.addPurchase({codeAt(query, clienteColumn), window.inicio, window.fim}, numberAt(query, totalColumn));
        }
    });
    // Whoever bought nothing in the window has no row: the sum of nothing.
    for (const BatchWalkSource::Purchase& purchase : wanted)
        source.addPurchaseIfAbsent(purchase, 0);
    // Last, since `wanted` refers to this very set; when the lookup throws, the set is left
    // uncleared.
    source.clearWanted();
}
