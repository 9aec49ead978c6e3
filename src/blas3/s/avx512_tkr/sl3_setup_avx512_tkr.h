// What the single-precision level-3 framework uses on the avx512_tkr target:
// its constants (framework/l3x_targets.h), the kernels of its two kernel
// sets, its road choice and its skinny kernels. The set-up, the slot
// functions, the drivers and the SGEMM variant are the framework's
// templates instantiated over these policies.
//
// Two kernel sets share the 16 x 28 register block. The first, built on the
// four-step multiply-add, is taken whenever the processor has it and the
// reproducibility mode allows it (cpu_avx512_tkr_e1_active); it packs B in
// depth groups of four and runs with deeper and wider blocks. The second
// packs B plainly.
//
// The direct driver's three tables hold the unpacked SGEMM in every entry
// (direct_fallback_tables) until this target's direct SGEMM kernels exist.
// The SSYMM, SSYRK and SSYR2K slots are empty: those families
// still run the def code on this target (runtime/dispatch_table.h), so no
// set-up of theirs is made here.
#pragma once

#include "blas3/framework/l3x_gemm.h"
#include "blas3/framework/l3x_symm.h"
#include "blas3/framework/l3x_syrk.h"
#include "blas3/framework/l3x_targets.h"
#include "blas3/framework/l3x_trmm.h"
#include "blas3/framework/l3x_trsm.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"
#include "runtime/cpu.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

struct sl3x_policy_avx512_tkr_set1;

// Kernel set 2 (the plain one), and what both sets share.
struct sl3x_policy_avx512_tkr : l3x::l3x_consts_avx512_tkr<s_elem> {
  using E = s_elem;
  using set1 = sl3x_policy_avx512_tkr_set1;
  static constexpr l3_target_kernels<s_elem> kernels = {
      sl3_scale_avx512_tkr,
      sl3_pack_a_n_avx512_tkr,
      sl3_pack_a_t_avx512_tkr,
      sl3_pack_b_n_avx512_tkr,
      sl3_pack_b_t_avx512_tkr,
      sgemm_kernel_avx512_tkr,
      sgemm_kernel_beta0_avx512_tkr,
      {strsm_kernel_left_upper_avx512_tkr, strsm_kernel_left_lower_avx512_tkr,
       strsm_kernel_right_upper_avx512_tkr, strsm_kernel_right_lower_avx512_tkr},
      {strmm_kernel_left_upper_avx512_tkr, strmm_kernel_left_lower_avx512_tkr,
       strmm_kernel_right_upper_avx512_tkr, strmm_kernel_right_lower_avx512_tkr},
      {nullptr, nullptr},                    // SSYRK, SSYR2K not built on this target yet
      {nullptr, nullptr},
      sgemm_nopack_avx512_tkr,
      nullptr,  // SSYMM
      nullptr,  // SSYRK
      nullptr,  // SSYR2K
      strmm_nopack_avx512_tkr,
      strsm_nopack_avx512_tkr,
      nullptr,  // SGEMMT
      strsm_nopack_avx512_tkr,  // subnormal diagonal: the unpacked STRSM divides
      // Unpacked SGEMM on each direct block until the direct kernels exist.
      l3x::direct_fallback_tables<sgemm_nopack_avx512_tkr>(),
  };
  // Kernel set 1 when the processor and the reproducibility mode allow it.
  static bool set1_chosen() { return cpu_avx512_tkr_e1_active() != 0; }

  static constexpr dgemm_road_fn road = sgemm_road_avx512_tkr;
  static constexpr bool reads_mxcsr = false;
  static constexpr sgemm_skinny_sig* skinny_nn = nullptr;  // no skinny NN road in single precision
  static constexpr sgemm_skinny_sig* skinny_tn = sgemm_skinny_tn_avx512_tkr;
  static constexpr gemm_sig<float>* m6k6 = nullptr;  // no fixed-size road on this target
  static constexpr gemm_sig<float>* m6k6_beta0 = nullptr;
  static constexpr trxm_nopack_sig<float>* trsm_shortcut = nullptr;  // none on this target
  // The in-register small STRMM is not built yet: small triangles take
  // the blocked drivers.
  static constexpr strmm_small_sig* trmm_small = nullptr;
};

// Kernel set 1: the four-step B packs and micro-kernels; the depth block
// cap is 432 (864 before halving) and the column block cap 336. Only GEMM
// runs on it so far: its triangular kernels (which read and write the
// grouped layout) are not built, so STRSM and STRMM keep set 2's slots.
struct sl3x_policy_avx512_tkr_set1 : sl3x_policy_avx512_tkr {
  static constexpr bool serves(int32_t op) { return op == l3_op_gemm; }
  static constexpr int64_t kb_t2 = 864, kb_t3 = 432, nb_cap = 336;
  static constexpr l3_target_kernels<s_elem> kernels = [] {
    l3_target_kernels<s_elem> k = sl3x_policy_avx512_tkr::kernels;
    k.pack_b_n = sl3_pack_b_n_4fmaps_avx512_tkr;
    k.pack_b_t = sl3_pack_b_t_4fmaps_avx512_tkr;
    k.kernel = sgemm_kernel_4fmaps_avx512_tkr;
    k.kernel_beta0 = sgemm_kernel_beta0_4fmaps_avx512_tkr;
    return k;
  }();
};

QVN_TARGET_NS_END
