// Scalar reference programs of the single-precision avx kernels: the value
// of one element of C (or its block sum), every product and every sum one
// single-precision rounding, no fused steps. Baseline code for the tests.
// p(l) is the rounded product of the element's op(A) and op(B) values at
// depth l; the plain ascending chain and the small-K forms are those of
// blas3/s/mc3/sgemm_ref_mc3.h.
#pragma once

#include <cstdint>

#include "blas3/s/mc3/sgemm_ref_mc3.h"

namespace qvn {
namespace sref {

// Edge rows of the packed blocks: eight lane chains (lane l: depths
// congruent to l mod 8) over the first `block`*floor(K/block) depths, the
// tree ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)), then the rest one
// at a time. block 8: order E8; block 16: E16; block 16 with `split`:
// E16x2 (each lane's depths of even and odd groups of 8 in two chains,
// added before the tree).
template <class P>
float edge_sum(int64_t K, int64_t block, bool split, P p) {
  const int64_t kv = K <= 0 ? 0 : K / block * block;
  float s[8];
  for (int l = 0; l < 8; ++l) {
    float u = 0.0f, v = 0.0f;
    for (int64_t t = l; t < kv; t += 8) {
      if (split && (t / 8) % 2 == 1) v = v + p(t);
      else u = u + p(t);
    }
    s[l] = split ? u + v : u;
  }
  float r = ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
  for (int64_t t = kv; t < K; ++t) r = r + p(t);
  return r;
}

// Even/odd split of the unpacked small kernels' narrow column stages:
// E over the even depths, O over the odd ones below the last pair, E + O,
// then an odd last product.
template <class P>
float even_odd(int64_t K, P p) {
  float e = 0.0f, o = 0.0f;
  int64_t l = 0;
  for (; l + 1 < K; l += 2) {
    e = e + p(l);
    o = o + p(l + 1);
  }
  float s = e + o;
  if (K > 0 && (K & 1)) s = s + p(K - 1);
  return s;
}

// Eight lane chains along K (lane t: depths congruent to t mod 8), then
// ((s0 + s1) + (s4 + s5)) + ((s2 + s3) + (s6 + s7)).
template <class P>
float lanes8_pairs(int64_t K, P p) {
  float s[8];
  for (int t = 0; t < 8; ++t) {
    float x = 0.0f;
    for (int64_t l = t; l < K; l += 8) x = x + p(l);
    s[t] = x;
  }
  return ((s[0] + s[1]) + (s[4] + s[5])) + ((s[2] + s[3]) + (s[6] + s[7]));
}

// The six-term sums of the fixed-shape kernels.
template <class P>
float fixed6_seq(P p) {
  return ((((p(0) + p(1)) + p(2)) + p(3)) + p(4)) + p(5);
}
template <class P>
float fixed6_split(P p) {
  return ((p(0) + p(2)) + p(4)) + ((p(1) + p(3)) + p(5));
}

// The store of the unpacked small kernels: (beta*C) + (alpha*S), or
// alpha*S for beta zero.
inline float small_store(float c, float alpha, float beta, bool beta0, float s) {
  return beta0 ? alpha * s : beta * c + alpha * s;
}

// The 8-lane reduction of the unpacked kernel's transposed-A forms:
// h_q = x_q + x_(q+4), then (h0 + h2) + (h1 + h3).
inline float reduce8(const float* x) {
  float h[4];
  for (int q = 0; q < 4; ++q) h[q] = x[q] + x[q + 4];
  return (h[0] + h[2]) + (h[1] + h[3]);
}

// Transposed-A sums of the unpacked kernel. Form 2 (first column of a pair
// and the last column's rows from m4 on): two 8-lane chains over blocks of
// 16, x = u + w, R(x), tail; below 16 the plain sum. Form 1 (second column
// of a pair): one chain taking p(b+q) then p(b+8+q) per block of 16.
// Form 8 (the last column's rows below m4): one chain over blocks of 8.
template <class P>
float nopack_tn_sum(int64_t K, int form, P p) {
  const int64_t blk = form == 8 ? 8 : 16;
  if (K < blk) return chain(K, p);
  const int64_t kv = K / blk * blk;
  float x[8];
  for (int q = 0; q < 8; ++q) {
    if (form == 8) {
      float a = 0.0f;
      for (int64_t b = 0; b < kv; b += 8) a = a + p(b + q);
      x[q] = a;
    } else if (form == 1) {
      float v = 0.0f;
      for (int64_t b = 0; b < kv; b += 16) v = (v + p(b + q)) + p(b + 8 + q);
      x[q] = v;
    } else {
      float u = 0.0f, w = 0.0f;
      for (int64_t b = 0; b < kv; b += 16) {
        u = u + p(b + q);
        w = w + p(b + 8 + q);
      }
      x[q] = u + w;
    }
  }
  float s = reduce8(x);
  for (int64_t l = kv; l < K; ++l) s = s + p(l);
  return s;
}

// Both-transposed sum of the unpacked kernel: four-term dot products
// (p0 + p1) + (p2 + p3) added one block of 4 at a time, then the tail.
template <class P>
float nopack_tt_sum(int64_t K, P p) {
  float s = 0.0f;
  const int64_t k4 = K <= 0 ? 0 : K / 4 * 4;
  for (int64_t b = 0; b < k4; b += 4) s = s + ((p(b) + p(b + 1)) + (p(b + 2) + p(b + 3)));
  for (int64_t l = k4; l < K; ++l) s = s + p(l);
  return s;
}

}  // namespace sref
}  // namespace qvn
