// Scaling and packing of the single-precision avx2 kernel set: A in slivers
// of 24 rows, then 16, 8, 4, 2, 1; B in slivers of 4 columns, then 2, 1.
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dl3_scale_pack.h"
#include "blas3/framework/l3x_pack.h"
#include "blas3/s/avx2/sl3_setup_avx2.h"

QVN_TARGET_NS_BEGIN
void sl3_scale_avx2(const int64_t* m, const int64_t* n, const float* s, float* c,
                    const int64_t* ldc) {
  dks::scale<simd::f32x8>(m, n, s, c, ldc);
}
// A stored N: the rows of a sliver are contiguous in each source column.
void sl3_pack_a_n_avx2(const int64_t* k, const int64_t* n, const float* src, const int64_t* ld,
                       const float* factor, float* dst) {
  l3x::pack_panel<false, 24, 16, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
// A stored T (or C): row i of op(A) is column i of the stored array.
void sl3_pack_a_t_avx2(const int64_t* k, const int64_t* n, const float* src, const int64_t* ld,
                       const float* factor, float* dst) {
  l3x::pack_panel<true, 24, 16, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
void sl3_pack_b_n_avx2(const int64_t* k, const int64_t* n, const float* src, const int64_t* ld,
                       const float* s, float* dst) {
  dks::pack_b<4, false>(k, n, src, ld, s, dst);
}
void sl3_pack_b_t_avx2(const int64_t* k, const int64_t* n, const float* src, const int64_t* ld,
                       const float* s, float* dst) {
  dks::pack_b<4, true>(k, n, src, ld, s, dst);
}
QVN_TARGET_NS_END
