// The deterministic cube root and power against the C library and extended precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "detmath.hpp"

namespace {

int64_t ulps(double a, double b) {
  int64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  return x > y ? x - y : y - x;
}

// Linear sRGB of the byte values, through the given power.
template <class Pow>
double decode(int v, Pow pow) {
  double x = v / 255.0;
  return x <= 0.04045 ? x / 12.92 : pow((x + 0.055) / 1.055, 2.4);
}

// Whether y is x's cube root rounded to nearest: x lies between the cubes of the two midpoints next to y.
// Quadruple precision holds the midpoints exactly and their cubes to far better than an ulp.
bool roundedCbrt(double x, double y) {
  double up = std::nextafter(y, HUGE_VAL) - y, down = y - std::nextafter(y, -HUGE_VAL);
  __float128 lo = static_cast<__float128>(y) - static_cast<__float128>(down) / 2;
  __float128 hi = static_cast<__float128>(y) + static_cast<__float128>(up) / 2;
  __float128 fx = x;
  return lo * lo * lo <= fx && fx <= hi * hi * hi;
}

}  // namespace

TEST(DetMath, PowOnEverySrgbDecode) {
  for (int v = 0; v <= 255; ++v) {
    double ours = decode(v, tovel::detPow);
    double libm = decode(v, [](double x, double y) { return std::pow(x, y); });
    EXPECT_LE(ulps(ours, libm), 1) << v;
  }
}

TEST(DetMath, CbrtOnLabInputs) {
  // The LMS values of a lattice of sRGB colours: what lab takes the cube root of.
  // glibc's cbrt is itself up to three ulps off here; ours must be the correctly rounded root.
  int64_t worst = 0;
  for (int r = 0; r <= 255; r += 5)
    for (int g = 0; g <= 255; g += 5)
      for (int b = 0; b <= 255; b += 5) {
        double lr = decode(r, tovel::detPow), lg = decode(g, tovel::detPow), lb = decode(b, tovel::detPow);
        double l = 0.4122214708 * lr + 0.5363325363 * lg + 0.0514459929 * lb;
        double ours = tovel::detCbrt(l);
        worst = std::max(worst, ulps(ours, std::cbrt(l)));
        ASSERT_TRUE(roundedCbrt(l, ours)) << l;
      }
  EXPECT_LE(worst, 3);
}

TEST(DetMath, CbrtAcrossMagnitudes) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.5, 1);
  for (int i = 0; i < 200000; ++i) {
    double x = std::ldexp(unit(rng), static_cast<int>(rng() % 2000) - 1000);
    ASSERT_TRUE(roundedCbrt(x, tovel::detCbrt(x))) << x;
    ASSERT_EQ(tovel::detCbrt(-x), -tovel::detCbrt(x));
  }
}

TEST(DetMath, CbrtExactCubesAndSpecialValues) {
  for (int k = 1; k <= 1000; ++k) EXPECT_EQ(tovel::detCbrt(double(k) * k * k), k) << k;
  EXPECT_EQ(tovel::detCbrt(0.125), 0.5);
  EXPECT_EQ(tovel::detCbrt(0.0), 0.0);
  EXPECT_TRUE(std::signbit(tovel::detCbrt(-0.0)));
  EXPECT_EQ(tovel::detCbrt(-27), -3);
  EXPECT_EQ(tovel::detCbrt(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(tovel::detCbrt(std::nan(""))));
  double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_LE(ulps(tovel::detCbrt(tiny), std::cbrt(tiny)), 1);
}

TEST(DetMath, PowAgainstExtendedPrecision) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> base(0.001, 4), expo(-6, 6);
  for (int i = 0; i < 100000; ++i) {
    double x = base(rng), y = i % 2 ? 2.4 : expo(rng);
    double ref = static_cast<double>(powl(static_cast<long double>(x), static_cast<long double>(y)));
    ASSERT_LE(ulps(tovel::detPow(x, y), ref), 1) << x << "^" << y;
  }
}

TEST(DetMath, PowSpecialValues) {
  EXPECT_EQ(tovel::detPow(1, 2.4), 1);
  EXPECT_EQ(tovel::detPow(0, 2.4), 0);
  EXPECT_EQ(tovel::detPow(0.3, 0), 1);
  EXPECT_EQ(tovel::detPow(2, 10), 1024);
  EXPECT_EQ(tovel::detPow(0.25, 0.5), 0.5);
  EXPECT_EQ(tovel::detPow(0, -1), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(tovel::detPow(-2, 2.4)));
  EXPECT_EQ(tovel::detPow(10, 400), std::numeric_limits<double>::infinity());
  EXPECT_EQ(tovel::detPow(10, -400), 0);
  EXPECT_LE(ulps(tovel::detPow(2, -1070), std::ldexp(1, -1070)), 1);
}
