// Members of the tridiagonal-reduction families and the data of their tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "blas2/trd/trd.h"
#include "support/targets.h"

namespace trd_test {

using qvn_test::target;

struct member {
  const char* name;
  target isa;
  qvn::ssymv_trd_fn symv, symv_sweep;
  qvn::ref::trd_sum scheme;
  qvn::ssyr2_trd_fn syr2, syr2_cbwr;
  bool fused;
  bool pairs;  // the update pairs columns with the mode off
};

#define TRD_MEMBER(t, isa, scheme, fused, pairs)                                             \
  member {                                                                                   \
#t, target::isa, &qvn::t::ssymv_trd_##t, &qvn::t::ssymv_trd_sweep_##t,                   \
        qvn::ref::trd_sum::scheme, &qvn::t::ssyr2_trd_##t, &qvn::t::ssyr2_trd_cbwr_path_##t, \
        fused, pairs                                                                         \
  }

inline const std::vector<member>& members() {
  static const std::vector<member> m = {
      TRD_MEMBER(def, def, four_lane, false, false),
      TRD_MEMBER(mc, mc, four_lane, false, true),
      TRD_MEMBER(mc3, mc3, four_lane, false, true),
      TRD_MEMBER(avx, avx, eight_lane, false, true),
      TRD_MEMBER(avx2, avx2, eight_fused, true, true),
      TRD_MEMBER(avx512_tkr, avx512_tkr, tkr16, true, false),
      TRD_MEMBER(avx512, avx512, wide16, true, false),
  };
  return m;
}

// Values over sixteen binades with both signs: sums of them round
// differently in every other order or grouping.
struct rng {
  uint64_t s;
  explicit rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  float value() {
    const float m = 1.0f + static_cast<float>(next() % 8388608) / 8388608.0f;
    const int e = static_cast<int>(next() % 16) - 8;
    return (next() & 1 ? -1.0f : 1.0f) * std::ldexp(m, e);
  }
  void fill(float* p, int64_t count) {
    for (int64_t i = 0; i < count; ++i) p[i] = value();
  }
};

inline bool upper(char u) { return u == 'U' || u == 'u'; }
inline bool stored(char u, int64_t i, int64_t j) { return upper(u) ? i <= j : i >= j; }

// A column-major n x n symmetric matrix with leading dimension lda: the
// triangle uplo names holds values, the other triangle and the rows past n
// hold NaN, which any read of them would carry into the result.
inline std::vector<float> matrix(char u, int64_t n, int64_t lda, rng& g) {
  std::vector<float> a(static_cast<size_t>(lda * (n > 0 ? n : 1)), std::nanf(""));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i)
      if (stored(u, i, j)) a[i + j * lda] = g.value();
  return a;
}

inline bool same_bits(const float* a, const float* b, int64_t n) {
  return std::memcmp(a, b, static_cast<size_t>(n) * sizeof(float)) == 0;
}

}  // namespace trd_test
