// Scalar reference programs of the DTRSM diagonal-block solvers of the def
// target and the reproducible mode (the side-left case kernels and the block
// solver), element by element, with the lanes of the vector code spelled
// out. Baseline code (namespace qvn::ref) for the tests.
//
// Every result is fixed by its own sum and its own division step, so the
// reference visits the entries in substitution order and works out, for
// each, which block shape solves it and so which grouping its sum has:
//   2 x 2 block:            two lanes;
//   2 x 1 (odd column) and 1 x 2 (odd row): two lanes when op(A) is upper,
//                           split blocks of 8 when it is lower;
//   corner (odd row and odd column): four-way blocks of 8.
// The def copy (aligned = true) takes one term alone first when the first B
// term of the block's first sum lies 8 bytes past a 16-byte boundary, and
// takes every term singly when that address is not 8-byte aligned or less
// than one step (2 or 8 terms) would remain; its kernels for A lower without
// transposition keep the reproducible sums.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

enum class tsum { lanes, split_first, split_second, four8 };

// b - sum_k a(k) * x[k], k = 0 .. t-1, in the grouping `kind`; `decide` is
// the B address that fixes the def copy's first step.
template <class Acc>
double trsm_case_sum(tsum kind, double b, Acc a, const double* x, int64_t t, bool aligned,
                     const double* decide) {
  const int64_t step = kind == tsum::lanes ? 2 : 8;
  int64_t peel = 0;
  bool grouped = t >= step;
  if (aligned) {
    const auto addr = reinterpret_cast<uintptr_t>(decide);
    peel = addr % 16 == 8 ? 1 : 0;
    if (addr % 8 != 0 || t - peel < step) grouped = false, peel = 0;
  }
  if (kind == tsum::lanes && t == 0) return b;
  if (!grouped) {
    for (int64_t k = 0; k < t; ++k) b = b - a(k) * x[k];
    return b;
  }
  for (int64_t k = 0; k < peel; ++k) b = b - a(k) * x[k];
  // lane[g][l]: partial g, lane l.
  double lane[4][2] = {{b, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  int64_t k = peel;
  for (; k + step <= t; k += step)
    for (int64_t q = 0; q < step / 2; ++q)
      for (int l = 0; l < 2; ++l) {
        const int64_t kk = k + 2 * q + l;
        const int g = kind == tsum::four8 ? int(q) : kind == tsum::split_first ? int(q % 2) : 0;
        lane[g][l] = lane[g][l] - a(kk) * x[kk];
      }
  double r;
  if (kind == tsum::four8) {
    const double l0 = (lane[0][0] + lane[1][0]) + (lane[2][0] + lane[3][0]);
    const double l1 = (lane[0][1] + lane[1][1]) + (lane[2][1] + lane[3][1]);
    r = l0 + l1;
  } else if (kind == tsum::split_first) {
    r = (lane[0][0] + lane[1][0]) + (lane[0][1] + lane[1][1]);
  } else {
    r = lane[0][0] + lane[0][1];
  }
  for (; k < t; ++k) r = r - a(k) * x[k];
  return r;
}

// The side-left case kernel of (upper, trans) on the m by n block, any m, n.
inline void dtrsm_case_kernel_ref(bool aligned_copy, bool upper, bool trans, char diag, int64_t m,
                                  int64_t n, double alpha, const double* a, int64_t lda, double* b,
                                  int64_t ldb) {
  if (n == 0) return;
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0;
    return;
  }
  const bool unit = !(diag == 'N' || diag == 'n');
  if (alpha != 1.0)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = alpha * b[i + j * ldb];
  if (m <= 0) return;
  const bool aligned = aligned_copy && (upper || trans);
  const bool op_upper = upper != trans;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto B = [&](int64_t i, int64_t j) -> double& { return b[i + j * ldb]; };
  auto op = [&](int64_t i, int64_t j) { return trans ? A(j, i) : A(i, j); };
  auto factor = [&](double v, int64_t i) { return unit ? v : v * (1.0 / A(i, i)); };
  const bool odd_m = m % 2 != 0;
  const tsum edge = op_upper ? tsum::lanes : tsum::split_first;

  for (int64_t c = 0; c < n; ++c) {
    const bool col_paired = c < n - n % 2;
    const int64_t c_first = col_paired ? c - c % 2 : c;
    // Row groups in substitution order.
    for (int64_t g = 0; g < (m + 1) / 2; ++g) {
      int64_t r0, rows;
      if (op_upper) {
        const int64_t top = m - 2 * (g + 1);
        r0 = top < 0 ? 0 : top;
        rows = top < 0 ? 1 : 2;
      } else {
        r0 = 2 * g;
        rows = r0 + 1 < m ? 2 : 1;
      }
      (void)odd_m;
      const int64_t k0 = op_upper ? r0 + rows : 0;
      const int64_t t = op_upper ? m - r0 - rows : r0;
      const double* decide = &B(k0, c_first);
      const double* x = &B(k0, c);
      if (rows == 2) {
        tsum f0, f1;
        if (col_paired) f0 = f1 = tsum::lanes;
        else if (edge == tsum::lanes) f0 = f1 = tsum::lanes;
        else f0 = tsum::split_first, f1 = tsum::split_second;
        const double s0 = trsm_case_sum(f0, B(r0, c), [&](int64_t k) { return op(r0, k0 + k); },
                                        x, t, aligned, decide);
        const double s1 = trsm_case_sum(f1, B(r0 + 1, c),
                                        [&](int64_t k) { return op(r0 + 1, k0 + k); }, x, t,
                                        aligned, decide);
        double x0, x1;
        if (op_upper) {
          x1 = factor(s1, r0 + 1);
          x0 = factor(s0 - op(r0, r0 + 1) * x1, r0);
        } else {
          x0 = factor(s0, r0);
          x1 = factor(s1 - op(r0 + 1, r0) * x0, r0 + 1);
        }
        B(r0, c) = x0;
        B(r0 + 1, c) = x1;
      } else {
        tsum f;
        if (!col_paired) f = tsum::four8;
        else if (edge == tsum::lanes) f = tsum::lanes;
        else f = c == c_first ? tsum::split_first : tsum::split_second;
        const double s = trsm_case_sum(f, B(r0, c), [&](int64_t k) { return op(r0, k0 + k); }, x,
                                       t, aligned, decide);
        B(r0, c) = factor(s, r0);
      }
    }
  }
}

// The block solver, any case.
inline void dtrsm_diag_solve_ref(bool aligned, char side, char uplo, char transa, char diag,
                                 int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                                 double* b, int64_t ldb) {
  auto is = [](char c, char up) { return c == up || c == up + 32; };
  const bool left = is(side, 'L'), unit = !is(diag, 'N'), upper = is(uplo, 'U');
  if (n == 0) return;
  const bool trans = !is(transa, 'N');
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto B = [&](int64_t i, int64_t j) -> double& { return b[i + j * ldb]; };
  if (left && !trans) {
    for (int64_t j = 0; j < n; ++j) {
      if (alpha != 1.0)
        for (int64_t i = 0; i < m; ++i) B(i, j) = alpha * B(i, j);
      for (int64_t s = 0; s < m; ++s) {
        const int64_t k = upper ? m - 1 - s : s;
        if (!unit) B(k, j) = B(k, j) / A(k, k);
        for (int64_t i = upper ? 0 : k + 1; i < (upper ? k : m); ++i)
          B(i, j) = B(i, j) - B(k, j) * A(i, k);
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = upper ? s : m - 1 - s;
        const int64_t lo = upper ? 0 : i + 1, t = upper ? i : m - 1 - i;
        double v = trsm_case_sum(tsum::four8, alpha * B(i, j),
                                 [&](int64_t k) { return A(lo + k, i); }, &B(lo, j), t, aligned,
                                 &B(lo, j));
        if (!unit) v = v / A(i, i);
        B(i, j) = v;
      }
  } else if (!trans) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = upper ? s : n - 1 - s;
      for (int64_t i = 0; i < m; ++i) {
        if (alpha != 1.0) B(i, j) = alpha * B(i, j);
        for (int64_t k = upper ? 0 : j + 1; k < (upper ? j : n); ++k)
          B(i, j) = B(i, j) - A(k, j) * B(i, k);
        if (!unit) B(i, j) = B(i, j) * (1.0 / A(j, j));
      }
    }
  } else {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = upper ? n - 1 - s : s;
      for (int64_t i = 0; i < m; ++i) {
        if (!unit) B(i, k) = B(i, k) * (1.0 / A(k, k));
        for (int64_t j = upper ? 0 : k + 1; j < (upper ? k : n); ++j)
          B(i, j) = B(i, j) - A(j, k) * B(i, k);
        if (alpha != 1.0) B(i, k) = alpha * B(i, k);
      }
    }
  }
}

}  // namespace ref
}  // namespace qvn
