// Single-complex GEMM: the entries and per-target members that other
// modules call.
//
// Every routine with the GEMM form takes the thirteen GEMM arguments by
// address (blas3/framework/level3.h); complex scalars and elements are
// pairs of floats, real part first, and the pointers are float pointers.
//
// The classic SSE driver of the def target and of the reproducible mode,
// cgemm_def / cgemm_cbwr, packs alpha*op(A) in groups of 4 rows (real parts
// of the four rows, then their imaginary parts, per K step) and op(B) in
// groups of 4 columns (interleaved pairs) into one work buffer, cuts K into
// chunks of 64 (the first chunk is the tail of K, combined with beta by its
// kernel; the later ones are added in ascending order), runs the last M mod
// 4 rows of every chunk through its unpacked kernel, and the last N mod 4
// columns through CGEMV (op(B) N or T) or the unpacked kernel (op(B) C).
#pragma once

#include <atomic>
#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {

// ---- entries --------------------------------------------------------------------------------

// The internal CGEMM entry: C := alpha*op(A)*op(B) + beta*C; one row or one
// column of C (no conjugating letter) to CGEMV, K = 1 to the rank-1 road, the
// rest to cgemm_dispatch. Checks nothing.
void CGEMM(QVN_GEMM_PARAMS(float));
// CGEMM in the wrappers' front-end form (entry.h gemm_front_fn).
void cgemm_front(QVN_GEMM_PARAMS(void), int64_t la, int64_t lb);

// ---- the classic driver's routines -------------------------------------------------------------

// Packed A: the first m - m mod 4 rows of op(A) over kc K steps (1..64), in
// groups of 4 rows, group g at float 8*kr*g (kr = kc rounded up to 4); step k
// of a group holds the real parts of alpha*op(A)(4g + t, k), t = 0..3, then
// their imaginary parts; steps kc..kr-1 hold +0.0. Nothing is written when
// m < 4. src is op(A)(0, 0) as stored.
#define QVN_CGEMM_PACK_A_ARGS                                                               \
  const int64_t *m, const int64_t *kc, const float *src, const int64_t *lda, float *dest, \
      const float *alpha
// Packed B: the first n - n mod 4 columns of op(B) over kc K steps, in groups
// of 4 columns, group g at float 8*kr*g; step k of a group holds op(B)(k, 4g +
// t), t = 0..3, as interleaved pairs (conjugated for op C); steps kc..kr-1
// hold +0.0. Nothing is written when n < 4.
#define QVN_CGEMM_PACK_B_ARGS \
  const int64_t *kc, const int64_t *n, const float *src, const int64_t *ldb, float *dest
// Inner kernels: for the m x n block of C (m and n multiples of 4) the sum S
// of packed A x packed B over the K steps, one split running sum per element
// started at +0.0 in ascending k (re := (re + br*ar) - bi*ai, im := (im +
// br*ai) + bi*ar), then met with C once: beta kernel C := S + beta*C, beta0
// kernel C := S (C not read), beta1 and the later-chunk kernel C := S + C.
// kr (4..64, a multiple of 4) is the stored depth of the first-chunk
// kernels; the later-chunk kernel always runs 64 steps. bexp (16-byte
// aligned, 128*kr bytes) is the kernels' own scratch; beta8 holds beta.re
// four times, then beta.im four times (read by the beta kernel only);
// kc_full is not read.
#define QVN_CGEMM_KERNEL_ARGS                                                                  \
  const int64_t *m, const int64_t *n, const int64_t *kr, const float *pa, const float *pb,     \
      const int64_t *kc_full, float *c, const int64_t *ldc, float *bexp, const float *beta8
// C := 0 on the m x n block, C not read.
#define QVN_CGEMM_ZERO_ARGS const int64_t *m, const int64_t *n, float *c, const int64_t *ldc

using cgemm_beta_sig = gemm_beta_sig<float>;

namespace cbwr {
gemm_sig<float> cgemm_cbwr;         // classic driver of the reproducible mode
gemm_sig<float> cgemm_nopack_cbwr;  // unpacked kernel: no address decides a sum
cgemm_beta_sig cgemm_beta_cbwr;     // C := beta*C, whatever beta is
void cgemm_zero_cbwr(QVN_CGEMM_ZERO_ARGS);
cgemm_beta_sig cgemm_amd_beta_cbwr;  // C := 0 for beta zero, else beta*C
void cgemm_pack_a_n_cbwr(QVN_CGEMM_PACK_A_ARGS);
void cgemm_pack_a_t_cbwr(QVN_CGEMM_PACK_A_ARGS);
void cgemm_pack_a_c_cbwr(QVN_CGEMM_PACK_A_ARGS);
void cgemm_pack_b_n_cbwr(QVN_CGEMM_PACK_B_ARGS);
void cgemm_pack_b_t_cbwr(QVN_CGEMM_PACK_B_ARGS);
void cgemm_pack_b_c_cbwr(QVN_CGEMM_PACK_B_ARGS);
void cgemm_kernel_beta_cbwr(QVN_CGEMM_KERNEL_ARGS);
void cgemm_kernel_beta0_cbwr(QVN_CGEMM_KERNEL_ARGS);
void cgemm_kernel_beta1_cbwr(QVN_CGEMM_KERNEL_ARGS);
void cgemm_kernel_cbwr(QVN_CGEMM_KERNEL_ARGS);
}  // namespace cbwr

namespace def {
gemm_sig<float> cgemm_def;         // classic driver of the def target
gemm_sig<float> cgemm_nopack_def;  // unpacked kernel, peeled to aligned C or B
cgemm_beta_sig cgemm_beta_def;
void cgemm_zero_def(QVN_CGEMM_ZERO_ARGS);
cgemm_beta_sig cgemm_amd_beta_def;
void cgemm_pack_a_n_def(QVN_CGEMM_PACK_A_ARGS);
void cgemm_pack_a_t_def(QVN_CGEMM_PACK_A_ARGS);
void cgemm_pack_a_c_def(QVN_CGEMM_PACK_A_ARGS);
void cgemm_pack_b_n_def(QVN_CGEMM_PACK_B_ARGS);
void cgemm_pack_b_t_def(QVN_CGEMM_PACK_B_ARGS);
void cgemm_pack_b_c_def(QVN_CGEMM_PACK_B_ARGS);
void cgemm_kernel_beta_def(QVN_CGEMM_KERNEL_ARGS);
void cgemm_kernel_beta0_def(QVN_CGEMM_KERNEL_ARGS);
void cgemm_kernel_beta1_def(QVN_CGEMM_KERNEL_ARGS);
void cgemm_kernel_def(QVN_CGEMM_KERNEL_ARGS);
}  // namespace def

// The kernel-object roads of the SSE3 and AVX targets.
namespace mc { gemm_sig<float> cgemm_mc; }      // blas3/c/mc/cgemm_variant_mc.cpp
namespace mc3 { gemm_sig<float> cgemm_mc3; }    // blas3/c/mc3/cgemm_variant_mc3.cpp
namespace avx { gemm_sig<float> cgemm_avx; }    // blas3/c/avx/cgemm_variant_avx.cpp

// ---- the AMD family-10h road -----------------------------------------------------------------

// The drivers the classic drivers hand a whole call to on an AMD family-10h
// processor of the def target (the reproducible twin only in mode AUTO).
// Null until the family-10h path is linked in; tests may put recording
// stand-ins in their place. A null road leaves the call to the classic
// driver.
struct cgemm_amd_road_set {
  std::atomic<gemm_sig<float>*> fam10h_def;
  std::atomic<gemm_sig<float>*> fam10h_cbwr;
};
extern cgemm_amd_road_set cgemm_amd_roads;

}  // namespace qvn
