// The column update of the real Cholesky kernels that build L column by
// column: each element of column j loses its sum over the previous columns,
// in ascending order, the lanes of a vector being rows (so every element
// keeps its own sequential sum whatever the vector width). Shared by the
// unblocked and the small-matrix kernels of each CPU target.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace chol_rows {

// Rows of column j of L, B vectors of V starting at `col` = &A(s, j), with
// `row` = &A(j, 1): each lane's element minus its sum over the jm1 previous
// columns in ascending k, every term a rounded product then a difference, or
// (Fused) one fused multiply-subtract.
// Tail modes (B = 1 only) for the last `rows` rows (fewer than a vector):
// partial, a partial vector at `col`, nothing read or written past them;
// last, a full vector ending at the last row (its leading lanes are rows
// that other vectors own: computed, never stored).
enum class tail { none, partial, last };
template <class V, int B, bool Fused, tail Tail = tail::none>
QVN_SIMD_INLINE void lower_rows(float* col, const float* row, int64_t lda, int64_t jm1,
                                int64_t rows = V::lanes) {
  constexpr int W = V::lanes;
  constexpr bool part = Tail == tail::partial;
  auto ld = [&](const float* p) { return part ? simd::load_partial<V>(p, rows) : simd::loadu<V>(p); };
  V acc[B];
  for (int b = 0; b < B; ++b) acc[b] = ld(col + b * W);
  const float* x = col - jm1 * lda;  // &A(s, 1)
  for (int64_t k = 0; k < jm1; ++k, x += lda) {
    const float m = row[k * lda];
    if constexpr (Fused) {
      const V nm = simd::broadcast<V>(-m);
      for (int b = 0; b < B; ++b) acc[b] = simd::fma(nm, ld(x + b * W), acc[b]);
    } else {
      const V vm = simd::broadcast<V>(m);
      for (int b = 0; b < B; ++b) acc[b] = simd::sub(acc[b], simd::mul(vm, ld(x + b * W)));
    }
  }
  if constexpr (part) {
    simd::store_partial(col, acc[0], rows);
  } else if constexpr (Tail == tail::last) {
    simd::store_last(col, acc[0], rows);
  } else {
    for (int b = 0; b < B; ++b) simd::storeu(col + b * W, acc[b]);
  }
}

// Rows s0 ... s1 - 1 of column j by the plain ascending chain.
template <bool Fused>
void lower_chain(float* a, int64_t lda, int64_t j, int64_t s0, int64_t s1) {
  using V = simd::native::vf;
  constexpr int64_t W = V::lanes;
  auto A = [&](int64_t i, int64_t q) -> float* { return a + (i - 1) + (q - 1) * lda; };
  const float* row = A(j, 1);
  int64_t s = s0;
  for (; s + 4 * W <= s1; s += 4 * W) lower_rows<V, 4, Fused>(A(s, j), row, lda, j - 1);
  for (; s + W <= s1; s += W) lower_rows<V, 1, Fused>(A(s, j), row, lda, j - 1);
  if (s == s1) return;
  // 128-bit targets have no masked moves: when the column holds a full
  // vector, the tail reuses the rows above it instead; else one at a time.
  if constexpr (W == 4) {
    if (s1 - s0 >= W) {
      lower_rows<V, 1, Fused, tail::last>(A(s1 - W, j), row, lda, j - 1, s1 - s);
    } else {
      for (; s < s1; ++s) {
        float t = *A(s, j);
        for (int64_t k = 1; k < j; ++k) {
          if constexpr (Fused) {
            t = std::fma(-row[(k - 1) * lda], *A(s, k), t);
          } else {
            const float p = row[(k - 1) * lda] * *A(s, k);
            t = t - p;
          }
        }
        *A(s, j) = t;
      }
    }
  } else {
    lower_rows<V, 1, Fused, tail::partial>(A(s, j), row, lda, j - 1, s1 - s);
  }
}

// Rows s0 ... s1 - 1 of column j (1-based) multiplied by r, one rounding each.
inline void scale_rows(float* a, int64_t lda, int64_t j, int64_t s0, int64_t s1, float r) {
  using V = simd::native::vf;
  constexpr int64_t W = V::lanes;
  float* col = a + (j - 1) * lda - 1;  // col[s] = A(s, j)
  const V vr = simd::broadcast<V>(r);
  int64_t s = s0;
  for (; s + W <= s1; s += W) simd::storeu(col + s, simd::mul(simd::loadu<V>(col + s), vr));
  for (; s < s1; ++s) col[s] = col[s] * r;
}

}  // namespace chol_rows

QVN_TARGET_NS_END
