// The avx target's right-side DTRMM kernels for narrow diagonal blocks:
// B := alpha*B*op(A) for a triangle of order N, with op(A) = A (the _n
// members) or A^T (the _t members) and A upper or lower. N = 1 is a DSCAL;
// N = 2 with a unit diagonal and alpha 1 one DAXPY; N = 2 to 8 run the
// unrolled product (rbody); larger N a column loop whose association
// differs (diagonal term first, see col_loop_n and col_loop_t).
#include <immintrin.h>

#include <type_traits>

#include "blas1/level1_entry.h"
#include "blas3/d/avx/dtrmm_avx_kernels.h"
#include "blas3/d/avx/dtrmm_cols_avx.h"
#include "blas3/d/avx/dtrmm_right_body.h"

QVN_TARGET_NS_BEGIN
namespace {

// One pass over the rows, 16, then 2, then 1 at a time, of f(i, width).
template <class F>
QVN_SIMD_INLINE void rows16_2_1(int64_t m, F f) {
  int64_t i = 0;
  for (; i + 16 <= m; i += 16) f(i, std::integral_constant<int, 16>());
  for (; i + 2 <= m; i += 2) f(i, std::integral_constant<int, 2>());
  for (; i < m; ++i) f(i, std::integral_constant<int, 1>());
}

// y := (y + t1*x1) + t2*x2 (Two) or y := y + t1*x1, over the rows.
template <bool Two>
QVN_SIMD_INLINE void gather_pass(int64_t m, double* y, double t1, const double* x1, double t2,
                                 const double* x2) {
  rows16_2_1(m, [&](int64_t i, auto w) {
    constexpr int R = decltype(w)::value;
    auto s = small_blk::rload<R>(y + i);
    s = small_blk::rmadd(s, small_blk::rload<R>(x1 + i), t1);
    if constexpr (Two) s = small_blk::rmadd(s, small_blk::rload<R>(x2 + i), t2);
    small_blk::rto(y + i, s);
  });
}

// y1 := y1 + t1*x and (Two) y2 := y2 + t2*x, in one pass over x.
template <bool Two>
QVN_SIMD_INLINE void scatter_pass(int64_t m, const double* x, double* y1, double t1, double* y2,
                                  double t2) {
  rows16_2_1(m, [&](int64_t i, auto w) {
    constexpr int R = decltype(w)::value;
    const auto xs = small_blk::rload<R>(x + i);
    small_blk::rto(y1 + i, small_blk::rmadd(small_blk::rload<R>(y1 + i), xs, t1));
    if constexpr (Two) small_blk::rto(y2 + i, small_blk::rmadd(small_blk::rload<R>(y2 + i), xs, t2));
  });
}

// op(A) = A, N >= 9: one column at a time (upper: N-1 down to 0; lower: 0
// up), first its diagonal step, then its off-diagonal sources in ascending
// k, two per pass: B'(i, j) = ((e(j, j)*B(i, j) + e(k1, j)*B(i, k1)) + ...).
template <bool Upper>
void col_loop_n(bool unit, int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                double* b, int64_t ldb) {
  for (int64_t s = 0; s < n; ++s) {
    const int64_t j = Upper ? n - 1 - s : s;
    double* bj = b + j * ldb;
    if (!unit) dcols::col_scal(m, alpha * a[j + j * lda], bj);
    else if (!(alpha == 1.0)) dcols::col_scal(m, alpha, bj);
    const int64_t k0 = Upper ? 0 : j + 1, k1 = Upper ? j : n;
    int64_t k = k0;
    for (; k + 2 <= k1; k += 2)
      gather_pass<true>(m, bj, alpha * a[k + j * lda], b + k * ldb, alpha * a[k + 1 + j * lda],
                        b + (k + 1) * ldb);
    if (k < k1) gather_pass<false>(m, bj, alpha * a[k + j * lda], b + k * ldb, 0.0, nullptr);
  }
}

// op(A) = A^T, N >= 9: each source column first adds its share to the
// columns that need it (two per pass), then is scaled by its diagonal
// factor d unless d is 1: B'(i, j) = ((D + t(j, k1)*B(i, k1)) + ...), D the
// scaled diagonal term.
template <bool Upper>
void col_loop_t(bool unit, int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                double* b, int64_t ldb) {
  for (int64_t s = 0; s < n; ++s) {
    const int64_t j = Upper ? s : n - 1 - s;  // the source column
    const double* bj = b + j * ldb;
    const int64_t t0 = Upper ? 0 : j + 1, t1 = Upper ? j : n;  // its targets
    int64_t k = t0;
    // Upper: t = alpha*A(k, j) for k < j; lower: alpha*A(k, j) for k > j.
    for (; k + 2 <= t1; k += 2)
      scatter_pass<true>(m, bj, b + k * ldb, alpha * a[k + j * lda], b + (k + 1) * ldb,
                         alpha * a[k + 1 + j * lda]);
    if (k < t1) scatter_pass<false>(m, bj, b + k * ldb, alpha * a[k + j * lda], nullptr, 0.0);
    const double d = unit ? alpha : alpha * a[j + j * lda];
    if (!(d == 1.0) && m > 0) dcols::col_scal(m, d, b + j * ldb);
  }
}

template <int N, bool OpUpper, class OpA>
QVN_OUT_OF_LINE void unrolled(bool unit, int64_t m, double alpha, OpA opa, double* b, int64_t ldb) {
  const bool unit_one = unit && alpha == 1.0;
  const rbody::coefs<N> e = rbody::form<N, OpUpper>(opa, unit, alpha);
  if (m <= 0) return;
  constexpr int Big = N == 2 ? 16 : 4;
  if (unit_one)
    rbody::walk<N, OpUpper, true, Big>(e, m, b, ldb);
  else
    rbody::walk<N, OpUpper, false, Big>(e, m, b, ldb);
}

// Trans: op(A) = A^T. Upper: A upper.
template <bool Trans, bool Upper>
void right_small(const char* diag, const int64_t* m_, const int64_t* n_, const double* alpha_,
                 const double* a, const int64_t* lda_, double* b, const int64_t* ldb_) {
  constexpr bool OpUpper = Upper != Trans;
  const bool unit = !(*diag == 'N' || *diag == 'n');
  const int64_t n = *n_, m = *m_, lda = *lda_, ldb = *ldb_;
  static constexpr int64_t inc1 = 1;
  const double alpha = *alpha_;
  auto opa = [&](int k, int j) { return Trans ? a[j + k * lda] : a[k + j * lda]; };
  switch (n) {
    case 1: {
      if (unit && alpha == 1.0) return;
      const double s = unit ? alpha : (alpha == 1.0 ? a[0] : alpha * a[0]);
      dscal_avx(m_, &s, b, &inc1);
      return;
    }
    case 2:
      if (unit && alpha == 1.0) {
        // op(A) upper: column 1 += op(A)(0, 1)*column 0; lower: column 0 +=
        // op(A)(1, 0)*column 1.
        const double t = OpUpper ? opa(0, 1) : opa(1, 0);
        if (OpUpper)
          daxpy_front(m_, &t, b, &inc1, b + ldb, &inc1);
        else
          daxpy_front(m_, &t, b + ldb, &inc1, b, &inc1);
        return;
      }
      return unrolled<2, OpUpper>(unit, m, alpha, opa, b, ldb);
    case 3: return unrolled<3, OpUpper>(unit, m, alpha, opa, b, ldb);
    case 4: return unrolled<4, OpUpper>(unit, m, alpha, opa, b, ldb);
    case 5: return unrolled<5, OpUpper>(unit, m, alpha, opa, b, ldb);
    case 6: return unrolled<6, OpUpper>(unit, m, alpha, opa, b, ldb);
    case 7: return unrolled<7, OpUpper>(unit, m, alpha, opa, b, ldb);
    case 8: return unrolled<8, OpUpper>(unit, m, alpha, opa, b, ldb);
    default:
      if (n < 1) return;
      if (Trans)
        col_loop_t<Upper>(unit, m, n, alpha, a, lda, b, ldb);
      else
        col_loop_n<Upper>(unit, m, n, alpha, a, lda, b, ldb);
  }
}

}  // namespace

#define QVN_RSMALL_ARGS                                                                       \
  const char *diag, const int64_t *m, const int64_t *n, const double *alpha, const double *a,  \
      const int64_t *lda, double *b, const int64_t *ldb
void dtrmm_right_small_upper_n_avx(QVN_RSMALL_ARGS) {
  right_small<false, true>(diag, m, n, alpha, a, lda, b, ldb);
}
void dtrmm_right_small_lower_n_avx(QVN_RSMALL_ARGS) {
  right_small<false, false>(diag, m, n, alpha, a, lda, b, ldb);
}
void dtrmm_right_small_upper_t_avx(QVN_RSMALL_ARGS) {
  right_small<true, true>(diag, m, n, alpha, a, lda, b, ldb);
}
void dtrmm_right_small_lower_t_avx(QVN_RSMALL_ARGS) {
  right_small<true, false>(diag, m, n, alpha, a, lda, b, ldb);
}
#undef QVN_RSMALL_ARGS

void dtrmm_right_small_select_avx(const char* upper, const char* notrans, const char*,
                                  const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb) {
  if (*upper) {
    if (*notrans) return dtrmm_right_small_upper_n_avx(diag, m, n, alpha, a, lda, b, ldb);
    return dtrmm_right_small_upper_t_avx(diag, m, n, alpha, a, lda, b, ldb);
  }
  if (*notrans) return dtrmm_right_small_lower_n_avx(diag, m, n, alpha, a, lda, b, ldb);
  dtrmm_right_small_lower_t_avx(diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
