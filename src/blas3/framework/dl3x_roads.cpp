// Road choice of the DGEMM variants of the avx512, avx512_tkr and avx2
// targets. The thresholds differ per target and are part of the behaviour:
// they keep small and thin products away from packing and work memory.
// Letters compare without regard to case; a NaN alpha counts as non-zero
// and a NaN beta as non-zero.
#include <cstdint>

#include "blas3/framework/dl3x_members.h"

namespace qvn {

static inline char up(const char* t) { return static_cast<char>(*t & ~0x20); }

dgemm_road dgemm_road_avx512(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                             double alpha, double, uint32_t) {
  const char a = up(ta), b = up(tb);
  if (k >= 1 && a == 'T' && b == 'N' && (n == 2 || n == 3)) return dgemm_road::skinny_tn;
  if (k >= 1 && a == 'N' && b == 'N' && n == 2) return dgemm_road::skinny_nn;
  if (alpha != 0.0 && (m < 192 || n < 192) && (a == 'N' || m <= n || m < k))
    return dgemm_road::direct;
  return dgemm_road::packed;
}

dgemm_road dgemm_road_avx512_tkr(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                                 double alpha, double, uint32_t) {
  const char a = up(ta), b = up(tb);
  if (k >= 1 && a == 'T' && b == 'N' && n >= 2 && n <= 7) return dgemm_road::skinny_tn;
  if (k >= 1 && a == 'N' && b == 'N' && n == 2 && m > 500 && k < 100)
    return dgemm_road::skinny_nn;
  if (alpha != 0.0) {
    if (a == 'N' && b == 'N' && (m < 96 || n < 96)) return dgemm_road::direct;
    if (a == 'N' && b != 'N' && n < 96) return dgemm_road::direct;
    if (a != 'N' && m < 48 && (n <= m || k <= m)) return dgemm_road::direct;
  }
  return dgemm_road::packed;
}

// The "small road" of the avx2 variant: the M = K = 6 kernels for that
// shape with both operands as stored, the direct driver otherwise.
static dgemm_road avx2_small(char a, char b, int64_t m, int64_t k) {
  return m == 6 && k == 6 && a == 'N' && b == 'N' ? dgemm_road::fixed_m6k6 : dgemm_road::direct;
}

dgemm_road dgemm_road_avx2(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                           double alpha, double beta, uint32_t mxcsr) {
  const char a = up(ta), b = up(tb);
  // With any floating-point exception unmasked only the packed road runs.
  if ((mxcsr & 0x1F80u) != 0x1F80u) return dgemm_road::packed;
  if (m == k && (m == 9 || m == 12) && beta == 0.0) return avx2_small(a, b, m, k);
  if (alpha == 0.0) return dgemm_road::packed;
  if (k <= 128) {
    const int64_t r = (m * n) / (m + n);
    if (r <= 10) {
      if (m <= 100) return avx2_small(a, b, m, k);
      if (n <= 3 && k <= 3) return dgemm_road::direct;
      return dgemm_road::packed;
    }
    if (k <= 6 && m <= 40 && n <= 40 && !(a != 'N' && b == 'N')) return avx2_small(a, b, m, k);
  }
  if (a == 'N') {
    if (m < 72) return avx2_small(a, b, m, k);
    if (n < 72) return dgemm_road::direct;
    return dgemm_road::packed;
  }
  if (m < 56) return avx2_small(a, b, m, k);
  if (n < 56) return dgemm_road::direct;
  return dgemm_road::packed;
}

}  // namespace qvn
