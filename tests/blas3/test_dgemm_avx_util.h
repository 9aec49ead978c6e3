// Shared pieces of the avx DGEMM tests: operand values that round
// differently in different orders, guarded storage, bitwise comparison, and
// a long-double product for accuracy checks.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/targets.h"

namespace dgemm_avx_test {

// Full-width mantissas over several binades and both signs: sums of such
// terms change their last bits when the order of additions changes.
inline void fill(double* v, int64_t len, uint32_t seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-6, 6);
  for (int64_t i = 0; i < len; ++i) v[i] = std::ldexp(u(g), e(g));
}
inline std::vector<double> filled(int64_t len, uint32_t seed) {
  std::vector<double> v(static_cast<size_t>(len > 0 ? len : 0));
  fill(v.data(), len, seed);
  return v;
}

inline bool same_bits(const double* a, const double* b, int64_t len) {
  return std::memcmp(a, b, static_cast<size_t>(len) * sizeof(double)) == 0;
}

// Storage whose data ends right at a page with no access (or starts right
// after one), so a read past the end (or before the start) faults.
struct guarded {
  char* base = nullptr;
  size_t total = 0;
  double* data = nullptr;
  guarded(int64_t count, bool at_end) {
    const size_t pg = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = static_cast<size_t>(count) * sizeof(double);
    const size_t body = (bytes + pg - 1) / pg * pg + pg;
    total = body + 2 * pg;
    base = static_cast<char*>(mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base + pg, body, PROT_READ | PROT_WRITE);
    data = reinterpret_cast<double*>(at_end ? base + pg + body - bytes : base + pg);
  }
  ~guarded() { munmap(base, total); }
  guarded(const guarded&) = delete;
  guarded& operator=(const guarded&) = delete;
};

// alpha*op(A)*op(B) + beta*C0 in long double, column-major, ldc = m.
inline std::vector<long double> product_ld(char ta, char tb, int64_t m, int64_t n, int64_t k,
                                          double alpha, const double* a, int64_t lda,
                                          const double* b, int64_t ldb, double beta,
                                          const double* c0, int64_t ldc) {
  std::vector<long double> r(static_cast<size_t>(m * n));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      for (int64_t l = 0; l < k; ++l) {
        const double x = ta == 'N' ? a[i + l * lda] : a[l + i * lda];
        const double y = tb == 'N' ? b[l + j * ldb] : b[j + l * ldb];
        s += static_cast<long double>(x) * y;
      }
      r[i + j * m] = static_cast<long double>(alpha) * s +
                     (beta == 0.0 ? 0.0L : static_cast<long double>(beta) * c0[i + j * ldc]);
    }
  return r;
}

// |C - exact| within a few units of the sum of absolute terms.
inline void expect_close(const double* c, int64_t ldc, const std::vector<long double>& exact,
                         int64_t m, int64_t n, int64_t k, long double scale) {
  const long double tol = (k + 4) * 2.3e-16L * scale;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i)
      ASSERT_LE(std::fabs(static_cast<long double>(c[i + j * ldc]) - exact[i + j * m]), tol)
          << "i=" << i << " j=" << j;
}

}  // namespace dgemm_avx_test
