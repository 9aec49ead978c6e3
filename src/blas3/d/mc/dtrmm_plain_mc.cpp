// The plain-loop triangular multiplies of the mc target:
//
// - dtrmm_unblocked_mc, every case with no work memory at all (the variant's
//   road when its buffer cannot be had). The loops are those of the classic
//   column-oriented DTRMM; the transposed left cases sum long dot products in
//   eight interleaved partial sums, and the right cases multiply by every
//   entry of the triangle (a zero entry still meets an infinite B).
// - dtrmm_tri_mul_mc, the edge multiply of the left-side leaves (alpha 1).
//
// Element-wise column updates (y := y + u*x, y := t*y) round each element on
// its own, so their vector width and peeling change no bit. Only the dot
// products move products between partial sums, and where they start depends
// on the address of the first B element; the reference programs in
// dtrmm_ref_mc.h follow the same rule.
#include <cstdint>
#include <cstring>

#include "blas3/d/mc/dtrmm_mc.h"
#include "runtime/core.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

inline bool aligned16(const double* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }
inline bool aligned8(const double* p) { return (reinterpret_cast<uintptr_t>(p) & 7u) == 0; }

// Scalar accesses that do not assume 8-byte alignment of B.
inline double ld(const double* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void st(double* p, double v) { std::memcpy(p, &v, sizeof v); }

// y[0..m) := y + u*x.
void axpy_col(int64_t m, double u, const double* x, double* y) {
  int64_t i = 0;
  if (m >= 8 && aligned8(y)) {
    if (!aligned16(y)) {
      y[0] = y[0] + u * x[0];
      i = 1;
    }
    const f64x2 uu = simd::broadcast<f64x2>(u);
    for (; i + 8 <= m; i += 8) {
      for (int r = 0; r < 8; r += 2) {
        const f64x2 xv = simd::loadu<f64x2>(x + i + r);
        simd::store(y + i + r, simd::add(simd::load<f64x2>(y + i + r), simd::mul(uu, xv)));
      }
    }
    for (; i + 2 <= m; i += 2) {
      const f64x2 xv = simd::loadu<f64x2>(x + i);
      simd::store(y + i, simd::add(simd::load<f64x2>(y + i), simd::mul(uu, xv)));
    }
  }
  for (; i < m; ++i) st(y + i, ld(y + i) + u * ld(x + i));
}

// y[0..m) := t*y.
void scal_col(int64_t m, double t, double* y) {
  int64_t i = 0;
  if (m >= 8 && aligned8(y)) {
    if (!aligned16(y)) {
      y[0] = t * y[0];
      i = 1;
    }
    const f64x2 tt = simd::broadcast<f64x2>(t);
    for (; i + 8 <= m; i += 8)
      for (int r = 0; r < 8; r += 2)
        simd::store(y + i + r, simd::mul(tt, simd::load<f64x2>(y + i + r)));
    for (; i + 2 <= m; i += 2) simd::store(y + i, simd::mul(tt, simd::load<f64x2>(y + i)));
  }
  for (; i < m; ++i) st(y + i, t * ld(y + i));
}

// s + sum over q < len of a[q]*b[q] with `peel` leading terms alone, then
// groups of eight in four two-lane accumulators (the first starting at
// (s, 0)), combined as (acc0 + acc1) + (acc2 + acc3) and the two lanes
// added, then the rest one by one. The caller has checked len >= peel + 8.
double dot_eight(double s, const double* a, const double* b, int64_t len, int64_t peel) {
  int64_t q = 0;
  for (; q < peel; ++q) s = s + ld(a + q) * ld(b + q);
  f64x2 acc0 = simd::broadcast_pair<f64x2>(s, 0.0);
  f64x2 acc1 = simd::zero<f64x2>(), acc2 = acc1, acc3 = acc1;
  const bool b16 = aligned16(b + q);
  auto lb = [b16](const double* p) { return b16 ? simd::load<f64x2>(p) : simd::loadu<f64x2>(p); };
  for (; q + 8 <= len; q += 8) {
    acc0 = simd::add(acc0, simd::mul(simd::loadu<f64x2>(a + q), lb(b + q)));
    acc1 = simd::add(acc1, simd::mul(simd::loadu<f64x2>(a + q + 2), lb(b + q + 2)));
    acc2 = simd::add(acc2, simd::mul(simd::loadu<f64x2>(a + q + 4), lb(b + q + 4)));
    acc3 = simd::add(acc3, simd::mul(simd::loadu<f64x2>(a + q + 6), lb(b + q + 6)));
  }
  const f64x2 v = simd::add(simd::add(acc0, acc1), simd::add(acc2, acc3));
  double l[2];
  simd::storeu(l, v);
  s = l[0] + l[1];
  for (; q < len; ++q) s = s + ld(a + q) * ld(b + q);
  return s;
}

double dot_seq(double s, const double* a, const double* b, int64_t len) {
  for (int64_t q = 0; q < len; ++q) s = s + ld(a + q) * ld(b + q);
  return s;
}

// The unblocked routine's rule: eight partial sums only for a B start on an
// 8-byte boundary, one term peeled at 8 mod 16.
double dot_unblocked(double s, const double* a, const double* b, int64_t len) {
  if (len < 8 || !aligned8(b)) return dot_seq(s, a, b, len);
  const int64_t p = aligned16(b) ? 0 : 1;
  if (len < p + 8) return dot_seq(s, a, b, len);
  return dot_eight(s, a, b, len, p);
}

// The leaf edge multiply's rule: one term peeled whenever B is off a
// 16-byte boundary.
double dot_leaf(double s, const double* a, const double* b, int64_t len) {
  const int64_t k0 = aligned16(b) ? 0 : 1;
  if (len >= 8 && len >= k0 + 8) return dot_eight(s, a, b, len, k0);
  return dot_seq(s, a, b, len);
}

// The four left-side column walks, shared by both routines. `nounit`;
// alpha == nullptr means no scaling (the leaf multiply). Zero tests of the
// op-N cases only for the unblocked routine (zero_test).
template <bool ZeroTest, double (*Dot)(double, const double*, const double*, int64_t)>
void left_cases(bool upper, bool notrans, bool nounit, int64_t m, int64_t n, const double* alpha,
                const double* a, int64_t lda, double* b, int64_t ldb) {
  auto A = [a, lda](int64_t i, int64_t k) { return a[i + k * lda]; };
  for (int64_t j = 0; j < n; ++j) {
    double* const bj = b + j * ldb;
    if (notrans && upper) {
      for (int64_t k = 0; k < m; ++k) {
        const double bk = ld(bj + k);
        if (ZeroTest && bk == 0.0) continue;
        double t = alpha ? *alpha * bk : bk;
        axpy_col(k, t, a + k * lda, bj);
        if (nounit) t = t * A(k, k);
        st(bj + k, t);
      }
    } else if (notrans) {
      for (int64_t k = m - 1; k >= 0; --k) {
        const double bk = ld(bj + k);
        if (ZeroTest && bk == 0.0) continue;
        const double t = alpha ? *alpha * bk : bk;
        st(bj + k, nounit ? t * A(k, k) : t);
        axpy_col(m - 1 - k, t, a + (k + 1) + k * lda, bj + k + 1);
      }
    } else if (upper) {
      for (int64_t i = m - 1; i >= 0; --i) {
        double s = ld(bj + i);
        if (nounit) s = s * A(i, i);
        s = Dot(s, a + i * lda, bj, i);
        st(bj + i, alpha ? *alpha * s : s);
      }
    } else {
      for (int64_t i = 0; i < m; ++i) {
        double s = ld(bj + i);
        if (nounit) s = s * A(i, i);
        s = Dot(s, a + (i + 1) + i * lda, bj + i + 1, m - 1 - i);
        st(bj + i, alpha ? *alpha * s : s);
      }
    }
  }
}

}  // namespace

void dtrmm_unblocked_mc(QVN_DTRXM11_ARGS) {
  const bool lside = LSAME(side, "L") != 0;
  const bool nounit = LSAME(diag, "N") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const int64_t N = *n;
  if (N == 0) return;
  const double al = *alpha;
  const int64_t M = *m, LDB = *ldb;
  if (al == 0.0) {
    if (M > 0)
      for (int64_t j = 0; j < N; ++j) {
        double* const bj = b + j * LDB;
        if (M > 12) {
          std::memset(static_cast<void*>(bj), 0, static_cast<size_t>(M) * sizeof(double));
        } else {
          for (int64_t i = 0; i < M; ++i) st(bj + i, 0.0);
        }
      }
    return;
  }
  const bool notrans = LSAME(transa, "N") != 0;
  if (M <= 0 || N <= 0) return;
  const int64_t LDA = *lda;

  if (lside) {
    left_cases<true, dot_unblocked>(upper, notrans, nounit, M, N, alpha, a, LDA, b, LDB);
    return;
  }
  auto A = [a, LDA](int64_t i, int64_t k) { return a[i + k * LDA]; };
  auto col = [b, LDB](int64_t j) { return b + j * LDB; };
  if (notrans && upper) {
    for (int64_t j = N - 1; j >= 0; --j) {
      scal_col(M, nounit ? al * A(j, j) : al, col(j));
      for (int64_t k = 0; k < j; ++k) axpy_col(M, al * A(k, j), col(k), col(j));
    }
  } else if (notrans) {
    for (int64_t j = 0; j < N; ++j) {
      scal_col(M, nounit ? al * A(j, j) : al, col(j));
      for (int64_t k = j + 1; k < N; ++k) axpy_col(M, al * A(k, j), col(k), col(j));
    }
  } else if (upper) {
    for (int64_t k = 0; k < N; ++k) {
      for (int64_t j = 0; j < k; ++j) axpy_col(M, al * A(j, k), col(k), col(j));
      const double t = nounit ? al * A(k, k) : al;
      if (!(t == 1.0)) scal_col(M, t, col(k));
    }
  } else {
    for (int64_t k = N - 1; k >= 0; --k) {
      for (int64_t j = k + 1; j < N; ++j) axpy_col(M, al * A(j, k), col(k), col(j));
      const double t = nounit ? al * A(k, k) : al;
      if (!(t == 1.0)) scal_col(M, t, col(k));
    }
  }
}

void dtrmm_tri_mul_mc(const char* side, const char* uplo, const char* trans, const char* diag,
                      const int64_t* m, const int64_t* n, const double* a, const int64_t* lda,
                      double* b, const int64_t* ldb, int64_t, int64_t, int64_t, int64_t) {
  (void)side;  // every caller multiplies from the left
  const int64_t N = *n;
  if (N == 0) return;
  const int64_t M = *m;
  if (M <= 0 || N <= 0) return;
  const bool upper = (*uplo & ~0x20) == 'U';
  const bool notrans = (*trans & ~0x20) == 'N';
  const bool nounit = (*diag & ~0x20) == 'N';
  left_cases<false, dot_leaf>(upper, notrans, nounit, M, N, nullptr, a, *lda, b, *ldb);
}

QVN_TARGET_NS_END
