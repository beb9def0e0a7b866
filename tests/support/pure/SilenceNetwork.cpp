// The data of runs whose server stops answering.
#include "SilenceNetwork.h"

#include "ErpRows.h"

// Builds script text and checks what a cut run left; nothing here runs the scripts itself.
// slowInsert and fastInsert are a pair sharing the trigger name, so the drop must run before the
// trigger can be created again.
QString silenceNetwork() {
    QString script =
        ErpRows::levels({{1, QStringLiteral("10"), 0}, {2, QStringLiteral("5"), 0}, {3, QStringLiteral("2"), 0}}) +
        ErpRows::commissionProduct() + ErpRows::member({.codigo = 10, .razao = QStringLiteral("topo")}) +
        ErpRows::member({.codigo = 20, .razao = QStringLiteral("meio"), .patrocinador = "10"}) +
        ErpRows::member({.codigo = 50, .razao = QStringLiteral("patrocinador"), .patrocinador = "20"}) +
        ErpRows::member({.codigo = 100, .razao = QStringLiteral("comprador"), .patrocinador = "50"});
    // Only the total grows with the code: order 3 gets 300, while soma stays "100".
    for (int codigo = 1; codigo <= 5; ++codigo)
        script += ErpRows::order({.codigo = codigo,
                                  .data = QStringLiteral("curdate()"),
                                  .soma = QStringLiteral("100"),
                                  .total = QString::number(100 * codigo)});
    return script;
}

QString slowInsert(double seconds) {
    // The wait is per inserted row, so five rows for member 50 wait five times.
    return QStringLiteral("create trigger lento before insert on comissao_clie for each row "
                          "begin if NEW.cliente = 50 then do sleep(%1); end if; end;\n")
        .arg(seconds);
}

QString fastInsert() {
    return QStringLiteral("drop trigger lento;\n");
}

bool onlyWholeRecords(const QStringList& records, const QStringList& complete) {
    for (const QString& record : records) {
        // Order and repeats are not checked, and an empty list passes.
        if (!complete.contains(record))
            return false;
    }
    return true;
}
