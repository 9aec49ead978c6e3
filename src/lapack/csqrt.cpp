// csqrt_core: the principal square root of X + iY in double precision, with
//   a modulus that neither overflows nor underflows.
// csqrt_single: the principal square root of a single-complex value, formed
//   in double precision by csqrt_core and rounded back to single.
//
// csqrt_core(RE, IM, X, Y): RE, IM by address (outputs, both always
//   written), X and Y by value. csqrt_single(OUT, IN): two floats each.
// The real part of the root is never negative (it is -0 only for X <= 0
// with Y = -0). INFO: none; infinities and NaN follow the rules below.
//
// The modulus works on the upper words of a and b (the high 32 bits with
// the sign cleared; 0x100000 apart is one binade): parts far apart are
// summed, or combined through a short polynomial for sqrt(1 + t) - 1; parts
// close together are squared with their low words split off, so the sum of
// squares is exact enough for a correctly placed root.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lapack/lapack.h"

namespace qvn {

namespace {

int32_t upper_word(double x) {
  uint64_t u;
  std::memcpy(&u, &x, 8);
  return static_cast<int32_t>((u >> 32) & 0x7fffffffu);
}

double clear_low_word(double x) {
  uint64_t u;
  std::memcpy(&u, &x, 8);
  u &= 0xffffffff00000000ull;
  std::memcpy(&x, &u, 8);
  return x;
}

bool inf_or_nan(double x) { return upper_word(x) >= 0x7ff00000; }

// sqrt(1 + t) - 1 on 0 <= t < 1/4: two Horner chains in u = t*t, side by
// side, added last. The coefficients are exact doubles, not re-derived.
double sqrt1p_minus1(double t) {
  const double d0 = 0.49999999999999756, c0 = -0.12499999999895438;
  const double d1 = 0.06249999982708096, c1 = -0.03906248565559298;
  const double d2 = 0.02734307994212597, c2 = -0.02048934331153516;
  const double d3 = 0.015813828177262422, c3 = -0.010412493633957803;
  const double u = t * t;
  const double even = u * (c0 + u * (c1 + u * (c2 + u * c3)));
  const double odd = t * (d0 + u * (d1 + u * (d2 + u * d3)));
  return even + odd;
}

// The modulus of two finite non-zero magnitudes a and b.
double scaled_modulus(double a, double b) {
  constexpr int32_t big = 0x55400000, small = 0x2AA00000;
  const double up = 0x1p682, down = 0x1p-682;
  double k = 1.0;
  const int32_t ha = upper_word(a), hb = upper_word(b);
  if (ha > big) {
    if (hb < small) return a + b;
    a *= down, b *= down, k = up;
  } else if (hb > big) {
    if (ha < small) return a + b;
    a *= down, b *= down, k = up;
  } else if (ha < small || hb < small) {
    a *= up, b *= up, k = down;
  }
  const int32_t d = upper_word(a) - upper_word(b);
  if (d >= 0x200000) {
    if (d > 0x3700000) return k * (a + b);
    const double q = b / a;
    return k * (a + a * sqrt1p_minus1(q * q));
  }
  if (-d >= 0x200000) {
    if (-d > 0x3700000) return k * (a + b);
    const double q = a / b;
    return k * (b + b * sqrt1p_minus1(q * q));
  }
  const double ah = clear_low_word(a), bh = clear_low_word(b);
  return k * std::sqrt(((ah * ah + bh * bh) + (a - ah) * (ah + a)) + (b - bh) * (bh + b));
}

}  // namespace

void csqrt_core(double* re, double* im, double x, double y) {
  double g;
  if (inf_or_nan(x)) g = std::isinf(y) ? std::fabs(y) : std::fabs(x);
  else if (inf_or_nan(y)) g = std::fabs(y);
  else if (x == 0.0) g = std::fabs(y);
  else if (y == 0.0) g = std::fabs(x);
  else g = scaled_modulus(std::fabs(x), std::fabs(y));

  if (g == 0.0) {
    *re = 0.0;
    *im = 0.0;
  } else if (x > 0.0) {
    const double r = std::sqrt((x + g) * 0.5);
    *re = r;
    *im = (0.5 * y) / r;
  } else {
    double r = std::sqrt((g - x) * 0.5);
    if (y < 0.0) r = -r;
    *im = r;
    *re = (0.5 * y) / r;
  }
}

void csqrt_single(float* out, const float* in) {
  double re, im;
  csqrt_core(&re, &im, static_cast<double>(in[0]), static_cast<double>(in[1]));
  out[0] = static_cast<float>(re);
  out[1] = static_cast<float>(im);
}

}  // namespace qvn
