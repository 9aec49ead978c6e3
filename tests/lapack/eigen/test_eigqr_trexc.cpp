// Reordering of a complex Schur form (CTREXC): moves up and down, over one
// place and across the whole matrix, checked by the diagonal permutation
// (exact: each swap exchanges the two values), the similarity
// Q T' Q^H = T in long double, the untouched strict lower triangle and
// padding rows, and the reference LAPACK's ctrexc_; then the argument checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/eigen/eigqr_check.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_eigqr_trexc {

namespace {
constexpr float k_ulp = std::numeric_limits<float>::epsilon();
}

TEST(EigqrTrexc, MovesKeepTheSchurForm) {
  const int64_t n = 7, ld = 9;
  const eigqr_test::ref_hqr& ref = eigqr_test::ref_hqr_get();
  if (!ref.ok) std::printf("reference LAPACK unavailable, not compared: %s\n", ref.why.c_str());
  struct mv {
    int64_t ifst, ilst;
  };
  for (const mv& m : {mv{1, 3}, mv{3, 1}, mv{1, 7}, mv{7, 1}, mv{4, 5}, mv{6, 2}, mv{4, 4}}) {
    const std::string what = std::to_string(m.ifst) + "->" + std::to_string(m.ilst);
    const auto t0 = eigqr_test::random_upper(n, ld, 0, static_cast<uint32_t>(m.ifst * 10 + m.ilst));
    // Sentinels in the strict lower triangle and the padding rows.
    auto t = t0;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = j + 1; i < ld; ++i) t[2 * (i + j * ld)] = t[2 * (i + j * ld) + 1] = 5.0f;
    const auto tin = t;
    std::vector<float> q(2 * ld * n, 0.0f);
    for (int64_t i = 0; i < n; ++i) q[2 * (i + i * ld)] = 1.0f;
    int64_t info = -1;
    qvn::CTREXC("V", &n, t.data(), &ld, q.data(), &ld, &m.ifst, &m.ilst, &info);
    ASSERT_EQ(info, 0) << what;

    // Where each old diagonal entry must be now.
    std::vector<int64_t> from(n);
    for (int64_t i = 0; i < n; ++i) from[i] = i;
    const int64_t a = m.ifst - 1, b = m.ilst - 1;
    if (a < b)
      for (int64_t i = a; i < b; ++i) std::swap(from[i], from[i + 1]);
    else
      for (int64_t i = a; i > b; --i) std::swap(from[i], from[i - 1]);
    int64_t misplaced = 0, lower = 0;
    for (int64_t j = 0; j < n; ++j) {
      misplaced += std::memcmp(&t[2 * (j + j * ld)], &t0[2 * (from[j] + from[j] * ld)], 8) != 0;
      for (int64_t i = j + 1; i < ld; ++i)
        lower += std::memcmp(&t[2 * (i + j * ld)], &tin[2 * (i + j * ld)], 8) != 0;
    }
    EXPECT_EQ(misplaced, 0) << what;
    EXPECT_EQ(lower, 0) << what;
    EXPECT_LE(eigqr_test::schur_residual(t0, ld, t, ld, q, ld, n), 40 * n * k_ulp) << what;
    EXPECT_LE(eigqr_test::unitarity(q, ld, n), 40 * n * k_ulp) << what;
    if (m.ifst == m.ilst) {
      EXPECT_EQ(std::memcmp(t.data(), tin.data(), t.size() * 4), 0) << what;
    }

    // COMPQ "N" gives the same T and leaves Q alone.
    auto tn = tin;
    std::vector<float> qn(2, 3.0f);
    const int64_t one = 1;
    qvn::CTREXC("n", &n, tn.data(), &ld, qn.data(), &one, &m.ifst, &m.ilst, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(std::memcmp(tn.data(), t.data(), t.size() * 4), 0) << what;
    EXPECT_EQ(qn[0], 3.0f);

    if (ref.ok) {
      auto tr = t0;
      std::vector<float> qr(2 * ld * n, 0.0f);
      for (int64_t i = 0; i < n; ++i) qr[2 * (i + i * ld)] = 1.0f;
      const int ni = n, ldi = ld, fi = m.ifst, li = m.ilst;
      int rinfo = -1;
      ref.ctrexc("V", &ni, tr.data(), &ldi, qr.data(), &ldi, &fi, &li, &rinfo, 1);
      ASSERT_EQ(rinfo, 0);
      long double worst = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i <= j; ++i)
          worst = std::max(worst, std::abs(eigqr_test::el(t, ld, i, j) - eigqr_test::el(tr, ld, i, j)));
      EXPECT_LE(worst, 40 * n * k_ulp) << what << " against ctrexc_";
    }
  }
}

TEST(EigqrTrexc, ArgumentChecks) {
  struct tc {
    const char* compq;
    int64_t n, ldt, ldq, ifst, ilst, info;
  };
  const tc cases[] = {
      {"X", 3, 3, 3, 1, 2, -1}, {"N", -1, 1, 1, 1, 1, -2}, {"V", 3, 2, 3, 1, 2, -4},
      {"V", 2, 2, 1, 1, 2, -6}, {"N", 3, 3, 0, 1, 2, -6},  {"N", 3, 3, 1, 0, 2, -7},
      {"N", 3, 3, 1, 4, 2, -7}, {"N", 3, 3, 1, 1, 4, -8},  {"N", 0, 1, 1, 5, 7, 0},
      {"N", 2, 2, 1, 1, 2, 0},  {"v", 1, 1, 1, 1, 1, 0},
  };
  const auto run = qvn_test::run_in_child([&] {
    qvn::xerbla_install_default(qvn::xerbla_default_call);
    for (const tc& c : cases) {
      float t[18] = {1, 0, 0, 0, 0, 0, 2, 0, 3, 0, 0, 0, 4, 0, 5, 0, 6, 0}, q[18] = {};
      int64_t info = 99;
      qvn::CTREXC(c.compq, &c.n, t, &c.ldt, q, &c.ldq, &c.ifst, &c.ilst, &info);
      std::printf("[%lld]", static_cast<long long>(info));
    }
  });
  std::string want;
  for (const tc& c : cases) {
    if (c.info < 0) want += qvn_test::xerbla_text("CTREXC", -c.info);
    want += "[" + std::to_string(c.info) + "]";
  }
  EXPECT_EQ(run.out, want);
}

}  // namespace test_eigqr_trexc
