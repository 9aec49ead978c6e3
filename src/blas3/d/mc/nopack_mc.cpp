// Unpacked DGEMM kernel of the mc target. The processors of this target
// pay heavily for unaligned 16-byte accesses, so a two-lane access is one
// aligned operation where the address allows and two 8-byte halves
// otherwise, and dot products over a contiguous vector take one leading
// product alone when the vector starts at 8 mod 16. That moves products
// between partial sums, so this kernel's dot-form results can depend on the
// operands' addresses (and differ in the last bit from the mc3 kernel's).
#include <cstdint>

#include "blas3/d/dgemm.h"
#include "blas3/framework/l3_util.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {
struct access_mc {
  static constexpr bool peel = true;
  static constexpr bool leftover_pairs = false;
  static QVN_SIMD_INLINE simd::f64x2 ld(const double* p) {
    if ((reinterpret_cast<uintptr_t>(p) & 15) == 0) return simd::load<simd::f64x2>(p);
    return simd::f64x2{_mm_loadh_pd(_mm_load_sd(p), p + 1)};
  }
  static QVN_SIMD_INLINE void st(double* p, simd::f64x2 v) {
    if ((reinterpret_cast<uintptr_t>(p) & 15) == 0) return simd::store(p, v);
    _mm_storel_pd(p, v.v);
    _mm_storeh_pd(p + 1, v.v);
  }
};
}  // namespace

#include "blas3/d/mc3/nopack_body.h"

void dgemm_nopack_mc(QVN_DGEMM_ARGS) {
  nopack::gemm<access_mc>(QVN_DGEMM_FWD);
}

QVN_TARGET_NS_END
