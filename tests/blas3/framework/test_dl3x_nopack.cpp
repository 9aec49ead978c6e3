// The unpacked DGEMM members of the avx2, avx512 and avx512_tkr targets,
// bitwise against the scalar reference program of their arithmetic, for
// all transposition letters across the row, depth and column remainders;
// beta and alpha specials; no access outside the operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/dl3x_ref.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dl3x_nopack {

namespace {

using qvn_test::target;

struct member {
  target t;
  const char* name;
  qvn::gemm_sig<double>* fn;
  dl3x_ref::nopack_shape shape;
};
const member kMembers[] = {
    {target::avx2, "dgemm_nopack_avx2", qvn::avx2::dgemm_nopack_avx2, {4, 4, false}},
    {target::avx512, "dgemm_nopack_avx512", qvn::avx512::dgemm_nopack_avx512, {8, 4, true}},
    {target::avx512_tkr, "dgemm_nopack_avx512_tkr", qvn::avx512_tkr::dgemm_nopack_avx512_tkr,
     {8, 2, true}},
};

void run_case(const member& mb, const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
              double alpha, double beta, uint32_t seed) {
  const int64_t kk = k > 0 ? k : 0;
  const bool ap = dl3x_ref::is_n(ta), bp = dl3x_ref::is_n(tb);
  const int64_t lda = (ap ? m : kk) + 3, ldb = (bp ? kk : n) + 2, ldc = m + 1;
  std::vector<double> a(static_cast<size_t>(lda * (ap ? kk : m) + 1));
  std::vector<double> b(static_cast<size_t>(ldb * (bp ? n : kk) + 1));
  std::vector<double> c(static_cast<size_t>(ldc * n));
  qvn_test::fill_wide(a.data(), static_cast<int64_t>(a.size()), seed);
  qvn_test::fill_wide(b.data(), static_cast<int64_t>(b.size()), seed + 1);
  qvn_test::fill_wide(c.data(), static_cast<int64_t>(c.size()), seed + 2);
  std::vector<double> want = c;
  dl3x_ref::gemm_nopack(ta, tb, m, n, k, alpha, a.data(), lda, b.data(), ldb, beta, want.data(),
                        ldc, mb.shape);
  mb.fn(ta, tb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
  const int64_t d = qvn_test::first_diff(c.data(), want.data(), static_cast<int64_t>(c.size()));
  EXPECT_EQ(d, -1) << mb.name << " " << ta << tb << " m=" << m << " n=" << n << " k=" << k
                   << " alpha=" << alpha << " beta=" << beta << " at " << d;
}

TEST(DgemmNopack, BitwiseAgainstReference) {
  const char* letters[][2] = {{"N", "N"}, {"n", "T"}, {"T", "n"}, {"C", "c"}, {"N", "C"}, {"t", "t"}};
  const int64_t ms[] = {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 20, 33};
  const int64_t ks[] = {0, 1, 2, 3, 4, 5, 7, 8, 12, 13, 16, 31, 37, 70};
  const int64_t ns[] = {1, 2, 3, 5};
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    uint32_t seed = 1;
    for (auto& l : letters)
      for (int64_t m : ms)
        for (int64_t k : ks)
          for (int64_t n : ns) run_case(mb, l[0], l[1], m, n, k, 1.25, m % 2 ? 0.75 : 1.0, seed++);
  }
}

TEST(DgemmNopack, ScalarSpecials) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double betas[] = {0.0, -0.0, 1.0, -2.5, nan};
  const double alphas[] = {0.0, 1.0, -3.0, nan};
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    uint32_t seed = 100;
    for (const char* ta : {"N", "T"})
      for (const char* tb : {"N", "T"})
        for (double al : alphas)
          for (double be : betas) run_case(mb, ta, tb, 13, 3, 9, al, be, seed++);
  }
}

// beta 0 leaves no trace of NaN or infinity in C; M or N of 0 (or below)
// touches nothing.
TEST(DgemmNopack, BetaZeroAndEmpty) {
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    for (const char* ta : {"N", "T"})
      for (const char* tb : {"N", "T"}) {
        const int64_t m = 11, n = 3, k = 6, ld = 11;
        std::vector<double> a(ld * ld, 1.0), b(ld * ld, 2.0);
        std::vector<double> c(ld * n, std::numeric_limits<double>::quiet_NaN());
        c[4] = std::numeric_limits<double>::infinity();
        const double alpha = 1, beta = 0;
        mb.fn(ta, tb, &m, &n, &k, &alpha, a.data(), &ld, b.data(), &ld, &beta, c.data(), &ld);
        for (double v : c) EXPECT_EQ(v, 12.0) << mb.name << " " << ta << tb;
        const int64_t zero = 0, neg = -1;
        mb.fn(ta, tb, &zero, &n, &k, &alpha, nullptr, &ld, nullptr, &ld, &beta, nullptr, &ld);
        mb.fn(ta, tb, &m, &neg, &k, &alpha, nullptr, &ld, nullptr, &ld, &beta, nullptr, &ld);
      }
  }
}

// Operands flush against guard pages at both ends: every remainder path
// stays inside them.
TEST(DgemmNopack, StaysInsideOperands) {
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    for (const char* ta : {"N", "T"})
      for (const char* tb : {"N", "T"})
        for (int64_t m : {1, 5, 7, 13, 19})
          for (int64_t k : {1, 3, 6, 13, 35})
            for (bool at_end : {true, false}) {
              const int64_t n = 3;
              const bool ap = ta[0] == 'N', bp = tb[0] == 'N';
              const int64_t lda = ap ? m : k, ldb = bp ? k : n, ldc = m;
              const int64_t na = lda * (ap ? k : m), nb = ldb * (bp ? n : k), nc = ldc * n;
              qvn_test::guarded_array<double> a(na, at_end), b(nb, at_end), c(nc, at_end);
              qvn_test::fill_wide(a.data, na, 7);
              qvn_test::fill_wide(b.data, nb, 8);
              qvn_test::fill_wide(c.data, nc, 9);
              std::vector<double> want(c.data, c.data + nc);
              const double alpha = 0.5, beta = 1.5;
              dl3x_ref::gemm_nopack(ta, tb, m, n, k, alpha, a.data, lda, b.data, ldb, beta,
                                    want.data(), ldc, mb.shape);
              mb.fn(ta, tb, &m, &n, &k, &alpha, a.data, &lda, b.data, &ldb, &beta, c.data, &ldc);
              EXPECT_EQ(qvn_test::first_diff(c.data, want.data(), nc), -1)
                  << mb.name << " " << ta << tb << " m=" << m << " k=" << k;
            }
  }
}

}  // namespace

}  // namespace test_dl3x_nopack
