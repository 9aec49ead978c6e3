// CGEMM of the reproducible mode on def and mc processors: the classic
// driver with routines that never look at addresses, and CGEMV through its
// dispatcher (which gives the reproducible CGEMV whenever this variant is
// selected) for the last columns. On an AMD family-10h processor of the def
// target (mode AUTO only) the whole call goes to the family-10h road when it
// is linked in.
#include "blas2/level2_complex.h"
#include "blas3/c/cgemm.h"
#include "blas3/c/cgemm_classic.h"
#include "blas3/framework/classic_driver.h"

QVN_TARGET_NS_BEGIN

namespace {
struct cbwr_twin {
  using elem = c_elem;
  struct scheme {
    static constexpr bool beta_in_kernel = true;
    static constexpr int64_t small_m = 4, small_n = 8, small_k = 8;
  };
  static constexpr auto blocks = &cclassic_blocks_get;
  static constexpr auto areas = &cclassic_areas_get;
  static bool amd(int32_t route, QVN_GEMM_PARAMS(float)) {
    gemm_sig<float>* const f = cgemm_amd_roads.fam10h_cbwr.load(std::memory_order_acquire);
    if (route != classic_route_fam10h || f == nullptr) return false;
    f(QVN_GEMM_FWD);
    return true;
  }
  static constexpr auto beta = &cgemm_beta_cbwr;
  static constexpr auto zero = &cgemm_zero_cbwr;
  static constexpr auto nopack = &cgemm_nopack_cbwr;
  static constexpr auto pack_a_n = &cgemm_pack_a_n_cbwr;
  static constexpr auto pack_a_t = &cgemm_pack_a_t_cbwr;
  static constexpr auto pack_a_c = &cgemm_pack_a_c_cbwr;
  static void pack_b_n(QVN_CGEMM_PACK_B_ARGS, const int64_t*) { cgemm_pack_b_n_cbwr(kc, n, src, ldb, dest); }
  static void pack_b_t(QVN_CGEMM_PACK_B_ARGS, const int64_t*) { cgemm_pack_b_t_cbwr(kc, n, src, ldb, dest); }
  static void pack_b_c(QVN_CGEMM_PACK_B_ARGS, const int64_t*) { cgemm_pack_b_c_cbwr(kc, n, src, ldb, dest); }
  static constexpr auto kernel = &cgemm_kernel_cbwr;
  static std::remove_const_t<decltype(kernel)> first_kernel(const float* beta) {
    return l3::is_one<c_elem>(beta)    ? &cgemm_kernel_beta1_cbwr
           : l3::is_zero<c_elem>(beta) ? &cgemm_kernel_beta0_cbwr
                                       : &cgemm_kernel_beta_cbwr;
  }
  static constexpr auto gemv = &::qvn::cgemv_call;
};
}  // namespace

void cgemm_cbwr(QVN_GEMM_PARAMS(float)) { classic::driver<cbwr_twin>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
