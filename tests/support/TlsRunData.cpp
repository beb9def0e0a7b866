// The data of runs asked for TLS.
#include "TlsRunData.h"

#include "ErpRows.h"
#include "database/MysqlConnection.h"

#include <QSqlDatabase>

// Joins ErpRows fragments into one script: two levels, the commission product, a chain of members
// and two orders. Member 100 points to 50 through patrocinador and 50 to 20, so each order has one
// member above the buyer for each level.
QString tlsRunNetwork() {
    QString script = ErpRows::levels({{1, QStringLiteral("10"), 0}, {2, QStringLiteral("4"), 0}}) +
                     ErpRows::commissionProduct() + ErpRows::member({.codigo = 20, .razao = QStringLiteral("topo")}) +
                     ErpRows::member({.codigo = 50, .razao = QStringLiteral("patrocinador"), .patrocinador = "20"}) +
                     ErpRows::member({.codigo = 100, .razao = QStringLiteral("comprador"), .patrocinador = "50"});
    const auto order = [](int codigo, const char* total) {
        // The server's own curdate() keeps the orders in its current month, the one a blank base
        // date selects.
        return ErpRows::order({.codigo = codigo,
                               .data = QStringLiteral("curdate()"),
                               .soma = QStringLiteral("100"),
                               .total = QString::fromLatin1(total)});
    };
    script += order(1, "123.45") + order(2, "80");
    return script;
}

QString inClearRefusal() {
    NetworkSettings tls;
    tls.tls = true;
    // The text comes from the function in MysqlConnection.h, given a connection that was never
    // opened, so no server is needed to get it.
    return unencryptedRefusal(QSqlDatabase(), tls);
}
