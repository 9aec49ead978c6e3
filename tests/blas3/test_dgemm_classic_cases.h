// Shared pieces of the classic DGEMM tests: operand buffers at chosen
// offsets, values that round differently in different orders, guard pages,
// and bitwise comparison.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/double/dgemm.h"
#include "blas3/double/framework/classic.h"
#include "blas3/double/framework/classic_ref.h"
#include "support/targets.h"

namespace classic_test {

using gemm_fn = qvn::gemm_sig<double>*;

// Full-width mantissas over a few binades, both signs: sums of these round
// differently as soon as the order of additions changes.
inline void fill(double* v, int64_t len, uint32_t seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-6, 6);
  for (int64_t i = 0; i < len; ++i) v[i] = std::ldexp(u(g), e(g));
}

// Storage whose first element lies `shift` doubles past a 64-byte boundary.
struct buf {
  std::vector<double> raw;
  double* p;
  int64_t len;
  explicit buf(int64_t n, int64_t shift = 0) : raw(static_cast<size_t>(n + shift + 16)), len(n) {
    uintptr_t v = reinterpret_cast<uintptr_t>(raw.data());
    v = (v + 63) & ~uintptr_t(63);
    p = reinterpret_cast<double*>(v) + shift;
  }
  buf(const buf& o, int64_t shift) : buf(o.len, shift) { std::memcpy(p, o.p, static_cast<size_t>(len) * 8); }
  buf(const buf&) = delete;
  buf& operator=(const buf&) = delete;
};

// Data placed right before (at_end) or right after a page with no access.
struct guarded {
  char* base = nullptr;
  size_t total = 0;
  double* data = nullptr;
  guarded(int64_t count, bool at_end) {
    const size_t pg = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = static_cast<size_t>(count) * sizeof(double);
    const size_t body = (bytes + pg - 1) / pg * pg;
    total = body + 2 * pg;
    base = static_cast<char*>(mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base + pg, body, PROT_READ | PROT_WRITE);
    data = reinterpret_cast<double*>(at_end ? base + pg + body - bytes : base + pg);
  }
  ~guarded() { munmap(base, total); }
  guarded(const guarded&) = delete;
  guarded& operator=(const guarded&) = delete;
};

inline bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Index of the first element whose bits differ, or -1.
inline int64_t first_diff(const double* x, const double* y, int64_t len) {
  for (int64_t i = 0; i < len; ++i)
    if (!same_bits(x[i], y[i])) return i;
  return -1;
}

// Stored sizes of op(A) (m by k) and op(B) (k by n) with their leading
// dimensions, plus a few spare rows so that ld exceeds the minimum.
struct shape {
  const char* ta;
  const char* tb;
  int64_t m, n, k;
  bool an() const { return (*ta & ~0x20) == 'N'; }
  bool bn() const { return (*tb & ~0x20) == 'N'; }
  int64_t lda() const { return (an() ? m : k) + 3; }
  int64_t ldb() const { return (bn() ? k : n) + 1; }
  int64_t ldc() const { return m + 2; }
  int64_t a_len() const { return lda() * (an() ? k : m); }
  int64_t b_len() const { return ldb() * (bn() ? n : k); }
  int64_t c_len() const { return ldc() * n; }
};

}  // namespace classic_test
