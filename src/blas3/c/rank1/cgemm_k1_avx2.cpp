// Rank-1 member of the avx2 target: fused complex products, so the operand
// order of each product is part of the result. The blocks (eight rows in two
// 4-element registers; four rows in one when beta is one and x is contiguous
// and not conjugated) put the scalar first: t o x', beta o C, and add C
// second with beta one. The single rows after them put the element first
// (x' o t, C o beta, C + ...) for a contiguous x; for a strided x they keep
// t o x', and beta o C only when both vectors are conjugated. With alpha zero
// every row takes beta o C.
#include "blas3/c/rank1/cgemm_k1.h"
#include "blas3/framework/rank1_complex.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace cgemm_k1_avx2_impl {
namespace {
using namespace k1c;
struct cgemm_k1_policy {
  static constexpr cxref::form A = cxref::form::fused;
  static constexpr bool alpha_first_conj_y = false;
  static constexpr int block_form = scalar_first | beta_first | product_first;
  template <k1::kase K, bool CX, bool CY>
  static QVN_SIMD_INLINE void column(int64_t m, float* c, const float* x, int64_t incx,
                                     const float* t, const float* b) {
    if (incx == 1 || K == k1::kase::scale) {
      constexpr bool four = K == k1::kase::update && !CX;
      constexpr int row_form = K == k1::kase::scale ? beta_first : 0;
      const int64_t i =
          four ? blocks<4, 1, acc::unaligned, acc::unaligned, false, A, K, block_form, CX>(0, m, c, x,
                                                                                         1, t, b)
               : blocks<4, 2, acc::unaligned, acc::unaligned, false, A, K, block_form, CX>(0, m, c, x,
                                                                                         1, t, b);
      return rows<false, A, K, row_form, CX>(i, m, c, x, 1, t, b);
    }
    constexpr int row_form = scalar_first | (CX && CY ? beta_first : 0);
    const int64_t i =
        blocks<4, 2, acc::unaligned, acc::unaligned, true, A, K, block_form, CX>(0, m, c, x, incx, t, b);
    rows<true, A, K, row_form, CX>(i, m, c, x, incx, t, b);
  }
};
}  // namespace
}  // namespace cgemm_k1_avx2_impl
QVN_CGEMM_K1_MEMBER(cgemm_k1_avx2, cgemm_k1_avx2_impl::cgemm_k1_policy)
QVN_TARGET_NS_END
