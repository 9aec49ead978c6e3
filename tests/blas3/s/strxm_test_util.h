// Helpers of the STRSM / STRMM tests: operands with room around them, the
// sixteen option cases, and a long-double check of a whole result.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/sanitized.h"

namespace strxm_test {

// A column-major m by n block of floats inside a buffer, at a chosen float
// offset from a 16-byte boundary and with a chosen leading dimension.
struct block {
  std::vector<float> store;
  float* p = nullptr;
  int64_t m = 0, n = 0, ld = 1;
  block() = default;
  block(int64_t rows, int64_t cols, int64_t ldv, int64_t offset = 0, float fill = NAN)
      : store(static_cast<size_t>(ldv * (cols > 0 ? cols : 1) + offset + 8), fill),
        m(rows), n(cols), ld(ldv) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(store.data());
    const uintptr_t aligned = (base + 15) & ~uintptr_t{15};
    p = reinterpret_cast<float*>(aligned) + offset;
  }
  // p points into store: moves keep the buffer, copies would not.
  block(const block&) = delete;
  block& operator=(const block&) = delete;
  block(block&&) = default;
  block& operator=(block&&) = default;
  float& operator()(int64_t i, int64_t j) { return p[i + j * ld]; }
  float operator()(int64_t i, int64_t j) const { return p[i + j * ld]; }
};

inline std::mt19937& rng() {
  static std::mt19937 g(20261217);
  return g;
}
// Values of mixed magnitude, so that sums taken in another order round
// differently.
inline float mixed(float scale = 1.0f) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-6, 3);
  return std::ldexp(u(rng()), e(rng())) * scale;
}
inline void fill_mixed(block& b) {
  for (int64_t j = 0; j < b.n; ++j)
    for (int64_t i = 0; i < b.m; ++i) b(i, j) = mixed();
}

// A triangle of order k: the named triangle filled (off-diagonal small,
// diagonal in [1, 2) with a random sign), the other triangle NaN; a unit
// diagonal stores NaN, which must never be read.
inline block triangle(int64_t k, bool upper, bool unit, int64_t ld, int64_t offset = 0) {
  block a(k, k, ld, offset);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f), d(1.0f, 2.0f);
  const float off = 1.0f / static_cast<float>(k > 4 ? k : 4);
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < k; ++i) {
      if (i == j)
        a(i, j) = unit ? NAN : (u(rng()) < 0 ? -d(rng()) : d(rng()));
      else if ((i < j) == upper)
        a(i, j) = u(rng()) * off * 4.0f;
    }
  return a;
}

struct opcase {
  char side, uplo, trans, diag;
};
inline std::vector<opcase> all_cases() {
  std::vector<opcase> v;
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T'})
        for (char d : {'N', 'U'}) v.push_back({s, u, t, d});
  return v;
}

// op(A)(i, j) in long double, the unit diagonal taken as 1.
inline long double opa(const block& a, const opcase& c, int64_t i, int64_t j) {
  const bool up = c.uplo == 'U';
  const int64_t r = c.trans == 'N' ? i : j, s = c.trans == 'N' ? j : i;
  if (r == s) return c.diag == 'U' ? 1.0L : a(r, s);
  if ((r < s) != up) return 0.0L;
  return a(r, s);
}

// max |op(A)*X - alpha*B0| / (|op(A)|*|X| + |alpha*B0|) over the elements
// (side right: X*op(A)); for STRMM (trsm = false) the same with
// X := result compared against alpha*op(A)*B0.
inline double worst_error(const opcase& c, const block& a, const block& b0, const block& x,
                          float alpha, bool trsm) {
  const int64_t m = b0.m, n = b0.n, k = c.side == 'L' ? m : n;
  double worst = 0.0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (!qvn_test::check_entry(i, j, m, n, m * n * k)) continue;
      long double s = 0.0L, mag = 0.0L;
      for (int64_t q = 0; q < k; ++q) {
        const long double t = c.side == 'L' ? opa(a, c, i, q) * (trsm ? x(q, j) : b0(q, j))
                                            : (trsm ? x(i, q) : b0(i, q)) * opa(a, c, q, j);
        s += t;
        mag += std::fabs(t);
      }
      long double diff, den;
      if (trsm) {
        const long double rhs = static_cast<long double>(alpha) * b0(i, j);
        diff = s - rhs;
        den = mag + std::fabs(rhs);
      } else {
        const long double want = static_cast<long double>(alpha) * s;
        diff = want - x(i, j);
        den = std::fabs(static_cast<long double>(alpha)) * mag;
      }
      if (!(std::fabs(diff) <= den * 1e30L)) return INFINITY;  // NaN or Inf
      const double e = den == 0 ? static_cast<double>(std::fabs(diff)) : static_cast<double>(std::fabs(diff) / den);
      if (e > worst) worst = e;
    }
  return worst;
}

inline bool same_bits(const block& x, const block& y) {
  for (int64_t j = 0; j < x.n; ++j)
    for (int64_t i = 0; i < x.m; ++i)
      if (std::memcmp(&x.p[i + j * x.ld], &y.p[i + j * y.ld], 4) != 0) return false;
  return true;
}
inline block copy_of(const block& x, int64_t ld, int64_t offset = 0) {
  block y(x.m, x.n, ld, offset);
  for (int64_t j = 0; j < x.n; ++j)
    for (int64_t i = 0; i < x.m; ++i) y(i, j) = x(i, j);
  return y;
}

}  // namespace strxm_test
