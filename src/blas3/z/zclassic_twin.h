// The twin of the classic driver (framework/classic_driver.h) for one copy
// of the classic ZGEMM road: the copy's own pieces, named by the suffix the
// including file passes. Beta enters through the kernel of the tail of K;
// products with m < 4, n < 8 or k < 8 go to the unpacked kernel whole.
#pragma once

#include "blas3/framework/classic_driver.h"
#include "blas3/z/zclassic_body.h"
#include "blas3/z/zclassic_plan.h"
#include "blas3/z/zamd_fam10h_body.h"

#define QVN_ZGEMM_CLASSIC_TWIN(sfx, gemv_fn, fma4_fn)                                                       \
  namespace {                                                                                      \
  struct zclassic_twin {                                                                           \
    using elem = z_elem;                                                                           \
    struct scheme {                                                                                \
      static constexpr bool beta_in_kernel = true;                                                 \
      static constexpr int64_t small_m = 4, small_n = 8, small_k = 8;                              \
    };                                                                                             \
    static constexpr auto blocks = &zclassic_blocks_get;                                           \
    static constexpr auto areas = &zclassic_areas_get;                                             \
    /* AMD family 10h, and (def copy) AMD with FMA4: the whole call to the */                     \
    /* processor's own driver.                                              */                     \
    static bool amd(int32_t route, QVN_GEMM_PARAMS(double)) {                                      \
      gemm_sig<double>* const f = route == classic_route_fam10h ? &zgemm_amd_fam10h_##sfx          \
                                  : route == classic_route_fma4 ? fma4_fn                          \
                                                                : nullptr;                         \
      if (f == nullptr) return false;                                                              \
      f(QVN_GEMM_FWD);                                                                             \
      return true;                                                                                 \
    }                                                                                              \
    static constexpr auto beta = &zgemm_beta_##sfx;                                                \
    static constexpr auto zero = &zgemm_zero_##sfx;                                                \
    static constexpr auto nopack = &zgemm_nopack_##sfx;                                            \
    static constexpr auto pack_a_n = &zgemm_pack_a_n_##sfx;                                        \
    static constexpr auto pack_a_t = &zgemm_pack_a_t_##sfx;                                        \
    static constexpr auto pack_a_c = &zgemm_pack_a_c_##sfx;                                        \
    static void pack_b_n(QVN_ZGEMM_PACK_B_PARAMS, const int64_t*) { zgemm_pack_b_n_##sfx(kc, nb, src, ldb, dest); } \
    static void pack_b_t(QVN_ZGEMM_PACK_B_PARAMS, const int64_t*) { zgemm_pack_b_t_##sfx(kc, nb, src, ldb, dest); } \
    static void pack_b_c(QVN_ZGEMM_PACK_B_PARAMS, const int64_t*) { zgemm_pack_b_c_##sfx(kc, nb, src, ldb, dest); } \
    static constexpr auto kernel = &zgemm_kernel_##sfx;                                            \
    static std::remove_const_t<decltype(kernel)> first_kernel(const double* b) {                   \
      return l3::is_one<z_elem>(b)    ? &zgemm_kernel_beta1_##sfx                                  \
             : l3::is_zero<z_elem>(b) ? &zgemm_kernel_beta0_##sfx                                  \
                                      : &zgemm_kernel_beta_##sfx;                                  \
    }                                                                                              \
    /* (Re beta, Re beta, Im beta, -Im beta), the last by a sign flip. */                          \
    static void beta_record(const double* b, double* out) {                                        \
      out[0] = b[0];                                                                               \
      out[1] = b[0];                                                                               \
      out[2] = b[1];                                                                               \
      out[3] = -b[1];                                                                              \
    }                                                                                              \
    static constexpr auto gemv = gemv_fn;                                                          \
  };                                                                                               \
  }                                                                                                \
  void zgemm_##sfx(QVN_GEMM_PARAMS(double)) { classic::driver<zclassic_twin>(QVN_GEMM_FWD); }
