// dtrmm_cbwr and dtrsm_cbwr give the same bits wherever A and B lie. A
// program of its own: each check runs in a child with the reproducible mode
// set, and the child must be the first in its process to reach the
// dispatchers (a fork inherits the slots they have filled); the parent never
// calls the library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blas3/d/dtrmm.h"
#include "blas3/d/dtrsm.h"
#include "support/arrays.h"
#include "support/child.h"
#include "support/targets.h"
#include "test_dtrmm_def_util.h"
#include "test_dtrsm_util.h"

namespace test_dtrxm_cbwr_placement {

namespace {

using dtrmm_test::tcase;
using qvn_test::aligned_doubles;
using qvn_test::target;

// dtrmm_cbwr: A and B moved by 8 bytes (and other leading dimensions)
// give the same bits in every case. Run as the dispatcher runs it, with the
// reproducible mode set, so that DGEMM's own helpers are the reproducible
// ones too.
TEST(DtrmmDefVariants, ReproducibleResultsIgnoreAddresses) {
  if (!qvn_test::can_run_case(target::cbwr, "dtrmm", "cbwr")) return;
  const qvn_test::child_result r = qvn_test::run_in_child(
      [] {
        int bad = 0;
        uint32_t seed = 900;
        for (const tcase& c : dtrmm_test::all_cases()) {
          const int64_t order = 133, other = 70;
          const int64_t m = c.left ? order : other, n = c.left ? other : order;
          std::vector<double> result[4];
          for (int s = 0; s < 4; ++s) {
            const int64_t sa = s & 1, sb = s >> 1;
            const int64_t lda = order + sa, ldb = m + 2 * sb;
            aligned_doubles a(lda * order, sa), b(ldb * n, sb);
            std::vector<double> av(order * order), bv(m * n);
            dtrmm_test::fill_triangle(av.data(), order, order, c.upper, c.unit, seed);
            qvn_test::fill_wide(bv.data(), m * n, seed + 1);
            for (int64_t j = 0; j < order; ++j)
              std::memcpy(a.p + j * lda, av.data() + j * order, sizeof(double) * order);
            for (int64_t j = 0; j < n; ++j)
              std::memcpy(b.p + j * ldb, bv.data() + j * m, sizeof(double) * m);
            const double alpha = 0.3;
            qvn::cbwr::dtrmm_cbwr(c.side(), c.uplo(), c.transa(), c.diag(), &m, &n, &alpha, a.p,
                                  &lda, b.p, &ldb, 1, 1, 1, 1);
            for (int64_t j = 0; j < n; ++j)
              result[s].insert(result[s].end(), b.p + j * ldb, b.p + j * ldb + m);
          }
          ++seed;
          for (int s = 1; s < 4; ++s)
            if (!qvn_test::same_bits(result[0].data(), result[s].data(), m * n)) {
              std::printf("%s: placement %d changes the result\n", c.name().c_str(), s);
              ++bad;
            }
        }
        std::fflush(stdout);
        std::exit(bad == 0 ? 0 : 3);
      },
      {{"QVN_DEBUG_CPU_TYPE", "0"}, {"QVN_CBWR", "COMPATIBLE"}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
}

// dtrsm_cbwr: A and B moved by 8 bytes give the same bits in every case,
// inside one diagonal block and over several blocks of every level with
// their DGEMM updates.
TEST(DtrsmClassic, ReproducibleVariantIgnoresAlignment) {
  if (!qvn_test::can_run_case(target::cbwr, "DTRSM", "cbwr")) return;
  const qvn_test::child_result r = qvn_test::run_in_child(
      [] {
        int bad = 0;
        for (const qvn_test::trsm_case& c : qvn_test::all_trsm_cases())
          for (int64_t big : {60, 300}) {
            const int64_t m = c.left() ? big : 45, n = c.left() ? 45 : big, k = c.left() ? m : n;
            const int64_t lda = k + 1, ldb = m + 3;
            std::vector<double> a0 = qvn_test::make_tri(c, k, lda, 141);
            for (double& v : a0)
              if (!std::isnan(v) && std::fabs(v) < 1.0) v *= 3.7;
            const std::vector<double> b0 = qvn_test::make_b(m, n, ldb, 142);
            std::vector<double> out[2];
            for (int64_t phase : {0, 1}) {
              aligned_doubles a(static_cast<int64_t>(a0.size()), phase);
              aligned_doubles b(static_cast<int64_t>(b0.size()), 1 - phase);
              std::memcpy(a.p, a0.data(), a0.size() * 8);
              std::memcpy(b.p, b0.data(), b0.size() * 8);
              const double alpha = 0.7;
              const char s[2] = {c.side, 0}, u[2] = {c.uplo, 0}, t[2] = {c.trans, 0},
                         d[2] = {c.diag, 0};
              qvn::cbwr::dtrsm_cbwr(s, u, t, d, &m, &n, &alpha, a.p, &lda, b.p, &ldb, 1, 1, 1, 1);
              out[phase].assign(b.p, b.p + b.len);
            }
            if (!qvn_test::same_bits(out[0].data(), out[1].data(),
                                     static_cast<int64_t>(out[0].size()))) {
              std::printf("%s order %d: placement changes the result\n", c.name().c_str(),
                          static_cast<int>(big));
              ++bad;
            }
          }
        std::fflush(stdout);
        std::exit(bad == 0 ? 0 : 3);
      },
      {{"QVN_DEBUG_CPU_TYPE", "0"}, {"QVN_CBWR", "COMPATIBLE"}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
}

}  // namespace

}  // namespace test_dtrxm_cbwr_placement
