// Rank-1 member of the many-core target: AVX-512F alone, fused complex
// products in one form on every path (x' o t, C + x' o t, C o beta + x' o t;
// C o beta with alpha zero). 16-row blocks, then masked steps of eight rows;
// a strided x is gathered with 64-bit lane offsets, so no increment can wrap
// an offset.
#include "blas3/c/rank1/cgemm_k1.h"
#include "blas3/framework/rank1_complex.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace cgemm_k1_avx512_tkr_impl {
namespace {
using namespace k1c;
using k1::kase;
struct cgemm_k1_policy {
  static constexpr cxref::form A = cxref::form::fused;
  static constexpr bool alpha_first_conj_y = false;
  template <bool S, kase K, bool CX>
  static QVN_SIMD_INLINE void shape(int64_t m, float* c, const float* x, int64_t incx,
                                    const float* t, const float* b) {
    const int64_t i = blocks<8, 2, acc::unaligned, acc::unaligned, S, A, K, 0, CX>(0, m, c, x, incx, t, b);
    masked<S, A, K, 0, CX>(i, m, c, x, incx, t, b);
  }
  template <kase K, bool CX, bool CY>
  static QVN_SIMD_INLINE void column(int64_t m, float* c, const float* x, int64_t incx,
                                     const float* t, const float* b) {
    if (incx == 1 || K == kase::scale) return shape<false, K, CX>(m, c, x, 1, t, b);
    shape<true, K, CX>(m, c, x, incx, t, b);
  }
};
}  // namespace
}  // namespace cgemm_k1_avx512_tkr_impl
QVN_CGEMM_K1_MEMBER(cgemm_k1_avx512_tkr, cgemm_k1_avx512_tkr_impl::cgemm_k1_policy)
QVN_TARGET_NS_END
