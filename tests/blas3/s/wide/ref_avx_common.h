// Building blocks of the single-precision reference programs of the avx2
// and avx512 kernel sets: the cut of a packed panel into slivers, and the
// sums over a run of depth steps in the orders the kernels fix.
//
// Every `+` and `*` rounds on its own (the tests build with
// -ffp-contract=off); a fused step is always written fma().
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qvn_test {
namespace sref {

inline float fma(float a, float b, float c) { return std::fmaf(a, b, c); }

struct sliver {
  int64_t start, size;
};

// The slivers of `count` lines cut into slivers of `full` lines while that
// many remain, then one sliver per set bit of the rest, largest first (24:
// 16, 8, 4, 2, 1; 48: 32 ... 1; 8: 4, 2, 1; 4: 2, 1).
inline std::vector<sliver> slivers(int64_t count, int64_t full) {
  std::vector<sliver> v;
  int64_t s = 0;
  for (; count - s >= full; s += full) v.push_back({s, full});
  int64_t g = 1;
  while (g * 2 < full) g *= 2;
  for (; g >= 1; g /= 2)
    if ((count - s) & g) v.push_back({s, g}), s += g;
  return v;
}

// The sliver that holds line i.
inline sliver sliver_of(int64_t i, int64_t count, int64_t full) {
  for (const sliver& c : slivers(count, full))
    if (i < c.start + c.size) return c;
  return {count, 0};
}

// Which register tiles of a kernel split the unrolled depth loop into two
// partial sums (steps 4t, 4t+2 and 4t+1, 4t+3 of the run).
using two_sets_fn = bool (*)(int64_t h, int64_t w);
inline bool one_chain(int64_t, int64_t) { return false; }
// The avx2 set: the 8-, 4- and 2-row tiles of 4 or 1 columns and the 1 x 1
// tile.
inline bool avx2_two_sets(int64_t h, int64_t w) {
  return ((h == 8 || h == 4 || h == 2) && (w == 4 || w == 1)) || (h == 1 && w == 1);
}

// The register block of a kernel set and its tiles' partial sums.
struct ukr_form {
  int64_t mr, nr;
  two_sets_fn two_sets;
};
constexpr ukr_form form_avx2{24, 4, avx2_two_sets};
constexpr ukr_form form_avx512{48, 8, one_chain};

// Sum over a run of `len` depth steps, x[e*xs] * y[e*ys], onto `start`, one
// fused multiply-add per step in increasing e. With two partial sums the
// first `len` rounded down to a multiple of 4 steps alternate between
// `start` (even e) and a second sum from +0.0 (odd e); when that loop ran
// (len >= 4) the second is added into the first, then the rest follow.
inline float run_sum(const float* x, int64_t xs, const float* y, int64_t ys, int64_t len,
                     bool two_sets, float start) {
  float s0 = start, s1 = 0.0f;
  int64_t e = 0;
  if (two_sets && len >= 4) {
    for (; e < len / 4 * 4; ++e) {
      float& s = (e % 2) ? s1 : s0;
      s = fma(x[e * xs], y[e * ys], s);
    }
    s0 = s0 + s1;
  }
  for (; e < len; ++e) s0 = fma(x[e * xs], y[e * ys], s0);
  return s0;
}

// A member's value against its reference, bit for bit; with
// zero_sign_free an exact zero of either sign matches the other (the avx2
// left STRSM kernels leave the sign of a zero solution open in their 4- and
// 2-column tiles of 8, 16 and 24 rows). Any NaN matches any NaN.
inline bool bits_match(float got, float want, bool zero_sign_free = false) {
  if (std::isnan(got) && std::isnan(want)) return true;
  if (zero_sign_free && got == 0.0f && want == 0.0f) return true;
  uint32_t g, w;
  std::memcpy(&g, &got, 4);
  std::memcpy(&w, &want, 4);
  return g == w;
}

}  // namespace sref
}  // namespace qvn_test
