// The plain-loop STRSM solver of the mc3 target: 4-lane vectors, dot
// products in two 4-lane accumulators over groups of 8 terms.
#include "blas3/s/mc3/strsm_mc3.h"
#include "blas3/s/mc3/strsm_unblocked_body.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strsm_unblocked_impl {
namespace {
using namespace strsm_unb;
struct unblocked_policy {
  using DotV = simd::f32x4;
  using Scale = shape<simd::f32x4, 8, mid::once>;
  using Axpy = shape<simd::f32x4, 8, mid::none>;
  using Axpy2 = shape<simd::f32x4, 8, mid::none>;
  using Clear = simd::f32x4;
};
}  // namespace
}  // namespace strsm_unblocked_impl

void strsm_unblocked_mc3(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strsm_unblocked_impl;
  solve<unblocked_policy>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
