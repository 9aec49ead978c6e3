// Rank-1 member of the reproducible mode (def and mc processors): SSE2 only,
// blocks of eight rows, pairs and one row with unaligned moves from row 0, so
// no address changes the path; C's term is the first operand of every final
// sum, so not even a NaN payload depends on the path.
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
    k1c::sse_unaligned<A, K, 0, 0, CX>(m, c, x, incx, t, b);
  }
};
}  // namespace
QVN_CGEMM_K1_MEMBER(cgemm_k1_cbwr, cgemm_k1_policy)
QVN_TARGET_NS_END
