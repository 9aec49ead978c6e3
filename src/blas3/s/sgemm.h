// Single-precision GEMM: the entries and per-target members that other
// modules call.
//
// Every routine with the GEMM form takes the thirteen GEMM arguments by
// address (blas3/framework/level3.h). The classic SSE driver of the def
// target and of the reproducible mode, sgemm_def / sgemm_cbwr, packs
// alpha*op(A) in slivers of 8 rows and op(B) in groups of 4 columns into one
// work buffer, cuts K into blocks of 112 (the first block taken at the tail
// of K and combined with beta by its kernel, the later ones added in
// ascending order), runs the last M mod 8 rows through its unpacked kernel
// and the last N mod 4 columns through SGEMV.
#pragma once

#include <atomic>
#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {

// ---- entries --------------------------------------------------------------------------------

// The internal SGEMM entry: C := alpha*op(A)*op(B) + beta*C, the shapes
// that need no level-3 machinery to SGEMV or the rank-1 kernels, the rest to
// sgemm_dispatch. Checks nothing.
void SGEMM(QVN_GEMM_PARAMS(float));
// SGEMM in the wrappers' front-end form (entry.h gemm_front_fn).
void sgemm_front(QVN_GEMM_PARAMS(void), int64_t la, int64_t lb);

// The K = 1 dispatcher (the front end reaches it through sgemm_k1_call).
gemm_k1_sig<float> sgemm_k1_dispatch;

// ---- the classic driver's routines -------------------------------------------------------------

// Packed A: the first mb - mb mod 8 rows of op(A) over kb K steps, in slivers
// of 8 rows, sliver s at float 8*kbr*s (kbr = kb rounded up to 4); step k of
// a sliver holds alpha*op(A)(8s + t, k), t = 0..7; steps kb..kbr-1 hold +0.0.
// Nothing is written when mb < 8. src is op(A)(0, 0) as stored.
#define QVN_SGEMM_PACK_A_ARGS                                                               \
  const int64_t *mb, const int64_t *kb, const float *src, const int64_t *lda, float *dest, \
      const float *alpha
// Packed B: the first nb - nb mod 4 columns of op(B) over kb K steps, in
// groups of 4 columns, group g at float 4*kbr*g; step k of a group holds
// op(B)(k, 4g + t), t = 0..3, copied; steps kb..kbr-1 hold +0.0. Nothing is
// written when nb < 4.
#define QVN_SGEMM_PACK_B_ARGS \
  const int64_t *kb, const int64_t *nb, const float *src, const int64_t *ldb, float *dest
// Inner kernels: for the m x n block of C (m a multiple of 8, n of 4) the
// sum S of packed A x packed B over the K steps, one running sum per element
// started at +0.0 in ascending k, then met with C once: beta kernel
// C := S + beta*C, beta0 kernel C := S (C not read), beta1 and the later-
// block kernel C := S + C. kr (4..112, a multiple of 4) is the stored depth
// of the first-block kernels; the later-block kernel always runs 112 steps.
// bcast (16-byte aligned, 64*kr bytes) is the kernels' own scratch; beta4
// four copies of beta (read by the beta kernel only); kb_full is not read.
#define QVN_SGEMM_KERNEL_ARGS                                                                  \
  const int64_t *m, const int64_t *n, const int64_t *kr, const float *pa, const float *pb,     \
      const int64_t *kb_full, float *c, const int64_t *ldc, float *bcast, const float *beta4
// C := 0 on the m x n block, C not read.
#define QVN_SGEMM_ZERO_ARGS const int64_t *m, const int64_t *n, float *c, const int64_t *ldc

using sgemm_beta_sig = gemm_beta_sig<float>;

namespace cbwr {
gemm_sig<float> sgemm_cbwr;         // classic driver of the reproducible mode
gemm_sig<float> sgemm_nopack_cbwr;  // unpacked kernel: no address decides a sum
sgemm_beta_sig sgemm_beta_cbwr;
void sgemm_zero_cbwr(QVN_SGEMM_ZERO_ARGS);
void sgemm_pack_a_n_cbwr(QVN_SGEMM_PACK_A_ARGS);
void sgemm_pack_a_t_cbwr(QVN_SGEMM_PACK_A_ARGS);
void sgemm_pack_b_n_cbwr(QVN_SGEMM_PACK_B_ARGS);
void sgemm_pack_b_t_cbwr(QVN_SGEMM_PACK_B_ARGS);
void sgemm_kernel_beta_cbwr(QVN_SGEMM_KERNEL_ARGS);
void sgemm_kernel_beta0_cbwr(QVN_SGEMM_KERNEL_ARGS);
void sgemm_kernel_beta1_cbwr(QVN_SGEMM_KERNEL_ARGS);
void sgemm_kernel_cbwr(QVN_SGEMM_KERNEL_ARGS);
gemm_k1_sig<float> sgemm_k1_cbwr;
}  // namespace cbwr

namespace def {
gemm_sig<float> sgemm_def;         // classic driver of the def target
gemm_sig<float> sgemm_nopack_def;  // unpacked kernel, vector loops aligned on C or B
sgemm_beta_sig sgemm_beta_def;
void sgemm_zero_def(QVN_SGEMM_ZERO_ARGS);
void sgemm_pack_a_n_def(QVN_SGEMM_PACK_A_ARGS);
void sgemm_pack_a_t_def(QVN_SGEMM_PACK_A_ARGS);
void sgemm_pack_b_n_def(QVN_SGEMM_PACK_B_ARGS);
void sgemm_pack_b_t_def(QVN_SGEMM_PACK_B_ARGS);
void sgemm_kernel_beta_def(QVN_SGEMM_KERNEL_ARGS);
void sgemm_kernel_beta0_def(QVN_SGEMM_KERNEL_ARGS);
void sgemm_kernel_beta1_def(QVN_SGEMM_KERNEL_ARGS);
void sgemm_kernel_def(QVN_SGEMM_KERNEL_ARGS);
// The jump into the family-10h driver (through sgemm_amd_roads).
gemm_sig<float> sgemm_amd_fam10h_thunk_def;
gemm_k1_sig<float> sgemm_k1_def;
}  // namespace def

namespace cbwr {
gemm_sig<float> sgemm_amd_fam10h_thunk_cbwr;
}  // namespace cbwr

namespace mc {
gemm_sig<float> sgemm_mc;  // kernel-object road (blas3/s/mc/sgemm_variant_mc.cpp)
gemm_k1_sig<float> sgemm_k1_mc;
}  // namespace mc
namespace mc3 {
gemm_sig<float> sgemm_mc3;  // kernel-object road (blas3/s/mc3/sgemm_variant_mc3.cpp)
gemm_k1_sig<float> sgemm_k1_mc3;
}  // namespace mc3
namespace avx {
gemm_sig<float> sgemm_avx;  // kernel-object road (blas3/s/avx/sgemm_variant_avx.cpp)
gemm_k1_sig<float> sgemm_k1_avx;
}  // namespace avx
namespace avx2 {
gemm_sig<float> sgemm_avx2;  // wide framework (blas3/s/avx2/sgemm_variant_avx2.cpp)
gemm_k1_sig<float> sgemm_k1_avx2;
}  // namespace avx2
namespace avx512 { gemm_k1_sig<float> sgemm_k1_avx512; }
namespace avx512_tkr {
gemm_k1_sig<float> sgemm_k1_avx512_tkr;
gemm_sig<float> sgemm_avx512_tkr;
}  // namespace avx512_tkr

// ---- AMD roads -----------------------------------------------------------------------------

// The drivers the classic driver hands a whole call to on AMD processors of
// the def target (family 10h: both twins; FMA4: the def twin only): the
// drivers of blas3/s/amd, constant-initialised; tests may put recording
// stand-ins in their place, and a null road makes the classic driver compute
// the call itself.
struct sgemm_amd_road_set {
  std::atomic<gemm_sig<float>*> fam10h_def;
  std::atomic<gemm_sig<float>*> fam10h_cbwr;
  std::atomic<gemm_sig<float>*> fma4_def;
};
extern sgemm_amd_road_set sgemm_amd_roads;

}  // namespace qvn
