// What the single-precision level-3 framework uses on the avx512 target: its
// constants (framework/l3x_targets.h), the table of the kernels its kernel
// set calls, its road choice and its skinny kernels. The set-up, the slot
// functions, the drivers and the SGEMM variant of the target are the
// framework's templates instantiated over this one policy.
//
// The direct driver's three tables hold the unpacked SGEMM in every entry
// (l3x::direct_fallback_tables) until this target's single-precision direct
// kernels exist: the direct road then computes exactly what the unpacked
// road does, block by block.
//
// Slots of operations whose single-precision members this target does not
// carry yet are null; those operations do not reach this set (their
// dispatch entries take the def variants).
#pragma once

#include "blas3/framework/l3x_gemm.h"
#include "blas3/framework/l3x_symm.h"
#include "blas3/framework/l3x_syrk.h"
#include "blas3/framework/l3x_targets.h"
#include "blas3/framework/l3x_trmm.h"
#include "blas3/framework/l3x_trsm.h"
#include "blas3/s/sl3x_members.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

struct sl3x_policy_avx512 : l3x::sl3x_consts_avx512 {
  using E = s_elem;
  static constexpr l3_target_kernels<s_elem> kernels = {
      sl3_scale_avx512,
      sl3_pack_a_n_avx512,
      sl3_pack_a_t_avx512,
      sl3_pack_b_n_avx512,
      sl3_pack_b_t_avx512,
      sgemm_kernel_avx512,
      sgemm_kernel_beta0_avx512,
      {strsm_kernel_left_upper_avx512, strsm_kernel_left_lower_avx512,
       strsm_kernel_right_upper_avx512, strsm_kernel_right_lower_avx512},
      {strmm_kernel_left_upper_avx512, strmm_kernel_left_lower_avx512,
       strmm_kernel_right_upper_avx512, strmm_kernel_right_lower_avx512},
      {ssyrk_diag_upper_avx512, ssyrk_diag_lower_avx512},
      {ssyrk_diag_upper_beta0_avx512, ssyrk_diag_lower_beta0_avx512},
      sgemm_nopack_avx512,
      nullptr,
      nullptr,
      nullptr,
      strmm_nopack_avx512,
      strsm_nopack_avx512,
      nullptr,
      strsm_nopack_avx512,  // the STRSM drivers' subnormal-diagonal road
      // Every entry the unpacked SGEMM until the direct kernels land.
      l3x::direct_fallback_tables<sgemm_nopack_avx512>(),
  };

  static constexpr dgemm_road_fn road = sgemm_road_avx512;
  static constexpr bool reads_mxcsr = false;
  static constexpr sgemm_skinny_sig* skinny_nn = nullptr;  // no skinny NN road in single precision
  static constexpr sgemm_skinny_sig* skinny_tn = sgemm_skinny_tn_avx512;
  static constexpr gemm_sig<float>* m6k6 = nullptr;  // no fixed-size road on this target
  static constexpr gemm_sig<float>* m6k6_beta0 = nullptr;
  static constexpr trxm_nopack_sig<float>* trsm_shortcut = nullptr;  // none on this target
  // The in-register small STRMM is not built yet: small triangles take the
  // blocked drivers.
  static constexpr void (*trmm_small)(const char*, const char*, const char*, const char*,
                                      const int64_t*, const int64_t*, const float*, int64_t,
                                      const float*, int64_t, float*) = nullptr;
};

QVN_TARGET_NS_END
