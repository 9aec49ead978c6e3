// Operand packing of the double-precision kernel sets of the avx2, avx512
// and avx512_tkr targets: a K x W block of op(X), times a factor, into the
// sliver layout the micro-kernels read.
//
// Layout: the W lines (rows of A, columns of B) are cut into slivers of the
// full width while that many remain, then the rest into slivers of the
// remainder widths, largest first, each at most once. A sliver of w lines
// starting at line j0 begins at element j0*K and holds, for each depth
// position p in turn, the w values of its lines. Exactly W*K elements are
// written: nothing is padded and nothing around the panel is touched.
//
// Every member works in 256-bit vectors, the AVX-512 targets too. Loads and
// stores are unaligned, so no placement of the source or the destination
// can fault. Each element is one rounded product factor*x.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace l3x {
namespace pack_detail {

using v4 = simd::f64x4;

// One sliver whose w lines are contiguous in the source: line r of depth p
// at src[r + p*ld].
template <int Wd>
QVN_SIMD_INLINE void sliver_lines(int64_t k, const double* src, int64_t ld, double f, v4 fv,
                                  double* dst) {
  for (int64_t p = 0; p < k; ++p) {
    const double* s = src + p * ld;
    double* d = dst + p * Wd;
    if constexpr (Wd >= 4) {
      for (int r = 0; r < Wd; r += 4) simd::storeu(d + r, simd::mul(fv, simd::loadu<v4>(s + r)));
    } else {
      for (int r = 0; r < Wd; ++r) d[r] = f * s[r];
    }
  }
}

// One sliver whose w lines lie across w source columns: line r of depth p
// at src[p + r*ld]. Groups of four lines and four positions go through a
// 4 x 4 transpose in registers; the rest one element at a time.
template <int Wd>
QVN_SIMD_INLINE void sliver_cross(int64_t k, const double* src, int64_t ld, double f, v4 fv,
                                  double* dst) {
  const int64_t k4 = k / 4 * 4;
  int r = 0;
  if constexpr (Wd >= 4) {
    for (; r + 4 <= Wd; r += 4) {
      const double* s0 = src + (r + 0) * ld;
      const double* s1 = src + (r + 1) * ld;
      const double* s2 = src + (r + 2) * ld;
      const double* s3 = src + (r + 3) * ld;
      int64_t p = 0;
      for (; p < k4; p += 4) {
        const __m256d x0 = simd::mul(fv, simd::loadu<v4>(s0 + p)).v;
        const __m256d x1 = simd::mul(fv, simd::loadu<v4>(s1 + p)).v;
        const __m256d x2 = simd::mul(fv, simd::loadu<v4>(s2 + p)).v;
        const __m256d x3 = simd::mul(fv, simd::loadu<v4>(s3 + p)).v;
        const __m256d t0 = _mm256_unpacklo_pd(x0, x1);  // (0,p) (1,p) (0,p+2) (1,p+2)
        const __m256d t1 = _mm256_unpackhi_pd(x0, x1);  // (0,p+1) (1,p+1) ...
        const __m256d t2 = _mm256_unpacklo_pd(x2, x3);
        const __m256d t3 = _mm256_unpackhi_pd(x2, x3);
        double* d = dst + p * Wd + r;
        _mm256_storeu_pd(d, _mm256_permute2f128_pd(t0, t2, 0x20));
        _mm256_storeu_pd(d + Wd, _mm256_permute2f128_pd(t1, t3, 0x20));
        _mm256_storeu_pd(d + 2 * Wd, _mm256_permute2f128_pd(t0, t2, 0x31));
        _mm256_storeu_pd(d + 3 * Wd, _mm256_permute2f128_pd(t1, t3, 0x31));
      }
      for (; p < k; ++p) {
        double* d = dst + p * Wd + r;
        d[0] = f * s0[p];
        d[1] = f * s1[p];
        d[2] = f * s2[p];
        d[3] = f * s3[p];
      }
    }
  }
  for (; r < Wd; ++r) {
    const double* s = src + r * ld;
    for (int64_t p = 0; p < k; ++p) dst[p * Wd + r] = f * s[p];
  }
}

template <bool Cross, int Wd>
QVN_SIMD_INLINE void sliver(int64_t k, const double* src, int64_t ld, double f, v4 fv,
                            double* dst) {
  if constexpr (Cross) sliver_cross<Wd>(k, src, ld, f, fv, dst);
  else sliver_lines<Wd>(k, src, ld, f, fv, dst);
}

// Remainder widths, each at most once.
template <bool Cross>
QVN_SIMD_INLINE void rest(int64_t, int64_t&, const double*&, int64_t, int64_t, double, v4,
                          double*&) {}
template <bool Cross, int Wd, int... More>
QVN_SIMD_INLINE void rest(int64_t k, int64_t& left, const double*& src, int64_t ld,
                          int64_t step, double f, v4 fv, double*& dst) {
  if (left >= Wd) {
    sliver<Cross, Wd>(k, src, ld, f, fv, dst);
    src += Wd * step;
    dst += Wd * k;
    left -= Wd;
  }
  rest<Cross, More...>(k, left, src, ld, step, f, fv, dst);
}

}  // namespace pack_detail

// (K, W, source, ld, factor, destination), all by address but the two
// pointers. Cross: the lines lie across source columns (A stored T, B
// stored N); otherwise along them (A stored N, B stored T).
template <bool Cross, int Full, int... Rem>
void pack_panel(const int64_t* k_, const int64_t* w_, const double* src, const int64_t* ld_,
                const double* factor, double* dst) {
  using namespace pack_detail;
  const int64_t k = *k_, ld = *ld_;
  int64_t left = *w_;
  if (k <= 0 || left <= 0) return;
  const double f = *factor;
  const v4 fv = simd::broadcast<v4>(f);
  // One line further: the next row (along) or the next column (across).
  const int64_t step = Cross ? ld : 1;
  for (; left >= Full; left -= Full) {
    sliver<Cross, Full>(k, src, ld, f, fv, dst);
    src += Full * step;
    dst += Full * k;
  }
  rest<Cross, Rem...>(k, left, src, ld, step, f, fv, dst);
}

}  // namespace l3x
QVN_TARGET_NS_END
