// The synthetic ERP: network shape, member attributes, orders and their items. Every
// random choice comes from one seeded generator of our own, so that a seed gives the same
// files with any compiler and standard library.
#include "SyntheticErp.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <array>

namespace {

// splitmix64: small, fast and the same on every platform, unlike the distributions of <random>.
class Random {
public:
    // The seed is the whole starting state, so a draw added, removed or moved anywhere shifts the
    // draws after it and changes the files of every seed.
    explicit Random(quint64 seed) : m_state(seed) {}
    // Moves the state on by one step. below() returns 0 for n up to 1 without calling it, so such
    // a draw leaves the sequence where it was.
    quint64 next();
    // A whole number in [0, n).
    qint64 below(qint64 n) { return n <= 1 ? 0 : static_cast<qint64>(next() % static_cast<quint64>(n)); }
    // True with probability `p`.
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
    // An index into `weights`, each chosen in proportion to its weight.
    template <size_t N> int weighted(const std::array<int, N>& weights);

private:
    quint64 m_state;
};

quint64 Random::next() {
    // Unsigned arithmetic wraps at 2^64, and because the step is odd the state passes through all
    // 2^64 values before one comes back.
    quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
    // The state alone is a plain counter; these steps scatter its bits into the result and leave
    // the stored state untouched.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Draws a number below the sum of the weights and subtracts weight after weight until it turns
// negative. With GraduationWeights (sum 100) a pick of 45 goes to 25, 7 and -8, which gives index
// 2. Weights must not be negative.
template <size_t N> int Random::weighted(const std::array<int, N>& weights) {
    int total = 0;
    for (int w : weights)
        total += w;
    qint64 pick = below(total);
    for (size_t i = 0; i < N; ++i) {
        pick -= weights[i];
        if (pick < 0)
            return static_cast<int>(i);
    }
    // Reached when the weights add up to 0: the pick is then 0 and never drops below it.
    return static_cast<int>(N) - 1;
}

// Also the last index of byDepth, so no way of joining may place a member deeper than this.
constexpr int MaxDepth = 15;
constexpr int Hubs = 4;         // members with thousands of direct recruits
constexpr int DeepBranches = 3; // thin chains that reach the deepest level
// Groups 1 to 4 earn commission, 5 and 6 do not; the group table and the choice of items both go
// by this border.
constexpr int CommissionGroups = 4;
constexpr int Groups = 6;
// A multiple of Groups, 40 products for each. The item loop picks a product by its group and
// counts on both this and the numbering in turn.
constexpr int Products = 240;
constexpr int PeriodDays = 3652; // ten years of orders after the base date

// Depth below a top member of an ordinary new member, 1 to 15: most sit around the middle,
// so a level walk usually runs its ten levels and a bonus walk its graduated members.
constexpr std::array<int, MaxDepth> DepthWeights = {2, 4, 6, 8, 10, 11, 11, 10, 9, 8, 6, 5, 4, 3, 2};
// Graduations 1 to 8; most members hold the lower ones, so percentages rise and fall up a chain.
constexpr std::array<int, 8> GraduationWeights = {20, 18, 15, 13, 11, 9, 8, 6};

// One table's rows, built in memory and written by save(). Calls chain field by field and endRow()
// closes the row. Text goes in as it is, without quoting or escaping, so it must hold no comma,
// line break or backslash other than the null mark.
class CsvFile {
public:
    explicit CsvFile(const QString& name) : m_name(name) {}
    CsvFile& field(const QByteArray& text);
    CsvFile& field(qint64 number) { return field(QByteArray::number(number)); }
    // LOAD DATA reads \N as NULL; an empty field would become an empty string or a zero instead.
    CsvFile& null() { return field(QByteArray("\\N")); }
    CsvFile& cents(qint64 amount);
    CsvFile& date(const QDate& day) { return field(day.toString(Qt::ISODate).toLatin1()); }
    void endRow();
    qint64 rows() const { return m_rows; }
    const QString& name() const { return m_name; }
    bool save(const QString& path, QString& error) const;

private:
    QString m_name;
    QByteArray m_data;
    // True once the current row has a field, so that the next one puts a comma in front; endRow()
    // resets it.
    bool m_rowStarted = false;
    qint64 m_rows = 0;
};

CsvFile& CsvFile::field(const QByteArray& text) {
    if (m_rowStarted)
        m_data += ',';
    m_data += text;
    m_rowStarted = true;
    return *this;
}

// Splits whole cents by integer division, so no rounding comes in: 105 gives "1", a point, the
// padding "0" and "5", that is 1.05. The amount must not be negative, as the sign would end up in
// both halves.
CsvFile& CsvFile::cents(qint64 amount) {
    QByteArray text = QByteArray::number(amount / 100) + '.';
    const qint64 fraction = amount % 100;
    if (fraction < 10)
        text += '0';
    text += QByteArray::number(fraction);
    return field(text);
}

void CsvFile::endRow() {
    m_data += '\n';
    m_rowStarted = false;
    ++m_rows;
}

bool CsvFile::save(const QString& path, QString& error) const {
    QFile file(path);
    // An existing file is replaced, and a write that takes fewer bytes than the buffer holds
    // counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(m_data) != m_data.size()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

struct Member {
    qint64 sponsor = 0; // 0: top of a chain
    // Steps up to the top member, 0 for a top itself; set once when the member joins.
    int depth = 0;
};

} // namespace

// The pairs are members, then walked orders. An unknown name leaves `size` untouched.
bool SyntheticErp::sizeByName(const QString& name, Size& size) {
    const QString n = name.toUpper();
    if (n == QLatin1String("S"))
        size = {2000, 1000};
    else if (n == QLatin1String("M"))
        size = {50000, 20000};
    else if (n == QLatin1String("L"))
        size = {200000, 200000};
    else
        return false;
    return true;
}

SyntheticErp::SyntheticErp(const Size& size, quint64 seed) : m_size(size), m_seed(seed) {}

// Builds the network first, since clients and orders refer to it, then every table in memory, and
// saves them at the end. One generator serves all the steps, so their order is part of what a seed
// means. A failure while saving leaves the files already written in the folder.
bool SyntheticErp::write(const QString& directory) {
    m_summary.clear();
    // The first members become tops and hubs, 3 and 4 of them at this size; 20 members leave 13
    // for the other ways of joining.
    if (m_size.members < 20 || m_size.orders < 1) {
        m_error = QStringLiteral("a synthetic ERP needs at least 20 members and 1 order");
        return false;
    }
    if (!QDir().mkpath(directory)) {
        m_error = QStringLiteral("cannot create %1").arg(directory);
        return false;
    }
    // Created anew from the seed on each call, so a second write() gives the same rows.
    Random random(m_seed);
    const qint64 n = m_size.members;

    // The network. Codes are handed out in joining order and a sponsor always joined
    // earlier, so no chain loops back on itself.
    QVector<Member> members(n + 1);
    // Member codes by depth, 0 to 15 inclusive, hence the extra slot.
    std::array<QVector<qint64>, MaxDepth + 1> byDepth;
    // 3 tops for 2,000 members, 5 for 50,000 and 13 for 200,000. It must not fall below
    // DeepBranches, as each thin chain starts at a top of its own.
    const qint64 tops = 3 + n / 20000;
    std::array<qint64, Hubs> hubs{};
    std::array<qint64, DeepBranches> branchTip{};
    std::array<QVector<qint64>, DeepBranches> branchBottom; // deep members that take more recruits
    // The sponsor must have joined before, because its depth is read here.
    auto join = [&](qint64 code, qint64 sponsor) {
        members[code].sponsor = sponsor;
        members[code].depth = sponsor == 0 ? 0 : members[sponsor].depth + 1;
        byDepth[members[code].depth] << code;
    };
    for (qint64 code = 1; code <= n; ++code) {
        if (code <= tops) {
            join(code, 0);
            if (code <= DeepBranches)
                branchTip[code - 1] = code;
        } else if (code <= tops + Hubs) {
            // Hubs sit directly below a top. They take the codes right after the tops, so all four
            // are set before the first ordinary member can draw one as sponsor.
            join(code, 1 + random.below(tops));
            hubs[code - tops - 1] = code;
        } else if (random.chance(0.03)) {
            join(code, hubs[random.below(Hubs)]);
        } else if (random.chance(0.005)) {
            const qint64 branch = random.below(DeepBranches);
            const qint64 tip = branchTip[branch];
            if (members[tip].depth < MaxDepth) {
                join(code, tip);
                branchTip[branch] = code;
                // Depths 11 to 14 are kept as later sponsors. A member at 15 is left out, as its
                // recruit would be at 16.
                if (members[code].depth >= MaxDepth - 4 && members[code].depth < MaxDepth)
                    branchBottom[branch] << code;
            } else {
                const QVector<qint64>& bottom = branchBottom[branch];
                // A tip goes down one level at a time, so by depth 15 its chain has already filled
                // the list with members of depths 11 to 14, and the newcomer lands at 15 at most.
                join(code, bottom.isEmpty() ? tip : bottom[random.below(bottom.size())]);
            }
        } else {
            int depth = 1 + random.weighted(DepthWeights);
            // Early on the drawn level may have nobody above it. Moving up ends at depth 1 at the
            // latest, since the tops fill depth 0.
            while (byDepth[depth - 1].isEmpty())
                --depth;
            const QVector<qint64>& above = byDepth[depth - 1];
            join(code, above[random.below(above.size())]);
        }
    }

    CsvFile grupo(QStringLiteral("grupo"));
    for (int g = 1; g <= Groups; ++g)
        grupo.field(g).field("Grupo " + QByteArray::number(g)).field(g <= CommissionGroups ? "S" : "N").endRow();
    CsvFile produto(QStringLiteral("produto"));
    // Numbers run through the groups in turn: product 6 is in group 6, product 7 in group 1 again.
    for (int p = 1; p <= Products; ++p)
        produto.field(p).field("Produto " + QByteArray::number(p)).field(1 + (p - 1) % Groups).endRow();

    CsvFile graduacao(QStringLiteral("graduacao_marketing"));
    const std::array<int, 8> graduationPercent = {1, 2, 3, 4, 5, 6, 8, 10};
    for (int g = 1; g <= 8; ++g)
        graduacao.field(g).field("Graduacao " + QByteArray::number(g)).field(graduationPercent[g - 1]).endRow();
    graduacao.field(9).field("Graduacao sem percentual").null().endRow();

    // Ten levels; the last pays a fixed amount instead of a percentage.
    CsvFile nivel(QStringLiteral("nivel_comissao"));
    // Levels 1 to 9 hold percentages in hundredths, 1000 being 10.00; the 150 of level 10 is the
    // amount 1.50, marked by the 1 in the last column.
    const std::array<qint64, 10> levelCents = {1000, 600, 500, 400, 300, 200, 200, 100, 100, 150};
    for (int level = 1; level <= 10; ++level)
        nivel.field(level).cents(levelCents[level - 1]).field(level == 10 ? 1 : 0).endRow();

    CsvFile cliente(QStringLiteral("cliente"));
    for (qint64 code = 1; code <= n; ++code) {
        cliente.field(code).field("Membro " + QByteArray::number(code));
        const Member& m = members[code];
        // Member 2 is a top, as there are at least three. It gets NULL where the other tops get 0,
        // so both ways of having no sponsor occur.
        if (m.sponsor == 0 && code == 2)
            cliente.null();
        else if (m.sponsor != 0 && random.chance(0.002))
            cliente.field(n + 1000 + code); // a sponsor the ERP has since deleted
        else
            cliente.field(m.sponsor);
        // Each chance applies to what the one before left over: 88% "S", 9.6% "N", 1.2% NULL and
        // 1.2% a lower-case "s".
        if (random.chance(0.88))
            cliente.field("S");
        else if (random.chance(0.8))
            cliente.field("N");
        else if (random.chance(0.5))
            cliente.null();
        else
            cliente.field("s");
        // 65% zero, about 4% NULL, and the rest from 50.00 to 300.00 in steps of 50.
        if (random.chance(0.65))
            cliente.field("0");
        else if (random.chance(0.12))
            cliente.null();
        else
            cliente.cents(5000 * (1 + random.below(6)));
        if (random.chance(0.12))
            cliente.null();
        else if (random.chance(0.02))
            cliente.field(random.chance(0.5) ? 9 : 99); // a graduation without percentage or without row
        else
            cliente.field(1 + random.weighted(GraduationWeights));
        cliente.endRow();
    }

    // The orders: those a run walks, and around them open orders, orders without any
    // commission item and orders closed before the base date, which it must pass over.
    enum Kind : char { Walked, Open, NoCommissionItem, BeforeBase };
    const qint64 k = m_size.orders;
    QVector<char> kinds;
    kinds.reserve(k + k / 10 + k / 20 + k / 20);
    kinds.fill(Walked, k);
    // The extra orders come on top of the walked ones: 1000 walked give 100, 50 and 50 more, 1200
    // in all. The divisions round down, so fewer than 10 walked orders bring none.
    for (qint64 i = 0; i < k / 10; ++i)
        kinds << Open;
    for (qint64 i = 0; i < k / 20; ++i)
        kinds << NoCommissionItem;
    for (qint64 i = 0; i < k / 20; ++i)
        kinds << BeforeBase;
    // Shuffles the kinds, since closing dates rise with the order code and the extra orders would
    // otherwise all fall at the end of the period. An entry may also swap with itself.
    for (qint64 i = kinds.size() - 1; i > 0; --i)
        std::swap(kinds[i], kinds[random.below(i + 1)]);

    const QDate base = QDate::fromString(baseDate(), Qt::ISODate);
    CsvFile pedido(QStringLiteral("pedido"));
    CsvFile items(QStringLiteral("items_pedido"));
    CsvFile comissao(QStringLiteral("comissao_clie"));
    qint64 itemCode = 0;
    const qint64 total = kinds.size();
    for (qint64 code = 1; code <= total; ++code) {
        const Kind kind = static_cast<Kind>(kinds[code - 1]);
        // Spreads the orders evenly over the period, with up to 3 days of jitter. Of 1200 orders,
        // number 601 gets 600 * 3652 / 1200 = 1826, so it closes 1827 to 1830 days after the base
        // date. Multiplying first keeps the division from rounding to 0.
        QDate closed = base.addDays(1 + (code - 1) * PeriodDays / total + random.below(4));
        if (kind == BeforeBase)
            closed = base.addDays(-1 - random.below(700));
        // A few buyers get a code above n, which has no row in cliente and no entry in `members`.
        const qint64 buyer = random.chance(0.002) ? n + 5000 + code : 1 + random.below(n);

        // Items first: the order's total is their sum.
        const int itemCount = 1 + static_cast<int>(random.below(5));
        qint64 soma = 0;
        qint64 commissionTotal = 0;
        const bool netZero = kind == Walked && random.chance(0.004);
        // The first item of a walked or early order always earns commission, so such an order has
        // at least one. Open orders leave it to chance for each item, and NoCommissionItem orders
        // have none.
        for (int i = 0; i < itemCount; ++i) {
            bool commission;
            if (kind == NoCommissionItem)
                commission = false;
            else if (i == 0 && kind != Open)
                commission = true;
            else
                commission = random.chance(0.7);
            const int group = commission
                                  ? 1 + static_cast<int>(random.below(CommissionGroups))
                                  : CommissionGroups + 1 + static_cast<int>(random.below(Groups - CommissionGroups));
            // Steps through the products of one group: for group 2 these are 2, 8, 14 and so on up
            // to 236.
            const qint64 product = group + Groups * random.below(Products / Groups);
            const qint64 quantity = 1 + random.below(4);
            // In cents: a unit price from 9.90 to 299.90, times 1 to 4 pieces.
            const qint64 amount = quantity * (990 + 500 * random.below(59));
            soma += amount;
            if (commission)
                commissionTotal += amount;
            items.field(++itemCode).field(code).field(product).field(quantity).cents(amount);
            if (netZero && i == 0)
                items.field("0.00"); // the interest is set once the commission items are known
            else if (random.chance(0.92))
                items.field("0.00");
            else if (random.chance(0.75))
                items.null();
            else
                items.cents(amount * (1 + random.below(5)) / 100);
            items.endRow();
        }
        // The extra item is product 1, from a commission group, with a total of 0.00, so the
        // order's sum still matches its items.
        if (netZero) {
            // Interest that eats the whole commissionable value: walked, but earns nothing.
            items.field(++itemCode).field(code).field(1).field(1).field("0.00").cents(commissionTotal).endRow();
        }

        pedido.field(code).field(buyer).date(closed.addDays(-random.below(6)));
        if (kind == Open)
            pedido.null().field("A");
        else
            pedido.date(closed).field("F");
        if (random.chance(0.7))
            pedido.field("100");
        else if (random.chance(0.66))
            pedido.field("50");
        else if (random.chance(0.5))
            pedido.field("0");
        else
            pedido.null();
        pedido.field(random.chance(0.8) ? 1 : 2).cents(soma).field(1 + random.below(4)).field(1 + random.below(3));
        pedido.endRow();

        // Commissions of the older orders were paid long ago: closed records the run must keep.
        const bool older = closed < base.addDays(PeriodDays / 2);
        // The test for buyer <= n must come before members[buyer], which has no entry for unknown
        // buyers. A top has no sponsor to pay. Each hit writes two closed records, one of each
        // kind, for the direct sponsor as it was at joining, even if the client row names a
        // deleted one.
        if (kind == Walked && older && buyer <= n && members[buyer].sponsor > 0 && random.chance(0.4)) {
            const qint64 sponsor = members[buyer].sponsor;
            const QByteArray value = QByteArray::number(static_cast<double>(commissionTotal) / 100, 'f', 2);
            comissao.field(37).field(1).date(closed.addDays(30)).date(closed).field(code).field("PEDIDO");
            comissao.field(sponsor).field(value).field("1.00").field("10").field("F").field("N").field(1).endRow();
            comissao.field(37).field(1).date(closed.addDays(30)).date(closed).field(code).field("BONIFICACAO");
            comissao.field(sponsor).field(value).field("0.50").field("5").field("F").field("N").field(0).endRow();
        }
    }

    // Column lists of the LOAD DATA statements, in the order the CSV rows hold them.
    struct Table {
        const CsvFile* file;
        const char* columns;
    };
    // Holds pointers to the local tables above. LOAD DATA assigns by position, so a field added to
    // a row needs its column at the same place here.
    const QVector<Table> tables = {
        {&grupo, "codigo, descricao, geracomissao"},
        {&produto, "codigo, descricao, grupo"},
        {&graduacao, "codigo, descricao, percentual"},
        {&nivel, "nivel, percentual, comissaoporvalor"},
        {&cliente, "codigo, razao, cliente, ativo, compra_minima, graduacao"},
        {&pedido, "codigo, cliente, data, data_encerrado, status, perccomissao, tipomovimento, soma, forma_pagto, "
                  "condicao"},
        {&items, "codigo, pedido, produto, quantidade, total, juroscheque"},
        {&comissao, "usuario, empresa, data, data_movimento, movimento, tipo, cliente, valor, comissao, percentual, "
                    "status, previsao, nivel"},
    };
    const QDir dir(directory);
    QByteArray script = "-- Loads the synthetic ERP (seed " + QByteArray::number(m_seed) + ", " +
                        QByteArray::number(n) + " members, " + QByteArray::number(k) + " walked orders).\n";
    for (const Table& table : tables) {
        const QString path = QFileInfo(dir.filePath(table.file->name() + QStringLiteral(".csv"))).absoluteFilePath();
        // The path goes between single quotes in the script, where these characters would end or
        // alter it. The folder is the same for each table, so a bad one is turned down before the
        // first file is written.
        if (path.contains('\'') || path.contains('\\')) {
            m_error = QStringLiteral("the output folder's path may not hold quotes or backslashes: %1").arg(path);
            return false;
        }
        if (!table.file->save(path, m_error))
            return false;
        script += "LOAD DATA LOCAL INFILE '" + path.toUtf8() + "' INTO TABLE " + table.file->name().toLatin1() +
                  " CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\n' (" + table.columns +
                  ");\n";
        m_summary << QStringLiteral("%1 %2").arg(table.file->name()).arg(table.file->rows());
    }
    // Refreshes the optimizer's statistics after the bulk load, so that query plans rest on the
    // real row counts.
    script += "ANALYZE TABLE grupo, produto, graduacao_marketing, nivel_comissao, cliente, pedido, items_pedido, "
              "comissao_clie;\n";
    // Written last, so a CSV file that could not be saved leaves no new script behind.
    QFile load(dir.filePath(QStringLiteral("load.sql")));
    if (!load.open(QIODevice::WriteOnly | QIODevice::Truncate) || load.write(script) != script.size()) {
        m_error = QStringLiteral("cannot write %1").arg(load.fileName());
        return false;
    }
    return true;
}
