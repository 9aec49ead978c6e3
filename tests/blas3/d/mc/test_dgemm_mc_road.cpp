// The decision sequence and small-K selector as the mc DGEMM variant uses
// them (mc row values, dgemm_strategy_mc), checked with counting stand-ins
// for every callee.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "blas3/framework/kobj_variant_road.h"

namespace test_dgemm_mc_road {

using namespace qvn;

namespace {

struct log_t {
  std::string road;   // "small_k<k>", "nopack", "blocked", "" (nothing)
  int beta_calls = 0;
  int clear_calls = 0;
  double callee_beta = -99.0;     // the beta the last callee received
  const double* beta_addr = nullptr;
  int32_t strategy = -1;
  int64_t blocks[3] = {0, 0, 0};
  int64_t lengths[2] = {0, 0};
};
log_t g;

template <int K>
void small_k(const char*, const char*, const int64_t*, const int64_t*, const int64_t*,
             const double*, const double*, const int64_t*, const double*, const int64_t*,
             const double* beta, double*, const int64_t*, int64_t l1, int64_t l2) {
  g.road = "small_k" + std::to_string(K);
  g.beta_addr = beta, g.callee_beta = *beta, g.lengths[0] = l1, g.lengths[1] = l2;
}

void blocking_stub(const int64_t*, const int64_t* n, const int64_t*, l3_kobj<double>* o) {
  o->mb = 512, o->nb = *n, o->kb = 256;
}

struct callees {
  static constexpr dgemm_small_k_sig* small_k[10] = {small_k<1>, small_k<2>, small_k<3>, small_k<4>,
                                                     small_k<5>, small_k<6>, small_k<7>, small_k<8>,
                                                     small_k<9>, small_k<10>};
  static void beta(const int64_t*, const int64_t*, const double*, double*, const int64_t*) {
    ++g.beta_calls;
  }
  static void nopack(const char*, const char*, const int64_t*, const int64_t*, const int64_t*,
                     const double*, const double*, const int64_t*, const double*, const int64_t*,
                     const double* beta, double*, const int64_t*) {
    g.road = "nopack";
    g.beta_addr = beta, g.callee_beta = *beta;
  }
  static int32_t clear(l3_kobj<double>* o) {
    ++g.clear_calls;
    return l3_kobj_clear(o);
  }
  static void init(l3_kobj<double>* o) {
    // The fill comes after the clear, on a zeroed object.
    EXPECT_EQ(g.clear_calls, 1);
    EXPECT_EQ(o->mr, 0);
    o->mr = o->nr = o->kr = 4;
    o->blocking = blocking_stub;
  }
  static int32_t strategy(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                          const int64_t* k, const double* al, const double* a, const int64_t* lda,
                          const double* b, const int64_t* ldb, const double* beta, double* c,
                          const int64_t* ldc, l3_kobj<double>* o) {
    return dgemm_strategy_mc(ta, tb, m, n, k, al, a, lda, b, ldb, beta, c, ldc, o);
  }
  static int32_t blocked(const char*, const char*, const int64_t*, const int64_t*, const int64_t*,
                         const double*, const double*, const int64_t*, const double*,
                         const int64_t*, const double* beta, double*, const int64_t*, int32_t s,
                         l3_kobj<double>* o) {
    g.road = "blocked";
    g.beta_addr = beta, g.callee_beta = *beta, g.strategy = s;
    g.blocks[0] = o->mb, g.blocks[1] = o->nb, g.blocks[2] = o->kb;
    return 0;
  }
};

struct road_case {
  const char* name;
  int64_t m, n, k;
  double alpha, beta;
  const char* road;
  int beta_calls;
  double callee_beta;  // what the callee sees (caller's beta for small-K)
  int32_t strategy;
};

}  // namespace

TEST(DgemmMcRoad, DecisionSequence) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const road_case cases[] = {
      {"empty_m", 0, 5, 5, 1, 2, "", 0, 0, -1},
      {"empty_n", 5, -1, 5, 1, 2, "", 0, 0, -1},
      {"small_k10", 10, 10, 10, 1, 1, "small_k10", 0, 1, -1},
      {"small_k1_alpha0", 2, 2, 1, 0, 1, "small_k1", 0, 1, -1},
      {"small_but_beta2", 10, 10, 10, 1, 2, "blocked", 1, 1, 4},
      {"small_but_beta_nan", 10, 10, 10, 1, nan, "blocked", 1, 1, 4},
      {"k0_scales_then_nopack", 20, 20, 0, 1, 3, "nopack", 1, 1, -1},
      {"m_over_10", 11, 10, 10, 1, 1, "blocked", 0, 1, 4},
      {"k_over_10", 10, 10, 11, 1, 1, "blocked", 0, 1, 4},
      {"alpha0_beta1", 100, 100, 50, 0, 1, "", 0, 0, -1},
      {"alpha0_beta0", 100, 100, 50, 0, 0, "", 1, 0, -1},
      {"below_register_block", 3, 100, 200, 1, 0, "nopack", 1, 1, -1},
      {"n_below", 100, 3, 200, 1, 1, "nopack", 0, 1, -1},
      {"k_below", 100, 100, 3, 1, 1, "nopack", 0, 1, -1},
      {"large_b_panel", 1000, 3000, 1000, 1, 1, "blocked", 0, 1, 2},
  };
  for (const road_case& tc : cases) {
    SCOPED_TRACE(tc.name);
    g = log_t{};
    double c[4] = {0, 0, 0, 0};
    const int64_t ld = 1;
    dgemm_kobj_road<callees>("N", "N", &tc.m, &tc.n, &tc.k, &tc.alpha, nullptr, &ld, nullptr,
                             &ld, &tc.beta, c, &ld);
    EXPECT_EQ(g.road, tc.road);
    EXPECT_EQ(g.beta_calls, tc.beta_calls);
    // Every call that is neither empty nor small-K fills an object.
    EXPECT_EQ(g.clear_calls, tc.m > 0 && tc.n > 0 && g.road.compare(0, 7, "small_k") != 0 ? 1 : 0);
    if (*tc.road) {
      EXPECT_EQ(g.callee_beta, tc.callee_beta);
      const bool small = g.road.compare(0, 7, "small_k") == 0;
      // Small-K kernels get the caller's beta, the others the local copy.
      EXPECT_EQ(g.beta_addr == &tc.beta, small);
      if (small) {
        EXPECT_TRUE(g.lengths[0] == 1 && g.lengths[1] == 1);
      }
    }
    EXPECT_EQ(g.strategy, tc.strategy);
    if (g.road == "blocked") {
      EXPECT_EQ(g.blocks[1], tc.n);  // the blocking slot ran
    }
  }
}

TEST(DgemmMcRoad, SmallKSelectorTakesTheKernelForK) {
  const int64_t m = 4, n = 4, ld = 4;
  const double one = 1.0;
  for (int64_t k = -1; k <= 12; ++k) {
    g = log_t{};
    dgemm_small_k_select<callees>("N", "T", &m, &n, &k, &one, nullptr, &ld, nullptr, &ld, &one,
                                  nullptr, &ld);
    EXPECT_EQ(g.road, (k >= 1 && k <= 10) ? "small_k" + std::to_string(k) : std::string()) << k;
  }
}

TEST(DgemmMcRoad, StrategyByPackedPanelSize) {
  l3_kobj<double> o{};
  o.kb = 256, o.nb = 2048;
  const int64_t k = 1000, n = 3000;
  auto strat = [&] {
    return dgemm_strategy_mc(nullptr, nullptr, nullptr, &n, &k, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, &o);
  };
  EXPECT_EQ(strat(), 4);  // 256 * 8 * 2048 is exactly 4 MiB: not greater
  o.nb = 2049;
  EXPECT_EQ(strat(), 2);
}

}  // namespace test_dgemm_mc_road
