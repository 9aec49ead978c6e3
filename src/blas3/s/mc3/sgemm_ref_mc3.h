// Scalar reference programs of the single-precision mc3 kernels (and of the
// small-K forms the avx target shares with them): the value of one element
// of C, every product and every sum one single-precision rounding, no fused
// steps. Baseline code for the tests. p(l) is the rounded product of the
// element's op(A) and op(B) values at depth l.
#pragma once

#include <cstdint>

namespace qvn {
namespace sref {

// +0.0 followed by the products in ascending depth.
template <class P>
float chain(int64_t K, P p) {
  float s = 0.0f;
  for (int64_t l = 0; l < K; ++l) s = s + p(l);
  return s;
}

// Small-K products, alpha == 1: C first, then the products in ascending k.
template <class P>
float smallk_unit(float c, int64_t K, P p) {
  for (int64_t l = 0; l < K; ++l) c = c + p(l);
  return c;
}

// Small-K products, any other alpha, K >= 2. `paired` (the rows a kernel
// does one at a time, K >= 4, every case but NT) starts with the four-term
// dot product (p0 + p1) + (p2 + p3); otherwise the products are summed from
// p0 left to right. Alpha scales the finished sum; C is added last.
template <class P>
float smallk_general(float c, float alpha, int64_t K, bool paired, P p) {
  float s;
  int64_t l;
  if (paired && K >= 4) {
    s = (p(0) + p(1)) + (p(2) + p(3));
    l = 4;
  } else {
    s = p(0);
    l = 1;
  }
  for (; l < K; ++l) s = s + p(l);
  return c + alpha * s;
}

// Small-K products, K = 1, alpha != 1: alpha scales the op(B) value first.
inline float smallk_k1(float c, float alpha, float a, float b) { return c + (alpha * b) * a; }

// The leftover-row kernel of the mc3 kernel slot: four lane chains over the
// vector part (k < kv), lane l taking the depths congruent to l mod 4; with
// `two_acc` (single columns of the one-row block and row 0 of the two-row
// block) the depths of each group of 8 go half to one chain, half to a
// second, the two added lane by lane. Then (s0 + s2) + (s1 + s3), and the
// remaining products one at a time. `single` says the element lies in one
// of the last N mod 4 columns (vector part 8*floor(K/8)), otherwise the
// vector part is 4*floor(K/4).
template <class P>
float mc3_tail_sum(int64_t K, bool single, bool two_acc, P p) {
  const int64_t kv = K <= 0 ? 0 : (single ? K / 8 * 8 : K / 4 * 4);
  float r = 0.0f;
  if (kv > 0) {
    float s[4];
    for (int l = 0; l < 4; ++l) {
      if (single && two_acc) {
        float u = 0.0f, v = 0.0f;
        for (int64_t k0 = 0; k0 < kv; k0 += 8) {
          u = u + p(k0 + l);
          v = v + p(k0 + 4 + l);
        }
        s[l] = u + v;
      } else {
        float x = 0.0f;
        for (int64_t k = l; k < kv; k += 4) x = x + p(k);
        s[l] = x;
      }
    }
    r = (s[0] + s[2]) + (s[1] + s[3]);
  }
  for (int64_t k = kv; k < K; ++k) r = r + p(k);
  return r;
}

}  // namespace sref
}  // namespace qvn
