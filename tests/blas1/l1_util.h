// Shared pieces of the level-1 member tests: placement of vectors at chosen
// byte offsets with poisoned surroundings, data whose sums round differently
// in different orders, NaN-aware bitwise comparison, guard pages.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/guard_pages.h"
#include "support/targets.h"

namespace l1t {

using qvn_test::target;

// Lengths around every vector width and block size (up to 64 elements a
// block), and a few beyond.
inline std::vector<int64_t> lengths() {
  std::vector<int64_t> v;
  for (int64_t n = 0; n <= 133; ++n) v.push_back(n);
  for (int64_t n : {191, 192, 193, 255, 256, 257, 1000, 4097}) v.push_back(n);
  return v;
}

struct stride_pair {
  int64_t x, y;
};
inline std::vector<stride_pair> stride_pairs() {
  return {{1, 1}, {-1, -1}, {2, 1}, {1, -1}, {-2, 3}, {0, 1}, {1, 0}, {3, 3}, {-1, 2}};
}

// Byte offsets of the two operands modulo 64: shared and different offsets,
// element-aligned and not.
struct offset_pair {
  int x, y;
};
inline std::vector<offset_pair> offsets_unit() {
  return {{0, 0}, {4, 4}, {8, 8}, {12, 12}, {4, 8}, {0, 12}, {36, 20}, {60, 4}, {2, 2}, {6, 0}};
}
inline std::vector<offset_pair> offsets_strided() { return {{0, 0}, {12, 40}}; }

// Number of elements of a strided vector's storage.
inline int64_t span(int64_t n, int64_t inc) {
  if (n <= 0) return 0;
  return 1 + (n - 1) * (inc < 0 ? -inc : inc);
}

// A vector placed at a byte offset modulo 64 inside a larger block whose
// other bytes hold a poison pattern (a quiet NaN for float reads), so that
// reads outside the operand show in results and writes in the poison check.
struct placed {
  unsigned char* block = nullptr;
  size_t size = 0;
  size_t off = 0;
  static constexpr size_t kPad = 256;
  placed(size_t bytes, int offset) {
    size = bytes + 2 * kPad + 64;
    block = static_cast<unsigned char*>(std::aligned_alloc(64, (size + 63) / 64 * 64));
    off = kPad + static_cast<size_t>(offset);
    for (size_t i = 0; i + 4 <= size; i += 4) std::memcpy(block + i, "\xff\xff\xc1\x7f", 4);
    poison_ = std::vector<unsigned char>(block, block + size);
    bytes_ = bytes;
  }
  ~placed() { std::free(block); }
  placed(const placed&) = delete;
  placed& operator=(const placed&) = delete;
  template <class T>
  T* as() const {
    return reinterpret_cast<T*>(block + off);
  }
  // True when no byte outside [off, off + bytes) changed.
  bool surroundings_intact() const {
    for (size_t i = 0; i < size; ++i)
      if ((i < off || i >= off + bytes_) && block[i] != poison_[i]) return false;
    return true;
  }

 private:
  std::vector<unsigned char> poison_;
  size_t bytes_ = 0;
};

// Values of spread magnitudes and both signs: sums of them round
// differently in every different order.
inline float spread_value(std::mt19937& g) {
  std::uniform_real_distribution<float> mant(1.0f, 2.0f);
  std::uniform_int_distribution<int> ex(-14, 14);
  std::bernoulli_distribution neg(0.4);
  const float v = std::ldexp(mant(g), ex(g));
  return neg(g) ? -v : v;
}
inline void fill(float* p, int64_t count, std::mt19937& g) {
  for (int64_t i = 0; i < count; ++i) {
    const float v = spread_value(g);
    std::memcpy(p + i, &v, sizeof v);
  }
}
inline void fill(double* p, int64_t count, std::mt19937& g) {
  for (int64_t i = 0; i < count; ++i) {
    const double v = static_cast<double>(spread_value(g)) * (1.0 + 1.0 / 3.0);
    std::memcpy(p + i, &v, sizeof v);
  }
}

template <class T>
inline T get(const T* p, int64_t i) {
  T v;
  std::memcpy(&v, p + i, sizeof v);
  return v;
}

// Bitwise equality, except that any two NaNs match (payload and sign of a
// NaN produced by arithmetic are not part of any member's contract).
inline bool same(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool same(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}
template <class T>
inline bool same_array(const T* a, const T* b, int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    if (!same(get(a, i), get(b, i))) return false;
  return true;
}

inline std::string where(int64_t n, int64_t incx, int64_t incy, int ox, int oy) {
  return "n=" + std::to_string(n) + " incx=" + std::to_string(incx) +
         " incy=" + std::to_string(incy) + " offsets=" + std::to_string(ox) + "," +
         std::to_string(oy);
}

// Pages for bounds tests: a read-write range with a page of no access on
// each side. at_end(bytes) places an operand whose last byte is the last
// readable one; at_start() one whose first byte is the first readable one.
// base is null when the pages could not be had.
struct guarded : qvn_test::guard_pages {
  explicit guarded(size_t pages) : guard_pages(pages * qvn_test::page_size()), base(map) {}
  const char* base;
  unsigned char* at_start() const { return starting<unsigned char>(); }
  unsigned char* at_end(size_t bytes) const { return ending<unsigned char>(bytes); }
};

// One operand against guard pages: placed so that its last (or first) byte
// is the last (or first) readable one, every other readable byte poisoned.
struct guard_slot {
  guarded g{16};
  unsigned char* p = nullptr;
  size_t bytes = 0;
  static constexpr unsigned char kPoison = 0xA5;
  size_t capacity() const { return g.span; }
  template <class T>
  T* place(size_t nbytes, bool at_end) {
    std::memset(g.at_start(), kPoison, capacity());
    bytes = nbytes;
    p = at_end ? g.at_end(nbytes) : g.at_start();
    return reinterpret_cast<T*>(p);
  }
  bool intact() const {
    for (unsigned char* q = g.at_start(); q < g.at_start() + capacity(); ++q)
      if ((q < p || q >= p + bytes) && *q != kPoison) return false;
    return true;
  }
};

// Lengths for the guard-page runs: every tail of every width, and a few
// long ones (the block-move path of the copies among them).
inline std::vector<int64_t> guard_lengths() {
  std::vector<int64_t> v;
  for (int64_t n = 0; n <= 129; ++n) v.push_back(n);
  for (int64_t n : {255, 1877, 3751}) v.push_back(n);
  return v;
}

// The gtest name of a table entry.
template <class Case>
inline std::string case_name(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace l1t
