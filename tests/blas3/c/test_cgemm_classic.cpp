// The classic CGEMM drivers cgemm_def and cgemm_cbwr end to end: bitwise
// against the reference driver built from the routines' reference programs
// (the tail of K first, 64-chunks after it, 320-row and 2000-column blocks,
// leftover rows through the unpacked kernel, leftover columns through CGEMV
// or, for a conjugated B, the unpacked kernel), every letter pair and beta
// class, the alpha = 0 and small-problem roads, the no-buffer fallback,
// placement-independent results of the reproducible twin, accuracy, and the
// family-10h road reached on such a processor.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blas2/cgemv.h"
#include "blas2/level2_complex.h"
#include "blas3/c/cgemm.h"
#include "cgemm_classic_ref.h"
#include "cgemm_test_util.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/fake_cpu.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cgemm_classic {

namespace {

using namespace cgemm_test;

struct twin {
  const char* name;
  qvn_test::target isa;
  bool def;
  qvn::gemm_sig<float>* driver;
  qvn::gemm_sig<float>* nopack;
};
const twin twins[] = {
    {"cbwr", qvn_test::target::cbwr, false, qvn::cbwr::cgemm_cbwr, qvn::cbwr::cgemm_nopack_cbwr},
    {"def", qvn_test::target::def, true, qvn::def::cgemm_def, qvn::def::cgemm_nopack_def},
};

class Classic : public testing::TestWithParam<twin> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

const char* const k_pairs[][2] = {{"N", "N"}, {"N", "t"}, {"n", "C"}, {"T", "N"}, {"t", "T"},
                                  {"T", "c"}, {"C", "N"}, {"c", "T"}, {"C", "C"}};

// What the driver must leave in C, computed at a C placed as the driver's.
std::vector<float> expected(const twin& tw, const problem& p, const float* alpha, const float* beta, const float* a,
                            const float* b, int64_t c_shift) {
  placed want(p.c0, c_shift);
  float* c = want.p;
  const size_t count = p.c0.size();
  if (p.m <= 0 || p.n <= 0) return want.values(count);
  if (alpha[0] == 0 && alpha[1] == 0) {
    for (int64_t j = 0; j < p.n; ++j)
      for (int64_t i = 0; i < p.m; ++i) {
        float* e = c + 2 * (i + j * p.ldc);
        if (beta[0] == 0 && beta[1] == 0) e[0] = e[1] = 0.0f;
        else if (!(beta[0] == 1 && beta[1] == 0))
          qvn::cxref::store(e, qvn::cxref::mul<qvn::cxref::form::sep_neg, float>({beta[0], beta[1]}, {e[0], e[1]}));
      }
    return want.values(count);
  }
  if (p.m < 4 || p.n < 8 || p.k < 8) {
    cgemm_ref::nopack(tw.def, p.ta, p.tb, p.m, p.n, p.k, alpha, a, p.lda, b, p.ldb, beta, c, p.ldc);
    return want.values(count);
  }
  cgemm_ref::classic_blocked(tw.def, p.ta, p.tb, p.m, p.n, p.k, alpha, a, p.lda, b, p.ldb, beta, c, p.ldc);
  const int64_t n4 = p.n / 4 * 4;
  const char la = op_letter(p.ta), lb = op_letter(p.tb);
  if (lb == 'C') {
    if (n4 < p.n)
      cgemm_ref::nopack(tw.def, p.ta, p.tb, p.m, p.n - n4, p.k, alpha, a, p.lda, b + 2 * n4, p.ldb, beta,
                        c + 2 * n4 * p.ldc, p.ldc);
  } else {
    const int64_t r = la == 'N' ? p.m : p.k, s = la == 'N' ? p.k : p.m, one = 1;
    for (int64_t j = n4; j < p.n; ++j) {
      const float* x = lb == 'N' ? b + 2 * j * p.ldb : b + 2 * j;
      (tw.def ? qvn::def::cgemv_def : qvn::cgemv_call)(p.ta, &r, &s, alpha, a, &p.lda, x, lb == 'N' ? &one : &p.ldb,
                                                       beta, c + 2 * j * p.ldc, &one);
    }
  }
  return want.values(count);
}

::testing::AssertionResult run_case(const twin& tw, const problem& p, const float* alpha, const float* beta,
                                    int64_t c_shift = 0) {
  placed pa(p.a, 0), pb(p.b, 0), pc(p.c0, c_shift);
  const std::vector<float> want = expected(tw, p, alpha, beta, pa.p, pb.p, c_shift);
  tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, pa.p, &p.lda, pb.p, &p.ldb, beta, pc.p, &p.ldc);
  return same_bits(pc.p, want.data(), want.size(), p.ldc,
                   std::string(tw.name) + " " + p.name() + " beta (" + std::to_string(beta[0]) + ", " +
                       std::to_string(beta[1]) + ")");
}

const float k_betas[][2] = {{0.0f, -0.0f}, {1.0f, -0.0f}, {0.5f, -0.75f}, {1.0f, std::nanf("")}};

// K 8 (one chunk), 64 (a single tail chunk), 65 and 130 (a short tail then
// whole chunks), 200; M and N around the groups of four.
TEST_P(Classic, EqualsTheReferenceDriver) {
  const twin& tw = GetParam();
  const float alpha[2] = {-1.25f, 0.5f};
  const int64_t shapes[][3] = {{4, 8, 8}, {5, 9, 8}, {7, 11, 65}, {9, 13, 130}, {13, 10, 64}, {8, 12, 200}};
  int round = 0;
  for (const auto& l : k_pairs)
    for (const auto& s : shapes) {
      const float* beta = k_betas[round % 3];
      const problem p(l[0], l[1], s[0], s[1], s[2], beta[0] == 0.0f);
      ASSERT_TRUE(run_case(tw, p, alpha, beta, round++ % 3));
    }
}

// A beta with a NaN part takes the general kernel: NaN everywhere.
TEST_P(Classic, NanBeta) {
  const twin& tw = GetParam();
  const float alpha[2] = {1, 0};
  const problem p("N", "N", 8, 8, 8);
  std::vector<float> c = p.c0;
  tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, k_betas[3], c.data(),
            &p.ldc);
  EXPECT_TRUE(std::isnan(c[0]) && std::isnan(c[2 * (7 + 7 * p.ldc)]));
}

// The largest blocks: rows 320..324 in two row blocks plus one leftover row
// in three chunks; columns in blocks of 2000 with leftover columns.
TEST_P(Classic, RowAndColumnBlocks) {
  const twin& tw = GetParam();
  const float alpha[2] = {0.5f, 0.25f}, beta[2] = {0.75f, 0.0f}, zero[2] = {0, 0};
  EXPECT_TRUE(run_case(tw, problem("N", "T", 325, 9, 130), alpha, beta, 2));
  EXPECT_TRUE(run_case(tw, problem("C", "N", 6, 2003, 9), alpha, zero));
  EXPECT_TRUE(run_case(tw, problem("T", "C", 4, 4003, 8), alpha, beta, 1));
}

// alpha = 0 reads neither A nor B: beta 0 clears C (NaN included), beta 1
// leaves it, other betas scale it; rows between M and ldc are untouched; M
// or N not positive touches nothing.
TEST_P(Classic, ZeroAlphaAndEmptyShapes) {
  const twin& tw = GetParam();
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  const float alpha[2] = {0.0f, -0.0f};
  for (int64_t m : {3, 13})
    for (int b = 0; b < 3; ++b) {
      const problem p("N", "C", m, 9, 100, true);
      placed pc(p.c0, 0);
      tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, none, &p.lda, none, &p.ldb, k_betas[b], pc.p, &p.ldc);
      const std::vector<float> want = expected(tw, p, alpha, k_betas[b], none, none, 0);
      ASSERT_TRUE(same_bits(pc.p, want.data(), want.size(), p.ldc, "alpha 0"));
    }
  float* c = const_cast<float*>(none);
  const float one[2] = {1, 0};
  for (int64_t e : {0, -3}) {
    const int64_t big = 9;
    tw.driver("N", "N", &e, &big, &big, alpha, none, &big, none, &big, alpha, c, &big);
    tw.driver("N", "N", &big, &e, &big, one, none, &big, none, &big, alpha, c, &big);
  }
}

// M below 4, N or K below 8, and a work buffer that cannot be had: the
// whole product from the unpacked kernel, bit for bit.
TEST_P(Classic, UnpackedRoads) {
  const twin& tw = GetParam();
  const float alpha[2] = {0.75f, -0.5f}, beta[2] = {0.3f, 0.1f};
  auto via_nopack = [&](const problem& p, bool have_buffer) -> ::testing::AssertionResult {
    placed pa(p.a, 0), pb(p.b, 0), pc(p.c0, 2), want(p.c0, 2);
    tw.nopack(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, pa.p, &p.lda, pb.p, &p.ldb, beta, want.p, &p.ldc);
    if (!have_buffer) qvn::mem_test_fail_after(0);
    tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, pa.p, &p.lda, pb.p, &p.ldb, beta, pc.p, &p.ldc);
    qvn::mem_test_fail_after(-1);
    return same_bits(pc.p, want.p, p.c0.size(), p.ldc, std::string(tw.name) + " " + p.name());
  };
  for (const auto& l : k_pairs) {
    EXPECT_TRUE(via_nopack(problem(l[0], l[1], 3, 100, 100), true));
    EXPECT_TRUE(via_nopack(problem(l[0], l[1], 50, 7, 50), true));
    EXPECT_TRUE(via_nopack(problem(l[0], l[1], 50, 30, 7), true));
    EXPECT_TRUE(via_nopack(problem(l[0], l[1], 21, 30, 130), false));
  }
}

TEST_P(Classic, Accuracy) {
  const twin& tw = GetParam();
  const float alpha[2] = {1.5f, -0.5f}, beta[2] = {-0.25f, 0.5f};
  for (const auto& l : k_pairs) {
    const problem p(l[0], l[1], 71, 43, 203);
    std::vector<float> c = p.c0;
    tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, beta, c.data(), &p.ldc);
    EXPECT_TRUE(close_to_exact(p, alpha, beta, p.a.data(), p.b.data(), c.data()));
  }
}

// Operands with tight leading dimensions flush against a guard page (at
// their end, then at their start), with row, column and K tails: the
// driver, its packs and the unpacked and CGEMV edges stay inside them.
TEST_P(Classic, StaysInsideItsOperands) {
  const twin& tw = GetParam();
  const float alpha[2] = {0.5f, 1.5f}, beta[2] = {-1.0f, 0.5f};
  for (const auto& l : k_pairs)
    for (bool at_end : {true, false}) {
      problem p(l[0], l[1], 7, 11, 65);
      const bool an = op_letter(p.ta) == 'N', bn = op_letter(p.tb) == 'N';
      p.lda = an ? p.m : p.k, p.ldb = bn ? p.k : p.n, p.ldc = p.m;
      p.a.resize(size_t(2 * p.lda * (an ? p.k : p.m)));
      p.b.resize(size_t(2 * p.ldb * (bn ? p.n : p.k)));
      p.c0.resize(size_t(2 * p.ldc * p.n));
      qvn_test::guarded_array<float> ga(p.a.size(), at_end), gb(p.b.size(), at_end), gc(p.c0.size(), at_end);
      std::copy(p.a.begin(), p.a.end(), ga.data);
      std::copy(p.b.begin(), p.b.end(), gb.data);
      std::copy(p.c0.begin(), p.c0.end(), gc.data);
      tw.driver(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, ga.data, &p.lda, gb.data, &p.ldb, beta, gc.data, &p.ldc);
      EXPECT_TRUE(close_to_exact(p, alpha, beta, ga.data, gb.data, gc.data));
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, Classic, testing::ValuesIn(twins),
                         [](const testing::TestParamInfo<twin>& i) { return std::string(i.param.name); });

// The reproducible twin gives the same bits wherever its operands lie (in
// the reproducible mode, where its CGEMV columns take the reproducible
// CGEMV; run apart, the mode being once per process).
TEST(CgemmCbwr, ResultsIndependentOfPlacement) {
  QVN_REQUIRE_TARGET(qvn_test::target::cbwr);
  const auto res = qvn_test::run_in_child(
      [] {
        int bad = 0;
        for (const auto& l : k_pairs) {
          const problem p(l[0], l[1], 37, 23, 150);
          std::vector<float> first;
          for (int64_t shift = 0; shift < 4; ++shift) {
            placed pa(p.a, shift), pb(p.b, 3 - shift), pc(p.c0, (shift + 1) % 4);
            const float alpha[2] = {0.9f, -0.2f}, beta[2] = {1.1f, 0.3f};
            qvn::cbwr::cgemm_cbwr(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, pa.p, &p.lda, pb.p, &p.ldb, beta, pc.p,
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

// The reproducible twin gives a def and an mc processor the same bits (its
// CGEMV columns included): each child prints a hash of every result.
TEST(CgemmCbwr, SameBitsOnDefAndMcProcessors) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  auto hash_run = [] {
    uint64_t h = 1469598103934665603ull;
    for (const auto& l : k_pairs) {
      const problem p(l[0], l[1], 29, 19, 133);
      std::vector<float> c = p.c0;
      const float alpha[2] = {0.9f, -0.2f}, beta[2] = {1.1f, 0.3f};
      qvn::cbwr::cgemm_cbwr(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, beta,
                            c.data(), &p.ldc);
      for (float v : c) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        h = (h ^ u) * 1099511628211ull;
      }
    }
    std::printf("hash %llx\n", static_cast<unsigned long long>(h));
    std::fflush(stdout);
    std::exit(0);
  };
  const auto on_def = qvn_test::run_in_child(hash_run, {{"QVN_DEBUG_CPU_TYPE", "0"}, {"QVN_CBWR", "COMPATIBLE"}});
  const auto on_mc = qvn_test::run_in_child(hash_run, {{"QVN_DEBUG_CPU_TYPE", "2"}, {"QVN_CBWR", "COMPATIBLE"}});
  ASSERT_EQ(on_def.exit_code, 0);
  ASSERT_EQ(on_mc.exit_code, 0);
  EXPECT_NE(on_def.out.find("hash "), std::string::npos);
  EXPECT_EQ(on_def.out, on_mc.out);
}

// AMD family-10h processors of the def target: each twin hands the whole
// call to its road when that road is linked in (the reproducible twin only
// in mode AUTO), before its alpha test; with no road it computes the call.
std::atomic<int> g_reached{0};
template <int N>
void road(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda, (void)b, (void)ldb;
  (void)beta, (void)c, (void)ldc;
  g_reached = N;
}

TEST(CgemmAmdRoad, ReachedOnFamily10h) {
  struct row {
    const char* name;
    qvn_test::cpu_maker make;
    const char* cbwr;  // QVN_CBWR, or null (OFF)
    bool use_cbwr;
    bool linked;
    int reached;  // 0: the classic driver computed the call
  };
  const row rows[] = {
      {"family 10h, def", qvn_test::fake_amd_family10h, nullptr, false, true, 1},
      {"family 10h, def, no road", qvn_test::fake_amd_family10h, nullptr, false, false, 0},
      {"family 10h, cbwr AUTO", qvn_test::fake_amd_family10h, "AUTO", true, true, 2},
      {"family 10h, cbwr COMPATIBLE", qvn_test::fake_amd_family10h, "COMPATIBLE", true, true, 0},
      {"FMA4, def", qvn_test::fake_amd_fma4_fma3, nullptr, false, true, 0},
      {"Orvex SSE2, def", qvn_test::orvex<qvn_test::orvex_level::sse2>, nullptr, false, true, 0},
  };
  for (const row& r : rows) {
    qvn_test::env_list env;
    if (r.cbwr) env.push_back({"QVN_CBWR", r.cbwr});
    const auto res = qvn_test::run_on_cpu(
        r.make,
        [&] {
          if (r.linked) {
            qvn::cgemm_amd_roads.fam10h_def = road<1>;
            qvn::cgemm_amd_roads.fam10h_cbwr = road<2>;
          }
          problem p("N", "N", 9, 9, 9);
          std::vector<float> c = p.c0;
          const float alpha[2] = {0, 0}, beta[2] = {0, 0};
          (r.use_cbwr ? qvn::cbwr::cgemm_cbwr : qvn::def::cgemm_def)(p.ta, p.tb, &p.m, &p.n, &p.k, alpha,
                                                                     p.a.data(), &p.lda, p.b.data(), &p.ldb, beta,
                                                                     c.data(), &p.ldc);
          const bool cleared = c[0] == 0.0f && c[size_t(2 * (8 + 8 * p.ldc) + 1)] == 0.0f;
          std::exit(10 * g_reached.load() + (cleared ? 1 : 0));
        },
        env);
    EXPECT_EQ(res.exit_code, r.reached == 0 ? 1 : 10 * r.reached) << r.name << res.out;
  }
}

}  // namespace

}  // namespace test_cgemm_classic
