// The DTRSM diagonal-block solvers of the def target and the reproducible
// mode: the eight side-left case kernels and the block solver of each copy
// equal their scalar reference bit for bit (sizes through every edge and
// grouping, B at both 8-byte phases of a 16-byte boundary), solve
// accurately, honour alpha and the diagonal letter, and the reproducible
// copy gives the same bits wherever its operands lie.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrsm_case_ref.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_dtrsm_util.h"

namespace test_dtrsm_case {

namespace {

using qvn_test::target;
using qvn_test::trsm_case;

struct kernel {
  const char* name;
  bool def_copy;
  bool upper, trans, even;
  qvn::dtrsm_case_sig* fn;
};

#define QVN_K(copy, u, t, e, isdef, U, T, E) \
  {"dtrsm_kernel_left_" #u "_" #t "_" #e "_" #copy, isdef, U, T, E,  \
   &qvn::copy::dtrsm_kernel_left_##u##_##t##_##e##_##copy}
const kernel k_kernels[] = {
    QVN_K(def, upper, n, even, true, true, false, true),
    QVN_K(def, upper, n, odd, true, true, false, false),
    QVN_K(def, lower, n, even, true, false, false, true),
    QVN_K(def, lower, n, odd, true, false, false, false),
    QVN_K(def, upper, t, even, true, true, true, true),
    QVN_K(def, upper, t, odd, true, true, true, false),
    QVN_K(def, lower, t, even, true, false, true, true),
    QVN_K(def, lower, t, odd, true, false, true, false),
    QVN_K(cbwr, upper, n, even, false, true, false, true),
    QVN_K(cbwr, upper, n, odd, false, true, false, false),
    QVN_K(cbwr, lower, n, even, false, false, false, true),
    QVN_K(cbwr, lower, n, odd, false, false, false, false),
    QVN_K(cbwr, upper, t, even, false, true, true, true),
    QVN_K(cbwr, upper, t, odd, false, true, true, false),
    QVN_K(cbwr, lower, t, even, false, false, true, true),
    QVN_K(cbwr, lower, t, odd, false, false, true, false),
};
#undef QVN_K

struct solver {
  const char* name;
  bool def_copy;
  target tgt;
  qvn::dtrxm_sig* fn;
};
const solver k_solvers[] = {
    {"dtrsm_diag_solve_def", true, target::def, &qvn::def::dtrsm_diag_solve_def},
    {"dtrsm_diag_solve_cbwr", false, target::cbwr, &qvn::cbwr::dtrsm_diag_solve_cbwr},
};

trsm_case left_case(const kernel& k, char diag) {
  return {'L', k.upper ? 'U' : 'L', k.trans ? 'T' : 'N', diag};
}

// Off-diagonal values with full mantissas, so any other grouping of a sum
// or a division in place of the reciprocal shows in the last bits.
std::vector<double> wide_tri(const trsm_case& c, int64_t k, int64_t lda, uint32_t seed) {
  std::vector<double> a = qvn_test::make_tri(c, k, lda, seed);
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < k; ++i)
      if (i != j && !std::isnan(a[i + j * lda])) a[i + j * lda] *= 5.3 + 0.001 * (i + 3 * j);
  return a;
}

void run_kernel(const kernel& k, char diag, int64_t m, int64_t n, double alpha, const double* a,
                int64_t lda, double* b, int64_t ldb) {
  k.fn(&diag, &m, &n, &alpha, a, &lda, b, &ldb, 1);
}

TEST(DtrsmCase, KernelsMatchTheirReferenceBitwise) {
  struct shape { int64_t m, n; double alpha; };
  // Sums from 0 to 61 terms: below, at and past one block of 8, with the
  // odd edges of every kind.
  const shape shapes[] = {{2, 2, 1.0}, {1, 1, 1.0}, {1, 3, 2.0},  {8, 6, 1.0},
                          {9, 3, 1.0}, {10, 4, -0.5}, {11, 5, 1.0}, {17, 7, 1.0 / 3},
                          {20, 2, 1.0}, {63, 9, 1.0}, {64, 64, 0.75}};
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.def_copy ? target::def : target::cbwr, "case kernel", k.name))
      continue;
    for (const shape& s : shapes) {
      if (k.even && (s.m % 2 || s.n % 2)) continue;
      for (char diag : {'N', 'U', 'n'})
        for (int64_t phase : {0, 1}) {
          const trsm_case c = left_case(k, diag);
          const int64_t lda = s.m + 1, ldb = s.m + 2 + phase;
          std::vector<double> a = wide_tri(c, s.m, lda, 51);
          std::vector<double> b = qvn_test::make_b(s.m, s.n, ldb, 52);
          qvn_test::aligned_doubles got(static_cast<int64_t>(b.size()), phase);
          qvn_test::aligned_doubles want(got.len, phase);
          std::memcpy(got.p, b.data(), b.size() * sizeof(double));
          std::memcpy(want.p, b.data(), b.size() * sizeof(double));
          run_kernel(k, diag, s.m, s.n, s.alpha, a.data(), lda, got.p, ldb);
          qvn::ref::dtrsm_case_kernel_ref(k.def_copy, k.upper, k.trans, diag, s.m, s.n, s.alpha,
                                          a.data(), lda, want.p, ldb);
          const int64_t d = qvn_test::first_diff(got.p, want.p, got.len);
          EXPECT_EQ(d, -1) << k.name << " m=" << s.m << " n=" << s.n << " diag " << diag
                           << " phase " << phase << " first differing element " << d;
        }
    }
  }
}

TEST(DtrsmCase, BlockSolverMatchesItsReferenceBitwise) {
  struct shape { int64_t m, n; double alpha; };
  const shape shapes[] = {{1, 1, 2.0}, {9, 4, 1.0}, {17, 11, -1.5}, {33, 19, 1.0}, {5, 30, 0.0}};
  for (const solver& sv : k_solvers) {
    if (!qvn_test::can_run_case(sv.tgt, "block solver", sv.name)) continue;
    for (const trsm_case& c : qvn_test::all_trsm_cases())
      for (const shape& s : shapes)
        for (int64_t phase : {0, 1}) {
          const int64_t k = c.left() ? s.m : s.n, lda = k + 2, ldb = s.m + 1 + phase;
          std::vector<double> a = wide_tri(c, k, lda, 61);
          std::vector<double> b = qvn_test::make_b(s.m, s.n, ldb, 62);
          qvn_test::aligned_doubles got(static_cast<int64_t>(b.size()), phase);
          qvn_test::aligned_doubles want(got.len, phase);
          std::memcpy(got.p, b.data(), b.size() * sizeof(double));
          std::memcpy(want.p, b.data(), b.size() * sizeof(double));
          int64_t m = s.m, n = s.n;
          double alpha = s.alpha;
          sv.fn(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &alpha, a.data(), &lda, got.p, &ldb,
                1, 1, 1, 1);
          qvn::ref::dtrsm_diag_solve_ref(sv.def_copy, c.side, c.uplo, c.trans, c.diag, s.m, s.n,
                                         s.alpha, a.data(), lda, want.p, ldb);
          const int64_t d = qvn_test::first_diff(got.p, want.p, got.len);
          EXPECT_EQ(d, -1) << sv.name << " " << c.name() << " m=" << s.m << " n=" << s.n
                           << " phase " << phase << " first differing element " << d;
        }
  }
}

// An even kernel given an odd size solves it as the odd kernel does (the
// driver never does this; the kernels do not rely on it).
TEST(DtrsmCase, EvenKernelsTakeOddSizesAsTheOddOnes) {
  for (size_t i = 0; i + 1 < sizeof k_kernels / sizeof k_kernels[0]; i += 2) {
    const kernel& even = k_kernels[i];
    const kernel& odd = k_kernels[i + 1];
    if (!qvn_test::can_run_case(even.def_copy ? target::def : target::cbwr, "case kernel",
                                even.name))
      continue;
    for (auto mn : {std::pair<int64_t, int64_t>{9, 4}, {6, 5}, {13, 11}}) {
      const int64_t m = mn.first, n = mn.second;
      const trsm_case c = left_case(even, 'N');
      std::vector<double> a = wide_tri(c, m, m, 57);
      std::vector<double> b1 = qvn_test::make_b(m, n, m, 58), b2 = b1;
      run_kernel(even, 'N', m, n, 1.0, a.data(), m, b1.data(), m);
      run_kernel(odd, 'N', m, n, 1.0, a.data(), m, b2.data(), m);
      EXPECT_TRUE(qvn_test::same_bits(b1.data(), b2.data(), m * n)) << even.name << " " << m << "x" << n;
    }
  }
}

// Accuracy of every kernel and of the block solver in all sixteen cases, up
// to the block sizes the driver hands down (and past the 256-entry row
// buffers of the non-transposed kernels, which then solve by columns).
TEST(DtrsmCase, SolveAccurately) {
  const int64_t orders[] = {1, 3, 7, 31, 32, 33, 64, 127, 128, 129, 257};
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.def_copy ? target::def : target::cbwr, "case kernel", k.name))
      continue;
    for (int64_t m : orders) {
      const int64_t n = k.even ? 4 : (m > 100 ? 3 : 5);
      const int64_t mm = k.even ? m + m % 2 : m;
      const trsm_case c = left_case(k, m % 3 ? 'N' : 'U');
      const int64_t lda = mm + 3, ldb = mm + 1;
      std::vector<double> a = qvn_test::make_tri(c, mm, lda, 71);
      std::vector<double> b0 = qvn_test::make_b(mm, n, ldb, 72), x = b0;
      run_kernel(k, c.diag, mm, n, -2.0, a.data(), lda, x.data(), ldb);
      qvn_test::expect_trsm_residual(c, mm, n, -2.0, a.data(), lda, b0.data(), x.data(), ldb,
                                     std::string(k.name) + " m=" + std::to_string(mm));
    }
  }
  for (const solver& sv : k_solvers) {
    if (!qvn_test::can_run_case(sv.tgt, "block solver", sv.name)) continue;
    for (const trsm_case& c : qvn_test::all_trsm_cases())
      for (int64_t order : {1, 7, 33, 129}) {
        int64_t m = c.left() ? order : 5, n = c.left() ? 4 : order;
        const int64_t k = order, lda = k, ldb = m;
        std::vector<double> a = qvn_test::make_tri(c, k, lda, 73);
        std::vector<double> b0 = qvn_test::make_b(m, n, ldb, 74), x = b0;
        double alpha = 1.5;
        int64_t la = lda, lb = ldb;
        sv.fn(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &alpha, a.data(), &la, x.data(), &lb,
              1, 1, 1, 1);
        qvn_test::expect_trsm_residual(c, m, n, 1.5, a.data(), lda, b0.data(), x.data(), ldb,
                                       std::string(sv.name) + " " + c.name());
      }
  }
}

// alpha = 0 clears the block without reading A (NaN everywhere); n = 0
// reads nothing; alpha = 2 gives twice the solution of alpha = 1 exactly
// (powers of two); the unit diagonal is never read.
TEST(DtrsmCase, AlphaAndDiagonalRules) {
  const double nan = qvn_test::kTrsmNaN;
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.def_copy ? target::def : target::cbwr, "case kernel", k.name))
      continue;
    const int64_t m = 6, n = 4, ldb = 7;
    std::vector<double> anan(36, nan);
    for (double alpha : {0.0, -0.0}) {
      std::vector<double> b = qvn_test::make_b(m, n, ldb, 81);
      b[0] = nan;
      run_kernel(k, 'N', m, n, alpha, anan.data(), m, b.data(), ldb);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < ldb; ++i) {
          const double v = b[i + j * ldb];
          if (i < m) EXPECT_TRUE(v == 0.0 && !std::signbit(v)) << k.name;
          else EXPECT_EQ(v, -777.0) << k.name;
        }
    }
    int64_t zero = 0, mm = m, ld = m;
    k.fn("N", &mm, &zero, nullptr, nullptr, &ld, nullptr, &ld, 1);

    const trsm_case c = left_case(k, 'U');
    std::vector<double> a = qvn_test::make_tri(c, m, m, 82);  // NaN on the unit diagonal
    std::vector<double> b1 = qvn_test::make_b(m, n, ldb, 83), b2 = b1;
    run_kernel(k, 'U', m, n, 1.0, a.data(), m, b1.data(), ldb);
    run_kernel(k, 'x', m, n, 2.0, a.data(), m, b2.data(), ldb);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        ASSERT_FALSE(std::isnan(b1[i + j * ldb])) << k.name;
        EXPECT_EQ(2.0 * b1[i + j * ldb], b2[i + j * ldb]) << k.name;
      }
  }
}

// The reproducible copy gives the same bits for A and B moved by 8 bytes;
// the def copy groups its sums by the phase of B and does differ here.
TEST(DtrsmCase, OnlyTheDefCopyDependsOnAlignment) {
  const int64_t m = 40, n = 6;
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.def_copy ? target::def : target::cbwr, "case kernel", k.name))
      continue;
    const trsm_case c = left_case(k, 'N');
    std::vector<double> a0 = wide_tri(c, m, m, 91);
    std::vector<double> b0 = qvn_test::make_b(m, n, m, 92);
    std::vector<double> out[2];
    for (int64_t phase : {0, 1}) {
      qvn_test::aligned_doubles a(static_cast<int64_t>(a0.size()), phase);
      qvn_test::aligned_doubles b(static_cast<int64_t>(b0.size()), phase);
      std::memcpy(a.p, a0.data(), a0.size() * sizeof(double));
      std::memcpy(b.p, b0.data(), b0.size() * sizeof(double));
      run_kernel(k, 'N', m, n, 1.0, a.p, m, b.p, m);
      out[phase].assign(b.p, b.p + b.len);
    }
    const bool same = out[0] == out[1];
    // The def kernels for A lower without transposition keep the
    // reproducible sums.
    if (k.def_copy && (k.upper || k.trans)) EXPECT_FALSE(same) << k.name;
    else EXPECT_TRUE(same) << k.name;
  }
}

// Operands flush against guard pages: no kernel or block solver touches
// an element outside A's triangle block or B's window.
TEST(DtrsmCase, StaysInsideItsOperands) {
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.def_copy ? target::def : target::cbwr, "case kernel", k.name))
      continue;
    for (int64_t m : {1, 2, 9, 18, 33})
      for (int64_t n : {1, 2, 7}) {
        if (k.even && (m % 2 || n % 2)) continue;
        const trsm_case c = left_case(k, 'N');
        std::vector<double> a0 = qvn_test::make_tri(c, m, m, 95), b0 = qvn_test::make_b(m, n, m, 96);
        for (int end : {0, 1}) {
          qvn_test::guard_pages ga(a0.size() * 8), gb(b0.size() * 8);
          ASSERT_TRUE(ga.map && gb.map);
          double* a = end ? ga.ending<double>(a0.size()) : ga.starting<double>();
          double* b = end ? gb.ending<double>(b0.size()) : gb.starting<double>();
          std::memcpy(a, a0.data(), a0.size() * 8);
          std::memcpy(b, b0.data(), b0.size() * 8);
          run_kernel(k, 'N', m, n, 1.25, a, m, b, m);
        }
      }
  }
  for (const solver& sv : k_solvers) {
    if (!qvn_test::can_run_case(sv.tgt, "block solver", sv.name)) continue;
    for (const trsm_case& c : qvn_test::all_trsm_cases())
      for (int64_t m : {1, 9, 26}) {
        int64_t mm = m, nn = 27 - m, k = c.left() ? mm : nn, ld = m;
        std::vector<double> a0 = qvn_test::make_tri(c, k, k, 97), b0 = qvn_test::make_b(m, nn, m, 98);
        for (int end : {0, 1}) {
          qvn_test::guard_pages ga(a0.size() * 8), gb(b0.size() * 8);
          ASSERT_TRUE(ga.map && gb.map);
          double* a = end ? ga.ending<double>(a0.size()) : ga.starting<double>();
          double* b = end ? gb.ending<double>(b0.size()) : gb.starting<double>();
          std::memcpy(a, a0.data(), a0.size() * 8);
          std::memcpy(b, b0.data(), b0.size() * 8);
          double alpha = 0.5;
          sv.fn(&c.side, &c.uplo, &c.trans, &c.diag, &mm, &nn, &alpha, a, &k, b, &ld, 1, 1, 1, 1);
        }
      }
  }
}

}  // namespace

}  // namespace test_dtrsm_case
