// The small-K SGEMM kernels of the mc3 target (K = 1 .. 10): 4-lane steps
// over groups of four rows; the last m mod 4 rows go one at a time.
#include "blas3/s/mc3/sgemm_mc3_kernels.h"
#include "blas3/s/mc3/sgemm_smallk_body.h"

QVN_TARGET_NS_BEGIN

namespace {

struct plan_mc3 {
  static smallk::row_plan plan(int64_t m, bool) {
    const int64_t r4 = m / 4 * 4;
    return {r4, 0, r4, 0};
  }
  static constexpr bool pair_fours(bool) { return false; }
  static constexpr bool last_fours(bool) { return false; }
};

template <int K>
void member(QVN_GEMM_PARAMS(float)) {
  smallk::kernel<simd::f32x4, simd::f32x4, K, plan_mc3>(QVN_GEMM_FWD);
}

}  // namespace

#define QVN_SMALLK_MC3(K)                                                          \
  void sgemm_small_k##K##_mc3(QVN_GEMM_PARAMS(float), int64_t, int64_t) {          \
    member<K>(QVN_GEMM_FWD);                                                       \
  }
QVN_SMALLK_MC3(1)
QVN_SMALLK_MC3(2)
QVN_SMALLK_MC3(3)
QVN_SMALLK_MC3(4)
QVN_SMALLK_MC3(5)
QVN_SMALLK_MC3(6)
QVN_SMALLK_MC3(7)
QVN_SMALLK_MC3(8)
QVN_SMALLK_MC3(9)
QVN_SMALLK_MC3(10)
#undef QVN_SMALLK_MC3

QVN_TARGET_NS_END
