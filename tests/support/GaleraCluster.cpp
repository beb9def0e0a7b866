// The fixture's cluster, driven through scripts/galera_db.sh so that the tests and the
// fixture share one way to start, break and mend a node.
#include "GaleraCluster.h"

#include "devsupport/ConnectionFile.h"

#include <QProcess>

// Finds a running cluster through the directory an environment variable holds, reads one
// connection file per node, and passes every later change of the cluster to the script through
// control(). m_ready turns true only once all the files have been read. Set-up and script failures
// both land in m_error, which keeps the last failure, so the returned bool tells whether the
// latest call worked.
GaleraCluster::GaleraCluster(Addresses addresses) : m_addresses(addresses) {
    const char* variable = addresses == Addresses::Named ? "QUARVEL_TEST_GALERA_DIR" : "QUARVEL_TEST_GALERA_AUTO_DIR";
    m_dir = qEnvironmentVariable(variable);
    if (m_dir.isEmpty()) {
        m_error = QStringLiteral("no Galera cluster: run the test with ctest (%1 unset)").arg(variable);
        return;
    }
    for (int n = 1; n <= NodeCount; ++n) {
        ConnectionSettings connection;
        if (!readConnectionFile(QStringLiteral("%1/node%2/connection.env").arg(m_dir).arg(n), connection, m_error))
            return;
        m_nodes << connection;
    }
    m_ready = true;
}

ConnectionSettings GaleraCluster::node(int n) const {
    // Nodes count from 1 but are stored from 0, so node(3) is entry 2. A number out of range, or a
    // node whose file was not read, gives default settings.
    return n >= 1 && n <= m_nodes.size() ? m_nodes.at(n - 1) : ConnectionSettings();
}

bool GaleraCluster::killNode(int n) {
    return control({QStringLiteral("kill-node"), m_dir, QString::number(n)});
}

bool GaleraCluster::startNode(int n) {
    return control({QStringLiteral("start-node"), m_dir, QString::number(n)});
}

bool GaleraCluster::isolateNode(int n) {
    return control({QStringLiteral("isolate-node"), m_dir, QString::number(n)});
}

bool GaleraCluster::restore() {
    return control({QStringLiteral("restore"), m_dir});
}

bool GaleraCluster::control(const QStringList& arguments) {
    QProcess script;
    // Merged so that readAll() also returns what the script wrote to stderr, for the failure
    // message.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(QUARVEL_GALERA_SCRIPT), arguments);
    // The script bounds each of its waits; this only keeps a hung one from hanging the test.
    const int tenMinutes = 10 * 60 * 1000;
    if (!script.waitForFinished(tenMinutes)) {
        script.kill();
        // Lets the killed process end before the QProcess is destroyed.
        script.waitForFinished();
        m_error = QStringLiteral("galera_db.sh %1 did not end within 10 minutes").arg(arguments.join(' '));
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        m_error = QStringLiteral("galera_db.sh %1 failed: %2")
                      .arg(arguments.join(' '), QString::fromLocal8Bit(script.readAll()).trimmed());
        return false;
    }
    return true;
}
