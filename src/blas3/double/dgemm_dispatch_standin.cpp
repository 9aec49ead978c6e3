// TEMPORARY stand-in for the DGEMM dispatcher, so that the front end and the
// cblas_dgemm export link and compute before the per-target DGEMM variants
// land. Delete this file when the real dgemm_dispatch arrives.
//
// A plain column-major triple loop with the variants' contract: C is scaled
// by beta first (beta == 0 stores +0.0 without reading C), and alpha == 0
// never reads A or B.
#include "blas3/common/level3.h"

namespace qvn {

void dgemm_dispatch(const char* transa, const char* transb, const int64_t* pm, const int64_t* pn,
                    const int64_t* pk, const double* palpha, const double* a, const int64_t* plda,
                    const double* b, const int64_t* pldb, const double* pbeta, double* c,
                    const int64_t* pldc) {
  const int64_t m = *pm, n = *pn, k = *pk, lda = *plda, ldb = *pldb, ldc = *pldc;
  if (m <= 0 || n <= 0) return;
  const double alpha = *palpha, beta = *pbeta;
  const bool ta = (transa[0] & ~0x20) != 'N', tb = (transb[0] & ~0x20) != 'N';
  for (int64_t j = 0; j < n; ++j) {
    double* cj = c + j * ldc;
    if (beta == 0.0)
      for (int64_t i = 0; i < m; ++i) cj[i] = 0.0;
    else if (beta != 1.0)
      for (int64_t i = 0; i < m; ++i) cj[i] *= beta;
    if (alpha == 0.0) continue;
    for (int64_t l = 0; l < k; ++l) {
      const double t = alpha * (tb ? b[j + l * ldb] : b[l + j * ldb]);
      for (int64_t i = 0; i < m; ++i) cj[i] += t * (ta ? a[l + i * lda] : a[i + l * lda]);
    }
  }
}

}  // namespace qvn
