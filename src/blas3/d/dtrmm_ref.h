// Scalar reference programs of the DTRMM of the def target and the
// reproducible mode: one per arithmetic form, element by element with the
// roundings the members must reproduce. Baseline code (namespace qvn::ref)
// for the tests.
//
//   dtrmm_left_kernel_ref    the side-L case kernels; `peeled` selects the
//                            def twins' grouping of the transposed cases,
//                            taken from the address of the B it works on
//   dtrmm_right_kernel_ref   the side-R block kernel (both twins)
//   dtrmm_diag_driver_ref, dtrmm_blocked_ref, dtrmm_variant_ref
//                            the three driver levels, written case by case
//                            from their block tables over the kernels above
//                            and a given DGEMM member (products are that
//                            member's own arithmetic)
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "blas3/framework/level3.h"

namespace qvn {
namespace ref {

// ---- side-L case kernels ---------------------------------------------------------

inline void dtrmm_left_kernel_ref(bool upper, bool trans, bool peeled, bool unit, int64_t m,
                                  int64_t n, double alpha, const double* a, int64_t lda,
                                  double* b, int64_t ldb) {
  if (n == 0) return;
  auto A = [&](int64_t r, int64_t c) { return a[r + c * lda]; };
  auto B = [&](int64_t r, int64_t c) -> double& { return b[r + c * ldb]; };
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = 0.0;
    return;
  }
  if (alpha != 1.0)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) * alpha;
  if (m <= 0) return;

  const bool top_down = (upper && !trans) || (!upper && trans);
  const int64_t me = m - m % 2, ne = n - n % 2;
  std::vector<int64_t> pairs;
  for (int64_t p = 0; p < me / 2; ++p) pairs.push_back(top_down ? 2 * p : m - 2 - 2 * p);

  for (int64_t i : pairs) {
    // Range and entries (table of step 6).
    const int64_t k_first = top_down ? i + 2 : 0;
    const int64_t k_end = top_down ? m : i;
    const int64_t c = k_end - k_first;
    auto entry = [&](int64_t row, int64_t k) { return trans ? A(k, row) : A(row, k); };
    // Diagonal parts (table of step 5); a unit diagonal drops the factor.
    auto term = [&](int64_t r, int64_t j) { return unit ? B(r, j) : A(r, r) * B(r, j); };
    auto d_of = [&](int64_t row, int64_t j) -> double {
      if (upper && !trans)
        return row == i ? term(i, j) + A(i, i + 1) * B(i + 1, j) : term(i + 1, j);
      if (!upper && !trans)
        return row == i ? term(i, j) : A(i + 1, i) * B(i, j) + term(i + 1, j);
      if (upper && trans)
        return row == i ? term(i, j) : A(i, i + 1) * B(i, j) + term(i + 1, j);
      return row == i ? term(i, j) + A(i + 1, i) * B(i + 1, j) : term(i + 1, j);
    };
    // Blocks: column pairs, then the odd last column alone.
    std::vector<std::pair<int64_t, int64_t>> blocks;  // first column, columns
    for (int64_t j = 0; j < ne; j += 2) blocks.push_back({j, 2});
    if (n % 2 != 0) blocks.push_back({n - 1, 1});
    for (auto blk : blocks) {
      const int64_t j0 = blk.first, nc = blk.second;
      // Grouping of the def twins' transposed sums (step 10).
      int64_t q = 0;
      bool one_by_one = false;
      if (peeled && trans && c >= 2) {
        const uintptr_t ad = reinterpret_cast<uintptr_t>(&B(k_first, j0 + nc - 1));
        if (ad % 8 != 0) {
          one_by_one = true;
        } else {
          q = ad % 16 == 0 ? 0 : 1;
          if (c < q + 2) one_by_one = true;
        }
      }
      double res[2][2];
      for (int64_t rr = 0; rr < 2; ++rr) {
        for (int64_t jj = 0; jj < nc; ++jj) {
          const int64_t row = i + rr, j = j0 + jj;
          auto p = [&](int64_t t) { return entry(row, k_first + t) * B(k_first + t, j); };
          const double d = d_of(row, j);
          double s;
          if (c == 0) {
            s = d;
          } else if (c == 1) {
            s = d + p(0);
          } else if (one_by_one) {
            s = d;
            for (int64_t t = 0; t < c; ++t) s = s + p(t);
          } else {
            double s0 = d, s1 = 0.0;
            for (int64_t t = 0; t < q; ++t) s0 = s0 + p(t);
            int64_t t = q;
            for (; t + 1 < c; t += 2) {
              s0 = s0 + p(t);
              s1 = s1 + p(t + 1);
            }
            s = s0 + s1;
            if ((c - q) % 2 != 0) s = s + p(c - 1);
          }
          res[rr][jj] = s;
        }
      }
      for (int64_t rr = 0; rr < 2; ++rr)
        for (int64_t jj = 0; jj < nc; ++jj) B(i + rr, j0 + jj) = res[rr][jj];
    }
  }
  if (m % 2 != 0 && !unit) {
    const int64_t r = top_down ? m - 1 : 0;
    for (int64_t j = 0; j < n; ++j) B(r, j) = A(r, r) * B(r, j);
  }
}

// ---- side-R block kernel ---------------------------------------------------------

inline void dtrmm_right_kernel_ref(bool upper, bool trans, bool unit, int64_t m, int64_t n,
                                   double alpha, const double* a, int64_t lda, double* b,
                                   int64_t ldb) {
  if (n <= 0 || m <= 0) return;
  auto A = [&](int64_t r, int64_t c) { return a[r + c * lda]; };
  auto col = [&](int64_t j) { return b + j * ldb; };
  auto t_of = [&](int64_t j) { return unit ? alpha : alpha * A(j, j); };
  auto scale = [&](int64_t j, double t) {
    for (int64_t i = 0; i < m; ++i) col(j)[i] = t * col(j)[i];
  };
  auto add = [&](int64_t j, double s, int64_t k) {
    for (int64_t i = 0; i < m; ++i) col(j)[i] = col(j)[i] + s * col(k)[i];
  };
  if (!trans && upper) {
    for (int64_t j = n - 1; j >= 0; --j) {
      scale(j, t_of(j));
      for (int64_t k = 0; k < j; ++k) add(j, alpha * A(k, j), k);
    }
  } else if (!trans) {
    for (int64_t j = 0; j < n; ++j) {
      scale(j, t_of(j));
      for (int64_t k = j + 1; k < n; ++k) add(j, alpha * A(k, j), k);
    }
  } else if (upper) {
    for (int64_t k = 0; k < n; ++k) {
      for (int64_t j = 0; j < k; ++j) add(j, alpha * A(j, k), k);
      if (!(t_of(k) == 1.0)) scale(k, t_of(k));
    }
  } else {
    for (int64_t k = n - 1; k >= 0; --k) {
      for (int64_t j = k + 1; j < n; ++j) add(j, alpha * A(j, k), k);
      if (!(t_of(k) == 1.0)) scale(k, t_of(k));
    }
  }
}

// ---- driver levels ------------------------------------------------------------------

struct dtrmm_ref_case {
  bool left, upper, trans, unit;
};

// The blocks [start, start + size) of a forward or backward series.
inline std::vector<std::pair<int64_t, int64_t>> dtrmm_ref_series(int64_t len, int64_t w,
                                                                  bool forward) {
  std::vector<std::pair<int64_t, int64_t>> out;
  if (forward) {
    for (int64_t s = 0; s < len; s += w) out.push_back({s, w < len - s ? w : len - s});
  } else {
    for (int64_t e = len; e > 0; e -= w) {
      const int64_t sz = w < e ? w : e;
      out.push_back({e - sz, sz});
    }
  }
  return out;
}

// The off-diagonal product of one block, from the product tables (the same
// at every level). tb, t0: the triangular block; ob, o0: the other one.
inline void dtrmm_ref_product(gemm_sig<double>* gemm, const dtrmm_ref_case& cs, int64_t mt,
                              int64_t t0, int64_t tb, int64_t o0, int64_t ob, double alpha,
                              const double* a, int64_t lda, double* b, int64_t ldb,
                              bool even_if_empty) {
  auto A = [&](int64_t r, int64_t c) { return a + r + c * lda; };
  auto B = [&](int64_t r, int64_t c) { return b + r + c * ldb; };
  const int64_t t1 = t0 + tb;
  const char* ta;
  const char* tr;
  int64_t gm, gn, gk;
  const double *x, *y;
  int64_t ldx, ldy;
  double* cc;
  if (cs.left) {
    gm = tb, gn = ob, cc = B(t0, o0), ldx = lda, ldy = ldb, tr = "No transpose";
    if (!cs.trans && cs.upper) ta = "No transpose", gk = mt - t1, x = A(t0, t1), y = B(t1, o0);
    else if (!cs.trans) ta = "No transpose", gk = t0, x = A(t0, 0), y = B(0, o0);
    else if (cs.upper) ta = "Transpose", gk = t0, x = A(0, t0), y = B(0, o0);
    else ta = "Transpose", gk = mt - t1, x = A(t1, t0), y = B(t1, o0);
  } else {
    gm = ob, gn = tb, cc = B(o0, t0), ldx = ldb, ldy = lda, ta = "No transpose";
    if (!cs.trans && cs.upper) tr = "No transpose", gk = t0, x = B(o0, 0), y = A(0, t0);
    else if (!cs.trans) tr = "No transpose", gk = mt - t1, x = B(o0, t1), y = A(t1, t0);
    else if (cs.upper) tr = "Transpose", gk = mt - t1, x = B(o0, t1), y = A(t0, t1);
    else tr = "Transpose", gk = t0, x = B(o0, 0), y = A(t0, 0);
  }
  if (gk < 1 && !even_if_empty) return;
  const double one = 1.0;
  gemm(ta, tr, &gm, &gn, &gk, &alpha, x, &ldx, y, &ldy, &one, cc, &ldb);
}

using dtrmm_ref_step = void (*)(gemm_sig<double>* gemm, bool peeled, const dtrmm_ref_case& cs,
                                int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                                double* b, int64_t ldb);

// One level: panels of width po over the other dimension, blocks of bt over
// the triangular one in the direction of the case, the step below and the
// product for each block.
inline void dtrmm_ref_level(gemm_sig<double>* gemm, bool peeled, const dtrmm_ref_case& cs,
                            int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                            double* b, int64_t ldb, int64_t po, int64_t bt, bool forward,
                            bool product_if_empty, dtrmm_ref_step below) {
  const int64_t mt = cs.left ? m : n, mo = cs.left ? n : m;
  for (auto pan : dtrmm_ref_series(mo, po, true)) {
    for (auto blk : dtrmm_ref_series(mt, bt, forward)) {
      const int64_t t0 = blk.first, tb = blk.second, o0 = pan.first, ob = pan.second;
      const double* ad = a + t0 + t0 * lda;
      if (cs.left)
        below(gemm, peeled, cs, tb, ob, alpha, ad, lda, b + t0 + o0 * ldb, ldb);
      else
        below(gemm, peeled, cs, ob, tb, alpha, ad, lda, b + o0 + t0 * ldb, ldb);
      dtrmm_ref_product(gemm, cs, mt, t0, tb, o0, ob, alpha, a, lda, b, ldb, product_if_empty);
    }
  }
}

inline void dtrmm_ref_kernel_step(gemm_sig<double>*, bool peeled, const dtrmm_ref_case& cs,
                                  int64_t m, int64_t n, double alpha, const double* a,
                                  int64_t lda, double* b, int64_t ldb) {
  if (cs.left)
    dtrmm_left_kernel_ref(cs.upper, cs.trans, peeled, cs.unit, m, n, alpha, a, lda, b, ldb);
  else
    dtrmm_right_kernel_ref(cs.upper, cs.trans, cs.unit, m, n, alpha, a, lda, b, ldb);
}

// Diagonal-block driver. Side L (column width, row series): N U 128, fwd
// 128; N L 128, bwd 128; T U 128, bwd 64; T L 32, fwd 64. Side R: rows 32;
// columns N U bwd 8, N L fwd 8, T U fwd 16, T L bwd 16.
inline void dtrmm_diag_driver_ref(gemm_sig<double>* gemm, bool peeled, const dtrmm_ref_case& cs,
                                  int64_t m, int64_t n, double alpha, const double* a,
                                  int64_t lda, double* b, int64_t ldb) {
  if (n == 0 || m <= 0 || n < 0) return;
  int64_t po, bt;
  bool fwd;
  if (cs.left) {
    if (!cs.trans && cs.upper) po = 128, bt = 128, fwd = true;
    else if (!cs.trans) po = 128, bt = 128, fwd = false;
    else if (cs.upper) po = 128, bt = 64, fwd = false;
    else po = 32, bt = 64, fwd = true;
  } else {
    po = 32;
    if (!cs.trans && cs.upper) bt = 8, fwd = false;
    else if (!cs.trans) bt = 8, fwd = true;
    else if (cs.upper) bt = 16, fwd = true;
    else bt = 16, fwd = false;
  }
  dtrmm_ref_level(gemm, peeled, cs, m, n, alpha, a, lda, b, ldb, po, bt, fwd, false,
                  dtrmm_ref_kernel_step);
}

// Blocked driver. Side L: columns fwd 512; rows N U fwd 128, N L bwd 128,
// T U bwd 128, T L fwd 64. Side R: rows fwd 128; columns of 64, N U bwd,
// N L fwd, T U fwd, T L bwd.
inline void dtrmm_blocked_ref(gemm_sig<double>* gemm, bool peeled, const dtrmm_ref_case& cs,
                              int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                              double* b, int64_t ldb) {
  if (n == 0 || m <= 0 || n < 0) return;
  int64_t po, bt;
  bool fwd;
  if (cs.left) {
    po = 512;
    if (!cs.trans && cs.upper) bt = 128, fwd = true;
    else if (!cs.trans) bt = 128, fwd = false;
    else if (cs.upper) bt = 128, fwd = false;
    else bt = 64, fwd = true;
  } else {
    po = 128, bt = 64;
    if (!cs.trans && cs.upper) fwd = false;
    else if (!cs.trans) fwd = true;
    else if (cs.upper) fwd = true;
    else fwd = false;
  }
  dtrmm_ref_level(gemm, peeled, cs, m, n, alpha, a, lda, b, ldb, po, bt, fwd, false,
                  dtrmm_diag_driver_ref);
}

// Variant: alpha 0 clears B; panels and blocks by the variant's table; the
// product follows every block, also when it is empty.
inline void dtrmm_variant_ref(gemm_sig<double>* gemm, bool peeled, const dtrmm_ref_case& cs,
                              int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                              double* b, int64_t ldb) {
  if (n == 0) return;
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0;
    return;
  }
  if (m <= 0 || n < 0) return;
  int64_t po, bt;
  bool fwd;
  if (cs.left) {
    if (!cs.trans && cs.upper) po = 2048, bt = 256, fwd = true;
    else if (!cs.trans) po = 2048, bt = 256, fwd = false;
    else if (cs.upper) po = 1024, bt = 256, fwd = false;
    else po = 1024, bt = 512, fwd = true;
  } else {
    po = 1024, bt = 128;
    if (!cs.trans && cs.upper) fwd = false;
    else if (!cs.trans) fwd = true;
    else if (cs.upper) fwd = true;
    else fwd = false;
  }
  dtrmm_ref_level(gemm, peeled, cs, m, n, alpha, a, lda, b, ldb, po, bt, fwd, true,
                  dtrmm_blocked_ref);
}

}  // namespace ref
}  // namespace qvn
