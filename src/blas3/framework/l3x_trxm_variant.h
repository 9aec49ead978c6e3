// The TRSM and TRMM variants of the avx2, avx512 and avx512_tkr targets,
// every precision:
// a shortcut for small triangles where the target has one, else the level-3
// records, alpha applied to B through the `scale` slot (B := 0 for alpha 0,
// and A is then not read), and the `driver` slot the set-up chose for the
// side and triangle. A template over the target policy T, which adds
// `trsm_shortcut` (the eleven-argument solver of small or well-aligned
// orders, or null) and `trmm_small` (the in-register small TRMM, or null).
#pragma once

#include <cstdint>

#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3x_gemm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

// The triangle's descriptor: order x order, the transposition flags and
// address rule of its letter, its triangle and diagonal bits; elements of
// the width of R (pairs of R when Complex).
template <class R, bool Complex = false>
static inline l3_matrix triangle_operand(const R* a, int64_t order, int64_t lda, const char* uplo,
                                         const char* diag, const char* transa) {
  constexpr int64_t width = static_cast<int64_t>(sizeof(R)) * (Complex ? 2 : 1);
  l3_matrix d = l3_operand(const_cast<R*>(a), order, order, lda, width, transa);
  const int32_t u = l3_uplo_code(uplo), g = l3_diag_code(diag);
  if (u == l3_uplo_upper) d.flags |= l3_flag_upper;
  if (u == l3_uplo_lower) d.flags |= l3_flag_lower;
  if (g == l3_diag_unit) d.flags |= l3_flag_unit;
  if (g == l3_diag_nonunit) d.flags |= l3_flag_nonunit;
  return d;
}

template <class T, bool Trsm>
void trxm_variant(const char* side, const char* uplo, const char* transa, const char* diag,
                  const int64_t* m, const int64_t* n, const R_of<T>* alpha, const R_of<T>* a,
                  const int64_t* lda, R_of<T>* b, const int64_t* ldb) {
  using E = E_of<T>;
  if (*m < 1 || *n < 1) return;
  if constexpr (Trsm) {
    if (T::trsm_shortcut != nullptr) {
      const int64_t order = (*side & ~0x20) == 'L' ? *m : *n;
      if (order <= 12 || (order % 4 == 0 && order <= 88)) {
        T::trsm_shortcut(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
        return;
      }
    }
  }
  problem_of<T> p;
  l3_problem_fill<E>(&p, Trsm ? l3_op_trsm : l3_op_trmm, side, uplo, diag, transa, nullptr, alpha,
                     nullptr);
  if constexpr (!Trsm) {
    if (T::trmm_small != nullptr && ((p.side == l3_side_left && *m <= 10) ||
                                     (p.side == l3_side_right && *n <= 10))) {
      T::trmm_small(side, uplo, transa, diag, m, n, alpha, *lda, a, *ldb, b);
      return;
    }
  }
  l3_matrix A = triangle_operand<R_of<T>, E::complex>(a, p.side == l3_side_left ? *m : *n, *lda,
                                                      uplo, diag, transa);
  l3_matrix B = l3_operand(b, *m, *n, *ldb, E::width, nullptr);
  set_of<T> set;
  params_init<T>(&set.params);
  setup<T>(&p, &A, &B, nullptr, &set.params, &set);
  if (!is_one<E>(p.alpha)) {
    set.scale(&B, p.alpha);
    if (is_zero<E>(p.alpha)) return;
    l3::store_scalar<E>(p.alpha, l3::one_scalar<E>());
  }
  set.driver(&p, &A, &B, nullptr, nullptr, &set);
}

}  // namespace l3x
QVN_TARGET_NS_END
