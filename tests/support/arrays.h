// Operand values and storage shared by the double-precision kernel tests:
// values whose sums round differently in different orders, 64-byte aligned
// storage at a chosen phase, and bitwise comparison.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace qvn_test {

// Full-width mantissas with exponents spread over emin .. emax and both
// signs: sums and products of such values change their last bits as soon as
// the order of the operations changes. Engine picks the generator (tests
// whose expected bits were taken with another one keep it).
template <class Engine = std::mt19937_64>
inline void fill_wide(double* v, int64_t len, uint32_t seed, int emin = -6, int emax = 6) {
  Engine g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(emin, emax);
  for (int64_t i = 0; i < len; ++i) v[i] = std::ldexp(u(g), e(g));
}

inline bool same_bits(const double* a, const double* b, int64_t len) {
  return std::memcmp(a, b, static_cast<size_t>(len) * sizeof(double)) == 0;
}
inline bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Index of the first element whose bits differ, or -1.
inline int64_t first_diff(const double* x, const double* y, int64_t len) {
  for (int64_t i = 0; i < len; ++i)
    if (!same_bits(x[i], y[i])) return i;
  return -1;
}

// Storage of len doubles whose first element lies `shift` doubles past a
// 64-byte boundary (zero-filled).
struct aligned_doubles {
  std::vector<double> raw;
  double* p;
  int64_t len;
  explicit aligned_doubles(int64_t n, int64_t shift = 0)
      : raw(static_cast<size_t>(n + shift + 16)), len(n) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(raw.data());
    p = reinterpret_cast<double*>((v + 63) & ~uintptr_t{63}) + shift;
  }
  // A copy of o's values at another phase.
  aligned_doubles(const aligned_doubles& o, int64_t shift) : aligned_doubles(o.len, shift) {
    if (len > 0) std::memcpy(p, o.p, static_cast<size_t>(len) * sizeof(double));
  }
  aligned_doubles(const aligned_doubles&) = delete;
  aligned_doubles& operator=(const aligned_doubles&) = delete;
};

}  // namespace qvn_test
