// Money rounding of the graduation bonus. Every computation here is done exactly in
// integers where a 64-bit-mantissa (x87 extended) float would be used, so the amounts are
// the same whatever the compiler's long double is.
#pragma once

#include <QString>

// Rounds `valor` at the power of ten `posicao` (0 or below; -2 for cents), a half upward
// judged on the amount's 15-digit decimal form, so 0.285 gives 0.29.
double ArredondaValor(int posicao, double valor);

// (netValue × percentage) / 100, the product taken with a 64-bit mantissa and the
// quotient stored as a double: the bonus before rounding.
double percentageOf(double netValue, double percentage);

// The 15-significant-digit general decimal form with a comma ("0,285", "1,5E-6", "1E20").
QString decimalForm15(double valor);
