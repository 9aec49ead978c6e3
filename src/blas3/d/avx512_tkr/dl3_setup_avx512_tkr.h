// What the double-precision level-3 framework uses on the avx512_tkr target: its
// constants, the table of the kernels its kernel set calls, its road choice
// and its skinny or fixed-size kernels. The set-up, the slot functions, the
// drivers and the DGEMM variant of the target are the framework's templates
// instantiated over this one policy.
//
// The direct tables hold the target's direct kernels (framework/kset/ddirect_kernel.h).
#pragma once

#include "blas3/framework/kset/ddirect_table.h"
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dl3_unpacked_sym.h"
#include "blas3/framework/kset/dtrmm_small_members.h"
#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3x_gemm.h"
#include "blas3/framework/l3x_targets.h"
#include "blas3/framework/l3x_symm.h"
#include "blas3/framework/l3x_syrk.h"
#include "blas3/framework/l3x_trmm.h"
#include "blas3/framework/l3x_trsm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN


struct dl3x_policy_avx512_tkr : l3x::dl3x_consts_avx512_tkr {
  using E = d_elem;
  static constexpr l3_target_kernels<d_elem> kernels = {
      dl3_scale_avx512_tkr,
      dl3_pack_a_n_avx512_tkr,
      dl3_pack_a_t_avx512_tkr,
      dl3_pack_b_n_avx512_tkr,
      dl3_pack_b_t_avx512_tkr,
      dgemm_kernel_avx512_tkr,
      dgemm_kernel_beta0_avx512_tkr,
      {dtrsm_kernel_left_upper_avx512_tkr, dtrsm_kernel_left_lower_avx512_tkr, dtrsm_kernel_right_upper_avx512_tkr,
       dtrsm_kernel_right_lower_avx512_tkr},
      {dtrmm_kernel_left_upper_avx512_tkr, dtrmm_kernel_left_lower_avx512_tkr, dtrmm_kernel_right_upper_avx512_tkr,
       dtrmm_kernel_right_lower_avx512_tkr},
      {dsyrk_diag_upper_avx512_tkr, dsyrk_diag_lower_avx512_tkr},
      {dsyrk_diag_upper_beta0_avx512_tkr, dsyrk_diag_lower_beta0_avx512_tkr},
      dgemm_nopack_avx512_tkr,
      dsymm_nopack_avx512_tkr,
      dsyrk_nopack_avx512_tkr,
      dsyr2k_nopack_avx512_tkr,
      dtrmm_nopack_avx512_tkr,
      dtrsm_nopack_avx512_tkr,
      dgemmt_nopack_avx512_tkr,
      dtrsm_nopack_avx512_tkr,
      QVN_DDIRECT_TABLES(avx512_tkr),
  };

  static constexpr dgemm_road_fn road = dgemm_road_avx512_tkr;
  static constexpr bool reads_mxcsr = false;
  static constexpr dgemm_skinny_sig* skinny_nn = dgemm_skinny_nn_avx512_tkr;
  static constexpr dgemm_skinny_sig* skinny_tn = dgemm_skinny_tn_avx512_tkr;
  static constexpr gemm_sig<double>* m6k6 = nullptr;  // no fixed-size road on this target
  static constexpr gemm_sig<double>* m6k6_beta0 = nullptr;
  static constexpr dtrxm11_sig* trsm_shortcut = nullptr;  // none on this target
  static constexpr dtrmm_small_sig* trmm_small = dtrmm_small_avx512_tkr;
};

QVN_TARGET_NS_END
