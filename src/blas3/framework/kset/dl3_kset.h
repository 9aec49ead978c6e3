// Members of the double-precision kernel sets of the avx2, avx512 and
// avx512_tkr targets that the set-ups, slots and drivers call: beta (or
// alpha) scaling, packing of the B operand and the packed micro-kernels.
//
// Packed panels. Lines of a packed operand (rows of A, columns of B) are cut
// into slivers of the register block (m_r rows, n_r columns), then the
// remainder into slivers of the powers of two that sum to it, largest first.
// A sliver of g lines holds, for each depth step p in turn, the g values of
// its lines; a sliver that begins at line L of a panel of depth K starts at
// element K*L. Nothing is padded: a panel of n lines is exactly K*n doubles.
//
//   target       m_r  n_r   row slivers        column slivers
//   avx2          12    4   12, 8, 4, 2, 1     4, 2, 1
//   avx512        24    8   24, 16, 8, 4, 2, 1 8, 4, 2, 1
//   avx512_tkr     8   28   8, 4, 2, 1         28, 16, 8, 4, 2, 1
//
// No member reads or writes outside its operands: the micro-kernels read
// exactly the panels the sizes imply (no loads ahead of the data), so a
// panel may end at the end of its storage.
#pragma once

#include <cstdint>

namespace qvn {

// The packed micro-kernel: (m, n, k by address, a pointer that is never read,
// packed A, packed B, C, ldc by value). The adding form does C := C + A*B,
// the storing form C := A*B without reading C. Alpha is already inside the
// packed A values; beta is the caller's business.
using dgemm_ukr_sig = void(const int64_t* m, const int64_t* n, const int64_t* k,
                           const double* unused, const double* a, const double* b, double* c,
                           int64_t ldc);
// C := s*C on an m x n column-major block; s == 0 (either sign) stores +0.0
// without reading C.
using dl3_scale_sig = void(const int64_t* m, const int64_t* n, const double* s, double* c,
                           const int64_t* ldc);
// s*op(B) for a k x n block into the packed-B layout of the target. The N
// form reads op(B)(p, j) at src[p + j*ld], the T form at src[j + p*ld].
using dl3_pack_b_sig = void(const int64_t* k, const int64_t* n, const double* src,
                            const int64_t* ld, const double* s, double* dst);
// The avx512 T pack takes a seventh argument it ignores (the slots pass the
// packed descriptor's leading-dimension field).
using dl3_pack_b7_sig = void(const int64_t* k, const int64_t* n, const double* src,
                             const int64_t* ld, const double* s, double* dst,
                             const int64_t* unused);

// The packed triangular solve: (m, n, k by address, a pointer that is never
// read, packed A, packed B, C, ldc and the solved-step offset by value). It
// writes C and the solution copy (packed B on side L, packed A on side R);
// the result (0) is not used.
using dtrsm_ukr_sig = int64_t(const int64_t* m, const int64_t* n, const int64_t* k,
                              const double* unused, double* a, double* b, double* c, int64_t ldc,
                              int64_t offset);

// The packed triangular product: the arguments of the triangular solve, the
// packed operands only read; it stores the m x n block of C without reading
// it. `offset` is the step of the diagonal of the block's first row (side L)
// or column (side R).
using dtrmm_ukr_sig = void(const int64_t* m, const int64_t* n, const int64_t* k,
                           const double* unused, const double* a, const double* b, double* c,
                           int64_t ldc, int64_t offset);

// Unpacked DTRSM and DTRMM: the standard argument list, letters and sizes
// by address.
using dtrxm_nopack_sig = void(const char* side, const char* uplo, const char* transa,
                              const char* diag, const int64_t* m, const int64_t* n,
                              const double* alpha, const double* a, const int64_t* lda, double* b,
                              const int64_t* ldb);

// A diagonal block of the SYRK-type operations: (m, n, k, packed A, packed
// B, C, ldc, diagonal offset d; all sizes by address). Only the elements of
// the triangle (upper: i + d <= j, lower: i + d >= j) are stored (beta0) or
// added into.
using dsyrk_diag_sig = void(const int64_t* m, const int64_t* n, const int64_t* k, const double* a,
                            const double* b, double* c, const int64_t* ldc, const int64_t* d);

namespace avx2 {
dgemm_ukr_sig dgemm_kernel_avx2, dgemm_kernel_beta0_avx2;
dl3_scale_sig dl3_scale_avx2;
dsyrk_diag_sig dsyrk_diag_upper_avx2, dsyrk_diag_upper_beta0_avx2, dsyrk_diag_lower_avx2,
    dsyrk_diag_lower_beta0_avx2;
dtrxm_nopack_sig dtrsm_nopack_avx2, dtrmm_nopack_avx2;
dtrmm_ukr_sig dtrmm_kernel_left_upper_avx2, dtrmm_kernel_left_lower_avx2,
    dtrmm_kernel_right_upper_avx2, dtrmm_kernel_right_lower_avx2;
dtrsm_ukr_sig dtrsm_kernel_left_upper_avx2, dtrsm_kernel_left_lower_avx2,
    dtrsm_kernel_right_upper_avx2, dtrsm_kernel_right_lower_avx2;
dl3_pack_b_sig dl3_pack_b_n_avx2, dl3_pack_b_t_avx2;
}  // namespace avx2

namespace avx512 {
dgemm_ukr_sig dgemm_kernel_avx512, dgemm_kernel_beta0_avx512;
dl3_scale_sig dl3_scale_avx512;
dsyrk_diag_sig dsyrk_diag_upper_avx512, dsyrk_diag_upper_beta0_avx512, dsyrk_diag_lower_avx512,
    dsyrk_diag_lower_beta0_avx512;
dtrxm_nopack_sig dtrsm_nopack_avx512, dtrmm_nopack_avx512;
dtrmm_ukr_sig dtrmm_kernel_left_upper_avx512, dtrmm_kernel_left_lower_avx512,
    dtrmm_kernel_right_upper_avx512, dtrmm_kernel_right_lower_avx512;
dtrsm_ukr_sig dtrsm_kernel_left_upper_avx512, dtrsm_kernel_left_lower_avx512,
    dtrsm_kernel_right_upper_avx512, dtrsm_kernel_right_lower_avx512;
dl3_pack_b_sig dl3_pack_b_t_avx512;
}  // namespace avx512

namespace avx512_tkr {
dgemm_ukr_sig dgemm_kernel_avx512_tkr, dgemm_kernel_beta0_avx512_tkr;
dl3_scale_sig dl3_scale_avx512_tkr;
dsyrk_diag_sig dsyrk_diag_upper_avx512_tkr, dsyrk_diag_upper_beta0_avx512_tkr,
    dsyrk_diag_lower_avx512_tkr, dsyrk_diag_lower_beta0_avx512_tkr;
dtrxm_nopack_sig dtrsm_nopack_avx512_tkr, dtrmm_nopack_avx512_tkr;
dtrmm_ukr_sig dtrmm_kernel_left_upper_avx512_tkr, dtrmm_kernel_left_lower_avx512_tkr,
    dtrmm_kernel_right_upper_avx512_tkr, dtrmm_kernel_right_lower_avx512_tkr;
dtrsm_ukr_sig dtrsm_kernel_left_upper_avx512_tkr, dtrsm_kernel_left_lower_avx512_tkr,
    dtrsm_kernel_right_upper_avx512_tkr, dtrsm_kernel_right_lower_avx512_tkr;
dl3_pack_b_sig dl3_pack_b_n_avx512_tkr, dl3_pack_b_t_avx512_tkr;
}  // namespace avx512_tkr

}  // namespace qvn
