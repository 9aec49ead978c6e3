// Scalar reference programs of the avx target's double-precision TRMM
// kernels: each performs, element by element, the sequence of roundings its
// vector kernel fixes. Baseline code for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace qvn {
namespace ref {

inline bool dtrxm_is(const char* c, char up) { return (*c & ~0x20) == up; }

// The plain-loop product of every case. The transposed left side sums each
// element's products one at a time below 16 of them, otherwise in four
// 4-lane partial sums (group of 16: products 0-3 into P0, 4-7 into P1, ...;
// P0 starts with temp in lane 0), joined as (P0 + P1) + (P2 + P3), lanes as
// (S0 + S2) + (S1 + S3), the last c mod 16 products one at a time.
inline void dtrmm_unblocked_avx_ref(char side, char uplo, char transa, char diag, int64_t m,
                                    int64_t n, double alpha, const double* a, int64_t lda,
                                    double* b, int64_t ldb) {
  const bool left = dtrxm_is(&side, 'L'), upper = dtrxm_is(&uplo, 'U');
  const bool notr = dtrxm_is(&transa, 'N'), nounit = dtrxm_is(&diag, 'N');
  auto A = [&](int64_t i, int64_t k) { return a[i + k * lda]; };
  auto B = [&](int64_t i, int64_t j) -> double& { return b[i + j * ldb]; };
  if (n == 0) return;
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = 0.0;
    return;
  }
  if (n < 1) return;
  if (left && notr) {
    for (int64_t j = 0; j < n; ++j) {
      if (upper) {
        for (int64_t k = 0; k < m; ++k) {
          if (B(k, j) == 0.0) continue;
          double t = alpha * B(k, j);
          for (int64_t i = 0; i < k; ++i) B(i, j) = B(i, j) + t * A(i, k);
          if (nounit) t = t * A(k, k);
          B(k, j) = t;
        }
      } else {
        for (int64_t k = m - 1; k >= 0; --k) {
          if (B(k, j) == 0.0) continue;
          const double t = alpha * B(k, j);
          B(k, j) = nounit ? t * A(k, k) : t;
          for (int64_t i = k + 1; i < m; ++i) B(i, j) = B(i, j) + t * A(i, k);
        }
      }
    }
  } else if (left) {
    auto dot = [&](double t, int64_t i, int64_t k0, int64_t k1, int64_t j) {
      const int64_t c = k1 - k0;
      int64_t k = k0;
      if (c >= 16) {
        double P[4][4] = {{t, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        for (; k + 16 <= k1; k += 16)
          for (int g = 0; g < 4; ++g)
            for (int l = 0; l < 4; ++l)
              P[g][l] = P[g][l] + A(k + 4 * g + l, i) * B(k + 4 * g + l, j);
        double S[4];
        for (int l = 0; l < 4; ++l) S[l] = (P[0][l] + P[1][l]) + (P[2][l] + P[3][l]);
        t = (S[0] + S[2]) + (S[1] + S[3]);
      }
      for (; k < k1; ++k) t = t + A(k, i) * B(k, j);
      return t;
    };
    for (int64_t j = 0; j < n; ++j) {
      if (upper) {
        for (int64_t i = m - 1; i >= 0; --i) {
          double t = B(i, j);
          if (nounit) t = t * A(i, i);
          B(i, j) = dot(t, i, 0, i, j) * alpha;
        }
      } else {
        for (int64_t i = 0; i < m; ++i) {
          double t = B(i, j);
          if (nounit) t = t * A(i, i);
          B(i, j) = dot(t, i, i + 1, m, j) * alpha;
        }
      }
    }
  } else if (notr) {
    auto col = [&](int64_t j) {
      double t = alpha;
      if (nounit) t = t * A(j, j);
      for (int64_t i = 0; i < m; ++i) B(i, j) = t * B(i, j);
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : n;
      for (int64_t k = k0; k < k1; ++k) {
        const double s = alpha * A(k, j);
        for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) + s * B(i, k);
      }
    };
    if (upper)
      for (int64_t j = n - 1; j >= 0; --j) col(j);
    else
      for (int64_t j = 0; j < n; ++j) col(j);
  } else {
    auto col = [&](int64_t k) {
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : n;
      for (int64_t j = j0; j < j1; ++j) {
        const double s = alpha * A(j, k);
        for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) + s * B(i, k);
      }
      double t = alpha;
      if (nounit) t = t * A(k, k);
      if (t != 1.0)
        for (int64_t i = 0; i < m; ++i) B(i, k) = t * B(i, k);
    };
    if (upper)
      for (int64_t k = 0; k < n; ++k) col(k);
    else
      for (int64_t k = n - 1; k >= 0; --k) col(k);
  }
}


// The upper triangle W (0-based, i <= j) that the left leaf's packing
// stores for an order-n block: A(i, j) (U, N); A(j, i) (L, T); A(n-1-j,
// n-1-i) (U, T); A(n-1-i, n-1-j) (L, N); the diagonal 1.0 when unit.
inline double dtrmm_w(char uplo, char trans, bool unit, int64_t n, const double* a, int64_t lda,
                      int64_t i, int64_t j) {
  if (i == j && unit) return 1.0;
  const bool lower = uplo == 'L' || uplo == 'l', notr = trans == 'N' || trans == 'n';
  if (!lower && notr) return a[i + j * lda];
  if (lower && !notr) return a[j + i * lda];
  if (!lower) return a[(n - 1 - j) + (n - 1 - i) * lda];
  return a[(n - 1 - i) + (n - 1 - j) * lda];
}

// The packed panels: per panel q the diagonal block (W00, +0, W01, W11,
// W02, W12, W22, +0, W03, W13, W23, W33), then W(4q..4q+3, c) for c past it.
inline std::vector<double> dtrmm_pack_tri_avx_ref(char uplo, char trans, char diag, int64_t n,
                                                  const double* a, int64_t lda) {
  const bool unit = diag == 'U' || diag == 'u';
  auto w = [&](int64_t i, int64_t j) { return dtrmm_w(uplo, trans, unit, n, a, lda, i, j); };
  std::vector<double> out;
  for (int64_t q = 0; q + 4 <= n; q += 4) {
    const double blk[12] = {w(q, q),         0.0,          w(q, q + 1),     w(q + 1, q + 1),
                            w(q, q + 2),     w(q + 1, q + 2), w(q + 2, q + 2), 0.0,
                            w(q, q + 3),     w(q + 1, q + 3), w(q + 2, q + 3), w(q + 3, q + 3)};
    out.insert(out.end(), blk, blk + 12);
    for (int64_t c = q + 4; c < n; ++c)
      for (int r = 0; r < 4; ++r) out.push_back(w(q + r, c));
  }
  return out;
}

// B := T*B for m local rows (row r at b[r*step]) and n/4 groups of four
// columns, T(r, s) = t(r, s) upper: rows 4q and 4q+2 start from their
// diagonal term (b itself when unit), rows 4q+1 and 4q+3 from +0 with
// t(r, r)*b(r) as an ordinary term; then t(r, s)*b(s) for s > r ascending.
template <class T>
void dtrmm_packmul_avx_ref(int64_t m, int64_t n, T t, bool unit, double* b, int64_t step,
                           int64_t ldb) {
  std::vector<double> old(static_cast<size_t>(m));
  for (int64_t c = 0; c < n / 4 * 4; ++c) {
    double* col = b + c * ldb;
    for (int64_t r = 0; r < m; ++r) old[r] = col[r * step];
    for (int64_t r = 0; r < m; ++r) {
      double s;
      if (r % 2 == 0) s = unit ? old[r] : t(r, r) * old[r];
      else s = 0.0 + t(r, r) * old[r];
      for (int64_t k = r + 1; k < m; ++k) s = s + t(r, k) * old[k];
      col[r * step] = s;
    }
  }
}

// The right-side small-N kernels: B := alpha*B*op(A), op(A) = A^T when
// trans, A upper when upper; n <= 8 the unrolled chains over ascending k,
// n >= 9 the column loops (diagonal term first; op = A: then ascending k;
// op = A^T: upper ascending, lower descending). DSCAL for n = 1 (nothing
// when its factor is 1); DAXPY for n = 2, unit, alpha 1 (nothing for a zero
// entry).
inline void dtrmm_right_small_avx_ref(bool trans, bool upper, char diag, int64_t m, int64_t n,
                                      double alpha, const double* a, int64_t lda, double* b,
                                      int64_t ldb) {
  const bool unit = !(diag == 'N' || diag == 'n');
  const bool op_upper = upper != trans;
  auto opa = [&](int64_t k, int64_t j) { return trans ? a[j + k * lda] : a[k + j * lda]; };
  auto B = [&](int64_t i, int64_t j) -> double& { return b[i + j * ldb]; };
  if (n < 1) return;
  if (n == 1) {
    if (unit && alpha == 1.0) return;
    const double f = unit ? alpha : (alpha == 1.0 ? a[0] : alpha * a[0]);
    if (f == 1.0) return;
    for (int64_t i = 0; i < m; ++i) B(i, 0) = B(i, 0) * f;
    return;
  }
  if (n == 2 && unit && alpha == 1.0) {
    const double t = op_upper ? opa(0, 1) : opa(1, 0);
    if (t == 0.0) return;
    const int64_t x = op_upper ? 0 : 1, y = 1 - x;
    for (int64_t i = 0; i < m; ++i) B(i, y) = B(i, y) + t * B(i, x);
    return;
  }
  std::vector<double> old(static_cast<size_t>(n));
  if (n <= 8) {
    const bool one = alpha == 1.0;
    auto c = [&](int64_t k, int64_t j) {
      if (k == j && unit) return alpha;
      return one ? opa(k, j) : alpha * opa(k, j);
    };
    for (int64_t i = 0; i < m; ++i) {
      for (int64_t j = 0; j < n; ++j) old[j] = B(i, j);
      for (int64_t j = 0; j < n; ++j) {
        const int64_t k0 = op_upper ? 0 : j, k1 = op_upper ? j : n - 1;
        if (unit && one && k0 == k1) continue;
        auto term = [&](int64_t k) { return (unit && one && k == j) ? old[k] : c(k, j) * old[k]; };
        double s = term(k0);
        for (int64_t k = k0 + 1; k <= k1; ++k) s = s + term(k);
        B(i, j) = s;
      }
    }
    return;
  }
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < n; ++j) old[j] = B(i, j);
    for (int64_t j = 0; j < n; ++j) {
      const double d = unit ? alpha : alpha * a[j + j * lda];
      // Diagonal term: op = A scales when non-unit or alpha != 1; op = A^T
      // when the factor is not 1.
      const bool scaled = trans ? !(d == 1.0) : (!unit || !(alpha == 1.0));
      double s = scaled ? d * old[j] : old[j];
      const int64_t k0 = op_upper ? 0 : j + 1, k1 = op_upper ? j : n;  // off-diagonal range
      if (!trans || upper)
        for (int64_t k = k0; k < k1; ++k) s = s + (alpha * opa(k, j)) * old[k];
      else
        for (int64_t k = k1 - 1; k >= k0; --k) s = s + (alpha * opa(k, j)) * old[k];
      B(i, j) = s;
    }
  }
}

// The in-register small path: alpha = 0 clears the block; otherwise, for an
// order (m on the left, n on the right) from 1 to 10, every element is the
// chain over ascending k of its terms, e*B with e = alpha*op(A) (op(A)
// alone when alpha is 1, alpha on a unit diagonal), the diagonal term B
// itself for a unit diagonal with alpha 1 (the row or column it alone feeds
// is not written).
inline void dtrmm_small_avx_ref(char side, char uplo, char transa, char diag, int64_t m,
                                int64_t n, double alpha, int64_t lda, const double* a,
                                int64_t ldb, double* b) {
  auto is = [](char c, char up) { return (c & ~0x20) == up; };
  const bool tn = is(transa, 'N'), tt = is(transa, 'T') || is(transa, 'C');
  const bool op_lower = (tn && is(uplo, 'L')) || (tt && is(uplo, 'U'));
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0;
    return;
  }
  const bool left = is(side, 'L'), unit = !is(diag, 'N'), one = alpha == 1.0;
  const int64_t order = left ? m : n;
  if (order < 1 || order > 10) return;
  auto opa = [&](int64_t i, int64_t k) { return tn ? a[i + k * lda] : a[k + i * lda]; };
  auto e = [&](int64_t i, int64_t k) {
    if (i == k && unit) return alpha;
    return one ? opa(i, k) : alpha * opa(i, k);
  };
  std::vector<double> old(static_cast<size_t>(order));
  const int64_t lines = left ? n : m;  // columns (left) or rows (right) of B
  for (int64_t l = 0; l < lines; ++l) {
    auto at = [&](int64_t p) -> double& { return left ? b[p + l * ldb] : b[l + p * ldb]; };
    for (int64_t p = 0; p < order; ++p) old[p] = at(p);
    for (int64_t p = 0; p < order; ++p) {
      // Left: row p takes k in the op(A) row; right: column p takes k in the
      // op(A) column. Upper op(A): k >= p (left) / k <= p (right).
      int64_t k0, k1;
      if (left) k0 = op_lower ? 0 : p, k1 = op_lower ? p : order - 1;
      else k0 = op_lower ? p : 0, k1 = op_lower ? order - 1 : p;
      if (unit && one && k0 == k1) continue;
      auto term = [&](int64_t k) {
        if (unit && one && k == p) return old[k];
        return (left ? e(p, k) : e(k, p)) * old[k];
      };
      double s = term(k0);
      for (int64_t k = k0 + 1; k <= k1; ++k) s = s + term(k);
      at(p) = s;
    }
  }
}

}  // namespace ref
}  // namespace qvn
