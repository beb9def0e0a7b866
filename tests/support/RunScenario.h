// A generation run on a fresh test database, arranged the way most run tests need it: the
// database filled from a script, the fake window pointed at it, the run's date fixed; run()
// walks the orders and hands back the records it left.
#pragma once

#include "ErpTestDatabase.h"
#include "FakeRunWindow.h"
#include "run/GenerationRun.h"

#include <QDate>
#include <QString>
#include <QStringList>

class RunScenario {
public:
    // Makes the database on `server` and loads `script` into it; check isReady(). With a
    // valid `today` the run writes that date, otherwise the computer's.
    explicit RunScenario(const QString& script = QString(), const QDate& today = QDate(),
                         const ConnectionSettings& server = fixtureServer());
    RunScenario(const RunScenario&) = delete;
    RunScenario& operator=(const RunScenario&) = delete;

    bool isReady() const { return m_ready; }
    QString error() const { return db.error(); }

    // One ProcessaPedidos; then comissao_clie as ErpTestDatabase::commissions() lists it.
    // What the run throws goes through to the test.
    QStringList run();

    ErpTestDatabase db;
    // Boxes filled for `db`, base date blank, movement type 0 (see FakeRunWindow).
    FakeRunWindow window;
    GenerationRun generator;

private:
    bool m_ready = false;
};
