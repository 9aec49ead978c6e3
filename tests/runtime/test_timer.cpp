// The time-stamp-counter clock, its calibration fallbacks and the brand
// string's frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/cpu.h"
#include "runtime/platform/platform.h"
#include "support/fake_cpu.h"

namespace test_timer {

namespace {

struct brand_case {
  const char* tail;  // characters 32-47 of the brand string
  int64_t mhz;
};

const brand_case k_brands[] = {
    {"CPU @ 2.60GHz", 2600},   {"CPU @ 3.40GHz", 3400},   {"      2600MHz", 2600},
    {"      2600GHz", 2600},   {"CPU @ 1.50MHz", 1},      {"CPU @ 1.00THz", 1000000},
    {"Hz? @ 2.60GHz", 2600},   {"no frequency", 0},       {"", 0},
    {"2.6GHz", 0},  // unit before position 4
    {"         9.99GHz", 9990},   // unit at position 13, the last one there is room for
    {"CPU @ /.00GHz", -1000},     // not a digit: used as one, the caller rejects <= 0
};

TEST(BrandFrequency, UnitAndDigitsBeforeIt) {
  for (const brand_case& c : k_brands) {
    char tail[16];
    std::memset(tail, 0, sizeof tail);
    std::memcpy(tail, c.tail, strnlen(c.tail, 16));
    EXPECT_EQ(qvn::cpu_brand_mhz(tail), c.mhz) << '"' << c.tail << '"';
  }
}

TEST(BrandFrequency, ProcessorFrequencyFromTheBrandString) {
  qvn_test::fake_cpu c = qvn_test::fake_orvex(qvn_test::orvex_level::avx2);
  qvn_test::fake_set_brand_tail(&c, "CPU @ 2.60GHz");
  auto r = qvn_test::run_on_cpu(&c, [] { std::printf("%.6f", qvn::cpu_frequency_ghz_get()); });
  EXPECT_EQ(r.out, "2.600000");
}

TEST(BrandFrequency, WithoutBrandTheCoreClockIsMeasured) {
  // No extended leaves at all: the frequency comes from the busy loop timed
  // with the calibrated clock.
  qvn_test::fake_cpu c = qvn_test::fake_orvex(qvn_test::orvex_level::avx2);
  c.max_ext_leaf = 0x80000001u;
  auto r = qvn_test::run_on_cpu(&c, [] {
    const double ghz = qvn::cpu_frequency_ghz_get();
    std::printf("%d", std::isfinite(ghz) && ghz > 0.05 && ghz < 100 ? 1 : 0);
  });
  EXPECT_EQ(r.out, "1");
}

TEST(TscCalibration, FallbacksInOrder) {
  qvn_test::fake_cpu branded = qvn_test::fake_orvex(qvn_test::orvex_level::avx2);
  qvn_test::fake_set_brand_tail(&branded, "CPU @ 2.60GHz");
  qvn_test::fake_cpu unbranded = qvn_test::fake_orvex(qvn_test::orvex_level::avx2);
  qvn_test::fake_cpu_install(branded);
  // A usable performance counter: 3e8 counter ticks in 0.1 s is 3 GHz.
  EXPECT_DOUBLE_EQ(qvn::tsc_ghz_from_window(1000, 1000 + 300000000, 1000000, 10000000, 0.1), 3.0);
  // Counter without progress, zero frequency, or a counter that stands
  // still: the brand string.
  EXPECT_DOUBLE_EQ(qvn::tsc_ghz_from_window(0, 300000000, 0, 10000000, 0.1), 2.6);
  EXPECT_DOUBLE_EQ(qvn::tsc_ghz_from_window(0, 300000000, 1000000, 0, 0.1), 2.6);
  EXPECT_DOUBLE_EQ(qvn::tsc_ghz_from_window(5, 5, 1000000, 10000000, 0.1), 2.6);
  // Neither: the monotonic clock measures the counter, without recursing
  // into a clock that is not calibrated yet.
  qvn_test::fake_cpu_install(unbranded);
  EXPECT_DOUBLE_EQ(qvn::tsc_ghz_from_window(0, 200000000, 0, 0, 0.1), 2.0);
  // Not even the counter moves: any positive rate keeps readings finite.
  EXPECT_GT(qvn::tsc_ghz_from_window(7, 7, 0, 0, 0.1), 0.0);
  qvn_test::fake_cpu_remove();
}

TEST(Timer, FirstReadingCalibratesOnceThenReadingsAreCheap) {
  auto r = qvn_test::run_on_cpu(nullptr, [] {
    const double m0 = qvn::plat_monotonic_seconds();
    const double t0 = qvn::timer_seconds();
    const double m1 = qvn::plat_monotonic_seconds();
    const double t1 = qvn::timer_seconds();
    qvn::plat_sleep_ms(20);
    const double t2 = qvn::timer_seconds();
    const double m2 = qvn::plat_monotonic_seconds();
    // The first call waits about 100 ms; the second does not.
    std::printf("%d %d %d ", m1 - m0 >= 0.099, m2 - m1 < 0.5, t1 >= t0);
    // 20 ms of sleep reads as 20 ms, give or take scheduling.
    std::printf("%d", t2 - t1 > 0.015 && t2 - t1 < 0.5);
  });
  EXPECT_EQ(r.out, "1 1 1 1");
}

}  // namespace

}  // namespace test_timer
