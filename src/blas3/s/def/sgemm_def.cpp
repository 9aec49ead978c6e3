// SGEMM of the def target (reproducibility mode OFF): the classic driver
// with the def packers, kernels and unpacked kernel and sgemv_def called
// directly. On AMD processors of the def target the whole call goes to the
// family-10h road or else the FMA4 road, when those are linked in.
#include "blas2/sgemv.h"
#include "blas3/framework/classic_driver.h"
#include "blas3/s/sgemm.h"
#include "blas3/s/sgemm_classic.h"
#include "blas3/s/sgemm_packed_body.h"

QVN_TARGET_NS_BEGIN

void sgemm_pack_a_n_def(QVN_SGEMM_PACK_A_ARGS) { sclassic::pack_a_n(mb, kb, src, lda, dest, alpha); }
void sgemm_pack_a_t_def(QVN_SGEMM_PACK_A_ARGS) { sclassic::pack_a_t(mb, kb, src, lda, dest, alpha); }
void sgemm_pack_b_n_def(QVN_SGEMM_PACK_B_ARGS) { sclassic::pack_b_n(kb, nb, src, ldb, dest); }
void sgemm_pack_b_t_def(QVN_SGEMM_PACK_B_ARGS) { sclassic::pack_b_t(kb, nb, src, ldb, dest); }

void sgemm_amd_fam10h_thunk_def(QVN_GEMM_PARAMS(float)) {
  sgemm_amd_roads.fam10h_def.load(std::memory_order_acquire)(QVN_GEMM_FWD);
}

namespace {
struct def_twin {
  using elem = s_elem;
  struct scheme {
    static constexpr bool beta_in_kernel = true;
    static constexpr int64_t small = 8;
  };
  static constexpr auto blocks = &sclassic_blocks_get;
  static constexpr auto areas = &sclassic_areas_get;
  // Family 10h first, then FMA4; a road not linked in leaves the call here.
  static bool amd(int32_t route, QVN_GEMM_PARAMS(float)) {
    if (route == classic_route_fam10h) {
      if (sgemm_amd_roads.fam10h_def.load(std::memory_order_acquire) == nullptr) return false;
      sgemm_amd_fam10h_thunk_def(QVN_GEMM_FWD);
      return true;
    }
    gemm_sig<float>* const f = sgemm_amd_roads.fma4_def.load(std::memory_order_acquire);
    if (route != classic_route_fma4 || f == nullptr) return false;
    f(QVN_GEMM_FWD);
    return true;
  }
  static constexpr auto beta = &sgemm_beta_def;
  static constexpr auto zero = &sgemm_zero_def;
  static constexpr auto nopack = &sgemm_nopack_def;
  static constexpr auto pack_a_n = &sgemm_pack_a_n_def;
  static constexpr auto pack_a_t = &sgemm_pack_a_t_def;
  static constexpr auto pack_a_c = &sgemm_pack_a_t_def;  // real data: C reads as T
  static void pack_b_n(QVN_SGEMM_PACK_B_ARGS, const int64_t*) { sgemm_pack_b_n_def(kb, nb, src, ldb, dest); }
  static void pack_b_t(QVN_SGEMM_PACK_B_ARGS, const int64_t*) { sgemm_pack_b_t_def(kb, nb, src, ldb, dest); }
  static constexpr auto pack_b_c = &pack_b_t;
  static constexpr auto kernel = &sgemm_kernel_def;
  static std::remove_const_t<decltype(kernel)> first_kernel(const float* beta) {
    return *beta == 1.0f ? &sgemm_kernel_beta1_def : *beta == 0.0f ? &sgemm_kernel_beta0_def : &sgemm_kernel_beta_def;
  }
  static constexpr auto gemv = &sgemv_def;
};
}  // namespace

void sgemm_def(QVN_GEMM_PARAMS(float)) { classic::driver<def_twin>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
