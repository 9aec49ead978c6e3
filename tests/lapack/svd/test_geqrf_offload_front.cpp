// The QR front with automatic offload: the thread status it records when
// offload is off (3), below the offload size (1), and at 8192 with no
// coprocessor (a query: the session is refused and the host answers, 2),
// also after a stale -1 or -2 was left on the thread by an earlier call.
// Its own program: the offload switch is read once per process, so no test
// here may call the front in the parent process.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "lapack/svd/gesvd.h"
#include "offload/offload.h"
#include "support/child.h"

namespace test_geqrf_offload_front {

namespace {

using qvn_test::run_in_child;

TEST(GeqrOffloadFront, ThreadStatus) {
  auto off = run_in_child([] {
    int64_t m = 30, n = 30, lw = 30 * 64, info = -5;
    std::vector<float> a(900), tau(30), work(30 * 64);
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(i % 7) + 1.0f;
    qvn::ao_thread_status_set(qvn::ao_status_failed);
    qvn::sgeqrf_offload_front(&m, &n, a.data(), &m, tau.data(), work.data(), &lw, &info);
    std::printf("%d %d %d\n", qvn::ao_thread_status_get(), static_cast<int>(info),
                tau[0] != 0.0f ? 1 : 0);
  });
  EXPECT_EQ(off.out, "3 0 1\n");
  auto on = run_in_child(
      [] {
        double a = 0, tau = 0, w = 0;
        int64_t info = 0;
        const int64_t big = 8192, small = 8191, ask = -1;
        qvn::dgeqrf_offload_front(&small, &big, &a, &big, &tau, &w, &ask, &info);
        std::printf("%d %d\n", qvn::ao_thread_status_get(), static_cast<int>(info));
        for (int32_t stale : {-1, -2}) {
          qvn::ao_thread_status_set(stale);
          w = 0;
          qvn::dgeqrf_offload_front(&big, &big, &a, &big, &tau, &w, &ask, &info);
          std::printf("%d %d %d\n", qvn::ao_thread_status_get(), static_cast<int>(info),
                      w >= 8192.0 ? 1 : 0);
        }
      },
      {{"QVN_TKR_ENABLE", "1"}});
  EXPECT_EQ(on.out, "1 0\n2 0 1\n2 0 1\n");
}

}  // namespace

}  // namespace test_geqrf_offload_front
