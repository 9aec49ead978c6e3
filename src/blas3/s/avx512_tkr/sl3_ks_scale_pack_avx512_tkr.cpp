// Scaling and plain packing of the avx512_tkr single-precision kernel sets:
// A in slivers of 16 rows (then 8, 4, 2, 1), set 2's B in slivers of 28
// columns (then 16, 8, 4, 2, 1), one row of w values per depth step.
#include "blas3/framework/kset/dl3_scale_pack.h"
#include "blas3/framework/l3x_pack.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"

QVN_TARGET_NS_BEGIN
void sl3_scale_avx512_tkr(const int64_t* m, const int64_t* n, const float* s, float* c,
                          const int64_t* ldc) {
  dks::scale<simd::f32x16>(m, n, s, c, ldc);
}
// A stored N: the rows of a sliver are contiguous in each source column.
void sl3_pack_a_n_avx512_tkr(const int64_t* k, const int64_t* n, const float* src,
                             const int64_t* ld, const float* factor, float* dst) {
  l3x::pack_panel<false, 16, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
// A stored T (or C): row i of op(A) is column i of the stored array.
void sl3_pack_a_t_avx512_tkr(const int64_t* k, const int64_t* n, const float* src,
                             const int64_t* ld, const float* factor, float* dst) {
  l3x::pack_panel<true, 16, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
void sl3_pack_b_n_avx512_tkr(const int64_t* k, const int64_t* n, const float* src,
                             const int64_t* ld, const float* s, float* dst) {
  dks::pack_b<28, false>(k, n, src, ld, s, dst);
}
void sl3_pack_b_t_avx512_tkr(const int64_t* k, const int64_t* n, const float* src,
                             const int64_t* ld, const float* s, float* dst) {
  dks::pack_b<28, true>(k, n, src, ld, s, dst);
}
QVN_TARGET_NS_END
