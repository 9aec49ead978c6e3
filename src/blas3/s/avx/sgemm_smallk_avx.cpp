// The small-K SGEMM kernels of the avx target (K = 1 .. 10): 8-lane steps
// over the rows of a column pair; the lone last column of the depths 2 to
// 4 (and of K = 1 with A transposed) also takes 4-lane steps, so only its
// last m mod 4 rows go one at a time.
#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "blas3/s/mc3/sgemm_smallk_body.h"

QVN_TARGET_NS_BEGIN

namespace {

template <int K>
struct plan_avx {
  static constexpr bool pair_fours(bool) { return K == 1; }
  static constexpr bool last_fours(bool ta) { return (K >= 2 && K <= 4) || (K == 1 && ta); }
  static smallk::row_plan plan(int64_t m, bool ta) {
    const int64_t r8 = m / 8 * 8, r4 = m / 4 * 4;
    return {r8, pair_fours(ta) ? r4 - r8 : 0, r8, last_fours(ta) ? r4 - r8 : 0};
  }
};

template <int K>
void member(QVN_GEMM_PARAMS(float)) {
  smallk::kernel<simd::f32x8, simd::f32x4, K, plan_avx<K>>(QVN_GEMM_FWD);
}

}  // namespace

#define QVN_SMALLK_AVX(K)                                                          \
  void sgemm_small_k##K##_avx(QVN_GEMM_PARAMS(float), int64_t, int64_t) {          \
    member<K>(QVN_GEMM_FWD);                                                       \
  }
QVN_SMALLK_AVX(1)
QVN_SMALLK_AVX(2)
QVN_SMALLK_AVX(3)
QVN_SMALLK_AVX(4)
QVN_SMALLK_AVX(5)
QVN_SMALLK_AVX(6)
QVN_SMALLK_AVX(7)
QVN_SMALLK_AVX(8)
QVN_SMALLK_AVX(9)
QVN_SMALLK_AVX(10)
#undef QVN_SMALLK_AVX

QVN_TARGET_NS_END
