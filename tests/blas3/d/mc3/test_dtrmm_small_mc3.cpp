// The small-order DTRMM kernels of the mc3 target: the four right-side
// kernels (unrolled orders 1 to 8 and the general column sweep above) and
// the left-side in-register multiply, each against the term order its
// arithmetic fixes, bit for bit, and against long double; the documented
// edge values; what is never read or written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "blas3/d/mc3/dtrmm_mc3.h"
#include "blas3/d/mc3/dtrmm_ref_mc3.h"
#include "dtrxm_mc3_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dtrmm_small_mc3 {

namespace {

using namespace dtrxm_test;
using qvn_test::same_bits;
using qvn_test::target;

struct right_kernel {
  const char* name;
  qvn::dtrmm_right_small_sig* fn;
  bool upper, trans;
};
const right_kernel k_right[] = {
    {"upper_n", qvn::mc3::dtrmm_right_small_upper_n_mc3, true, false},
    {"lower_n", qvn::mc3::dtrmm_right_small_lower_n_mc3, false, false},
    {"upper_t", qvn::mc3::dtrmm_right_small_upper_t_mc3, true, true},
    {"lower_t", qvn::mc3::dtrmm_right_small_lower_t_mc3, false, true},
};

// The expected B(i, j) of a right-side kernel from the old B, as a chain
// of terms; `written` is false for the column a unit diagonal with alpha 1
// leaves alone.
double right_expected(const right_kernel& k, bool unit, double al, const tri& t,
                      const std::vector<double>& b0, int64_t ldb, int64_t i, int64_t j,
                      bool* written) {
  const int64_t N = t.n;
  auto A = [&](int64_t r, int64_t c) { return t.a[r + c * t.lda]; };
  auto B = [&](int64_t c) { return b0[i + c * ldb]; };
  // Coefficient of old column kk in output column j (inside the triangle).
  auto coef = [&](int64_t kk) { return k.trans ? A(j, kk) : A(kk, j); };
  const bool a1 = al == 1.0;
  *written = true;
  if (N == 1) {
    if (unit && a1) {
      *written = false;
      return B(0);
    }
    return (unit ? al : (a1 ? A(0, 0) : al * A(0, 0))) * B(0);
  }
  std::vector<double> terms;
  if (N <= 8) {
    const bool from_zero = k.upper != k.trans;
    const int64_t lo = from_zero ? 0 : j, hi = from_zero ? j : N - 1;
    if (unit && a1 && lo == hi) {
      *written = false;
      return B(j);
    }
    for (int64_t kk = lo; kk <= hi; ++kk) {
      if (kk == j) terms.push_back(unit ? (a1 ? B(j) : al * B(j)) : (a1 ? A(j, j) : al * A(j, j)) * B(j));
      else terms.push_back((a1 ? coef(kk) : al * coef(kk)) * B(kk));
    }
    return qvn::ref::chain_sum(terms);
  }
  // The general path: the diagonal term first (A(j,j)*alpha always formed
  // on a non-unit diagonal), then the others with A*alpha coefficients:
  // ascending k, except the lower transposed kernel, which descends.
  terms.push_back(unit ? (a1 ? B(j) : al * B(j)) : (A(j, j) * al) * B(j));
  const bool below = k.upper != k.trans;  // the other columns lie below j
  std::vector<int64_t> ks;
  if (below) for (int64_t kk = 0; kk < j; ++kk) ks.push_back(kk);
  else for (int64_t kk = j + 1; kk < N; ++kk) ks.push_back(kk);
  if (!k.upper && k.trans) std::reverse(ks.begin(), ks.end());
  for (int64_t kk : ks) terms.push_back((coef(kk) * al) * B(kk));
  return qvn::ref::chain_sum(terms);
}

TEST(DtrmmRightSmallMc3, EveryKernelOrderAndPathMatchesItsTermOrder) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 1;
  for (const right_kernel& k : k_right)
    for (int64_t N : {1, 2, 3, 5, 8, 9, 13, 16})
      for (bool unit : {false, true})
        for (double al : {1.0, -1.75, 1.0 + 0x1p-52})
          for (int64_t M : {1, 7, 19}) {
            const tri t = wild_tri(N, N + 1, k.upper, unit, seed++);
            mat b(M, N, M + 1, seed++);
            const std::vector<double> b0 = b.v;
            k.fn(unit ? "U" : "n", &M, &N, &al, t.a.data(), &t.lda, b.p(), &b.ld);
            for (int64_t j = 0; j < N; ++j)
              for (int64_t i = 0; i < M; ++i) {
                bool written;
                const double want = right_expected(k, unit, al, t, b0, b.ld, i, j, &written);
                ASSERT_TRUE(same_bits(b.v[i + j * b.ld], want))
                    << k.name << " N=" << N << " unit=" << unit << " alpha=" << al << " M=" << M
                    << " (" << i << "," << j << "): " << b.v[i + j * b.ld] << " vs " << want;
              }
            ASSERT_TRUE(b.outside_intact());
            const tri_case c{false, k.upper, k.trans, unit};
            const product p = trmm_ld(c, M, N, al, t, b0.data(), b.ld);
            expect_close(p, M, N, N, b.p(), b.ld, k.name);
          }
}

// Above order 8 the transposed kernels give the plain loops' results.
TEST(DtrmmRightSmallMc3, GeneralTransposedPathEqualsThePlainLoops) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const right_kernel& k : k_right) {
    if (!k.trans) continue;
    for (bool unit : {false, true}) {
      const int64_t M = 11, N = 14;
      const double al = 0.625;
      const tri t = wild_tri(N, N, k.upper, unit, 9);
      mat b(M, N, M, 10);
      mat b2 = b;
      k.fn(unit ? "U" : "N", &M, &N, &al, t.a.data(), &t.lda, b.p(), &b.ld);
      qvn::mc3::dtrmm_unblocked_mc3("R", k.upper ? "U" : "L", "T", unit ? "U" : "N", &M, &N, &al,
                                    t.a.data(), &t.lda, b2.p(), &b2.ld);
      EXPECT_TRUE(same_bits(b.v.data(), b2.v.data(), static_cast<int64_t>(b.v.size()))) << k.name;
    }
  }
}

TEST(DtrmmRightSmallMc3, EdgeValues) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const right_kernel& k : k_right) {
    // Order 2, unit, alpha 1, coefficient 0: the AXPY skips, so an infinite
    // source leaves the destination as it was.
    {
      tri t(2, 2, k.upper, true, [](int64_t, int64_t) { return 0.0; });
      const int64_t M = 3, N = 2;
      const double al = 1.0;
      std::vector<double> b = {inf_, inf_, inf_, inf_, inf_, inf_};
      const bool into_second = k.upper != k.trans;
      for (int64_t i = 0; i < 3; ++i) b[(into_second ? 3 : 0) + i] = 2.0;
      k.fn("U", &M, &N, &al, t.a.data(), &t.lda, b.data(), &M);
      for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(b[(into_second ? 3 : 0) + i], 2.0) << k.name;
    }
    // A NaN alpha reaches every element; N <= 0 reads nothing.
    for (int64_t N : {3, 12}) {
      const tri t = wild_tri(N, N, k.upper, false, 4);
      mat b(5, N, 5, 5);
      const int64_t M = 5;
      const double al = nan_;
      k.fn("N", &M, &N, &al, t.a.data(), &t.lda, b.p(), &b.ld);
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i) EXPECT_TRUE(std::isnan(b.v[i + j * 5])) << k.name << N;
    }
    const double* none = static_cast<const double*>(qvn_test::no_access_page());
    for (int64_t N : {0, -1}) {
      const int64_t M = 4, ld = 4;
      k.fn("N", &M, &N, none, none, &ld, const_cast<double*>(none), &ld);
    }
    // M <= 0 touches no element of B, on every path.
    for (int64_t N : {1, 2, 5, 10}) {
      const tri t = wild_tri(N, N, k.upper, true, 6);
      const int64_t M = 0, ld = 1;
      const double al = 1.0;
      k.fn("U", &M, &N, &al, t.a.data(), &t.lda, const_cast<double*>(none), &ld);
    }
  }
}

// ---- left side, orders 1 to 8 -------------------------------------------------

struct left_letters {
  const char *uplo, *trans;
  bool upper, transposed;
};
const left_letters k_left[] = {
    {"U", "N", true, false}, {"l", "n", false, false}, {"U", "T", true, true},
    {"L", "C", false, true}, {"u", "c", true, true},   {"l", "t", false, true},
};

TEST(DtrmmSmallMc3, EveryOrderAndPathMatchesItsTermOrder) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 500;
  for (const left_letters& l : k_left)
    for (int64_t M = 1; M <= 8; ++M)
      for (bool unit : {false, true})
        for (double al : {1.0, 3.25, 1.0 + 0x1p-52})
          for (int64_t N : {1, 2, 7, 8, 9, 17}) {
            const tri t = wild_tri(M, M + 2, l.upper, unit, seed++);
            mat b(M, N, M + 1, seed++);
            const std::vector<double> b0 = b.v;
            qvn::mc3::dtrmm_small_mc3(seed % 2 ? "L" : "l", l.uplo, l.trans, unit ? "u" : "N", &M,
                                      &N, &al, t.lda, t.a.data(), b.ld, b.p());
            const bool op_upper = l.upper != l.transposed;
            const bool a1 = al == 1.0, has_d = !unit || !a1;
            for (int64_t j = 0; j < N; ++j)
              for (int64_t i = 0; i < M; ++i) {
                const int64_t lo = op_upper ? i : 0, hi = op_upper ? M - 1 : i;
                const double old = b0[i + j * b.ld];
                double want = old;
                if (has_d || lo != hi) {
                  std::vector<double> terms;
                  for (int64_t k = lo; k <= hi; ++k) {
                    const double x = b0[k + j * b.ld];
                    double c = k == i && unit ? al : t.op(i, k, l.upper, l.transposed, false);
                    if (!(k == i && unit) && !a1) c = c * al;
                    terms.push_back(k == i && !has_d ? x : c * x);
                  }
                  want = qvn::ref::chain_sum(terms);
                }
                ASSERT_TRUE(same_bits(b.v[i + j * b.ld], want))
                    << l.uplo << l.trans << " M=" << M << " unit=" << unit << " alpha=" << al
                    << " N=" << N << " (" << i << "," << j << ")";
              }
            ASSERT_TRUE(b.outside_intact());
          }
}

TEST(DtrmmSmallMc3, EdgeValues) {
  QVN_REQUIRE_TARGET(target::mc3);
  auto run = [](const char* uplo, const char* tr, const char* dg, int64_t M, int64_t N, double al,
                const tri& t, double* b) {
    qvn::mc3::dtrmm_small_mc3("L", uplo, tr, dg, &M, &N, &al, t.lda, t.a.data(), M, b);
  };
  // Order 1: alpha*A(0,0) is formed first and overflows.
  tri t1(1, 1, true, false, [](int64_t, int64_t) { return 10.0; });
  double b1 = 1e-300;
  run("U", "N", "N", 1, 1, 1e308, t1, &b1);
  EXPECT_EQ(b1, inf_);
  // Order 1, unit, alpha 1: B is not even read.
  run("U", "N", "U", 1, 3, 1.0, t1, const_cast<double*>(static_cast<const double*>(qvn_test::no_access_page())));
  // Order 3, op(A) upper, unit, alpha 1: (1 + 2^53) - 2^53 = 0; row 2 keeps
  // its bits.
  tri t3(3, 3, true, true, [](int64_t, int64_t) { return 1.0; });
  std::vector<double> b = {1.0, 0x1p53, -0x1p53};
  run("U", "N", "U", 3, 1, 1.0, t3, b.data());
  EXPECT_EQ(b[0], 0.0);
  EXPECT_EQ(b[2], -0x1p53);
  // The same with op(A) lower (uplo U, transposed): the diagonal comes last.
  b = {1.0, 0x1p53, -0x1p53};
  run("U", "T", "U", 3, 1, 1.0, t3, b.data());
  EXPECT_EQ(b[2], 0.0);
  EXPECT_EQ(b[0], 1.0);
  // A NaN alpha reaches every element, the unit path included.
  b = {1.0, 2.0, 3.0};
  run("U", "N", "U", 3, 1, nan_, t3, b.data());
  for (double x : b) EXPECT_TRUE(std::isnan(x));
  // Orders 0 and 9, and side R: B unchanged.
  tri t9(9, 9, true, false, [](int64_t, int64_t) { return 2.0; });
  std::vector<double> b9(9, 1.0);
  run("U", "N", "N", 9, 1, 2.0, t9, b9.data());
  run("U", "N", "N", 0, 1, 2.0, t9, b9.data());
  int64_t m = 3, n = 3;
  const double al = 2.0;
  qvn::mc3::dtrmm_small_mc3("R", "U", "N", "N", &m, &n, &al, 9, t9.a.data(), 3, b9.data());
  for (double x : b9) EXPECT_EQ(x, 1.0);
}

// B and A flush against guard pages: the row-pair and single-row steps and
// the column pairs stay inside their operands.
TEST(DtrmmSmallMc3, GuardPages) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int64_t N : {3, 8, 10})
    for (const right_kernel& k : k_right) {
      const int64_t M = 5;
      const double al = 1.5;
      const tri t = wild_tri(N, N, k.upper, false, 70);
      mat b(M, N, M, 71);
      qvn_test::guarded_array<double> ga(static_cast<size_t>(N * N), true), gb(static_cast<size_t>(M * N), true);
      std::copy(t.a.begin(), t.a.begin() + N * N, ga.data);
      std::copy(b.v.begin(), b.v.begin() + M * N, gb.data);
      k.fn("N", &M, &N, &al, ga.data, &N, gb.data, &M);
      k.fn("N", &M, &N, &al, t.a.data(), &t.lda, b.p(), &b.ld);
      EXPECT_TRUE(same_bits(gb.data, b.p(), M * N)) << k.name;
    }
  for (int64_t M : {3, 8})
    for (const left_letters& l : k_left) {
      const int64_t N = 3;
      const double al = 1.5;
      const tri t = wild_tri(M, M, l.upper, false, 72);
      mat b(M, N, M, 73);
      qvn_test::guarded_array<double> ga(static_cast<size_t>(M * M), true), gb(static_cast<size_t>(M * N), true);
      std::copy(t.a.begin(), t.a.begin() + M * M, ga.data);
      std::copy(b.v.begin(), b.v.begin() + M * N, gb.data);
      qvn::mc3::dtrmm_small_mc3("L", l.uplo, l.trans, "N", &M, &N, &al, M, ga.data, M, gb.data);
      qvn::mc3::dtrmm_small_mc3("L", l.uplo, l.trans, "N", &M, &N, &al, M, t.a.data(), M, b.p());
      EXPECT_TRUE(same_bits(gb.data, b.p(), M * N)) << l.uplo << l.trans;
    }
}

}  // namespace

}  // namespace test_dtrmm_small_mc3
