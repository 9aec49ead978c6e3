// SCASUM of the avx target; its SASUM body is the mc3 one.
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

// Strided: blocks of 16 visits in two 8-lane sums reduced into s; then one
// 8-visit block in a vector whose lane 0 starts at s; the rest one by one.
// Eight lanes reduce as ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)).
static float scasum_avx_strided(int64_t n, const float* x, int64_t inc) {
  using namespace l1k;
  const complex_mag<f32x8> m{x, inc};
  int64_t i = n - n % 16;
  int64_t at = blas_start(n, inc);
  float s = i > 0 ? mag_strided<f32x8, hs_halves, false>(i, at, m) : 0.0f;
  at += i * inc;
  if (n - i >= 8) {
    s = hsum<hs_halves>(add(load_partial<f32x8>(&s, 1), m.vec(at, 8)));
    i += 8;
    at += 8 * inc;
  }
  for (; i < n; ++i, at += inc) s = s + m.one(at);
  return s;
}

float scasum_avx(const int64_t* n, const float* x, const int64_t* incx) {
  using namespace l1k;
  return scasum_member(n, x, incx, mc3::sasum_mc3, scasum_avx_strided);
}

QVN_TARGET_NS_END
