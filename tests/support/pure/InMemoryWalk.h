// The commission walks wired to facts held in memory, with no server: a batch source filled
// by hand, a writer that keeps every record in the order the walks hand them over, the walk's
// event log, and fixed record values (company 1, user 37, 20/03/2024).
#pragma once

#include "WalkEventLog.h"

#include "rules/BatchWalkSource.h"
#include "rules/GraduationBonus.h"
#include "rules/LevelCommissions.h"
#include "rules/RecordWriter.h"
#include "rules/WalkRoute.h"

#include <QDate>
#include <QStringList>
#include <exception>

// An empty level table stopped the walk.
class LevelTableEmpty : public std::exception {
public:
    const char* what() const noexcept override { return "level table empty"; }
};

class InMemoryWalk {
public:
    static constexpr qint64 Company = 1;
    static constexpr qint64 User = 37;
    static QDate today() { return QDate(2024, 3, 20); }

    InMemoryWalk();

    BatchWalkSource source;
    WalkEventLog events;
    // Each record handed to the writer, as "cliente|valor|comissao|percentual|nivel|tipo|key",
    // where key is the removal's tally and its failure road ("skip" or "end").
    QStringList writes;
    // Each closed record the walks kept: "pedido|membro|tipo".
    QStringList closedKept;

    // A member row; `patrocinador` 0 is no sponsor. `ativo` as stored ("" for NULL).
    void member(qint64 codigo, qint64 patrocinador, const QString& ativo = QStringLiteral("S"),
                double compraMinima = 0);
    // A member with a graduation of `percentual` (its description "G<percentual>").
    void graduated(qint64 codigo, qint64 patrocinador, double percentual);
    // A code read with no row.
    void missing(qint64 codigo);
    // What `cliente` bought, closed on `day` (the window a walk asks for when it runs on
    // orders closed that day).
    void bought(qint64 cliente, const QDate& day, double total);

    LevelCommissions& levels() { return m_levels; }
    GraduationBonus& bonus() { return m_bonus; }

private:
    class Writer : public RecordWriter {
    public:
        explicit Writer(InMemoryWalk& walk) : m_walk(walk) {}
        void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) override;

    private:
        InMemoryWalk& m_walk;
    };
    class Effects : public WalkEffects {
    public:
        explicit Effects(InMemoryWalk& walk) : m_walk(walk) {}
        void closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) override;
        [[noreturn]] void levelTableEmpty() override { throw LevelTableEmpty(); }

    private:
        InMemoryWalk& m_walk;
    };
    class Values : public WalkValues {
    public:
        qint64 company() const override { return Company; }
        qint64 commissionUser() const override { return User; }
        QDate today() const override { return InMemoryWalk::today(); }
    };

    Writer m_writer;
    Effects m_effects;
    Values m_values;
    WalkRoute m_route;
    LevelCommissions m_levels;
    GraduationBonus m_bonus;
};
