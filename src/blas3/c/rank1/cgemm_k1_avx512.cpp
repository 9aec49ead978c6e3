// Rank-1 member of the avx512 target: fused complex products. A contiguous x
// runs 16-row blocks (8-row blocks when beta is one and x is not conjugated)
// and then masked steps of eight rows, every row as x' o t, C + x' o t or
// C o beta + x' o t. A strided x is read element by element (no gathers):
// with a general beta in 8-row blocks of two 4-element registers
// (beta o C + t o x') and single rows (C o beta + t o x'; beta o C when both
// vectors are conjugated); otherwise in single rows, which take x' o t when x
// is not conjugated; a conjugated x takes x' o t in the 4-row blocks of the
// beta-zero form and t o x' in every single row. With alpha zero every row
// takes C o beta.
#include "blas3/c/rank1/cgemm_k1.h"
#include "blas3/framework/rank1_complex.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace cgemm_k1_avx512_impl {
namespace {
using namespace k1c;
using k1::kase;
struct cgemm_k1_policy {
  static constexpr cxref::form A = cxref::form::fused;
  static constexpr bool alpha_first_conj_y = false;
  template <kase K, bool CX, bool CY>
  static QVN_SIMD_INLINE void column(int64_t m, float* c, const float* x, int64_t incx,
                                     const float* t, const float* b) {
    constexpr acc U = acc::unaligned;
    if (incx == 1 || K == kase::scale) {
      const int64_t i = K == kase::update && !CX
                            ? blocks<8, 1, U, U, false, A, K, 0, CX>(0, m, c, x, 1, t, b)
                            : blocks<8, 2, U, U, false, A, K, 0, CX>(0, m, c, x, 1, t, b);
      return masked<false, A, K, 0, CX>(i, m, c, x, 1, t, b);
    }
    if constexpr (K == kase::general) {
      const int64_t i =
          blocks<4, 2, U, U, true, A, K, scalar_first | beta_first, CX>(0, m, c, x, incx, t, b);
      return rows<true, A, K, scalar_first | (CX && CY ? beta_first : 0), CX>(i, m, c, x, incx, t, b);
    } else if constexpr (!CX) {
      return rows<true, A, K, 0, CX>(0, m, c, x, incx, t, b);
    } else if constexpr (K == kase::store) {
      const int64_t i = blocks<1, 4, U, U, true, A, K, 0, CX>(0, m, c, x, incx, t, b);
      return rows<true, A, K, scalar_first, CX>(i, m, c, x, incx, t, b);
    } else {
      return rows<true, A, K, scalar_first, CX>(0, m, c, x, incx, t, b);
    }
  }
};
}  // namespace
}  // namespace cgemm_k1_avx512_impl
QVN_CGEMM_K1_MEMBER(cgemm_k1_avx512, cgemm_k1_avx512_impl::cgemm_k1_policy)
QVN_TARGET_NS_END
