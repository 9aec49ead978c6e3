// Times the packed DGEMM micro-kernels of the avx2, avx512 and avx512_tkr
// kernel sets on packed panels that stay in the second-level cache (the
// blocked drivers' working set), beside the measured fused multiply-add peak
// of the core for 4-lane and 8-lane vectors. Reports flop per core cycle
// (user-mode cycles from the performance counters, or a clock measured with
// a chain of dependent adds).
//
//   qvn_bench_dgemm_ukr [--k K] [--reps N]
//
// Pin it to one core (taskset -c N). Not a test: nothing is asserted.
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/d/kset/dl3_kset.h"
#include "cycles_counter.h"

namespace {

using qvn_bench::cycles_counter;

double clock_hz() {
  double best = 0.0;
  for (int t = 0; t < 5; ++t) {
    uint64_t x = 0;
    const int64_t iters = 2000000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < iters; ++i)
      __asm__ volatile(".rept 100\n\tadd $1, %0\n\t.endr" : "+r"(x));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double hz = 100.0 * static_cast<double>(iters) / s;
    if (hz > best) best = hz;
  }
  return best;
}

// Twelve independent chains of vector multiply-adds: the core's throughput.
#define QVN_PEAK_BODY(reg)                                                                     \
  __asm__ volatile(                                                                            \
      ".rept 50\n\t"                                                                           \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "3\n\t"                                                                                  \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "4\n\t"                                                                                  \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "5\n\t"                                                                                  \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "6\n\t"                                                                                  \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "7\n\t"                                                                                  \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "8\n\t"                                                                                  \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "9\n\t"                                                                                  \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "10\n\t"                                                                                 \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "11\n\t"                                                                                 \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "12\n\t"                                                                                 \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "13\n\t"                                                                                 \
      "vfmadd231pd %%" reg "1, %%" reg "2, %%" reg                                             \
      "14\n\t"                                                                                 \
      ".endr" ::                                                                               \
          : "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", \
            "xmm13", "xmm14")

__attribute__((target("avx2,fma"))) void peak_body_256(int64_t iters) {
  for (int64_t i = 0; i < iters; ++i) QVN_PEAK_BODY("ymm");
  __asm__ volatile("vzeroupper");
}
__attribute__((target("avx512f"))) void peak_body_512(int64_t iters) {
  for (int64_t i = 0; i < iters; ++i) QVN_PEAK_BODY("zmm");
  __asm__ volatile("vzeroupper");
}

template <class F>
double per_cycle(const cycles_counter& cyc, double hz, double flops, F run) {
  double best = 0.0;
  for (int t = 0; t < 15; ++t) {
    cyc.start();
    const auto t0 = std::chrono::steady_clock::now();
    run();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double c = cyc.stop();
    const double cycles = c > 0.0 ? c : s * hz;
    if (flops / cycles > best) best = flops / cycles;
  }
  return best;
}

struct member {
  const char* name;
  int64_t mr, nr;
  int lanes;
  qvn::dgemm_ukr_sig* fn;
  const char* isa;
};

}  // namespace

int main(int argc, char** argv) {
  int64_t k = 256, reps = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--k")) k = std::atoll(argv[i + 1]);
    if (!std::strcmp(argv[i], "--reps")) reps = std::atoll(argv[i + 1]);
  }
  __builtin_cpu_init();
  const bool has256 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const bool has512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  const bool has512cd = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd");
  cycles_counter cyc;
  const double hz = cyc.fd < 0 ? clock_hz() : 0.0;
  if (cyc.fd < 0)
    std::printf("(no cycle counter: cycles from a %.2f GHz clock measured by an add chain)\n",
                hz * 1e-9);

  const int64_t piters = 200000;
  double peak256 = 0.0, peak512 = 0.0;
  if (has256)
    peak256 = per_cycle(cyc, hz, 2.0 * 4 * 12 * 50 * piters, [&] { peak_body_256(piters); });
  if (has512cd)
    peak512 = per_cycle(cyc, hz, 2.0 * 8 * 12 * 50 * piters, [&] { peak_body_512(piters); });
  std::printf("measured FMA peak: %.2f flop/cycle (4 lanes), %.2f flop/cycle (8 lanes)\n", peak256,
              peak512);

  const member members[] = {
      {"dgemm_kernel_avx2", 12, 4, 4, qvn::avx2::dgemm_kernel_avx2, "avx2"},
      {"dgemm_kernel_avx512", 24, 8, 8, qvn::avx512::dgemm_kernel_avx512, "avx512"},
      {"dgemm_kernel_avx512_tkr", 8, 28, 8, qvn::avx512_tkr::dgemm_kernel_avx512_tkr, "avx512_tkr"},
  };
  std::mt19937_64 g(1);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::printf("%-26s %6s %6s %6s %10s %8s\n", "kernel", "m", "n", "k", "flop/cyc", "of peak");
  for (const member& mb : members) {
    const bool ok = mb.lanes == 4 ? has256 : (mb.nr == 28 ? has512cd : has512);
    if (!ok) {
      std::printf("%-26s left out: this processor cannot run the %s target\n", mb.name, mb.isa);
      continue;
    }
    // About 200 KB of A and 100-200 KB of B: both panels in L2.
    const int64_t m = mb.mr * (96 / mb.mr), n = mb.nr * (mb.nr == 28 ? 4 : 96 / mb.nr);
    std::vector<double> a(m * k + 64), b(n * k + 64), c(m * n);
    for (double& x : a) x = u(g);
    for (double& x : b) x = u(g);
    const double flops = 2.0 * m * n * k * reps;
    const double f = per_cycle(cyc, hz, flops, [&] {
      for (int64_t r = 0; r < reps; ++r)
        mb.fn(&m, &n, &k, nullptr, a.data(), b.data(), c.data(), m);
    });
    const double peak = mb.lanes == 4 ? peak256 : peak512;
    std::printf("%-26s %6lld %6lld %6lld %10.2f %7.1f%%\n", mb.name, static_cast<long long>(m),
                static_cast<long long>(n), static_cast<long long>(k), f, 100.0 * f / peak);
  }
  return 0;
}
