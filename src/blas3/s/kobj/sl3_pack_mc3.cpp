// The panel packers and op-code slots of the mc3 row: A in 4-row panels
// (rows 0, 2, 1, 3; the leftover panel in natural order, zero-filled), B in
// 8-column panels with 4- and 2-wide leftover panels one after the other.
// A is multiplied by alpha, B copied unscaled.
#include "blas3/s/kobj/sl3_kobj.h"
#include "blas3/s/kobj/sl3_op_pack.h"

QVN_TARGET_NS_BEGIN

using sl3_pack::a_mc3;
using sl3_pack::b_mc3;

void sl3_ko_pack_a_n_mc3(QVN_L3_PACK_PARAMS(float)) {
  const float* a = src;
  const int64_t lda = *ld;
  const float al = *alpha;
  sl3_pack::pack_a<a_mc3>(*rows, *cols, [&](int64_t i, int64_t p) { return al * a[i + p * lda]; },
                          dst, *stride);
}

void sl3_ko_pack_a_t_mc3(QVN_L3_PACK_PARAMS(float)) {
  const float* a = src;
  const int64_t lda = *ld;
  const float al = *alpha;
  sl3_pack::pack_a<a_mc3>(*rows, *cols, [&](int64_t i, int64_t p) { return al * a[p + i * lda]; },
                          dst, *stride);
}

void sl3_ko_pack_b_n_mc3(QVN_L3_PACK_PARAMS(float)) {
  (void)alpha;
  const float* b = src;
  const int64_t ldb = *ld;
  sl3_pack::pack_b<b_mc3>(*rows, *cols, [&](int64_t p, int64_t j) { return b[p + j * ldb]; }, dst,
                          *stride);
}

void sl3_ko_pack_b_t_mc3(QVN_L3_PACK_PARAMS(float)) {
  (void)alpha;
  const float* b = src;
  const int64_t ldb = *ld;
  sl3_pack::pack_b<b_mc3>(*rows, *cols, [&](int64_t p, int64_t j) { return b[j + p * ldb]; }, dst,
                          *stride);
}

QVN_SL3_OP_PACK_ENTRIES(sl3_ko_op10_mc3, sl3_ko_op11_mc3, a_mc3, a_mc3, b_mc3, false)

QVN_TARGET_NS_END
