// The whole kernel-object path of a DGEMM road, checked the same way for
// every target: one problem (operands with leading-dimension gaps, values
// whose sums round differently in other orders, C a chosen number of
// doubles off a 64-byte boundary and all NaN when beta is 0), the road run
// over it with a policy of real callees, and the result against long double.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blas3/framework/kobj_variant_road.h"
#include "mc3_util.h"

// The thirteen GEMM arguments, for the callees of test policies (stand-ins
// read few of them); GEMM_TYPES without names.
#define GEMM_PARAMS                                                                 \
  [[maybe_unused]] const char *ta, [[maybe_unused]] const char *tb,                 \
      [[maybe_unused]] const int64_t *m, [[maybe_unused]] const int64_t *n,         \
      [[maybe_unused]] const int64_t *k, [[maybe_unused]] const double *alpha,      \
      [[maybe_unused]] const double *a, [[maybe_unused]] const int64_t *lda,        \
      [[maybe_unused]] const double *b, [[maybe_unused]] const int64_t *ldb,        \
      [[maybe_unused]] const double *beta, [[maybe_unused]] double *c,              \
      [[maybe_unused]] const int64_t *ldc
#define GEMM_TYPES                                                                     \
  const char *, const char *, const int64_t *, const int64_t *, const int64_t *,     \
      const double *, const double *, const int64_t *, const double *, const int64_t *, \
      const double *, double *, const int64_t *

namespace kobj_path_test {

struct gemm_case {
  char ta, tb;
  int64_t m, n, k;
  double alpha, beta;
  int64_t c_phase = 1;  // doubles between a 64-byte boundary and C
};

inline std::string describe(const gemm_case& fc) {
  return std::string{fc.ta, fc.tb} + " m=" + std::to_string(fc.m) + " n=" + std::to_string(fc.n) +
         " k=" + std::to_string(fc.k) + " alpha=" + std::to_string(fc.alpha) +
         " beta=" + std::to_string(fc.beta) + " phase=" + std::to_string(fc.c_phase);
}

struct problem {
  gemm_case fc;
  bool an, bn;
  int64_t lda, ldb, ldc;
  std::vector<double> a, b, c0;

  explicit problem(const gemm_case& f)
      : fc(f),
        an((f.ta & ~0x20) == 'N'),
        bn((f.tb & ~0x20) == 'N'),
        lda((an ? f.m : f.k) + 1),
        ldb((bn ? f.k : f.n) + 3),
        ldc(f.m + 1),
        a(lda * (an ? f.k : f.m)),
        b(ldb * (bn ? f.n : f.k)),
        c0(ldc * f.n) {
    mc3_test::fill_wild(a.data(), static_cast<int64_t>(a.size()), 11);
    mc3_test::fill_wild(b.data(), static_cast<int64_t>(b.size()), 12);
    mc3_test::fill_wild(c0.data(), static_cast<int64_t>(c0.size()), 13);
    // Beta 0 must not read C: a NaN there would survive any read.
    if (f.beta == 0.0)
      for (double& x : c0) x = std::nan("");
  }
  int64_t c_size() const { return ldc * fc.n; }
  // C as the caller passes it, in a buffer at the case's phase.
  void reset(mc3_test::abuf& c) const { std::memcpy(c.p, c0.data(), c0.size() * sizeof(double)); }
};

template <class Path>
void run(const problem& p, double* c) {
  const gemm_case& f = p.fc;
  qvn::dgemm_kobj_road<Path>(&f.ta, &f.tb, &f.m, &f.n, &f.k, &f.alpha, p.a.data(), &p.lda,
                             p.b.data(), &p.ldb, &f.beta, c, &p.ldc);
}

// Every element of C against alpha*op(A)*op(B) + beta*C in long double,
// within the rounding of a k-term sum; the leading-dimension gap of C is
// left as it was.
inline void expect_long_double(const problem& p, const double* c) {
  const gemm_case& f = p.fc;
  for (int64_t j = 0; j < f.n; ++j)
    for (int64_t i = 0; i < f.m; ++i) {
      long double s = 0, mag = 0;
      for (int64_t l = 0; l < f.k; ++l) {
        const long double x = p.an ? p.a[i + l * p.lda] : p.a[l + i * p.lda];
        const long double y = p.bn ? p.b[l + j * p.ldb] : p.b[j + l * p.ldb];
        s += x * y, mag += std::fabs(x * y);
      }
      const long double cold = f.beta == 0.0 ? 0.0L : static_cast<long double>(p.c0[i + j * p.ldc]);
      const long double want = f.alpha * s + f.beta * cold;
      const long double tol =
          (f.k + 4) * 1.2e-16L * (std::fabs(f.alpha) * mag + std::fabs(f.beta * cold)) + 1e-300L;
      ASSERT_LE(std::fabs(c[i + j * p.ldc] - want), tol)
          << describe(f) << " at " << i << "," << j;
    }
  for (int64_t j = 0; j < f.n; ++j)
    ASSERT_TRUE(mc3_test::same_bits(&c[f.m + j * p.ldc], &p.c0[f.m + j * p.ldc], 1))
        << describe(f) << ": the gap below column " << j << " was written";
}

}  // namespace kobj_path_test
