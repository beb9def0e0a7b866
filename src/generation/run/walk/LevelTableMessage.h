// What the operator is told when the level table is empty: the run shows it in a message box,
// the explanation of orders prints it.
#pragma once

#include <QString>

inline QString levelTableEmptyMessage() {
    return QStringLiteral("Atenção! É necessário definir os níveis de comissão para poder continuar!");
}
