// The arranged run shared by the tests of the level commissions, the bonus and the run.
#include "RunScenario.h"

RunScenario::RunScenario(const QString& script, const QDate& today, const ConnectionSettings& server)
    : db(server), window(db.connection()), generator(window) {
    if (today.isValid())
        generator.setClock([today] { return today; });
    m_ready = db.isReady() && db.run(script);
}

QStringList RunScenario::run() {
    generator.ProcessaPedidos();
    return db.commissions();
}
