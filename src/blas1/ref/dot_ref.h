// Reference programs of the summing level-1 members: the single-precision dot
// product (SDOT), the complex dot products (CDOTC, CDOTU), the absolute sums
// (SASUM, SCASUM). Each is plain scalar code that performs, element by
// element, the additions and roundings its member fixes, written out as the
// member's lanes and partial sums; the tests require bitwise agreement.
//
// Baseline code (namespace qvn::ref); it reads the operands only.
#pragma once

#include <cstdint>

#include "simd/reference.h"

namespace qvn {
namespace ref {

// Logical element i of a BLAS-strided vector.
template <class T>
inline T elem(const T* p, int64_t n, int64_t inc, int64_t i) {
  return ld(p + blas_start(n, inc) + i * inc);
}
inline bool unit_pair(int64_t a, int64_t b) { return (a == 1 && b == 1) || (a == -1 && b == -1); }
inline uintptr_t addr_mod(const void* p, uintptr_t m) { return reinterpret_cast<uintptr_t>(p) % m; }

// A complex element of interleaved data.
struct cpx {
  float re, im;
};
inline cpx celem(const float* p, int64_t n, int64_t inc, int64_t i) {
  const int64_t at = blas_start(n, inc) + i * inc;
  return {ld(p + 2 * at), ld(p + 2 * at + 1)};
}

// ============================================================================
// SDOT
// ============================================================================

// One running sum in logical order.
inline float sdot_seq(int64_t n, const float* x, int64_t incx, const float* y, int64_t incy) {
  float r = 0.0f;
  for (int64_t i = 0; i < n; ++i) r = r + elem(x, n, incx, i) * elem(y, n, incy, i);
  return r;
}

// The SSE2 sweep of the def, mc and reproducible SDOT and SASUM members:
// terms one at a time into lane 0 of A0 while peel_ref + i is off a 16-byte
// boundary (no peel for a null peel_ref), blocks of 32 with groups to A0..A3
// in turn, at most one block of 16, 8 and 4, the rest into lane 0 of A0.
// Leaves S = ((A0 + A1) + A2) + A3 lane-wise.
template <class Term>
inline void sse2_sweep(int64_t n, const float* peel_ref, Term term, float S[4]) {
  float A[4][4] = {};
  int64_t i = 0;
  if (peel_ref)
    for (; i < n && addr_mod(peel_ref + i, 16) != 0; ++i) A[0][0] = A[0][0] + term(i);
  for (; n - i >= 32; i += 32)
    for (int g = 0; g < 8; ++g)
      for (int l = 0; l < 4; ++l) A[g % 4][l] = A[g % 4][l] + term(i + 4 * g + l);
  for (int b = 16; b >= 4; b /= 2)
    if (n - i >= b) {
      for (int g = 0; g < b / 4; ++g)
        for (int l = 0; l < 4; ++l) A[g][l] = A[g][l] + term(i + 4 * g + l);
      i += b;
    }
  for (; i < n; ++i) A[0][0] = A[0][0] + term(i);
  for (int l = 0; l < 4; ++l) S[l] = ((A[0][l] + A[1][l]) + A[2][l]) + A[3][l];
}

// def (peel = true) and reproducible (peel = false) members.
inline float sdot_sse2(int64_t n, const float* x, int64_t incx, const float* y, int64_t incy,
                       bool peel) {
  if (n <= 0) return 0.0f;
  if (!unit_pair(incx, incy)) return sdot_seq(n, x, incx, y, incy);
  auto p = [&](int64_t i) { return ld(x + i) * ld(y + i); };
  float S[4];
  if (!peel || addr_mod(x, 16) == addr_mod(y, 16)) {
    sse2_sweep(n, peel ? x : nullptr, p, S);
  } else {
    // Peel to y's boundary, one group of four, the rest one at a time.
    float A[4] = {};
    int64_t i = 0;
    for (; i < n && addr_mod(y + i, 16) != 0; ++i) A[0] = A[0] + p(i);
    if (n - i >= 4) {
      for (int l = 0; l < 4; ++l) A[l] = A[l] + p(i + l);
      i += 4;
    }
    for (; i < n; ++i) A[0] = A[0] + p(i);
    for (int l = 0; l < 4; ++l) S[l] = ((A[l] + 0.0f) + 0.0f) + 0.0f;
  }
  return (S[0] + S[2]) + (S[1] + S[3]);
}

// mc member, as the vector code runs it: peel into the top lanes of C,
// groups alternately to A and C, tails in the lanes of a full group, final sum
// lane by lane in the order that the peel count selects.
inline float sdot_mc(int64_t n, const float* x, int64_t incx, const float* y, int64_t incy) {
  if (n <= 0) return 0.0f;
  const float* refp = addr_mod(x, 16) == addr_mod(y, 16) ? x : y;
  if (!unit_pair(incx, incy) || addr_mod(refp, 4) != 0) {
    float s[2] = {0.0f, 0.0f};
    for (int64_t i = 0; i < n; ++i)
      s[i % 2] = s[i % 2] + elem(x, n, incx, i) * elem(y, n, incy, i);
    return s[0] + s[1];
  }
  auto p = [&](int64_t i) { return ld(x + i) * ld(y + i); };
  float A[4] = {}, C[4] = {};
  int k = 0;
  int64_t i = 0;
  for (; i < n && addr_mod(refp + i, 16) != 0; ++i, ++k) {
    C[0] = C[1];
    C[1] = C[2];
    C[2] = C[3];
    C[3] = p(i);
  }
  bool last_to_a = false;
  if (i < n) {
    for (; n - i >= 32; i += 32)
      for (int g = 0; g < 8; ++g)
        for (int l = 0; l < 4; ++l) (g % 2 ? C : A)[l] = (g % 2 ? C : A)[l] + p(i + 4 * g + l);
    for (int b = 16; b >= 8; b /= 2)
      if (n - i >= b) {
        for (int g = 0; g < b / 4; ++g)
          for (int l = 0; l < 4; ++l) (g % 2 ? C : A)[l] = (g % 2 ? C : A)[l] + p(i + 4 * g + l);
        i += b;
      }
    if (n - i >= 4) {
      for (int l = 0; l < 4; ++l) A[l] = A[l] + p(i + l);
      i += 4;
      last_to_a = true;
    }
    float* t = last_to_a ? C : A;
    int lane = 0;
    if (n - i >= 2) {
      t[0] = t[0] + p(i);
      t[1] = t[1] + p(i + 1);
      i += 2;
      lane = 2;
    }
    if (i < n) t[lane] = t[lane] + p(i);
  }
  // Lanes A0..A3 C0..C3 hold the residues k .. k+7 (mod 8) of the index.
  float lanes8[8];
  for (int l = 0; l < 4; ++l) {
    lanes8[l] = A[l];
    lanes8[4 + l] = C[l];
  }
  float s = lanes8[(8 - k) % 8];
  for (int j = 1; j < 8; ++j) s = s + lanes8[(8 - k + j) % 8];
  return s;
}

// mc3 member (also avx).
inline float sdot_mc3(int64_t n, const float* x, int64_t incx, const float* y, int64_t incy) {
  if (n <= 0) return 0.0f;
  if (!(incx == 1 && incy == 1)) return sdot_seq(n, x, incx, y, incy);
  auto p = [&](int64_t i) { return ld(x + i) * ld(y + i); };
  float A[4][4] = {};
  int64_t i = 0;
  for (; n - i >= 64; i += 64)
    for (int g = 0; g < 16; ++g)
      for (int l = 0; l < 4; ++l) A[g % 4][l] = A[g % 4][l] + p(i + 4 * g + l);
  for (; n - i >= 4; i += 4)
    for (int l = 0; l < 4; ++l) A[0][l] = A[0][l] + p(i + l);
  float S[4];
  for (int l = 0; l < 4; ++l) S[l] = (A[0][l] + A[1][l]) + (A[2][l] + A[3][l]);
  float r = (S[0] + S[1]) + (S[2] + S[3]);
  for (; i < n; ++i) r = r + p(i);
  return r;
}

// Four running sums of the strided paths of the fused members; with
// half_fused the elements 8..15 of each block of 16 enter as rounded products.
inline float sdot_strided4(int64_t n, const float* x, int64_t incx, const float* y, int64_t incy,
                           bool half_fused) {
  float s[4] = {};
  auto X = [&](int64_t i) { return elem(x, n, incx, i); };
  auto Y = [&](int64_t i) { return elem(y, n, incy, i); };
  int64_t i = 0;
  for (; n - i >= 16; i += 16)
    for (int k = 0; k < 16; ++k)
      s[k % 4] = (half_fused && k >= 8) ? s[k % 4] + X(i + k) * Y(i + k)
                                        : fused(X(i + k), Y(i + k), s[k % 4]);
  for (int b = 8; b >= 1; b /= 2)
    if (n & b) {
      for (int k = 0; k < b; ++k) s[k % 4] = fused(X(i + k), Y(i + k), s[k % 4]);
      i += b;
    }
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// Four W-lane accumulators over blocks of 64 (the avx2, avx512 and
// avx512_tkr SDOT and SASUM members): with 16 lanes vector a of a block joins
// A_a by term; with 8 lanes element e and element e + 32 are combined by pair
// first. Then the bits 32 .. W of n, group g to A_g; the last n mod W
// elements into the low lanes of A0. Leaves S = (A0 + A1) + (A2 + A3).
template <int W, class Term, class Pair>
inline void blocks64(int64_t n, Term term, Pair pair, float S[W]) {
  float A[4][W] = {};
  int64_t i = 0;
  for (; n - i >= 64; i += 64)
    for (int a = 0; a < 4; ++a)
      for (int l = 0; l < W; ++l)
        A[a][l] = W == 8 ? pair(A[a][l], i + 8 * a + l, i + 32 + 8 * a + l)
                         : term(A[a][l], i + W * a + l);
  for (int b = 32; b >= W; b /= 2)
    if (n & b) {
      for (int g = 0; g < b / W; ++g)
        for (int l = 0; l < W; ++l) A[g][l] = term(A[g][l], i + W * g + l);
      i += b;
    }
  for (int l = 0; i + l < n; ++l) A[0][l] = term(A[0][l], i + l);
  for (int l = 0; l < W; ++l) S[l] = (A[0][l] + A[1][l]) + (A[2][l] + A[3][l]);
}

// avx2 member: the products of element e + 32 are rounded, then element e
// meets them fused.
inline float sdot_avx2(int64_t n, const float* x, int64_t incx, const float* y, int64_t incy) {
  if (n <= 0) return 0.0f;
  if (!(incx == 1 && incy == 1)) return sdot_strided4(n, x, incx, y, incy, true);
  auto X = [&](int64_t i) { return ld(x + i); };
  auto Y = [&](int64_t i) { return ld(y + i); };
  float S[8];
  blocks64<8>(
      n, [&](float a, int64_t e) { return fused(X(e), Y(e), a); },
      [&](float a, int64_t e, int64_t f) { return a + fused(X(e), Y(e), X(f) * Y(f)); }, S);
  return ((S[0] + S[1]) + (S[4] + S[5])) + ((S[2] + S[3]) + (S[6] + S[7]));
}

// avx512 and avx512_tkr members.
inline float sdot_avx512(int64_t n, const float* x, int64_t incx, const float* y,
                         int64_t incy) {
  if (n <= 0) return 0.0f;
  if (!(incx == 1 && incy == 1)) return sdot_strided4(n, x, incx, y, incy, false);
  float S[16];
  blocks64<16>(
      n, [&](float a, int64_t e) { return fused(ld(x + e), ld(y + e), a); },
      [](float a, int64_t, int64_t) { return a; }, S);
  float C[4];
  for (int l = 0; l < 4; ++l) C[l] = (S[l] + S[l + 8]) + (S[l + 4] + S[l + 12]);
  return (C[0] + C[1]) + (C[2] + C[3]);
}

// ============================================================================
// CDOTC / CDOTU  (conj = true for CDOTC)
// ============================================================================

// def (peel) and reproducible members: sets of (P, Q).
inline void cdot_sse2(bool conj, float* res, int64_t n, const float* x, int64_t incx,
                      const float* y, int64_t incy, bool peel) {
  float P[2][4] = {}, Q[2][4] = {};
  // Element e into slot s of set t.
  auto join = [&](int t, int s, cpx a, cpx b) {
    P[t][2 * s] = P[t][2 * s] + b.re * a.re;
    P[t][2 * s + 1] = P[t][2 * s + 1] + b.im * a.im;
    if (conj) {
      Q[t][2 * s] = Q[t][2 * s] + b.im * a.re;
      Q[t][2 * s + 1] = Q[t][2 * s + 1] + b.re * a.im;
    } else {
      Q[t][2 * s] = Q[t][2 * s] + a.im * b.re;
      Q[t][2 * s + 1] = Q[t][2 * s + 1] + a.re * b.im;
    }
  };
  auto X = [&](int64_t i) { return cpx{ld(x + 2 * i), ld(x + 2 * i + 1)}; };
  auto Y = [&](int64_t i) { return cpx{ld(y + 2 * i), ld(y + 2 * i + 1)}; };
  if (n > 0) {
    if (unit_pair(incx, incy)) {
      int64_t i = 0;
      const bool same = addr_mod(x, 16) == addr_mod(y, 16);
      if (peel) {
        const float* r = same ? x : y;
        for (; i < n && addr_mod(r + 2 * i, 16) != 0; ++i) join(0, 0, X(i), Y(i));
      }
      if (!peel || same) {
        for (; n - i >= 16; i += 16)
          for (int g = 0; g < 8; ++g)
            for (int s = 0; s < 2; ++s) join(g % 2, s, X(i + 2 * g + s), Y(i + 2 * g + s));
        if (n - i >= 8) {
          for (int g = 0; g < 4; ++g)
            for (int s = 0; s < 2; ++s) join(g % 2, s, X(i + 2 * g + s), Y(i + 2 * g + s));
          i += 8;
        }
      }
      for (; n - i >= 2; i += 2)
        for (int s = 0; s < 2; ++s) join(0, s, X(i + s), Y(i + s));
      if (i < n) join(0, 0, X(i), Y(i));
    } else {
      for (int64_t i = 0; i < n; ++i) join(0, 0, celem(x, n, incx, i), celem(y, n, incy, i));
    }
  }
  float p[4], q[4];
  for (int l = 0; l < 4; ++l) {
    p[l] = P[0][l] + P[1][l];
    q[l] = Q[0][l] + Q[1][l];
  }
  if (conj) {
    res[0] = (p[0] + p[1]) + (p[2] + p[3]);
    res[1] = (q[0] - q[1]) + (q[2] - q[3]);
  } else {
    res[0] = (p[0] - p[1]) + (p[2] - p[3]);
    res[1] = (q[0] + q[1]) + (q[2] + q[3]);
  }
}

// mc kernels: sets of (R, I), blocks as the vector code runs them.
inline void cdot_kernel_mc(bool conj, float* res, int64_t n, const float* x, int64_t incx,
                           const float* y, int64_t incy) {
  if (n <= 0) {
    res[0] = res[1] = 0.0f;
    return;
  }
  auto X = [&](int64_t i) { return cpx{ld(x + 2 * i), ld(x + 2 * i + 1)}; };
  auto Y = [&](int64_t i) { return cpx{ld(y + 2 * i), ld(y + 2 * i + 1)}; };
  if (unit_pair(incx, incy) && addr_mod(x, 8) == 0) {
    float R[2][4] = {}, I[2][4] = {};
    auto join = [&](int t, int s, cpx a, cpx b) {
      R[t][2 * s] = R[t][2 * s] + a.re * b.re;
      R[t][2 * s + 1] = R[t][2 * s + 1] + a.re * b.im;
      I[t][2 * s] = I[t][2 * s] + a.im * b.re;
      I[t][2 * s + 1] = I[t][2 * s + 1] + a.im * b.im;
    };
    int64_t i = 0;
    if (addr_mod(x, 16) == 8) {
      join(0, 0, X(0), Y(0));
      i = 1;
    }
    const int64_t largest = addr_mod(x, 16) == addr_mod(y, 16) ? 32 : 16;
    for (; n - i >= largest; i += largest)
      for (int g = 0; g < largest / 2; ++g)
        for (int s = 0; s < 2; ++s) join(g % 2, s, X(i + 2 * g + s), Y(i + 2 * g + s));
    for (int64_t b = largest / 2; b >= 4; b /= 2)
      if (n - i >= b) {
        for (int g = 0; g < b / 2; ++g)
          for (int s = 0; s < 2; ++s) join(g % 2, s, X(i + 2 * g + s), Y(i + 2 * g + s));
        i += b;
      }
    if (n - i >= 2) {
      for (int s = 0; s < 2; ++s) join(0, s, X(i + s), Y(i + s));
      i += 2;
    }
    if (i < n) join(0, 0, X(i), Y(i));
    float r[4], m[4];
    for (int l = 0; l < 4; ++l) {
      r[l] = R[0][l] + R[1][l];
      m[l] = I[0][l] + I[1][l];
    }
    const float rr = r[0] + r[2], ri = r[1] + r[3], ir = m[0] + m[2], ii = m[1] + m[3];
    res[0] = conj ? rr + ii : rr - ii;
    res[1] = conj ? ri - ir : ri + ir;
    return;
  }
  float a[2][4] = {};
  for (int64_t i = 0; i < n; ++i) {
    const cpx u = celem(x, n, incx, i), v = celem(y, n, incy, i);
    float* s = a[i % 2];
    s[0] = s[0] + u.re * v.re;
    s[1] = s[1] + u.im * v.im;
    s[2] = s[2] + u.re * v.im;
    s[3] = s[3] + u.im * v.re;
  }
  float l[4];
  for (int j = 0; j < 4; ++j) l[j] = a[0][j] + a[1][j];
  res[0] = conj ? l[0] + l[1] : l[0] - l[1];
  res[1] = conj ? l[2] - l[3] : l[2] + l[3];
}

// Split-product lanes of one element: D (xr*yr, xi*yi), X (xi*yr, xr*yi).
inline void split(cpx a, cpx b, float d[2], float c[2]) {
  d[0] = a.re * b.re;
  d[1] = a.im * b.im;
  c[0] = a.im * b.re;
  c[1] = a.re * b.im;
}

// mc3 member.
inline void cdot_mc3(bool conj, float* res, int64_t n, const float* x, int64_t incx,
                     const float* y, int64_t incy) {
  res[0] = res[1] = 0.0f;
  if (n <= 0) return;
  if (incx == 1 && incy == 1) {
    float D[2][4] = {}, Xs[2][4] = {};
    auto join = [&](int t, int s, int64_t e) {
      float d[2], c[2];
      split({ld(x + 2 * e), ld(x + 2 * e + 1)}, {ld(y + 2 * e), ld(y + 2 * e + 1)}, d, c);
      for (int h = 0; h < 2; ++h) {
        D[t][2 * s + h] = D[t][2 * s + h] + d[h];
        Xs[t][2 * s + h] = Xs[t][2 * s + h] + c[h];
      }
    };
    int64_t i = 0;
    for (; n - i >= 32; i += 32)
      for (int g = 0; g < 16; ++g)
        for (int s = 0; s < 2; ++s) join(g % 2, s, i + 2 * g + s);
    for (; n - i >= 2; i += 2)
      for (int s = 0; s < 2; ++s) join(0, s, i + s);
    if (i < n) join(0, 0, i);
    float d[4], c[4];
    for (int l = 0; l < 4; ++l) {
      d[l] = D[0][l] + D[1][l];
      c[l] = Xs[0][l] + Xs[1][l];
    }
    if (conj) {
      res[0] = 0.0f + ((d[0] + d[2]) + (d[1] + d[3]));
      res[1] = 0.0f - ((c[0] + c[2]) - (c[1] + c[3]));
    } else {
      res[0] = 0.0f + ((d[0] + d[2]) - (d[1] + d[3]));
      res[1] = 0.0f + ((c[0] + c[2]) + (c[1] + c[3]));
    }
    return;
  }
  float re = 0.0f, im = 0.0f;
  for (int64_t i = 0; i < n; ++i) {
    const cpx u = celem(x, n, incx, i), v = celem(y, n, incy, i);
    re = re + (conj ? u.re * v.re + u.im * v.im : u.re * v.re - u.im * v.im);
    im = im + (conj ? u.re * v.im - u.im * v.re : u.re * v.im + u.im * v.re);
  }
  res[0] = re;
  res[1] = im;
}

// avx (fused = false) and avx2 (fused = true) members.
inline void cdot_avx(bool conj, bool fz, float* res, int64_t n, const float* x, int64_t incx,
                     const float* y, int64_t incy) {
  if (n <= 0) {
    res[0] = res[1] = 0.0f;
    return;
  }
  if (incx < 0 && incy < 0) {
    incx = -incx;
    incy = -incy;
  }
  auto acc = [fz](float a, float b, float s) { return fz ? fused(a, b, s) : s + a * b; };
  float d2[2], c2[2];
  if (incx == 1 && incy == 1) {
    // Pairs of 8 lanes: [pair][lane]; lane 2j/2j+1 = element j of a vector.
    float D[2][8] = {}, Xs[2][8] = {};
    auto vec = [&](int t, int64_t e0) {
      for (int j = 0; j < 4; ++j) {
        const int64_t e = e0 + j;
        const float xr = ld(x + 2 * e), xi = ld(x + 2 * e + 1);
        const float yr = ld(y + 2 * e), yi = ld(y + 2 * e + 1);
        D[t][2 * j] = acc(xr, yr, D[t][2 * j]);
        D[t][2 * j + 1] = acc(xi, yi, D[t][2 * j + 1]);
        Xs[t][2 * j] = acc(xi, yr, Xs[t][2 * j]);
        Xs[t][2 * j + 1] = acc(xr, yi, Xs[t][2 * j + 1]);
      }
    };
    int64_t i = 0;
    for (; n - i >= 16; i += 16)
      for (int v = 0; v < 4; ++v) vec(fz ? v % 2 : 0, i + 4 * v);
    if (n & 8) {
      vec(0, i);
      vec(fz ? 1 : 0, i + 4);
      i += 8;
    }
    if (fz)
      for (int l = 0; l < 8; ++l) {
        D[0][l] = D[0][l] + D[1][l];
        Xs[0][l] = Xs[0][l] + Xs[1][l];
      }
    if (n & 4) {
      vec(0, i);
      i += 4;
    }
    float d4[4], c4[4];
    for (int l = 0; l < 4; ++l) {
      d4[l] = D[0][l] + D[0][l + 4];
      c4[l] = Xs[0][l] + Xs[0][l + 4];
    }
    if (n & 2) {
      for (int j = 0; j < 2; ++j) {
        const int64_t e = i + j;
        const float xr = ld(x + 2 * e), xi = ld(x + 2 * e + 1);
        const float yr = ld(y + 2 * e), yi = ld(y + 2 * e + 1);
        d4[2 * j] = acc(xr, yr, d4[2 * j]);
        d4[2 * j + 1] = acc(xi, yi, d4[2 * j + 1]);
        c4[2 * j] = acc(xi, yr, c4[2 * j]);
        c4[2 * j + 1] = acc(xr, yi, c4[2 * j + 1]);
      }
      i += 2;
    }
    for (int l = 0; l < 2; ++l) {
      d2[l] = d4[l] + d4[l + 2];
      c2[l] = c4[l] + c4[l + 2];
    }
    if (n & 1) {
      const float xr = ld(x + 2 * i), xi = ld(x + 2 * i + 1);
      const float yr = ld(y + 2 * i), yi = ld(y + 2 * i + 1);
      d2[0] = acc(xr, yr, d2[0]);
      d2[1] = acc(xi, yi, d2[1]);
      c2[0] = acc(xi, yr, c2[0]);
      c2[1] = acc(xr, yi, c2[1]);
    }
  } else {
    float A[2][4] = {};  // [pair][D0, D1, X0, X1]
    auto join = [&](float* s, cpx u, cpx v) {
      s[0] = acc(u.re, v.re, s[0]);
      s[1] = acc(u.im, v.im, s[1]);
      s[2] = acc(u.im, v.re, s[2]);
      s[3] = acc(u.re, v.im, s[3]);
    };
    int64_t i = 0;
    for (; n - i >= 8; i += 8)
      for (int k = 0; k < 8; ++k) join(A[k % 2], celem(x, n, incx, i + k), celem(y, n, incy, i + k));
    for (int b = 4; b >= 2; b /= 2)
      if (n & b) {
        for (int k = 0; k < b; ++k) join(A[k % 2], celem(x, n, incx, i + k), celem(y, n, incy, i + k));
        i += b;
      }
    if ((n & 1) && !fz) join(A[0], celem(x, n, incx, i), celem(y, n, incy, i));
    for (int l = 0; l < 4; ++l) A[0][l] = A[0][l] + A[1][l];
    if ((n & 1) && fz) join(A[0], celem(x, n, incx, i), celem(y, n, incy, i));
    d2[0] = A[0][0];
    d2[1] = A[0][1];
    c2[0] = A[0][2];
    c2[1] = A[0][3];
  }
  res[0] = conj ? d2[0] + d2[1] : d2[0] - d2[1];
  res[1] = conj ? c2[1] - c2[0] : c2[0] + c2[1];
}

// The trees of the 16-lane members.
inline float tree_t1(const float* v) {
  float b[8], c[4];
  for (int i = 0; i < 8; ++i) b[i] = v[i] + v[i + 8];
  for (int i = 0; i < 4; ++i) c[i] = b[i] + b[i + 4];
  return (c[0] + c[2]) + (c[1] + c[3]);
}
inline float tree_t2(const float* v) {
  float b[8];
  for (int i = 0; i < 8; ++i) b[i] = v[i] + v[i + 8];
  return ((b[0] + b[6]) + (b[2] + b[4])) + ((b[1] + b[7]) + (b[3] + b[5]));
}

// avx512 (tkr = false) and avx512_tkr (tkr = true) members.
inline void cdot_avx512(bool conj, bool tkr, float* res, int64_t n, const float* x, int64_t incx,
                        const float* y, int64_t incy) {
  res[0] = res[1] = 0.0f;
  if (n <= 0) return;
  auto tree = [tkr](const float* v, int parity) {
    float t[16];
    for (int j = 0; j < 16; ++j) t[j] = (parity < 0 || j % 2 == parity) ? v[j] : 0.0f;
    return tkr ? tree_t2(t) : tree_t1(t);
  };
  if (incx == 1 && incy == 1) {
    float D[4][16] = {}, Xs[4][16] = {};
    auto vec = [&](int b, int64_t e0, int64_t count) {
      for (int j = 0; j < count; ++j) {
        const int64_t e = e0 + j;
        const float xr = ld(x + 2 * e), xi = ld(x + 2 * e + 1);
        const float yr = ld(y + 2 * e), yi = ld(y + 2 * e + 1);
        D[b][2 * j] = fused(xr, yr, D[b][2 * j]);
        D[b][2 * j + 1] = fused(xi, yi, D[b][2 * j + 1]);
        Xs[b][2 * j] = fused(xi, yr, Xs[b][2 * j]);
        Xs[b][2 * j + 1] = fused(xr, yi, Xs[b][2 * j + 1]);
      }
    };
    int64_t i = 0;
    for (; n - i >= 32; i += 32)
      for (int b = 0; b < 4; ++b) vec(b, i + 8 * b, 8);
    for (; n - i >= 8; i += 8) vec(0, i, 8);
    if (i < n) vec(0, i, n - i);
    float d[16], c[16];
    for (int l = 0; l < 16; ++l) {
      d[l] = (D[0][l] + D[1][l]) + (D[2][l] + D[3][l]);
      c[l] = (Xs[0][l] + Xs[1][l]) + (Xs[2][l] + Xs[3][l]);
    }
    if (conj) {
      res[0] = tree(d, -1);
      res[1] = tree(c, 1) - tree(c, 0);
    } else {
      res[0] = tree(d, 0) - tree(d, 1);
      res[1] = tree(c, -1);
    }
    return;
  }
  auto term_re = [conj](cpx u, cpx v) {
    return conj ? fused(u.re, v.re, u.im * v.im) : fused(u.re, v.re, -(u.im * v.im));
  };
  auto term_im = [conj](cpx u, cpx v) {
    return conj ? fused(u.re, v.im, -(u.im * v.re)) : fused(u.re, v.im, u.im * v.re);
  };
  float re = 0.0f, im = 0.0f;
  int64_t i = 0;
  if (tkr || n >= 16) {
    float R[16] = {}, I[16] = {};
    for (; n - i >= 16; i += 16)
      for (int l = 0; l < 16; ++l) {
        const cpx u = celem(x, n, incx, i + l), v = celem(y, n, incy, i + l);
        R[l] = R[l] + term_re(u, v);
        I[l] = I[l] + term_im(u, v);
      }
    if (tkr) {
      for (int l = 0; i + l < n; ++l) {
        const cpx u = celem(x, n, incx, i + l), v = celem(y, n, incy, i + l);
        R[l] = R[l] + term_re(u, v);
        I[l] = I[l] + term_im(u, v);
      }
      i = n;
    }
    re = tree(R, -1);
    im = tree(I, -1);
  }
  for (; i < n; ++i) {
    const cpx u = celem(x, n, incx, i), v = celem(y, n, incy, i);
    re = re + term_re(u, v);
    im = im + term_im(u, v);
  }
  res[0] = re;
  res[1] = im;
}

// ============================================================================
// SASUM / SCASUM
// ============================================================================

inline float fabs1(float v) { return __builtin_fabsf(v); }

inline float sasum_seq(int64_t n, const float* x, int64_t inc) {
  float r = 0.0f;
  for (int64_t i = 0; i < n; ++i) r = r + fabs1(elem(x, n, inc, i));
  return r;
}

// def (peel, final (l0 + l2) + (l1 + l3)), mc (peel, (l0 + l1) + (l2 + l3))
// and reproducible (no peel, as def) members.
inline float sasum_sse2(int64_t n, const float* x, int64_t inc, bool peel, bool neighbours) {
  if (n <= 0) return 0.0f;
  if (inc != 1 && inc != -1) return sasum_seq(n, x, inc);
  float S[4];
  sse2_sweep(n, peel ? x : nullptr, [&](int64_t i) { return fabs1(ld(x + i)); }, S);
  return neighbours ? (S[0] + S[1]) + (S[2] + S[3]) : (S[0] + S[2]) + (S[1] + S[3]);
}

// mc3 member (also avx).
inline float sasum_mc3(int64_t n, const float* x, int64_t inc) {
  if (n <= 0) return 0.0f;
  if (inc != 1) return sasum_seq(n, x, inc);
  float A[4][4] = {};
  auto a = [&](int64_t i) { return fabs1(ld(x + i)); };
  int64_t i = 0;
  for (; n - i >= 32; i += 32)
    for (int g = 0; g < 8; ++g)
      for (int l = 0; l < 4; ++l) A[g % 4][l] = A[g % 4][l] + a(i + 4 * g + l);
  for (; n - i >= 4; i += 4)
    for (int l = 0; l < 4; ++l) A[0][l] = A[0][l] + a(i + l);
  float S[4];
  for (int l = 0; l < 4; ++l) S[l] = (A[0][l] + A[1][l]) + (A[2][l] + A[3][l]);
  float s = (S[0] + S[1]) + (S[2] + S[3]);
  for (; i < n; ++i) s = s + a(i);
  return s;
}

// Magnitudes of the visits of a strided sum: |x| of a real vector, or
// |re| + |im| of a complex one.
inline float visit_mag(bool cplx, const float* x, int64_t n, int64_t inc, int64_t v) {
  if (!cplx) return fabs1(elem(x, n, inc, v));
  const cpx e = celem(x, n, inc, v);
  return fabs1(e.re) + fabs1(e.im);
}

// Four lanes over blocks of 8 visits, (l0 + l2) + (l1 + l3), rest one by one:
// strided SASUM of avx2, strided SCASUM of mc3 and avx2.
inline float mag_sum4(bool cplx, int64_t n, const float* x, int64_t inc) {
  float A[4] = {}, B[4] = {};
  int64_t i = 0;
  for (; n - i >= 8; i += 8)
    for (int j = 0; j < 4; ++j) {
      A[j] = A[j] + visit_mag(cplx, x, n, inc, i + j);
      B[j] = B[j] + visit_mag(cplx, x, n, inc, i + 4 + j);
    }
  float s = 0.0f;
  if (n >= 8) {
    float l[4];
    for (int j = 0; j < 4; ++j) l[j] = A[j] + B[j];
    s = (l[0] + l[2]) + (l[1] + l[3]);
  }
  for (; i < n; ++i) s = s + visit_mag(cplx, x, n, inc, i);
  return s;
}

// Which bracketing finishes sixteen lanes.
enum class fold16 { halves, halves8_pairs, halves8_mirror };
inline float finish16(const float* l, fold16 f) {
  float m[8];
  for (int j = 0; j < 8; ++j) m[j] = l[j] + l[j + 8];
  switch (f) {
    case fold16::halves:
      return ((m[0] + m[4]) + (m[2] + m[6])) + ((m[1] + m[5]) + (m[3] + m[7]));
    case fold16::halves8_pairs:
      return ((m[0] + m[1]) + (m[2] + m[3])) + ((m[4] + m[5]) + (m[6] + m[7]));
    case fold16::halves8_mirror:
      return ((m[0] + m[6]) + (m[2] + m[4])) + ((m[1] + m[7]) + (m[3] + m[5]));
  }
  return 0.0f;
}

// Sixteen lanes over blocks of 32 visits, the rest masked into the lanes:
// strided SASUM and SCASUM of avx512 and avx512_tkr.
inline float mag_sum16(bool cplx, int64_t n, const float* x, int64_t inc, fold16 f) {
  float A[16] = {}, B[16] = {};
  int64_t i = 0;
  for (; n - i >= 32; i += 32)
    for (int j = 0; j < 16; ++j) {
      A[j] = A[j] + visit_mag(cplx, x, n, inc, i + j);
      B[j] = B[j] + visit_mag(cplx, x, n, inc, i + 16 + j);
    }
  for (int j = 0; j < 16; ++j) A[j] = A[j] + B[j];
  for (; i < n; i += 16)
    for (int j = 0; j < 16 && i + j < n; ++j) A[j] = A[j] + visit_mag(cplx, x, n, inc, i + j);
  return finish16(A, f);
}

// avx2 member: groups g and g + 4 of a block are added before they join.
inline float sasum_avx2(int64_t n, const float* x, int64_t inc) {
  if (n <= 0) return 0.0f;
  if (inc != 1) return mag_sum4(false, n, x, inc);
  auto a = [&](int64_t i) { return fabs1(ld(x + i)); };
  float p[8];
  blocks64<8>(
      n, [&](float s, int64_t e) { return s + a(e); },
      [&](float s, int64_t e, int64_t f) { return s + (a(e) + a(f)); }, p);
  return ((p[0] + p[1]) + (p[4] + p[5])) + ((p[2] + p[3]) + (p[6] + p[7]));
}

// avx512 (tkr = false) and avx512_tkr members.
inline float sasum_avx512(int64_t n, const float* x, int64_t inc, bool tkr) {
  if (n <= 0) return 0.0f;
  if (inc != 1) return mag_sum16(false, n, x, inc, tkr ? fold16::halves8_pairs : fold16::halves);
  float S[16], e[8], f[4];
  blocks64<16>(
      n, [&](float s, int64_t i) { return s + fabs1(ld(x + i)); },
      [](float s, int64_t, int64_t) { return s; }, S);
  for (int l = 0; l < 8; ++l) e[l] = S[l] + S[l + 8];
  for (int l = 0; l < 4; ++l) f[l] = e[l] + e[l + 4];
  return (f[0] + f[1]) + (f[2] + f[3]);
}

// SCASUM: unit stride is the SASUM body of the same target on 2n floats.
enum class scasum_form { pairs, lanes4, lanes8, lanes16, lanes16_tkr };
template <class Sasum>
inline float scasum(scasum_form form, int64_t n, const float* x, int64_t inc, Sasum body) {
  if (n <= 0) return 0.0f;
  if (inc == 1) return body(2 * n, x, int64_t{1});
  switch (form) {
    case scasum_form::pairs: {
      float a = 0.0f, b = 0.0f;
      int64_t i = 0;
      for (; i + 2 <= n; i += 2) {
        a = a + visit_mag(true, x, n, inc, i);
        b = b + visit_mag(true, x, n, inc, i + 1);
      }
      float s = a + b;
      if (i < n) s = s + visit_mag(true, x, n, inc, i);
      return s;
    }
    case scasum_form::lanes4:
      return mag_sum4(true, n, x, inc);
    case scasum_form::lanes8: {
      auto red8 = [](const float* l) {
        return ((l[0] + l[4]) + (l[2] + l[6])) + ((l[1] + l[5]) + (l[3] + l[7]));
      };
      float s = 0.0f;
      int64_t i = 0;
      if (n >= 16) {
        float A[8] = {}, B[8] = {};
        for (; n - i >= 16; i += 16)
          for (int j = 0; j < 8; ++j) {
            A[j] = A[j] + visit_mag(true, x, n, inc, i + j);
            B[j] = B[j] + visit_mag(true, x, n, inc, i + 8 + j);
          }
        for (int j = 0; j < 8; ++j) A[j] = A[j] + B[j];
        s = red8(A);
      }
      if (n - i >= 8) {
        float v[8] = {s, 0, 0, 0, 0, 0, 0, 0};
        for (int j = 0; j < 8; ++j) v[j] = v[j] + visit_mag(true, x, n, inc, i + j);
        s = red8(v);
        i += 8;
      }
      for (; i < n; ++i) s = s + visit_mag(true, x, n, inc, i);
      return s;
    }
    case scasum_form::lanes16:
      return mag_sum16(true, n, x, inc, fold16::halves);
    case scasum_form::lanes16_tkr:
      return mag_sum16(true, n, x, inc, fold16::halves8_mirror);
  }
  return 0.0f;
}

}  // namespace ref
}  // namespace qvn
