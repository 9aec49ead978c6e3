// The mc3 DGEMM road: the decision sequence and the small-K selector with
// counting stand-ins, then the whole kernel-object path (clear, fill,
// blocking, strategy 2, blocked driver, pair and tail kernels) against long
// double, both rows bit for bit alike, and the no-memory fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blas3/d/dgemm.h"
#include "blas3/framework/kobj_variant_road.h"
#include "blas3/d/mc3/kobj_mc3.h"
#include "blas3/d/mc3/smallk_ref_mc3.h"
#include "blas3/kobj_path_check.h"
#include "blas3/mc3_util.h"
#include "runtime/mem.h"
#include "support/fake_cpu.h"
#include "support/targets.h"

namespace test_dgemm_mc3 {

namespace {

using namespace mc3_test;

// ---- routing with stand-ins -------------------------------------------------

std::string g_log;

void small_k_logged(GEMM_TYPES, int64_t, int64_t) { g_log += "small_k "; }

struct counting {
  static constexpr qvn::dgemm_small_k_sig* small_k[10] = {
      small_k_logged, small_k_logged, small_k_logged, small_k_logged, small_k_logged,
      small_k_logged, small_k_logged, small_k_logged, small_k_logged, small_k_logged};
  static void beta(const int64_t*, const int64_t*, const double* b, double*, const int64_t*) {
    g_log += "beta(" + std::to_string(*b) + ") ";
  }
  static int32_t clear(qvn::l3_kobj<double>* o) {
    g_log += "clear ";
    return qvn::l3_kobj_clear(o);
  }
  static void init(qvn::l3_kobj<double>* o) {
    g_log += "init ";
    qvn::l3_kobj_fill(o, qvn::mc3::dl3_kobj_rows_mc3[0], 0);
    o->mb = 384;  // preset, so the blocking slot stays off the cache table
  }
  static void nopack(GEMM_PARAMS) { g_log += "nopack(" + std::to_string(*beta) + ") "; }
  static int32_t strategy(GEMM_TYPES, qvn::l3_kobj<double>*) { return 2; }
  static int32_t blocked(GEMM_PARAMS, int32_t strategy, qvn::l3_kobj<double>* o) {
    g_log += "blocked(" + std::to_string(*beta) + "," + std::to_string(strategy) + "," +
             std::to_string(o->nb) + "," + std::to_string(o->kb) + ") ";
    return 0;
  }
};

struct route_case {
  const char* name;
  int64_t m, n, k;
  double alpha, beta;
  const char* log;
};
const double nan_ = std::nan("");
const route_case k_routes[] = {
    {"small_k", 10, 10, 10, 1.0, 1.0, "small_k "},
    {"small_k_alpha_zero", 3, 3, 1, 0.0, 1.0, "small_k "},
    {"beta_two_then_blocked", 10, 10, 10, 1.0, 2.0, "clear init beta(2.000000) blocked(1.000000,2,16,128) "},
    {"empty_m", 0, 5, 5, 1.0, 2.0, ""},
    {"empty_n", 5, -1, 5, 1.0, 2.0, ""},
    {"k_zero_unit_beta", 20, 20, 0, 1.0, 1.0, "clear init nopack(1.000000) "},
    {"k_zero_scales", 20, 20, 0, 1.0, 3.0, "clear init beta(3.000000) nopack(1.000000) "},
    {"k_eleven_is_not_small", 5, 5, 11, 1.0, 1.0, "clear init nopack(1.000000) "},
    {"alpha_zero", 20, 20, 20, 0.0, 3.0, "clear init beta(3.000000) "},
    {"alpha_zero_unit_beta", 20, 20, 20, 0.0, 1.0, "clear init "},
    {"beta_zero", 20, 20, 20, 1.0, 0.0, "clear init beta(0.000000) blocked(1.000000,2,24,128) "},
    {"beta_nan_small", 5, 5, 5, 1.0, nan_, "clear init beta(nan) nopack(1.000000) "},
    {"one_row", 1, 20, 20, 1.0, 1.0, "clear init nopack(1.000000) "},
    {"seven_columns", 30, 7, 20, 1.0, 1.0, "clear init nopack(1.000000) "},
    {"depth_three", 30, 30, 3, 1.0, 1.0, "clear init nopack(1.000000) "},
    {"smallest_blocked", 2, 8, 11, 1.0, 1.0, "clear init blocked(1.000000,2,8,128) "},
    {"eleven_rows", 11, 10, 10, 1.0, 1.0, "clear init blocked(1.000000,2,16,128) "},
    {"large", 1000, 6000, 600, 1.0, 1.0, "clear init blocked(1.000000,2,5000,256) "},
};

class Dgemm_mc3Route : public testing::TestWithParam<route_case> {};
TEST_P(Dgemm_mc3Route, Road) {
  const route_case& rc = GetParam();
  g_log.clear();
  double c = 0.0;
  const int64_t ld = 1;
  qvn::dgemm_kobj_road<counting>("N", "N", &rc.m, &rc.n, &rc.k, &rc.alpha, nullptr, &ld, nullptr, &ld,
                                &rc.beta, &c, &ld);
  EXPECT_EQ(g_log, rc.log);
}
INSTANTIATE_TEST_SUITE_P(Cases, Dgemm_mc3Route, testing::ValuesIn(k_routes), qvn_test::case_name());

int g_which = 0;
int64_t g_lengths = 0;
template <int K>
void small_k_stub(GEMM_PARAMS, int64_t la, int64_t lb) {
  g_which = K;
  g_lengths = la * 10 + lb;
}
struct stub_table {
  static constexpr qvn::dgemm_small_k_sig* small_k[10] = {
      small_k_stub<1>, small_k_stub<2>, small_k_stub<3>, small_k_stub<4>, small_k_stub<5>,
      small_k_stub<6>, small_k_stub<7>, small_k_stub<8>, small_k_stub<9>, small_k_stub<10>};
};

TEST(Dgemm_mc3SmallK, SelectorTakesTheKernelOfK) {
  const int64_t m = 4, n = 4, ld = 4;
  const double one = 1.0;
  double c[16] = {};
  for (int64_t k = -1; k <= 12; ++k) {
    g_which = 0, g_lengths = 0;
    qvn::dgemm_small_k_select<stub_table>("N", "T", &m, &n, &k, &one, c, &ld, c, &ld, &one, c, &ld);
    const bool served = k >= 1 && k <= 10;
    EXPECT_EQ(g_which, served ? k : 0) << k;
    EXPECT_EQ(g_lengths, served ? 11 : 0) << k;
  }
}

// ---- the whole kernel-object path ------------------------------------------------

int g_small_k_calls = 0;
void small_k_counted(GEMM_TYPES, int64_t, int64_t) { ++g_small_k_calls; }
struct real_path {
  static constexpr qvn::dgemm_small_k_sig* small_k[10] = {
      small_k_counted, small_k_counted, small_k_counted, small_k_counted, small_k_counted,
      small_k_counted, small_k_counted, small_k_counted, small_k_counted, small_k_counted};
  static void beta(const int64_t* m, const int64_t* n, const double* b, double* c, const int64_t* ldc) {
    qvn::mc3::dgemm_beta_mc3(m, n, b, c, ldc);
  }
  static int32_t clear(qvn::l3_kobj<double>* o) { return qvn::l3_kobj_clear(o); }
  static void init(qvn::l3_kobj<double>* o) { qvn::mc3::dl3_kobj_init_mc3(o); }
  static void nopack(GEMM_PARAMS) { qvn::mc3::dgemm_nopack_mc3(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc); }
  static int32_t strategy(GEMM_TYPES, qvn::l3_kobj<double>*) { return qvn::return_two(); }
  static int32_t blocked(GEMM_PARAMS, int32_t s, qvn::l3_kobj<double>* o) {
    return qvn::mc3::dgemm_blocked_mc3(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, s, o);
  }
};
// The same with the object filled from row 1 (the AES processors' row).
template <int Row>
struct real_path_row : real_path {
  static void init(qvn::l3_kobj<double>* o) { qvn::l3_kobj_fill(o, qvn::mc3::dl3_kobj_rows_mc3[Row], Row); }
};

using kobj_path_test::gemm_case;

// Row 0 (starved of memory when asked) and row 1 over the same problem:
// both against long double, and bit for bit alike when both ran the kernel
// object.
void check_full(const gemm_case& fc, bool starve_memory) {
  const kobj_path_test::problem p(fc);
  abuf c1(p.c_size(), fc.c_phase), c2(p.c_size(), fc.c_phase);
  p.reset(c1), p.reset(c2);
  if (starve_memory) qvn::mem_test_fail_after(0);
  kobj_path_test::run<real_path_row<0>>(p, c1.p);
  if (starve_memory) qvn::mem_test_fail_after(-1);
  kobj_path_test::run<real_path_row<1>>(p, c2.p);
  if (!starve_memory) {
    EXPECT_TRUE(same_bits(c1.p, c2.p, p.c_size())) << "rows 0 and 1 disagree";
  }
  kobj_path_test::expect_long_double(p, c1.p);
}

TEST(Dgemm_mc3Blocked, WholeKernelObjectPathAgainstLongDouble) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  const gemm_case cases[] = {
      {'N', 'N', 2, 8, 4, 1.0, 2.0},     {'N', 'T', 7, 13, 9, 1.3, 0.0},   {'T', 'N', 11, 10, 10, -0.7, 2.0},
      {'T', 'T', 33, 21, 17, 0.5, -0.5}, {'N', 'N', 401, 37, 300, 1.1, 1.0}, {'T', 'N', 65, 9, 513, 1.0, 0.0},
      {'N', 'T', 390, 5003, 5, 1.0, 1.0}, {'T', 'T', 3, 30, 258, 2.0, 0.25},
  };
  g_small_k_calls = 0;
  for (const auto& fc : cases) check_full(fc, false);
  EXPECT_EQ(g_small_k_calls, 0);
}

TEST(Dgemm_mc3Blocked, NoWorkBufferFallsBackToTheUnpackedKernel) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  check_full({'N', 'N', 45, 30, 40, 1.5, 1.0}, true);
  check_full({'T', 'N', 20, 17, 9, -1.0, 0.0}, true);
}

// dgemm_mc3 is the road over the real callees: the object road's shapes give
// the bits of the policy above, and the small-K shapes (beta 1, every side
// at most 10) the bits of the small-K reference programs.
TEST(Dgemm_mc3Variant, IsTheRoadOverItsKernels) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  auto variant = [](const kobj_path_test::problem& p, double* c) {
    const gemm_case& f = p.fc;
    qvn::mc3::dgemm_mc3(&f.ta, &f.tb, &f.m, &f.n, &f.k, &f.alpha, p.a.data(), &p.lda, p.b.data(),
                        &p.ldb, &f.beta, c, &p.ldc);
  };
  const gemm_case object_cases[] = {
      {'N', 'T', 7, 13, 9, 1.3, 0.0},     {'T', 'N', 11, 10, 10, -0.7, 2.0},
      {'N', 'N', 401, 37, 300, 1.1, 1.0}, {'T', 'T', 3, 30, 258, 2.0, 0.25},
      {'N', 'N', 5, 5, 11, 1.0, 1.0},
  };
  for (const gemm_case& f : object_cases) {
    SCOPED_TRACE(kobj_path_test::describe(f));
    const kobj_path_test::problem p(f);
    abuf c(p.c_size(), f.c_phase), want(p.c_size(), f.c_phase);
    p.reset(c), p.reset(want);
    kobj_path_test::run<real_path>(p, want.p);
    variant(p, c.p);
    EXPECT_TRUE(same_bits(c.p, want.p, p.c_size()));
  }
  const gemm_case small[] = {
      {'N', 'N', 10, 10, 10, 1.0, 1.0}, {'N', 'T', 3, 7, 1, -0.7, 1.0},
      {'T', 'N', 9, 2, 5, 1.0, 1.0},    {'T', 'T', 4, 10, 8, 2.5, 1.0, 0},
      {'N', 'T', 1, 1, 2, 0.5, 1.0},    {'T', 'N', 6, 6, 1, 1.0, 1.0},
  };
  for (const gemm_case& f : small) {
    SCOPED_TRACE(kobj_path_test::describe(f));
    const kobj_path_test::problem p(f);
    abuf c(p.c_size(), f.c_phase);
    p.reset(c);
    std::vector<double> want = p.c0;
    auto oa = [&](int64_t i, int64_t l) { return p.an ? p.a[i + l * p.lda] : p.a[l + i * p.lda]; };
    auto ob = [&](int64_t l, int64_t j) { return p.bn ? p.b[l + j * p.ldb] : p.b[j + l * p.ldb]; };
    for (int64_t j = 0; j < f.n; ++j)
      for (int64_t i = 0; i < f.m; ++i) {
        double& w = want[i + j * p.ldc];
        w = f.alpha == 1.0 ? qvn::ref::smallk_unit(w, f.k, i, j, oa, ob)
            : f.k == 1     ? qvn::ref::smallk_general_k1(w, f.alpha, i, j, oa, ob)
                           : qvn::ref::smallk_general(w, f.alpha, f.k, i, j, oa, ob);
      }
    variant(p, c.p);
    EXPECT_TRUE(same_bits(c.p, want.data(), p.c_size()));
    kobj_path_test::expect_long_double(p, c.p);
  }
}

}  // namespace

}  // namespace test_dgemm_mc3
