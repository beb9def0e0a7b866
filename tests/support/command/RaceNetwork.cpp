// The data of runs that meet each other.
#include "RaceNetwork.h"

#include "GerarProcess.h"

// Supplies the load for concurrent runs and the query for what they recorded twice.
QString raceNetwork() {
    const QString demo = demoData();
    if (demo.isEmpty())
        return QString();
    // Both inserts use MariaDB's seq_1_to_300, so an item meets its order through the same seq: 20
    // gives order 5020 of client 3, with soma and total 70.
    return demo + QStringLiteral(
                      "insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, tipomovimento, "
                      "soma) select 5000 + seq, 2 + seq % 19, curdate(), curdate(), 'F', 100, 1, 50 + seq from "
                      "seq_1_to_300;\n"
                      "insert into items_pedido (pedido, produto, quantidade, total, juroscheque) "
                      "select 5000 + seq, 101 + seq % 2, 1, 50 + seq, 0 from seq_1_to_300;\n");
}

QStringList duplicateRecords(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select movimento, cliente, tipo, nivel, count(*) from comissao_clie where status "
                                  "= 'A' group by movimento, cliente, tipo, nivel having count(*) > 1"));
}
