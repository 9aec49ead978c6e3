// What the double-precision level-3 framework uses on the avx512_tkr target: its
// constants, the table of the kernels its kernel set calls, its road choice
// and its skinny or fixed-size kernels. The set-up, the slot functions, the
// drivers and the DGEMM variant of the target are the framework's templates
// instantiated over this one policy.
//
// Kernel-set routines marked "wired at merge" come with the target's kernel
// set; until then the entry is null and the dispatch table keeps this
// target's dgemm, dtrsm and dtrmm slots on their fallback. The direct
// tables hold the unpacked GEMM until the target's direct kernels exist.
#pragma once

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
      nullptr,  // scale: dl3_scale_avx512_tkr, wired at merge
      dl3_pack_a_n_avx512_tkr,
      dl3_pack_a_t_avx512_tkr,
      nullptr /* dl3_pack_b_n_avx512_tkr */,  // wired at merge where marked
      nullptr,  // pack_b_t: dl3_pack_b_t_avx512_tkr, wired at merge
      nullptr,  // kernel: dgemm_kernel_avx512_tkr, wired at merge
      nullptr,  // kernel_beta0: dgemm_kernel_beta0_avx512_tkr, wired at merge
      {},       // TRSM kernels, wired at merge
      {},       // TRMM kernels, wired at merge
      {},       // SYRK-type diagonal blocks, wired at merge
      {},
      dgemm_nopack_avx512_tkr,
      nullptr,  // dsymm_nopack_avx512_tkr, wired at merge
      nullptr,  // dsyrk_nopack_avx512_tkr, wired at merge
      nullptr,  // dsyr2k_nopack_avx512_tkr, wired at merge
      nullptr,  // dtrmm_nopack_avx512_tkr, wired at merge
      nullptr,  // dtrsm_nopack_avx512_tkr, wired at merge
      nullptr,  // dgemmt_nopack_avx512_tkr, wired at merge
      nullptr,  // DTRSM safe path, wired at merge
      l3x::direct_fallback_tables<dgemm_nopack_avx512_tkr>(),
  };
  static constexpr dgemm_road_fn road = dgemm_road_avx512_tkr;
  static constexpr bool reads_mxcsr = false;
  static constexpr dgemm_skinny_sig* skinny_nn = dgemm_skinny_nn_avx512_tkr;
  static constexpr dgemm_skinny_sig* skinny_tn = dgemm_skinny_tn_avx512_tkr;
  static constexpr gemm_sig<double>* m6k6 = nullptr;  // no fixed-size road on this target
  static constexpr gemm_sig<double>* m6k6_beta0 = nullptr;
  static constexpr dtrxm11_sig* trsm_shortcut = nullptr;  // none on this target
  static constexpr dtrmm_small_sig* trmm_small = nullptr;  // dtrmm_small_avx512_tkr, wired at merge
};

QVN_TARGET_NS_END
