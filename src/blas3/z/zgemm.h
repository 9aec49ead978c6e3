// Double-complex GEMM: the per-target members that other modules call.
//
// Complex values are pairs of doubles, real part first; every pointer below
// is to double and every count is in complex elements. Routines with the
// GEMM form take the thirteen GEMM arguments by address (level3.h).
//
// The classic road of the def target and of the reproducible mode is one
// design in two copies (_def and _cbwr) that give the same bits:
//   zgemm_pack_a_{n,t,c}  (rows, depth, op(A)(i0, k0), lda, dest, alpha):
//       alpha*op(A) as row pairs; entry (p, k) at double 4*(p*kr + k):
//       Re x(2p,k), Re x(2p+1,k), Im x(2p,k), Im x(2p+1,k); kr the depth
//       rounded up to 4, the padding zero.
//   zgemm_pack_b_{n,t,c}  (depth, columns, op(B)(k0, j0), ldb, dest):
//       op(B) as groups of four columns; row (g, k) at double 8*(g*kr + k):
//       four elements side by side; only whole groups are packed.
//   zgemm_kernel{,_beta,_beta0,_beta1}  the inner kernels over one packed
//       block and panel (zgemm_kernel_params below).
//   zgemm_beta / zgemm_zero  C := beta*C / C := 0 on the alpha = 0 road.
//   zgemm_nopack  the whole product straight from the arrays.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"

// (rows, depth, op(A) block start, lda, destination, alpha)
#define QVN_ZGEMM_PACK_A_PARAMS \
  const int64_t *mb, const int64_t *kc, const double *src, const int64_t *lda, double *dest, const double *alpha
// (depth, columns, op(B) panel start, ldb, destination)
#define QVN_ZGEMM_PACK_B_PARAMS \
  const int64_t *kc, const int64_t *nb, const double *src, const int64_t *ldb, double *dest
// (rows, columns, padded depth, packed A, packed B, block length (not
// read), C block, ldc, expansion scratch, beta quadruple)
#define QVN_ZGEMM_KERNEL_PARAMS                                                                 \
  const int64_t *mb, const int64_t *nb, const int64_t *kp, const double *pa, const double *pb, \
      const int64_t *kblock, double *c, const int64_t *ldc, double *scratch, const double *beta4
#define QVN_ZGEMM_ZERO_PARAMS const int64_t *m, const int64_t *n, double *c, const int64_t *ldc

#define QVN_ZGEMM_CLASSIC_DECL(sfx)                              \
  gemm_sig<double> zgemm_##sfx;                                  \
  gemm_sig<double> zgemm_nopack_##sfx;                           \
  gemm_beta_sig<double> zgemm_beta_##sfx;                        \
  void zgemm_zero_##sfx(QVN_ZGEMM_ZERO_PARAMS);                  \
  void zgemm_pack_a_n_##sfx(QVN_ZGEMM_PACK_A_PARAMS);            \
  void zgemm_pack_a_t_##sfx(QVN_ZGEMM_PACK_A_PARAMS);            \
  void zgemm_pack_a_c_##sfx(QVN_ZGEMM_PACK_A_PARAMS);            \
  void zgemm_pack_b_n_##sfx(QVN_ZGEMM_PACK_B_PARAMS);            \
  void zgemm_pack_b_t_##sfx(QVN_ZGEMM_PACK_B_PARAMS);            \
  void zgemm_pack_b_c_##sfx(QVN_ZGEMM_PACK_B_PARAMS);            \
  void zgemm_kernel_##sfx(QVN_ZGEMM_KERNEL_PARAMS);              \
  void zgemm_kernel_beta_##sfx(QVN_ZGEMM_KERNEL_PARAMS);         \
  void zgemm_kernel_beta0_##sfx(QVN_ZGEMM_KERNEL_PARAMS);        \
  void zgemm_kernel_beta1_##sfx(QVN_ZGEMM_KERNEL_PARAMS);        \
  gemm_k1_sig<double> zgemm_k1_##sfx;                            \
  gemm_sig<double> zgemm_amd_fam10h_##sfx;                       \
  gemm_beta_sig<double> zgemm_amd_beta_##sfx;                    \
  void zgemm_amd_fam10h_kernel_##sfx(const void*, const void*, const int64_t*, const int64_t*, const int64_t*, \
                                     const void*, const double*, const int64_t*, const double*, const int64_t*, \
                                     const void*, double*, const int64_t*, double*);

namespace qvn {

namespace def { QVN_ZGEMM_CLASSIC_DECL(def) }
namespace cbwr { QVN_ZGEMM_CLASSIC_DECL(cbwr) }

// The FMA4 road's code (compiled with AVX and FMA); zgemm_amd_fma4_def in
// the def namespace forwards to it.
namespace fma4 { gemm_sig<double> zgemm_amd_fma4_def; }
namespace def { gemm_sig<double> zgemm_amd_fma4_def; }

namespace mc {
gemm_k1_sig<double> zgemm_k1_mc;
// The kernel-object road of the mc target.
gemm_sig<double> zgemm_mc;
gemm_sig<double> zgemm_nopack_mc;
gemm_beta_sig<double> zgemm_beta_mc;
gemm_sig<double> zgemm_small_k_select_mc;
}  // namespace mc
namespace mc3 {
gemm_k1_sig<double> zgemm_k1_mc3;
// The kernel-object road of the mc3 target.
gemm_sig<double> zgemm_mc3;
gemm_sig<double> zgemm_nopack_mc3;
gemm_beta_sig<double> zgemm_beta_mc3;
gemm_sig<double> zgemm_small_k_select_mc3;
}  // namespace mc3
namespace avx {
gemm_k1_sig<double> zgemm_k1_avx;
// The kernel-object road of the avx target.
gemm_sig<double> zgemm_avx;
gemm_sig<double> zgemm_nopack_avx;
gemm_beta_sig<double> zgemm_beta_avx;
gemm_sig<double> zgemm_small_k_select_avx;
}  // namespace avx
namespace avx2 { gemm_k1_sig<double> zgemm_k1_avx2; }
namespace avx512 { gemm_k1_sig<double> zgemm_k1_avx512; }
namespace avx512_tkr { gemm_k1_sig<double> zgemm_k1_avx512_tkr; }

// The K = 1 dispatcher (zgemm_k1_call forwards to it; level3.h).
gemm_k1_sig<double> zgemm_k1_dispatch;

// The internal ZGEMM front end, and its form for the entry layer's wrappers
// (untyped data and scalars, then the two letter lengths, not read).
void ZGEMM(QVN_GEMM_PARAMS(double));
void zgemm_front(QVN_GEMM_PARAMS(void), int64_t la, int64_t lb);

// The classic plan: K blocks of 64 (the tail of K first), row blocks of 320
// pairs of rows, column blocks of min(n, 2000) whole groups of four, and one
// buffer of 1024*min(n, 2000) + 353536 bytes.
struct zclassic_areas {
  double* a;     // packed A: first 4096-byte boundary above the buffer
  double* work;  // the kernels' expansion scratch, 8 KiB
  double* b;     // packed B: first 4096-byte boundary above buffer + 345344
};

}  // namespace qvn

#undef QVN_ZGEMM_CLASSIC_DECL
