// Summing level-1 kernels (dot products, absolute sums) as templates over a
// vector type of the including CPU target.
//
// Each member fixes its arithmetic completely: which products are fused, how
// many partial sums there are, which elements join which lane, and the
// bracketing that combines them. The templates below are the shapes the
// members share; a member is one instantiation. Their scalar twins, the
// reference programs, are in blas1/ref/.
//
// Notation: an accumulator of W lanes starts at +0; "lane l of A takes
// element i" means A_l = A_l + term_i, rounded. Adding +0 to a lane never
// changes it (a lane that starts at +0 cannot become -0 in round-to-nearest),
// so vectors padded with zeros by masked loads join an accumulator exactly
// as their live lanes alone would.
//
// Include only from files compiled for a CPU target.
#pragma once

#include <cstdint>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace l1k {

using namespace simd;

// ---- terms: what one element contributes ----------------------------------
// acc(A, i)      A joined with the W elements from i
// pair(A, i, j)  A joined with the groups at i and j, combined first
// part(A, i, k)  acc for the k < W elements from i (other lanes read as 0)
// one(i)         the scalar term of element i
// lane0(A, i)    A with the term of element i added to lane 0 only

template <class V, bool Fused>
struct dot_term {
  const float* x;
  const float* y;
  V prod_acc(V a, V b, V A) const {
    if constexpr (Fused) return fma(a, b, A);
    else return add(A, mul(a, b));
  }
  V acc(V A, int64_t i) const { return prod_acc(loadu<V>(x + i), loadu<V>(y + i), A); }
  // The products of group j are rounded, then group i meets them fused.
  V pair(V A, int64_t i, int64_t j) const {
    return add(A, fma(loadu<V>(x + i), loadu<V>(y + i), mul(loadu<V>(x + j), loadu<V>(y + j))));
  }
  V part(V A, int64_t i, int64_t k) const {
    return prod_acc(load_partial<V>(x + i, k), load_partial<V>(y + i, k), A);
  }
  float one(int64_t i) const { return ld(x + i) * ld(y + i); }
  V lane0(V A, int64_t i) const {
    const float p = one(i);
    return add(A, load_partial<V>(&p, 1));
  }
};

template <class V>
struct abs_term {
  const float* x;
  V acc(V A, int64_t i) const { return add(A, abs(loadu<V>(x + i))); }
  V pair(V A, int64_t i, int64_t j) const {
    return add(A, add(abs(loadu<V>(x + i)), abs(loadu<V>(x + j))));
  }
  V part(V A, int64_t i, int64_t k) const { return add(A, abs(load_partial<V>(x + i, k))); }
  float one(int64_t i) const { return __builtin_fabsf(ld(x + i)); }
  V lane0(V A, int64_t i) const {
    const float p = one(i);
    return add(A, load_partial<V>(&p, 1));
  }
};

// ---- unit-stride shapes -----------------------------------------------------

// Four W-lane accumulators over blocks of 64 elements. With 16 lanes the
// block's four vectors go to A0..A3; with 8 lanes vector a is paired with
// vector a+4 before it joins A_a. Then the bits 32, 16, .., W of n each add
// their groups to A0, A1, ..; the last n mod W elements join A0 masked.
// Result: Order over the lanes of (A0 + A1) + (A2 + A3).
template <class V, class Order, class Term>
inline float sweep64(int64_t n, const Term& t) {
  constexpr int W = V::lanes;
  static_assert(W == 8 || W == 16, "64-element blocks of 8 or 16 lanes");
  V A[4] = {zero<V>(), zero<V>(), zero<V>(), zero<V>()};
  int64_t i = 0;
  for (; i + 64 <= n; i += 64)
    for (int a = 0; a < 4; ++a)
      A[a] = W == 8 ? t.pair(A[a], i + 8 * a, i + 32 + 8 * a) : t.acc(A[a], i + W * a);
  for (int b = 32; b >= W; b /= 2)
    if (n & b) {
      for (int g = 0; g < b / W; ++g) A[g] = t.acc(A[g], i + g * W);
      i += b;
    }
  if (i < n) A[0] = t.part(A[0], i, n - i);
  return hsum<Order>(add(add(A[0], A[1]), add(A[2], A[3])));
}

// Four 4-lane accumulators; in blocks of Block elements group g goes to
// A(g mod 4), further groups of four to A0. r = (S0 + S1) + (S2 + S3) over
// S = (A0 + A1) + (A2 + A3); the last n mod 4 terms are added to r in order.
template <int Block, class Term>
inline float sweep4x4(int64_t n, const Term& t) {
  using V = f32x4;
  V A[4] = {zero<V>(), zero<V>(), zero<V>(), zero<V>()};
  int64_t i = 0;
  for (; i + Block <= n; i += Block)
    for (int g = 0; g < Block / 4; ++g) A[g & 3] = t.acc(A[g & 3], i + 4 * g);
  for (; i + 4 <= n; i += 4) A[0] = t.acc(A[0], i);
  float r = hsum<hs_pairs>(add(add(A[0], A[1]), add(A[2], A[3])));
  for (; i < n; ++i) r = r + t.one(i);
  return r;
}

// The SSE2 shape: terms go one at a time into lane 0 of A0 until peel_ref + i
// lies on a 16-byte boundary (never, for an address that is not 4-byte
// aligned; no peel at all for a null peel_ref); then blocks of 32 with groups
// to A0..A3 in turn, at most one block of 16 (A0..A3), of 8 (A0, A1) and of
// 4 (A0); the last terms again into lane 0 of A0. Result: Order over the
// lanes of ((A0 + A1) + A2) + A3.
template <class Order, class Term>
inline float sweep32_sse(int64_t n, const Term& t, const float* peel_ref) {
  using V = f32x4;
  V A[4] = {zero<V>(), zero<V>(), zero<V>(), zero<V>()};
  int64_t i = 0;
  if (peel_ref)
    for (; i < n && reinterpret_cast<uintptr_t>(peel_ref + i) % 16 != 0; ++i) A[0] = t.lane0(A[0], i);
  for (; i + 32 <= n; i += 32)
    for (int g = 0; g < 8; ++g) A[g & 3] = t.acc(A[g & 3], i + 4 * g);
  for (int b = 16; b >= 4; b /= 2)
    if ((n - i) & b) {
      for (int g = 0; g < b / 4; ++g) A[g] = t.acc(A[g], i + 4 * g);
      i += b;
    }
  for (; i < n; ++i) A[0] = t.lane0(A[0], i);
  return hsum<Order>(add(add(add(A[0], A[1]), A[2]), A[3]));
}

// ---- strided shapes ---------------------------------------------------------

// The BLAS walk over one or two vectors, as an index generator.
struct walk {
  int64_t i, inc;
  int64_t next() {
    const int64_t r = i;
    i += inc;
    return r;
  }
};
inline walk walk_of(int64_t n, int64_t inc) { return {blas_start(n, inc), inc}; }

// One running sum in element order.
inline float dot_seq(int64_t n, const float* x, int64_t incx, const float* y, int64_t incy) {
  walk wx = walk_of(n, incx), wy = walk_of(n, incy);
  float r = 0.0f;
  for (int64_t i = 0; i < n; ++i) r = r + ld(x + wx.next()) * ld(y + wy.next());
  return r;
}
inline float asum_seq(int64_t n, const float* x, int64_t incx, float r = 0.0f) {
  walk w = walk_of(n, incx);
  for (int64_t i = 0; i < n; ++i) r = r + __builtin_fabsf(ld(x + w.next()));
  return r;
}

// Four running sums over blocks of 16 elements, element k to s(k mod 4);
// with HalfFused the elements 8..15 of a block enter as rounded products, all
// others by fused multiply-add. The rest: bits 8, 4, 2, 1 of n, fused, element
// k of each part to s(k mod 4). Result (s0 + s1) + (s2 + s3).
template <bool HalfFused>
inline float dot_strided4(int64_t n, const float* x, int64_t incx, const float* y,
                          int64_t incy) {
  walk wx = walk_of(n, incx), wy = walk_of(n, incy);
  float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int64_t i = 0;
  for (; i + 16 <= n; i += 16)
    for (int k = 0; k < 16; ++k) {
      const float a = ld(x + wx.next()), b = ld(y + wy.next());
      s[k & 3] = (HalfFused && k >= 8) ? s[k & 3] + a * b : sfma(a, b, s[k & 3]);
    }
  for (int b = 8; b >= 1; b /= 2)
    if (n & b)
      for (int k = 0; k < b; ++k) s[k & 3] = sfma(ld(x + wx.next()), ld(y + wy.next()), s[k & 3]);
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// Magnitude policies of the strided sums: the magnitudes of k visits from
// visit index `at` (a walk offset), as a vector, and of one visit.
template <class V>
struct real_mag {
  const float* x;
  int64_t inc;
  V vec(int64_t at, int64_t k) const { return abs(load_strided<V>(x + at, inc, k)); }
  float one(int64_t at) const { return __builtin_fabsf(ld(x + at)); }
};
// |re| + |im| of complex elements (increments in complex elements).
template <class V>
struct complex_mag {
  const float* x;
  int64_t inc;
  V vec(int64_t at, int64_t k) const {
    return add(abs(load_strided<V>(x + 2 * at, 2 * inc, k)),
               abs(load_strided<V>(x + 2 * at + 1, 2 * inc, k)));
  }
  float one(int64_t at) const {
    return __builtin_fabsf(ld(x + 2 * at)) + __builtin_fabsf(ld(x + 2 * at + 1));
  }
};

// Two W-lane sums over blocks of 2W visits (lane j of A takes visit j of the
// block, lane j of B visit W + j), then A + B. With MaskedRest the remaining
// visits join A in groups of W under a lane mask and Order reduces A; without,
// Order reduces A + B and the remaining visits are added one at a time.
// `at` is the walk offset of the first visit.
template <class V, class Order, bool MaskedRest, class Mag>
inline float mag_strided(int64_t n, int64_t at, const Mag& m) {
  constexpr int W = V::lanes;
  const int64_t inc = m.inc;
  V A = zero<V>(), B = zero<V>();
  int64_t i = 0;
  for (; i + 2 * W <= n; i += 2 * W) {
    A = add(A, m.vec(at, W));
    B = add(B, m.vec(at + W * inc, W));
    at += 2 * W * inc;
  }
  A = add(A, B);
  if constexpr (MaskedRest) {
    for (; i < n; i += W) {
      const int64_t k = imin(W, n - i);
      A = add(A, m.vec(at, k));
      at += k * inc;
    }
    return hsum<Order>(A);
  } else {
    float s = hsum<Order>(A);
    for (; i < n; ++i, at += inc) s = s + m.one(at);
    return s;
  }
}

// SASUM of the def (Peel, hs_halves), mc (Peel, hs_pairs) and reproducible
// (no peel, hs_halves) members; increment -1 reads forward like 1.
template <class Order, bool Peel>
inline float sasum_sse2(const int64_t* np, const float* x, const int64_t* incxp) {
  const int64_t n = *np, inc = *incxp;
  if (n <= 0) return 0.0f;
  if (inc == 1 || inc == -1) return sweep32_sse<Order>(n, abs_term<f32x4>{x}, Peel ? x : nullptr);
  return asum_seq(n, x, inc);
}

// SCASUM of the def, mc and reproducible members: a unit-stride vector goes
// to the target's SASUM member as 2n floats; otherwise A takes the even
// visits, B the odd ones, s = A + B, and the last visit of an odd n joins s.
inline float scasum_pairs(const int64_t* np, const float* x, const int64_t* incxp,
                          float (*real)(const int64_t*, const float*, const int64_t*)) {
  const int64_t n = *np;
  if (n <= 0) return 0.0f;
  if (*incxp == 1) {
    const int64_t m = 2 * n, one = 1;
    return real(&m, x, &one);
  }
  const complex_mag<f32x4> m{x, *incxp};
  walk w = walk_of(n, *incxp);
  float a = 0.0f, b = 0.0f;
  int64_t i = 0;
  for (; i + 2 <= n; i += 2) {
    a = a + m.one(w.next());
    b = b + m.one(w.next());
  }
  float s = a + b;
  if (i < n) s = s + m.one(w.next());
  return s;
}

// SCASUM of the other members: unit stride to the target's SASUM member,
// other increments summed by `strided`.
template <class Strided>
inline float scasum_member(const int64_t* np, const float* x, const int64_t* incxp,
                           float (*real)(const int64_t*, const float*, const int64_t*),
                           Strided strided) {
  const int64_t n = *np;
  if (n <= 0) return 0.0f;
  if (*incxp == 1) {
    const int64_t m = 2 * n, one = 1;
    return real(&m, x, &one);
  }
  return strided(n, x, *incxp);
}

}  // namespace l1k
QVN_TARGET_NS_END
