// The complex Cholesky factorisation above the kernels: CPOTF2's checks and
// routing, the host front's choice by order, the recursive blocked core
// (block walk, progress steps, failing pivots, stop requests, accuracy) and
// the offload step's host paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "chol_cplx_util.h"
#include "lapack/chol/cchol.h"
#include "lapack/lu/lu.h"
#include "offload/offload.h"
#include "support/child.h"
#include "support/progress_route.h"

namespace test_chol_cplx_blocked {

using namespace qvn;
using chol_cplx_test::hpd;

namespace {

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), 4 * x.size()) == 0;
}

// Progress steps seen by the hook while a `hooked` is alive, and the step at
// which it asks to stop. The process-wide slot keeps its first callback, so
// the recorder is installed once and switched on and off.
std::vector<int32_t> g_steps;
int32_t g_stop_at = -1;
bool g_active = false;
int32_t record(const int32_t* thread, const int32_t* step, const char* name, int64_t len) {
  if (!g_active) return 0;
  EXPECT_EQ(*thread, 0);
  EXPECT_EQ(std::string(name, len), "CPOTRF");
  g_steps.push_back(*step);
  return *step == g_stop_at;
}

struct hooked {
  explicit hooked(int32_t stop_at = -1) {
    g_steps.clear();
    g_stop_at = stop_at;
    g_active = true;
    qvn_test::progress_route(record);
  }
  ~hooked() { g_active = false; }
};

std::vector<int32_t> leaf_steps(int64_t n) {
  if (n <= 128) return {static_cast<int32_t>(n)};
  std::vector<int32_t> steps;
  for (int64_t j = 24; j < n; j += 24) steps.push_back(static_cast<int32_t>(j));
  steps.push_back(static_cast<int32_t>(n));
  return steps;
}

// The front sends each order to its kernel family: bit-identical results to
// calling that family's dispatcher, progress reports only from the blocked
// core, and CPOTF2 routes the same way.
TEST(CholCplxBlocked, FrontChoosesByOrder) {
  struct route {
    int64_t n;
    cpotrf_small_fn* upper;  // the dispatcher expected for "U"
    cpotrf_small_fn* lower;
    std::vector<int32_t> steps;
  };
  const route routes[] = {
      {1, cpotrf_small_dispatch, cpotrf_small_dispatch, {}},
      {16, cpotrf_small_dispatch, cpotrf_small_dispatch, {}},
      {17, cpotf2_upper_dispatch, cpotf2_lower_dispatch, {}},
      {127, cpotf2_upper_dispatch, cpotf2_lower_dispatch, {}},
      {128, cpotf2_upper_dispatch, cpotf2_lower_dispatch, {128}},
  };
  for (const route& r : routes)
    for (const char* uplo : {"U", "l"}) {
      hooked h;
      std::vector<float> a = hpd(r.n, r.n, 11), want = a, b = a;
      int64_t info = -5, winfo = 0;
      cpotrf_front(uplo, &r.n, a.data(), &r.n, &info, 1);
      (uplo[0] == 'U' ? r.upper : r.lower)(uplo, &r.n, want.data(), &r.n, &winfo, 1);
      EXPECT_EQ(info, 0);
      EXPECT_TRUE(same_bits(a, want)) << r.n << uplo;
      EXPECT_EQ(g_steps, r.steps) << r.n;
      CPOTF2(uplo, &r.n, b.data(), &r.n, &info, 1);
      EXPECT_EQ(info, 0);
      EXPECT_TRUE(same_bits(b, want)) << r.n << uplo;
    }
  const int64_t zero = 0, minus = -3;
  int64_t info = 7;
  cpotrf_front("U", &zero, nullptr, &zero, &info, 1);
  EXPECT_EQ(info, 0);
  info = 7;
  cpotrf_front("U", &minus, nullptr, &zero, &info, 1);  // a negative order reaches nothing
  EXPECT_EQ(info, 0);
  info = 7;
  EXPECT_EQ(cpotrf_recursive_entry("L", &zero, nullptr, &zero, &info), 0);
  EXPECT_EQ(info, 0);
}

// ||X**H X - A|| / (||A|| n eps) in long double around every crossover, both
// triangles (upper spelled "u"), a padded leading dimension and a diagonal
// whose imaginary parts must be ignored; only the selected triangle is
// written, every diagonal ends with imaginary part +0, and the blocked
// orders report one step per leaf.
TEST(CholCplxBlocked, FactorReproducesTheMatrix) {
  for (int64_t n : {1, 2, 8, 15, 16, 17, 63, 127, 128, 129, 300}) {
    const int64_t lda = n + 3;
    const std::vector<float> a0 = hpd(n, lda, 3 + static_cast<uint32_t>(n), 5.5f);
    for (bool upper : {true, false}) {
      hooked h;
      std::vector<float> a = a0;
      int64_t info = -1;
      cpotrf_front(upper ? "u" : "L", &n, a.data(), &lda, &info, 1);
      ASSERT_EQ(info, 0) << n;
      EXPECT_LT(chol_cplx_test::residual(a, a0, n, lda, upper), 4.0L) << n << upper;
      EXPECT_TRUE(chol_cplx_test::outside_untouched(a, a0, n, lda, upper)) << n << upper;
      for (int64_t j = 0; j < n; ++j) {
        const float im = a[2 * (j + j * lda) + 1];
        ASSERT_TRUE(im == 0.0f && !std::signbit(im)) << n << " " << j;
      }
      EXPECT_EQ(g_steps, n >= 128 ? leaf_steps(n) : std::vector<int32_t>{}) << n;
    }
  }
}

// A failing leading minor of order 30 (n = 300, blocks of 24): the second
// block fails at its sixth column; the first block row (column) is final,
// the rest is untouched from column (row) 49 on; the two leaves up to the
// failure report. A NaN on the diagonal fails the same way.
TEST(CholCplxBlocked, FailingPivotStopsTheWalk) {
  const int64_t n = 300;
  const std::vector<float> good0 = hpd(n, n, 8);
  for (float bad : {-1.0f, NAN})
    for (bool upper : {true, false}) {
      hooked h;
      std::vector<float> a0 = good0;
      a0[2 * (29 + 29 * n)] = bad;
      std::vector<float> a = a0, good = good0;
      int64_t info = 0, ginfo = 0;
      cpotrf_front(upper ? "U" : "L", &n, a.data(), &n, &info, 1);
      EXPECT_EQ(info, 30);
      EXPECT_EQ(g_steps, (std::vector<int32_t>{24, 48}));
      g_active = false;
      cpotrf_front(upper ? "U" : "L", &n, good.data(), &n, &ginfo, 1);
      auto at = [&](int64_t i, int64_t j) { return 2 * (upper ? i + j * n : j + i * n); };
      for (int64_t i = 0; i < 24; ++i)
        for (int64_t j = i; j < n; ++j)
          ASSERT_EQ(std::memcmp(&a[at(i, j)], &good[at(i, j)], 8), 0) << i << " " << j;
      for (int64_t i = 24; i < n; ++i)
        for (int64_t j = std::max<int64_t>(i, 48); j < n; ++j)
          ASSERT_EQ(std::memcmp(&a[at(i, j)], &a0[at(i, j)], 8), 0) << i << " " << j;
      EXPECT_EQ(a[at(29, 29) + 1], 0.0f);
      EXPECT_TRUE(chol_cplx_test::outside_untouched(a, a0, n, n, upper));
    }
}

// A stop request after the first leaf of a blocked call: INFO = -1002, only
// the first diagonal block factored, its block column not updated, no later
// block run; a failing column already stored is overwritten.
TEST(CholCplxBlocked, ProgressHookStopsTheFactorisation) {
  const int64_t n = 200;
  const std::vector<float> a0 = hpd(n, n, 4);
  {
    hooked h(24);
    std::vector<float> a = a0;
    int64_t info = 0;
    EXPECT_EQ(cpotrf_recursive_front("L", &n, a.data(), &n, &info, 1), 1);
    EXPECT_EQ(info, -1002);
    EXPECT_EQ(g_steps, (std::vector<int32_t>{24}));
    EXPECT_NE(a[0], a0[0]);
    for (int64_t i : {24, 150})
      for (int64_t j : {0, 23, 30, 100}) EXPECT_EQ(a[2 * (i + j * n)], a0[2 * (i + j * n)]);
  }
  {
    hooked h(48);
    std::vector<float> a = a0;
    a[2 * (40 + 40 * n)] = -2.0f;  // the second leaf fails and then asks to stop
    int64_t info = 0;
    EXPECT_EQ(cpotrf_recursive_entry("U", &n, a.data(), &n, &info), -1002);
    EXPECT_EQ(info, -1002);
    EXPECT_EQ(g_steps, (std::vector<int32_t>{24, 48}));
  }
}

TEST(CholCplxBlocked, Cpotf2ChecksItsArguments) {
  struct bad {
    const char* uplo;
    int64_t n, lda, info;
  };
  const bad cases[] = {{"X", 2, 2, -1}, {"U", -1, 1, -2}, {"L", 3, 2, -4}, {"u", 0, 0, -4}};
  for (const bad& c : cases) {
    const auto run = qvn_test::run_in_child([&] {
      float a[18] = {4, 1};
      int64_t info = 0;
      CPOTF2(c.uplo, &c.n, a, &c.lda, &info, 1);
      std::printf("info=%lld a=%g,%g", static_cast<long long>(info), a[0], a[1]);
    });
    char want[160];
    std::snprintf(want, sizeof want,
                  "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to CPOTF2.\n"
                  "info=%lld a=4,1",
                  static_cast<long long>(-c.info), static_cast<long long>(c.info));
    EXPECT_EQ(run.out, want);
  }
  const int64_t zero = 0, one = 1, two = 2;
  int64_t info = 5;
  CPOTF2("l", &zero, nullptr, &one, &info, 1);
  EXPECT_EQ(info, 0);
  // Lower, a(1,1) = 4, a(2,1) = 2, a(2,2) = 1: L(2,1) = 1, then pivot 0.
  float m[8] = {4, 9, 2, 0, 99, 99, 1, 3};
  CPOTF2("L", &two, m, &two, &info, 1);
  EXPECT_EQ(info, 2);
  const float want[8] = {2, 0, 1, 0, 99, 99, 0, 0};
  EXPECT_EQ(std::memcmp(m, want, sizeof m), 0);
}

// (The offload setting is read once per process, so the offload step runs
// only in children here.)
// The offload step runs on the host when offload is off (status 3) or the
// order is below 6144 (status 1). With offload enabled, a stale status from
// an earlier call and a busy offload lock still give a computed result.
TEST(CholCplxBlocked, OffloadStepHostPaths) {
  const auto off = qvn_test::run_in_child([] {
    const int64_t n = 40;
    std::vector<float> a = hpd(n, n, 2), b = a;
    int64_t i1 = -5, i2 = -5;
    cpotrf_offload("L", &n, a.data(), &n, &i1, 1);
    const int32_t st = ao_thread_status_get();
    cpotrf_front("L", &n, b.data(), &n, &i2, 1);
    std::printf("%d %lld %d", st, static_cast<long long>(i1), same_bits(a, b) ? 1 : 0);
  });
  EXPECT_EQ(off.out, "3 0 1");
  // Large orders: the first leaf fails at once, so only its columns are read.
  const auto small = qvn_test::run_in_child(
      [] {
        const int64_t n = 6143;
        float* a = static_cast<float*>(std::calloc(static_cast<size_t>(n) * 40, 2 * sizeof(float)));
        a[0] = -1.0f;
        int64_t info = -5;
        cpotrf_offload("U", &n, a, &n, &info, 1);
        std::printf("%d %lld", ao_thread_status_get(), static_cast<long long>(info));
        std::free(a);
      },
      {{"QVN_TKR_ENABLE", "1"}});
  EXPECT_EQ(small.out, "1 1");
  const auto busy = qvn_test::run_in_child(
      [] {
        const int64_t n = 6144;
        float* a = static_cast<float*>(std::calloc(static_cast<size_t>(n) * 40, 2 * sizeof(float)));
        a[0] = -1.0f;
        std::thread holder([] { ao_lock_enter(); });
        holder.join();  // the lock stays with the finished thread
        ao_thread_status_set(ao_status_failed);  // left over from a stopped run
        int64_t info = -5;
        cpotrf_offload("L", &n, a, &n, &info, 1);
        std::printf("%d %lld", ao_thread_status_get(), static_cast<long long>(info));
        std::free(a);
      },
      {{"QVN_TKR_ENABLE", "1"}});
  EXPECT_EQ(busy.out, "2 1");
}

}  // namespace

}  // namespace test_chol_cplx_blocked
