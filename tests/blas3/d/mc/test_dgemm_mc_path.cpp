// The whole mc DGEMM path: the road over the real beta pass, object fill,
// unpacked kernel, strategy function and blocked driver (only the small-K
// kernels are counting stand-ins), through both packing strategies, both
// parameter rows, every letter pair and the three kinds of beta, against
// long double. Both rows sum every element in the same order, so they must
// agree to the bit; the row the processor picks must too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "blas3/d/dgemm.h"
#include "blas3/framework/kobj_variant_road.h"
#include "blas3/d/mc/dgemm_smallk_ref_mc.h"
#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/kobj_path_check.h"
#include "blas3/mc3_util.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/fake_cpu.h"
#include "support/targets.h"

namespace test_dgemm_mc_path {

namespace {

using kobj_path_test::gemm_case;
using kobj_path_test::problem;
using mc3_test::abuf;
using mc3_test::same_bits;

int g_small_k_calls = 0;
int32_t g_strategy = -1;  // what the road handed the driver; -1: no driver call
int32_t g_row = -1;       // the row the driver's object was filled from

void small_k_counted(GEMM_TYPES, int64_t, int64_t) { ++g_small_k_calls; }

struct real_mc {
  static constexpr qvn::dgemm_small_k_sig* small_k[10] = {
      small_k_counted, small_k_counted, small_k_counted, small_k_counted, small_k_counted,
      small_k_counted, small_k_counted, small_k_counted, small_k_counted, small_k_counted};
  static void beta(const int64_t* m, const int64_t* n, const double* bt, double* c,
                   const int64_t* ldc) {
    qvn::mc::dgemm_beta_mc(m, n, bt, c, ldc);
  }
  static int32_t clear(qvn::l3_kobj<double>* o) { return qvn::l3_kobj_clear(o); }
  static void init(qvn::l3_kobj<double>* o) { qvn::mc::dl3_kobj_init_mc(o); }
  static void nopack(GEMM_PARAMS) {
    qvn::mc::dgemm_nopack_mc(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  }
  static int32_t strategy(GEMM_PARAMS, qvn::l3_kobj<double>* o) {
    return qvn::dgemm_strategy_mc(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, o);
  }
  static int32_t blocked(GEMM_PARAMS, int32_t s, qvn::l3_kobj<double>* o) {
    g_strategy = s, g_row = o->row_index;
    return qvn::mc::dgemm_blocked_mc(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, s, o);
  }
};
// The same with the object filled from one row, whatever the processor.
template <int Row>
struct real_mc_row : real_mc {
  static void init(qvn::l3_kobj<double>* o) {
    qvn::l3_kobj_fill(o, qvn::mc::dl3_kobj_rows_mc[Row], Row);
  }
};

struct path_case {
  gemm_case fc;
  int32_t strategy;  // -1: the road ends before the driver
};

// Strategy 2 needs a packed B panel, min(kb, K) * min(nb, N) doubles, above
// 4 MiB: kb is at most 256, so N = 2049 with K = 256 is the smallest such
// panel. N above 10000 splits N into blocks (nb is capped there), which
// reaches the same size with K = 53. Everything smaller takes strategy 4.
// Tails of every width in M and N, K not a multiple of 4, several K blocks
// (K 300 gives two of 152, K 600 three of 256 at most), M over the largest
// M block, and C on and off 16-byte alignment with odd and even ldc (m + 1).
const path_case k_cases[] = {
    // strategy 4: B read in place
    {{'N', 'N', 7, 13, 9, 1.3, 0.0}, 4},
    {{'N', 'T', 38, 21, 17, -0.7, 1.0, 0}, 4},
    {{'T', 'N', 33, 10, 300, 0.5, 2.5}, 4},
    {{'T', 'T', 1001, 6, 12, 2.0, 0.0, 0}, 4},
    {{'N', 'N', 64, 64, 600, 1.0, 1.0, 0}, 4},
    {{'N', 'T', 5, 40, 130, 1.0, -3.0}, 4},
    {{'T', 'N', 6, 4, 4, -1.0, 0.0}, 4},
    {{'T', 'T', 18, 35, 41, 0.25, 1.0}, 4},
    {{'n', 'c', 9, 2048, 256, 1.0, 0.5}, 4},  // a panel of exactly 4 MiB
    // strategy 2: both operands packed
    {{'N', 'N', 6, 2049, 256, 1.0, 1.0}, 2},
    {{'N', 'T', 7, 2049, 256, -1.5, 0.0, 0}, 2},
    {{'T', 'N', 5, 2049, 256, 0.5, 3.0}, 2},
    {{'T', 'T', 4, 2049, 256, 1.0, 0.0}, 2},
    {{'N', 'T', 9, 2049, 256, 2.0, 1.0, 0}, 2},
    {{'T', 'N', 8, 2049, 256, 1.0, -0.5, 0}, 2},
    {{'T', 'T', 6, 2049, 600, 1.0, 1.0}, 2},
    {{'N', 'N', 5, 2051, 256, 0.75, 0.0}, 2},
    {{'N', 'N', 4, 10001, 53, 1.0, 2.0}, 2},
    // ends before the driver: below the register block, K = 0, alpha = 0
    {{'N', 'T', 3, 50, 20, 1.0, 0.0}, -1},
    {{'T', 'N', 20, 20, 0, 1.0, 3.0}, -1},
    {{'T', 'T', 30, 30, 30, 0.0, 2.5}, -1},
};

// Runs the road with policy Path; returns the strategy the driver got.
template <class Path>
int32_t run_path(const problem& p, double* c, int32_t* row = nullptr) {
  g_strategy = -1, g_row = -1;
  kobj_path_test::run<Path>(p, c);
  if (row) *row = g_row;
  return g_strategy;
}

// A processor without SSE4.1 fills row 0 by itself and gets the bits of
// the row-1 fill. All library work happens in the child, so no processor
// state cached by this process can reach it (the row choice is made once
// per process).
TEST(DgemmMcPath, ProcessorWithoutSse41TakesRowZero) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  for (const path_case& pc : {k_cases[2], k_cases[9]}) {
    SCOPED_TRACE(kobj_path_test::describe(pc.fc));
    const problem p(pc.fc);
    const auto r = qvn_test::run_on_cpu(qvn_test::orvex<qvn_test::orvex_level::ssse3>, [&] {
      abuf c(p.c_size(), pc.fc.c_phase), c1(p.c_size(), pc.fc.c_phase);
      p.reset(c), p.reset(c1);
      int32_t row = -1;
      const int32_t s = run_path<real_mc>(p, c.p, &row);
      run_path<real_mc_row<1>>(p, c1.p);
      std::printf("row %d strategy %d %s", row, s,
                  same_bits(c.p, c1.p, p.c_size()) ? "same" : "different");
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "row 0 strategy " + std::to_string(pc.strategy) + " same");
  }
}

TEST(DgemmMcPath, BothStrategiesBothRowsAgainstLongDouble) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  g_small_k_calls = 0;
  for (const path_case& pc : k_cases) {
    SCOPED_TRACE(kobj_path_test::describe(pc.fc));
    const problem p(pc.fc);
    abuf c0(p.c_size(), pc.fc.c_phase), c1(p.c_size(), pc.fc.c_phase),
        cp(p.c_size(), pc.fc.c_phase);
    p.reset(c0), p.reset(c1), p.reset(cp);
    int32_t row = -1;
    EXPECT_EQ(run_path<real_mc_row<0>>(p, c0.p), pc.strategy);
    EXPECT_EQ(run_path<real_mc_row<1>>(p, c1.p), pc.strategy);
    EXPECT_EQ(run_path<real_mc>(p, cp.p, &row), pc.strategy);
    if (pc.strategy > 0) {
      EXPECT_EQ(row, qvn::cpu_sse41_path_allowed() != 0 ? 1 : 0);
    }
    EXPECT_TRUE(same_bits(c0.p, c1.p, p.c_size())) << "rows 0 and 1 disagree";
    EXPECT_TRUE(same_bits(c0.p, cp.p, p.c_size())) << "the processor's row disagrees";
    kobj_path_test::expect_long_double(p, c0.p);
  }
  EXPECT_EQ(g_small_k_calls, 0);
}

// With no work buffer the driver hands the whole product to the unpacked
// kernel (with the beta the road left: 1.0) under either strategy.
TEST(DgemmMcPath, NoWorkBufferFallsBackToTheUnpackedKernel) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  const path_case cases[] = {
      {{'N', 'N', 45, 30, 40, 1.5, 1.0}, 4},
      {{'T', 'N', 20, 17, 9, -1.0, 0.0}, 4},
      {{'N', 'T', 7, 2049, 256, 0.5, 0.0}, 2},
      {{'T', 'T', 5, 2049, 256, 1.0, 2.0}, 2},
  };
  for (const path_case& pc : cases) {
    SCOPED_TRACE(kobj_path_test::describe(pc.fc));
    const problem p(pc.fc);
    abuf c0(p.c_size(), pc.fc.c_phase), c1(p.c_size(), pc.fc.c_phase);
    p.reset(c0), p.reset(c1);
    qvn::mem_test_fail_after(0);
    const int32_t s0 = run_path<real_mc_row<0>>(p, c0.p);
    const int32_t s1 = run_path<real_mc_row<1>>(p, c1.p);
    qvn::mem_test_fail_after(-1);
    EXPECT_EQ(s0, pc.strategy);
    EXPECT_EQ(s1, pc.strategy);
    // Both rows end in the same unpacked kernel.
    EXPECT_TRUE(same_bits(c0.p, c1.p, p.c_size()));
    kobj_path_test::expect_long_double(p, c0.p);
  }
}

// dgemm_mc is the road over the real callees: the object road's shapes give
// the bits of the policy above, and the small-K shapes (beta 1, every side
// at most 10) the bits of the small-K reference program.
TEST(DgemmMcPath, VariantIsTheRoadOverItsKernels) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  auto variant = [](const problem& p, double* c) {
    const gemm_case& f = p.fc;
    qvn::mc::dgemm_mc(&f.ta, &f.tb, &f.m, &f.n, &f.k, &f.alpha, p.a.data(), &p.lda, p.b.data(),
                      &p.ldb, &f.beta, c, &p.ldc);
  };
  for (const path_case& pc : k_cases) {
    SCOPED_TRACE(kobj_path_test::describe(pc.fc));
    const problem p(pc.fc);
    abuf c(p.c_size(), pc.fc.c_phase), want(p.c_size(), pc.fc.c_phase);
    p.reset(c), p.reset(want);
    run_path<real_mc>(p, want.p);
    variant(p, c.p);
    EXPECT_TRUE(same_bits(c.p, want.p, p.c_size()));
  }
  const gemm_case small[] = {
      {'N', 'N', 10, 10, 10, 1.0, 1.0}, {'N', 'T', 3, 7, 1, -0.7, 1.0},
      {'T', 'N', 9, 2, 5, 1.0, 1.0},    {'T', 'T', 4, 10, 8, 2.5, 1.0, 0},
      {'N', 'T', 1, 1, 2, 0.5, 1.0},    {'T', 'N', 6, 6, 6, 0.0, 1.0},
  };
  for (const gemm_case& f : small) {
    SCOPED_TRACE(kobj_path_test::describe(f));
    const problem p(f);
    abuf c(p.c_size(), f.c_phase), want(p.c_size(), f.c_phase);
    p.reset(c), p.reset(want);
    qvn::ref::dgemm_small_k_mc(p.an, p.bn, f.m, f.n, f.k, f.alpha, p.a.data(), p.lda, p.b.data(),
                               p.ldb, want.p, p.ldc);
    variant(p, c.p);
    EXPECT_TRUE(same_bits(c.p, want.p, p.c_size()));
    kobj_path_test::expect_long_double(p, c.p);
  }
}

}  // namespace

}  // namespace test_dgemm_mc_path
