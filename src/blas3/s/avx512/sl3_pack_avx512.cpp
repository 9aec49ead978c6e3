// Scaling and operand packers of the single-precision avx512 kernel set: A in
// slivers of 48 rows, then 32, 16, 8, 4, 2, 1; B in slivers of 8 columns,
// then 4, 2, 1 (blas3/framework/l3x_pack.h). Each packed value is
// factor * x, one rounding.
#include "blas3/framework/kset/dl3_scale_pack.h"
#include "blas3/framework/l3x_pack.h"
#include "blas3/s/sl3x_members.h"

QVN_TARGET_NS_BEGIN
void sl3_scale_avx512(const int64_t* m, const int64_t* n, const float* s, float* c,
                      const int64_t* ldc) {
  dks::scale<simd::f32x16>(m, n, s, c, ldc);
}
// A stored N: the rows of a sliver are contiguous in each source column.
void sl3_pack_a_n_avx512(const int64_t* k, const int64_t* n, const float* src, const int64_t* ld,
                         const float* factor, float* dst) {
  l3x::pack_panel<false, 48, 32, 16, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
// A stored T (or C): row i of op(A) is column i of the stored array.
void sl3_pack_a_t_avx512(const int64_t* k, const int64_t* n, const float* src, const int64_t* ld,
                         const float* factor, float* dst) {
  l3x::pack_panel<true, 48, 32, 16, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
// B stored N: its columns lie across the source.
void sl3_pack_b_n_avx512(const int64_t* k, const int64_t* n, const float* src, const int64_t* ld,
                         const float* factor, float* dst) {
  l3x::pack_panel<true, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
// B stored T: a sliver's columns are contiguous in each source column.
void sl3_pack_b_t_avx512(const int64_t* k, const int64_t* n, const float* src, const int64_t* ld,
                         const float* factor, float* dst) {
  l3x::pack_panel<false, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
QVN_TARGET_NS_END
