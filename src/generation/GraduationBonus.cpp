// Differential graduation bonus up the sponsor chain.
#include "CommissionGenerator.h"

void CommissionGenerator::LancaBonificacao(qint64, qint64, double&, double) {}
