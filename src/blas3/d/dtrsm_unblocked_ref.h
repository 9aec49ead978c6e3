// Scalar reference programs of the unblocked DTRSM solvers, one per grouping
// of the dot products (the only place the members' arithmetic differs).
// Baseline code (namespace qvn::ref) for the tests.
//
// Every update x - y*z rounds the product first; divisions are true
// divisions; nothing is tested for zero. In the transposed left-side cases
// the value t = alpha*b(i,j) loses the c products a(k,i)*b(k,j), k rising:
//   seq16: c >= 16: sixteen partial sums P[r], P[0] = t, the others +0.0;
//          term 16s + r goes to P[r]; with S[l] = (P[l] + P[4+l]) +
//          (P[8+l] + P[12+l]), t = (S[0] + S[2]) + (S[1] + S[3]); the
//          rest one by one.
//   seq8:  c >= 8: eight partial sums, term 8s + r to P[r]; S[l] =
//          (P[l] + P[2+l]) + (P[4+l] + P[6+l]); t = S[0] + S[1]; rest singly.
//   seq8_peel: as seq8 after p terms taken singly, p = 0 when the first B
//          term's address is a multiple of 16, 1 when it is 8 past one;
//          all terms singly when c < 8, the address is not a multiple of 8
//          or c < p + 8.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

enum class trsm_dot { seq16, seq8, seq8_peel };

template <trsm_dot D>
double trsm_dot_minus(double t, const double* a, const double* b, int64_t c) {
  int64_t first = 0;
  int64_t group = D == trsm_dot::seq16 ? 16 : 8;
  bool grouped = c >= group;
  if (D == trsm_dot::seq8_peel) {
    const auto addr = reinterpret_cast<uintptr_t>(b);
    first = addr % 16 == 0 ? 0 : 1;
    if (addr % 8 != 0 || c < first + 8) grouped = false;
    if (!grouped) first = 0;
  }
  for (int64_t k = 0; k < first; ++k) t -= a[k] * b[k];
  int64_t k = first;
  if (grouped) {
    double p[16] = {};
    p[0] = t;
    const int64_t blocks = (c - first) / group;
    for (int64_t s = 0; s < blocks; ++s)
      for (int64_t r = 0; r < group; ++r) {
        const int64_t idx = first + s * group + r;
        p[r] -= a[idx] * b[idx];
      }
    if (group == 16) {
      double sum[4];
      for (int l = 0; l < 4; ++l) sum[l] = (p[l] + p[4 + l]) + (p[8 + l] + p[12 + l]);
      t = (sum[0] + sum[2]) + (sum[1] + sum[3]);
    } else {
      double sum[2];
      for (int l = 0; l < 2; ++l) sum[l] = (p[l] + p[2 + l]) + (p[4 + l] + p[6 + l]);
      t = sum[0] + sum[1];
    }
    k = first + blocks * group;
  }
  for (; k < c; ++k) t -= a[k] * b[k];
  return t;
}

template <trsm_dot D>
void dtrsm_unblocked_ref(char side, char uplo, char transa, char diag, int64_t m, int64_t n,
                         double alpha, const double* a, int64_t lda, double* b, int64_t ldb) {
  const bool left = side == 'L' || side == 'l';
  const bool upper = uplo == 'U' || uplo == 'u';
  const bool trans = !(transa == 'N' || transa == 'n');
  const bool unit = !(diag == 'N' || diag == 'n');
  if (m <= 0 || n <= 0) return;
#define RA(i, j) a[(i) + (j) * lda]
#define RB(i, j) b[(i) + (j) * ldb]
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) RB(i, j) = 0.0;
    return;
  }
  if (left && !trans) {
    for (int64_t j = 0; j < n; ++j) {
      if (alpha != 1.0)
        for (int64_t i = 0; i < m; ++i) RB(i, j) = alpha * RB(i, j);
      for (int64_t s = 0; s < m; ++s) {
        const int64_t k = upper ? m - 1 - s : s;
        if (!unit) RB(k, j) = RB(k, j) / RA(k, k);
        const int64_t lo = upper ? 0 : k + 1, hi = upper ? k : m;
        for (int64_t i = lo; i < hi; ++i) RB(i, j) = RB(i, j) - RB(k, j) * RA(i, k);
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = upper ? s : m - 1 - s;
        const int64_t lo = upper ? 0 : i + 1, c = upper ? i : m - 1 - i;
        double t = trsm_dot_minus<D>(alpha * RB(i, j), &RA(lo, i), &RB(lo, j), c);
        if (!unit) t = t / RA(i, i);
        RB(i, j) = t;
      }
  } else if (!trans) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = upper ? s : n - 1 - s;
      for (int64_t i = 0; i < m; ++i) {
        if (alpha != 1.0) RB(i, j) = alpha * RB(i, j);
        const int64_t lo = upper ? 0 : j + 1, hi = upper ? j : n;
        for (int64_t k = lo; k < hi; ++k) RB(i, j) = RB(i, j) - RA(k, j) * RB(i, k);
        if (!unit) RB(i, j) = RB(i, j) / RA(j, j);
      }
    }
  } else {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = upper ? n - 1 - s : s;
      if (!unit)
        for (int64_t i = 0; i < m; ++i) RB(i, k) = RB(i, k) / RA(k, k);
      const int64_t lo = upper ? 0 : k + 1, hi = upper ? k : n;
      for (int64_t j = lo; j < hi; ++j)
        for (int64_t i = 0; i < m; ++i) RB(i, j) = RB(i, j) - RA(j, k) * RB(i, k);
      if (alpha != 1.0)
        for (int64_t i = 0; i < m; ++i) RB(i, k) = alpha * RB(i, k);
    }
  }
#undef RA
#undef RB
}

}  // namespace ref
}  // namespace qvn
