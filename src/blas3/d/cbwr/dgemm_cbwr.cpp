// DGEMM of the reproducible mode on def and mc processors: the classic
// driver with packers that never look at addresses, the reproducible
// unpacked kernel, and DGEMV through its dispatcher (which gives dgemv_cbwr
// whenever this variant is selected).
#include "blas2/level2.h"
#include "blas3/d/dgemm.h"
#include "blas3/d/classic.h"
#include "blas3/framework/classic_driver.h"
#include "blas3/d/classic_packed.h"

QVN_TARGET_NS_BEGIN

void dgemm_pack_a_n_cbwr(QVN_CLASSIC_PACK_A_ARGS) { classic::pack_a_n(mbl, kbl, src, lda, dest, alpha); }
void dgemm_pack_a_t_cbwr(QVN_CLASSIC_PACK_A_ARGS) { classic::pack_a_t<false>(mbl, kbl, src, lda, dest, alpha); }
void dgemm_pack_b_n_cbwr(QVN_CLASSIC_PACK_B_ARGS) { classic::pack_b_n<false>(kbl, nbj, src, ldb, dest, zero); }
void dgemm_pack_b_t_cbwr(QVN_CLASSIC_PACK_B_ARGS) { classic::pack_b_t(kbl, nbj, src, ldb, dest, zero); }

namespace {
struct dgemm_cbwr_twin {
  using elem = d_elem;
  static constexpr auto blocks = &classic_blocks_get;
  static constexpr auto areas = &classic_areas_get;
  static constexpr auto fam10h = &dgemm_amd_fam10h_cbwr;
  static constexpr auto fma4 = &dgemm_amd_fma4_cbwr;
  static constexpr auto beta = &dgemm_beta_cbwr;
  static constexpr auto nopack = &dgemm_nopack_cbwr;
  static constexpr auto pack_a_n = &dgemm_pack_a_n_cbwr;
  static constexpr auto pack_a_t = &dgemm_pack_a_t_cbwr;
  static constexpr auto pack_a_c = &dgemm_pack_a_t_cbwr;  // real data: C reads as T
  static constexpr auto pack_b_n = &dgemm_pack_b_n_cbwr;
  static constexpr auto pack_b_t = &dgemm_pack_b_t_cbwr;
  static constexpr auto pack_b_c = &dgemm_pack_b_t_cbwr;
  static constexpr auto kernel = &dgemm_kernel_cbwr;
  static constexpr auto kernel128 = &dgemm_kernel_kb128_cbwr;
  static constexpr auto gemv = &::qvn::dgemv_call;
};
}  // namespace

void dgemm_cbwr(QVN_DGEMM_ARGS) { classic::driver<dgemm_cbwr_twin>(QVN_DGEMM_FWD); }

QVN_TARGET_NS_END
