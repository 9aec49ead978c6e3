// Reference programs of the packed DGEMM micro-kernels of the avx2, avx512
// and avx512_tkr kernel sets, element by element in plain C++, over the
// precision's real type.
//
// Element (i, j) of the block is found in its row sliver and column sliver
// of the packed panels. Its sum over the depth starts at +0.0 and takes one
// fused multiply-add per step; when its tile keeps S partial sums (the avx2
// set: S depends on the tile's height and width), step p of the first
// 4*floor(k/4) steps goes into sum p mod S, the sums are joined as s0 + s1 or
// (s0 + s1) + (s2 + s3), and the remaining steps follow in order. The adding
// form stores C + sum, the storing form the sum.
#pragma once

#include <cstdint>

#include "simd/reference.h"

namespace qvn {
namespace ref {

struct dgemm_ukr_form {
  int64_t mr, nr;             // register block: rows of A slivers, columns of B slivers
  int (*sums)(int h, int w);  // partial sums of an h x w tile
  // The triangle-first TRMM kernels start with the plain product of the
  // diagonal term rather than a fused multiply-add onto +0.0.
  bool trmm_first_product;
};

// The sliver that holds line i of a panel of `count` lines cut into slivers
// of `full`, then of the powers of two of the remainder, largest first.
inline void ukr_sliver(int64_t i, int64_t count, int64_t full, int64_t* start, int64_t* height) {
  const int64_t whole = count / full * full;
  if (i < whole) {
    *start = i / full * full;
    *height = full;
    return;
  }
  int64_t g = 1;
  while (g * 2 < full) g *= 2;
  int64_t s = whole;
  for (; g >= 1; g /= 2) {
    if (!((count - whole) & g)) continue;
    if (i < s + g) break;
    s += g;
  }
  *start = s;
  *height = g;
}

inline int ukr_one_sum(int, int) { return 1; }
// The avx2 set's tiles: four sums in the 8 x 1 and 4 x 1 tiles, two in the
// 4 x 4, 2 x 1 and every one-row tile, one chain elsewhere.
inline int ukr_avx2_sums(int h, int w) {
  static const struct {
    int h, w, s;
  } table[] = {{12, 4, 1}, {12, 2, 1}, {12, 1, 1}, {8, 4, 1}, {8, 2, 1},
               {8, 1, 4},  {4, 4, 2},  {4, 2, 1},  {4, 1, 4}, {2, 4, 1},
               {2, 2, 1},  {2, 1, 2},  {1, 4, 2},  {1, 2, 2}, {1, 1, 2}};
  for (const auto& t : table)
    if (t.h == h && t.w == w) return t.s;
  return 0;
}

constexpr dgemm_ukr_form ukr_form_avx2{12, 4, ukr_avx2_sums, true};
constexpr dgemm_ukr_form ukr_form_avx512{24, 8, ukr_one_sum, false};
constexpr dgemm_ukr_form ukr_form_avx512_tkr{8, 28, ukr_one_sum, false};

template <class F>
inline void dgemm_ukr_ref(const dgemm_ukr_form& f, bool beta0, int64_t m, int64_t n, int64_t k,
                          const F* a, const F* b, F* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      int64_t r0, h, c0, w;
      ukr_sliver(i, m, f.mr, &r0, &h);
      ukr_sliver(j, n, f.nr, &c0, &w);
      const F* as = a + r0 * k + (i - r0);  // a(i, p) at as[p*h]
      const F* bs = b + c0 * k + (j - c0);  // b(p, j) at bs[p*w]
      const int parts = f.sums(static_cast<int>(h), static_cast<int>(w));
      F s[4] = {0.0, 0.0, 0.0, 0.0};
      const int64_t grouped = parts == 1 ? k : k / 4 * 4;
      for (int64_t p = 0; p < grouped; ++p)
        s[p % parts] = fused(as[p * h], bs[p * w], s[p % parts]);
      F t = s[0];
      if (parts == 2) t = s[0] + s[1];
      if (parts == 4) t = (s[0] + s[1]) + (s[2] + s[3]);
      for (int64_t p = grouped; p < k; ++p) t = fused(as[p * h], bs[p * w], t);
      F* e = c + i + j * ldc;
      *e = beta0 ? t : *e + t;
    }
}

}  // namespace ref
}  // namespace qvn
