// SGEMM of the reproducible mode on def and mc processors: the classic
// driver with routines that never look at addresses, and SGEMV through its
// dispatcher (which gives sgemv_cbwr whenever this variant is selected).
// On an AMD family-10h processor of the def target (the AUTO mode only) the
// whole call goes to the family-10h road when it is linked in.
#include "blas2/level2.h"
#include "blas3/framework/classic_driver.h"
#include "blas3/s/sgemm.h"
#include "blas3/s/sgemm_classic.h"
#include "blas3/s/sgemm_packed_body.h"

QVN_TARGET_NS_BEGIN

void sgemm_pack_a_n_cbwr(QVN_SGEMM_PACK_A_ARGS) { sclassic::pack_a_n(mb, kb, src, lda, dest, alpha); }
void sgemm_pack_a_t_cbwr(QVN_SGEMM_PACK_A_ARGS) { sclassic::pack_a_t(mb, kb, src, lda, dest, alpha); }
void sgemm_pack_b_n_cbwr(QVN_SGEMM_PACK_B_ARGS) { sclassic::pack_b_n(kb, nb, src, ldb, dest); }
void sgemm_pack_b_t_cbwr(QVN_SGEMM_PACK_B_ARGS) { sclassic::pack_b_t(kb, nb, src, ldb, dest); }

void sgemm_amd_fam10h_thunk_cbwr(QVN_GEMM_PARAMS(float)) {
  sgemm_amd_roads.fam10h_cbwr.load(std::memory_order_acquire)(QVN_GEMM_FWD);
}

namespace {
struct cbwr_twin {
  using elem = s_elem;
  struct scheme {
    static constexpr bool beta_in_kernel = true;
    static constexpr int64_t small = 8;
  };
  static constexpr auto blocks = &sclassic_blocks_get;
  static constexpr auto areas = &sclassic_areas_get;
  // Only the family-10h road: the FMA4 road has no reproducible twin.
  static bool amd(int32_t route, QVN_GEMM_PARAMS(float)) {
    if (route != classic_route_fam10h || sgemm_amd_roads.fam10h_cbwr.load(std::memory_order_acquire) == nullptr)
      return false;
    sgemm_amd_fam10h_thunk_cbwr(QVN_GEMM_FWD);
    return true;
  }
  static constexpr auto beta = &sgemm_beta_cbwr;
  static constexpr auto zero = &sgemm_zero_cbwr;
  static constexpr auto nopack = &sgemm_nopack_cbwr;
  static constexpr auto pack_a_n = &sgemm_pack_a_n_cbwr;
  static constexpr auto pack_a_t = &sgemm_pack_a_t_cbwr;
  static constexpr auto pack_a_c = &sgemm_pack_a_t_cbwr;  // real data: C reads as T
  static void pack_b_n(QVN_SGEMM_PACK_B_ARGS, const int64_t*) { sgemm_pack_b_n_cbwr(kb, nb, src, ldb, dest); }
  static void pack_b_t(QVN_SGEMM_PACK_B_ARGS, const int64_t*) { sgemm_pack_b_t_cbwr(kb, nb, src, ldb, dest); }
  static constexpr auto pack_b_c = &pack_b_t;
  static constexpr auto kernel = &sgemm_kernel_cbwr;
  static std::remove_const_t<decltype(kernel)> first_kernel(const float* beta) {
    return *beta == 1.0f ? &sgemm_kernel_beta1_cbwr : *beta == 0.0f ? &sgemm_kernel_beta0_cbwr : &sgemm_kernel_beta_cbwr;
  }
  static constexpr auto gemv = &::qvn::sgemv_call;
};
}  // namespace

void sgemm_cbwr(QVN_GEMM_PARAMS(float)) { classic::driver<cbwr_twin>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
