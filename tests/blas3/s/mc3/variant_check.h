// Shared helpers of the avx and mc3 SGEMM variant tests: the K-block rule
// of the kernel objects, a long-double check of a whole product, and
// running a variant on a copy of a problem.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "blas3/framework/level3.h"
#include "blas3/s/mc3/s_problem.h"

namespace qvn_test {

// The K block: K below 256 rounded up to the unit, at least 128; 257 to
// 511 halved and rounded up; 256 and from 512 on, 256.
inline int64_t k_block_rule(int64_t k, int64_t unit) {
  auto up = [unit](int64_t x) { return (x + unit - 1) / unit * unit; };
  if (k < 256) return up(k) > 128 ? up(k) : 128;
  if (k <= 511 && k >= 257) return up(k / 2);
  return 256;
}

inline std::vector<float> run_variant(qvn::gemm_sig<float>* f, const sproblem& p, float alpha,
                                      float beta) {
  sproblem q = p;
  f(q.la(), q.lb(), &q.M, &q.N, &q.K, &alpha, q.a.data(), &q.lda, q.b.data(), &q.ldb, &beta,
    q.c.data(), &q.ldc);
  return q.c;
}

// Every element within (K + 4) roundings of the long-double product, and C
// outside the block untouched.
inline void expect_near_exact(const sproblem& p, const std::vector<float>& got, float alpha,
                              float beta, const char* what) {
  for (int64_t j = 0; j < p.N; ++j)
    for (int64_t i = 0; i < p.M; ++i) {
      const float c0 = p.c[i + j * p.ldc];
      const long double x = p.exact(i, j, alpha, beta, c0);
      const long double s = p.scale(i, j, alpha, beta, c0);
      ASSERT_LE(std::fabs(got[i + j * p.ldc] - x), (p.K + 4) * 1.2e-7L * s + 1e-30L)
          << what << " M=" << p.M << " N=" << p.N << " K=" << p.K << " at " << i << "," << j;
    }
  for (size_t x = 0; x < got.size(); ++x) {
    const int64_t j = static_cast<int64_t>(x) / p.ldc, i = static_cast<int64_t>(x) % p.ldc;
    if (i >= p.M || j >= p.N) {
      ASSERT_EQ(got[x], sproblem::sentinel) << what;
    }
  }
}

}  // namespace qvn_test
