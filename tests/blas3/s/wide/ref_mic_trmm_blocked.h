// Reference program of the blocked STRMM drivers of the avx512_tkr target
// (strmm_blocked_{left,right}_{upper,lower}_avx512_tkr, both kernel sets),
// element by element, for finite B.
//
// B is first scaled by alpha when alpha is not 1 (one rounded product per
// element; alpha 0 leaves zeros and ends the call). The depth (rows of
// op(A) on the left, columns of B on the right) is then cut into k blocks
// of kb: from 0 upwards for left upper and right lower, from the far end
// for left lower and right upper (the short block first, at the far end).
// An element's first contribution comes from the k block that holds its own
// row (left) or column (right): the triangular kernel overwrites it with the
// chain from +0.0 over that block's depths on the triangle's side of the
// diagonal, diagonal included (1.0 for a unit diagonal). Every later k block
// in the driver's order adds its whole depth range through the accumulating
// micro-kernel: v = v + chain over the block, one rounding. Packing with 1.0
// changes no finite value, and every block of B is packed before any of its
// elements is overwritten, so every chain reads the scaled B.
//
// kb is the depth block after the drivers' own rounding (left: N when
// N < 224, else the block set-up's value, rounded up to a multiple of 16;
// right: the set-up's value rounded up to a multiple of 28). The row and
// column blocks do not change any value. With an infinite or NaN element of
// B the set-1 left kernels can give NaN where this program does not (their
// zero lanes, see ref_mic_trmm_ukr.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace qvn_test {
namespace sref {

struct kblock {
  int64_t lo, hi;
};

// The k blocks of a depth of `len` in the drivers' order.
inline std::vector<kblock> mic_k_blocks(int64_t len, int64_t kb, bool from_far_end) {
  std::vector<kblock> v;
  if (!from_far_end) {
    for (int64_t l = 0; l < len; l += kb) v.push_back({l, l + kb < len ? l + kb : len});
    return v;
  }
  int64_t hi = len, kc = len % kb ? len % kb : kb;
  while (hi > 0) {
    v.push_back({hi - kc, hi});
    hi -= kc, kc = hi < kb ? hi : kb;
  }
  return v;
}

// upper / lower: the triangle of op(A); trans: op(A)(r, c) = a[c + r*lda].
inline void strmm_blocked(bool left, bool upper, bool trans, bool unit, int64_t m, int64_t n,
                          float alpha, const float* a, int64_t lda, float* b, int64_t ldb,
                          int64_t kb) {
  if (m <= 0 || n <= 0) return;
  if (alpha != 1.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = alpha * b[i + j * ldb];
    if (alpha == 0.0f) return;
  }
  const std::vector<float> x(b, b + (n - 1) * ldb + m);  // the scaled B
  auto opa = [&](int64_t r, int64_t c) -> float {
    if (r == c && unit) return 1.0f;
    return trans ? a[c + r * lda] : a[r + c * lda];
  };
  const int64_t depth = left ? m : n;
  const bool far = left ? !upper : upper;
  const std::vector<kblock> blocks = mic_k_blocks(depth, kb, far);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const int64_t own = left ? i : j;  // the line whose block comes first
      // term(p): op(A)(i, p) B(p, j) on the left, B(i, p) op(A)(p, j) on the right
      auto chain = [&](int64_t p0, int64_t p1) {
        float acc = 0.0f;
        for (int64_t p = p0; p < p1; ++p)
          acc = left ? std::fma(opa(i, p), x[p + j * ldb], acc)
                     : std::fma(x[i + p * ldb], opa(p, j), acc);
        return acc;
      };
      // Depths of the triangle on the element's side: left upper p >= i,
      // left lower p <= i, right upper p <= j, right lower p >= j.
      const bool after = left == upper;
      bool started = false;
      float v = 0.0f;
      for (const kblock& blk : blocks) {
        if (own >= blk.lo && own < blk.hi) {
          v = after ? chain(own, blk.hi) : chain(blk.lo, own + 1);
          started = true;
        } else if (started && (after ? blk.lo > own : blk.hi <= own)) {
          v = v + chain(blk.lo, blk.hi);
        }
      }
      b[i + j * ldb] = v;
    }
}

}  // namespace sref
}  // namespace qvn_test
