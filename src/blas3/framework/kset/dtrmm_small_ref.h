// Scalar reference program of the avx2 in-register DTRMM for triangles of
// order 1 to 10, for the tests: coefficients alpha*op(A)(i, k) rounded once
// (none when alpha is exactly 1; alpha on a unit diagonal unless alpha is
// exactly 1, when the old value is the diagonal term), each result the
// terms in increasing k, the first a rounded product, the others fused.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace qvn {
namespace ref {

// Letters already decoded: side 'L'/'R', uplo 'U'/'L', trans 'N'/'T',
// diag 'N'/'U'. ldb may be 0 (side L): the columns then act one after
// another on the same storage.
template <class F>
inline void dtrmm_small(char side, char uplo, char trans, char diag, int64_t m, int64_t n,
                        F alpha, const F* a, int64_t lda, F* b, int64_t ldb) {
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0;
    return;
  }
  const bool left = side == 'L';
  const int64_t p = left ? m : n;
  if (p < 1 || p > 10) return;
  const bool unit = diag == 'U' && alpha == 1.0;
  const bool lower = (trans == 'N') == (uplo == 'L');
  auto opa = [&](int64_t r, int64_t s) { return trans == 'N' ? a[r + s * lda] : a[s + r * lda]; };
  auto coef = [&](int64_t r, int64_t s) {
    if (r == s && diag == 'U') return alpha;
    return alpha == 1.0 ? opa(r, s) : alpha * opa(r, s);
  };
  auto in = [&](int64_t r, int64_t s) { return lower ? s <= r : s >= r; };
  const int64_t lines = left ? n : m;
  for (int64_t l = 0; l < lines; ++l) {
    std::vector<F> x(static_cast<size_t>(p)), y(static_cast<size_t>(p));
    auto at = [&](int64_t k) -> F& { return left ? b[k + l * ldb] : b[l + k * ldb]; };
    for (int64_t k = 0; k < p; ++k) x[k] = at(k);
    for (int64_t i = 0; i < p; ++i) {
      F acc = x[i];
      bool started = unit, any = false;
      for (int64_t k = 0; k < p; ++k) {
        // Side L: op(A)(i, k) x(k); side R: x(k) op(A)(k, i).
        const bool term = left ? in(i, k) : in(k, i);
        if (!term || (unit && k == i)) continue;
        const F c = left ? coef(i, k) : coef(k, i);
        acc = started ? std::fma(c, x[k], acc) : c * x[k];
        started = any = true;
      }
      y[i] = acc;
      if (unit && !any) y[i] = x[i];
    }
    for (int64_t i = 0; i < p; ++i) at(i) = y[i];
  }
}

}  // namespace ref
}  // namespace qvn
