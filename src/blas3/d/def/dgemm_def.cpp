// DGEMM of the def target (reproducibility mode OFF): the classic driver
// with the def packers, the def unpacked kernel and dgemv_def called
// directly.
#include "blas2/dgemv.h"
#include "blas3/d/dgemm.h"
#include "blas3/d/classic.h"
#include "blas3/framework/classic_driver.h"
#include "blas3/d/classic_packed.h"

QVN_TARGET_NS_BEGIN

void dgemm_pack_a_n_def(QVN_CLASSIC_PACK_A_ARGS) { classic::pack_a_n(mbl, kbl, src, lda, dest, alpha); }
void dgemm_pack_a_t_def(QVN_CLASSIC_PACK_A_ARGS) { classic::pack_a_t<true>(mbl, kbl, src, lda, dest, alpha); }
void dgemm_pack_b_n_def(QVN_CLASSIC_PACK_B_ARGS) { classic::pack_b_n<true>(kbl, nbj, src, ldb, dest, zero); }
void dgemm_pack_b_t_def(QVN_CLASSIC_PACK_B_ARGS) { classic::pack_b_t(kbl, nbj, src, ldb, dest, zero); }

namespace {
struct dgemm_def_twin {
  using elem = d_elem;
  static constexpr auto blocks = &classic_blocks_get;
  static constexpr auto areas = &classic_areas_get;
  static constexpr auto fam10h = &dgemm_amd_fam10h_def;
  static constexpr auto fma4 = &dgemm_amd_fma4_def;
  static constexpr auto beta = &dgemm_beta_def;
  static constexpr auto nopack = &dgemm_nopack_def;
  static constexpr auto pack_a_n = &dgemm_pack_a_n_def;
  static constexpr auto pack_a_t = &dgemm_pack_a_t_def;
  static constexpr auto pack_a_c = &dgemm_pack_a_t_def;  // real data: C reads as T
  static constexpr auto pack_b_n = &dgemm_pack_b_n_def;
  static constexpr auto pack_b_t = &dgemm_pack_b_t_def;
  static constexpr auto pack_b_c = &dgemm_pack_b_t_def;
  static constexpr auto kernel = &dgemm_kernel_def;
  static constexpr auto kernel128 = &dgemm_kernel_kb128_def;
  static constexpr auto gemv = &dgemv_def;
};
}  // namespace

void dgemm_def(QVN_DGEMM_ARGS) { classic::driver<dgemm_def_twin>(QVN_DGEMM_FWD); }

QVN_TARGET_NS_END
