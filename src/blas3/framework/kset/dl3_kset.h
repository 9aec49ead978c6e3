// Members of the kernel sets of the avx2, avx512 and avx512_tkr targets
// that the set-ups, slots and drivers call: beta (or alpha) scaling,
// packing of the B operand and the packed micro-kernels. Their signatures
// are templates over the precision's real type; the declarations below are
// the double-precision members (the other precisions declare theirs beside
// their own set-ups).
//
// Packed panels. Lines of a packed operand (rows of A, columns of B) are cut
// into slivers of the register block (m_r rows, n_r columns), then the
// remainder into slivers of the powers of two that sum to it, largest first.
// A sliver of g lines holds, for each depth step p in turn, the g values of
// its lines; a sliver that begins at line L of a panel of depth K starts at
// element K*L. Nothing is padded: a panel of n lines is exactly K*n
// elements. The double-precision register blocks:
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
template <class R>
using gemm_ukr_sig = void(const int64_t* m, const int64_t* n, const int64_t* k, const R* unused,
                          const R* a, const R* b, R* c, int64_t ldc);
using dgemm_ukr_sig = gemm_ukr_sig<double>;
// C := s*C on an m x n column-major block; s == 0 (either sign) stores +0.0
// without reading C.
template <class R>
using l3_scale_sig = void(const int64_t* m, const int64_t* n, const R* s, R* c, const int64_t* ldc);
using dl3_scale_sig = l3_scale_sig<double>;
// s*op(B) for a k x n block into the packed-B layout of the target. The N
// form reads op(B)(p, j) at src[p + j*ld], the T form at src[j + p*ld].
template <class R>
using l3_pack_b_sig = void(const int64_t* k, const int64_t* n, const R* src, const int64_t* ld,
                           const R* s, R* dst);
using dl3_pack_b_sig = l3_pack_b_sig<double>;
// The avx512 T pack takes a seventh argument it ignores (the slots pass the
// packed descriptor's leading-dimension field).
template <class R>
using l3_pack_b7_sig = void(const int64_t* k, const int64_t* n, const R* src, const int64_t* ld,
                            const R* s, R* dst, const int64_t* unused);
using dl3_pack_b7_sig = l3_pack_b7_sig<double>;

// The packed triangular solve: (m, n, k by address, a pointer that is never
// read, packed A, packed B, C, ldc and the solved-step offset by value). It
// writes C and the solution copy (packed B on side L, packed A on side R);
// the result (0) is not used.
template <class R>
using trsm_ukr_sig = int64_t(const int64_t* m, const int64_t* n, const int64_t* k, const R* unused,
                             R* a, R* b, R* c, int64_t ldc, int64_t offset);
using dtrsm_ukr_sig = trsm_ukr_sig<double>;

// The packed triangular product: the arguments of the triangular solve, the
// packed operands only read; it stores the m x n block of C without reading
// it. `offset` is the step of the diagonal of the block's first row (side L)
// or column (side R).
template <class R>
using trmm_ukr_sig = void(const int64_t* m, const int64_t* n, const int64_t* k, const R* unused,
                          const R* a, const R* b, R* c, int64_t ldc, int64_t offset);
using dtrmm_ukr_sig = trmm_ukr_sig<double>;

// Unpacked DTRSM and DTRMM: the standard argument list, letters and sizes
// by address.
template <class R>
using trxm_nopack_sig = void(const char* side, const char* uplo, const char* transa,
                             const char* diag, const int64_t* m, const int64_t* n, const R* alpha,
                             const R* a, const int64_t* lda, R* b, const int64_t* ldb);
using dtrxm_nopack_sig = trxm_nopack_sig<double>;

// A diagonal block of the SYRK-type operations: (m, n, k, packed A, packed
// B, C, ldc, diagonal offset d; all sizes by address). Only the elements of
// the triangle (upper: i + d <= j, lower: i + d >= j) are stored (beta0) or
// added into.
template <class R>
using syrk_diag_sig = void(const int64_t* m, const int64_t* n, const int64_t* k, const R* a,
                           const R* b, R* c, const int64_t* ldc, const int64_t* d);
using dsyrk_diag_sig = syrk_diag_sig<double>;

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
