// The double-precision kernel object of the mc3 target: its two parameter
// rows, the routines their slots hold, and the micro-kernels those routines
// run. Declarations only, so baseline code (tests, the level-3 drivers) can
// name the per-target members; the definitions are compiled for mc3.
//
// Packed formats (kpad = the K extent rounded up to a multiple of 4, the
// rounded part zero-filled):
//  - A: row-pair panels `a_stride` elements apart; inside a panel, for each
//    column q, the two row values at 2q and 2q+1, already multiplied by
//    alpha. An odd last row gets a panel of its own with a zero partner.
//  - B: 8-column panels `b_stride` elements apart, 8 values per row q; the
//    n mod 8 rest after the last full panel as a 4-column panel (4 to 7
//    left) followed by one of width 4 (3 left, zero fourth column) or 2
//    (1 or 2 left, zero second column), each kpad rows long.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/l3_util.h"

namespace qvn {
namespace mc3 {

// The two rows: row 1 (taken when the microarchitecture code is 66) differs
// only in its kernel entry.
extern const l3_kobj_row<double> dl3_kobj_rows_mc3[2];
// Which row a fill takes, by the test's outcome (0: no, 1: yes).
extern const int32_t dl3_kobj_row_index_mc3[2];

void dl3_ko_blocking_mc3(const int64_t* m, const int64_t* n, const int64_t* k, l3_kobj<double>* obj);
int32_t dl3_ko_block_clip_mc3(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                              const int64_t* k, l3_kobj<double>* obj);
int32_t dl3_ko_work_alloc_mc3(int32_t request, void** buffer, l3_kobj<double>* obj);

l3_pack_sig<double> dl3_ko_pack_a_n_mc3, dl3_ko_pack_a_t_mc3, dl3_ko_pack_b_n_mc3,
    dl3_ko_pack_b_t_mc3;

// Kernel entries: pair kernels on the even rows, the tail kernel on an odd
// last row. mode 2: B packed (k the padded depth); any other mode: B read in
// place with transb and its leading dimension (k the true depth). lda is
// the packed A's sliver stride.
void dl3_ko_kernel_mc3(QVN_GEMM_PARAMS(double), double* work, int32_t mode);
void dl3_ko_kernel_alt_mc3(QVN_GEMM_PARAMS(double), double* work, int32_t mode);

// Mixed-operand packers (operation code 4096: a real A with a complex B).
// A: (op, &letter, -, -, -, &m, &k, a, &lda, double** dst, &stride)
// B: (op, &letter, -, -, -, &k, &n, b, &ldb, double** planes /*re, im*/,
//     &stride, const double* alpha /*re, im*/)
// Each returns 0, or 1 for any other operation code (nothing written).
int32_t dl3_ko_pack_a_mixed_mc3(int32_t op, const char* letter, ...);
int32_t dl3_ko_pack_b_mixed_mc3(int32_t op, const char* letter, ...);

void dl3_kobj_init_mc3(l3_kobj<double>* obj);

// Pair kernels (even m). The fourteenth argument is the kernel work area,
// read and written only by the kernels that take B in place (rawb).
// Every member computes, per element, the products in increasing K order
// summed from +0.0, then adds C (C := sum for beta0 members).
#define QVN_MC3_PAIR(name) void name(QVN_GEMM_PARAMS(double), double* work);
QVN_MC3_PAIR(dgemm_kernel_packb_mc3)
QVN_MC3_PAIR(dgemm_kernel_packb_ua_mc3)
QVN_MC3_PAIR(dgemm_kernel_packb_beta0_mc3)
QVN_MC3_PAIR(dgemm_kernel_rawb_mc3)
QVN_MC3_PAIR(dgemm_kernel_rawb_ua_mc3)
QVN_MC3_PAIR(dgemm_kernel_rawb_beta0_mc3)
QVN_MC3_PAIR(dgemm_kernel_packb_alt_mc3)
QVN_MC3_PAIR(dgemm_kernel_packb_ua_alt_mc3)
QVN_MC3_PAIR(dgemm_kernel_packb_beta0_alt_mc3)
QVN_MC3_PAIR(dgemm_kernel_rawb_alt_mc3)
QVN_MC3_PAIR(dgemm_kernel_rawb_ua_alt_mc3)
QVN_MC3_PAIR(dgemm_kernel_rawb_beta0_alt_mc3)
#undef QVN_MC3_PAIR
// The store-only kernels write C with unaligned stores and never read it,
// so the aligned and unaligned names are one routine each.
using dgemm_pair_kernel_mc3 = void(QVN_GEMM_PARAMS(double), double* work);
extern dgemm_pair_kernel_mc3& dgemm_kernel_packb_beta0_ua_mc3;
extern dgemm_pair_kernel_mc3& dgemm_kernel_rawb_beta0_ua_mc3;
extern dgemm_pair_kernel_mc3& dgemm_kernel_packb_beta0_ua_alt_mc3;
extern dgemm_pair_kernel_mc3& dgemm_kernel_rawb_beta0_ua_alt_mc3;

// The odd last row (m rows of single-row arithmetic; the entries pass 1).
void dgemm_kernel_tail_mc3(QVN_GEMM_PARAMS(double), int32_t mode);


}  // namespace mc3
}  // namespace qvn
