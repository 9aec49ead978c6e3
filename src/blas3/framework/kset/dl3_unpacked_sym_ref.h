// Reference programs of the unpacked DSYRK, DSYR2K, DGEMMT and DSYMM of the
// avx2, avx512 and avx512_tkr kernel sets, element by element in plain C++.
//
// The three sets share the loop orders (those of the standard algorithms)
// and every rounding of the column updates; they differ in how an inner
// product is bracketed, in the final store of the transposed DSYR2K, and in
// the avx512 left DSYMM of order 3 to 5.
//
// Inner products, terms e = 0..n-1 (x(e)*y(e), every product fused into its
// partial sum, every partial sum starting at +0.0):
//   avx2 (form 0): term 16c + 4q + l into sum q lane l; the four sums joined
//     as (s0 + s1) + (s2 + s3); the following whole groups of 4 into the
//     joined sum lane by lane; lanes reduced (l0 + l2) + (l1 + l3); the last
//     n mod 4 terms fused one by one onto that result.
//   avx512 (form 1), contiguous streams, by role:
//     first of a pair: group g of every block of 32 (8 lanes) into P for g
//       even, Q for g odd; P := P + Q;
//     second of a pair: every group into one sum S;
//     alone: group g into S_g; (S0 + S1) + (S2 + S3);
//     then the rest, term e into lane e mod 8 of the joined sum; lanes
//     reduced ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)).
//   avx512 strided (both operands of DGEMMT transposed): the same roles
//     over blocks of 8 terms in four 2-lane groups; the joined sum reduced
//     l0 + l1; the last n mod 8 terms fused one by one onto it.
//   avx512_tkr (form 2): term e of every block of 16 into lane e mod 8 of P
//     (first 8) or Q (last 8); the rest into P; R = P + Q; w(q) = R(q) +
//     R(q + 4); result (w2 + w1) + (w3 + w0).
#pragma once

#include <cstdint>

#include "simd/reference.h"

namespace qvn {
namespace ref {

enum usym_role { usym_first = 0, usym_second = 1, usym_alone = 2 };

inline bool usym_is(const char* p, char c) { return (*p & ~0x20) == c; }

// The inner product of n terms x(e)*y(e) in the bracketing of `form`
// (`role` matters only to avx512; `strided` selects its 2-lane scheme).
template <class X, class Y>
double usym_dot(int form, int role, bool strided, int64_t n, X x, Y y) {
  if (n < 0) n = 0;
  if (form == 0) {
    double s[4][4] = {};
    const int64_t n16 = n / 16 * 16, n4 = n / 4 * 4;
    for (int64_t e = 0; e < n16; ++e) {
      double& acc = s[(e % 16) / 4][e % 4];
      acc = fused(x(e), y(e), acc);
    }
    double u[4];
    for (int l = 0; l < 4; ++l) u[l] = (s[0][l] + s[1][l]) + (s[2][l] + s[3][l]);
    for (int64_t e = n16; e < n4; ++e) u[e % 4] = fused(x(e), y(e), u[e % 4]);
    double r = (u[0] + u[2]) + (u[1] + u[3]);
    for (int64_t e = n4; e < n; ++e) r = fused(x(e), y(e), r);
    return r;
  }
  if (form == 1) {
    const int L = strided ? 2 : 8;
    const int64_t blk = 4 * L, whole = n / blk * blk;
    double g[4][8] = {};
    // Which sum group q of a block goes to.
    auto sum_of = [&](int q) { return role == usym_first ? (q & 1) : role == usym_second ? 0 : q; };
    for (int64_t e = 0; e < whole; ++e) {
      double& acc = g[sum_of(static_cast<int>((e % blk) / L))][e % L];
      acc = fused(x(e), y(e), acc);
    }
    double j[8];
    for (int l = 0; l < L; ++l)
      j[l] = role == usym_first ? g[0][l] + g[1][l]
             : role == usym_second ? g[0][l]
                                   : (g[0][l] + g[1][l]) + (g[2][l] + g[3][l]);
    if (strided) {
      double r = j[0] + j[1];
      for (int64_t e = whole; e < n; ++e) r = fused(x(e), y(e), r);
      return r;
    }
    for (int64_t e = whole; e < n; ++e) j[e % 8] = fused(x(e), y(e), j[e % 8]);
    return ((j[0] + j[4]) + (j[2] + j[6])) + ((j[1] + j[5]) + (j[3] + j[7]));
  }
  double p[8] = {}, q[8] = {};
  const int64_t whole = n / 16 * 16;
  for (int64_t e = 0; e < whole; ++e) {
    double& acc = (e % 16) < 8 ? p[e % 8] : q[e % 8];
    acc = fused(x(e), y(e), acc);
  }
  for (int64_t e = whole; e < n; ++e) p[e % 8] = fused(x(e), y(e), p[e % 8]);
  double r[8], w[4];
  for (int l = 0; l < 8; ++l) r[l] = p[l] + q[l];
  for (int l = 0; l < 4; ++l) w[l] = r[l] + r[l + 4];
  return (w[2] + w[1]) + (w[3] + w[0]);
}

// The rows of the triangle part of column j (upper: 0..j, lower: j..n-1).
inline int64_t usym_first_row(bool upper, int64_t j) { return upper ? 0 : j; }
inline int64_t usym_rows(bool upper, int64_t n, int64_t j) { return upper ? j + 1 : n - j; }

// The role of the r-th row of a part of `len` rows when rows go in pairs.
inline int usym_pair_role(int64_t r, int64_t len) {
  if (r == len - 1 && (len & 1)) return usym_alone;
  return (r & 1) ? usym_second : usym_first;
}

// Early returns and the alpha == 0 pass shared by the three triangle
// routines; true when the call is done.
inline bool usym_tri_prologue(bool upper, int64_t n, int64_t k, double alpha, double beta,
                              double* c, int64_t ldc) {
  if (n == 0) return true;
  if ((alpha == 0.0 || k == 0) && beta == 1.0) return true;
  if (alpha != 0.0) return false;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t r = 0; r < usym_rows(upper, n, j); ++r) {
      double& e = c[usym_first_row(upper, j) + r + j * ldc];
      e = beta == 0.0 ? 0.0 : beta * e;
    }
  return true;
}

inline void usym_beta_pass(double beta, double& e) {
  if (beta == 0.0)
    e = 0.0;
  else if (!(beta == 1.0))
    e = beta * e;
}

// op: 0 DSYRK, 1 DSYR2K, 2 DGEMMT. For DSYRK and DSYR2K trans is the one
// letter, transb unused; B unused by DSYRK.
inline void usym_tri_ref(int form, int op, const char* uplo, const char* transa,
                         const char* transb, int64_t n, int64_t k, double alpha, const double* a,
                         int64_t lda, const double* b, int64_t ldb, double beta, double* c,
                         int64_t ldc) {
  const bool upper = usym_is(uplo, 'U');
  if (usym_tri_prologue(upper, n, k, alpha, beta, c, ldc)) return;
  bool col_form = usym_is(transa, 'N'), b_plain = true;
  if (op == 2) {
    const bool a_t = usym_is(transa, 'T') || usym_is(transa, 'C');
    b_plain = usym_is(transb, 'N');
    const bool b_t = usym_is(transb, 'T') || usym_is(transb, 'C');
    if ((!col_form && !a_t) || (!b_plain && !b_t)) return;
  }
  auto A = [&](int64_t i, int64_t l) { return a[i + l * lda]; };
  auto B = [&](int64_t i, int64_t l) { return b[i + l * ldb]; };
  for (int64_t j = 0; j < n; ++j) {
    const int64_t r0 = usym_first_row(upper, j), len = usym_rows(upper, n, j);
    auto C = [&](int64_t r) -> double& { return c[r0 + r + j * ldc]; };
    if (col_form) {
      for (int64_t r = 0; r < len; ++r) usym_beta_pass(beta, C(r));
      for (int64_t l = 0; l < k; ++l) {
        if (op == 0) {
          if (!upper && A(j, l) == 0.0) continue;
          const double t = alpha * A(j, l);
          for (int64_t r = 0; r < len; ++r) C(r) = fused(t, A(r0 + r, l), C(r));
        } else if (op == 1) {
          if (A(j, l) == 0.0 && B(j, l) == 0.0) continue;
          const double t1 = alpha * B(j, l), t2 = alpha * A(j, l);
          for (int64_t r = 0; r < len; ++r)
            C(r) = fused(t2, B(r0 + r, l), fused(t1, A(r0 + r, l), C(r)));
        } else {
          const double t = alpha * (b_plain ? B(l, j) : B(j, l));
          for (int64_t r = 0; r < len; ++r) C(r) = fused(t, A(r0 + r, l), C(r));
        }
      }
      continue;
    }
    for (int64_t r = 0; r < len; ++r) {
      const int64_t i = r0 + r;
      double s;
      if (op == 0) {
        s = usym_dot(form, usym_pair_role(r, len), false, k, [&](int64_t e) { return A(e, i); },
                     [&](int64_t e) { return A(e, j); });
      } else if (op == 1) {
        // One row at a time; on avx512 the first sum in the two-sum scheme
        // and the second in the one-sum scheme.
        const double s1 = usym_dot(form, usym_first, false, k, [&](int64_t e) { return A(e, i); },
                                   [&](int64_t e) { return B(e, j); });
        const double s2 = usym_dot(form, usym_second, false, k,
                                   [&](int64_t e) { return B(e, i); },
                                   [&](int64_t e) { return A(e, j); });
        s = s1 + s2;
      } else {
        s = usym_dot(form, usym_pair_role(r, len), !b_plain && form == 1, k,
                     [&](int64_t e) { return A(e, i); },
                     [&](int64_t e) { return b_plain ? B(e, j) : B(j, e); });
      }
      if (beta == 0.0)
        C(r) = alpha * s;
      else if (op == 1 && form != 0 && !upper)
        C(r) = fused(alpha, s, beta * C(r));
      else
        C(r) = fused(beta, C(r), alpha * s);
    }
  }
}

inline void usym_symm_ref(int form, const char* side, const char* uplo, int64_t m, int64_t n,
                          double alpha, const double* a, int64_t lda, const double* b,
                          int64_t ldb, double beta, double* c, int64_t ldc) {
  const bool upper = usym_is(uplo, 'U');
  if (m == 0 || n == 0) return;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto B = [&](int64_t i, int64_t j) { return b[i + j * ldb]; };
  auto C = [&](int64_t i, int64_t j) -> double& { return c[i + j * ldc]; };
  if (alpha == 0.0) {
    if (beta == 1.0) return;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) C(i, j) = beta == 0.0 ? 0.0 : beta * C(i, j);
    return;
  }
  if (usym_is(side, 'L')) {
    const bool small = form == 1 && m >= 3 && m <= 5;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = upper ? s : m - 1 - s;
        const int64_t o0 = upper ? 0 : i + 1, olen = upper ? i : m - 1 - i;
        const double t1 = alpha * B(i, j);
        for (int64_t k = o0; k < o0 + olen; ++k) C(k, j) = fused(t1, A(k, i), C(k, j));
        const double d = t1 * A(i, i);
        const double head = beta == 0.0 ? d : fused(beta, C(i, j), d);
        if (small) {
          // The straight-line avx512 code: the short sum in ascending rows,
          // fused on alpha; no alpha term for the row with no neighbour.
          if (olen == 0) {
            C(i, j) = head;
            continue;
          }
          double t2 = B(o0, j) * A(o0, i);
          for (int64_t k = o0 + 1; k < o0 + olen; ++k) t2 = fused(B(k, j), A(k, i), t2);
          C(i, j) = fused(alpha, t2, head);
          continue;
        }
        const double t2 = usym_dot(form, usym_first, false, olen,
                                   [&](int64_t e) { return B(o0 + e, j); },
                                   [&](int64_t e) { return A(o0 + e, i); });
        C(i, j) = head + alpha * t2;
      }
    return;
  }
  auto Asym = [&](int64_t p, int64_t q) {
    const bool stored = upper ? p <= q : p >= q;
    return stored ? A(p, q) : A(q, p);
  };
  for (int64_t j = 0; j < n; ++j) {
    const double t = alpha * A(j, j);
    for (int64_t i = 0; i < m; ++i)
      C(i, j) = beta == 0.0 ? t * B(i, j) : fused(beta, C(i, j), t * B(i, j));
    for (int64_t k = 0; k < n; ++k) {
      if (k == j) continue;
      const double tk = alpha * Asym(k, j);
      for (int64_t i = 0; i < m; ++i) C(i, j) = fused(tk, B(i, k), C(i, j));
    }
  }
}

}  // namespace ref
}  // namespace qvn
