// What the single-precision level-3 framework uses on the avx2 target: its
// constants (framework/l3x_targets.h), the table of the kernels its kernel
// set calls, its road choice and its fixed-size kernels. The set-up, the
// slot functions, the drivers and the SGEMM variant of the target are the
// framework's templates instantiated over this one policy.
//
// The direct driver's three tables hold the unpacked SGEMM in every entry
// (framework/l3x_gemm.h, direct_fallback_tables) until this target's
// single-precision direct kernels exist: the direct road then computes what
// the unpacked road would, block by block.
//
// Built so far: the GEMM, STRMM and STRSM slots and the SYRK diagonal
// blocks. The unpacked symmetric and SYRK-type entries are null, and so is
// STRSM's solver of
// small orders and subnormal diagonals: STRSM, SSYMM, SSYRK and SSYR2K of
// this target still take their def variants (runtime/dispatch_table.h), so
// no set-up of those operations runs over this policy.
#pragma once

#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/l3x_gemm.h"
#include "blas3/framework/l3x_targets.h"
#include "blas3/s/avx2/sl3_avx2.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

struct sl3x_policy_avx2 : l3x::sl3x_consts_avx2 {
  using E = s_elem;
  static constexpr l3_target_kernels<s_elem> kernels = {
      sl3_scale_avx2,
      sl3_pack_a_n_avx2,
      sl3_pack_a_t_avx2,
      sl3_pack_b_n_avx2,
      sl3_pack_b_t_avx2,
      sgemm_kernel_avx2,
      sgemm_kernel_beta0_avx2,
      {strsm_kernel_left_upper_avx2, strsm_kernel_left_lower_avx2, strsm_kernel_right_upper_avx2,
       strsm_kernel_right_lower_avx2},
      {strmm_kernel_left_upper_avx2, strmm_kernel_left_lower_avx2, strmm_kernel_right_upper_avx2,
       strmm_kernel_right_lower_avx2},
      {ssyrk_diag_upper_avx2, ssyrk_diag_lower_avx2},
      {ssyrk_diag_upper_beta0_avx2, ssyrk_diag_lower_beta0_avx2},
      sgemm_nopack_avx2,
      nullptr,  // unpacked SSYMM, SSYRK, SSYR2K: not built yet
      nullptr,
      nullptr,
      strmm_nopack_avx2,
      strsm_nopack_avx2,
      nullptr,  // unpacked SGEMMT: not built yet
      nullptr,  // STRSM's subnormal-diagonal solver: not built yet
      // The unpacked SGEMM in every direct entry (see above).
      l3x::direct_fallback_tables<sgemm_nopack_avx2>(),
  };

  static constexpr dgemm_road_fn road = sgemm_road_avx2;
  static constexpr bool reads_mxcsr = false;  // the single-precision roads ignore it
  static constexpr sgemm_skinny_sig* skinny_nn = nullptr;  // no skinny road on this target
  static constexpr sgemm_skinny_sig* skinny_tn = nullptr;
  static constexpr gemm_sig<float>* m6k6 = sgemm_fixed6_nn_avx2;
  static constexpr gemm_sig<float>* m6k6_beta0 = sgemm_fixed6_nn_beta0_avx2;
  static constexpr strmm_small_sig* trmm_small = strmm_small_avx2;
};

QVN_TARGET_NS_END
