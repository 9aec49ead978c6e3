// SGEMM of the avx512_tkr target: its road choice and the framework's
// variant (blas3/framework/l3x_variant.h) over this target's policy.
#include "blas3/framework/l3x_variant.h"
#include "blas3/s/avx512_tkr/sl3_setup_avx512_tkr.h"

QVN_TARGET_NS_BEGIN

static inline char up(const char* t) { return static_cast<char>(*t & ~0x20); }

// Thin TN products (two to seven columns) take the skinny kernels; small
// products the direct driver (any op(B) once op(A) = A has fewer than 96
// rows or C fewer than 96 columns; a transposed A only for fewer than 48
// rows that are not outnumbered by both n and k); the rest is packed. alpha
// = 0 never runs the skinny kernels: they form alpha times the products, so
// a NaN or infinity in A or B would reach C.
dgemm_road sgemm_road_avx512_tkr(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                                 double alpha, double, uint32_t) {
  const char a = up(ta), b = up(tb);
  if (alpha == 0.0) return dgemm_road::packed;
  if (k >= 1 && a == 'T' && b == 'N' && n >= 2 && n <= 7) return dgemm_road::skinny_tn;
  if (a == 'N' && (m < 96 || n < 96)) return dgemm_road::direct;
  if (a != 'N' && m < 48 && (n <= m || k <= m)) return dgemm_road::direct;
  return dgemm_road::packed;
}

void sgemm_avx512_tkr(QVN_GEMM_PARAMS(float)) {
  l3x::gemm_variant<sl3x_policy_avx512_tkr>(QVN_GEMM_FWD);
}

QVN_TARGET_NS_END
