// The right-side small-order kernels of the mc DTRMM: B := alpha*B*op(A)
// for a triangle of order 1 to 8, one member per case.
//
// Every new element of a row comes from the old values of the same row, so
// rows are independent: the weights (A's entries times alpha, rounded once)
// are formed before the first row, and each row is one chain of products
// added one at a time. In the members whose new column j takes old columns
// 0..j (upper_n, lower_t) the diagonal term comes last; in the others
// (lower_n, upper_t), which take columns j..N-1, it comes first. Two rows go
// through one two-lane step with the same per-lane operations, so which
// path a row takes never changes its bits.
//
// The two-row steps rest on one reference column being 16-byte aligned
// after a head of at most one row; with an odd ldb the columns of the other
// parity are then 8 bytes off and are moved in two halves.
#include <cstdint>
#include <cstring>

#include "blas1/level1.h"
#include "blas1/level1_entry.h"
#include "blas3/d/mc/dtrmm_mc.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace dtrmm_right_small_impl {
namespace {

using simd::f64x2;

enum class rcase { upper_n, lower_n, upper_t, lower_t };

// Forward members: column j from columns 0..j, diagonal last.
constexpr bool forward(rcase c) { return c == rcase::upper_n || c == rcase::lower_t; }
// Offset of the entry of A that weighs old column k in new column j.
constexpr int64_t weight_at(rcase c, int64_t k, int64_t j, int64_t lda) {
  return (c == rcase::upper_n || c == rcase::lower_n) ? k + j * lda : j + k * lda;
}

QVN_SIMD_INLINE double vadd(double a, double b) { return a + b; }
QVN_SIMD_INLINE double vmul(double a, double b) { return a * b; }
QVN_SIMD_INLINE f64x2 vadd(f64x2 a, f64x2 b) { return simd::add(a, b); }
QVN_SIMD_INLINE f64x2 vmul(f64x2 a, f64x2 b) { return simd::mul(a, b); }

// New values of one row (or a lane pair of rows) from its old values b[].
// w[j][k]: the weight of column k in column j; with Plain the own term is
// b[j] itself and the column that equals itself is not produced.
template <rcase C, int N, bool Plain, class V>
QVN_SIMD_INLINE void row_values(const V* b, const V (*w)[8], V* out) {
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) {
    if (forward(C)) {
      V s = (j == 0 && Plain) ? b[0] : vmul(b[0], w[j][0]);
#pragma GCC unroll 8
      for (int k = 1; k < j; ++k) s = vadd(s, vmul(b[k], w[j][k]));
      if (j > 0) s = vadd(s, Plain ? b[j] : vmul(b[j], w[j][j]));
      out[j] = s;
    } else {
      V s = Plain ? b[j] : vmul(w[j][j], b[j]);
#pragma GCC unroll 8
      for (int k = j + 1; k < N; ++k) s = vadd(s, vmul(w[j][k], b[k]));
      out[j] = s;
    }
  }
}

// The column that keeps its values with a unit diagonal and alpha 1.
template <rcase C, int N>
constexpr int kept_column() { return forward(C) ? 0 : N - 1; }

inline double ld(const double* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void st(double* p, double v) { std::memcpy(p, &v, sizeof v); }

template <rcase C, int N, bool Plain>
QVN_SIMD_INLINE void one_row(double* bi, int64_t ldb, const double (*w)[8]) {
  double b[N], out[N];
#pragma GCC unroll 8
  for (int k = 0; k < N; ++k) b[k] = ld(bi + k * ldb);
  row_values<C, N, Plain>(b, w, out);
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
    if (!Plain || j != kept_column<C, N>()) st(bi + j * ldb, out[j]);
}

// Rows i and i+1; column j aligned when aligned[j].
template <rcase C, int N, bool Plain>
QVN_SIMD_INLINE void two_rows(double* bi, int64_t ldb, const f64x2 (*w)[8], const bool* aligned) {
  f64x2 b[N], out[N];
#pragma GCC unroll 8
  for (int k = 0; k < N; ++k)
    b[k] = aligned[k] ? simd::load<f64x2>(bi + k * ldb) : simd::loadu<f64x2>(bi + k * ldb);
  row_values<C, N, Plain>(b, w, out);
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) {
    if (Plain && j == kept_column<C, N>()) continue;
    if (aligned[j])
      simd::store(bi + j * ldb, out[j]);
    else
      simd::storeu(bi + j * ldb, out[j]);
  }
}

template <rcase C, int N, bool Plain>
void rows(int64_t M, const double (*w)[8], double* b, int64_t ldb) {
  // The reference column: the last one, or with the own term plain in the
  // backward members (whose last column is never stored) the highest even
  // column below it.
  constexpr int ref_col = (Plain && !forward(C)) ? ((N - 2) & ~1) : N - 1;
  constexpr int64_t step = N == 2 ? 8 : 2;
  const uintptr_t p = reinterpret_cast<uintptr_t>(b + ref_col * ldb);
  int64_t i = 0;
  if (M >= step && (p & 7u) == 0) {
    const int64_t head = (p & 15u) == 0 ? 0 : 1;
    if (M >= head + step) {
      if (head) one_row<C, N, Plain>(b, ldb, w);
      alignas(16) f64x2 wv[N][8];
      for (int j = 0; j < N; ++j)
        for (int k = 0; k < N; ++k) wv[j][k] = simd::broadcast<f64x2>(w[j][k]);
      bool aligned[N];
      for (int j = 0; j < N; ++j) aligned[j] = ((j - ref_col) * ldb) % 2 == 0;
      i = head;
      const int64_t e = M - (M - head) % step;
      for (; i < e; i += 2) two_rows<C, N, Plain>(b + i, ldb, wv, aligned);
      if (N == 2) {
        // Pairs after the eight-row steps take column 0 in halves.
        bool halves[N];
        for (int j = 0; j < N; ++j) halves[j] = j != 0 && aligned[j];
        for (; i + 2 <= M; i += 2) two_rows<C, N, Plain>(b + i, ldb, wv, halves);
      }
    }
  }
  for (; i < M; ++i) one_row<C, N, Plain>(b + i, ldb, w);
}

template <rcase C, int N>
void fixed_order(bool nounit, int64_t M, double alpha, const double* a, int64_t lda, double* b,
                 int64_t ldb) {
  const bool one = alpha == 1.0;
  double w[N][8];
  for (int j = 0; j < N; ++j)
    for (int k = 0; k < N; ++k) {
      const bool used = forward(C) ? k <= j : k >= j;
      if (!used) {
        w[j][k] = 0.0;
        continue;
      }
      if (k == j && !nounit) {
        w[j][k] = alpha;  // the own term alpha*b_j; unused when alpha is 1
        continue;
      }
      const double x = a[weight_at(C, k, j, lda)];
      w[j][k] = one ? x : x * alpha;
    }
  if (M <= 0) return;
  if (!nounit && one)
    rows<C, N, true>(M, w, b, ldb);
  else
    rows<C, N, false>(M, w, b, ldb);
}

template <rcase C>
void right_small(const char* diag, const int64_t* m, const int64_t* n, const double* alpha,
                 const double* a, const int64_t* lda, double* b, const int64_t* ldb) {
  const bool nounit = (*diag & ~0x20) == 'N';
  const int64_t N = *n;
  if (N <= 0) return;
  static const int64_t inc = 1;
  const int64_t M = *m, LDA = *lda, LDB = *ldb;
  if (N == 1) {
    if (nounit) {
      const double factor = *alpha == 1.0 ? a[0] : a[0] * *alpha;
      mc::dscal_mc(m, &factor, b, &inc);
    } else if (!(*alpha == 1.0)) {
      const double factor = *alpha;
      mc::dscal_mc(m, &factor, b, &inc);
    }
    return;
  }
  if (N == 2 && !nounit && *alpha == 1.0) {
    const double wgt = forward(C) ? a[weight_at(C, 0, 1, LDA)] : a[weight_at(C, 1, 0, LDA)];
    double* const x = forward(C) ? b : b + LDB;
    double* const y = forward(C) ? b + LDB : b;
    daxpy_front(m, &wgt, x, &inc, y, &inc);
    return;
  }
  const double al = *alpha;
  switch (N) {
    case 2: fixed_order<C, 2>(nounit, M, al, a, LDA, b, LDB); return;
    case 3: fixed_order<C, 3>(nounit, M, al, a, LDA, b, LDB); return;
    case 4: fixed_order<C, 4>(nounit, M, al, a, LDA, b, LDB); return;
    case 5: fixed_order<C, 5>(nounit, M, al, a, LDA, b, LDB); return;
    case 6: fixed_order<C, 6>(nounit, M, al, a, LDA, b, LDB); return;
    case 7: fixed_order<C, 7>(nounit, M, al, a, LDA, b, LDB); return;
    case 8: fixed_order<C, 8>(nounit, M, al, a, LDA, b, LDB); return;
    default: {
      // No caller passes a larger order; take the plain loops rather than
      // leave B unchanged.
      static const char side = 'R';
      const char uplo = (C == rcase::upper_n || C == rcase::upper_t) ? 'U' : 'L';
      const char trans = (C == rcase::upper_n || C == rcase::lower_n) ? 'N' : 'T';
      dtrmm_unblocked_mc(&side, &uplo, &trans, diag, m, n, alpha, a, lda, b, ldb);
    }
  }
}

}  // namespace
}  // namespace dtrmm_right_small_impl

void dtrmm_right_small_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb) {
  dtrmm_right_small_impl::right_small<dtrmm_right_small_impl::rcase::upper_n>(diag, m, n, alpha, a,
                                                                              lda, b, ldb);
}
void dtrmm_right_small_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb) {
  dtrmm_right_small_impl::right_small<dtrmm_right_small_impl::rcase::lower_n>(diag, m, n, alpha, a,
                                                                              lda, b, ldb);
}
void dtrmm_right_small_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb) {
  dtrmm_right_small_impl::right_small<dtrmm_right_small_impl::rcase::upper_t>(diag, m, n, alpha, a,
                                                                              lda, b, ldb);
}
void dtrmm_right_small_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb) {
  dtrmm_right_small_impl::right_small<dtrmm_right_small_impl::rcase::lower_t>(diag, m, n, alpha, a,
                                                                              lda, b, ldb);
}

QVN_TARGET_NS_END
