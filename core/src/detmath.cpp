// Cube root by a Halley step from a polynomial start, then a Newton step on an exactly computed residual;
// power as exp(y log x) with both carried in double-double precision (a value held as the unevaluated sum
// hi + lo) through tables of log(1 + j/128) and 2^(j/128).
#include "detmath.hpp"

#include <cstdint>
#include <cstring>
#include <limits>

namespace tovel {
namespace {

#include "detmath_tables.inc"

struct DD {
  double hi, lo;
};

// a + b exactly, as hi + lo (Knuth).
inline DD twoSum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  double err = (a - (s - bb)) + (b - bb);
  return {s, err};
}

// a + b as hi + lo when |a| >= |b| or a is 0 (Dekker).
inline DD fastTwoSum(double a, double b) {
  double s = a + b;
  return {s, b - (s - a)};
}

// a * b exactly, as hi + lo (Dekker, with Veltkamp's split; no fused multiply-add).
inline DD twoProduct(double a, double b) {
  const double split = 134217729.0;  // 2^27 + 1
  double ca = split * a;
  double ahi = ca - (ca - a);
  double alo = a - ahi;
  double cb = split * b;
  double bhi = cb - (cb - b);
  double blo = b - bhi;
  double p = a * b;
  double err = ((ahi * bhi - p) + ahi * blo + alo * bhi) + alo * blo;
  return {p, err};
}

inline DD add(DD a, DD b) {
  DD s = twoSum(a.hi, b.hi);
  double lo = s.lo + a.lo + b.lo;
  return fastTwoSum(s.hi, lo);
}

inline DD mul(DD a, DD b) {
  DD p = twoProduct(a.hi, b.hi);
  double lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
  return fastTwoSum(p.hi, lo);
}

inline DD mul(DD a, double b) {
  DD p = twoProduct(a.hi, b);
  double lo = p.lo + a.lo * b;
  return fastTwoSum(p.hi, lo);
}

inline uint64_t bitsOf(double x) {
  uint64_t u;
  std::memcpy(&u, &x, 8);
  return u;
}

inline double fromBits(uint64_t u) {
  double x;
  std::memcpy(&x, &u, 8);
  return x;
}

// 2^k for k in the normal range, exactly.
inline double twoTo(int k) { return fromBits(static_cast<uint64_t>(k + 1023) << 52); }

// x * 2^k exactly while the result is normal; one rounding into the subnormal range.
double scale(double x, int k) {
  while (k > 1000) {
    x *= twoTo(1000);
    k -= 1000;
  }
  while (k < -1000) {
    x *= twoTo(-1000);
    k += 1000;
  }
  return x * twoTo(k);
}

constexpr DD kLn2 = {kLn2Pair[0], kLn2Pair[1]};

// Natural logarithm of a positive normal x in double-double, to about 1e-20 relative.
DD logDD(double x) {
  uint64_t u = bitsOf(x);
  int k = static_cast<int>(u >> 52) - 1023;
  double f = fromBits((u & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);  // x = f * 2^k, f in [1, 2)
  int j = static_cast<int>((u >> 45) & 127);
  double c = 1 + j / 128.0;  // exact
  double d = f - c;          // exact, in [0, 1/128)
  // t = d / c in double-double.
  double th = d / c;
  DD p = twoProduct(th, c);
  double tl = ((d - p.hi) - p.lo) / c;
  // log(1 + t) = t - t^2/2 + t^3/3 - ...; the part after t is below t/250, so plain double serves.
  double poly = 1.0 / 11;
  for (int n = 10; n >= 2; --n) poly = poly * th + ((n & 1) ? 1.0 : -1.0) / n;
  double tail = th * th * poly;
  DD log1p = fastTwoSum(th, tl + tail);
  DD table = {kLogTable[j][0], kLogTable[j][1]};
  return add(add(mul(kLn2, static_cast<double>(k)), table), log1p);
}

// e^z for a double-double z with e^z in the normal range.
double expDD(DD z) {
  const double invStep = 184.6649652337873;  // 128 / ln 2, any nearby value serves
  double n = z.hi * invStep;
  n = n < 0 ? -static_cast<double>(static_cast<int64_t>(0.5 - n)) : static_cast<double>(static_cast<int64_t>(n + 0.5));
  DD step = {kLn2.hi / 128, kLn2.lo / 128};  // exact
  DD r = add(z, mul(step, -n));              // |r| <= about ln 2 / 256
  // e^r - 1 = r + r^2/2 + ...; the part after r is below r/700.
  double rh = r.hi;
  double poly = 1.0 / 5040;
  poly = poly * rh + 1.0 / 720;
  poly = poly * rh + 1.0 / 120;
  poly = poly * rh + 1.0 / 24;
  poly = poly * rh + 1.0 / 6;
  poly = poly * rh + 1.0 / 2;
  double tail = rh * rh * poly;
  DD em1 = fastTwoSum(rh, r.lo + tail);
  int ni = static_cast<int>(n);
  int j = ni & 127;
  int e = (ni - j) / 128;
  DD t = {kExp2Table[j][0], kExp2Table[j][1]};
  DD v = add(t, mul(t, em1));
  return scale(v.hi + v.lo, e);
}

// cbrt(2^r) for r = 0, 1, 2: starting factors only, their rounding is corrected later.
constexpr double kCbrtPow2[3] = {1.0, 1.2599210498948732, 1.5874010519681994};

}  // namespace

double detCbrt(double x) {
  if (x == 0 || !(x - x == 0)) return x;  // zeros, infinities, NaN
  bool negative = x < 0;
  if (negative) x = -x;
  int extra = 0;
  if (x < 2.2250738585072014e-308) {  // subnormal: cbrt(x 2^54) = cbrt(x) 2^18
    x *= 18014398509481984.0;
    extra = -18;
  }
  uint64_t u = bitsOf(x);
  int e = static_cast<int>(u >> 52) - 1023;
  double f = fromBits((u & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);  // x = f * 2^e
  int r = ((e % 3) + 3) % 3;
  int q = (e - r) / 3;
  double m = f * static_cast<double>(1 << r);  // exact, m in [1, 8), cbrt(x) = cbrt(m) 2^q
  // Start within 1.4e-5 (a polynomial in f - 1), then one Halley step (cubic: to about 1e-15).
  double s = f - 1;
  double y = (((-0.010102212336338642 * s + 0.04267018613428084) * s - 0.10533028566394931) * s +
              0.3326624075264967) * s + 1.0000132252103069;
  y = y * kCbrtPow2[r];
  double y3 = y * y * y;
  y = y * (y3 + 2 * m) / (2 * y3 + m);
  // One Newton step on the residual m - y^3, with y^3 formed exactly as a sum of four parts.
  DD y2 = twoProduct(y, y);
  DD a = twoProduct(y2.hi, y);
  DD b = twoProduct(y2.lo, y);
  double res = (((m - a.hi) - a.lo) - b.hi) - b.lo;
  y = y + res / (3 * y * y);
  y = y * twoTo(q + extra);  // exact: the root of a double is always normal
  return negative ? -y : y;
}

double detPow(double x, double y) {
  const double inf = std::numeric_limits<double>::infinity();
  if (y == 0) return 1;
  if (x != x || y != y || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return y > 0 ? 0.0 : inf;
  if (x == 1) return 1;
  if (x == inf) return y > 0 ? inf : 0.0;
  DD lx;
  if (x < 2.2250738585072014e-308) {  // subnormal: log(x 2^54) - 54 log 2
    lx = add(logDD(x * 18014398509481984.0), mul(kLn2, -54.0));
  } else {
    lx = logDD(x);
  }
  if (y == inf || y == -inf) return (lx.hi > 0) == (y > 0) ? inf : 0.0;
  DD z = mul(lx, y);
  if (z.hi > 709.78) return inf;
  if (z.hi < -745.2) return 0;
  if (z.hi < -708.0) {
    // Results in the subnormal range: form them 2^200 larger, then scale down with one rounding.
    return scale(expDD(add(z, mul(kLn2, 200.0))), -200);
  }
  return expDD(z);
}

}  // namespace tovel
