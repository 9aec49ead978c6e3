// Unpacked DGEMM kernel of the mc3 target: unaligned two-lane accesses, so
// its results depend only on values, sizes and letters.
#include "blas3/d/dgemm.h"
#include "blas3/framework/l3_util.h"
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

#include "blas3/d/mc3/nopack_body.h"

void dgemm_nopack_mc3(QVN_DGEMM_ARGS) {
  nopack::gemm<access_mc3>(QVN_DGEMM_FWD);
}

QVN_TARGET_NS_END
