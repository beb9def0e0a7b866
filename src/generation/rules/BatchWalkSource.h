// The walks' facts for one batch of orders, read together (BatchReader) and looked up in
// memory: the level table, every member of the batch's sponsor chains, what members bought
// on the batch's closing days, and the closed records of the batch's orders of every company.
// It is dropped with its batch, so the next batch reads the ERP afresh.
//
// A fact it was not given is never guessed at (MissingFact): the pass that writes fails on it,
// a pass whose work can be thrown away marks the source incomplete() and goes on as for a
// missing row, and the batch is then walked step by step. While `discovering`, a purchase not
// read yet reads as nothing bought and is noted as wanted: a walk climbs the same members
// whatever they bought, so one walk over the batch names every purchase the real walks will
// ask for.
#pragma once

#include "rules/WalkSource.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <map>
#include <set>
#include <tuple>

class BatchWalkSource : public WalkSource {
public:
    // A member's row as the batch read it.
    struct Member {
        bool exists = false; // false: the code was read and has no row
        QString ativo;
        double compraMinima = 0;
        qint64 patrocinador = 0; // as stored; 0 when NULL
        bool graduated = false;  // the member's graduation has a row
        double percentual = 0;
        QString graduacao;
    };
    // What `cliente` bought, closed from `inicio` to `fim`.
    struct Purchase {
        qint64 cliente = 0;
        QDate inicio;
        QDate fim;
        bool operator<(const Purchase& other) const {
            return std::make_tuple(cliente, inicio.toJulianDay(), fim.toJulianDay()) <
                   std::make_tuple(other.cliente, other.inicio.toJulianDay(), other.fim.toJulianDay());
        }
    };

    // What a fact the batch was not given reads as.
    enum class MissingFact {
        // A failure that ends the run (AppError, "fato ausente do lote"): the pass that writes
        // never decides on a guess.
        Fails,
        // As a missing row: a member without a row, nothing bought, a closed record's check that
        // leaves the member alone, a closed bonus; a chain ends at a missing row, so every walk
        // ends. The source is marked incomplete(): for a pass whose work is thrown away then.
        Noted,
    };

    // Forgets every fact; a missing fact fails again.
    void clear();
    void setMissingFact(MissingFact answer) { m_missingFact = answer; }
    // Whether a walk asked for a fact the batch was not given, or the batch's read fell short
    // of one (markIncomplete()).
    bool incomplete() const { return m_incomplete; }
    void markIncomplete() { m_incomplete = true; }
    void setLevels(const QVector<LevelRow>& levels) { m_levels = levels; }
    void addMember(qint64 codigo, const Member& member) { m_members.insert(codigo, member); }
    bool knows(qint64 codigo) const { return m_members.contains(codigo); }
    const QHash<qint64, Member>& members() const { return m_members; }
    // Closed records of `tipo` for the batch's orders: any other kind is not known.
    void setClosedKind(const QString& tipo) { m_closedKind = tipo; }
    void addClosedRecord(qint64 empresa, qint64 movimento, qint64 cliente, qint64 codigo);
    // The closed bonuses of the batch's orders were read (of every company): until then a
    // bonus's check is not known.
    void setClosedBonusesRead() { m_closedBonusesRead = true; }
    void addClosedBonus(qint64 movimento, qint64 cliente) { m_closedBonuses.insert(qMakePair(movimento, cliente)); }
    void addPurchase(const Purchase& purchase, double bought) { m_bought[purchase] = bought; }
    void addPurchaseIfAbsent(const Purchase& purchase, double bought) { m_bought.emplace(purchase, bought); }

    void setDiscovering(bool discovering) { m_discovering = discovering; }
    // The purchases asked for while discovering and not read yet.
    const std::set<Purchase>& wanted() const { return m_wanted; }
    void clearWanted() { m_wanted.clear(); }

    QVector<LevelRow> levelTable() override { return m_levels; }
    MinimumPurchase buyerPurchase(qint64 comprador, const QDate& inicio, const QDate& fim) override;
    SponsorFacts sponsorOf(qint64 membro, const QDate& inicio, const QDate& fim) override;
    ClosedRecordCheck closedRecord(qint64 empresa, qint64 pedido, qint64 membro, const QString& tipo) override;
    bool closedBonus(qint64 pedido, qint64 membro) override;
    BonusMemberFacts bonusMember(qint64 membro) override;

private:
    const Member& member(qint64 codigo);
    double bought(qint64 cliente, const QDate& inicio, const QDate& fim);
    // A fact the batch was not given, named in the operator's words: fails, or is noted.
    void missing(const QString& fact);

    QVector<LevelRow> m_levels;
    QHash<qint64, Member> m_members;
    QString m_closedKind;
    // (order, member) → the company and code of each closed record
    QHash<QPair<qint64, qint64>, QList<QPair<qint64, qint64>>> m_closed;
    bool m_closedBonusesRead = false;
    QSet<QPair<qint64, qint64>> m_closedBonuses; // (order, member)
    std::map<Purchase, double> m_bought;
    bool m_discovering = false;
    std::set<Purchase> m_wanted;
    MissingFact m_missingFact = MissingFact::Fails;
    bool m_incomplete = false;
};
