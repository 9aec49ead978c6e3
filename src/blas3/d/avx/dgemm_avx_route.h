// The decisions of the avx target's DGEMM: which road a call takes (the
// unpacked kernels, the small-K kernels, a beta pass, or the blocked driver
// over the kernel object), and the selector that picks one unpacked kernel.
// The small-K selector is the one the mc3 and mc targets use
// (dgemm_small_k_select in kobj_variant_road.h).
//
// Written as templates over the routines they call, so the whole routing
// table can be exercised with stand-ins; the avx files instantiate them
// with the real kernels. Everything lives in member functions of class
// templates: an instantiation is named after its callee types, so objects
// of different targets never share a symbol.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"
#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/kernel_table.h"
#include "blas3/framework/kobj_variant_road.h"

namespace qvn {

// K provides the twelve unpacked kernels as static functions with the
// thirteen GEMM arguments: nn, nt, tn, tt, nn_m6k6, nn_beta0, nt_beta0,
// tn_beta0, tt_beta0, nn_m6k6_beta0, nn_m9k9_beta0, nn_m12k12_beta0.
template <class K>
struct dgemm_nopack_select_plan {
  static void run(QVN_GEMM_PARAMS(double)) {
    const bool na = l3::letter_is_n(transa), nb = l3::letter_is_n(transb);
    const bool zero = *beta == 0.0;
    // The square shapes of N, N have kernels of their own.
    if (na && nb) {
      if (zero) {
        if (*m == 12 && *k == 12) return K::nn_m12k12_beta0(QVN_GEMM_FWD);
        if (*m == 9 && *k == 9) return K::nn_m9k9_beta0(QVN_GEMM_FWD);
        if (*m == 6 && *k == 6) return K::nn_m6k6_beta0(QVN_GEMM_FWD);
      } else if (*m == 6 && *k == 6) {
        return K::nn_m6k6(QVN_GEMM_FWD);
      }
    }
    // [transposition pair][beta class (any, zero)]
    static constexpr kernel_table<gemm_sig<double>, 4, 2> table = {{
        {{K::nn}, {K::nn_beta0}},
        {{K::nt}, {K::nt_beta0}},
        {{K::tn}, {K::tn_beta0}},
        {{K::tt}, {K::tt_beta0}},
    }};
    l3::kernel_at(table, l3::pair_index(transa, transb, false), zero ? l3::beta_zero : l3::beta_any)(
        QVN_GEMM_FWD);
  }
};

// R provides the callees of the avx DGEMM as static functions:
//   nopack_select, small_k_select, nopack (the thirteen GEMM arguments;
//   small_k_select is dgemm_small_k_select over the target's kernels);
//   beta(m, n, beta, c, ldc);
//   clear(object), init(object);
//   strategy(thirteen GEMM arguments, object) -> strategy code;
//   blocked(thirteen GEMM arguments, strategy, object).
// The object's blocking slot is called through the object.
template <class R>
struct dgemm_avx_plan {
  static void run(QVN_GEMM_PARAMS(double)) {
    const int64_t mm = *m, nn = *n, kk = *k;
    if (mm <= 0 || nn <= 0) return;
    if (mm == kk && (mm == 9 || mm == 12) && *beta == 0.0)
      return R::nopack_select(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
    if (kk <= 128 && !(*alpha == 0.0)) {
      const int64_t q = mm * nn / (mm + nn);
      if (q <= 9) {
        if (mm <= 70 || (nn <= 3 && kk <= 3))
          return R::nopack_select(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
        return object_path(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
      }
      if (kk <= 6) {
        if (mm > 40 || nn > 40)
          return object_path(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
        if (l3::letter_is_n(transa) || !l3::letter_is_n(transb))
          return R::nopack_select(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
        // T, N falls through to the small-K test.
      }
    }
    if (mm <= 10 && nn <= 10 && kk >= 1 && kk <= 10 && *beta == 1.0)
      return R::small_k_select(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
    object_path(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  }

  // The kernel-object road. The callees below it see a local beta: 1.0 once
  // C has been scaled here, else the caller's 0.0 (or 1.0).
  static void object_path(QVN_GEMM_PARAMS(double)) {
    l3_kobj<double> obj{};
    R::clear(&obj);
    R::init(&obj);
    double lbeta = *beta;
    if (!(lbeta == 1.0) && !(lbeta == 0.0)) {
      R::beta(m, n, beta, c, ldc);
      lbeta = 1.0;
    }
    if (*alpha == 0.0) {
      if (!(lbeta == 1.0)) R::beta(m, n, &lbeta, c, ldc);
      return;
    }
    if (*m < obj.mr || *n < obj.nr || *k < obj.kr)
      return R::nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, &lbeta, c, ldc);
    obj.blocking(m, n, k, &obj);
    const int32_t s = R::strategy(transa, transb, m, n, k, alpha, a, lda, b, ldb, &lbeta, c, ldc, &obj);
    R::blocked(transa, transb, m, n, k, alpha, a, lda, b, ldb, &lbeta, c, ldc, s, &obj);
  }
};


}  // namespace qvn
