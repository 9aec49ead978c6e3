// The classic SSE2 DGEMM of the def target and of the reproducible mode:
// the pieces below dgemm_def / dgemm_cbwr that tests and the driver call by
// name, and the per-call plan (block sizes, work buffer, AMD hand-over).
//
// The driver scales C by beta once, packs panels of op(B) (at most 128 K
// steps by 4992 columns) and blocks of alpha*op(A) (at most 1536 rows by 128
// K steps) into one work buffer and lets the packed kernel add each block
// product into C. The odd last row of C goes to the unpacked kernel once per
// K block, the last n mod 4 columns to DGEMV, degenerate shapes and the
// no-buffer case to the unpacked kernel.
#pragma once

#include <cstdint>

#include "blas3/d/dgemm.h"
#include "blas3/framework/classic_plan.h"

namespace qvn {

// ---- plan (baseline code, shared by both twins) ------------------------------------------

// The block sizes of one call (classic_blocks, blas3/framework/classic_plan.h),
// by the double-precision rule: they depend on m, n and k only, never on the
// processor or on addresses, so dgemm_cbwr blocks the same way everywhere.
classic_blocks classic_blocks_get(int64_t m, int64_t n, int64_t k);

// The three areas of the work buffer buf: packed A and packed B on 4096-byte
// boundaries, the kernel's work area (the doubled B sliver) on a 128-byte one.
struct classic_areas {
  double* a;
  double* work;
  double* b;
};
classic_areas classic_areas_get(void* buf, const classic_blocks& bl);

// The AMD hand-over (classic_amd_route) is every precision's: see
// blas3/framework/classic_plan.h.

// ---- per-target members -------------------------------------------------------------------

// Packed A block: mbl/2 row-pair slivers of kbl4 = kbl rounded up to 4
// entries; entry p of sliver r is (alpha*op(A)(2r, p), alpha*op(A)(2r+1, p)),
// (0, 0) from kbl on. An odd mbl packs its even part. dest 16-byte aligned.
#define QVN_CLASSIC_PACK_A_ARGS                                                           \
  const int64_t *mbl, const int64_t *kbl, const double *src, const int64_t *lda, double *dest, \
      const double *alpha
// Packed B panel: slivers of 12 columns, then one of 8 or 4; a sliver of
// width w holds kbl4 rows of w values (zero rows from kbl on). zero is not read.
#define QVN_CLASSIC_PACK_B_ARGS                                                           \
  const int64_t *kbl, const int64_t *nbj, const double *src, const int64_t *ldb, double *dest, \
      const int64_t *zero
// C(0:m, 0:n) += packed A x packed B over kr steps, one running sum per
// element started at +0.0 and added to C once. m even, n a multiple of 4,
// 4 <= kr <= 128 a multiple of 4; packed A and work 16-byte aligned, work at
// least 192*kr bytes. zero and beta2 are not read.
#define QVN_CLASSIC_KERNEL_ARGS                                                              \
  const int64_t *m, const int64_t *n, const int64_t *kr, const double *pa, const double *pb, \
      const int64_t *zero, double *c, const int64_t *ldc, double *work, const double *beta2

namespace cbwr {
void dgemm_pack_a_n_cbwr(QVN_CLASSIC_PACK_A_ARGS);
void dgemm_pack_a_t_cbwr(QVN_CLASSIC_PACK_A_ARGS);
void dgemm_pack_b_n_cbwr(QVN_CLASSIC_PACK_B_ARGS);
void dgemm_pack_b_t_cbwr(QVN_CLASSIC_PACK_B_ARGS);
void dgemm_kernel_cbwr(QVN_CLASSIC_KERNEL_ARGS);
// kr exactly 128: the same sums without the length tests.
void dgemm_kernel_kb128_cbwr(QVN_CLASSIC_KERNEL_ARGS);
}  // namespace cbwr

namespace def {
void dgemm_pack_a_n_def(QVN_CLASSIC_PACK_A_ARGS);
void dgemm_pack_a_t_def(QVN_CLASSIC_PACK_A_ARGS);
void dgemm_pack_b_n_def(QVN_CLASSIC_PACK_B_ARGS);
void dgemm_pack_b_t_def(QVN_CLASSIC_PACK_B_ARGS);
// The reproducible kernels under the def driver's names.
void dgemm_kernel_def(QVN_CLASSIC_KERNEL_ARGS);
void dgemm_kernel_kb128_def(QVN_CLASSIC_KERNEL_ARGS);
}  // namespace def

}  // namespace qvn
