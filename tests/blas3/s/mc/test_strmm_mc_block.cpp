// The right-side STRMM block drivers of the mc target: bit for bit against
// the reference program over block orders around the four-column step and
// row counts around the micro-panel and the 512-row chunk, with the
// long-double product check; the short road and the empty block leave the
// kernel object alone; the GEMM steps without a work buffer; B against
// guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/s/mc/sl3_kobj_mc.h"
#include "blas3/s/mc/strmm_mc.h"
#include "blas3/s/mc/strmm_ref_mc.h"
#include "blas3/s/mc/strsm_mc.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strsm_mc_util.h"

namespace test_strmm_mc_block {

namespace {

using namespace strsm_test;
using qvn::ref::strmm_case;
using qvn::skobj;

// The object the right-side STRMM path builds: row 0, blocks (512, 0, 128),
// the packed A area placed.
struct right_kobj {
  skobj obj;
  void* raw = nullptr;
  right_kobj() {
    qvn::l3_kobj_clear<float>(&obj);
    qvn::mc::sl3_kobj_load_row_mc(0, &obj);
    qvn::l3_kobj_set_blocks<float>(512, 0, 128, &obj);
    int64_t M = 512, N = 0, K = 128;
    obj.block_clip(qvn::work_a, qvn::clip_to_problem, &M, &N, &K, &obj);
    obj.work_alloc(qvn::work_a, &raw, &obj);
  }
  ~right_kobj() { qvn::mem_buffer_free(raw); }
};

struct driver {
  const char* name;
  qvn::mc::strmm_block_sig* fn;
  strmm_case rc;
  char uplo, trans;
};
const driver k_drivers[] = {
    {"upper_n", qvn::mc::strmm_panel_right_upper_n_mc, strmm_case::upper_n, 'U', 'N'},
    {"lower_n", qvn::mc::strmm_right_block_lower_n_mc, strmm_case::lower_n, 'L', 'N'},
    {"upper_t", qvn::mc::strmm_right_block_upper_t_mc, strmm_case::upper_t, 'U', 'T'},
    {"lower_t", qvn::mc::strmm_right_block_lower_t_mc, strmm_case::lower_t, 'L', 'T'},
};

class StrmmBlockMc : public ::testing::TestWithParam<driver> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

bool product_ok(const driver& d, char diag, int64_t m, int64_t n, float alpha, const float* a,
                int64_t lda, const float* b0, const float* got, int64_t ldb) {
  const bool unit = !(diag == 'N' || diag == 'n');
  auto op = [&](int64_t k, int64_t j) -> long double {
    const int64_t r = d.trans == 'N' ? k : j, c = d.trans == 'N' ? j : k;
    if (r == c) return unit ? 1.0L : a[r + c * lda];
    if ((r < c) != (d.uplo == 'U')) return 0.0L;
    return a[r + c * lda];
  };
  const long double eps = std::ldexp(1.0L, -23);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j < n; ++j) {
      long double s = 0, mag = 0;
      for (int64_t k = 0; k < n; ++k) {
        const long double t = static_cast<long double>(alpha) * b0[i + k * ldb] * op(k, j);
        s += t;
        mag += std::fabs(t);
      }
      if (!(std::fabs(got[i + j * ldb] - s) <= 4 * eps * (n + 2) * mag + 1e-30L)) return false;
    }
  return true;
}

void run(const driver& d, right_kobj& k, char diag, int64_t m, int64_t n, float alpha,
         int64_t ldb, size_t shift, uint32_t seed) {
  const int64_t lda = n + 3;
  std::vector<float> a(lda * n);
  fill_triangle(a.data(), n, lda, d.uplo == 'U', diag == 'U', seed);
  const int64_t len = ldb * n;
  std::vector<float> b0(len);
  fill(b0.data(), len, seed + 1);
  placed pb(len, shift);
  std::memcpy(pb.p, b0.data(), len * 4);
  std::vector<float> r = b0;
  d.fn(&diag, &m, &n, &alpha, a.data(), &lda, pb.p, &ldb, &k.obj);
  qvn::ref::strmm_right_block(d.rc, diag, m, n, alpha, a.data(), lda, r.data(), ldb);
  std::vector<float> got(pb.p, pb.p + len);
  ASSERT_EQ(first_diff(got.data(), r.data(), len), -1)
      << d.name << " diag=" << diag << " m=" << m << " n=" << n << " alpha=" << alpha
      << " ldb=" << ldb << " shift=" << shift;
  ASSERT_TRUE(product_ok(d, diag, m, n, alpha, a.data(), lda, b0.data(), got.data(), ldb))
      << d.name << " diag=" << diag << " m=" << m << " n=" << n;
}

TEST_P(StrmmBlockMc, BlockOrdersAndRowCountsMatchTheReference) {
  right_kobj k;
  ASSERT_NE(k.raw, nullptr);
  uint32_t seed = 900;
  for (int64_t n : {1, 4, 5, 6, 7, 8, 9, 13, 31, 64, 127, 128})
    for (int64_t m : {1, 7, 9, 13, 64, 203})
      for (char diag : {'N', 'U'})
        for (float alpha : {1.0f, -0.7f})
          {
            run(GetParam(), k, diag, m, n, alpha, m + (seed % 3), (seed % 4) * 4, seed);
            ++seed;
          }
}

TEST_P(StrmmBlockMc, RowChunksOf512) {
  right_kobj k;
  ASSERT_NE(k.raw, nullptr);
  for (int64_t m : {512, 513, 1100}) run(GetParam(), k, 'N', m, 21, 2.5f, m + 1, 0, 7);
}

TEST_P(StrmmBlockMc, GemmStepsWithoutAWorkBufferGiveTheSameBits) {
  right_kobj k;
  ASSERT_NE(k.raw, nullptr);
  qvn::mem_test_fail_after(0);
  for (int64_t n : {5, 12, 64}) run(GetParam(), k, 'N', 37, n, -0.7f, 40, 0, 77);
  qvn::mem_test_fail_after(-1);
}

TEST_P(StrmmBlockMc, ShortRoadAndEmptyBlockLeaveTheObjectAlone) {
  const driver& d = GetParam();
  auto* none = static_cast<skobj*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  for (int64_t n = 1; n <= 4; ++n) {
    const int64_t m = 700, lda = n, ldb = m;
    std::vector<float> a(lda * n), b(ldb * n), r;
    fill_triangle(a.data(), n, lda, d.uplo == 'U', false, 3);
    fill(b.data(), ldb * n, 4);
    r = b;
    const float alpha = 0.3f;
    d.fn("N", &m, &n, &alpha, a.data(), &lda, b.data(), &ldb, none);
    qvn::ref::strmm_right_small(d.rc, 'N', m, n, alpha, a.data(), lda, r.data(), ldb);
    ASSERT_EQ(first_diff(b.data(), r.data(), ldb * n), -1) << d.name << " n=" << n;
  }
  auto* nb = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  for (int64_t m : {0, -4}) {
    const int64_t n = 9, ld = 9;
    const float alpha = 2.0f;
    d.fn("N", &m, &n, &alpha, nb, &ld, nb, &ld, none);
  }
}

TEST_P(StrmmBlockMc, BFlushAgainstGuardPages) {
  const driver& d = GetParam();
  right_kobj k;
  ASSERT_NE(k.raw, nullptr);
  for (int64_t n : {5, 10, 17})
    for (int64_t m : {3, 13, 29})
      for (bool at_end : {true, false}) {
        const int64_t lda = n, ldb = m;
        std::vector<float> a(lda * n);
        fill_triangle(a.data(), n, lda, d.uplo == 'U', false, 8);
        qvn_test::guarded_array<float> gb(ldb * n, at_end);
        fill(gb.data, ldb * n, 9);
        std::vector<float> r(gb.data, gb.data + ldb * n);
        const float alpha = -1.25f;
        d.fn("N", &m, &n, &alpha, a.data(), &lda, gb.data, &ldb, &k.obj);
        qvn::ref::strmm_right_block(d.rc, 'N', m, n, alpha, a.data(), lda, r.data(), ldb);
        ASSERT_EQ(first_diff(gb.data, r.data(), ldb * n), -1) << d.name << " n=" << n;
      }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrmmBlockMc, ::testing::ValuesIn(k_drivers),
                         [](const ::testing::TestParamInfo<driver>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace test_strmm_mc_block
