// The right-side diagonal-block drivers of the mc DTRMM: the four cases
// against the reference composition (the small kernel's value plus one
// micro-kernel sum over the packed copy) bit for bit on whole groups of four
// rows, and against the long-double product for every row count; chunks of
// 512 rows; both kernel-object rows; the GEMMs still computing when no work
// buffer can be had; and the parameter load of the kernel object.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/d/mc/dtrmm_mc.h"
#include "blas3/d/mc/dtrmm_ref_mc.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_dtrmm_mc_util.h"

namespace test_dtrmm_mc_right_block {

namespace {

using namespace dtrmm_test;
using qvn::ref::trmm_rcase;
using dkobj = qvn::l3_kobj<double>;

struct driver {
  const char* name;
  qvn::mc::dtrmm_right_block_sig* fn;
  trmm_rcase rc;
  char uplo, trans;
};
const driver k_drivers[] = {
    {"upper_n", qvn::mc::dtrmm_right_block_upper_n_mc, trmm_rcase::upper_n, 'U', 'N'},
    {"lower_t", qvn::mc::dtrmm_right_block_lower_t_mc, trmm_rcase::lower_t, 'L', 'T'},
    {"lower_n", qvn::mc::dtrmm_diag_block_right_lower_n_mc, trmm_rcase::lower_n, 'L', 'N'},
    {"upper_t", qvn::mc::dtrmm_diag_block_right_upper_t_mc, trmm_rcase::upper_t, 'U', 'T'},
};

// The object as the variant prepares it for side R: a parameter row, blocks
// 512, 0 and 128, and the packed-A area of 512 rows by 128 columns.
struct prepared {
  dkobj obj;
  void* buffer = nullptr;
  explicit prepared(int32_t row) {
    qvn::l3_kobj_clear(&obj);
    qvn::mc::dtrmm_params_row_mc(row, &obj);
    qvn::l3_kobj_set_blocks<double>(512, 0, 128, &obj);
    const int64_t m = 512, n = 128, k = 128;
    obj.block_clip(qvn::work_a, qvn::clip_to_problem, &m, &n, &k, &obj);
    obj.work_alloc(qvn::work_a, &buffer, &obj);
  }
  ~prepared() {
    if (buffer) qvn::mem_buffer_free_call(buffer);
  }
};

struct fail_buffers {
  fail_buffers() { qvn::mem_test_fail_after(0); }
  ~fail_buffers() { qvn::mem_test_fail_after(-1); }
};

class DtrmmRightBlockMc : public ::testing::TestWithParam<driver> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const driver& dr, int32_t row, char diag, int64_t m, int64_t n, double alpha,
         uint32_t seed, bool no_buffer) {
  prepared p(row);
  ASSERT_NE(p.buffer, nullptr);
  const int64_t lda = n + 2, ldb = m + 3;
  std::vector<double> a(lda * n), b(ldb * n);
  fill_triangle(a.data(), n, lda, dr.uplo == 'U', diag == 'U', seed);
  qvn_test::fill_wide(b.data(), ldb * n, seed + 1);
  const std::vector<double> b0 = b;
  {
    fail_buffers* fb = no_buffer ? new fail_buffers : nullptr;
    if (fb) {
      EXPECT_EQ(qvn::mem_buffer_alloc(4096, 128), nullptr);  // the injection holds
    }
    dr.fn(&diag, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb, &p.obj);
    delete fb;
  }
  const std::string what = std::string(dr.name) + " row " + std::to_string(row) + " diag " +
                           diag + " m=" + std::to_string(m) + " n=" + std::to_string(n) +
                           (no_buffer ? " without buffer" : "");
  // A block of at most four columns is one kernel call and no GEMM: the
  // blocks stay as prepared. Otherwise the last GEMM's blocking slot chose
  // them for M = chunk, N = 4, K <= 124.
  if (n <= 4 || m <= 0) {
    EXPECT_EQ(p.obj.mb, 512) << what;
    EXPECT_EQ(p.obj.nb, 0) << what;
    EXPECT_EQ(p.obj.kb, 128) << what;
  } else if (row == 0) {
    EXPECT_EQ(p.obj.nb, 4) << what;
    EXPECT_EQ(p.obj.kb, 128) << what;
  }
  if (m % 4 == 0) {
    std::vector<double> r = b0;
    qvn::ref::dtrmm_right_block(dr.rc, diag, m, n, alpha, a.data(), lda, r.data(), ldb);
    ASSERT_EQ(qvn_test::first_diff(b.data(), r.data(), ldb * n), -1) << what;
  }
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = m; i < ldb; ++i) ASSERT_EQ(b[i + j * ldb], b0[i + j * ldb]) << what;
  if (m > 0) {
    ASSERT_TRUE(close_to_exact({'R', dr.uplo, dr.trans, diag}, m, n, alpha, a.data(), lda,
                               b0.data(), b.data(), ldb))
        << what;
  }
}

// Orders of one group and of many (5 = 4 + 1, 9, 11, 128), row counts in
// one chunk and over several (600 = 512 + 88, 1100 = 512 + 512 + 76), row
// counts off the groups of four.
TEST_P(DtrmmRightBlockMc, MatchesTheReferenceCompositionAndTheExactProduct) {
  const int64_t shapes[][2] = {{20, 128}, {600, 9}, {1100, 11}, {512, 8}, {8, 5},  {12, 4},
                               {700, 3},  {7, 13},  {513, 6},   {0, 9},   {1, 17}, {36, 127}};
  uint32_t seed = 21;
  for (const auto& s : shapes)
    for (char diag : {'N', 'U'})
      for (double alpha : {1.0, -0.5, 0.3 + 1e-12}) {
        run(GetParam(), 0, diag, s[0], s[1], alpha, seed++, false);
      }
}

TEST_P(DtrmmRightBlockMc, SecondParameterRow) {
  run(GetParam(), 1, 'N', 36, 23, 0.75, 3, false);
  run(GetParam(), 1, 'U', 517, 10, 1.0, 4, false);
}

// The GEMMs of width 4 get no buffer for their packed B: they still add
// their part, with the same sums.
TEST_P(DtrmmRightBlockMc, GemmsComputeWithoutAWorkBuffer) {
  run(GetParam(), 0, 'N', 40, 21, -0.5, 7, true);
  run(GetParam(), 0, 'U', 600, 9, 1.0, 8, true);
  run(GetParam(), 1, 'N', 28, 13, 2.0, 9, true);
}

// B (ldb = m) flush against a guard page at either end: the small kernels'
// two-row steps and the GEMMs stay inside.
TEST_P(DtrmmRightBlockMc, BAgainstGuardPages) {
  const driver& dr = GetParam();
  for (int64_t m : {13, 16})
    for (int64_t n : {9, 12})
      for (bool at_end : {false, true}) {
        prepared p(0);
        ASSERT_NE(p.buffer, nullptr);
        std::vector<double> a(n * n);
        fill_triangle(a.data(), n, n, dr.uplo == 'U', false, 12);
        qvn_test::guarded_array<double> b(m * n, at_end);
        qvn_test::fill_wide(b.data, m * n, 13);
        const std::vector<double> b0(b.data, b.data + m * n);
        const double alpha = 0.5;
        dr.fn("N", &m, &n, &alpha, a.data(), &n, b.data, &m, &p.obj);
        ASSERT_TRUE(close_to_exact({'R', dr.uplo, dr.trans, 'N'}, m, n, alpha, a.data(), n,
                                   b0.data(), b.data, m))
            << dr.name << " m=" << m << " n=" << n;
      }
}

INSTANTIATE_TEST_SUITE_P(Cases, DtrmmRightBlockMc, ::testing::ValuesIn(k_drivers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DtrmmParamsRowMc, LoadsRowZeroOrOneAndRejectsOthers) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  for (int32_t row : {0, 1}) {
    dkobj obj;
    qvn::l3_kobj_clear(&obj);
    ASSERT_EQ(qvn::mc::dtrmm_params_row_mc(row, &obj), 0);
    const auto& r = qvn::mc::dl3_kobj_rows_mc[row];
    EXPECT_EQ(obj.row_index, row);
    EXPECT_EQ(obj.mr, r.mr);
    EXPECT_EQ(obj.min_m, r.min_m);
    EXPECT_EQ(static_cast<int64_t>(obj.strategy_mask), r.strategy_mask);
    EXPECT_NE(obj.strategy_mask & 8u, 0u);
    EXPECT_EQ(obj.kern_area_factor, r.kern_area_factor);
    EXPECT_EQ(obj.pack_a_n, r.pack_a_n);
    EXPECT_EQ(obj.blocking, r.blocking);
    EXPECT_EQ(obj.kernel, r.kernel);
  }
  for (int32_t row : {2, 7, -1}) {
    dkobj obj, before;
    qvn::l3_kobj_clear(&obj);
    std::memcpy(&before, &obj, sizeof obj);
    EXPECT_EQ(qvn::mc::dtrmm_params_row_mc(row, &obj), 1);
    EXPECT_EQ(std::memcmp(&before, &obj, sizeof obj), 0);
  }
}

}  // namespace

}  // namespace test_dtrmm_mc_right_block
