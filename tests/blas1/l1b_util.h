// Helpers of the AXPY, rotation, norm and index-search tests: operands placed
// at chosen byte offsets inside one buffer (so a stray write anywhere shows
// up when two runs are compared), value generators whose results depend on
// the order of rounding, and NaN-tolerant bitwise comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas1/level1_b.h"
#include "blas1/ref_l1b.h"
#include "support/targets.h"

namespace l1b_test {

using qvn_test::target;

// Lengths around every vector width and block size the members use.
inline std::vector<int64_t> lengths(int64_t upto = 70) {
  std::vector<int64_t> v;
  for (int64_t n = -1; n <= upto; ++n) v.push_back(n);
  for (int64_t n : {95, 96, 97, 127, 128, 129, 255, 257}) v.push_back(n);
  return v;
}

// Byte offsets modulo 64 at which operands start (whole elements of `esz`).
inline std::vector<int64_t> offsets(int64_t esz) {
  std::vector<int64_t> v;
  for (int64_t o : {0, 4, 8, 12, 16, 24, 40, 56})
    if (o % esz == 0) v.push_back(o);
  return v;
}

// Values spread over many binades: sums and products of them round
// differently in every other order or fusion.
template <class T>
struct gen {
  std::mt19937_64 rng{12345};
  T operator()() {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> e(-12, 12);
    return T(std::ldexp(u(rng), e(rng)));
  }
  T scalar() { return T(std::ldexp(0.7 + 0.3 * std::uniform_real_distribution<double>(0, 1)(rng), 1)); }
};

// A 64-byte aligned arena of T values; every run of a test starts from the
// same contents, and runs are compared over the whole arena.
template <class T>
struct arena {
  std::vector<unsigned char> raw;
  unsigned char* base;
  size_t bytes;
  explicit arena(size_t nbytes) : raw(nbytes + 128), bytes(nbytes) {
    uintptr_t a = reinterpret_cast<uintptr_t>(raw.data());
    base = raw.data() + ((64 - a % 64) % 64);
  }
  T* at(size_t byte_offset) { return reinterpret_cast<T*>(base + byte_offset); }
};

template <class T>
inline bool same(T a, T b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Compares two arenas element by element (T-sized cells, NaNs equal).
template <class T>
::testing::AssertionResult same_arena(const unsigned char* a, const unsigned char* b, size_t bytes) {
  for (size_t i = 0; i + sizeof(T) <= bytes; i += sizeof(T)) {
    T u, v;
    std::memcpy(&u, a + i, sizeof(T));
    std::memcpy(&v, b + i, sizeof(T));
    if (!same(u, v))
      return ::testing::AssertionFailure() << "byte " << i << ": " << u << " vs " << v;
  }
  return ::testing::AssertionSuccess();
}

// Elements a vector of n elements with increment inc spans.
inline int64_t span(int64_t n, int64_t inc) {
  if (n <= 0) return 1;
  return 1 + (n - 1) * (inc < 0 ? -inc : inc);
}

// Increment pairs (x, y) that every two-vector member is run with.
struct inc_pair {
  int64_t x, y;
};
inline std::vector<inc_pair> inc_pairs() {
  return {{1, 1}, {-1, -1}, {2, 3}, {-2, 1}, {1, -3}, {0, 1}, {1, 0}, {-3, 0}, {-1, 1}, {1, 2}};
}

}  // namespace l1b_test

namespace l1b_test {

// (x, y) start offsets in bytes modulo 64, kept when whole elements of esz;
// with odd, addresses that are not multiples of the element size instead.
inline std::vector<std::pair<int64_t, int64_t>> offset_pairs(int64_t esz, bool odd = false) {
  if (odd) return {{1, 1}, {3, 5}, {2, 0}, {0, 6}};
  std::vector<std::pair<int64_t, int64_t>> v;
  const std::pair<int64_t, int64_t> all[] = {{0, 0},  {8, 0},   {0, 8},  {8, 8},  {4, 12},
                                             {16, 40}, {56, 24}, {24, 4}, {48, 16}, {40, 56}};
  for (auto p : all)
    if (p.first % esz == 0 && p.second % esz == 0) v.push_back(p);
  return v;
}

// Runs `member` and `reference` on two identical arenas holding x (G values
// of T per element) and y at every length, increment pair and offset pair,
// and requires the whole arenas to agree bit for bit. call(fn, n, x, incx,
// y, incy) adapts a member's argument list.
template <class T, int G, class M, class R>
void sweep_xy(M member, R reference, const std::vector<int64_t>& ns, bool odd = false,
              const std::vector<inc_pair>& incs = inc_pairs()) {
  gen<T> g;
  for (int64_t n : ns)
    for (inc_pair inc : incs)
      for (auto off : offset_pairs(int64_t(sizeof(T)) * G, odd)) {
        const int64_t sx = span(n, inc.x) * G, sy = span(n, inc.y) * G;
        const size_t ybase = (size_t(off.first + sx * int64_t(sizeof(T))) + 127) / 64 * 64;
        const size_t total = ybase + size_t(off.second + sy * int64_t(sizeof(T))) + 64;
        arena<T> a(total), b(total);
        std::memset(a.base, 0, total);
        std::memset(b.base, 0, total);
        // values laid out from each vector's own start, so that a vector at an
        // address off its element size still holds ordinary numbers
        for (auto part : {std::pair<size_t, int64_t>{size_t(off.first), sx}, {ybase + size_t(off.second), sy}})
          for (int64_t k = 0; k < part.second; ++k) {
            T v = g();
            std::memcpy(a.base + part.first + size_t(k) * sizeof(T), &v, sizeof(T));
            std::memcpy(b.base + part.first + size_t(k) * sizeof(T), &v, sizeof(T));
          }
        member(n, a.at(off.first), inc.x, a.at(ybase + off.second), inc.y);
        reference(n, b.at(off.first), inc.x, b.at(ybase + off.second), inc.y);
        ASSERT_TRUE(same_arena<T>(a.base, b.base, total))
            << "n " << n << " incx " << inc.x << " incy " << inc.y << " x+" << off.first << " y+"
            << off.second;
      }
}

}  // namespace l1b_test
