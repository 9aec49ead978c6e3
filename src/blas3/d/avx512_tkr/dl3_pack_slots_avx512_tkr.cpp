// Operand packers of the double-precision kernel set of the avx512_tkr target:
// A in slivers of 8 rows, then 4, 2, 1 (blas3/framework/l3x_pack.h).
#include "blas3/d/avx512_tkr/dl3_setup_avx512_tkr.h"
#include "blas3/framework/l3x_pack.h"

QVN_TARGET_NS_BEGIN
// A stored N: the rows of a sliver are contiguous in each source column.
void dl3_pack_a_n_avx512_tkr(const int64_t* k, const int64_t* n, const double* src, const int64_t* ld,
                     const double* factor, double* dst) {
  l3x::pack_panel<false, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
// A stored T (or C): row i of op(A) is column i of the stored array.
void dl3_pack_a_t_avx512_tkr(const int64_t* k, const int64_t* n, const double* src, const int64_t* ld,
                     const double* factor, double* dst) {
  l3x::pack_panel<true, 8, 4, 2, 1>(k, n, src, ld, factor, dst);
}
QVN_TARGET_NS_END
