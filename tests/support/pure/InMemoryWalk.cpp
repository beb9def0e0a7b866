// The commission walks over facts held in memory.
#include "InMemoryWalk.h"

#include "EventText.h"

// Wires the level and bonus walks to one route, which points at this object's own source, writer,
// event log, effects and values, so the object must outlive and stay put for its walks. Facts go
// in through the row methods; results collect in `events`, `writes` and `closedKept`. `m_route`
// must stay declared before both walks, which are constructed from it.
InMemoryWalk::InMemoryWalk()
    : m_writer(*this), m_effects(*this), m_route{&source, &m_writer, &events, &m_effects, &m_values}, m_levels(m_route),
      m_bonus(m_route) {
    source.setClosedKind(QStringLiteral("PEDIDO"));
    source.setClosedBonusesRead();
    // A purchase not given reads as nothing bought, as the server's sum over no orders does.
    source.setDiscovering(true);
}

// Leaves the graduation fields at the row's defaults; graduated() fills them.
void InMemoryWalk::member(qint64 codigo, qint64 patrocinador, const QString& ativo, double compraMinima) {
    BatchWalkSource::Member row;
    row.exists = true;
    row.ativo = ativo;
    row.compraMinima = compraMinima;
    row.patrocinador = patrocinador;
    source.addMember(codigo, row);
}

// A `percentual` of 2.5 gives the description "G2.5"; the minimum purchase keeps the row's
// default.
void InMemoryWalk::graduated(qint64 codigo, qint64 patrocinador, double percentual) {
    BatchWalkSource::Member row;
    row.exists = true;
    row.ativo = QStringLiteral("S");
    row.patrocinador = patrocinador;
    row.graduated = true;
    row.percentual = percentual;
    row.graduacao = QStringLiteral("G") + amountText(percentual);
    source.addMember(codigo, row);
}

// Enters the code with a default row, without setting `exists` as the other two do.
void InMemoryWalk::missing(qint64 codigo) {
    source.addMember(codigo, BatchWalkSource::Member{});
}

// The window's first and last day are both `day`.
void InMemoryWalk::bought(qint64 cliente, const QDate& day, double total) {
    source.addPurchase({cliente, day, day}, total);
}

// Nothing is removed here: a second record under the same key adds another line.
void InMemoryWalk::Writer::replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    const bool skip = removal.onFailure == OpenRecordRemoval::OnFailure::ShowAndSkipMember;
    m_walk.writes << QStringList{QString::number(record.cliente),
                                 amountText(record.valor),
                                 amountText(record.comissao),
                                 amountText(record.percentual),
                                 QString::number(record.nivel),
                                 record.tipo,
                                 removal.key.tally(),
                                 skip ? QStringLiteral("skip") : QStringLiteral("end")}
                         .join(QLatin1Char('|'));
}

// `tipo` is substituted last, so a "%1" inside it would stay as text.
void InMemoryWalk::Effects::closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) {
    m_walk.closedKept << QStringLiteral("%1|%2|%3").arg(pedido).arg(membro).arg(tipo);
}
