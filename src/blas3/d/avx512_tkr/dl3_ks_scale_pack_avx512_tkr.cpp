// Scaling and B packing of the avx512_tkr kernel set (28-column slivers of
// packed B).
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dl3_scale_pack.h"

QVN_TARGET_NS_BEGIN
void dl3_scale_avx512_tkr(const int64_t* m, const int64_t* n, const double* s, double* c,
                          const int64_t* ldc) {
  dks::scale<simd::f64x8>(m, n, s, c, ldc);
}
void dl3_pack_b_n_avx512_tkr(const int64_t* k, const int64_t* n, const double* src,
                             const int64_t* ld, const double* s, double* dst) {
  dks::pack_b<28, false>(k, n, src, ld, s, dst);
}
void dl3_pack_b_t_avx512_tkr(const int64_t* k, const int64_t* n, const double* src,
                             const int64_t* ld, const double* s, double* dst) {
  dks::pack_b<28, true>(k, n, src, ld, s, dst);
}
QVN_TARGET_NS_END
