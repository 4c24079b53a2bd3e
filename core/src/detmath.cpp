// Cube root by Newton steps with an exactly computed residual; power through logarithm and exponential
// carried in double-double precision (a value held as the unevaluated sum hi + lo).
#include "detmath.hpp"

#include <cmath>
#include <limits>

namespace tovel {
namespace {

struct DD {
  double hi, lo;
};

// a + b exactly, as hi + lo (Knuth).
DD twoSum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  double err = (a - (s - bb)) + (b - bb);
  return {s, err};
}

// a * b exactly, as hi + lo (Dekker, with Veltkamp's split; no fused multiply-add).
DD twoProduct(double a, double b) {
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

DD add(DD a, DD b) {
  DD s = twoSum(a.hi, b.hi);
  double lo = s.lo + a.lo + b.lo;
  return twoSum(s.hi, lo);
}

DD mul(DD a, DD b) {
  DD p = twoProduct(a.hi, b.hi);
  double lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
  return twoSum(p.hi, lo);
}

DD mul(DD a, double b) {
  DD p = twoProduct(a.hi, b);
  double lo = p.lo + a.lo * b;
  return twoSum(p.hi, lo);
}

DD div(DD a, DD b) {
  double q1 = a.hi / b.hi;
  DD r = add(a, mul(b, -q1));
  double q2 = r.hi / b.hi;
  r = add(r, mul(b, -q2));
  double q3 = r.hi / b.hi;
  DD q = twoSum(q1, q2);
  return add(q, DD{q3, 0});
}

// ln 2 as a double-double.
constexpr DD kLn2 = {6.93147180559945286227e-01, 2.31904681384629955842e-17};

// Natural logarithm of x > 0 (finite, normal or subnormal) in double-double.
DD logDD(double x) {
  int k;
  double f = std::frexp(x, &k);  // exact: x = f * 2^k, f in [0.5, 1)
  if (f < 0.70710678118654752440) {
    f *= 2;
    --k;
  }
  // log f = 2 atanh(s) with s = (f - 1) / (f + 1), |s| < 0.172.
  DD num = {f - 1, 0};  // exact, f lies in [0.5, 2]
  DD den = twoSum(f, 1);
  DD s = div(num, den);
  double s2 = s.hi * s.hi;
  // Tail s^3/3 + s^5/5 + ... in plain double: it is below 0.01 of s, so its rounding stays far below
  // an ulp of the sum.
  double poly = 0;
  for (int n = 27; n >= 3; n -= 2) poly = poly * s2 + 1.0 / n;
  double tail = s.hi * s2 * poly;
  DD logf = add(s, DD{tail, 0});
  logf.hi *= 2;  // exact
  logf.lo *= 2;
  return add(mul(kLn2, static_cast<double>(k)), logf);
}

// e^z for a double-double z whose magnitude keeps the result finite and normal.
double expDD(DD z) {
  double n = std::nearbyint(z.hi / kLn2.hi);
  DD r = add(z, mul(kLn2, -n));  // |r| <= about 0.35
  // Halve r eight times so that a short series suffices, then square back up in double-double.
  DD t = {r.hi / 256, r.lo / 256};  // exact
  // e^t - 1 = t + t^2/2 + ... with |t| < 0.0014: the tail from t^2 on is below 0.001 of t.
  double th = t.hi;
  double poly = 0;
  double factorial = 3628800;  // 10!
  for (int k = 10; k >= 2; --k) {
    poly = poly * th + 1.0 / factorial;  // 1/k!, factorial exact in double
    factorial /= k;
  }
  double tail = th * th * poly;
  DD em1 = add(t, DD{tail, 0});  // e^t - 1
  // (1 + u)^2 - 1 = 2u + u^2, kept as the small quantity to avoid losing bits next to 1.
  for (int i = 0; i < 8; ++i) {
    DD twoU = {em1.hi * 2, em1.lo * 2};
    em1 = add(twoU, mul(em1, em1));
  }
  DD e = add(DD{1, 0}, em1);
  return std::ldexp(e.hi + e.lo, static_cast<int>(n));
}

}  // namespace

double detCbrt(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  if (x < 0) return -detCbrt(-x);
  int e;
  double m = std::frexp(x, &e);  // exact: x = m * 2^e, m in [0.5, 1)
  int r = ((e % 3) + 3) % 3;
  int q = (e - r) / 3;
  m = std::ldexp(m, r);  // m in [0.5, 4), cbrt(x) = cbrt(m) * 2^q
  // A rough start (within 6%), then Halley steps, each tripling the correct digits.
  double y = 0.6 + 0.4 * m - 0.0325 * m * m;
  for (int i = 0; i < 4; ++i) {
    double y3 = y * y * y;
    y = y * (y3 + 2 * m) / (2 * y3 + m);
  }
  // One Newton step with the residual m - y^3 computed exactly enough (y^3 as a sum of four parts).
  DD y2 = twoProduct(y, y);
  DD a = twoProduct(y2.hi, y);
  DD b = twoProduct(y2.lo, y);
  double res = (((m - a.hi) - a.lo) - b.hi) - b.lo;
  y = y + res / (3 * y * y);
  return std::ldexp(y, q);
}

double detPow(double x, double y) {
  if (y == 0) return 1;
  if (std::isnan(x) || std::isnan(y) || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return y > 0 ? 0.0 : std::numeric_limits<double>::infinity();
  if (x == 1) return 1;
  if (std::isinf(x)) return y > 0 ? x : 0.0;
  DD z = mul(logDD(x), y);
  if (z.hi > 709.78) return std::numeric_limits<double>::infinity();
  if (z.hi < -708.39) {
    // Results in the subnormal range: scale into the normal range first, then back down once.
    return std::ldexp(expDD(add(z, mul(kLn2, 200.0))), -200);
  }
  return expDD(z);
}

}  // namespace tovel
