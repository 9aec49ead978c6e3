// Left-side DTRMM for a triangle of order 1 to 8, in registers:
// B := alpha*op(A)*B with the coefficients read and scaled by alpha once
// (taken as stored when alpha is exactly 1), the columns of B in pairs (the
// same row of two columns in one register) and a last odd column alone.
//
// Row i of a column is the sum of its terms in ascending k, each term
// a'(i,k)*B(k,j) rounded before it is added: op(A) upper, k = i .. M-1 (the
// diagonal first); lower, k = 0 .. i (the diagonal last). The diagonal term
// is d(i)*B(i,j), or B(i,j) itself with a unit diagonal and alpha 1, when
// the row whose only term is the diagonal is not written at all. Every new
// value of a column is formed from the values it held on entry.
#include "blas3/d/mc3/dtrmm_mc3.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

template <int M>
void small_left(bool op_upper, bool trans, bool nonunit, int64_t N, double al, const double* a,
                int64_t lda, double* b, int64_t ldb) {
  const bool a1 = al == 1.0;
  const bool has_d = nonunit || !a1;
  double cf[M][M] = {};
  for (int i = 0; i < M; ++i) {
    const int lo = op_upper ? i : 0, hi = op_upper ? M - 1 : i;
    for (int k = lo; k <= hi; ++k) {
      if (k == i) {
        cf[i][i] = nonunit ? (a1 ? a[i + i * lda] : a[i + i * lda] * al) : al;
      } else {
        const double v = trans ? a[k + i * lda] : a[i + k * lda];
        cf[i][k] = a1 ? v : v * al;
      }
    }
  }
  auto row_range = [op_upper](int i, int& lo, int& hi) {
    lo = op_upper ? i : 0;
    hi = op_upper ? M - 1 : i;
  };
  int64_t j = 0;
  for (; j + 2 <= N; j += 2) {
    double* c0 = b + j * ldb;
    double* c1 = c0 + ldb;
    f64x2 x[M], out[M];
    for (int k = 0; k < M; ++k) x[k] = simd::broadcast_pair<f64x2>(c0[k], c1[k]);
    for (int i = 0; i < M; ++i) {
      int lo, hi;
      row_range(i, lo, hi);
      for (int k = lo; k <= hi; ++k) {
        const f64x2 t = (k == i && !has_d) ? x[i] : simd::mul(simd::broadcast<f64x2>(cf[i][k]), x[k]);
        out[i] = k == lo ? t : simd::add(out[i], t);
      }
    }
    for (int i = 0; i < M; ++i) {
      int lo, hi;
      row_range(i, lo, hi);
      if (!has_d && lo == hi) continue;
      double v[2];
      simd::to_lanes(v, out[i]);
      c0[i] = v[0];
      c1[i] = v[1];
    }
  }
  if (j < N) {
    double* c0 = b + j * ldb;
    double x[M], out[M];
    for (int k = 0; k < M; ++k) x[k] = c0[k];
    for (int i = 0; i < M; ++i) {
      int lo, hi;
      row_range(i, lo, hi);
      for (int k = lo; k <= hi; ++k) {
        const double t = (k == i && !has_d) ? x[i] : cf[i][k] * x[k];
        out[i] = k == lo ? t : out[i] + t;
      }
    }
    for (int i = 0; i < M; ++i) {
      int lo, hi;
      row_range(i, lo, hi);
      if (!has_d && lo == hi) continue;
      c0[i] = out[i];
    }
  }
}

}  // namespace

void dtrmm_small_mc3(const char* side, const char* uplo, const char* transa, const char* diag,
                     const int64_t* m, const int64_t* n, const double* alpha, int64_t lda,
                     const double* a, int64_t ldb, double* b) {
  // Only the left side has a body; the caller never passes another.
  if ((*side & ~0x20) != 'L') return;
  const char t = *transa;
  const bool plain = (t & ~0x20) == 'N';
  const bool lower_stored = (*uplo & ~0x20) == 'L';
  const bool op_upper = plain ? !lower_stored : lower_stored;
  const bool nonunit = (*diag & ~0x20) == 'N';
  const int64_t M = *m, N = *n;
  const double al = *alpha;
  switch (M) {
    case 1: {
      if (!nonunit && al == 1.0) return;
      const double d = nonunit ? (al == 1.0 ? a[0] : a[0] * al) : al;
      for (int64_t j = 0; j < N; ++j) b[j * ldb] = d * b[j * ldb];
      return;
    }
    case 2: return small_left<2>(op_upper, !plain, nonunit, N, al, a, lda, b, ldb);
    case 3: return small_left<3>(op_upper, !plain, nonunit, N, al, a, lda, b, ldb);
    case 4: return small_left<4>(op_upper, !plain, nonunit, N, al, a, lda, b, ldb);
    case 5: return small_left<5>(op_upper, !plain, nonunit, N, al, a, lda, b, ldb);
    case 6: return small_left<6>(op_upper, !plain, nonunit, N, al, a, lda, b, ldb);
    case 7: return small_left<7>(op_upper, !plain, nonunit, N, al, a, lda, b, ldb);
    case 8: return small_left<8>(op_upper, !plain, nonunit, N, al, a, lda, b, ldb);
    default: return;
  }
}

QVN_TARGET_NS_END
