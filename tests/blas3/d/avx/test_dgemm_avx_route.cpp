// The avx DGEMM's decisions, with stand-ins for every callee: which road a
// shape takes, what beta each callee sees, and the two selectors' tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blas3/d/avx/dgemm_avx_route.h"

namespace test_dgemm_avx_route {

namespace {

using qvn::l3_kobj;

// What the stand-ins saw, in call order.
struct call_rec {
  std::string who;
  double beta;          // the beta value the callee received
  const double* betap;  // and its address
  int32_t strategy;
};
std::vector<call_rec> g_log;
const double* g_caller_beta;

#define ROUTE_ARGS                                                                             \
  const char *, const char *, const int64_t *, const int64_t *, const int64_t *, const double *, \
      const double *, const int64_t *, const double *, const int64_t *, const double *beta,    \
      double *, const int64_t *

#define STAND_IN(name) \
  static void name(ROUTE_ARGS) { g_log.push_back({#name, *beta, beta, 0}); }

struct nopack_kernels {
  STAND_IN(nn) STAND_IN(nt) STAND_IN(tn) STAND_IN(tt) STAND_IN(nn_m6k6)
  STAND_IN(nn_beta0) STAND_IN(nt_beta0) STAND_IN(tn_beta0) STAND_IN(tt_beta0)
  STAND_IN(nn_m6k6_beta0) STAND_IN(nn_m9k9_beta0) STAND_IN(nn_m12k12_beta0)
};

template <int K>
void small_k(ROUTE_ARGS, int64_t la, int64_t lb) {
  g_log.push_back({"small_k" + std::to_string(K) + (la == 1 && lb == 1 ? "" : "!len"), *beta, beta, 0});
}
struct small_k_kernels {
  static constexpr qvn::dgemm_small_k_sig* small_k[10] = {
      test_dgemm_avx_route::small_k<1>, test_dgemm_avx_route::small_k<2>, test_dgemm_avx_route::small_k<3>,
      test_dgemm_avx_route::small_k<4>, test_dgemm_avx_route::small_k<5>, test_dgemm_avx_route::small_k<6>,
      test_dgemm_avx_route::small_k<7>, test_dgemm_avx_route::small_k<8>, test_dgemm_avx_route::small_k<9>,
      test_dgemm_avx_route::small_k<10>};
};

void blocking_stand_in(const int64_t*, const int64_t*, const int64_t*, l3_kobj<double>* o) {
  g_log.push_back({"blocking", o->mb == 0 && o->nb == 0 && o->kb == 0 ? 0.0 : -1.0, nullptr, 0});
  o->mb = o->nb = o->kb = 1;
}

struct callees {
  static void nopack_select(ROUTE_ARGS) { g_log.push_back({"select", *beta, beta, 0}); }
  static void small_k_select(ROUTE_ARGS) { g_log.push_back({"small_k", *beta, beta, 0}); }
  static void nopack(ROUTE_ARGS) { g_log.push_back({"nopack", *beta, beta, 0}); }
  static void beta(const int64_t*, const int64_t*, const double* b, double*, const int64_t*) {
    g_log.push_back({"beta", *b, b, 0});
  }
  static int32_t clear(l3_kobj<double>* o) {
    g_log.push_back({"clear", 0, nullptr, 0});
    *o = l3_kobj<double>{};
    return 0;
  }
  static void init(l3_kobj<double>* o) {
    g_log.push_back({"init", 0, nullptr, 0});
    o->mr = 8, o->nr = 4, o->kr = 1;
    o->blocking = blocking_stand_in;
  }
  static int32_t strategy(ROUTE_ARGS, l3_kobj<double>*) {
    g_log.push_back({"strategy", *beta, beta, 0});
    return 128;
  }
  static int32_t blocked(ROUTE_ARGS, int32_t s, l3_kobj<double>* o) {
    g_log.push_back({"blocked", *beta, beta, s});
    return o->mb == 1 ? 0 : 1;
  }
};

std::string run(char ta, char tb, int64_t m, int64_t n, int64_t k, double alpha, double beta) {
  g_log.clear();
  const char sa[2] = {ta, 0}, sb[2] = {tb, 0};
  const int64_t ld = 1;
  double c = 0;
  g_caller_beta = &beta;
  qvn::dgemm_avx_plan<callees>::run(sa, sb, &m, &n, &k, &alpha, nullptr, &ld, nullptr, &ld, &beta,
                                    &c, &ld);
  std::string s;
  for (const auto& r : g_log) {
    if (r.who == "clear" || r.who == "init") continue;
    if (!s.empty()) s += ",";
    s += r.who;
  }
  return s;
}

struct route_case {
  char ta, tb;
  int64_t m, n, k;
  double alpha, beta;
  const char* road;
};

TEST(DgemmAvxRoute, DecisionTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const route_case cases[] = {
      {'N', 'N', 0, 5, 5, 1, 1, ""},                        // empty: nothing
      {'N', 'N', 5, -1, 5, 1, 1, ""},
      {'N', 'N', 9, 50, 9, 1, 0, "select"},                 // m = k = 9, beta 0
      {'N', 'N', 9, 50, 9, 0, 0, "select"},                 //   even with alpha 0
      {'N', 'N', 12, 500, 12, 1, -0.0, "select"},
      {'N', 'N', 12, 500, 12, 1, 1, "blocking,strategy,blocked"},  // needs beta 0
      {'N', 'N', 5, 5, 5, 1, 1, "select"},                  // q = 2
      {'N', 'N', 80, 80, 5, 1, 1, "blocking,strategy,blocked"},  // q = 40, both above 40
      {'T', 'N', 30, 30, 5, 1, 1, "blocking,strategy,blocked"},  // T, N: small-K test fails
      {'N', 'T', 30, 30, 5, 1, 1, "select"},
      {'T', 'T', 30, 30, 5, 1, 1, "select"},
      {'T', 'N', 30, 30, 7, 1, 1, "blocking,strategy,blocked"},  // k > 6
      {'N', 'N', 100, 3, 3, 1, 1, "select"},                // q = 2, m > 70, n, k <= 3
      {'N', 'N', 100, 3, 4, 1, 1, "nopack"},                // object path, n < nr
      {'N', 'N', 70, 9, 100, 1, 1, "select"},               // q = 7, m <= 70
      {'N', 'N', 71, 9, 100, 1, 1, "blocking,strategy,blocked"},
      {'N', 'N', 5, 100, 200, 1, 0, "nopack"},              // k > 128, m < mr, beta 0 kept
      {'N', 'N', 100, 100, 50, 0, 0, "beta"},               // alpha 0, beta 0: zero fill
      {'N', 'N', 100, 100, 50, 0, 1, ""},                   // alpha 0, beta 1: nothing
      {'N', 'N', 100, 100, 50, 0, 2, "beta"},               // alpha 0: C = beta*C only
      {'N', 'N', 4, 4, 4, 0, 1, "small_k"},                 // alpha 0 reaches small K
      {'N', 'N', 4, 4, 4, 0, 2, "beta"},                    // not with beta != 1
      {'N', 'N', 10, 10, 10, 0, 1, "small_k"},
      {'N', 'N', 10, 10, 11, 0, 1, ""},                     // k > 10: object, alpha 0
      {'N', 'N', 4, 4, 0, 0, 1, ""},                        // k = 0 is not small K
      {'T', 'N', 20, 20, 0, 1, 3, "beta,nopack"},           // k = 0 ends below kr
      {'N', 'N', 20, 20, 200, 1, nan, "beta,blocking,strategy,blocked"},
      {'N', 'N', 20, 20, 20, nan, 1, "blocking,strategy,blocked"},  // q = 10, k > 6
      {'n', 'c', 30, 30, 5, 1, 1, "select"},               // letters by their first char
      {'t', 'n', 30, 30, 5, 1, 1, "blocking,strategy,blocked"},
  };
  for (const auto& cs : cases)
    EXPECT_EQ(run(cs.ta, cs.tb, cs.m, cs.n, cs.k, cs.alpha, cs.beta), cs.road)
        << cs.ta << cs.tb << " m=" << cs.m << " n=" << cs.n << " k=" << cs.k
        << " alpha=" << cs.alpha << " beta=" << cs.beta;
}

// The selectors and the small-K kernels get the caller's beta; the unpacked
// kernel and the driver get the local copy: 1.0 after a beta pass, else the
// caller's 0.0 or 1.0. The object is cleared, filled, then blocked from
// scratch, and the driver gets strategy 128.
TEST(DgemmAvxRoute, BetaEachCalleeSees) {
  run('N', 'N', 5, 5, 5, 1, 0.5);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0].betap, g_caller_beta);

  run('N', 'N', 4, 4, 4, 0, 1);
  ASSERT_EQ(g_log.back().who, "small_k");
  EXPECT_EQ(g_log.back().betap, g_caller_beta);

  run('N', 'N', 200, 200, 200, 1, 0.5);
  ASSERT_EQ(g_log.size(), 6u);
  EXPECT_EQ(g_log[0].who, "clear");
  EXPECT_EQ(g_log[1].who, "init");
  EXPECT_EQ(g_log[2].who, "beta");
  EXPECT_EQ(g_log[2].beta, 0.5);
  EXPECT_EQ(g_log[3].beta, 0.0);  // blocking saw all three blocks unchosen
  EXPECT_EQ(g_log[4].beta, 1.0);
  EXPECT_NE(g_log[4].betap, g_caller_beta);
  EXPECT_EQ(g_log[5].beta, 1.0);
  EXPECT_EQ(g_log[5].strategy, 128);

  run('N', 'N', 200, 200, 200, 1, 0.0);  // no beta pass: the driver overwrites
  EXPECT_EQ(g_log.back().who, "blocked");
  EXPECT_EQ(g_log.back().beta, 0.0);

  run('N', 'N', 5, 100, 200, 1, 0.0);
  EXPECT_EQ(g_log.back().who, "nopack");
  EXPECT_EQ(g_log.back().beta, 0.0);
  EXPECT_NE(g_log.back().betap, g_caller_beta);

  run('N', 'N', 100, 100, 50, 0, 0.0);  // zero fill through the local beta
  EXPECT_EQ(g_log.back().who, "beta");
  EXPECT_EQ(g_log.back().beta, 0.0);
}

std::string select(char ta, char tb, int64_t m, int64_t k, double beta) {
  g_log.clear();
  const char sa[2] = {ta, 0}, sb[2] = {tb, 0};
  const int64_t n = 7, ld = 1;
  const double alpha = 1;
  double c = 0;
  qvn::dgemm_nopack_select_plan<nopack_kernels>::run(sa, sb, &m, &n, &k, &alpha, nullptr, &ld,
                                                     nullptr, &ld, &beta, &c, &ld);
  return g_log.size() == 1 ? g_log[0].who : "?";
}

TEST(DgemmAvxRoute, UnpackedSelectorTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(select('N', 'N', 6, 6, 1), "nn_m6k6");
  EXPECT_EQ(select('N', 'N', 6, 7, 1), "nn");
  EXPECT_EQ(select('N', 'N', 9, 9, 1), "nn");
  EXPECT_EQ(select('N', 'N', 12, 12, nan), "nn");
  EXPECT_EQ(select('N', 'T', 6, 6, 1), "nt");
  EXPECT_EQ(select('T', 'N', 6, 6, 2), "tn");
  EXPECT_EQ(select('C', 'x', 6, 6, 2), "tt");
  EXPECT_EQ(select('N', 'N', 12, 12, 0), "nn_m12k12_beta0");
  EXPECT_EQ(select('n', 'n', 9, 9, -0.0), "nn_m9k9_beta0");
  EXPECT_EQ(select('N', 'N', 6, 6, 0), "nn_m6k6_beta0");
  EXPECT_EQ(select('N', 'N', 12, 9, 0), "nn_beta0");
  EXPECT_EQ(select('N', 't', 12, 12, 0), "nt_beta0");
  EXPECT_EQ(select('T', 'N', 9, 9, 0), "tn_beta0");
  EXPECT_EQ(select('T', 'T', 6, 6, 0), "tt_beta0");
}

TEST(DgemmAvxRoute, SmallKSelector) {
  for (int64_t k = -1; k <= 12; ++k) {
    g_log.clear();
    const int64_t m = 3, n = 3, ld = 3;
    const double alpha = 1, beta = 1;
    double c = 0;
    qvn::dgemm_small_k_select<small_k_kernels>("N", "N", &m, &n, &k, &alpha, nullptr, &ld,
                                                nullptr, &ld, &beta, &c, &ld);
    if (k >= 1 && k <= 10) {
      ASSERT_EQ(g_log.size(), 1u) << k;
      EXPECT_EQ(g_log[0].who, "small_k" + std::to_string(k));
    } else {
      EXPECT_TRUE(g_log.empty()) << k;
    }
  }
}

}  // namespace

#undef ROUTE_ARGS
#undef STAND_IN

}  // namespace test_dgemm_avx_route
