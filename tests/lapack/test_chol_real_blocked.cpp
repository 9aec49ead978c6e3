// The real Cholesky factorisation above the kernels: SPOTF2's checks and
// routing, the host front's choice by order, the recursive blocked core
// (block walk, progress steps, failing pivots, stop requests, accuracy) and
// the offload front's host paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "lapack/chol/chol.h"
#include "lapack/lu/lu.h"
#include "offload/offload.h"
#include "support/child.h"
#include "support/sanitized.h"
#include "support/progress_route.h"

namespace test_chol_real_blocked {

using namespace qvn;

namespace {

uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }

std::vector<float> spd(int64_t n, uint32_t seed) {
  std::vector<float> m(n * n);
  for (auto& v : m) v = static_cast<float>((next(seed) >> 8) * 0x1p-24 - 0.5);
  std::vector<float> a(n * n);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i <= j; ++i) {
      double s = i == j ? 0.25 * n : 0.0;
      for (int64_t k = 0; k < n; ++k) s += (double)m[i + k * n] * m[j + k * n];
      a[i + j * n] = a[j + i * n] = static_cast<float>(s);
    }
  return a;
}

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return std::memcmp(x.data(), y.data(), 4 * x.size()) == 0;
}

// Progress steps seen by the hook while a `hooked` is alive, and the step
// at which it asks to stop. The process-wide slot keeps its first callback,
// so the recorder is installed once and switched on and off.
std::vector<int32_t> g_steps;
int32_t g_stop_at = -1;
bool g_active = false;
int32_t record(const int32_t* thread, const int32_t* step, const char* name, int64_t len) {
  if (!g_active) return 0;
  EXPECT_EQ(*thread, 0);
  EXPECT_EQ(std::string(name, len), "SPOTRF");
  g_steps.push_back(*step);
  return *step == g_stop_at;
}

struct hooked {
  hooked(int32_t stop_at = -1) {
    g_steps.clear();
    g_stop_at = stop_at;
    g_active = true;
    qvn_test::progress_route(record);
  }
  ~hooked() { g_active = false; }
};

// The front sends each order to its kernel family: bit-identical results
// to calling that family's dispatcher, and progress reports only from the
// blocked core.
TEST(CholRealBlocked, FrontChoosesByOrder) {
  struct route {
    int64_t n;
    spotrf_small_fn* upper;  // the dispatcher expected for "U" (null: the core)
    spotrf_small_fn* lower;
    std::vector<int32_t> steps;
  };
  const route routes[] = {
      {16, spotrf_small_dispatch, spotrf_small_dispatch, {}},
      {17, spotf2_upper_dispatch, spotf2_lower_dispatch, {}},
      {127, spotf2_upper_dispatch, spotf2_lower_dispatch, {}},
      {128, spotf2_upper_dispatch, spotf2_lower_dispatch, {128}},
  };
  for (const route& r : routes)
    for (const char* uplo : {"U", "l"}) {
      hooked h;
      std::vector<float> a = spd(r.n, 11), want = a;
      int64_t info = -5, winfo = 0;
      spotrf_front(uplo, &r.n, a.data(), &r.n, &info, 1);
      (uplo[0] == 'U' ? r.upper : r.lower)(uplo, &r.n, want.data(), &r.n, &winfo, 1);
      EXPECT_EQ(info, 0);
      EXPECT_TRUE(same_bits(a, want)) << r.n << uplo;
      EXPECT_EQ(g_steps, r.steps) << r.n;
      // SPOTF2 routes the same way.
      std::vector<float> b = spd(r.n, 11);
      SPOTF2(uplo, &r.n, b.data(), &r.n, &info, 1);
      EXPECT_TRUE(same_bits(b, want)) << r.n << uplo;
    }
  const int64_t zero = 0;
  int64_t info = 7;
  spotrf_front("U", &zero, nullptr, &zero, &info, 1);
  EXPECT_EQ(info, 0);
}

// ||A - X**T X|| / (||A|| n eps) in long double through the blocked core.
TEST(CholRealBlocked, BlockedFactorReproducesTheMatrix) {
  for (int64_t n : {129, 300})
    for (bool upper : {true, false}) {
      hooked h;
      const std::vector<float> a0 = spd(n, 3);
      std::vector<float> a = a0;
      int64_t info = -1;
      spotrf_front(upper ? "U" : "L", &n, a.data(), &n, &info, 1);
      ASSERT_EQ(info, 0);
      // Leaves of 24 columns, the last one narrower.
      std::vector<int32_t> steps;
      for (int64_t j = 24; j < n; j += 24) steps.push_back(static_cast<int32_t>(j));
      steps.push_back(static_cast<int32_t>(n));
      EXPECT_EQ(g_steps, steps);
      auto x = [&](int64_t k, int64_t j) -> long double {
        return k > j ? 0.0L : (upper ? a[k + j * n] : a[j + k * n]);
      };
      long double err = 0, nrm = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i <= j; ++i) {
          if (!qvn_test::check_entry(i, j, n, n, n * n * n / 6)) continue;
          long double s = 0;
          for (int64_t k = 0; k <= i; ++k) s += x(k, i) * x(k, j);
          err = std::fmax(err, std::fabs(s - a0[i + j * n]));
          nrm = std::fmax(nrm, std::fabs((long double)a0[i + j * n]));
        }
      EXPECT_LT(err / (nrm * n * 0x1p-24L), 2.0L) << n;
      // The other triangle is neither read nor written.
      const int64_t other = upper ? n - 1 : (n - 1) * n;
      EXPECT_EQ(a[other], a0[other]);
    }
}

// A failing leading minor of order 30 (n = 300, upper, blocks of 24): the
// second block fails at its sixth column; rows 1 to 24 are final, rows 25
// on are untouched from column 49; the leaves up to the failure report.
TEST(CholRealBlocked, FailingPivotStopsTheWalk) {
  const int64_t n = 300;
  std::vector<float> a0 = spd(n, 8);
  a0[29 + 29 * n] = -1.0f;
  for (bool upper : {true, false}) {
    hooked h;
    std::vector<float> a = a0;
    int64_t info = 0;
    spotrf_front(upper ? "U" : "L", &n, a.data(), &n, &info, 1);
    EXPECT_EQ(info, 30);
    EXPECT_EQ(g_steps, (std::vector<int32_t>{24, 48}));
    // Reference for the first block row: the same matrix factored to 24.
    std::vector<float> good = a0;
    good[29 + 29 * n] = a0[29 + 29 * n] + 1e6f;
    int64_t ginfo = 0;
    spotrf_front(upper ? "U" : "L", &n, good.data(), &n, &ginfo, 1);
    for (int64_t i = 0; i < 24; ++i)
      for (int64_t j = i; j < n; ++j) {
        const int64_t at = upper ? i + j * n : j + i * n;
        ASSERT_EQ(a[at], good[at]) << i << " " << j;
      }
    for (int64_t i = 24; i < n; ++i)
      for (int64_t j = std::max<int64_t>(i, 48); j < n; ++j) {
        const int64_t at = upper ? i + j * n : j + i * n;
        ASSERT_EQ(a[at], a0[at]) << i << " " << j;
      }
  }
}

// A stop request after the second leaf: INFO = -1002, nothing further done.
TEST(CholRealBlocked, ProgressHookStopsTheFactorisation) {
  const int64_t n = 200;
  hooked h(48);
  const std::vector<float> a0 = spd(n, 4);
  std::vector<float> a = a0;
  int64_t info = 0;
  EXPECT_EQ(spotrf_recursive_front("L", &n, a.data(), &n, &info, 1), 1);
  EXPECT_EQ(info, -1002);
  EXPECT_EQ(g_steps, (std::vector<int32_t>{24, 48}));
  EXPECT_EQ(a[150 + 100 * n], a0[150 + 100 * n]);
  EXPECT_EQ(a[150 + 30 * n], a0[150 + 30 * n]);  // the panel solve of block 2 was not run
}

TEST(CholRealBlocked, Spotf2ChecksItsArguments) {
  struct bad {
    const char* uplo;
    int64_t n, lda, info;
  };
  const bad cases[] = {{"X", 2, 2, -1}, {"U", -1, 1, -2}, {"L", 3, 2, -4}, {"u", 0, 0, -4}};
  for (const bad& c : cases) {
    const auto run = qvn_test::run_in_child([&] {
      float a[9] = {4, 0, 0, 0, 4, 0, 0, 0, 4};
      int64_t info = 0;
      SPOTF2(c.uplo, &c.n, a, &c.lda, &info, 1);
      std::printf("info=%lld a=%g", static_cast<long long>(info), a[0]);
    });
    char want[160];
    std::snprintf(want, sizeof want,
                  "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to SPOTF2.\ninfo=%lld a=4",
                  static_cast<long long>(-c.info), static_cast<long long>(c.info));
    EXPECT_EQ(run.out, want);
  }
  const int64_t zero = 0, one = 1;
  int64_t info = 5;
  SPOTF2("l", &zero, nullptr, &one, &info, 1);
  EXPECT_EQ(info, 0);
  float m[9] = {1, 2, 3, 2, 1, 4, 3, 4, 1};  // the second leading minor is -3
  const int64_t three = 3;
  SPOTF2("U", &three, m, &three, &info, 1);
  EXPECT_EQ(info, 2);
}

// The offload front runs on the host when offload is off (status 3) or the
// order is below 6144 (status 1). With offload enabled, a stale status from
// an earlier call and a busy offload lock still give a computed result.
TEST(CholRealBlocked, OffloadFrontHostPaths) {
  const auto off = qvn_test::run_in_child([] {
    const int64_t n = 40;
    std::vector<float> a = spd(n, 2), b = a;
    int64_t i1 = -5, i2 = -5;
    spotrf_offload_front("L", &n, a.data(), &n, &i1);
    const int32_t st = ao_thread_status_get();
    spotrf_front("L", &n, b.data(), &n, &i2, 1);
    std::printf("%d %lld %d", st, static_cast<long long>(i1), same_bits(a, b) ? 1 : 0);
  });
  EXPECT_EQ(off.out, "3 0 1");
  const auto small = qvn_test::run_in_child(
      [] {
        const int64_t n = 6143;
        // The first leaf fails at once: only its 32 columns are touched.
        float* a = static_cast<float*>(std::calloc(static_cast<size_t>(n) * 40, sizeof(float)));
        a[0] = -1.0f;
        int64_t info = -5;
        spotrf_offload_front("U", &n, a, &n, &info);
        std::printf("%d %lld", ao_thread_status_get(), static_cast<long long>(info));
        std::free(a);
      },
      {{"QVN_TKR_ENABLE", "1"}});
  EXPECT_EQ(small.out, "1 1");
  const auto busy = qvn_test::run_in_child(
      [] {
        const int64_t n = 6144;
        float* a = static_cast<float*>(std::calloc(static_cast<size_t>(n) * 40, sizeof(float)));
        a[0] = -1.0f;  // the first leaf fails at once: only its 32 columns are touched
        std::thread holder([] { ao_lock_enter(); });
        holder.join();  // the lock stays with the finished thread
        ao_thread_status_set(ao_status_failed);  // left over from a stopped run
        int64_t info = -5;
        spotrf_offload_front("L", &n, a, &n, &info);
        std::printf("%d %lld", ao_thread_status_get(), static_cast<long long>(info));
        std::free(a);
      },
      {{"QVN_TKR_ENABLE", "1"}});
  EXPECT_EQ(busy.out, "2 1");
}

}  // namespace

}  // namespace test_chol_real_blocked
