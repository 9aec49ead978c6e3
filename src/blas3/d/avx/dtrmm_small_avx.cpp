// The avx target's in-register DTRMM for a triangle of order at most 10:
// B := alpha*op(A)*B (left, order m) or alpha*B*op(A) (right, order n),
// with the triangle's entries, alpha folded in, formed once per call and B
// swept in blocks held in registers (rbody).
//
// Left side: B'(i, j) = chain over ascending k of e(i, k)*B(k, j), k from i
// to m-1 (op(A) upper) or 0 to i (lower); column blocks of four gather one
// row of four columns into a vector. Right side: the same over the rows of
// B, B'(i, j) = chain over ascending k of c(k, j)*B(i, k). In both, a unit
// diagonal with alpha 1 takes the diagonal term unmultiplied and leaves
// the row (column) that only it feeds untouched.
#include <immintrin.h>

#include <cstring>
#include <type_traits>

#include "blas3/d/avx/dtrmm_avx_kernels.h"
#include "blas3/d/avx/dtrmm_cols_avx.h"
#include "blas3/d/avx/dtrmm_right_body.h"

QVN_TARGET_NS_BEGIN
namespace {

QVN_SIMD_INLINE bool is(const char* c, char up) { return (*c & ~0x20) == up; }

// Left side of order N: op(A)(i, k) = opa(i, k); OpUpper for op(A). Seen
// transposed, row i of B is operand "column" i with its lanes along the
// columns of B, and e(i, k) sits at c[k][i] of a triangle of the other kind.
template <int N, bool OpUpper, class OpA>
QVN_OUT_OF_LINE void left(bool unit, double alpha, OpA opa, int64_t n, double* b, int64_t ldb) {
  constexpr bool T = !OpUpper;
  const rbody::coefs<N> e =
      rbody::form<N, T>([&](int k, int i) { return opa(i, k); }, unit, alpha);
  if (n < 1) return;
  if (unit && alpha == 1.0) {
    if constexpr (N == 1) return;  // B neither read nor written
    else if constexpr (N == 2) rbody::walk<N, T, true, 8, true>(e, n, b, 1, ldb);
    else rbody::walk<N, T, true, 4, true>(e, n, b, 1, ldb);
  } else {
    if constexpr (N == 1) rbody::walk<N, T, false, 8, true>(e, n, b, 1, ldb);
    else if constexpr (N == 2) rbody::walk<N, T, false, 16, true>(e, n, b, 1, ldb);
    else rbody::walk<N, T, false, 4, true>(e, n, b, 1, ldb);
  }
}

// Right side of order N: op(A)(k, j) = opa(k, j).
template <int N, bool OpUpper, class OpA>
QVN_OUT_OF_LINE void right(bool unit, double alpha, OpA opa, int64_t m, double* b, int64_t ldb) {
  const rbody::coefs<N> e = rbody::form<N, OpUpper>(opa, unit, alpha);
  if (m < 1) return;
  if (unit && alpha == 1.0) {
    if constexpr (N == 1) return;
    else if constexpr (N == 2) rbody::walk<N, OpUpper, true, 16>(e, m, b, ldb);
    else rbody::walk<N, OpUpper, true, 4>(e, m, b, ldb);
  } else {
    if constexpr (N == 1) rbody::walk<N, OpUpper, false, 16>(e, m, b, ldb);
    else if constexpr (N == 2) rbody::walk<N, OpUpper, false, 16>(e, m, b, ldb);
    else rbody::walk<N, OpUpper, false, 4>(e, m, b, ldb);
  }
}

template <bool Left, bool OpUpper, class OpA>
QVN_SIMD_INLINE void by_order(int64_t order, int64_t other, bool unit, double alpha, OpA opa,
                              double* b, int64_t ldb) {
  auto go = [&](auto nn) {
    constexpr int N = decltype(nn)::value;
    if constexpr (Left) left<N, OpUpper>(unit, alpha, opa, other, b, ldb);
    else right<N, OpUpper>(unit, alpha, opa, other, b, ldb);
  };
  switch (order) {
    case 1: return go(std::integral_constant<int, 1>());
    case 2: return go(std::integral_constant<int, 2>());
    case 3: return go(std::integral_constant<int, 3>());
    case 4: return go(std::integral_constant<int, 4>());
    case 5: return go(std::integral_constant<int, 5>());
    case 6: return go(std::integral_constant<int, 6>());
    case 7: return go(std::integral_constant<int, 7>());
    case 8: return go(std::integral_constant<int, 8>());
    case 9: return go(std::integral_constant<int, 9>());
    case 10: return go(std::integral_constant<int, 10>());
    default: return;  // orders outside 1 .. 10 leave B unchanged
  }
}

}  // namespace

void dtrmm_small_avx(const char* side, const char* uplo, const char* transa, const char* diag,
                     const int64_t* m_, const int64_t* n_, const double* alpha_, int64_t lda,
                     const double* a, int64_t ldb, double* b) {
  // op(A) lower exactly for N with L, or T/C with U; upper otherwise.
  const bool tn = is(transa, 'N'), tt = is(transa, 'T') || is(transa, 'C');
  const bool op_lower = (tn && is(uplo, 'L')) || (tt && is(uplo, 'U'));
  const int64_t m = *m_, n = *n_;
  const double alpha = *alpha_;
  if (alpha == 0.0) {
    if (m >= 1)
      for (int64_t j = 0; j < n; ++j) dcols::col_zero(m, b + j * ldb);
    return;
  }
  // Any diag letter other than N counts as unit.
  const bool unit = !is(diag, 'N');
  if (is(side, 'L')) {
    auto opa = [&](int64_t i, int64_t k) { return tn ? a[i + k * lda] : a[k + i * lda]; };
    if (op_lower) by_order<true, false>(m, n, unit, alpha, opa, b, ldb);
    else by_order<true, true>(m, n, unit, alpha, opa, b, ldb);
  } else {
    auto opa = [&](int64_t k, int64_t j) { return tn ? a[k + j * lda] : a[j + k * lda]; };
    if (op_lower) by_order<false, false>(n, m, unit, alpha, opa, b, ldb);
    else by_order<false, true>(n, m, unit, alpha, opa, b, ldb);
  }
}

QVN_TARGET_NS_END
