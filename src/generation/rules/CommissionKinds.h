// The kinds (tipo) of the records a run writes into comissao_clie.
#pragma once

#include <QString>

inline constexpr QLatin1String LevelCommissionKind("PEDIDO");      // a level commission
inline constexpr QLatin1String GraduationBonusKind("BONIFICACAO"); // the graduation bonus
