// The beta scaling of the avx, mc3 and mc level-3 paths: every member
// against the element-wise rule (zero beta stores +0.0, any other beta
// multiplies, a NaN included), bit for bit, at every alignment and shape
// that changes the vector loops, and nothing outside the m by n block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/d/dgemm.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dgemm_beta {

namespace {

using qvn_test::target;

struct member {
  const char* name;
  target isa;
  qvn::dgemm_beta_sig* run;
};
const member members[] = {
    {"avx", target::avx, qvn::avx::dgemm_beta_avx},
    {"mc3", target::mc3, qvn::mc3::dgemm_beta_mc3},
    {"mc", target::mc, qvn::mc::dgemm_beta_mc},
};

uint64_t bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

// The rule, one element at a time.
double reference(double c, double beta) { return beta == 0.0 ? 0.0 : c * beta; }

bool same(double got, double want) {
  return std::isnan(want) ? std::isnan(got) : bits(got) == bits(want);
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kSentinel = -12345.5;

// C values that expose a read where none is allowed and a lost sign or
// payload: NaN, infinities, -0.0, subnormals, full mantissas.
std::vector<double> values(size_t len, uint32_t seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-4.0, 4.0);
  std::vector<double> v(len);
  const double special[] = {kNan, kInf, -kInf, -0.0, 4.9e-324, -1e-310};
  for (size_t i = 0; i < len; ++i) v[i] = (i % 7 == 3) ? special[(i / 7) % 6] : u(g);
  return v;
}

class DgemmBeta : public testing::TestWithParam<member> {};

TEST_P(DgemmBeta, ElementRuleAtEveryShapeAndPlacement) {
  QVN_REQUIRE_TARGET(GetParam().isa);
  struct shape { int64_t m, n, ld_extra; };
  // Row counts around the vector widths and the two-vector runs; column
  // counts around the groups of four; even and odd leading dimensions.
  const shape shapes[] = {{1, 1, 0}, {2, 3, 1}, {3, 4, 0}, {5, 5, 3}, {7, 7, 0},
                          {8, 8, 1}, {9, 4, 2}, {16, 9, 0}, {17, 6, 1}, {33, 2, 5}};
  const double betas[] = {0.0, -0.0, 1.0, 2.5, -0.75, kNan, kInf, 1e-300};
  for (const shape& s : shapes)
    for (int64_t shift = 0; shift < 4; ++shift)  // the first element 0..3 doubles past 32 bytes
      for (double beta : betas) {
        const int64_t ldc = s.m + s.ld_extra;
        const size_t len = static_cast<size_t>(ldc * s.n + 16);
        std::vector<double> store(len + 8, kSentinel);
        double* c = store.data() + ((32 - (reinterpret_cast<uintptr_t>(store.data()) & 31)) & 31) / 8 + shift;
        const std::vector<double> init = values(static_cast<size_t>(ldc * s.n), 7u + static_cast<uint32_t>(s.m));
        for (int64_t j = 0; j < s.n; ++j)
          for (int64_t i = 0; i < s.m; ++i) c[i + j * ldc] = init[static_cast<size_t>(i + j * ldc)];
        GetParam().run(&s.m, &s.n, &beta, c, &ldc);
        for (int64_t j = 0; j < s.n; ++j)
          for (int64_t i = 0; i < ldc; ++i) {
            const double got = c[i + j * ldc];
            if (i < s.m) {
              const double want = reference(init[static_cast<size_t>(i + j * ldc)], beta);
              ASSERT_TRUE(same(got, want)) << "m " << s.m << " n " << s.n << " shift " << shift
                                           << " beta " << beta << " at " << i << "," << j << ": "
                                           << got << " vs " << want;
            } else {
              ASSERT_EQ(bits(got), bits(kSentinel)) << "row " << i << " past m written";
            }
          }
        for (double* p = store.data(); p < c; ++p) ASSERT_EQ(bits(*p), bits(kSentinel));
        for (double* p = c + ldc * s.n; p < store.data() + store.size(); ++p)
          ASSERT_EQ(bits(*p), bits(kSentinel));
      }
}

TEST_P(DgemmBeta, EmptyShapesWriteNothing) {
  QVN_REQUIRE_TARGET(GetParam().isa);
  const double beta = 0.0;
  const int64_t cases[][2] = {{0, 4}, {4, 0}, {-1, 3}, {3, -2}};
  for (const auto& mn : cases) {
    std::vector<double> c(16, kNan);
    const int64_t ldc = 4;
    GetParam().run(&mn[0], &mn[1], &beta, c.data(), &ldc);
    for (double v : c) ASSERT_TRUE(std::isnan(v));
  }
}

// C off an 8-byte boundary (the mc member's element-by-element path; the
// others' unaligned loads): the values are still scaled one by one.
TEST_P(DgemmBeta, MisplacedArray) {
  QVN_REQUIRE_TARGET(GetParam().isa);
  const int64_t m = 5, n = 6, ldc = 6;
  std::vector<unsigned char> raw(8 * (ldc * n + 2));
  unsigned char* base = raw.data() + (8 - (reinterpret_cast<uintptr_t>(raw.data()) & 7)) % 8 + 4;
  const std::vector<double> init = values(static_cast<size_t>(ldc * n), 11);
  std::memcpy(base, init.data(), init.size() * 8);
  for (double beta : {0.0, 3.0}) {
    std::memcpy(base, init.data(), init.size() * 8);
    GetParam().run(&m, &n, &beta, reinterpret_cast<double*>(base), &ldc);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < ldc; ++i) {
        double got;
        std::memcpy(&got, base + 8 * (i + j * ldc), 8);
        const double orig = init[static_cast<size_t>(i + j * ldc)];
        ASSERT_TRUE(same(got, i < m ? reference(orig, beta) : orig)) << i << "," << j;
      }
  }
}

// The last column's last row against a PROT_NONE page: tails must not read
// or write a vector past it.
TEST_P(DgemmBeta, EndsAgainstGuardPage) {
  QVN_REQUIRE_TARGET(GetParam().isa);
  const qvn_test::guard_pages g(qvn_test::page_size());
  ASSERT_NE(g.map, nullptr);
  for (int64_t m : {1, 3, 7, 11}) {
    const int64_t n = 5, ldc = m;
    double* c = g.ending<double>(static_cast<size_t>(m * n));
    for (int64_t i = 0; i < m * n; ++i) c[i] = static_cast<double>(i + 1);
    const double beta = -2.0;
    GetParam().run(&m, &n, &beta, c, &ldc);
    for (int64_t i = 0; i < m * n; ++i) ASSERT_EQ(c[i], -2.0 * static_cast<double>(i + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Members, DgemmBeta, testing::ValuesIn(members),
                         [](const testing::TestParamInfo<member>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace test_dgemm_beta
