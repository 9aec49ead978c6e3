// A cheap wall clock from the time-stamp counter, and the processor
// frequency for the verbose header.
//
// The counter's rate is calibrated once against the performance counter.
// When that is unusable the brand string's frequency stands in, and when the
// brand string names none the counter is measured against the monotonic
// clock; the busy-loop measurement cannot serve here, since it times itself
// with the very clock being calibrated.
#include "runtime/cpu.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

std::atomic<double> g_tsc_ghz{-1.0};

double read_counter() { return static_cast<double>(plat_rdtsc_serialized()); }

// Characters 32 to 47 of the brand string, or zeros.
void brand_tail(char out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = 0;
  cpuid_regs r;
  plat_cpuid(0x80000000u, 0, &r);
  if (r.eax < 0x80000004u) return;
  plat_cpuid(0x80000004u, 0, &r);
  const uint32_t regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
  for (int i = 0; i < 16; ++i) out[i] = static_cast<char>((regs[i / 4] >> (8 * (i % 4))) & 0xFF);
}

double brand_ghz() {
  char tail[16];
  brand_tail(tail);
  const int64_t mhz = cpu_brand_mhz(tail);
  return mhz > 0 ? static_cast<double>(mhz) * 0.001 : 0.0;
}

double calibrate() {
  int64_t f = 0, q0 = 0, q1 = 0;
  const bool perf_ok = plat_perf_frequency(&f) && plat_perf_counter(&q0);
  const double m0 = plat_monotonic_seconds();
  const uint64_t t0 = plat_rdtsc_serialized();
  // Wait a tenth of a second of the C runtime's clock; the monotonic clock
  // bounds the wait should that clock not advance.
  const long c0 = plat_clock();
  const long ticks = plat_clocks_per_sec() / 10 > 0 ? plat_clocks_per_sec() / 10 : 1;
  while (plat_clock() - c0 < ticks && plat_monotonic_seconds() - m0 < 0.5) {
  }
  const bool perf_ok1 = perf_ok && plat_perf_counter(&q1);
  const uint64_t t1 = plat_rdtsc_serialized();
  const double m1 = plat_monotonic_seconds();
  return tsc_ghz_from_window(t0, t1, perf_ok1 ? q1 - q0 : 0, f, m1 - m0);
}

}  // namespace

int64_t cpu_brand_mhz(const char tail[16]) {
  if (tail[0] == 0) return 0;
  for (int p = 4; p <= 13; ++p) {
    const char u = tail[p];
    if ((u != 'M' && u != 'G' && u != 'T') || tail[p + 1] != 'H' || tail[p + 2] != 'z') continue;
    const int64_t mult = u == 'M' ? 1 : u == 'G' ? 1000 : 1000000;
    auto digit = [&](int i) { return static_cast<int64_t>(tail[i] - '0'); };
    if (tail[p - 3] == '.')
      return digit(p - 4) * mult + digit(p - 2) * (mult / 10) + digit(p - 1) * (mult / 100);
    return digit(p - 4) * 1000 + digit(p - 3) * 100 + digit(p - 2) * 10 + digit(p - 1);
  }
  return 0;
}

double tsc_ghz_from_window(uint64_t t0, uint64_t t1, int64_t perf_ticks, int64_t perf_frequency,
                           double monotonic_seconds) {
  const double dq = static_cast<double>(perf_ticks);
  if (dq >= 1e-4 && perf_frequency != 0 && t1 != t0)
    return static_cast<double>(t1 - t0) / (dq / static_cast<double>(perf_frequency)) * 1e-9;
  const double ghz = brand_ghz();
  if (ghz > 0) return ghz;
  if (t1 != t0 && monotonic_seconds > 0) return static_cast<double>(t1 - t0) / monotonic_seconds * 1e-9;
  // A counter that does not move gives no time at all; any positive rate
  // keeps the readings finite.
  return 1.0;
}

double timer_seconds() {
  double ghz = g_tsc_ghz.load(std::memory_order_relaxed);
  if (ghz == -1.0) {
    ghz = calibrate();
    g_tsc_ghz.store(ghz, std::memory_order_relaxed);
  }
  return read_counter() / (ghz * 1e9);
}

// A chain of one million dependent decrements: about one million core
// cycles whatever the counter's rate. The asm keeps the compiler from
// folding the chain.
void calibration_spin() {
  cpuid_regs r;
  plat_cpuid(0, 0, &r);
  uint64_t x = 1000000;
  for (int pass = 0; pass < 1000; ++pass) {
    for (int i = 0; i < 1000; i += 10) {
      __asm__ __volatile__(
          "dec %0\n\tdec %0\n\tdec %0\n\tdec %0\n\tdec %0\n\t"
          "dec %0\n\tdec %0\n\tdec %0\n\tdec %0\n\tdec %0"
          : "+r"(x));
    }
  }
}

double tsc_frequency_calibrate() {
  // A clock that runs backwards three times in a row is not worth waiting
  // for: give up after a few rounds rather than spin for ever.
  for (int round = 0; round < 16; ++round) {
    double smallest = 0;
    bool negative = false;
    for (int i = 0; i < 3; ++i) {
      const double s = timer_seconds();
      calibration_spin();
      const double d = timer_seconds() - s;
      if (d < 0) negative = true;
      if (i == 0 || d < smallest) smallest = d;
    }
    if (negative) continue;
    return smallest > 0 ? (1000000.0 / smallest) * 1e-9 : 0.0;
  }
  return 0.0;
}

double cpu_frequency_ghz_get() {
  const double ghz = brand_ghz();
  return ghz > 0 ? ghz : tsc_frequency_calibrate();
}

}  // namespace qvn
