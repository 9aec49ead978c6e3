// What the double-precision level-3 framework uses on the avx2 target: its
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
#include "blas3/framework/kset/dtrsm_rec.h"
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


struct dl3x_policy_avx2 : l3x::dl3x_consts_avx2 {
  using E = d_elem;
  static constexpr l3_target_kernels<d_elem> kernels = {
      dl3_scale_avx2,
      dl3_pack_a_n_avx2,
      dl3_pack_a_t_avx2,
      dl3_pack_b_n_avx2,
      dl3_pack_b_t_avx2,
      dgemm_kernel_avx2,
      dgemm_kernel_beta0_avx2,
      {dtrsm_kernel_left_upper_avx2, dtrsm_kernel_left_lower_avx2, dtrsm_kernel_right_upper_avx2,
       dtrsm_kernel_right_lower_avx2},
      {dtrmm_kernel_left_upper_avx2, dtrmm_kernel_left_lower_avx2, dtrmm_kernel_right_upper_avx2,
       dtrmm_kernel_right_lower_avx2},
      {dsyrk_diag_upper_avx2, dsyrk_diag_lower_avx2},
      {dsyrk_diag_upper_beta0_avx2, dsyrk_diag_lower_beta0_avx2},
      dgemm_nopack_avx2,
      dsymm_nopack_avx2,
      dsyrk_nopack_avx2,
      dsyr2k_nopack_avx2,
      dtrmm_nopack_avx2,
      dtrsm_nopack_avx2,
      dgemmt_nopack_avx2,
      dtrsm_recursive_avx2,  // subnormal diagonals: its leaves divide
      QVN_DDIRECT_TABLES(avx2),
  };

  static constexpr dgemm_road_fn road = dgemm_road_avx2;
  static constexpr bool reads_mxcsr = true;
  static constexpr dgemm_skinny_sig* skinny_nn = nullptr;  // no skinny road on this target
  static constexpr dgemm_skinny_sig* skinny_tn = nullptr;
  static constexpr gemm_sig<double>* m6k6 = dgemm_m6k6_nn_avx2;
  static constexpr gemm_sig<double>* m6k6_beta0 = dgemm_m6k6_nn_beta0_avx2;
  // Small or well-aligned DTRSM orders take the recursive solver.
  static constexpr dtrxm11_sig* trsm_shortcut = dtrsm_recursive_avx2;
  static constexpr dtrmm_small_sig* trmm_small = dtrmm_small_avx2;
};

QVN_TARGET_NS_END
