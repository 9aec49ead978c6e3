// Rank-1 member of the def target: SSE2 only; each column is peeled to a
// 16-byte boundary of C so that the blocks and pairs move C aligned. With
// beta one the blocks and pairs add C second, the single rows first (only the
// surviving NaN can tell).
#include "blas3/c/rank1/cgemm_k1.h"
#include "blas3/framework/rank1_complex.h"

QVN_TARGET_NS_BEGIN
namespace {
struct cgemm_k1_policy {
  static constexpr cxref::form A = cxref::form::sep_neg;
  static constexpr bool alpha_first_conj_y = false;
  template <k1::kase K, bool CX, bool CY>
  static QVN_SIMD_INLINE void column(int64_t m, float* c, const float* x, int64_t incx,
                                     const float* t, const float* b) {
    k1c::sse_peeled<false, A, K, k1c::product_first, 0, CX>(m, c, x, incx, t, b);
  }
};
}  // namespace
QVN_CGEMM_K1_MEMBER(cgemm_k1_def, cgemm_k1_policy)
QVN_TARGET_NS_END
