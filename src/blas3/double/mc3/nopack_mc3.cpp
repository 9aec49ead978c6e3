// Unpacked DGEMM kernel of the mc3 target: unaligned two-lane accesses, so
// its results depend only on values, sizes and letters.
#include "blas3/double/dgemm.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {
struct access_mc3 {
  static constexpr bool peel = false;
  static constexpr bool leftover_pairs = true;
  static QVN_SIMD_INLINE simd::f64x2 ld(const double* p) { return simd::loadu<simd::f64x2>(p); }
  static QVN_SIMD_INLINE void st(double* p, simd::f64x2 v) { simd::storeu(p, v); }
};
}  // namespace

#include "blas3/double/mc3/nopack_body.h"

void dgemm_nopack_mc3(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                      const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
                      const double* b, const int64_t* ldb, const double* beta, double* c,
                      const int64_t* ldc) {
  nopack::gemm<access_mc3>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

QVN_TARGET_NS_END
