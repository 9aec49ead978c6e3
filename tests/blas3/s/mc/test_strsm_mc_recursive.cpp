// The left-side recursive STRSM solvers of the mc target: the split and
// chunk rules reproduced bit for bit by a plain recursion over the leaf
// reference and the mc SGEMM (whose own bits its tests fix), for orders
// around the leaf size, the halving steps and the 128 blocks, and widths
// around the 1000-column chunk; the long-double residual; nothing touched
// for n <= 0.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/s/mc/sl3_kobj_mc.h"
#include "blas3/s/mc/strsm_mc.h"
#include "blas3/s/mc/strsm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strsm_mc_util.h"

namespace test_strsm_mc_recursive {

namespace {

using namespace strsm_test;
using qvn::ref::strsm_case;

struct solver {
  const char* name;
  qvn::mc::strsm_left_sig* fn;
  strsm_case rc;
  char uplo, trans;
};
const solver k_solvers[] = {
    {"upper_n", qvn::mc::strsm_recursive_left_upper_n_mc, strsm_case::upper_n, 'U', 'N'},
    {"lower_n", qvn::mc::strsm_recursive_left_lower_n_mc, strsm_case::lower_n, 'L', 'N'},
    {"upper_t", qvn::mc::strsm_recursive_left_upper_t_mc, strsm_case::upper_t, 'U', 'T'},
    {"lower_t", qvn::mc::strsm_recursive_left_lower_t_mc, strsm_case::lower_t, 'L', 'T'},
};

// The solver as its rules read: first block d(m) at the substitution end,
// one SGEMM (alpha -1, beta 1) of the off-diagonal block, the rest last.
int64_t split_size(int64_t m) { return m > 128 ? 128 : m >= 33 ? 16 * (m / 32) : 16; }

void ref_chunk(const solver& s, char diag, int64_t m, int64_t w, const float* a, int64_t lda,
               float* b, int64_t ldb) {
  if (m <= 16) return qvn::ref::strsm_leaf_left(s.rc, diag, m, w, a, lda, b, ldb);
  const int64_t d = split_size(m), c = m - d;
  const float mone = -1.0f, one = 1.0f;
  const char ta = s.trans, tn = 'N';
  auto A = [&](int64_t i, int64_t j) { return a + i + j * lda; };
  switch (s.rc) {
    case strsm_case::upper_n:
      ref_chunk(s, diag, d, w, A(c, c), lda, b + c, ldb);
      qvn::mc::sgemm_mc(&ta, &tn, &c, &w, &d, &mone, A(0, c), &lda, b + c, &ldb, &one, b, &ldb);
      return ref_chunk(s, diag, c, w, a, lda, b, ldb);
    case strsm_case::lower_t:
      ref_chunk(s, diag, d, w, A(c, c), lda, b + c, ldb);
      qvn::mc::sgemm_mc(&ta, &tn, &c, &w, &d, &mone, A(c, 0), &lda, b + c, &ldb, &one, b, &ldb);
      return ref_chunk(s, diag, c, w, a, lda, b, ldb);
    case strsm_case::lower_n:
      ref_chunk(s, diag, d, w, a, lda, b, ldb);
      qvn::mc::sgemm_mc(&ta, &tn, &c, &w, &d, &mone, A(d, 0), &lda, b, &ldb, &one, b + d, &ldb);
      return ref_chunk(s, diag, c, w, A(d, d), lda, b + d, ldb);
    case strsm_case::upper_t:
      ref_chunk(s, diag, d, w, a, lda, b, ldb);
      qvn::mc::sgemm_mc(&ta, &tn, &c, &w, &d, &mone, A(0, d), &lda, b, &ldb, &one, b + d, &ldb);
      return ref_chunk(s, diag, c, w, A(d, d), lda, b + d, ldb);
  }
}

class StrsmRecursiveMc : public ::testing::TestWithParam<solver> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const solver& s, char diag, int64_t m, int64_t n, int64_t ldb, size_t shift,
         uint32_t seed, bool residual = true) {
  const int64_t lda = m + 2;
  std::vector<float> a(lda * m + 1);
  fill_triangle(a.data(), m, lda, s.uplo == 'U', diag == 'U', seed);
  const int64_t len = ldb * n;
  std::vector<float> b0(len);
  fill(b0.data(), len, seed + 3);
  placed pb(len, shift), pr(len, shift);  // same byte phase for both
  std::memcpy(pb.p, b0.data(), len * 4);
  std::memcpy(pr.p, b0.data(), len * 4);
  s.fn(&diag, &m, &n, a.data(), &lda, pb.p, &ldb);
  for (int64_t j = 0; j < n; j += 1000)
    ref_chunk(s, diag, m, n - j < 1000 ? n - j : 1000, a.data(), lda, pr.p + j * ldb, ldb);
  ASSERT_EQ(first_diff(pb.p, pr.p, len), -1)
      << s.name << " diag=" << diag << " m=" << m << " n=" << n << " ldb=" << ldb
      << " shift=" << shift;
  if (residual) {
    ASSERT_TRUE(residual_ok('L', s.uplo, s.trans, diag, m, n, 1.0f, a.data(), lda, b0.data(),
                            pb.p, ldb))
        << s.name << " diag=" << diag << " m=" << m << " n=" << n;
  }
}

TEST_P(StrsmRecursiveMc, SplitsAroundLeafHalvingAndBlockEdgesMatchTheRule) {
  uint32_t seed = 300;
  for (int64_t m : {1, 5, 15, 16, 17, 31, 32, 33, 63, 64, 100, 127, 128, 129, 160, 300})
    for (int64_t n : {1, 4, 7, 18})
      for (char diag : {'N', 'U'})
        {
          run(GetParam(), diag, m, n, m + (seed % 3), (seed % 4) * 4, seed);
          ++seed;
        }
}

TEST_P(StrsmRecursiveMc, ColumnsGoInChunksOfAThousand) {
  for (int64_t n : {1000, 1001, 2003}) run(GetParam(), 'N', 37, n, 39, 4, 9, n < 2000);
}

TEST_P(StrsmRecursiveMc, NoColumnsTouchesNothing) {
  const solver& s = GetParam();
  auto* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  for (auto [m, n] : {std::pair<int64_t, int64_t>{40, 0}, {300, -1}}) {
    const int64_t ld = 300;
    s.fn("N", &m, &n, none, &ld, none, &ld);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrsmRecursiveMc, ::testing::ValuesIn(k_solvers),
                         [](const ::testing::TestParamInfo<solver>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace test_strsm_mc_recursive
