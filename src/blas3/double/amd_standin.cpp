// TEMPORARY stand-ins for the AMD DGEMM drivers, so that this branch links
// before they land; delete this file when the real drivers are merged.
// The classic drivers reach these only on AMD family-10h or FMA4
// processors; here they compute the product with the unpacked kernel.
#include "blas3/double/dgemm.h"

namespace qvn {
namespace def {
void dgemm_amd_fam10h_def(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                          const int64_t* k, const double* al, const double* a, const int64_t* lda,
                          const double* b, const int64_t* ldb, const double* be, double* c,
                          const int64_t* ldc) {
  dgemm_nopack_def(ta, tb, m, n, k, al, a, lda, b, ldb, be, c, ldc);
}
void dgemm_amd_fma4_def(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                        const int64_t* k, const double* al, const double* a, const int64_t* lda,
                        const double* b, const int64_t* ldb, const double* be, double* c,
                        const int64_t* ldc) {
  dgemm_nopack_def(ta, tb, m, n, k, al, a, lda, b, ldb, be, c, ldc);
}
}  // namespace def
namespace cbwr {
void dgemm_amd_fam10h_cbwr(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                           const int64_t* k, const double* al, const double* a, const int64_t* lda,
                           const double* b, const int64_t* ldb, const double* be, double* c,
                           const int64_t* ldc) {
  dgemm_nopack_cbwr(ta, tb, m, n, k, al, a, lda, b, ldb, be, c, ldc);
}
void dgemm_amd_fma4_cbwr(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                         const int64_t* k, const double* al, const double* a, const int64_t* lda,
                         const double* b, const int64_t* ldb, const double* be, double* c,
                         const int64_t* ldc) {
  dgemm_nopack_cbwr(ta, tb, m, n, k, al, a, lda, b, ldb, be, c, ldc);
}
}  // namespace cbwr
}  // namespace qvn
