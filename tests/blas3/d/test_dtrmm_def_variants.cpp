// DTRMM of the def target and the reproducible mode: the variants and their
// two driver levels, in all sixteen side x uplo x trans x diag cases, equal
// the reference program of their block tables bit for bit and the
// long-double product within rounding; alpha 0 clears B without reading A;
// a unit diagonal and the opposite triangle are never read. (Placement:
// test_dtrmm_cbwr_placement.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/d/dgemm.h"
#include "blas3/d/dtrmm.h"
#include "blas3/d/dtrmm_ref.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_dtrmm_def_util.h"

namespace test_dtrmm_def_variants {

namespace {

using dtrmm_test::kNaN;
using dtrmm_test::tcase;
using qvn_test::aligned_doubles;
using qvn_test::target;

struct family {
  const char* name;
  target tgt;
  qvn::dtrxm_sig* variant;
  qvn::dtrxm_sig* blocked;
  qvn::dtrxm_sig* diag_driver;
  qvn::gemm_sig<double>* gemm;
  bool peeled;
};
const family k_families[] = {
    {"def", target::def, &qvn::def::dtrmm_def, &qvn::def::dtrmm_blocked_def,
     &qvn::def::dtrmm_diag_driver_def, &qvn::def::dgemm_def, true},
    {"cbwr", target::cbwr, &qvn::cbwr::dtrmm_cbwr, &qvn::cbwr::dtrmm_blocked_cbwr,
     &qvn::cbwr::dtrmm_diag_driver_cbwr, &qvn::cbwr::dgemm_cbwr, false},
};

enum class level { variant, blocked, diag };
const char* level_name(level l) {
  return l == level::variant ? "variant" : l == level::blocked ? "blocked" : "diag driver";
}

void call(const family& f, level l, const tcase& c, int64_t m, int64_t n, double alpha,
          const double* a, int64_t lda, double* b, int64_t ldb) {
  qvn::dtrxm_sig* fn = l == level::variant ? f.variant
                       : l == level::blocked ? f.blocked
                                             : f.diag_driver;
  fn(c.side(), c.uplo(), c.transa(), c.diag(), &m, &n, &alpha, a, &lda, b, &ldb, 1, 1, 1, 1);
}

void call_ref(const family& f, level l, const tcase& c, int64_t m, int64_t n, double alpha,
              const double* a, int64_t lda, double* b, int64_t ldb) {
  const qvn::ref::dtrmm_ref_case rc{c.left, c.upper, c.trans, c.unit};
  auto fn = l == level::variant ? qvn::ref::dtrmm_variant_ref
            : l == level::blocked ? qvn::ref::dtrmm_blocked_ref
                                  : qvn::ref::dtrmm_diag_driver_ref;
  fn(f.gemm, f.peeled, rc, m, n, alpha, a, lda, b, ldb);
}

// One run: the member against its reference program (bitwise, the copy of B
// at the same place mod 64) and, for the variant, against the long-double
// product.
::testing::AssertionResult run_case(const family& f, level l, const tcase& c, int64_t order,
                                    int64_t other, int64_t pad, uint32_t seed) {
  const int64_t m = c.left ? order : other, n = c.left ? other : order;
  const int64_t lda = order + pad, ldb = m + pad;
  const double alpha = -1.0 / 3.0;
  aligned_doubles a(lda * order);
  dtrmm_test::fill_triangle(a.p, order, lda, c.upper, c.unit, seed);
  aligned_doubles b(ldb * n, pad);
  qvn_test::fill_wide(b.p, ldb * n, seed + 7, -2, 2);
  aligned_doubles b0(b, pad), want(b, pad);
  call(f, l, c, m, n, alpha, a.p, lda, b.p, ldb);
  call_ref(f, l, c, m, n, alpha, a.p, lda, want.p, ldb);
  const int64_t d = qvn_test::first_diff(b.p, want.p, ldb * n);
  if (d >= 0)
    return ::testing::AssertionFailure()
           << f.name << " " << level_name(l) << " " << c.name() << " m=" << m << " n=" << n
           << ": element " << d << " is " << b.p[d] << ", reference " << want.p[d];
  if (l != level::variant) return ::testing::AssertionSuccess();
  return dtrmm_test::close_to_exact(c, m, n, alpha, a.p, lda, b0.p, b.p, ldb);
}

TEST(DtrmmDefVariants, AllCasesEqualTheirReference) {
  const int64_t orders[] = {1, 3, 7, 31, 32, 33, 64, 127, 128, 129, 255, 256, 257};
  for (const family& f : k_families) {
    if (!qvn_test::can_run_case(f.tgt, "dtrmm", f.name)) continue;
    uint32_t seed = 1;
    for (const tcase& c : dtrmm_test::all_cases())
      for (int64_t order : orders) {
        const int64_t other = 5 + order % 13;  // never the order itself
        const int64_t pad = order % 2;
        EXPECT_TRUE(run_case(f, level::variant, c, order, other, pad, ++seed));
        EXPECT_TRUE(run_case(f, level::blocked, c, order, other, pad, ++seed));
        if (order <= 129) {
          EXPECT_TRUE(run_case(f, level::diag, c, order, other, pad, ++seed));
        }
      }
  }
}

// Larger orders and more panels, on a few cases each: several triangular
// blocks of every level, and panels of the other dimension beyond 1024 and
// 2048 columns (side L) or 1024 rows (side R).
TEST(DtrmmDefVariants, LargeOrdersAndPanels) {
  struct big { const char* name; int64_t order, other; level lv; };
  const big table[] = {
      {"LUNN", 513, 9, level::variant},  {"LLTU", 513, 9, level::variant},
      {"RUTN", 513, 9, level::variant},  {"RLNU", 513, 9, level::variant},
      {"LLNN", 1025, 6, level::variant}, {"LUTN", 1025, 6, level::variant},
      {"RUNU", 1025, 6, level::variant}, {"RLTN", 1025, 6, level::variant},
      {"LUNN", 40, 2100, level::variant}, {"LLTN", 40, 1100, level::variant},
      {"RUNN", 40, 1100, level::variant}, {"LUTU", 130, 1000, level::blocked},
      {"RLNN", 100, 300, level::blocked}, {"LLTN", 70, 100, level::diag},
      {"RUTU", 40, 70, level::diag},
  };
  for (const family& f : k_families) {
    if (!qvn_test::can_run_case(f.tgt, "dtrmm", f.name)) continue;
    uint32_t seed = 500;
    for (const big& t : table) {
      tcase c{t.name[0] == 'L', t.name[1] == 'U', t.name[2] == 'T', t.name[3] == 'U'};
      EXPECT_TRUE(run_case(f, t.lv, c, t.order, t.other, 1, ++seed)) << t.name;
    }
  }
}

// alpha 0 (either sign): the m by n window of B becomes +0.0 over NaN and
// infinity, A is not read at all, rows past m keep their values. A NaN
// alpha is not zero: the product runs and every entry is NaN.
TEST(DtrmmDefVariants, ZeroAlphaClearsWithoutReadingA) {
  const double* no = static_cast<const double*>(qvn_test::no_access_page());
  ASSERT_NE(no, nullptr);
  const double mark = -7.5;
  for (const family& f : k_families) {
    if (!qvn_test::can_run_case(f.tgt, "dtrmm", f.name)) continue;
    for (const tcase& c : dtrmm_test::all_cases())
      for (double alpha : {0.0, -0.0}) {
        const int64_t m = 37, n = 300, ldb = 40, lda = 1;
        std::vector<double> b(ldb * n, kNaN);
        b[3] = std::numeric_limits<double>::infinity();
        for (int64_t j = 0; j < n; ++j) b[m + j * ldb] = mark;
        f.variant(c.side(), c.uplo(), c.transa(), c.diag(), &m, &n, &alpha, no, &lda, b.data(),
                  &ldb, 1, 1, 1, 1);
        for (int64_t j = 0; j < n; ++j) {
          for (int64_t i = 0; i < m; ++i)
            ASSERT_TRUE(qvn_test::same_bits(b[i + j * ldb], 0.0)) << f.name << " " << c.name();
          ASSERT_TRUE(qvn_test::same_bits(b[m + j * ldb], mark));
          ASSERT_TRUE(std::isnan(b[m + 1 + j * ldb]));
        }
      }
    const int64_t m = 9, n = 9;
    std::vector<double> a(m * m, 0.5), b(m * n, 2.0);
    const double alpha = kNaN;
    f.variant("L", "U", "N", "N", &m, &n, &alpha, a.data(), &m, b.data(), &m, 1, 1, 1, 1);
    for (double v : b) EXPECT_TRUE(std::isnan(v)) << f.name;
  }
}

// n = 0 returns before anything is read, whatever m is.
TEST(DtrmmDefVariants, NoColumnsReadsNothing) {
  const double* no = static_cast<const double*>(qvn_test::no_access_page());
  ASSERT_NE(no, nullptr);
  for (const family& f : k_families) {
    if (!qvn_test::can_run_case(f.tgt, "dtrmm", f.name)) continue;
    for (qvn::dtrxm_sig* fn : {f.variant, f.blocked, f.diag_driver})
      for (int64_t m : {-3, 0, 5}) {
        const int64_t n = 0, ld = 5;
        fn("L", "U", "N", "N", &m, &n, no, no, &ld, const_cast<double*>(no), &ld, 1, 1, 1, 1);
      }
  }
}

// Lower-case letters act as capitals and "C" as "T"; any side other than L
// is R, any uplo other than U is lower.
TEST(DtrmmDefVariants, LettersDecodeLikeCapitals) {
  struct spelling { const char *side, *uplo, *trans, *diag; tcase as; };
  const spelling table[] = {
      {"l", "u", "c", "n", {true, true, true, false}},
      {"l", "l", "n", "u", {true, false, false, true}},
      {"r", "u", "t", "u", {false, true, true, true}},
      {"x", "x", "x", "N", {false, false, true, false}},
  };
  for (const family& f : k_families) {
    if (!qvn_test::can_run_case(f.tgt, "dtrmm", f.name)) continue;
    for (const spelling& s : table) {
      const int64_t m = 45, n = 45;
      std::vector<double> a(m * m), b1(m * n), b2;
      dtrmm_test::fill_triangle(a.data(), m, m, s.as.upper, s.as.unit, 77);
      qvn_test::fill_wide(b1.data(), m * n, 78);
      b2 = b1;
      const double alpha = 1.5;
      f.variant(s.side, s.uplo, s.trans, s.diag, &m, &n, &alpha, a.data(), &m, b1.data(), &m, 1,
                1, 1, 1);
      f.variant(s.as.side(), s.as.uplo(), s.as.transa(), s.as.diag(), &m, &n, &alpha, a.data(),
                &m, b2.data(), &m, 1, 1, 1, 1);
      EXPECT_TRUE(qvn_test::same_bits(b1.data(), b2.data(), m * n)) << f.name << " " << s.side
                                                                    << s.uplo << s.trans;
    }
  }
}

}  // namespace

}  // namespace test_dtrmm_def_variants
