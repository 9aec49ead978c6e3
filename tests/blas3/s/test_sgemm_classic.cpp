// The classic SGEMM drivers sgemm_def and sgemm_cbwr end to end: bitwise
// against the reference driver built from the routines' reference programs
// (the tail of K first, 112-blocks after it, 640-row and 2000-column blocks,
// leftover rows through the unpacked kernel, leftover columns through
// SGEMV), the alpha = 0 and small-problem roads, the no-buffer fallback,
// placement-independent results of the reproducible twin, accuracy, and the
// AMD roads reached on AMD processors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "blas2/level2.h"
#include "blas2/sgemv.h"
#include "blas3/framework/classic_plan.h"
#include "blas3/s/sgemm.h"
#include "blas3/s/sgemm_classic_ref.h"
#include "runtime/mem.h"
#include "sgemm_test_util.h"
#include "support/child.h"
#include "support/fake_cpu.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_classic {

namespace {

using namespace sgemm_test;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct twin {
  const char* name;
  qvn_test::target isa;
  bool def;
  qvn::gemm_sig<float>* driver;
  qvn::gemm_sig<float>* nopack;
  qvn::gemm_sig<float>* fam10h_thunk;
};
void PrintTo(const twin& t, std::ostream* os) { *os << t.name; }
const twin twins[] = {
    {"cbwr", qvn_test::target::cbwr, false, qvn::cbwr::sgemm_cbwr, qvn::cbwr::sgemm_nopack_cbwr,
     qvn::cbwr::sgemm_amd_fam10h_thunk_cbwr},
    {"def", qvn_test::target::def, true, qvn::def::sgemm_def, qvn::def::sgemm_nopack_def,
     qvn::def::sgemm_amd_fam10h_thunk_def},
};

class Classic : public testing::TestWithParam<twin> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

struct problem {
  const char *ta, *tb;
  int64_t m, n, k;
  int64_t lda, ldb, ldc;
  std::vector<float> a, b, c0;
  problem(const char* ta_, const char* tb_, int64_t m_, int64_t n_, int64_t k_, bool nan_c = false)
      : ta(ta_), tb(tb_), m(m_), n(n_), k(k_) {
    const bool an = letter_n(ta), bn = letter_n(tb);
    lda = (an ? m : k) + 2;
    ldb = (bn ? k : n) + 1;
    ldc = m + 3;
    a = spread(size_t(lda * (an ? k : m)), uint64_t(m * 31 + k));
    b = spread(size_t(ldb * (bn ? n : k)), uint64_t(n * 17 + k));
    c0 = spread(size_t(ldc * n), uint64_t(m + n));
    if (nan_c)
      for (size_t e = 0; e < c0.size(); e += 2) c0[e] = kNaN;
  }
};

// What the driver must leave in C (at the same addresses as the driver's
// C, so that the def twin's peels agree): the reference driver on the
// blocked part, the twin's SGEMV on the leftover columns.
std::vector<float> expected(const twin& tw, const problem& p, float alpha, float beta, const float* a,
                            const float* b, int64_t c_shift) {
  placed want(p.c0, c_shift);
  qvn::ref::sgemm_classic_ref(tw.def, p.ta, p.tb, p.m, p.n, p.k, alpha, a, p.lda, b, p.ldb, beta, want.p, p.ldc);
  if (alpha != 0.0f && p.m >= 8 && p.n >= 8 && p.k >= 8) {
    const bool an = letter_n(p.ta), bn = letter_n(p.tb);
    const int64_t r = an ? p.m : p.k, s = an ? p.k : p.m, one = 1;
    for (int64_t j = p.n & ~int64_t{3}; j < p.n; ++j) {
      const float* x = bn ? b + j * p.ldb : b + j;
      (tw.def ? qvn::def::sgemv_def : qvn::sgemv_call)(p.ta, &r, &s, &alpha, a, &p.lda, x, bn ? &one : &p.ldb,
                                                       &beta, want.p + j * p.ldc, &one);
    }
  }
  return std::vector<float>(want.p, want.p + p.c0.size());
}

::testing::AssertionResult run_case(const twin& tw, const problem& p, float alpha, float beta, int64_t c_shift = 0) {
  placed pa(p.a, 0), pb(p.b, 0), pc(p.c0, c_shift);
  const std::vector<float> want = expected(tw, p, alpha, beta, pa.p, pb.p, c_shift);
  tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, &alpha, pa.p, &p.lda, pb.p, &p.ldb, &beta, pc.p, &p.ldc);
  return same_bits(pc.p, want.data(), want.size(), p.ldc,
                   std::string(tw.name) + " " + p.ta + p.tb + " " + std::to_string(p.m) + "x" + std::to_string(p.n) +
                       "x" + std::to_string(p.k) + " beta=" + std::to_string(beta));
}

const char* const k_letters[][2] = {{"N", "N"}, {"n", "t"}, {"T", "N"}, {"c", "T"}};

// K around the block of 112 (113: a first block of one step; 224: two whole
// blocks), M and N around 8 and 4, every letter pair and beta kernel.
TEST_P(Classic, EqualsTheReferenceDriver) {
  const twin& tw = GetParam();
  const int64_t shapes[][3] = {{8, 8, 8}, {9, 11, 9}, {15, 10, 113}, {16, 12, 224}, {23, 9, 300}, {40, 13, 21}};
  for (const auto& l : k_letters)
    for (const auto& s : shapes)
      for (float beta : {0.0f, 1.0f, 0.7f}) {
        const problem p(l[0], l[1], s[0], s[1], s[2], beta == 0.0f);
        EXPECT_TRUE(run_case(tw, p, -1.25f, beta, s[0] % 4));
      }
}

// The largest blocks: rows 640..646 from the unpacked kernel in three K
// blocks, columns 2000..2002 from SGEMV, one column block of 2000 and one
// row block of 640; and N = 2004: two column blocks, no leftover column.
TEST_P(Classic, RowAndColumnBlocks) {
  const twin& tw = GetParam();
  EXPECT_TRUE(run_case(tw, problem("N", "N", 647, 2003, 300), 0.5f, 0.7f));
  EXPECT_TRUE(run_case(tw, problem("T", "T", 1290, 9, 115), 0.5f, 1.0f, 1));
  EXPECT_TRUE(run_case(tw, problem("N", "T", 16, 2004, 20), 0.5f, 0.0f));
}

// alpha = 0 reads neither A nor B: beta 0 clears C (NaN included), beta 1
// leaves it bitwise, other betas scale it; M or N not positive touches
// nothing, even with beta 0.
TEST_P(Classic, ZeroAlphaAndEmptyShapes) {
  const twin& tw = GetParam();
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  for (int64_t m : {5, 13, 40})
    for (float beta : {0.0f, -0.0f, 1.0f, 2.0f, kNaN}) {
      problem p("N", "T", m, 9, 1000, true);
      std::vector<float> c = p.c0;
      const float alpha = -0.0f;
      tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, &alpha, none, &p.lda, none, &p.ldb, &beta, c.data(), &p.ldc);
      for (int64_t j = 0; j < p.n; ++j)
        for (int64_t i = 0; i < p.ldc; ++i) {
          const float old = p.c0[size_t(i + j * p.ldc)], v = c[size_t(i + j * p.ldc)];
          const float want = i >= m || beta == 1.0f ? old : beta == 0.0f ? 0.0f : beta * old;
          EXPECT_EQ(std::memcmp(&v, &want, 4), 0) << "beta " << beta << " at " << i << "," << j;
        }
    }
  std::vector<float> c(64, kNaN);
  const float one = 1.0f, zero = 0.0f;
  for (int64_t mn : {0, -3}) {
    const int64_t big = 9;
    tw.driver("N", "N", &mn, &big, &big, &zero, none, &big, none, &big, &zero, c.data(), &big);
    tw.driver("N", "N", &big, &mn, &big, &one, none, &big, none, &big, &zero, c.data(), &big);
  }
  for (float v : c) EXPECT_TRUE(std::isnan(v));
}

// M, N or K below 8, and a work buffer that cannot be had: the whole
// product from the unpacked kernel, bit for bit.
TEST_P(Classic, UnpackedRoads) {
  const twin& tw = GetParam();
  auto via_nopack = [&](const problem& p, bool have_buffer) -> ::testing::AssertionResult {
    const float alpha = 0.75f, beta = 0.3f;
    placed pa(p.a, 0), pb(p.b, 0), pc(p.c0, 1), want(p.c0, 1);
    tw.nopack(p.ta, p.tb, &p.m, &p.n, &p.k, &alpha, pa.p, &p.lda, pb.p, &p.ldb, &beta, want.p, &p.ldc);
    if (!have_buffer) qvn::mem_test_fail_after(0);
    tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, &alpha, pa.p, &p.lda, pb.p, &p.ldb, &beta, pc.p, &p.ldc);
    qvn::mem_test_fail_after(-1);
    return same_bits(pc.p, want.p, p.c0.size(), p.ldc, std::string(tw.name) + " " + p.ta + p.tb);
  };
  for (const auto& l : k_letters) {
    EXPECT_TRUE(via_nopack(problem(l[0], l[1], 7, 1000, 1000), true));
    EXPECT_TRUE(via_nopack(problem(l[0], l[1], 100, 7, 50), true));
    EXPECT_TRUE(via_nopack(problem(l[0], l[1], 100, 50, 7), true));
    EXPECT_TRUE(via_nopack(problem(l[0], l[1], 65, 30, 130), false));
  }
}

// Against long double, every letter pair, with leftover rows and columns.
TEST_P(Classic, Accuracy) {
  const twin& tw = GetParam();
  for (const auto& l : k_letters) {
    const problem p(l[0], l[1], 203, 131, 517);
    std::vector<float> c = p.c0;
    const float alpha = 1.5f, beta = -0.25f;
    tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &beta, c.data(), &p.ldc);
    EXPECT_TRUE(close_to_exact(p.ta, p.tb, p.m, p.n, p.k, alpha, p.a.data(), p.lda, p.b.data(), p.ldb, beta,
                               p.c0.data(), c.data(), p.ldc))
        << l[0] << l[1];
  }
}

INSTANTIATE_TEST_SUITE_P(Twins, Classic, testing::ValuesIn(twins),
                         [](const testing::TestParamInfo<twin>& i) { return std::string(i.param.name); });

// The reproducible twin gives the same bits wherever its operands lie (in
// the reproducible mode, where its SGEMV columns take the reproducible
// SGEMV; run apart, the mode being once per process).
TEST(SgemmCbwr, ResultsIndependentOfPlacement) {
  QVN_REQUIRE_TARGET(qvn_test::target::cbwr);
  const auto res = qvn_test::run_in_child(
      [] {
        int bad = 0;
        for (const auto& l : k_letters) {
          const problem p(l[0], l[1], 61, 45, 250);
          std::vector<float> first;
          for (int64_t shift = 0; shift < 4; ++shift) {
            placed pa(p.a, shift), pb(p.b, 3 - shift), pc(p.c0, (shift + 1) % 4);
            const float alpha = 0.9f, beta = 1.1f;
            qvn::cbwr::sgemm_cbwr(p.ta, p.tb, &p.m, &p.n, &p.k, &alpha, pa.p, &p.lda, pb.p, &p.ldb, &beta, pc.p,
                                  &p.ldc);
            if (shift == 0) {
              first.assign(pc.p, pc.p + p.c0.size());
              continue;
            }
            const auto r = same_bits(pc.p, first.data(), first.size(), p.ldc, "shift " + std::to_string(shift));
            if (!r) std::printf("%s%s %s\n", l[0], l[1], r.message()), ++bad;
          }
        }
        std::fflush(stdout);
        std::exit(bad == 0 ? 0 : 3);
      },
      {{"QVN_DEBUG_CPU_TYPE", "0"}, {"QVN_CBWR", "COMPATIBLE"}});
  EXPECT_EQ(res.exit_code, 0) << res.out;
}

// AMD processors of the def target: each twin hands the whole call to its
// road when that road is linked in (family 10h for both, FMA4 for def only;
// family 10h only while the reproducibility mode is OFF or AUTO), before its
// alpha test; with no road linked in it computes the call itself.
std::atomic<int> g_reached{0};
// Recording stand-ins for the roads: road<N> notes that it was reached.
template <int N>
void road(const char*, const char*, const int64_t*, const int64_t*, const int64_t*, const float*, const float*,
          const int64_t*, const float*, const int64_t*, const float*, float*, const int64_t*) {
  g_reached = N;
}

TEST(SgemmAmdRoads, ReachedOnAmdProcessors) {
  struct row {
    const char* name;
    qvn_test::cpu_maker make;
    const char* cbwr;  // QVN_CBWR, or null (OFF)
    bool use_cbwr;     // call sgemm_cbwr, else sgemm_def
    bool linked;       // roads linked in
    int reached;       // 0: the classic driver computed the call
  };
  const row rows[] = {
      {"family 10h, def", qvn_test::fake_amd_family10h, nullptr, false, true, 1},
      {"family 10h, def, no road", qvn_test::fake_amd_family10h, nullptr, false, false, 0},
      {"family 10h, cbwr AUTO", qvn_test::fake_amd_family10h, "AUTO", true, true, 2},
      {"family 10h, cbwr COMPATIBLE", qvn_test::fake_amd_family10h, "COMPATIBLE", true, true, 0},
      {"FMA4, def", qvn_test::fake_amd_fma4_fma3, nullptr, false, true, 3},
      {"FMA4, cbwr AUTO", qvn_test::fake_amd_fma4_fma3, "AUTO", true, true, 0},
      {"FMA4, def, no road", qvn_test::fake_amd_fma4_fma3, nullptr, false, false, 0},
      {"Orvex SSE2, def", qvn_test::orvex<qvn_test::orvex_level::sse2>, nullptr, false, true, 0},
  };
  for (const row& r : rows) {
    qvn_test::env_list env;
    if (r.cbwr) env.push_back({"QVN_CBWR", r.cbwr});
    const auto res = qvn_test::run_on_cpu(
        r.make,
        [&] {
          if (r.linked) {
            qvn::sgemm_amd_roads.fam10h_def = road<1>;
            qvn::sgemm_amd_roads.fam10h_cbwr = road<2>;
            qvn::sgemm_amd_roads.fma4_def = road<3>;
          }
          // alpha 0: the road must be asked before the alpha test.
          problem p("N", "N", 9, 9, 9);
          std::vector<float> c = p.c0;
          const float alpha = 0.0f, beta = 0.0f;
          (r.use_cbwr ? qvn::cbwr::sgemm_cbwr : qvn::def::sgemm_def)(p.ta, p.tb, &p.m, &p.n, &p.k, &alpha,
                                                                     p.a.data(), &p.lda, p.b.data(), &p.ldb,
                                                                     &beta, c.data(), &p.ldc);
          const bool cleared = c[0] == 0.0f && c[size_t(8 + 8 * p.ldc)] == 0.0f;
          std::exit(10 * g_reached.load() + (cleared ? 1 : 0));
        },
        env);
    EXPECT_EQ(res.exit_code, r.reached == 0 ? 1 : 10 * r.reached) << r.name << res.out;
  }
}

}  // namespace

}  // namespace test_sgemm_classic
