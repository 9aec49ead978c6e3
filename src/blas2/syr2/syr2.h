// SSYR2, the symmetric rank-2 update A := alpha*x*y^T + alpha*y*x^T + A on
// the triangle of the n x n matrix A that uplo names ("U" or "u" the upper
// one, any other character the lower one): the members of every CPU target.
//
// Arguments (uplo, n, alpha, x, incx, y, incy, a, lda) by address, then the
// length of uplo by value, which nothing reads. Nothing is validated: n of 0
// or below and alpha = +-0 return at once without reading x or y.
//
// Every member fixes the rounding of each element by the segment of work it
// falls in (see syr2_body.h): the pair passes, single columns and separate
// diagonal elements of the unit-stride road, the columns of the strided
// road, and A(n,n) of an odd-order lower triangle. The avx2, avx and mc3
// members ask for the reproducibility mode on every call that gets past the
// quick returns and hand the call to their reproducible road when the mode
// is on; their results there depend on the argument values alone.
#pragma once

#include <cstdint>

#define QVN_SSYR2_PARAMS                                                                       \
  const char *uplo, const int64_t *n, const float *alpha, const float *x, const int64_t *incx, \
      const float *y, const int64_t *incy, float *a, const int64_t *lda, int64_t uplo_len
#define QVN_SSYR2_ARGS uplo, n, alpha, x, incx, y, incy, a, lda, uplo_len

namespace qvn {

using ssyr2_fn = void(QVN_SSYR2_PARAMS);

namespace def {
ssyr2_fn ssyr2_def;
}
namespace cbwr {
ssyr2_fn ssyr2_cbwr;
}
namespace mc {
ssyr2_fn ssyr2_mc;
}
namespace mc3 {
ssyr2_fn ssyr2_mc3;
ssyr2_fn ssyr2_cbwr_path_mc3;
}  // namespace mc3
namespace avx {
ssyr2_fn ssyr2_avx;
ssyr2_fn ssyr2_cbwr_path_avx;
}  // namespace avx
namespace avx2 {
ssyr2_fn ssyr2_avx2;
ssyr2_fn ssyr2_cbwr_path_avx2;
}  // namespace avx2
namespace avx512_tkr {
ssyr2_fn ssyr2_avx512_tkr;
}
namespace avx512 {
ssyr2_fn ssyr2_avx512;
}

}  // namespace qvn
