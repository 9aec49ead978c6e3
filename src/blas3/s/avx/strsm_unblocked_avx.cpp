// The plain-loop STRSM solver of the avx target: 8-lane vectors without
// fused steps, dot products in two 8-lane accumulators over groups of 16.
#include "blas3/s/avx/strsm_avx.h"
#include "blas3/s/mc3/strsm_unblocked_body.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strsm_unblocked_impl {
namespace {
using namespace strsm_unb;
struct unblocked_policy {
  using DotV = simd::f32x8;
  using Scale = shape<simd::f32x8, 16, mid::loop>;
  using Axpy = shape<simd::f32x4, 8, mid::none>;
  using Axpy2 = shape<simd::f32x8, 16, mid::loop>;
  using Clear = simd::f32x8;
};
}  // namespace
}  // namespace strsm_unblocked_impl

void strsm_unblocked_avx(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strsm_unblocked_impl;
  solve<unblocked_policy>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
