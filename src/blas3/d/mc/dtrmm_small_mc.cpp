// The left-side small-order DTRMM of the mc target: B := alpha*op(A)*B for
// a triangle of order 1 to 8, wholly in registers.
//
// The scaled triangle c (alpha*op(A), rounded once; the stored entries when
// alpha is 1; alpha alone on a unit diagonal) is formed once per call. Each
// new B(i,j) is then one chain over the row's triangle in increasing k,
// c(i,k)*B(k,j) rounded and added one at a time, so the diagonal term opens
// the rows of an upper op(A) and closes those of a lower one. Two columns
// share a vector lane by lane, so a column's bits do not depend on whether
// a block, a pair or the single-column pass handles it.
#include <cstdint>

#include "blas3/d/mc/dtrmm_mc.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace dtrmm_small_impl {
namespace {

using simd::f64x2;

QVN_SIMD_INLINE double vadd(double a, double b) { return a + b; }
QVN_SIMD_INLINE double vmul(double a, double b) { return a * b; }
QVN_SIMD_INLINE f64x2 vadd(f64x2 a, f64x2 b) { return simd::add(a, b); }
QVN_SIMD_INLINE f64x2 vmul(f64x2 a, f64x2 b) { return simd::mul(a, b); }

// New values of one column (or a lane pair of columns) from its old b[].
// Plain: unit diagonal with alpha 1, the diagonal term is b[i] itself.
template <int M, bool Upper, bool Plain, class V>
QVN_SIMD_INLINE void column_values(const V* b, const V (*c)[8], V* out) {
#pragma GCC unroll 8
  for (int i = 0; i < M; ++i) {
    const V own = Plain ? b[i] : vmul(c[i][i], b[i]);
    V s;
    if (Upper) {
      s = own;
#pragma GCC unroll 8
      for (int k = i + 1; k < M; ++k) s = vadd(s, vmul(c[i][k], b[k]));
    } else {
      s = i == 0 ? own : vmul(c[i][0], b[0]);
#pragma GCC unroll 8
      for (int k = 1; k < i; ++k) s = vadd(s, vmul(c[i][k], b[k]));
      if (i > 0) s = vadd(s, own);
    }
    out[i] = s;
  }
}

// The row that equals itself with a unit diagonal and alpha 1.
template <int M, bool Upper>
constexpr int kept_row() { return Upper ? M - 1 : 0; }

template <int M, bool Upper, bool Plain>
QVN_SIMD_INLINE void one_column(double* bj, const double (*c)[8]) {
  double b[M], out[M];
#pragma GCC unroll 8
  for (int k = 0; k < M; ++k) b[k] = bj[k];
  column_values<M, Upper, Plain>(b, c, out);
#pragma GCC unroll 8
  for (int i = 0; i < M; ++i)
    if (!Plain || i != kept_row<M, Upper>()) bj[i] = out[i];
}

template <int M, bool Upper, bool Plain>
QVN_SIMD_INLINE void two_columns(double* bj, int64_t ldb, const f64x2 (*c)[8]) {
  f64x2 b[M], out[M];
#pragma GCC unroll 8
  for (int k = 0; k < M; ++k) b[k] = simd::broadcast_pair<f64x2>(bj[k], bj[k + ldb]);
  column_values<M, Upper, Plain>(b, c, out);
#pragma GCC unroll 8
  for (int i = 0; i < M; ++i) {
    if (Plain && i == kept_row<M, Upper>()) continue;
    double l[2];
    simd::storeu(l, out[i]);
    bj[i] = l[0];
    bj[i + ldb] = l[1];
  }
}

template <int M, bool Upper, bool Plain>
void walk(int64_t N, const double (*c)[8], double* b, int64_t ldb) {
  alignas(16) f64x2 cv[M][8];
  for (int i = 0; i < M; ++i)
    for (int k = 0; k < M; ++k) cv[i][k] = simd::broadcast<f64x2>(c[i][k]);
  int64_t j = 0;
  if (M <= 2) {
    // Blocks of eight columns as four pairs, then pairs (order 2 without
    // the plain diagonal) or single columns.
    for (; j + 8 <= N; j += 8)
      for (int p = 0; p < 8; p += 2) two_columns<M, Upper, Plain>(b + (j + p) * ldb, ldb, cv);
    if (M == 2 && !Plain)
      for (; j + 2 <= N; j += 2) two_columns<M, Upper, Plain>(b + j * ldb, ldb, cv);
  } else {
    for (; j + 2 <= N; j += 2) two_columns<M, Upper, Plain>(b + j * ldb, ldb, cv);
  }
  for (; j < N; ++j) one_column<M, Upper, Plain>(b + j * ldb, c);
}

template <int M, bool Upper>
void small_order(bool notrans, bool nounit, double alpha, int64_t N, const double* a, int64_t lda,
                 double* b, int64_t ldb) {
  const bool one = alpha == 1.0;
  if (M == 1 && !nounit && one) return;  // B stays as it is; A is not read
  if (N <= 0) return;
  double c[M][8];
  for (int i = 0; i < M; ++i)
    for (int k = 0; k < M; ++k) {
      c[i][k] = 0.0;
      if (Upper ? k < i : k > i) continue;
      if (k == i) {
        c[i][i] = nounit ? (one ? a[i + i * lda] : alpha * a[i + i * lda]) : alpha;
        continue;
      }
      const double x = notrans ? a[i + k * lda] : a[k + i * lda];
      c[i][k] = one ? x : alpha * x;
    }
  if (!nounit && one)
    walk<M, Upper, true>(N, c, b, ldb);
  else
    walk<M, Upper, false>(N, c, b, ldb);
}

template <bool Upper>
void by_order(int64_t M, bool notrans, bool nounit, double alpha, int64_t N, const double* a,
              int64_t lda, double* b, int64_t ldb) {
  switch (M) {
    case 1: small_order<1, Upper>(notrans, nounit, alpha, N, a, lda, b, ldb); return;
    case 2: small_order<2, Upper>(notrans, nounit, alpha, N, a, lda, b, ldb); return;
    case 3: small_order<3, Upper>(notrans, nounit, alpha, N, a, lda, b, ldb); return;
    case 4: small_order<4, Upper>(notrans, nounit, alpha, N, a, lda, b, ldb); return;
    case 5: small_order<5, Upper>(notrans, nounit, alpha, N, a, lda, b, ldb); return;
    case 6: small_order<6, Upper>(notrans, nounit, alpha, N, a, lda, b, ldb); return;
    case 7: small_order<7, Upper>(notrans, nounit, alpha, N, a, lda, b, ldb); return;
    case 8: small_order<8, Upper>(notrans, nounit, alpha, N, a, lda, b, ldb); return;
    default: return;
  }
}

}  // namespace
}  // namespace dtrmm_small_impl

void dtrmm_small_mc(const char* side, const char* uplo, const char* transa, const char* diag,
                    const int64_t* m, const int64_t* n, const double* alpha, int64_t lda,
                    const double* a, int64_t ldb, double* b) {
  (void)side;  // entered for side L only
  const int64_t M = *m, N = *n;
  const bool notrans = (*transa & ~0x20) == 'N';
  const bool upper_stored = (*uplo & ~0x20) == 'U';
  const bool nounit = (*diag & ~0x20) == 'N';
  if (M < 1 || M > 8) return;
  // op(A) is upper for (U, N) and (L, T).
  const bool upper = upper_stored == notrans;
  if (N <= 0) return;
  const double al = *alpha;
  if (upper)
    dtrmm_small_impl::by_order<true>(M, notrans, nounit, al, N, a, lda, b, ldb);
  else
    dtrmm_small_impl::by_order<false>(M, notrans, nounit, al, N, a, lda, b, ldb);
}

QVN_TARGET_NS_END
