// Scalar reference programs of the avx target's DGEMM kernels that work on
// the caller's arrays: the unpacked kernels of small and skinny shapes, the
// fixed-order ones (m = k = 6, 9, 12) and the small-K kernels.
//
// Each program forms every element alone, with the sum form its kernel
// gives that element's block, and the same update; the vector kernels must
// agree with them bit for bit. Baseline code for the tests.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

// How the products t_0 .. t_(k-1) of one element are summed.
enum class dsum_form {
  chain,        // s = +0, then s + t_p in increasing p
  chain_first,  // s = t_0, then s + t_p from p = 1
  pairs,        // even and odd p in two sums from +0, joined, odd last term after
  pairs_first,  // the same with the two sums started by t_0 and t_1
  lanes4,       // four sums by p mod 4 from +0, then (l0 + l1) + (l2 + l3)
};

template <class F>
double dsum(dsum_form f, int64_t k, F t) {
  switch (f) {
    case dsum_form::chain: {
      double s = 0.0;
      for (int64_t p = 0; p < k; ++p) s = s + t(p);
      return s;
    }
    case dsum_form::chain_first: {
      double s = t(0);
      for (int64_t p = 1; p < k; ++p) s = s + t(p);
      return s;
    }
    case dsum_form::pairs:
    case dsum_form::pairs_first: {
      const int64_t k2 = k / 2 * 2;
      double e = 0.0, o = 0.0;
      int64_t p0 = 0;
      if (f == dsum_form::pairs_first) e = t(0), o = t(1), p0 = 2;
      for (int64_t p = p0; p < k2; ++p) {
        if (p % 2 == 0)
          e = e + t(p);
        else
          o = o + t(p);
      }
      double s = k >= 2 ? e + o : e;
      if (k % 2 == 1) s = s + t(k - 1);
      return s;
    }
    case dsum_form::lanes4: {
      double l[4] = {0.0, 0.0, 0.0, 0.0};
      const int64_t k4 = k / 4 * 4, r = k - k4;
      for (int64_t p = 0; p < k4; ++p) l[p % 4] = l[p % 4] + t(p);
      if (r > 0)
        for (int q = 0; q < 4; ++q) l[q] = l[q] + (q < r ? t(k4 + q) : 0.0);
      return (l[0] + l[1]) + (l[2] + l[3]);
    }
  }
  return 0.0;
}

inline double dnopack_op(const double* x, int64_t ldx, bool trans, int64_t r, int64_t c) {
  return trans ? x[c + r * ldx] : x[r + c * ldx];
}

// The update of one element from its sum.
inline void dnopack_store(bool beta0, double alpha, double beta, double s, double* c) {
  *c = beta0 ? alpha * s : (beta * *c) + (alpha * s);
}

// The eight general unpacked kernels: ta, tb true for T; beta0 for the
// kernels that neither read C nor multiply by beta.
inline void dgemm_nopack_small_avx_ref(bool ta, bool tb, bool beta0, int64_t m, int64_t n,
                                       int64_t k, double alpha, const double* a, int64_t lda,
                                       const double* b, int64_t ldb, double beta, double* c,
                                       int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      dsum_form f;
      if (!ta) {
        const int64_t n4 = n / 4 * 4;
        if (j < n4)
          f = dsum_form::chain;
        else if (j < n4 + (n % 4) / 2 * 2)  // the 2-column panel
          f = (m % 2 == 1 && i == m - 1) ? dsum_form::chain : dsum_form::pairs;
        else
          f = dsum_form::pairs;
      } else if (!tb) {
        f = dsum_form::lanes4;
      } else {
        f = j < n / 8 * 8 ? dsum_form::chain : dsum_form::pairs;
      }
      const double s = dsum(f, k, [&](int64_t p) {
        return dnopack_op(a, lda, ta, i, p) * dnopack_op(b, ldb, tb, p, j);
      });
      dnopack_store(beta0, alpha, beta, s, c + i + j * ldc);
    }
}

// The fixed-order NN kernels (order 6, 9 or 12; n free).
inline void dgemm_nopack_fixed_avx_ref(int order, bool beta0, int64_t n, double alpha,
                                       const double* a, int64_t lda, const double* b, int64_t ldb,
                                       double beta, double* c, int64_t ldc) {
  const int64_t n4 = n / 4 * 4, n2 = n4 + (n % 4) / 2 * 2;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < order; ++i) {
      const int panel = j < n4 ? 0 : (j < n2 ? 1 : 2);  // 4-, 2-, 1-column panel
      dsum_form f;
      if (order == 6) {
        f = panel == 0 ? dsum_form::chain_first : dsum_form::pairs_first;
      } else if (order == 9) {
        if (i < 8)
          f = panel == 0 ? dsum_form::chain
                         : (panel == 1 ? dsum_form::pairs : dsum_form::pairs_first);
        else
          f = panel == 2 ? dsum_form::pairs : dsum_form::chain;
      } else {
        if (i < 8)
          f = panel == 0 ? dsum_form::chain : dsum_form::pairs;
        else
          f = panel == 0 ? dsum_form::chain
                         : (panel == 1 ? dsum_form::pairs : dsum_form::pairs_first);
      }
      const double s =
          dsum(f, order, [&](int64_t p) { return a[i + p * lda] * b[p + j * ldb]; });
      dnopack_store(beta0, alpha, beta, s, c + i + j * ldc);
    }
}

// The small-K kernels (depth kk, built for depth K): the quick returns, the
// alpha = 0 scaling, and for beta = 1 the two update orders (alpha = 1: the
// products added to C in turn; else their sum scaled once and added to C).
// Any other beta first scales C (a zero beta stores +0), then updates.
inline void dgemm_small_k_avx_ref(int64_t K, bool ta, bool tb, int64_t m, int64_t n, int64_t kk,
                                  double alpha, const double* a, int64_t lda, const double* b,
                                  int64_t ldb, double beta, double* c, int64_t ldc) {
  if (m <= 0 || n <= 0) return;
  if (alpha == 0.0 || kk == 0) {
    if (beta == 1.0) return;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i)
        c[i + j * ldc] = beta == 0.0 ? 0.0 : beta * c[i + j * ldc];
    return;
  }
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      double* cij = c + i + j * ldc;
      double x = beta == 1.0 ? *cij : (beta == 0.0 ? 0.0 : beta * *cij);
      auto t = [&](int64_t p) {
        return dnopack_op(a, lda, ta, i, p) * dnopack_op(b, ldb, tb, p, j);
      };
      if (alpha == 1.0) {
        for (int64_t p = 0; p < K; ++p) x = x + t(p);
      } else {
        double s = t(0);
        for (int64_t p = 1; p < K; ++p) s = s + t(p);
        x = x + alpha * s;
      }
      *cij = x;
    }
}

}  // namespace ref
}  // namespace qvn
