// ZGEMV members: y := alpha*op(A)*x + beta*y on double-complex data, one
// variant per CPU target plus the reproducible one (zgemv_cbwr, bitwise equal
// to zgemv_def). Complex values are pairs of doubles, real part first; every
// variant takes the 11-argument internal form (TRANS, M, N, ALPHA, A, LDA, X,
// INCX, BETA, Y, INCY), the never-read TRANS length dropped. Callers go
// through zgemv_dispatch; the members are declared here for the dispatcher,
// for zgemm_def (which calls zgemv_def directly) and for tests.
#pragma once

#include <cstdint>

#define QVN_ZGEMV_DECL_PARAMS                                                                  \
  const char *trans, const int64_t *m, const int64_t *n, const double *alpha, const double *a, \
      const int64_t *lda, const double *x, const int64_t *incx, const double *beta, double *y, \
      const int64_t *incy
// The kernels of the mc, mc3 and avx drivers: counts, alpha, the (sub)matrix,
// LDA, x and y at unit stride; they add alpha*op(A)*x to y.
#define QVN_ZGEMV_DECL_KPARAMS                                                                 \
  const int64_t *m, const int64_t *n, const double *alpha, const double *a, const int64_t *lda, \
      const double *x, double *y

#define QVN_ZGEMV_DECL_BASE(sfx)                                  \
  void zgemv_##sfx(QVN_ZGEMV_DECL_PARAMS);                        \
  void zgemv_kernel_n_unit_##sfx(QVN_ZGEMV_DECL_PARAMS);          \
  void zgemv_kernel_t_unit_##sfx(QVN_ZGEMV_DECL_PARAMS);          \
  void zgemv_kernel_c_unit_##sfx(QVN_ZGEMV_DECL_PARAMS);          \
  void zgemv_kernel_n_strided_##sfx(QVN_ZGEMV_DECL_PARAMS);       \
  void zgemv_kernel_t_strided_##sfx(QVN_ZGEMV_DECL_PARAMS);       \
  void zgemv_kernel_c_strided_##sfx(QVN_ZGEMV_DECL_PARAMS);
#define QVN_ZGEMV_DECL_BLOCK(sfx)                                 \
  void zgemv_##sfx(QVN_ZGEMV_DECL_PARAMS);                        \
  void zgemv_kernel_n_##sfx(QVN_ZGEMV_DECL_KPARAMS);              \
  void zgemv_kernel_t_##sfx(QVN_ZGEMV_DECL_KPARAMS);              \
  void zgemv_kernel_c_##sfx(QVN_ZGEMV_DECL_KPARAMS);

namespace qvn {
namespace def { QVN_ZGEMV_DECL_BASE(def) }
namespace cbwr { QVN_ZGEMV_DECL_BASE(cbwr) }
namespace mc { QVN_ZGEMV_DECL_BLOCK(mc) }
namespace mc3 { QVN_ZGEMV_DECL_BLOCK(mc3) }
namespace avx { QVN_ZGEMV_DECL_BLOCK(avx) }
namespace avx2 { void zgemv_avx2(QVN_ZGEMV_DECL_PARAMS); }
namespace avx512 { void zgemv_avx512(QVN_ZGEMV_DECL_PARAMS); }
namespace avx512_tkr { void zgemv_avx512_tkr(QVN_ZGEMV_DECL_PARAMS); }
}  // namespace qvn

#undef QVN_ZGEMV_DECL_BASE
#undef QVN_ZGEMV_DECL_BLOCK
