// SGEMM of the avx512 target: its road choice, and the records of the
// framework (blas3/framework/l3x_variant.h) over this target's policy.
#include "blas3/framework/l3x_variant.h"
#include "blas3/s/avx512/sl3_setup_avx512.h"

QVN_TARGET_NS_BEGIN
// Skinny TN for 2 to 15 columns (A as stored transposed, B as stored);
// products with fewer than 192 rows or columns go direct when op(A) is A,
// and when op(A) is transposed only if they have fewer than 192 rows and
// at most as many rows as columns or fewer rows than depth; the rest is
// packed (scale only, unpacked or blocked).
dgemm_road sgemm_road_avx512(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                             double alpha, double, uint32_t) {
  const char a = static_cast<char>(*ta & ~0x20), b = static_cast<char>(*tb & ~0x20);
  // alpha = 0 never takes the skinny kernels: they form alpha times the
  // products, which would let a NaN or infinity in A or B into C and read
  // A and B, which an alpha-0 call must not touch.
  if (alpha != 0.0 && k >= 1 && a == 'T' && b == 'N' && n >= 2 && n <= 15)
    return dgemm_road::skinny_tn;
  if (alpha != 0.0 && m < 192 && (a == 'N' ? true : (m <= n || m < k))) return dgemm_road::direct;
  if (alpha != 0.0 && a == 'N' && n < 192) return dgemm_road::direct;
  return dgemm_road::packed;
}

void sgemm_avx512(QVN_GEMM_PARAMS(float)) { l3x::gemm_variant<sl3x_policy_avx512>(QVN_GEMM_FWD); }
QVN_TARGET_NS_END
