// The single-complex kernel objects of the avx, mc3 and mc targets: the slot
// forms, the row form, and what the kobj layer shared by the three targets
// exports (beta scaling, blocked driver, small-K selectors, road).
//
// The record is the framework's l3_kobj<float> (blas3/framework/l3_kobj.h);
// complex data travel as float pairs, real part first, and every extent and
// stride counts complex elements. Its fields in the words of this layer:
//   kr               the K unit: the depth a kernel gets is a multiple of it
//   kern_area_factor how many nr-column B slivers of the block's depth the
//                    third (kernel) area holds
//   strategy_mask    the kind code of the row (106 in every single-complex
//                    row); nothing on the single-complex road reads it
//   a_pack, b_pack, kern_buf   the packed-A, packed-B and third areas
//   block_clip       the work-size slot; pack_a_mixed, pack_b_mixed the two
//                    op-check slots (mc rows only; empty on avx and mc3)
// Its slots, as the blocked driver calls them:
//   blocking    (&m, &n, &k, obj)                       fills mb, nb, kb
//   work size   (request, sizing, &m, &n, &k, obj)     areas, strides
//   work alloc  (request, &raw, obj)                    one buffer, carved
//   pack A      (&m, &k, op(A) at the block, &lda, a_pack, &a_stride, alpha)
//   pack B      (&k, &n, op(B) at the panel, &ldb, b_pack, &b_stride, null)
//   kernel      (13 GEMM arguments: A and B packed, lda and ldb their
//                sliver strides, alpha 1+0i or null, beta 0+0i or 1+0i;
//                then the third area and the mode, always 2)
//
// A row is the framework's l3_kobj_row<float>: mr, nr, kr, kern_area_factor,
// min_m, min_n, min_k, kind code, then blocking, work size, work alloc, the
// three A packs, the three B packs, the kernel entry and the two op-check
// slots. Each target keeps its rows in its own file and fills its objects
// with cl3_kobj_fill_from (below).
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/level3.h"

namespace qvn {

using ckobj = l3_kobj<float>;
using ckobj_row = l3_kobj_row<float>;

// The kind code every single-complex row carries.
constexpr int64_t cl3_kind_code = 106;

using cl3_blocking_sig = void(const int64_t* m, const int64_t* n, const int64_t* k, ckobj* obj);
using cl3_work_size_sig = int32_t(int32_t request, int32_t sizing, const int64_t* m,
                                  const int64_t* n, const int64_t* k, ckobj* obj);
using cl3_work_alloc_sig = int32_t(int32_t request, void** raw, ckobj* obj);
using cl3_pack_sig = l3_pack_sig<float>;
using cl3_kernel_sig = void(QVN_GEMM_PARAMS(float), float* third, int32_t mode);
// The op-check slot: an operation code (the remaining arguments are not
// read) -> 0 for a code the object serves, 1 otherwise.
using cl3_op_check_sig = int32_t(int32_t op, const char* letter, ...);

// The variant, unpacked kernel, selector and small-K kernel form: the
// thirteen CGEMM arguments.
using cgemm_fn = gemm_sig<float>;
// The blocked driver: the thirteen arguments, the strategy code, the object.
using cgemm_blocked_fn = int32_t(QVN_GEMM_BLOCKED_PARAMS(float));

// A target's small-K kernels, index K - 1 for K = 1 .. 10; an empty entry
// (a family not built for the target) sends that depth down the object road.
using cgemm_small_k_table = cgemm_fn* const[10];

// Fill a cleared object from row `index` of a target's table: the header
// cells, the twelve slots and the row index; nothing else.
inline void cl3_kobj_fill_from(ckobj* obj, const ckobj_row* rows, int32_t index) {
  l3_kobj_fill(obj, rows[index], index);
}

// ---- per-target members of the kobj layer ---------------------------------------------------
// Each lives in its target's namespace and is compiled for that target.
namespace avx {
// C := beta*C over an m by n block (zero fill for beta 0+0i).
void cgemm_beta_avx(QVN_GEMM_BETA_PARAMS(float));
}  // namespace avx
namespace mc3 {
void cgemm_beta_mc3(QVN_GEMM_BETA_PARAMS(float));
}  // namespace mc3
namespace mc {
void cgemm_beta_mc(QVN_GEMM_BETA_PARAMS(float));
}  // namespace mc

}  // namespace qvn
