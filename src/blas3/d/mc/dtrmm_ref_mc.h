// Reference programs of the mc DTRMM routines (baseline code, namespace
// qvn::ref): plain scalar loops that perform, element by element, the
// roundings the routines fix. Every +, - and * rounds on its own. The
// routines must agree with them bit for bit; the tests compare.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

inline bool trmm_is(char c, char letter) { return (c & ~0x20) == letter; }

// ---- dot products of the transposed left cases ------------------------------------------
// s + terms a[q]*b[q], q < len, with `peel` leading terms one by one, the
// next multiple of eight in eight partial sums P0..P7 (P0 from s; term
// peel + 8w + r joins P_r), combined ((P0+P2)+(P4+P6)) + ((P1+P3)+(P5+P7)),
// then the rest one by one.
inline double trmm_dot8(double s, const double* a, const double* b, int64_t len, int64_t peel) {
  int64_t q = 0;
  for (; q < peel; ++q) s = s + a[q] * b[q];
  double P[8] = {s, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (; q + 8 <= len; q += 8)
    for (int r = 0; r < 8; ++r) P[r] = P[r] + a[q + r] * b[q + r];
  s = ((P[0] + P[2]) + (P[4] + P[6])) + ((P[1] + P[3]) + (P[5] + P[7]));
  for (; q < len; ++q) s = s + a[q] * b[q];
  return s;
}
inline double trmm_dot_seq(double s, const double* a, const double* b, int64_t len) {
  for (int64_t q = 0; q < len; ++q) s = s + a[q] * b[q];
  return s;
}
// The rule of the unblocked routine: partial sums only from an 8-byte
// aligned start, one term peeled at 8 mod 16.
inline double trmm_dot_unblocked(double s, const double* a, const double* b, int64_t len) {
  const uintptr_t ad = reinterpret_cast<uintptr_t>(b);
  if (len < 8 || (ad & 7u) != 0) return trmm_dot_seq(s, a, b, len);
  const int64_t p = (ad & 15u) != 0 ? 1 : 0;
  if (len < p + 8) return trmm_dot_seq(s, a, b, len);
  return trmm_dot8(s, a, b, len, p);
}
// The rule of the leaf edge multiply: one term peeled off a 16-byte boundary.
inline double trmm_dot_leaf(double s, const double* a, const double* b, int64_t len) {
  const int64_t k0 = (reinterpret_cast<uintptr_t>(b) & 15u) != 0 ? 1 : 0;
  if (len >= 8 && len >= k0 + 8) return trmm_dot8(s, a, b, len, k0);
  return trmm_dot_seq(s, a, b, len);
}

// ---- the unblocked routine -------------------------------------------------------------------
inline void dtrmm_unblocked(char side, char uplo, char transa, char diag, int64_t m, int64_t n,
                            double alpha, const double* a, int64_t lda, double* b, int64_t ldb) {
  const bool lside = trmm_is(side, 'L'), nounit = trmm_is(diag, 'N'), upper = trmm_is(uplo, 'U');
  if (n == 0) return;
  auto A = [&](int64_t i, int64_t k) { return a[i + k * lda]; };
  auto B = [&](int64_t i, int64_t j) -> double& { return b[i + j * ldb]; };
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = 0.0;
    return;
  }
  const bool notrans = trmm_is(transa, 'N');
  if (m <= 0 || n <= 0) return;
  if (lside) {
    for (int64_t j = 0; j < n; ++j) {
      if (notrans && upper) {
        for (int64_t k = 0; k < m; ++k) {
          if (B(k, j) == 0.0) continue;
          double t = alpha * B(k, j);
          for (int64_t i = 0; i < k; ++i) B(i, j) = B(i, j) + t * A(i, k);
          if (nounit) t = t * A(k, k);
          B(k, j) = t;
        }
      } else if (notrans) {
        for (int64_t k = m - 1; k >= 0; --k) {
          if (B(k, j) == 0.0) continue;
          const double t = alpha * B(k, j);
          B(k, j) = nounit ? t * A(k, k) : t;
          for (int64_t i = k + 1; i < m; ++i) B(i, j) = B(i, j) + t * A(i, k);
        }
      } else if (upper) {
        for (int64_t i = m - 1; i >= 0; --i) {
          double s = B(i, j);
          if (nounit) s = s * A(i, i);
          s = trmm_dot_unblocked(s, a + i * lda, &B(0, j), i);
          B(i, j) = alpha * s;
        }
      } else {
        for (int64_t i = 0; i < m; ++i) {
          double s = B(i, j);
          if (nounit) s = s * A(i, i);
          if (i + 1 < m) s = trmm_dot_unblocked(s, a + (i + 1) + i * lda, &B(i + 1, j), m - 1 - i);
          B(i, j) = alpha * s;
        }
      }
    }
    return;
  }
  auto colscale = [&](int64_t j, double t) {
    for (int64_t i = 0; i < m; ++i) B(i, j) = t * B(i, j);
  };
  auto colupd = [&](int64_t j, double u, int64_t k) {
    for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) + u * B(i, k);
  };
  if (notrans && upper) {
    for (int64_t j = n - 1; j >= 0; --j) {
      colscale(j, nounit ? alpha * A(j, j) : alpha);
      for (int64_t k = 0; k < j; ++k) colupd(j, alpha * A(k, j), k);
    }
  } else if (notrans) {
    for (int64_t j = 0; j < n; ++j) {
      colscale(j, nounit ? alpha * A(j, j) : alpha);
      for (int64_t k = j + 1; k < n; ++k) colupd(j, alpha * A(k, j), k);
    }
  } else if (upper) {
    for (int64_t k = 0; k < n; ++k) {
      for (int64_t j = 0; j < k; ++j) colupd(j, alpha * A(j, k), k);
      const double t = nounit ? alpha * A(k, k) : alpha;
      if (!(t == 1.0)) colscale(k, t);
    }
  } else {
    for (int64_t k = n - 1; k >= 0; --k) {
      for (int64_t j = k + 1; j < n; ++j) colupd(j, alpha * A(j, k), k);
      const double t = nounit ? alpha * A(k, k) : alpha;
      if (!(t == 1.0)) colscale(k, t);
    }
  }
}

// ---- right side, order 1 to 8 -----------------------------------------------------------------
enum class trmm_rcase { upper_n, lower_n, upper_t, lower_t };

// B := alpha*B*op(A), row by row. Weights a'(k,j) = A-entry*alpha (the entry
// itself when alpha is 1); columns 0..j with the diagonal term last
// (upper_n, lower_t) or columns j..N-1 with it first (lower_n, upper_t).
// Unit diagonal: the own term is b_j*alpha, or b_j unmultiplied when alpha
// is 1 (that column of the kept side is then not written). Order 1 scales
// column 0 unless the factor is 1; order 2 with a unit diagonal and alpha 1
// adds the other column times its weight unless the weight is zero.
inline void dtrmm_right_small(trmm_rcase c, char diag, int64_t m, int64_t n, double alpha,
                              const double* a, int64_t lda, double* b, int64_t ldb) {
  const bool nounit = trmm_is(diag, 'N'), one = alpha == 1.0;
  const bool fwd = c == trmm_rcase::upper_n || c == trmm_rcase::lower_t;
  auto entry = [&](int64_t k, int64_t j) {  // the entry weighing old column k in new column j
    return (c == trmm_rcase::upper_n || c == trmm_rcase::lower_n) ? a[k + j * lda]
                                                                  : a[j + k * lda];
  };
  if (n <= 0 || m <= 0) return;
  if (n == 1) {
    const double f = nounit ? (one ? a[0] : a[0] * alpha) : alpha;
    if (!(f == 1.0))
      for (int64_t i = 0; i < m; ++i) b[i] = b[i] * f;
    return;
  }
  if (n == 2 && !nounit && one) {
    const double w = fwd ? entry(0, 1) : entry(1, 0);
    const double* x = fwd ? b : b + ldb;
    double* y = fwd ? b + ldb : b;
    if (!(w == 0.0))
      for (int64_t i = 0; i < m; ++i) y[i] = y[i] + w * x[i];
    return;
  }
  const bool plain = !nounit && one;
  const int64_t kept = fwd ? 0 : n - 1;
  double old[64], w[8][8];
  for (int64_t j = 0; j < n; ++j)
    for (int64_t k = 0; k < n; ++k)
      w[j][k] = (k == j && !nounit) ? alpha : (one ? entry(k, j) : entry(k, j) * alpha);
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t k = 0; k < n; ++k) old[k] = b[i + k * ldb];
    for (int64_t j = 0; j < n; ++j) {
      if (plain && j == kept) continue;
      const double own = plain ? old[j] : old[j] * w[j][j];
      double s;
      if (fwd) {
        s = j == 0 ? own : old[0] * w[j][0];
        for (int64_t k = 1; k < j; ++k) s = s + old[k] * w[j][k];
        if (j > 0) s = s + own;
      } else {
        s = own;
        for (int64_t k = j + 1; k < n; ++k) s = s + w[j][k] * old[k];
      }
      b[i + j * ldb] = s;
    }
  }
}

// ---- right side, diagonal blocks ---------------------------------------------------------------
// One diagonal block of n columns in groups of four (from the right when
// op(A) is upper, from the left when it is lower; the group at the far end
// holds the 1 to 4 columns left): each new element is the small kernel's
// value for its group's triangle, plus, when other columns of the block feed
// it, one sum from +0.0 over those columns in increasing order of
// (alpha*old B(i,k))*op(A)(k,j), added once. This is the sum of the mc
// 4-row micro-kernel, so it holds for rows in whole groups of four.
inline void dtrmm_right_block(trmm_rcase c, char diag, int64_t m, int64_t n, double alpha,
                              const double* a, int64_t lda, double* b, int64_t ldb) {
  if (n <= 4) {
    dtrmm_right_small(c, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  if (m <= 0) return;
  const bool op_upper = c == trmm_rcase::upper_n || c == trmm_rcase::lower_t;
  const bool nt = c == trmm_rcase::upper_n || c == trmm_rcase::lower_n;
  auto opa = [&](int64_t k, int64_t j) { return nt ? a[k + j * lda] : a[j + k * lda]; };
  double old[128];
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t k = 0; k < n; ++k) old[k] = b[i + k * ldb];
    double* row = b + i;
    for (int64_t g0 = 0; g0 < n; g0 += 4) {
      // Groups as the driver forms them.
      int64_t j0, jb;
      if (op_upper) {
        const int64_t jlast = n - 1 - g0;
        j0 = jlast - 3 > 0 ? jlast - 3 : 0;
        jb = jlast - j0 + 1;
      } else {
        j0 = g0;
        jb = n - j0 < 4 ? n - j0 : 4;
      }
      dtrmm_right_small(c, diag, 1, jb, alpha, a + j0 + j0 * lda, lda, row + j0 * ldb, ldb);
      const int64_t k0 = op_upper ? 0 : j0 + jb, k1 = op_upper ? j0 : n;
      if (k0 >= k1) continue;
      for (int64_t j = j0; j < j0 + jb; ++j) {
        double s = 0.0;
        for (int64_t k = k0; k < k1; ++k) s = s + (alpha * old[k]) * opa(k, j);
        row[j * ldb] = row[j * ldb] + s;
      }
    }
  }
}

// ---- left side, order 1 to 8, in registers ------------------------------------------------------
// c(i,k) = alpha*op(A)(i,k) (the stored entry when alpha is 1; alpha on a
// unit diagonal); new B(i,j) = chain of c(i,k)*B(k,j) over k ascending
// through the row's triangle, the diagonal term B(i,j) itself for a unit
// diagonal with alpha 1 (and that case's kept row not written).
inline void dtrmm_small(char uplo, char transa, char diag, int64_t m, int64_t n, double alpha,
                        const double* a, int64_t lda, double* b, int64_t ldb) {
  if (m < 1 || m > 8 || n <= 0) return;
  const bool nt = trmm_is(transa, 'N'), nounit = trmm_is(diag, 'N'), one = alpha == 1.0;
  const bool upper = trmm_is(uplo, 'U') == nt;  // op(A) upper
  const bool plain = !nounit && one;
  auto opa = [&](int64_t i, int64_t k) { return nt ? a[i + k * lda] : a[k + i * lda]; };
  auto c = [&](int64_t i, int64_t k) {
    if (k == i) return nounit ? (one ? a[i + i * lda] : alpha * a[i + i * lda]) : alpha;
    return one ? opa(i, k) : alpha * opa(i, k);
  };
  double old[8];
  for (int64_t j = 0; j < n; ++j) {
    double* bj = b + j * ldb;
    for (int64_t k = 0; k < m; ++k) old[k] = bj[k];
    for (int64_t i = 0; i < m; ++i) {
      if (plain && i == (upper ? m - 1 : 0)) continue;
      const int64_t k0 = upper ? i : 0, k1 = upper ? m - 1 : i;
      double s = 0.0;
      for (int64_t k = k0; k <= k1; ++k) {
        const double t = (k == i && plain) ? old[i] : c(i, k) * old[k];
        s = k == k0 ? t : s + t;
      }
      bj[i] = s;
    }
  }
}

// ---- left-side leaves -------------------------------------------------------------------------
// U(r, c), r <= c, of the packed leaf triangle of order n: op(A) when op(A)
// is upper, op(A) reversed in rows and columns when it is lower; 1.0 on a
// unit diagonal.
inline double dtrmm_leaf_u(char uplo, char trans, char diag, int64_t n, const double* a,
                           int64_t lda, int64_t r, int64_t c) {
  const bool lower = trmm_is(uplo, 'L'), nt = trmm_is(trans, 'N'), unit = trmm_is(diag, 'U');
  int64_t i = r, j = c;
  if (lower == nt) i = n - 1 - r, j = n - 1 - c;
  if (r == c && unit) return 1.0;
  return nt ? a[i + j * lda] : a[j + i * lda];
}

// The pack-and-multiply kernels in local rows (l at b + dir*l, dir 1 for the
// upper kernel, -1 for the lower): row l of a group's first or third row
// starts from U(l,l)*x(l) (x(l) itself when unit), the second and fourth
// from +0.0 + U(l,l)*x(l); then U(l,s)*x(s) for s = l+1..m-1 in order.
template <class U>
void dtrmm_packmul(int dir, int64_t m, int64_t n, U u, bool unit, double* b, int64_t ldb) {
  double x[64];
  for (int64_t j = 0; j < n - n % 4; ++j) {
    double* bj = b + j * ldb;
    for (int64_t l = 0; l < m; ++l) x[l] = bj[dir * l];
    for (int64_t l = 0; l < m; ++l) {
      double s = (l % 2 == 0) ? (unit ? x[l] : u(l, l) * x[l]) : 0.0 + u(l, l) * x[l];
      for (int64_t q = l + 1; q < m; ++q) s = s + u(l, q) * x[q];
      bj[dir * l] = s;
    }
  }
}

// The leaf edge multiply B := op(T)*B (alpha 1): op N by column updates
// (element i: d(i), then its terms in the order of k away from the
// diagonal), op T by rows with the leaf dot-product rule.
inline void dtrmm_tri_mul(char uplo, char trans, char diag, int64_t m, int64_t n,
                          const double* a, int64_t lda, double* b, int64_t ldb) {
  const bool upper = trmm_is(uplo, 'U'), nt = trmm_is(trans, 'N'), nounit = trmm_is(diag, 'N');
  if (m <= 0 || n <= 0) return;
  auto A = [&](int64_t i, int64_t k) { return a[i + k * lda]; };
  const bool down = upper && !nt;  // op T upper: rows from the last, so every dot reads old rows
  for (int64_t j = 0; j < n; ++j) {
    double* x = b + j * ldb;
    double old[64];
    for (int64_t i = 0; i < m; ++i) old[i] = x[i];
    for (int64_t step = 0; step < m; ++step) {
      const int64_t i = down ? m - 1 - step : step;
      double s = nounit ? A(i, i) * old[i] : old[i];
      if (nt && upper) {
        for (int64_t k = i + 1; k < m; ++k) s = s + A(i, k) * old[k];
      } else if (nt) {
        for (int64_t k = i - 1; k >= 0; --k) s = s + A(i, k) * old[k];
      } else if (upper) {
        s = trmm_dot_leaf(s, a + i * lda, x, i);
      } else if (i + 1 < m) {
        s = trmm_dot_leaf(s, a + (i + 1) + i * lda, x + i + 1, m - 1 - i);
      }
      x[i] = s;
    }
  }
}

}  // namespace ref
}  // namespace qvn
