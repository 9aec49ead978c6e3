// Helpers of the mc3 DGEMM tests: values whose sums round differently in
// different orders, bitwise comparison, and 16-byte aligned buffers with a
// chosen phase.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "support/arrays.h"

namespace mc3_test {

// Magnitudes spread over 2^-20 .. 2^20 with both signs: reordering a sum of
// such products changes its last bits almost always.
inline void fill_wild(double* p, int64_t n, uint32_t seed) {
  qvn_test::fill_wide<std::mt19937>(p, n, seed, -20, 20);
}

using qvn_test::same_bits;

// An aligned block of doubles; `phase` elements past a 64-byte boundary.
struct abuf {
  double* base = nullptr;
  double* p = nullptr;
  int64_t n = 0;
  abuf(int64_t count, int64_t phase = 0) : n(count) {
    base = static_cast<double*>(std::aligned_alloc(64, static_cast<size_t>((count + phase + 8) * 8 + 63) / 64 * 64));
    p = base + phase;
    std::memset(base, 0, static_cast<size_t>(count + phase) * 8);
  }
  ~abuf() { std::free(base); }
  abuf(const abuf&) = delete;
  abuf& operator=(const abuf&) = delete;
  double& operator[](int64_t i) { return p[i]; }
};

}  // namespace mc3_test
