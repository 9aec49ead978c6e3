// Rank-1 member of the avx target: every product rounded on its own (no
// fused multiply-add), so an element's bits never depend on its row step.
// Blocks of eight rows in two 4-element registers whose 32-byte moves are
// made as two 16-byte halves, then pairs in a 2-element register, then one
// row. With beta one the pairs add C second, the blocks and the single row
// first (only the surviving NaN can tell).
#include "blas3/c/rank1/cgemm_k1.h"
#include "blas3/framework/rank1_complex.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace cgemm_k1_avx_impl {
namespace {
using namespace k1c;
struct cgemm_k1_policy {
  static constexpr cxref::form A = cxref::form::sep;
  static constexpr bool alpha_first_conj_y = false;
  template <bool S, k1::kase K, bool CX>
  static QVN_SIMD_INLINE void shape(int64_t m, float* c, const float* x, int64_t incx,
                                    const float* t, const float* b) {
    int64_t i = blocks<4, 2, acc::halves, acc::halves, S, A, K, 0, CX>(0, m, c, x, incx, t, b);
    i = blocks<2, 1, acc::unaligned, acc::unaligned, S, A, K, product_first, CX>(i, m, c, x, incx, t,
                                                                                 b);
    rows<S, A, K, 0, CX>(i, m, c, x, incx, t, b);
  }
  template <k1::kase K, bool CX, bool CY>
  static QVN_SIMD_INLINE void column(int64_t m, float* c, const float* x, int64_t incx,
                                     const float* t, const float* b) {
    if (incx == 1 || K == k1::kase::scale) return shape<false, K, CX>(m, c, x, 1, t, b);
    shape<true, K, CX>(m, c, x, incx, t, b);
  }
};
}  // namespace
}  // namespace cgemm_k1_avx_impl
QVN_CGEMM_K1_MEMBER(cgemm_k1_avx, cgemm_k1_avx_impl::cgemm_k1_policy)
QVN_TARGET_NS_END
