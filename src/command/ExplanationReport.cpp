// The explanation of orders, as text.
#include "command/ExplanationReport.h"

#include "command/CsvWriter.h"
#include "core/DateFormat.h"
#include "rules/CommissionKinds.h"
#include "run/explain/ExplanationRecorder.h"
#include "runlog/RunFigures.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace {

using LevelDecision = WalkObserver::LevelDecision;
using BonusDecision = WalkObserver::BonusDecision;

// Long names are cut so that the columns after them stay in place.
constexpr int NameWidth = 32;

// An order or record may come without a date, and the report says so instead of leaving a gap.
QString dateText(const QDate& date) {
    return date.isValid() ? formatDate(date) : QStringLiteral("(sem data)");
}

// Percentages keep up to four decimals (a level of 1,5 % or 0,125 %), two at least.
QString percentText(double value) {
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QString text = brazil.toString(value, 'f', 4);
    // Stops at two decimals by the comma's place: "1,5000" loses two zeros and stays at "1,50",
    // while "0,1250" loses one and ends as "0,125" because its last digit is no longer a zero.
    while (text.endsWith(u'0') && text.indexOf(u',') < text.size() - 3)
        text.chop(1);
    return text + QStringLiteral(" %");
}

// Rows of cells, each column as wide as its widest cell; the last column is not padded.
QStringList table(const QList<QStringList>& rows, const QString& indent) {
    QList<qsizetype> widths;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            // Widths grow as longer rows turn up, so rows need not have the same number of cells.
            if (widths.size() <= i)
                widths << 0;
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line = indent;
        // Two blanks part the columns. The last cell of a row is left as it is, so long results do
        // not trail blanks.
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        lines << line;
    }
    return lines;
}

// Builds the text of one order. The private methods append to m_lines in the order lines() calls
// them, so an object serves for one call of lines(): a second would repeat the text. It holds
// references only, and the recorder and explanation must outlive it.
class OrderText {
public:
    OrderText(const ExplanationRecorder& recorder, const OrderExplanation& explanation)
        : m_recorder(recorder), m_order(explanation) {}

    QStringList lines(const BaseDate& baseDate, qint64 movementType, const QString& stopped);

private:
    // The cut applies to code and name together: with code 1001 and its blank, 27 characters of
    // the name remain. A code of zero or below means there is no member, while a member whose name
    // was not found still shows its code.
    QString member(qint64 codigo) const {
        if (codigo <= 0)
            return QStringLiteral("(nenhum)");
        const QString name = m_recorder.name(codigo);
        return (QString::number(codigo) + u' ' + (name.isEmpty() ? QStringLiteral("(sem cadastro)") : name))
            .left(NameWidth);
    }
    QString absence(const BaseDate& baseDate, qint64 movementType) const;
    void header();
    void levels();
    void bonuses();
    void openRecords();
    void records();

    const ExplanationRecorder& m_recorder;
    const OrderExplanation& m_order;
    QStringList m_lines;
};

// Gives the end of the sentence lines() begins for an order the walk did not take. Where no reason
// was established, the closing sentence says only that the order was not selected and asks whether
// it changed meanwhile.
QString OrderText::absence(const BaseDate& baseDate, qint64 movementType) const {
    switch (m_order.absence) {
    case OrderExplanation::Absence::NotFound:
        return QStringLiteral("não existe pedido com este código");
    case OrderExplanation::Absence::NotClosed:
        return QStringLiteral("não está encerrado (status \"%1\", a geração só percorre \"F\")").arg(m_order.status);
    case OrderExplanation::Absence::OutsidePeriod:
        return QStringLiteral("encerrado em %1, fora do período (%2)")
            .arg(dateText(m_order.encerrado), periodText(baseDate.since(), PeriodWords::Outside));
    case OrderExplanation::Absence::OtherMovementType:
        return QStringLiteral("é do tipo de movimento %1; a geração só percorre o tipo %2")
            .arg(m_order.tipoMovimento)
            .arg(movementType);
    case OrderExplanation::Absence::NoCommissionItem:
        return QStringLiteral("não tem item de um grupo que gera comissão");
    case OrderExplanation::Absence::Unexplained:
    case OrderExplanation::Absence::None:
        break;
    }
    return QStringLiteral("a geração não o selecionou (o pedido mudou durante a explicação?)");
}

// An order that was not taken gets one line and nothing more. The others get the header, the steps
// of the walk, the point where it stopped if it did, and the records before and after.
QStringList OrderText::lines(const BaseDate& baseDate, qint64 movementType, const QString& stopped) {
    const qint64 pedido = m_order.pedido;
    if (!m_order.taken) {
        // The absence goes in last because it may quote the order's status: a percent sign
        // followed by a digit in it would be taken as a place marker by a later arg().
        m_lines << QStringLiteral("Pedido %1: a geração não o percorre: %2.")
                       .arg(pedido)
                       .arg(absence(baseDate, movementType));
        return m_lines;
    }
    const Order& order = m_order.order;
    m_lines << (order.paid ? QStringLiteral("Pedido %1: a geração o percorre.").arg(pedido)
                           : QStringLiteral("Pedido %1: a geração o percorre, mas não paga nada: o valor líquido "
                                            "(%2) não é positivo.")
                                 .arg(pedido)
                                 .arg(amountText(order.valorLiquido)));
    header();
    // An order that pays nothing has no level or bonus steps to show, but its open records are
    // still listed below, since the run may replace them.
    if (order.paid) {
        levels();
        bonuses();
    }
    // Placed after the steps, so that it reads as the point the walk had reached; the record lists
    // that follow then hold what was known up to there.
    if (!m_order.walkedToTheEnd())
        m_lines << QStringLiteral("  A geração pararia aqui: ") + stopped;
    openRecords();
    records();
    return m_lines;
}

void OrderText::header() {
    const Order& order = m_order.order;
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("Comprador:"), member(order.comprador)};
    rows << QStringList{
        QStringLiteral("Encerrado em:"),
        QStringLiteral("%1, tipo de movimento %2").arg(dateText(order.encerrado)).arg(m_order.tipoMovimento)};
    rows << QStringList{QStringLiteral("Valor líquido:"),
                        QStringLiteral("%1 (itens de grupos que geram comissão %2, menos juros %3)")
                            .arg(amountText(order.valorLiquido), amountText(order.valor), amountText(order.juros))};
    // The base is shown only once the walk has worked it out; an order that stopped it earlier, or
    // pays nothing, has no such row.
    if (order.paid && m_order.base)
        rows << QStringList{
            QStringLiteral("Base da comissão:"),
            QStringLiteral("%1 (%2 do valor líquido)").arg(amountText(*m_order.base), percentText(order.percComissao))};
    // Absent when the walk did not get as far as the buyer's minimum purchase.
    if (m_order.buyer) {
        const MinimumPurchase& buyer = *m_order.buyer;
        QString text;
        // A minimum of zero or below counts as none. The ending added next follows `reached` and
        // not these figures, so the text repeats the walk's decision instead of judging again.
        if (!m_order.buyerRead || buyer.minimum <= 0)
            text = QStringLiteral("sem compra mínima");
        else
            text = QStringLiteral("mínimo %1, comprou %2 em %3")
                       .arg(amountText(buyer.minimum), amountText(buyer.bought), dateText(order.encerrado));
        text += buyer.reached ? QStringLiteral(": o pedido paga a rede")
                              : QStringLiteral(": abaixo do mínimo, o pedido não paga nenhum nível");
        rows << QStringList{QStringLiteral("Compra mínima do comprador:"), text};
    }
    m_lines << table(rows, QStringLiteral("  "));
}

// Puts a level's decision into words. `earlier` holds the steps before this one on the same order.
QString levelResult(const WalkObserver::LevelStep& step, const QList<WalkObserver::LevelStep>& earlier) {
    switch (step.decision) {
    case LevelDecision::Paid: {
        QString text = QStringLiteral("paga ") + amountText(step.comissao);
        // A member can be met at more than one level, and a later payment replaces the earlier
        // record. If member 7 is paid at levels 1 and 3, the row of level 3 notes that it replaces
        // level 1; unpaid steps leave no record and are passed over.
        for (const WalkObserver::LevelStep& before : earlier) {
            if (before.decision == LevelDecision::Paid && before.membro == step.membro)
                text += QStringLiteral(" (substitui o registro do nível %1)").arg(before.nivel);
        }
        return text;
    }
    case LevelDecision::EndOfChain:
        return QStringLiteral("nada: fim da cadeia de patrocinadores");
    case LevelDecision::NotActive:
        return QStringLiteral("nada: membro inativo");
    case LevelDecision::BelowMinimum:
        return QStringLiteral("nada: abaixo da compra mínima do membro");
    case LevelDecision::BuyerBelowMinimum:
        return QStringLiteral("nada: comprador abaixo da compra mínima");
    case LevelDecision::ClosedRecord:
        return QStringLiteral("nada: já tem registro fechado (F) deste pedido");
    case LevelDecision::CheckFailed:
        return QStringLiteral("nada: a verificação de registro fechado falhou");
    }
    return QString();
}

void OrderText::levels() {
    // The only case where the levels are skipped and the bonus still follows, so it is told in a
    // line of its own and no table is drawn.
    if (m_order.levelEnd == WalkObserver::LevelWalkEnd::BaseNotPositive) {
        m_lines << QStringLiteral("  Comissões de nível (%1): nenhuma: a base da comissão (%2) não é positiva; a "
                                  "bonificação é paga mesmo assim.")
                       .arg(LevelCommissionKind, amountText(m_order.base.value_or(0)));
        return;
    }
    // With no steps there is no heading either; if the walk stopped here, lines() tells why.
    if (m_order.levels.isEmpty())
        return;
    m_lines << QStringLiteral("  Comissões de nível (%1), um membro por linha da tabela de níveis:")
                   .arg(LevelCommissionKind);
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("Nível"),    QStringLiteral("Regra"),  QStringLiteral("Membro"),
                        QStringLiteral("Ativo"),    QStringLiteral("Mínimo"), QStringLiteral("Comprou"),
                        QStringLiteral("Resultado")};
    QList<WalkObserver::LevelStep> earlier;
    for (const WalkObserver::LevelStep& step : m_order.levels) {
        // A row where the chain ended has no member, so its status and purchase cells stay blank
        // instead of showing figures of nobody.
        const bool reached = step.membro > 0;
        rows << QStringList{
            QString::number(step.nivel),
            step.porValor ? QStringLiteral("valor ") + amountText(step.percentual) : percentText(step.percentual),
            member(step.membro),
            reached ? (step.ativo.isEmpty() ? QStringLiteral("(vazio)") : step.ativo) : QString(),
            reached ? (step.compra.minimum > 0 ? amountText(step.compra.minimum) : QStringLiteral("sem")) : QString(),
            reached ? amountText(step.compra.bought) : QString(),
            levelResult(step, earlier)};
        // Added after the row is built, so that a step is never compared with itself.
        earlier << step;
    }
    m_lines << table(rows, QStringLiteral("    "));
    // Other ends, and a walk that stopped midway, add no line here.
    if (m_order.levelEnd == WalkObserver::LevelWalkEnd::LevelsExhausted)
        m_lines << QStringLiteral("    Fim: a tabela de níveis acabou.");
    else if (m_order.levelEnd == WalkObserver::LevelWalkEnd::EndOfChain)
        m_lines << QStringLiteral("    Fim: a cadeia de patrocinadores acabou.");
}

void OrderText::bonuses() {
    if (!m_order.levelEnd)
        return; // the walk stopped before the bonus
    m_lines << QStringLiteral("  Bonificação de graduação (%1), sobre o valor líquido %2:")
                   .arg(GraduationBonusKind, amountText(m_order.order.valorLiquido));
    // Without steps the table is left out, and only the line saying why the bonus ended follows
    // the heading.
    if (!m_order.bonuses.isEmpty()) {
        QList<QStringList> rows;
        rows << QStringList{QStringLiteral("Membro"),       QStringLiteral("Graduação"), QStringLiteral("Percentual"),
                            QStringLiteral("Maior abaixo"), QStringLiteral("Diferença"), QStringLiteral("Resultado")};
        for (const WalkObserver::BonusStep& step : m_order.bonuses) {
            // Without a graduation there is no percentage of the member's own to show. The highest
            // one below is still printed, and the difference only for a paid step, where it is
            // what was paid on.
            const bool graduated = step.decision != BonusDecision::NoGraduation;
            QString result;
            switch (step.decision) {
            case BonusDecision::Paid:
                result = QStringLiteral("paga ") + amountText(step.comissao);
                break;
            case BonusDecision::NotAboveHighest:
                result = QStringLiteral("nada: não supera o maior percentual abaixo");
                break;
            case BonusDecision::NoGraduation:
                result = QStringLiteral("nada: sem graduação");
                break;
            case BonusDecision::ClosedRecord:
                result = QStringLiteral("nada: já há bonificação fechada deste pedido");
                break;
            }
            rows << QStringList{member(step.membro),
                                graduated ? (step.graduacao.isEmpty() ? QStringLiteral("(sem nome)") : step.graduacao)
                                          : QStringLiteral("(nenhuma)"),
                                graduated ? percentText(step.percentual) : QString(),
                                percentText(step.highestBelow),
                                step.decision == BonusDecision::Paid ? percentText(step.diferenca) : QString(),
                                result};
        }
        m_lines << table(rows, QStringLiteral("    "));
    }
    // Unset when the walk stopped during the bonus; the reason then comes from lines().
    if (!m_order.bonusEnd)
        return;
    switch (*m_order.bonusEnd) {
    case WalkObserver::BonusWalkEnd::EndOfChain:
        // No steps at the end of the chain means the buyer had no sponsor to begin with; otherwise
        // the chain ran out after the members listed.
        m_lines << (m_order.bonuses.isEmpty() ? QStringLiteral("    Fim: o comprador não tem patrocinador.")
                                              : QStringLiteral("    Fim: a cadeia de patrocinadores acabou."));
        break;
    case WalkObserver::BonusWalkEnd::NoGraduation:
        m_lines << QStringLiteral("    Fim: um membro sem graduação encerra a bonificação.");
        break;
    case WalkObserver::BonusWalkEnd::MetAgain:
        // The member met again has no row of its own, so it is named here from `bonusNext`.
        m_lines << QStringLiteral("    Fim: o membro %1 aparece de novo (laço na cadeia de patrocinadores).")
                       .arg(member(m_order.bonusNext));
        break;
    }
}

void OrderText::openRecords() {
    // Shared by both lists below, so that replaced records and those left in place are laid out
    // alike.
    const auto list = [&](const QString& caption, const QList<CommissionRecord>& records) {
        if (records.isEmpty()) {
            m_lines << QStringLiteral("  %1: nenhum.").arg(caption);
            return;
        }
        m_lines << QStringLiteral("  %1:").arg(caption);
        QList<QStringList> rows;
        rows << QStringList{QStringLiteral("Tipo"),     QStringLiteral("Nível"),   QStringLiteral("Membro"),
                            QStringLiteral("Comissão"), QStringLiteral("Empresa"), QStringLiteral("Gravado em")};
        for (const CommissionRecord& record : records)
            rows << QStringList{record.tipo,
                                QString::number(record.nivel),
                                member(record.cliente),
                                amountText(record.comissao),
                                QString::number(record.empresa),
                                dateText(record.data)};
        m_lines << table(rows, QStringLiteral("    "));
    };
    list(QStringLiteral("Registros abertos que a geração substituiria"), m_order.replaced);
    // Shown only when there are such records, unlike the list above, which says "nenhum" so that
    // the reader knows nothing would be replaced.
    if (!m_order.leftInPlace.isEmpty())
        list(QStringLiteral("Registros abertos que a geração deixaria como estão"), m_order.leftInPlace);
}

void OrderText::records() {
    if (m_order.records.isEmpty()) {
        m_lines << QStringLiteral("  Registros que a geração deixaria: nenhum.");
        return;
    }
    m_lines << QStringLiteral("  Registros que a geração deixaria (linhas do --csv):");
    // These lines are not indented, unlike the rest of the report, so that they match the file's
    // lines exactly and can be compared or copied.
    m_lines << CsvWriter::headerLine();
    for (const CommissionRecord& record : m_order.records)
        m_lines << CsvWriter::line(record);
}

} // namespace

// Two heading lines, then a block for each order in the order asked. `stopped` is empty when
// everything was read; otherwise it is the reason printed in the blocks of orders the walk did not
// finish.
QString explanationText(const ExplanationRecorder& recorder, const BaseDate& baseDate, qint64 movementType,
                        const QString& stopped) {
    QStringList lines;
    lines << QStringLiteral("Quarvel Automático MMN: explicação de pedidos; nada foi gravado");
    // Both texts go in with one arg() call, which fills the markers in a single pass. A movement
    // type of zero or below means all types.
    lines << QStringLiteral("Período: %1; %2.")
                 .arg(periodText(baseDate.since(), PeriodWords::ClosedOrders),
                      movementType > 0 ? QStringLiteral("só o tipo de movimento %1").arg(movementType)
                                       : QStringLiteral("todos os tipos de movimento"));
    for (const qint64 pedido : recorder.pedidos()) {
        const OrderExplanation explanation = recorder.explanation(pedido);
        // After a failure, an order the walk did not reach has nothing to tell.
        if (!stopped.isEmpty() && !explanation.taken &&
            (explanation.absence == OrderExplanation::Absence::Unexplained ||
             explanation.absence == OrderExplanation::Absence::None))
            continue;
        lines << QString();
        // The OrderText is a temporary and refers to `explanation`, which lives until the end of
        // this turn of the loop.
        lines << OrderText(recorder, explanation).lines(baseDate, movementType, stopped);
    }
    // The closing line break is added here because ConsoleOutput::out() writes the text as given.
    return lines.join(u'\n') + u'\n';
}
