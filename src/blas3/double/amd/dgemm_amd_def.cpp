// The AMD drivers under the def target's names: the code lives in the fma4 and
// fam10h path files, compiled with the instructions those processors have;
// these names only forward to it, so nothing here needs more than SSE2.
#include "blas3/double/amd/dgemm_amd.h"
#include "blas3/double/dgemm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

void dgemm_amd_fma4_def(const char* transa, const char* transb, const int64_t* m,
                        const int64_t* n, const int64_t* k, const double* alpha, const double* a,
                        const int64_t* lda, const double* b, const int64_t* ldb,
                        const double* beta, double* c, const int64_t* ldc) {
  fma4::dgemm_amd_fma4_def(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void dgemm_amd_fam10h_def(const char* transa, const char* transb, const int64_t* m,
                          const int64_t* n, const int64_t* k, const double* alpha,
                          const double* a, const int64_t* lda, const double* b,
                          const int64_t* ldb, const double* beta, double* c,
                          const int64_t* ldc) {
  fam10h::dgemm_amd_fam10h_def(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

QVN_TARGET_NS_END
