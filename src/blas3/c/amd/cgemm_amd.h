// CGEMM on AMD family-10h processors: the def and reproducible drivers hand
// such products to this path. C := beta*C first (unless beta is exactly 1),
// then per column block (192), K block (kb) and row block (mb) the packed
// alpha*op(A) and op(B) panels go through an SSE3 kernel that keeps the sums
// of a*b.re and a*b.im apart over the block's depth and combines them once.
// Small products (M <= 4, N <= 2 or K <= 4) and a refused work buffer go to
// the road's unpacked CGEMM with beta one.
//
// Every argument by address; complex values as float pairs, real part first;
// integers 64-bit, counts and strides in complex elements.
#pragma once

#include <atomic>
#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {

// ---- the shared code (SSE3, prefetch for writing: namespace fam10h) -------------------------
namespace fam10h {

// Block sizes for M and K: mb = M rounded up to 4, at most 128; nb = 192;
// kb = 256 when K >= 256, else K rounded up to 4 but at least 128; register
// block mr = 4 rows, nr = 2 columns; depth unit ku = 4.
void cgemm_amd_blocking(const int64_t* m, const int64_t* k, int64_t* mb, int64_t* nb,
                        int64_t* kb, int64_t* mr, int64_t* nr, int64_t* ku);

// The work area for mb, nb, kb: (16*nb + 8*mb + 64)*kb + 21760 bytes at 128.
// *start is null when the request failed; packed A at the first 4096-byte
// boundary of it (8*mb*kb bytes); packed B at the 4096-byte boundary after
// the end of packed A rounded up to 128 plus 64*kb + 768 (16*nb*kb bytes).
void cgemm_amd_work_alloc(const int64_t* mb, const int64_t* nb, const int64_t* kb, void** start,
                          float** pa, float** pb);

// Packs of A: rows x depth of op(A) times alpha, in groups of four rows
// (group g at element g*gs; depth step k of a group: the four rows' products,
// 32 bytes), rows past `rows` and steps up to the depth rounded to 4 zero.
// N and T give alpha*a, C gives alpha*conj(a), each part two rounded
// products and one rounded sum or difference.
#define QVN_CGEMM_AMD_PACK_A_PARAMS                                                            \
  const int64_t *rows, const int64_t *depth, const float *src, const int64_t *lda, float *dest, \
      const int64_t *gs, const float *alpha
void cgemm_amd_pack_a_n(QVN_CGEMM_AMD_PACK_A_PARAMS);
void cgemm_amd_pack_a_t(QVN_CGEMM_AMD_PACK_A_PARAMS);
void cgemm_amd_pack_a_c(QVN_CGEMM_AMD_PACK_A_PARAMS);

// Packs of B: depth x columns of op(B) in column pairs (pair p at element
// p*ps; depth step k: b0.re, b0.re, b0.im, b0.im, b1.re, b1.re, b1.im, b1.im),
// an odd last column paired with zeros, steps up to the depth rounded to 4
// zero. Exact copies; C flips the sign bit of every imaginary part.
#define QVN_CGEMM_AMD_PACK_B_PARAMS                                                             \
  const int64_t *depth, const int64_t *cols, const float *src, const int64_t *ldb, float *dest, \
      const int64_t *ps
void cgemm_amd_pack_b_n(QVN_CGEMM_AMD_PACK_B_PARAMS);
void cgemm_amd_pack_b_t(QVN_CGEMM_AMD_PACK_B_PARAMS);
void cgemm_amd_pack_b_c(QVN_CGEMM_AMD_PACK_B_PARAMS);

// The kernel: C(0..m-1, 0..n-1) += packed A (groups sa apart) times packed B
// (pairs sb apart) over k steps (a multiple of 4). Parameters 1, 2, 6, 11
// and 14 are not read.
#define QVN_CGEMM_AMD_KERNEL_PARAMS                                                            \
  const void *, const void *, const int64_t *m, const int64_t *n, const int64_t *k, const void *, \
      const float *a, const int64_t *sa, const float *b, const int64_t *sb, const void *,        \
      float *c, const int64_t *ldc, float *scratch
void cgemm_amd_kernel(QVN_CGEMM_AMD_KERNEL_PARAMS);

// The driver with the road's scaling and unpacked routines.
void cgemm_amd_fam10h_run(gemm_beta_sig<float>* scale, gemm_sig<float>* unpacked,
                          QVN_GEMM_PARAMS(float));

}  // namespace fam10h

// ---- the two roads' names -----------------------------------------------------------------
namespace def {
gemm_sig<float> cgemm_amd_fam10h_def;
void cgemm_amd_kernel_def(QVN_CGEMM_AMD_KERNEL_PARAMS);
void cgemm_amd_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                              void** start, float** pa, float** pb);
void cgemm_amd_pack_b_n_def(QVN_CGEMM_AMD_PACK_B_PARAMS);
void cgemm_amd_pack_b_c_def(QVN_CGEMM_AMD_PACK_B_PARAMS);
// The classic path's routines this path calls (their own module).
gemm_sig<float> cgemm_nopack_def;
gemm_beta_sig<float> cgemm_amd_beta_def;
}  // namespace def
namespace cbwr {
gemm_sig<float> cgemm_amd_fam10h_cbwr;
void cgemm_amd_kernel_cbwr(QVN_CGEMM_AMD_KERNEL_PARAMS);
void cgemm_amd_work_alloc_cbwr(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                               void** start, float** pa, float** pb);
void cgemm_amd_pack_b_n_cbwr(QVN_CGEMM_AMD_PACK_B_PARAMS);
void cgemm_amd_pack_b_c_cbwr(QVN_CGEMM_AMD_PACK_B_PARAMS);
gemm_sig<float> cgemm_nopack_cbwr;
gemm_beta_sig<float> cgemm_amd_beta_cbwr;
}  // namespace cbwr

// Where each road finds its scaling (C := beta*C, zeros for beta zero) and
// its unpacked CGEMM: meant to hold def::cgemm_amd_beta_def,
// def::cgemm_nopack_def and their cbwr twins (cgemm_amd_links.cpp); tests
// set their own.
extern std::atomic<gemm_beta_sig<float>*> cgemm_amd_scale_def;
extern std::atomic<gemm_beta_sig<float>*> cgemm_amd_scale_cbwr;
extern std::atomic<gemm_sig<float>*> cgemm_amd_unpacked_def;
extern std::atomic<gemm_sig<float>*> cgemm_amd_unpacked_cbwr;

}  // namespace qvn
