// The op-code slots of the avx row: real A sets in 8-row panels (leftover
// steps four or eight positions wide), complex B sets in 8-column panels
// with 4-wide leftover panels half a panel stride apart.
#include "blas3/s/kobj/sl3_kobj.h"
#include "blas3/s/kobj/sl3_op_pack.h"

QVN_TARGET_NS_BEGIN

using sl3_pack::a_avx;
using sl3_pack::a_split;
using sl3_pack::b_avx;
using a_split_avx = a_split<a_avx, 0>;
QVN_SL3_OP_PACK_ENTRIES(sl3_ko_op10_avx, sl3_ko_op11_avx, a_split_avx, a_avx, b_avx, false)

QVN_TARGET_NS_END
