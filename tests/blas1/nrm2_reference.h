// Reference programs of the Euclidean norms (DNRM2 of every target, SNRM2 of
// every target, SCNRM2 of every target and of the reproducible mode), written
// from the routines' definitions of their arithmetic, apart from the
// library's kernels and from src/blas1/ref_nrm2.h. One program per arithmetic form:
//
//   dnrm2_extended   extended form: x87 sums with a 64-bit significand
//                    (dnrm2_avx, _avx2, _avx512, _avx512_tkr)
//   dnrm2_scaled     scaled form: running scale and scaled sum of squares
//                    (dnrm2_def, _cbwr, _mc, _mc3)
//   snrm2_sse2       SSE2 SNRM2 body (snrm2_def, _cbwr, _mc, _mc3)
//   snrm2_avx        AVX SNRM2 body (snrm2_avx; snrm2_avx2, whose fused
//                    square-and-add equals it since each square is exact)
//   snrm2_avx512     AVX-512 SNRM2 body (snrm2_avx512, _avx512_tkr)
//   scnrm2_sse2      SSE2 SCNRM2 body (scnrm2_def, _cbwr, _mc, _mc3)
//   scnrm2_avx       scnrm2_avx and scnrm2_avx2 (same accumulation pattern)
//   scnrm2_avx512    scnrm2_avx512 and scnrm2_avx512_tkr
//
// Every program takes (n, x, incx) by value and reads x through memcpy, so x
// may lie at any byte address. The squares of the single-precision programs
// are formed in double, where they are exact.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace nrm2_ref {

// Element i of x (x may be misaligned for T).
template <class T>
inline T elem(const T* x, int64_t i) {
  T v;
  std::memcpy(&v, reinterpret_cast<const char*>(x) + i * int64_t(sizeof(T)), sizeof(T));
  return v;
}

inline int64_t magnitude(int64_t inc) { return inc < 0 ? -inc : inc; }

inline double sq(float v) { return double(v) * double(v); }

// sqrt in double, rounded once to float.
inline float root_to_float(double s) { return float(std::sqrt(s)); }

// ---- DNRM2, extended form -------------------------------------------------

inline uint16_t x87_control_word() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
  return cw;
}
inline void x87_control_word_set(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw) : "memory"); }

#if defined(__clang__)
#define NRM2_REF_OPAQUE __attribute__((noinline))
#else
#define NRM2_REF_OPAQUE __attribute__((noinline, noipa))
#endif

// Steps 2 to 6 up to the store: the sum of squares, its root in extended
// precision and the rounding of the root to double. Out of line, so that no
// extended operation is moved across the control-word loads around the call.
NRM2_REF_OPAQUE inline double dnrm2_extended_sum_root(int64_t n, const double* x, int64_t incx) {
  long double sum = 0.0L;  // step 2: n <= 0 leaves +0
  if (n > 0) {
    const int64_t s = magnitude(incx);
    auto square = [&](int64_t i) {
      const long double v = elem(x, i * s);
      return v * v;
    };
    if (s == 1) {
      // step 3: element i to acc(i mod 4), in increasing i, for every element
      // of the 8-element passes and of the bit-2 step, i.e. below 4*floor(n/4)
      long double acc[4] = {0.0L, 0.0L, 0.0L, 0.0L};
      int64_t i = 0;
      for (; i < n / 4 * 4; ++i) acc[i % 4] = acc[i % 4] + square(i);
      // step 4
      long double e = acc[0] + acc[2];
      long double o = acc[1] + acc[3];
      if (n & 2) {
        e = e + square(i);
        o = o + square(i + 1);
        i += 2;
      }
      sum = e + o;
      if (n & 1) sum = sum + square(i);
    } else {
      // step 5: one accumulator in visit order (also for incx = 0)
      for (int64_t i = 0; i < n; ++i) sum = sum + square(i);
    }
  }
  const long double root = __builtin_sqrtl(sum);  // step 6, extended
  volatile double stored = double(root);          // rounded to double on the store
  return stored;
}

inline double dnrm2_extended(int64_t n, const double* x, int64_t incx) {
  const uint16_t saved = x87_control_word();
  x87_control_word_set(uint16_t(saved | 0x300));  // 64-bit significand, rest kept
  const double r = dnrm2_extended_sum_root(n, x, incx);
  x87_control_word_set(saved);
  return r;
}

// ---- DNRM2, scaled form ---------------------------------------------------

inline double dnrm2_scaled(int64_t n, const double* x, int64_t incx) {
  if (n <= 0) return 0.0;
  if (n == 1) return std::fabs(elem(x, 0));  // incx not read
  const int64_t s = magnitude(incx);
  double scale = 0.0, ssq = 1.0;
  for (int64_t i = 0; i < n; ++i) {
    const double v = elem(x, i * s);
    if (v == 0.0) continue;  // either zero; a NaN is not skipped
    const double a = std::fabs(v);
    if (a > scale) {  // false for a NaN
      const double t = scale / a;
      ssq = ssq * t;
      ssq = ssq * t;
      ssq = ssq + 1.0;
      scale = a;
    } else {
      const double t = a / scale;
      const double tt = t * t;
      ssq = ssq + tt;
    }
  }
  return scale * std::sqrt(ssq);
}

// ---- SSE2 bodies ----------------------------------------------------------

// Eight accumulators D0..D7 of two double lanes, all +0.
struct sse2_acc {
  double d[8][2] = {};
  void add(int k, int lane, float v) { d[k][lane] = d[k][lane] + sq(v); }
  // Step 5: ((D0 + D1) + (D2 + D3)) + ((D4 + D5) + (D6 + D7)) lanewise, then
  // lane 0 + lane 1, square root in double, conversion to single.
  float finish() const {
    double lane[2];
    for (int l = 0; l < 2; ++l) {
      const double a = d[0][l] + d[1][l], b = d[2][l] + d[3][l];
      const double c = d[4][l] + d[5][l], e = d[6][l] + d[7][l];
      lane[l] = (a + b) + (c + e);
    }
    return root_to_float(lane[0] + lane[1]);
  }
};

// Position of the k-th visited element of an SSE2 strided walk: a positive
// increment walks forward from x, a negative one from the far end back.
inline int64_t walk(int64_t n, int64_t incx, int64_t k) {
  const int64_t s = magnitude(incx);
  return incx > 0 ? k * s : (n - 1 - k) * s;
}

inline float snrm2_sse2(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  sse2_acc D;
  if (incx == 1 || incx == -1) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(x);
    int64_t i = 0;
    // step 1: single elements into lane 0 of D0 until x + i is on a 16-byte
    // boundary (never, when x is not a multiple of 4 bytes)
    while (i < n && (base + uintptr_t(i) * 4) % 16 != 0) D.add(0, 0, elem(x, i++));
    const int64_t r = n - i;
    auto pairs = [&](int count, int accs) {  // pair j to D(j mod accs)
      for (int j = 0; j < count; ++j, i += 2) {
        D.add(j % accs, 0, elem(x, i));
        D.add(j % accs, 1, elem(x, i + 1));
      }
    };
    for (int64_t b = 0; b < r / 32; ++b) pairs(16, 8);  // step 2
    if (r & 16) pairs(8, 8);                            // step 3
    if (r & 8) pairs(4, 4);
    if (r & 4) pairs(2, 2);
    if (r & 2) pairs(1, 1);
    if (r & 1) D.add(0, 0, elem(x, i++));
  } else if (incx == 0) {
    for (int64_t k = 0; k < n; ++k) D.add(0, 0, elem(x, 0));
  } else {
    int64_t k = 0;
    for (; n - k >= 4; k += 4)
      for (int q = 0; q < 4; ++q) D.add(q, 0, elem(x, walk(n, incx, k + q)));
    if (n - k >= 2) {
      D.add(0, 0, elem(x, walk(n, incx, k)));
      D.add(1, 0, elem(x, walk(n, incx, k + 1)));
      k += 2;
    }
    if (n - k == 1) D.add(0, 0, elem(x, walk(n, incx, k)));
  }
  return D.finish();
}

inline float scnrm2_sse2(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  sse2_acc D;
  auto put = [&](int k, int64_t e) {  // complex element e fills both lanes of Dk
    D.add(k, 0, elem(x, 2 * e));
    D.add(k, 1, elem(x, 2 * e + 1));
  };
  if (incx == 1 || incx == -1) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(x);
    int64_t i = 0;
    if (base % 16 == 8) put(0, i++);  // one element peeled
    const bool split = base % 8 != 0;
    const int64_t r = n - i;
    auto block = [&](int count, int accs) {  // element k of the block to D(k mod accs)
      for (int k = 0; k < count; ++k) put(k % accs, i++);
    };
    for (int64_t b = 0; b < r / 32; ++b) block(32, 8);
    if (r & 16) block(16, 8);
    if (r & 8) block(8, 8);
    if (r & 4) block(4, 4);
    if (split) {
      while (i < n) put(0, i++);
    } else {
      if (r & 2) block(2, 2);
      if (r & 1) block(1, 1);
    }
  } else if (incx == 0) {
    for (int64_t k = 0; k < n; ++k) put(0, 0);
  } else {
    int64_t k = 0;
    for (; n - k >= 4; k += 4)
      for (int q = 0; q < 4; ++q) put(q, walk(n, incx, k + q));
    if (n - k >= 2) {
      put(0, walk(n, incx, k));
      put(1, walk(n, incx, k + 1));
      k += 2;
    }
    if (n - k == 1) put(0, walk(n, incx, k));
  }
  return D.finish();
}

// ---- AVX-family SNRM2 -----------------------------------------------------

// Strided path of the AVX, AVX2 and AVX-512 bodies (every increment but
// +-1, 0 included): one double sum forward from x with stride |incx|.
inline float snrm2_forward_sum(int64_t n, const float* x, int64_t incx) {
  const int64_t s = magnitude(incx);
  double sum = 0.0;
  for (int64_t k = 0; k < n; ++k) sum = sum + sq(elem(x, k * s));
  return root_to_float(sum);
}

// W-lane double accumulators A0..A3 over contiguous x.
template <int W>
struct wide_acc {
  double a[4][W] = {};
  const float* x;
  int64_t i = 0;  // next element
  explicit wide_acc(const float* p) : x(p) {}
  void group(int k) {  // W elements, converted, squared and added lanewise to Ak
    for (int l = 0; l < W; ++l) a[k][l] = a[k][l] + sq(elem(x, i + l));
    i += W;
  }
  void fold(int into, int from) {
    for (int l = 0; l < W; ++l) a[into][l] = a[into][l] + a[from][l];
  }
};

inline float snrm2_avx(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  if (incx != 1 && incx != -1) return snrm2_forward_sum(n, x, incx);  // step 7
  wide_acc<4> A(x);
  for (int64_t b = 0; b < n / 32; ++b)  // step 1: eight groups to A0..A3, A0..A3
    for (int g = 0; g < 8; ++g) A.group(g % 4);
  if (n & 16)  // step 2
    for (int g = 0; g < 4; ++g) A.group(g);
  A.fold(0, 2);
  A.fold(1, 3);
  if (n & 8) A.group(0), A.group(1);  // step 3
  A.fold(0, 1);
  if (n & 4) A.group(0);  // step 4
  double t0 = A.a[0][0] + A.a[0][2], t1 = A.a[0][1] + A.a[0][3];
  int64_t i = A.i;
  if (n & 2) {  // step 5
    t0 = t0 + sq(elem(x, i));
    t1 = t1 + sq(elem(x, i + 1));
    i += 2;
  }
  double s = t0 + t1;
  if (n & 1) s = s + sq(elem(x, i));  // step 6
  return root_to_float(s);
}

inline float snrm2_avx512(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  if (incx != 1 && incx != -1) return snrm2_forward_sum(n, x, incx);  // that of the AVX2 body
  wide_acc<8> A(x);
  for (int64_t b = 0; b < n / 32; ++b)  // four groups of eight to A0..A3
    for (int g = 0; g < 4; ++g) A.group(g);
  A.fold(0, 2);
  A.fold(1, 3);
  if (n & 16) A.group(0), A.group(1);
  A.fold(0, 1);
  if (n & 8) A.group(0);
  double t[4];
  for (int l = 0; l < 4; ++l) t[l] = A.a[0][l] + A.a[0][l + 4];  // to four lanes
  int64_t i = A.i;
  if (n & 4) {
    for (int l = 0; l < 4; ++l) t[l] = t[l] + sq(elem(x, i + l));
    i += 4;
  }
  double u0 = t[0] + t[2], u1 = t[1] + t[3];  // to two lanes
  if (n & 2) {
    u0 = u0 + sq(elem(x, i));
    u1 = u1 + sq(elem(x, i + 1));
    i += 2;
  }
  double s = u0 + u1;  // to one
  if (n & 1) s = s + sq(elem(x, i));
  return root_to_float(s);
}

// ---- AVX-family SCNRM2 ----------------------------------------------------

// Strided path (|incx| != 1, 0 included): one two-lane accumulator, real and
// imaginary, in visit order forward from x; then real + imaginary.
inline float scnrm2_forward_sum(int64_t n, const float* x, int64_t incx) {
  const int64_t s = magnitude(incx);
  double re = 0.0, im = 0.0;
  for (int64_t k = 0; k < n; ++k) {
    re = re + sq(elem(x, 2 * k * s));
    im = im + sq(elem(x, 2 * k * s + 1));
  }
  return root_to_float(re + im);
}

// Accumulators of C complex elements (2C double lanes; even lanes real, odd
// lanes imaginary) over contiguous complex x.
template <int C>
struct cwide_acc {
  double a[4][2 * C] = {};
  const float* x;
  int64_t e = 0;  // next complex element
  explicit cwide_acc(const float* p) : x(p) {}
  void take(int k) {  // the next C elements to Ak
    for (int l = 0; l < 2 * C; ++l) a[k][l] = a[k][l] + sq(elem(x, 2 * e + l));
    e += C;
  }
  void fold(int into, int from) {
    for (int l = 0; l < 2 * C; ++l) a[into][l] = a[into][l] + a[from][l];
  }
};

inline float scnrm2_avx(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  if (incx != 1 && incx != -1) return scnrm2_forward_sum(n, x, incx);
  cwide_acc<2> A(x);
  for (int64_t b = 0; b < n / 16; ++b)  // {0,1} {2,3} {4,5} {6,7} {8,9} ... to acc0..3, acc0..3
    for (int g = 0; g < 8; ++g) A.take(g % 4);
  if (n & 8)
    for (int g = 0; g < 4; ++g) A.take(g);
  A.fold(0, 2);
  A.fold(1, 3);
  if (n & 4) A.take(0), A.take(1);
  A.fold(0, 1);
  if (n & 2) A.take(0);
  double re = A.a[0][0] + A.a[0][2], im = A.a[0][1] + A.a[0][3];  // lanes k and k+2
  if (n & 1) {
    re = re + sq(elem(x, 2 * A.e));
    im = im + sq(elem(x, 2 * A.e + 1));
  }
  return root_to_float(re + im);
}

inline float scnrm2_avx512(int64_t n, const float* x, int64_t incx) {
  if (n <= 0) return 0.0f;
  if (incx != 1 && incx != -1) return scnrm2_forward_sum(n, x, incx);
  cwide_acc<4> A(x);
  for (int64_t b = 0; b < n / 16; ++b)  // 0-3, 4-7, 8-11, 12-15 to acc0..acc3
    for (int g = 0; g < 4; ++g) A.take(g);
  A.fold(0, 2);
  A.fold(1, 3);
  if (n & 8) A.take(0), A.take(1);
  A.fold(0, 1);
  if (n & 4) A.take(0);
  double t[4];
  for (int l = 0; l < 4; ++l) t[l] = A.a[0][l] + A.a[0][l + 4];  // lanes k and k+4
  int64_t e = A.e;
  if (n & 2) {  // two elements into the four lanes
    for (int l = 0; l < 4; ++l) t[l] = t[l] + sq(elem(x, 2 * e + l));
    e += 2;
  }
  double re = t[0] + t[2], im = t[1] + t[3];  // lanes k and k+2
  if (n & 1) {
    re = re + sq(elem(x, 2 * e));
    im = im + sq(elem(x, 2 * e + 1));
  }
  return root_to_float(re + im);
}

}  // namespace nrm2_ref
