// Scalar reference programs of the Euclidean norms. Each one spells out the
// accumulators of its body and the order in which squares enter them, since
// that order is part of the routine's result. Namespace-less like
// ref_axpy.h; needs <cmath>, <cstdint> before the namespace is opened.
#pragma once

// ---- extended-precision DNRM2 -------------------------------------------------------
// The squares and sums are x87 extended values. The precision-control field is
// forced to a 64-bit significand for the duration of the sum (hosts whose
// default is 53 bits would otherwise round each step to double), keeping the
// caller's rounding control and exception masks.
inline uint16_t x87_control_word() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
  return cw;
}
inline void x87_control_word_set(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw) : "memory"); }

// The sum and root proper; kept out of line so that no extended operation
// can be moved across the control-word changes around its call.
__attribute__((noinline)) inline long double dnrm2_ext_root(int64_t n, const double* x, int64_t incx) {
  long double sum = 0.0L;
  if (n > 0) {
    if (incx == 1 || incx == -1) {
      long double acc[4] = {0.0L, 0.0L, 0.0L, 0.0L};
      int64_t i = 0;
      for (; i + 4 <= n; i += 4)
        for (int l = 0; l < 4; ++l) acc[l] = acc[l] + (long double)ld(x + (i + l)) * (long double)ld(x + (i + l));
      long double e = acc[0] + acc[2], o = acc[1] + acc[3];
      if (n & 2) {
        e = e + (long double)ld(x + (i)) * (long double)ld(x + (i));
        o = o + (long double)ld(x + (i + 1)) * (long double)ld(x + (i + 1));
        i += 2;
      }
      sum = e + o;
      if (n & 1) sum = sum + (long double)ld(x + (i)) * (long double)ld(x + (i));
    } else {
      int64_t s = incx < 0 ? -incx : incx;
      for (int64_t i = 0; i < n; ++i) sum = sum + (long double)ld(x + (i * s)) * (long double)ld(x + (i * s));
    }
  }
  return __builtin_sqrtl(sum);
}

inline double dnrm2_extended(int64_t n, const double* x, int64_t incx) {
  uint16_t saved = x87_control_word();
  x87_control_word_set(uint16_t(saved | 0x300));
  volatile long double r = dnrm2_ext_root(n, x, incx);
  double d = (double)r;
  x87_control_word_set(saved);
  return d;
}

// ---- scaled DNRM2 -----------------------------------------------------------------
inline double dnrm2_scaled(int64_t n, const double* x, int64_t incx) {
  if (n <= 0) return 0.0;
  if (n == 1) return std::fabs(ld(x + (0)));
  int64_t s = incx < 0 ? -incx : incx;
  double scale = 0.0, ssq = 1.0;
  for (int64_t i = 0; i < n; ++i) {
    double v = ld(x + (i * s));
    if (v == 0.0) continue;
    double a = std::fabs(v);
    if (a > scale) {
      double t = scale / a;
      ssq = (ssq * t) * t;
      ssq = ssq + 1.0;
      scale = a;
    } else {
      double t = a / scale;
      ssq = ssq + t * t;
    }
  }
  return scale * std::sqrt(ssq);
}

// ---- single-precision norms accumulated in double ---------------------------------------
inline double sq_d(float v) { return double(v) * double(v); }
inline float sqrt_to_float(double s) { return float(std::sqrt(s)); }

// The eight two-lane accumulators of the SSE2 bodies and their final sum.
struct nrm2_d8x2 {
  double d[8][2] = {};
  void add(int k, float r0, float r1) {
    d[k][0] = d[k][0] + sq_d(r0);
    d[k][1] = d[k][1] + sq_d(r1);
  }
  void add0(int k, float r0) { d[k][0] = d[k][0] + sq_d(r0); }
  float result() const {
    double t[2];
    for (int l = 0; l < 2; ++l)
      t[l] = ((d[0][l] + d[1][l]) + (d[2][l] + d[3][l])) + ((d[4][l] + d[5][l]) + (d[6][l] + d[7][l]));
    return sqrt_to_float(t[0] + t[1]);
  }
};

// SSE2 SNRM2: contiguous data peeled to a 16-byte boundary into lane 0 of D0,
// then adjacent pairs into D0..D7 (32- and 16-element blocks), D0..D3, D0-D1,
// D0; other increments walk from the far end into lane 0 of D0..D3.
inline float ref_snrm2_sse2(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  nrm2_d8x2 a;
  if (incx == 1 || incx == -1) {
    int64_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(x + i) & 15) != 0) a.add0(0, ld(x + (i++)));
    int64_t r = n - i;
    auto pairs = [&](int count, int first_acc_mod) {
      for (int j = 0; j < count; ++j, i += 2) a.add(j % first_acc_mod, ld(x + (i)), ld(x + (i + 1)));
    };
    for (; r >= 32; r -= 32) pairs(16, 8);
    if (r & 16) pairs(8, 8);
    if (r & 8) pairs(4, 4);
    if (r & 4) pairs(2, 2);
    if (r & 2) pairs(1, 1);
    if (r & 1) a.add0(0, ld(x + (i)));
  } else if (incx == 0) {
    for (int64_t i = 0; i < n; ++i) a.add0(0, ld(x + (0)));
  } else {
    int64_t ix = blas_start(n, incx), i = 0;
    for (; i + 4 <= n; i += 4)
      for (int k = 0; k < 4; ++k, ix += incx) a.add0(k, ld(x + (ix)));
    if (n - i >= 2) a.add0(0, ld(x + (ix))), a.add0(1, ld(x + (ix + incx))), ix += 2 * incx, i += 2;
    if (i < n) a.add0(0, ld(x + (ix)));
  }
  return a.result();
}

// Forward strided sum of squares with |incx|, one double, visit order.
inline double sumsq_forward(int64_t n, const float* x, int64_t step) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s = s + sq_d(ld(x + (i * step)));
  return s;
}

// The scalar end of the AVX-family SNRM2 once A0 is folded: t holds A0's W
// lanes, x the elements left after the full groups, r the count left after
// the 32-element blocks (only its low bits still matter).
template <int W>
inline float snrm2_wide_tail(double* t, const float* x, int64_t r) {
  int64_t i = 0;
  if (W == 8) {
    for (int l = 0; l < 4; ++l) t[l] = t[l] + t[l + 4];
    if (r & 4) {
      for (int l = 0; l < 4; ++l) t[l] = t[l] + sq_d(ld(x + (i + l)));
      i += 4;
    }
  }
  t[0] = t[0] + t[2];
  t[1] = t[1] + t[3];
  if (r & 2) {
    t[0] = t[0] + sq_d(ld(x + (i)));
    t[1] = t[1] + sq_d(ld(x + (i + 1)));
    i += 2;
  }
  double s = t[0] + t[1];
  if (r & 1) s = s + sq_d(ld(x + (i)));
  return sqrt_to_float(s);
}

// AVX, AVX2 and AVX-512 SNRM2 (W = 4 or 8 doubles per accumulator): blocks of
// 32 as groups of W into A0..A3 in turn, then the folds and the bit steps.
template <int W>
float ref_snrm2_wide(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  if (incx != 1 && incx != -1) {
    int64_t s = incx < 0 ? -incx : incx;
    return sqrt_to_float(sumsq_forward(n, x, s));
  }
  double A[4][W] = {};
  int64_t i = 0;
  auto group = [&](int k) {
    for (int l = 0; l < W; ++l) A[k][l] = A[k][l] + sq_d(ld(x + (i + l)));
    i += W;
  };
  auto fold = [&](int into, int from) {
    for (int l = 0; l < W; ++l) A[into][l] = A[into][l] + A[from][l];
  };
  for (; n - i >= 32;)
    for (int g = 0; g < 32 / W; ++g) group(g % 4);
  int64_t r = n - i;
  if (W == 4) {
    if (r & 16)
      for (int g = 0; g < 4; ++g) group(g);
    fold(0, 2), fold(1, 3);
    if (r & 8) group(0), group(1);
    fold(0, 1);
    if (r & 4) group(0);
  } else {
    fold(0, 2), fold(1, 3);
    if (r & 16) group(0), group(1);
    fold(0, 1);
    if (r & 8) group(0);
  }
  double t[W];
  for (int l = 0; l < W; ++l) t[l] = A[0][l];
  return snrm2_wide_tail<W>(t, x + i, r);
}

// SSE2 SCNRM2: one complex element fills both lanes of an accumulator.
inline float ref_scnrm2_sse2(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  nrm2_d8x2 a;
  if (incx == 1 || incx == -1) {
    uintptr_t addr = reinterpret_cast<uintptr_t>(x);
    bool split = (addr & 7) != 0;
    int64_t i = 0;
    if ((addr & 15) == 8) a.add(0, ld(x + (0)), ld(x + (1))), i = 1;
    int64_t r = n - i;
    auto block = [&](int count, int mod) {
      for (int k = 0; k < count; ++k, ++i) a.add(k % mod, ld(x + (2 * i)), ld(x + (2 * i + 1)));
    };
    for (; r >= 32; r -= 32) block(32, 8);
    if (r & 16) block(16, 8);
    if (r & 8) block(8, 8);
    if (r & 4) block(4, 4);
    if (split) {
      block(int(r & 3), 1);
    } else {
      if (r & 2) block(2, 2);
      if (r & 1) block(1, 1);
    }
  } else if (incx == 0) {
    for (int64_t i = 0; i < n; ++i) a.add(0, ld(x + (0)), ld(x + (1)));
  } else {
    int64_t ix = blas_start(n, incx), i = 0;
    for (; i + 4 <= n; i += 4)
      for (int k = 0; k < 4; ++k, ix += incx) a.add(k, ld(x + (2 * ix)), ld(x + (2 * ix + 1)));
    for (int k = 0; i < n; ++i, ++k, ix += incx) a.add(k & 1, ld(x + (2 * ix)), ld(x + (2 * ix + 1)));
  }
  return a.result();
}

// AVX-family SCNRM2 (W = 4 or 8 doubles: 2 or 4 complex per accumulator).
// On contiguous data its blocks, folds and bit steps are those of SNRM2 over
// the 2n floats (a complex block of 16 is a real block of 32, bit k of n is
// bit k + 1 of 2n, and the last element's parts fill the last two lanes);
// other increments keep one sum of real and one of imaginary squares.
template <int W>
float ref_scnrm2_wide(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  if (incx == 1 || incx == -1) {
    const int64_t floats = 2 * n, one = 1;
    return ref_snrm2_wide<W>(floats, x, one);
  }
  int64_t s = incx < 0 ? -incx : incx;
  double re = 0.0, im = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    re = re + sq_d(ld(x + (2 * i * s)));
    im = im + sq_d(ld(x + (2 * i * s + 1)));
  }
  return sqrt_to_float(re + im);
}
