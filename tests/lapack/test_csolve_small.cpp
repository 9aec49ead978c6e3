// The small-matrix CGETRS kernels: every member bit for bit against the
// reference program of its arithmetic (orders 1 to 8 and the looped road
// beyond, every TRANS), the rounding witnesses that tell the members apart,
// interchanges and special values, operands flush against guard pages, and
// the dispatcher per CPU-type code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "csolve_small_ref.h"
#include "lapack/solve/csolve.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_csolve_small {

using namespace qvn;
using csolve_ref::member;

namespace {

struct kernel {
  qvn_test::target t;
  cgetrs_small_fn* fn;
  member m;
  const char* level;  // QVN_DEBUG_CPU_TYPE selecting it
};

const kernel k_kernels[] = {
    {qvn_test::target::def, def::cgetrs_small_def, member::sse, "0"},
    {qvn_test::target::mc, mc::cgetrs_small_mc, member::sse, "2"},
    {qvn_test::target::mc3, mc3::cgetrs_small_mc3, member::sse, "3"},
    {qvn_test::target::avx, avx::cgetrs_small_avx, member::avx, "4"},
    {qvn_test::target::avx2, avx2::cgetrs_small_avx2, member::avx2, "5"},
    {qvn_test::target::avx512_tkr, avx512_tkr::cgetrs_small_avx512_tkr, member::tkr, "8"},
    {qvn_test::target::avx512, avx512::cgetrs_small_avx512, member::avx512, "7"},
};

uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }
// Full significands over a few binades, so that other orders of the same
// operations round differently.
float rnd(uint32_t& s) {
  const float m = static_cast<float>((next(s) >> 8) * 0x1p-23 - 1.0);
  return std::ldexp(m, static_cast<int>(next(s) >> 29) - 3);
}

struct problem {
  int64_t n, nrhs, lda, ldb;
  std::vector<float> a, b;
  std::vector<int64_t> ipiv;
};

// Factors of order n with a dominant diagonal, pivots in k .. n, right-hand
// sides with two padding rows that must stay as they are.
problem make(int64_t n, int64_t nrhs, uint32_t seed) {
  problem p{n, nrhs, n + 1, n + 2, {}, {}, {}};
  p.a.assign(2 * p.lda * n, 77.0f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      float* e = &p.a[2 * (i + j * p.lda)];
      e[0] = rnd(seed);
      e[1] = rnd(seed);
      if (i == j) e[0] += next(seed) & 1 ? 3.0f : -3.0f;
    }
  for (int64_t k = 0; k < n; ++k)
    p.ipiv.push_back(k + 1 + static_cast<int64_t>(next(seed) >> 16) % (n - k));
  p.b.assign(2 * p.ldb * nrhs, -4.5f);
  for (int64_t j = 0; j < nrhs; ++j)
    for (int64_t i = 0; i < 2 * n; ++i) p.b[i + 2 * j * p.ldb] = 8 * rnd(seed);
  return p;
}

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), 4 * x.size()) == 0;
}

TEST(CSolveSmall, MembersMatchTheirReferenceBitwise) {
  struct shape {
    int64_t n, nrhs;
  };
  std::vector<shape> shapes;
  for (int64_t n = 1; n <= 8; ++n)
    for (int64_t nrhs : {1, 3, 8}) shapes.push_back({n, nrhs});
  // The looped road at orders CGETRS never passes: rows of 8 to 15 terms,
  // 16 and more (passes of sixteen) and leftovers after them.
  for (int64_t n : {12, 20, 33}) shapes.push_back({n, 2});
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.t, "member", qvn_test::target_name(k.t))) continue;
    for (const shape& s : shapes)
      for (const char* tr : {"N", "t", "C"}) {
        problem p = make(s.n, s.nrhs, static_cast<uint32_t>(s.n * 131 + s.nrhs));
        std::vector<float> want = p.b;
        const char up = static_cast<char>(tr[0] & ~0x20);
        csolve_ref::solve(k.m, up, s.n, s.nrhs, p.a.data(), p.lda, p.ipiv.data(), want.data(), p.ldb);
        const std::vector<float> a0 = p.a;
        int64_t info = -9;
        k.fn(tr, &p.n, &p.nrhs, p.a.data(), &p.lda, p.ipiv.data(), p.b.data(), &p.ldb, &info, 1);
        ASSERT_EQ(info, 0);
        ASSERT_TRUE(same_bits(p.b, want))
            << qvn_test::target_name(k.t) << " n=" << s.n << " nrhs=" << s.nrhs << " " << tr;
        ASSERT_TRUE(same_bits(p.a, a0));
      }
  }
}

// Every pair of distinct arithmetic forms rounds differently on these
// inputs, so a member with another member's arithmetic cannot pass above.
TEST(CSolveSmall, ReferenceFormsDiffer) {
  const member ms[] = {member::sse, member::avx, member::avx2, member::avx512, member::tkr};
  for (int x = 0; x < 5; ++x)
    for (int y = x + 1; y < 5; ++y) {
      bool differ = false;
      for (int64_t n : {5, 6, 7, 8, 20})
        for (char tr : {'N', 'T', 'C'}) {
          problem p = make(n, 8, static_cast<uint32_t>(n * 131 + 8));
          std::vector<float> u = p.b, v = p.b;
          csolve_ref::solve(ms[x], tr, n, 8, p.a.data(), p.lda, p.ipiv.data(), u.data(), p.ldb);
          csolve_ref::solve(ms[y], tr, n, 8, p.a.data(), p.lda, p.ipiv.data(), v.data(), p.ldb);
          differ = differ || !same_bits(u, v);
        }
      EXPECT_TRUE(differ) << x << " " << y;
    }
}

// Identity factors with a few entries set, one right-hand side of real
// values, and the real part of one element of X per member, in the order
// sse (def, mc, mc3), avx, avx2, avx512, avx512_tkr.
struct witness {
  const char* what;
  const char* trans;
  int64_t n;
  std::vector<std::vector<float>> entries;  // {i, k, re, im}, 1-based
  std::vector<float> b;
  int64_t row;
  float want[5];
  float b1_im = 0;  // imaginary part of B(1)
};

const float k24 = 16777216.0f;

const witness k_witnesses[] = {
    {"N: each product subtracted on its own", "N", 3, {{3, 1, 1, 0}, {3, 2, 1, 0}}, {k24, 1, 1}, 3,
     {-k24, -k24, -k24, -k24, -k24}},
    {"N: fused product", "N", 2, {{2, 1, 1 + 0x1p-12f, -0x1p-15f}}, {1 + 0x1p-12f, 0}, 2,
     {-(1 + 0x1p-11f), -(1 + 0x1p-11f), -(1 + 0x1p-11f + 0x1p-23f), -(1 + 0x1p-11f + 0x1p-23f),
      -(1 + 0x1p-11f + 0x1p-23f)},
     0x1p-15f},
    {"T: chain of three", "T", 3, {{1, 3, 1, 0}, {2, 3, 1, 0}}, {k24, 1, 1}, 3,
     {-k24, -k24, -k24, -k24, -k24}},
    {"T: four terms", "T", 5, {{1, 5, 1, 0}, {2, 5, 1, 0}}, {k24, 1, 0, 0, 1}, 5,
     {-k24 + 1, -k24 + 1, -k24, -k24, -k24}},
    {"C: four terms", "C", 5, {{1, 5, 1, 0}, {2, 5, 1, 0}}, {k24, 1, 0, 0, 1}, 5,
     {-k24 + 1, -k24 + 1, -k24 + 1, -k24 + 1, -k24 + 1}},
    {"T: four terms, looped", "T", 8, {{1, 5, 1, 0}, {2, 5, 1, 0}}, {k24, 1, 0, 0, 1, 0, 0, 0}, 5,
     {-k24, -k24, -k24, -k24 + 1, -k24 + 1}},
    {"T: halves, looped", "T", 8, {{2, 5, 0.5f, 0}, {4, 5, 0.5f, 0}}, {0, 1, 0, 1, k24, 0, 0, 0}, 5,
     {k24 - 1, k24, k24, k24 - 1, k24 - 1}},
    {"C: halves, looped", "c", 8, {{2, 5, 0.5f, 0}, {4, 5, 0.5f, 0}}, {0, 1, 0, 1, k24, 0, 0, 0}, 5,
     {k24 - 1, k24, k24, k24 - 1, k24 - 1}},
    {"T: six terms", "T", 7, {{1, 7, -1, 0}, {5, 7, 1, 0}}, {1, 0, 0, 0, 1, 0, k24 + 2}, 7,
     {k24 + 2, k24 + 2, k24 + 4, k24 + 4, k24}},
    {"C: six terms", "C", 7, {{1, 7, -1, 0}, {5, 7, 1, 0}}, {1, 0, 0, 0, 1, 0, k24 + 2}, 7,
     {k24 + 2, k24 + 2, k24 + 4, k24 + 2, k24 + 2}},
};

int index_of(member m) { return static_cast<int>(m); }

TEST(CSolveSmall, RoundingWitnessesPerMember) {
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.t, "member", qvn_test::target_name(k.t))) continue;
    for (const witness& w : k_witnesses) {
      const int64_t n = w.n, one = 1;
      std::vector<float> a(2 * n * n, 0.0f), b(2 * n, 0.0f);
      for (int64_t i = 0; i < n; ++i) a[2 * (i + i * n)] = 1.0f;
      for (const auto& e : w.entries) {
        const int64_t i = static_cast<int64_t>(e[0]), c = static_cast<int64_t>(e[1]);
        a[2 * (i - 1 + (c - 1) * n)] = e[2];
        a[2 * (i - 1 + (c - 1) * n) + 1] = e[3];
      }
      for (int64_t i = 0; i < n; ++i) b[2 * i] = w.b[i];
      b[1] = w.b1_im;
      std::vector<int64_t> ipiv(n);
      for (int64_t i = 0; i < n; ++i) ipiv[i] = i + 1;
      int64_t info = -9;
      const std::vector<float> b0 = b;
      k.fn(w.trans, &n, &one, a.data(), &n, ipiv.data(), b.data(), &n, &info, 1);
      EXPECT_EQ(info, 0);
      EXPECT_EQ(b[2 * (w.row - 1)], w.want[index_of(k.m)])
          << qvn_test::target_name(k.t) << ": " << w.what;
      EXPECT_EQ(b[2 * (w.row - 1) + 1], 0.0f) << qvn_test::target_name(k.t) << ": " << w.what;
      // Every other element keeps its value.
      for (int64_t i = 0; i < n; ++i) {
        if (i != w.row - 1) {
          EXPECT_EQ(b[2 * i], b0[2 * i]) << qvn_test::target_name(k.t) << ": " << w.what;
        }
      }
    }
  }
}

// Whole-vector results the same on every member: interchanges before (N)
// or after (T, C) the solves, conjugated divisors, zero pivots, extreme
// pivots.
TEST(CSolveSmall, InterchangesAndSpecialValues) {
  const float nan = std::nanf(""), tiny = 0x1p-149f, big = 3e38f;
  struct fixture {
    const char* what;
    const char* trans;
    int64_t n;
    std::vector<float> a;  // column-major, pairs
    std::vector<int64_t> ipiv;
    std::vector<float> b, want;  // NaN in want: NaN in both parts
  };
  const std::vector<float> eye3 = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  std::vector<float> sing2 = eye3, sing3 = eye3;
  sing2[8] = 0;
  sing3[16] = 0;
  const fixture cases[] = {
      {"N swaps first", "N", 3, eye3, {2, 3, 3}, {1, 0, 2, 0, 3, 0}, {2, 0, 3, 0, 1, 0}},
      {"T swaps last", "T", 3, eye3, {2, 3, 3}, {1, 0, 2, 0, 3, 0}, {3, 0, 1, 0, 2, 0}},
      {"C swaps last", "C", 3, eye3, {2, 3, 3}, {1, 0, 2, 0, 3, 0}, {3, 0, 1, 0, 2, 0}},
      {"N divides by i", "N", 1, {0, 1}, {1}, {1, 0}, {0, -1}},
      {"T divides by i", "T", 1, {0, 1}, {1}, {1, 0}, {0, -1}},
      {"C divides by -i", "C", 1, {0, 1}, {1}, {1, 0}, {0, 1}},
      {"T with L(2,1) = i", "T", 2, {1, 0, 0, 1, 0, 0, 1, 0}, {1, 2}, {0, 0, 1, 0}, {0, -1, 1, 0}},
      {"C with L(2,1) = i", "C", 2, {1, 0, 0, 1, 0, 0, 1, 0}, {1, 2}, {0, 0, 1, 0}, {0, 1, 1, 0}},
      {"subnormal pivot", "N", 1, {tiny, 0}, {1}, {tiny, 0}, {1, 0}},
      {"huge pivot", "C", 1, {big, -big}, {1}, {big, big}, {1, 0}},
      {"zero pivot, T", "T", 3, sing2, {1, 2, 3}, {1, 0, 2, 0, 3, 0}, {nan, 0, nan, 0, nan, 0}},
      {"zero pivot, N", "N", 3, sing3, {1, 2, 3}, {1, 0, 2, 0, 3, 0}, {nan, 0, nan, 0, nan, 0}},
  };
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.t, "member", qvn_test::target_name(k.t))) continue;
    for (const fixture& f : cases) {
      std::vector<float> b = f.b;
      const int64_t one = 1;
      int64_t info = -9;
      k.fn(f.trans, &f.n, &one, f.a.data(), &f.n, f.ipiv.data(), b.data(), &f.n, &info, 1);
      EXPECT_EQ(info, 0);
      for (size_t i = 0; i < b.size(); i += 2) {
        if (std::isnan(f.want[i])) {
          EXPECT_TRUE(std::isnan(b[i]) && std::isnan(b[i + 1]))
              << qvn_test::target_name(k.t) << ": " << f.what << " row " << i / 2;
        } else {
          EXPECT_EQ(b[i], f.want[i]) << qvn_test::target_name(k.t) << ": " << f.what;
          EXPECT_EQ(b[i + 1], f.want[i + 1]) << qvn_test::target_name(k.t) << ": " << f.what;
        }
      }
    }
  }
}

// A and B flush against guard pages (LDA = LDB = N): a read or write past
// either operand faults.
TEST(CSolveSmall, OperandsStayInBounds) {
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.t, "member", qvn_test::target_name(k.t))) continue;
    for (int64_t n : {1, 3, 7, 8})
      for (const char* tr : {"N", "T", "C"}) {
        const int64_t nrhs = 3;
        problem p = make(n, nrhs, 5);
        qvn_test::guard_pages ga(8 * n * n), gb(8 * n * nrhs);
        float* a = ga.ending<float>(2 * n * n);
        float* b = gb.starting<float>();
        for (int64_t j = 0; j < n; ++j) std::memcpy(a + 2 * j * n, &p.a[2 * j * p.lda], 8 * n);
        for (int64_t j = 0; j < nrhs; ++j) std::memcpy(b + 2 * j * n, &p.b[2 * j * p.ldb], 8 * n);
        int64_t info = -9;
        k.fn(tr, &n, &nrhs, a, &n, p.ipiv.data(), b, &n, &info, 1);
        EXPECT_EQ(info, 0);
      }
  }
}

TEST(CSolveSmall, EachCpuCodeTakesItsMember) {
  const auto setup = [](std::vector<float>& x, std::vector<float>& y) {
    problem p = make(8, 3, 9);
    x = p.b;
    y = p.b;
    return p;
  };
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.t, "CPU code", k.level)) continue;
    const auto run = qvn_test::run_in_child(
        [&] {
          bool ok = true;
          for (const char* tr : {"N", "T", "C"}) {
            std::vector<float> x, y;
            problem p = setup(x, y);
            std::vector<float> z = y;
            int64_t i1 = -1, i2 = -1, i3 = -1;
            k.fn(tr, &p.n, &p.nrhs, p.a.data(), &p.lda, p.ipiv.data(), x.data(), &p.ldb, &i1, 1);
            cgetrs_small_dispatch(tr, &p.n, &p.nrhs, p.a.data(), &p.lda, p.ipiv.data(), y.data(),
                                  &p.ldb, &i2, 1);
            // CGETRS hands these sizes to the same kernel.
            CGETRS(tr, &p.n, &p.nrhs, p.a.data(), &p.lda, p.ipiv.data(), z.data(), &p.ldb, &i3, 1);
            ok = ok && same_bits(x, y) && same_bits(x, z) && i1 == 0 && i2 == 0 && i3 == 0;
          }
          std::printf("%s", ok ? "same" : "differ");
        },
        {{"QVN_DEBUG_CPU_TYPE", k.level}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "same") << k.level;
  }
}

TEST(CSolveSmall, UnsupportedCpuCodeEndsTheProcess) {
  const auto bad = qvn_test::run_in_child(
      [] {
        const int64_t n = 1, ipiv = 1;
        float a[2] = {2, 0}, b[2] = {4, 0};
        int64_t info = 0;
        cgetrs_small_dispatch("N", &n, &n, a, &n, &ipiv, b, &n, &info, 1);
        std::printf("returned");
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

}  // namespace

}  // namespace test_csolve_small
