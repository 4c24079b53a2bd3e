// Deterministic cube root and power: built only from + - * / and exact scaling by powers of two, so that
// every build (native and WebAssembly) gets the same bits, unlike the C libraries' cbrt and pow. Both are
// accurate to about half an ulp. Must be compiled with -ffp-contract=off and without fast-math.
#pragma once

namespace tovel {

// The real cube root; keeps the sign, returns 0, infinities and NaN as they are.
double detCbrt(double x);

// x raised to y for x > 0 and finite y (the only case the engine needs: gamma decoding).
// x == 0 gives 0 for y > 0 and +inf for y < 0; x < 0 or NaN gives NaN; y == 0 gives 1.
double detPow(double x, double y);

}  // namespace tovel
