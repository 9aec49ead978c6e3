// TEMPORARY: plain scalar stand-ins for the classic driver's beta and
// unpacked routines under the AMD paths' names, so that this branch links
// on its own. The real routines come with the classic driver; delete this
// file when they are merged. Nothing may rely on the order of operations
// here (the AMD path tests call these names for their expected values).
#include "blas3/double/dgemm.h"

namespace qvn {
namespace {

void beta_scale(const int64_t* m, const int64_t* n, const double* beta, double* c,
                const int64_t* ldc) {
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      double& e = c[i + j * *ldc];
      e = *beta == 0.0 ? 0.0 : e * *beta;
    }
}

void nopack(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
            const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
            const double* b, const int64_t* ldb, const double* beta, double* c,
            const int64_t* ldc) {
  if (*m <= 0 || *n <= 0) return;
  if (!(*beta == 1.0)) beta_scale(m, n, beta, c, ldc);
  const bool an = (*transa & ~0x20) == 'N', bn = (*transb & ~0x20) == 'N';
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      double d = 0.0;
      for (int64_t p = 0; p < *k; ++p) {
        const double av = an ? a[i + p * *lda] : a[p + i * *lda];
        const double bv = bn ? b[p + j * *ldb] : b[j + p * *ldb];
        d = d + av * bv;
      }
      if (*k > 0) c[i + j * *ldc] = c[i + j * *ldc] + d * *alpha;
    }
}

}  // namespace

namespace def {
void dgemm_amd_beta_def(const int64_t* m, const int64_t* n, const double* beta, double* c,
                        const int64_t* ldc) {
  beta_scale(m, n, beta, c, ldc);
}
void dgemm_amd_nopack_def(const char* transa, const char* transb, const int64_t* m,
                          const int64_t* n, const int64_t* k, const double* alpha,
                          const double* a, const int64_t* lda, const double* b,
                          const int64_t* ldb, const double* beta, double* c, const int64_t* ldc) {
  nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
}  // namespace def

namespace cbwr {
void dgemm_amd_beta_cbwr(const int64_t* m, const int64_t* n, const double* beta, double* c,
                         const int64_t* ldc) {
  beta_scale(m, n, beta, c, ldc);
}
void dgemm_amd_nopack_cbwr(const char* transa, const char* transb, const int64_t* m,
                           const int64_t* n, const int64_t* k, const double* alpha,
                           const double* a, const int64_t* lda, const double* b,
                           const int64_t* ldb, const double* beta, double* c,
                           const int64_t* ldc) {
  nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
}  // namespace cbwr

}  // namespace qvn
