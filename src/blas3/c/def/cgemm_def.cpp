// CGEMM of the def target (reproducibility mode OFF): the classic driver
// with the def packs, kernels and unpacked kernel, and cgemv_def called
// directly for the last columns. On an AMD family-10h processor the whole
// call goes to the family-10h road when it is linked in.
#include "blas2/cgemv.h"
#include "blas3/c/cgemm.h"
#include "blas3/c/cgemm_classic.h"
#include "blas3/framework/classic_driver.h"

QVN_TARGET_NS_BEGIN

namespace {
struct def_twin {
  using elem = c_elem;
  struct scheme {
    static constexpr bool beta_in_kernel = true;
    static constexpr int64_t small_m = 4, small_n = 8, small_k = 8;
  };
  static constexpr auto blocks = &cclassic_blocks_get;
  static constexpr auto areas = &cclassic_areas_get;
  static bool amd(int32_t route, QVN_GEMM_PARAMS(float)) {
    gemm_sig<float>* const f = cgemm_amd_roads.fam10h_def.load(std::memory_order_acquire);
    if (route != classic_route_fam10h || f == nullptr) return false;
    f(QVN_GEMM_FWD);
    return true;
  }
  static constexpr auto beta = &cgemm_beta_def;
  static constexpr auto zero = &cgemm_zero_def;
  static constexpr auto nopack = &cgemm_nopack_def;
  static constexpr auto pack_a_n = &cgemm_pack_a_n_def;
  static constexpr auto pack_a_t = &cgemm_pack_a_t_def;
  static constexpr auto pack_a_c = &cgemm_pack_a_c_def;
  static void pack_b_n(QVN_CGEMM_PACK_B_ARGS, const int64_t*) { cgemm_pack_b_n_def(kc, n, src, ldb, dest); }
  static void pack_b_t(QVN_CGEMM_PACK_B_ARGS, const int64_t*) { cgemm_pack_b_t_def(kc, n, src, ldb, dest); }
  static void pack_b_c(QVN_CGEMM_PACK_B_ARGS, const int64_t*) { cgemm_pack_b_c_def(kc, n, src, ldb, dest); }
  static constexpr auto kernel = &cgemm_kernel_def;
  static std::remove_const_t<decltype(kernel)> first_kernel(const float* beta) {
    return l3::is_one<c_elem>(beta)    ? &cgemm_kernel_beta1_def
           : l3::is_zero<c_elem>(beta) ? &cgemm_kernel_beta0_def
                                       : &cgemm_kernel_beta_def;
  }
  static constexpr auto gemv = &cgemv_def;
};
}  // namespace

void cgemm_def(QVN_GEMM_PARAMS(float)) { classic::driver<def_twin>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
