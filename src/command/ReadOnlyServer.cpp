// The reasons a server takes no run's writes.
#include "command/ReadOnlyServer.h"

namespace {
// The value is trimmed and upper-cased before it is compared, so "on", " ON " and "1" all count as
// set. A variable the server lacks reads as an empty string from the map and so counts as off.
bool isOn(const QString& value) {
    const QString word = value.trimmed().toUpper();
    return word == QLatin1String("ON") || word == QLatin1String("1") || word == QLatin1String("YES");
}
} // namespace

QStringList ReadOnlyServer::reasons(const QMap<QString, QString>& variables, std::optional<bool> replica) {
    QStringList lines;
    // Each variable is judged by itself: with both on, two lines come out, each with its own name
    // in place of both %1 marks, because each needs its own SET GLOBAL.
    for (const char* name : {"read_only", "super_read_only"}) {
        if (isOn(variables.value(QLatin1String(name))))
            lines << QStringLiteral("o servidor está só para leitura (%1 = ON): a geração não consegue gravar em "
                                    "comissao_clie; aponte HOST para o servidor principal ou peça ao administrador "
                                    "SET GLOBAL %1 = OFF")
                         .arg(QLatin1String(name));
    }
    // Kept out of the loop above because this variable cannot be changed by SET GLOBAL while the
    // server runs.
    if (isOn(variables.value(QStringLiteral("innodb_read_only"))))
        lines << QStringLiteral("o servidor abriu o InnoDB só para leitura (innodb_read_only = ON, na sua "
                                "configuração): a geração não consegue gravar em comissao_clie; aponte HOST para "
                                "um servidor que grave");
    // An unread replication status counts like "not a replica" here: only a definite true adds the
    // line.
    if (replica.value_or(false))
        lines << QStringLiteral("o servidor é uma réplica, que copia os dados de outro servidor: o que a geração "
                                "gravasse aqui não chegaria ao servidor principal, e a cópia seguinte poderia "
                                "falhar; aponte HOST para o servidor principal");
    // An empty list means that none of the conditions was found.
    return lines;
}
