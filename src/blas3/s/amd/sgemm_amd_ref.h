// Scalar reference programs of the AMD SGEMM paths (baseline code, namespace
// qvn::ref): one per arithmetic form, element by element, on the packed
// formats of sgemm_amd.h. The vector kernels must agree with them bit for
// bit.
#pragma once

#include <cstdint>

#include "simd/reference.h"

namespace qvn {
namespace ref {

// Family-10h path, unfused form. For every element of the m by n block one
// running sum from +0 takes, for each of the k stored depths in ascending
// order, the rounded product of its packed A and packed B values with one
// rounded addition; then C := C + sum. Packed A: slivers of 8 rows
// a_stride apart, depth d at 8d. Packed B: groups of 4 columns b_stride
// apart with every value doubled (depth d, column c at 8d + 2c), then a
// narrow group of w = n mod 4 columns (at w*d + c).
inline void sgemm_amd_fam10h_kernel(int64_t m, int64_t n, int64_t k, const float* pa,
                                    int64_t a_stride, const float* pb, int64_t b_stride,
                                    float* c, int64_t ldc) {
  const int64_t whole = n / 4, w = n % 4;
  for (int64_t j = 0; j < n; ++j) {
    const bool full = j / 4 < whole;
    const float* bg = pb + (j / 4) * b_stride;
    for (int64_t i = 0; i < m; ++i) {
      const float* as = pa + (i / 8) * a_stride + i % 8;
      float s = 0.0f;
      for (int64_t d = 0; d < k; ++d) {
        const float bv = full ? bg[8 * d + 2 * (j % 4)] : bg[w * d + j % 4];
        s = s + as[8 * d] * bv;
      }
      c[i + j * ldc] = c[i + j * ldc] + s;
    }
  }
}

// FMA4 path: the tiles whose steps of 4 feed two sets of accumulators.
inline bool sgemm_amd_fma4_two_sums(int64_t h, int64_t w) {
  const bool wide = w == 4, single = w == 1;
  return (h == 8 && (wide || single)) || (h == 4 && (wide || single)) ||
         (h == 2 && (wide || single)) || (h == 1 && single);
}

// FMA4 path, fused form: the sum that an element of an h by w tile receives
// over kc depths, a[d] and b[d] being its packed A and B values. From 0,
// acc := fma(a, b, acc) in ascending d; in the two-sum tiles the depths of
// each step of 4 alternate between acc (d mod 4 = 0, 2) and acc2 (1, 3),
// acc2 is added into acc (one rounding) after the last step of 4, and the
// last kc mod 4 depths go on into acc.
inline float sgemm_amd_fma4_tile_sum(int64_t h, int64_t w, int64_t kc, const float* a,
                                     const float* b) {
  const bool split = sgemm_amd_fma4_two_sums(h, w);
  const int64_t k4 = kc / 4 * 4;
  float acc = 0.0f, acc2 = 0.0f;
  for (int64_t d = 0; d < k4; ++d) {
    if (split && (d & 1)) acc2 = fused(a[d], b[d], acc2);
    else acc = fused(a[d], b[d], acc);
  }
  if (split) acc = acc + acc2;
  for (int64_t d = k4; d < kc; ++d) acc = fused(a[d], b[d], acc);
  return acc;
}

// The panel of an FMA4 block that holds index x of an extent of `len`: 24
// rows (or 4 columns) at a time, then one panel per power of two of the
// rest, largest first (top = 16 for rows, 2 for columns). Returns the
// panel's height (width) and sets its start.
inline int64_t sgemm_amd_fma4_panel_of(int64_t x, int64_t len, int64_t full, int64_t top,
                                       int64_t* start) {
  const int64_t body = len / full * full;
  if (x < body) {
    *start = x / full * full;
    return full;
  }
  int64_t s = body;
  for (int64_t h = top; h >= 1; h /= 2)
    if ((len - body) & h) {
      if (x < s + h) {
        *start = s;
        return h;
      }
      s += h;
    }
  *start = s;
  return 0;
}

// The FMA4 kernel on packed blocks: for every element of the mc by nc block
// its tile's fused sum (packed A panel of height h at row i from float
// i*kc, group d at d*h; packed B panel of width w at column j from float
// j*kc, group d at d*w), then C := C + sum.
inline void sgemm_amd_fma4_kernel(int64_t mc, int64_t nc, int64_t kc, const float* pa,
                                  const float* pb, float* c, int64_t ldc) {
  float* av = new float[kc > 0 ? kc : 1];
  float* bv = new float[kc > 0 ? kc : 1];
  for (int64_t j = 0; j < nc; ++j)
    for (int64_t i = 0; i < mc; ++i) {
      int64_t i0 = 0, j0 = 0;
      const int64_t h = sgemm_amd_fma4_panel_of(i, mc, 24, 16, &i0);
      const int64_t w = sgemm_amd_fma4_panel_of(j, nc, 4, 2, &j0);
      for (int64_t d = 0; d < kc; ++d) {
        av[d] = pa[i0 * kc + d * h + (i - i0)];
        bv[d] = pb[j0 * kc + d * w + (j - j0)];
      }
      c[i + j * ldc] = c[i + j * ldc] + sgemm_amd_fma4_tile_sum(h, w, kc, av, bv);
    }
  delete[] av;
  delete[] bv;
}

}  // namespace ref
}  // namespace qvn
