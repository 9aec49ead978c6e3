// Small-matrix real Cholesky kernels: every target bit for bit against its
// scalar reference (successful and failing factorisations, both triangles,
// sentinels around the triangle), accuracy, the documented edge values and
// the arguments the kernels must not read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chol_real_small_ref.h"
#include "lapack/chol/chol.h"
#include "support/targets.h"

namespace test_chol_real_small {

using namespace qvn;

namespace {

struct member {
  qvn_test::target t;
  const char* level;  // QVN_DEBUG_CPU_TYPE level selecting it
  spotrf_small_fn* fn;
  const chol_ref::form* form;
};

const member k_members[] = {
    {qvn_test::target::def, "0", def::spotrf_small_def, &chol_ref::k_def},
    {qvn_test::target::mc, "2", mc::spotrf_small_mc, &chol_ref::k_mc},
    {qvn_test::target::mc3, "3", mc3::spotrf_small_mc3, &chol_ref::k_mc3},
    {qvn_test::target::avx, "4", avx::spotrf_small_avx, &chol_ref::k_avx},
    {qvn_test::target::avx2, "5", avx2::spotrf_small_avx2, &chol_ref::k_avx2},
    {qvn_test::target::avx512_tkr, "8", avx512_tkr::spotrf_small_avx512_tkr, &chol_ref::k_tkr},
    {qvn_test::target::avx512, "7", avx512::spotrf_small_avx512, &chol_ref::k_avx512},
};

uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }

// A symmetric positive definite n by n matrix (full storage, leading
// dimension lda) with entries of mixed magnitude, so that the groupings
// round differently; the padding rows hold a sentinel.
std::vector<float> spd(int64_t n, int64_t lda, uint32_t seed) {
  std::vector<double> m(n * n);
  for (auto& v : m) v = ((next(seed) >> 8) * 0x1p-24 - 0.5) * (1 + (next(seed) >> 29));
  std::vector<float> a(lda * n, -777.25f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      double s = i == j ? 0.25 * n : 0.0;
      for (int64_t k = 0; k < n; ++k) s += m[i + k * n] * m[j + k * n];
      a[i + j * lda] = static_cast<float>(s);
    }
  return a;
}

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), 4 * x.size()) == 0;
}

// Every member against its reference: orders 1 to 16 and two larger ones
// (the sums' vector blocks start at 8, 16 and 32 terms), both triangles, a
// successful run and a failure forced at several pivots. The other triangle
// and the padding rows carry values that must survive.
TEST(CholRealSmall, MembersMatchTheirReferenceBitwise) {
  const int64_t orders[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 23, 40};
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", qvn_test::target_name(mb.t))) continue;
    for (int64_t n : orders) {
      const int64_t lda = n + 3;
      for (const char* uplo : {"U", "L"}) {
        // fail = -1: positive definite; otherwise pivot `fail` made negative.
        for (int64_t fail = -1; fail < n; ++fail) {
          if (n > 16 && fail >= 0 && fail != n / 2) continue;
          std::vector<float> a = spd(n, lda, static_cast<uint32_t>(n * 31 + fail + 7));
          if (fail >= 0) a[fail + fail * lda] = -a[fail + fail * lda];
          std::vector<float> want = a;
          const int64_t want_info = chol_ref::factor(*mb.form, uplo[0] == 'U', n, want.data(), lda);
          int64_t info = -99;
          mb.fn(uplo, &n, a.data(), &lda, &info, 1);
          ASSERT_EQ(info, want_info) << qvn_test::target_name(mb.t) << " n=" << n << " " << uplo;
          ASSERT_EQ(info, fail + 1);
          ASSERT_TRUE(same_bits(a, want))
              << qvn_test::target_name(mb.t) << " n=" << n << " " << uplo << " fail=" << fail;
        }
      }
    }
  }
}

// The inputs above do tell the forms apart: a kernel with another target's
// grouping would not pass.
TEST(CholRealSmall, FormsGiveDifferentBits) {
  const chol_ref::form* forms[] = {&chol_ref::k_def, &chol_ref::k_mc, &chol_ref::k_mc3,
                                   &chol_ref::k_avx, &chol_ref::k_avx2, &chol_ref::k_avx512,
                                   &chol_ref::k_tkr};
  for (const char* uplo : {"U", "L"})
    for (size_t p = 0; p < 7; ++p)
      for (size_t q = p + 1; q < 7; ++q) {
        bool differ = false;
        for (int64_t n : {2, 3, 4, 5, 9, 16, 23, 40})
          for (uint32_t seed = 0; seed < 4; ++seed) {
          std::vector<float> x = spd(n, n, 5 + n + 100 * seed), y = x;
          chol_ref::factor(*forms[p], uplo[0] == 'U', n, x.data(), n);
          chol_ref::factor(*forms[q], uplo[0] == 'U', n, y.data(), n);
          differ = differ || !same_bits(x, y);
        }
        // def and mc share the lower sums; mc and mc3 the upper ones.
        const bool twins = (p == 0 && q == 1) || (p == 1 && q == 2 && uplo[0] == 'U');
        if (!twins) {
          EXPECT_TRUE(differ) << p << " " << q << " " << uplo;
        }
      }
}

// ||A - X**T X|| / (||A|| n eps) in long double, every member.
TEST(CholRealSmall, FactorReproducesTheMatrix) {
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", qvn_test::target_name(mb.t))) continue;
    for (int64_t n : {5, 16, 40})
      for (const char* uplo : {"U", "L"}) {
        const std::vector<float> a0 = spd(n, n, 99 + n);
        std::vector<float> a = a0;
        int64_t info = -1;
        mb.fn(uplo, &n, a.data(), &n, &info, 1);
        ASSERT_EQ(info, 0);
        const bool up = uplo[0] == 'U';
        auto x = [&](int64_t k, int64_t j) -> long double {
          return k > j ? 0.0L : (up ? a[k + j * n] : a[j + k * n]);
        };
        long double err = 0, norm = 0;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i <= j; ++i) {
            long double s = 0;
            for (int64_t k = 0; k <= i; ++k) s += x(k, i) * x(k, j);
            err = std::fmax(err, std::fabs(s - a0[i + j * n]));
            norm = std::fmax(norm, std::fabs((long double)a0[i + j * n]));
          }
        EXPECT_LT(err / (norm * n * 0x1p-24L), 4.0L) << qvn_test::target_name(mb.t) << " n=" << n;
      }
  }
}

struct edge_case {
  const char* name;
  const char* uplo;
  int64_t n;
  std::vector<float> in;   // n by n, lda = n
  std::vector<float> out;  // expected buffer
  int64_t info;
};

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Documented values that hold on every target.
TEST(CholRealSmall, EdgeValues) {
  const float nan = std::nanf(""), inf = INFINITY;
  const float S = 55.5f;  // the other triangle: must stay
  const std::vector<edge_case> cases = {
      {"identity", "U", 3, {1, S, S, 0, 1, S, 0, 0, 1}, {1, S, S, 0, 1, S, 0, 0, 1}, 0},
      {"diag", "L", 3, {4, 0, 0, S, 9, 0, S, S, 16}, {2, 0, 0, S, 3, 0, S, S, 4}, 0},
      {"2x2 upper", "U", 2, {4, S, 2, 5}, {2, S, 1, 2}, 0},
      {"2x2 lower", "L", 2, {4, 2, S, 5}, {2, 1, S, 2}, 0},
      {"lower case u", "u", 2, {4, S, 2, 5}, {2, S, 1, 2}, 0},
      {"X is lower", "X", 2, {4, 2, S, 5}, {2, 1, S, 2}, 0},
      {"l is lower", "l", 2, {4, 2, S, 5}, {2, 1, S, 2}, 0},
      {"indefinite", "U", 2, {1, S, 2, 1}, {1, S, 2, -3}, 2},
      {"nan pivot", "L", 2, {nan, 1, S, 5}, {nan, 1, S, 5}, 1},
      {"+0 pivot", "U", 2, {0.0f, S, 1, 5}, {0.0f, S, 1, 5}, 1},
      {"-0 pivot", "U", 2, {-0.0f, S, 1, 5}, {-0.0f, S, 1, 5}, 1},
      {"order 1 negative", "U", 1, {-2}, {-2}, 1},
      {"infinite pivot", "U", 2, {inf, S, 3, 4}, {inf, S, 0, 2}, 0},
      {"nan entry", "U", 3, {4, S, S, nan, 9, S, 2, 1, 9}, {2, S, S, nan, nan, S, 1, 1, 9}, 2},
  };
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", qvn_test::target_name(mb.t))) continue;
    for (const edge_case& c : cases) {
      std::vector<float> a = c.in;
      int64_t info = -5;
      mb.fn(c.uplo, &c.n, a.data(), &c.n, &info, 1);
      EXPECT_EQ(info, c.info) << qvn_test::target_name(mb.t) << " " << c.name;
      for (size_t k = 0; k < a.size(); ++k) {
        if (std::isnan(c.out[k]))
          EXPECT_TRUE(std::isnan(a[k])) << qvn_test::target_name(mb.t) << " " << c.name << " " << k;
        else
          EXPECT_EQ(bits(a[k]), bits(c.out[k])) << qvn_test::target_name(mb.t) << " " << c.name << " " << k;
      }
    }
    // Nothing is read or written for n <= 0; lda is not read for n = 1.
    for (int64_t n : {0, -1, -100}) {
      int64_t info = -5;
      mb.fn("U", &n, nullptr, nullptr, &info, 1);
      EXPECT_EQ(info, 0);
    }
    const int64_t one = 1;
    int64_t info = -5;
    // A positive subnormal pivot passes and is factored (the many-core
    // sequence scales it first); compared with its reference.
    for (float d : {0x1p-140f, 0x1.8p-127f, 0.3f, 3e30f}) {
      float a = d, want = d;
      mb.fn("L", &one, &a, nullptr, &info, 1);
      chol_ref::factor(*mb.form, false, 1, &want, 1);
      EXPECT_EQ(info, 0);
      EXPECT_EQ(bits(a), bits(want)) << qvn_test::target_name(mb.t) << " " << d;
      EXPECT_NEAR(a, std::sqrt(d), std::sqrt(d) * 0x1p-23f);
    }
  }
}

}  // namespace

}  // namespace test_chol_real_small
