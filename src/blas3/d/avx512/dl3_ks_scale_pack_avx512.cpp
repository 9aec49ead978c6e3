// Scaling and B packing of the avx512 kernel set (8-column slivers of packed
// B).
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dl3_scale_pack.h"

QVN_TARGET_NS_BEGIN
void dl3_scale_avx512(const int64_t* m, const int64_t* n, const double* s, double* c,
                      const int64_t* ldc) {
  dks::scale<simd::f64x8>(m, n, s, c, ldc);
}
// The N form of this set belongs to the framework's operand packing.
void dl3_pack_b_t_avx512(const int64_t* k, const int64_t* n, const double* src, const int64_t* ld,
                         const double* s, double* dst) {
  dks::pack_b<8, true>(k, n, src, ld, s, dst);
}
QVN_TARGET_NS_END
