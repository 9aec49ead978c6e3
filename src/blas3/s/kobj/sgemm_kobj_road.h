// The road of one SGEMM call on the avx, mc3 and mc targets, and the
// small-shape selectors, as templates over the routines a call is handed
// to. Each target's variant file instantiates them with a policy type of
// its own namespace (so no two targets share a symbol); the tests run them
// over recording stand-ins.
//
// mc3 and mc: sgemm_kobj_road is the framework's kernel-object road
// (blas3/framework/kobj_variant_road.h) in single precision: small-K road
// first (m, n <= 10, 1 <= k <= 10, beta exactly 1, whatever alpha), then a
// cleared and filled object, C scaled by any beta but 1, return on alpha 0,
// the unpacked kernel below the object's register units, the blocked driver
// otherwise.
//
// avx: sgemm_avx_road differs in three points. A non-zero alpha first meets
// the fixed-shape rule (with L = 50 for A as stored, 30 otherwise: m, n <= L
// and k <= 128; or m, k <= 7; or n, k <= 4), whose shapes go to the
// fixed-shape selector; the small-K test comes after it. On the object road
// a zero beta is left to the kernels (C is scaled only for a beta other than
// 0 and 1), so alpha 0 then clears C. The strategy is always 2.
//
// Policy P of sgemm_avx_road (static members):
//   fixed6_select, small_k_select, nopack     the thirteen GEMM arguments
//   beta(m, n, beta, c, ldc)
//   clear(obj), init(obj)
//   blocked(13 GEMM arguments, strategy, obj)
// Policy P of sgemm_kobj_road: the framework's (small_k[10], beta, clear,
// init, nopack, strategy, blocked).
#pragma once

#include <cstdint>

#include "blas3/framework/kernel_table.h"
#include "blas3/framework/kobj_variant_road.h"
#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_util.h"
#include "blas3/s/kobj/sl3_kobj.h"

namespace qvn {

template <class P>
void sgemm_small_k_select(QVN_GEMM_PARAMS(float)) {
  gemm_small_k_select<s_elem, P>(QVN_GEMM_FWD);
}

template <class P>
void sgemm_kobj_road(QVN_GEMM_PARAMS(float)) {
  gemm_kobj_road<s_elem, P>(QVN_GEMM_FWD);
}

// The fixed-shape rule of the avx road (alpha already known non-zero).
static inline bool sgemm_avx_fixed_shape(const char* transa, int64_t m, int64_t n, int64_t k) {
  const int64_t l = l3::letter_is_n(transa) ? 50 : 30;
  return (m <= l && n <= l && k <= 128) || (m <= 7 && k <= 7) || (n <= 4 && k <= 4);
}

template <class P>
void sgemm_avx_road(QVN_GEMM_PARAMS(float)) {
  const int64_t M = *m, N = *n, K = *k;
  if (M <= 0 || N <= 0) return;
  const bool alpha_zero = *alpha == 0.0f;
  if (!alpha_zero && sgemm_avx_fixed_shape(transa, M, N, K)) {
    P::fixed6_select(QVN_GEMM_FWD);
    return;
  }
  if (M <= 10 && N <= 10 && K >= 1 && K <= 10 && *beta == 1.0f) {
    P::small_k_select(QVN_GEMM_FWD);
    return;
  }
  skobj obj;
  P::clear(&obj);
  P::init(&obj);
  // Ordered compares: a NaN beta is neither 0 nor 1 and scales C.
  float eff_beta = *beta;
  if (!(eff_beta == 1.0f) && !(eff_beta == 0.0f)) {
    P::beta(m, n, beta, c, ldc);
    eff_beta = 1.0f;
  }
  if (alpha_zero) {
    if (!(eff_beta == 1.0f)) P::beta(m, n, &eff_beta, c, ldc);  // beta 0: a zero fill
    return;
  }
  if (M < obj.mr || N < obj.nr || K < obj.kr) {
    P::nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, &eff_beta, c, ldc);
    return;
  }
  obj.blocking(m, n, k, &obj);
  P::blocked(transa, transb, m, n, k, alpha, a, lda, b, ldb, &eff_beta, c, ldc,
             strategy_nkm_pack_ab, &obj);
}

// The fixed-shape selector of the avx target. K provides the ten kernels
// as static functions of the thirteen GEMM arguments: nn, nt, tn, tt,
// nn_m6k6 and nn_beta0, nt_beta0, tn_beta0, tt_beta0, nn_m6k6_beta0. Beta
// is tested first (ordered: -0.0 is zero, a NaN is not), then the letters
// (bit 0x20 cleared, any letter but N transposed), then, for N, N only,
// m = 6 and k = 6; n is never tested.
template <class K>
void sgemm_fixed6_select(QVN_GEMM_PARAMS(float)) {
  const bool zero = *beta == 0.0f;
  const bool na = l3::letter_is_n(transa), nb = l3::letter_is_n(transb);
  if (na && nb && *m == 6 && *k == 6)
    return zero ? K::nn_m6k6_beta0(QVN_GEMM_FWD) : K::nn_m6k6(QVN_GEMM_FWD);
  // [transposition pair][beta class (any, zero)]
  static constexpr kernel_table<gemm_sig<float>, 4, 2> table = {{
      {{K::nn}, {K::nn_beta0}},
      {{K::nt}, {K::nt_beta0}},
      {{K::tn}, {K::tn_beta0}},
      {{K::tt}, {K::tt_beta0}},
  }};
  l3::kernel_at(table, l3::pair_index(transa, transb, false), zero ? l3::beta_zero : l3::beta_any)(
      QVN_GEMM_FWD);
}

}  // namespace qvn
