// The panel packers and op-code slots of the two mc rows. Both take A in
// 8-row panels (row 0 in natural order, row 1 in the order 0, 2, 1, 3, 4,
// 6, 5, 7, its leftover panel too) and B in 4-column panels (row 0's
// leftover panel exactly as wide as its columns, row 1's 4 or 2 wide).
// A is multiplied by alpha, except that row 0 copies A as stored bit for
// bit when alpha is exactly 1; B is copied unscaled.
#include "blas3/s/kobj/sl3_kobj.h"
#include "blas3/s/mc/sl3_kobj_mc.h"
#include "blas3/s/kobj/sl3_op_pack.h"

QVN_TARGET_NS_BEGIN

using sl3_pack::a_mc;
using sl3_pack::a_split;
using sl3_pack::a_sse41_mc;
using sl3_pack::b_mc;
using sl3_pack::b_sse41_mc;

namespace {

template <class L, bool CopyAtOne>
void pack_a_stored(QVN_L3_PACK_PARAMS(float)) {
  const float* a = src;
  const int64_t lda = *ld;
  const float al = *alpha;
  if (CopyAtOne && al == 1.0f)
    sl3_pack::pack_a<L>(*rows, *cols, [&](int64_t i, int64_t p) { return a[i + p * lda]; }, dst,
                        *stride);
  else
    sl3_pack::pack_a<L>(*rows, *cols, [&](int64_t i, int64_t p) { return al * a[i + p * lda]; },
                        dst, *stride);
}

template <class L>
void pack_a_trans(QVN_L3_PACK_PARAMS(float)) {
  const float* a = src;
  const int64_t lda = *ld;
  const float al = *alpha;
  sl3_pack::pack_a<L>(*rows, *cols, [&](int64_t i, int64_t p) { return al * a[p + i * lda]; }, dst,
                      *stride);
}

template <class L>
void pack_b_stored(QVN_L3_PACK_PARAMS(float)) {
  (void)alpha;
  const float* b = src;
  const int64_t ldb = *ld;
  sl3_pack::pack_b<L>(*rows, *cols, [&](int64_t p, int64_t j) { return b[p + j * ldb]; }, dst,
                      *stride);
}

template <class L>
void pack_b_trans(QVN_L3_PACK_PARAMS(float)) {
  (void)alpha;
  const float* b = src;
  const int64_t ldb = *ld;
  sl3_pack::pack_b<L>(*rows, *cols, [&](int64_t p, int64_t j) { return b[j + p * ldb]; }, dst,
                      *stride);
}

using a_split_mc = a_split<a_mc, 1>;
using a_split_sse41_mc = a_split<a_sse41_mc, 0>;

}  // namespace

void sl3_ko_pack_a_n_mc(QVN_L3_PACK_PARAMS(float)) { pack_a_stored<a_mc, true>(rows, cols, src, ld, dst, stride, alpha); }
void sl3_ko_pack_a_t_mc(QVN_L3_PACK_PARAMS(float)) { pack_a_trans<a_mc>(rows, cols, src, ld, dst, stride, alpha); }
void sl3_ko_pack_b_n_mc(QVN_L3_PACK_PARAMS(float)) { pack_b_stored<b_mc>(rows, cols, src, ld, dst, stride, alpha); }
void sl3_ko_pack_b_t_mc(QVN_L3_PACK_PARAMS(float)) { pack_b_trans<b_mc>(rows, cols, src, ld, dst, stride, alpha); }

void sl3_ko_pack_a_n_sse41_mc(QVN_L3_PACK_PARAMS(float)) {
  pack_a_stored<a_sse41_mc, false>(rows, cols, src, ld, dst, stride, alpha);
}
void sl3_ko_pack_a_t_sse41_mc(QVN_L3_PACK_PARAMS(float)) {
  pack_a_trans<a_sse41_mc>(rows, cols, src, ld, dst, stride, alpha);
}
void sl3_ko_pack_b_n_sse41_mc(QVN_L3_PACK_PARAMS(float)) {
  pack_b_stored<b_sse41_mc>(rows, cols, src, ld, dst, stride, alpha);
}
void sl3_ko_pack_b_t_sse41_mc(QVN_L3_PACK_PARAMS(float)) {
  pack_b_trans<b_sse41_mc>(rows, cols, src, ld, dst, stride, alpha);
}

QVN_SL3_OP_PACK_ENTRIES(sl3_ko_op10_mc, sl3_ko_op11_mc, a_split_mc, a_mc, b_mc, true)
QVN_SL3_OP_PACK_ENTRIES(sl3_ko_op10_sse41_mc, sl3_ko_op11_sse41_mc, a_split_sse41_mc, a_sse41_mc,
                        b_sse41_mc, false)

QVN_TARGET_NS_END
