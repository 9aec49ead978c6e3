// Times the packed DGEMM micro-kernels of the avx2, avx512 and avx512_tkr
// kernel sets on packed panels that stay in the second-level cache (the
// blocked drivers' working set), beside the measured fused multiply-add peak
// of the core for 4-lane and 8-lane vectors. Reports flop per core cycle
// (user-mode cycles from the performance counters, or a clock measured with
// a chain of dependent adds).
//
//   qvn_bench_dgemm_ukr [--k K] [--reps N]
//   qvn_bench_dgemm_ukr --blocked [--pack-a-once] [--peer libopenblas.so.0]
//
// --blocked times C := A*B (n = 512 ... 4096, column-major, NN) through a
// stand-in for the blocked driver (the work record's block sizes, A packed
// here with plain loops, B by the set's pack, then the micro-kernels), in
// GFLOP/s, beside the peer's cblas_dgemm when --peer names a library (set
// its own environment, e.g. OPENBLAS_CORETYPE and OPENBLAS_NUM_THREADS=1).
// The A packing here is plain loops, not the library's; --pack-a-once packs
// A only for the first column block (the product is then wrong, the time is
// that of the kernels and the B packs).
//
// Pin it to one core (taskset -c N). Not a test: nothing is asserted.
#include <dlfcn.h>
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

#include "blas3/framework/kset/dl3_kset.h"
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

// Rows of a column-major block into the sliver layout of packed A: whole
// slivers of mr rows, then the powers of two of the remainder.
void pack_a(int64_t m, int64_t k, int64_t mr, const double* a, int64_t lda, double* out) {
  int64_t r0 = 0;
  auto sliver = [&](int64_t h) {
    for (int64_t p = 0; p < k; ++p)
      for (int64_t i = 0; i < h; ++i) out[r0 * k + p * h + i] = a[r0 + i + p * lda];
    r0 += h;
  };
  while (m - r0 >= mr) sliver(mr);
  int64_t g = 1;
  while (g * 2 < mr) g *= 2;
  for (; g >= 1; g /= 2)
    if ((m - r0) & g) sliver(g);
}

struct blocking {
  int64_t mr, nr, mb_cap, nb_cap, kb;  // kb for large K
};

// C := A*B with the work record's blocks: B panels of kb x nb packed once per
// (column block, depth block), A blocks of mb x kb, one kernel call each.
void blocked(const blocking& bl, qvn::dgemm_ukr_sig* add, qvn::dgemm_ukr_sig* store,
             qvn::dl3_pack_b_sig* pack_b, int64_t n, const double* a, const double* b, double* c,
             double* pa, double* pb, bool repack_a) {
  const double one = 1.0;
  const int64_t mb = bl.mb_cap < n ? bl.mb_cap : n, nb = bl.nb_cap < n ? bl.nb_cap : n;
  for (int64_t jc = 0; jc < n; jc += nb) {
    const int64_t nn = n - jc < nb ? n - jc : nb;
    for (int64_t pc = 0; pc < n; pc += bl.kb) {
      const int64_t kk = n - pc < bl.kb ? n - pc : bl.kb;
      pack_b(&kk, &nn, b + pc + jc * n, &n, &one, pb);
      for (int64_t ic = 0; ic < n; ic += mb) {
        const int64_t mm = n - ic < mb ? n - ic : mb;
        if (repack_a || jc == 0) pack_a(mm, kk, bl.mr, a + ic + pc * n, n, pa);
        (pc == 0 ? store : add)(&mm, &nn, &kk, &one, pa, pb, c + ic + jc * n, n);
      }
    }
  }
}

using cblas_dgemm_fn = void (*)(int, int, int, int, int, int, double, const double*, int,
                                const double*, int, double, double*, int);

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
  bool blocked_mode = false, repack_a = true;
  cblas_dgemm_fn peer = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--blocked")) blocked_mode = true;
    if (!std::strcmp(argv[i], "--pack-a-once")) repack_a = false;
    if (!std::strcmp(argv[i], "--peer") && i + 1 < argc) {
      void* h = dlopen(argv[i + 1], RTLD_NOW);
      peer = h ? reinterpret_cast<cblas_dgemm_fn>(dlsym(h, "cblas_dgemm")) : nullptr;
      if (!peer) return std::fprintf(stderr, "no cblas_dgemm in %s\n", argv[i + 1]), 2;
    }
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--k")) k = std::atoll(argv[i + 1]);
    if (!std::strcmp(argv[i], "--reps")) reps = std::atoll(argv[i + 1]);
  }
  __builtin_cpu_init();
  const bool has256 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const bool has512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  const bool has512cd = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd");
  if (blocked_mode) {
    struct row {
      const char* name;
      bool ok;
      blocking bl;
      qvn::dgemm_ukr_sig *add, *store;
      qvn::dl3_pack_b_sig* pack_b;
    };
    const bool ok512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                       __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    const bool ok2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool oktkr = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd");
    // avx512's N pack belongs to the framework: its T pack of the
    // transposed source serves here (B is square, so B^T's T pack is B's N
    // pack only in layout, not values: the bench times, it does not check).
    const row rows[] = {
        {"avx2",
         ok2,
         {12, 4, 5000, 192, 192},
         qvn::avx2::dgemm_kernel_avx2,
         qvn::avx2::dgemm_kernel_beta0_avx2,
         qvn::avx2::dl3_pack_b_n_avx2},
        {"avx512",
         ok512,
         {24, 8, 4992, 192, 384},
         qvn::avx512::dgemm_kernel_avx512,
         qvn::avx512::dgemm_kernel_beta0_avx512,
         qvn::avx512::dl3_pack_b_t_avx512},
        {"avx512_tkr",
         oktkr,
         {8, 28, 4992, 112, 336},
         qvn::avx512_tkr::dgemm_kernel_avx512_tkr,
         qvn::avx512_tkr::dgemm_kernel_beta0_avx512_tkr,
         qvn::avx512_tkr::dl3_pack_b_n_avx512_tkr},
    };
    std::printf("%6s", "n");
    for (const row& r : rows) std::printf(" %12s", r.name);
    if (peer) std::printf(" %12s", "peer");
    std::printf("   (GFLOP/s, best of 3)\n");
    std::mt19937_64 g(2);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int64_t n : {512, 1024, 2048, 4096}) {
      std::vector<double> a(n * n), b(n * n), c(n * n);
      for (double& x : a) x = u(g);
      for (double& x : b) x = u(g);
      std::vector<double> pa(5000 * 384 + 64), pb(384 * 192 + 64);
      auto best = [&](auto f) {
        double t = 1e30;
        for (int r = 0; r < 3; ++r) {
          const auto t0 = std::chrono::steady_clock::now();
          f();
          const double s =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
          if (s < t) t = s;
        }
        return 2.0 * n * n * n / t * 1e-9;
      };
      std::printf("%6lld", static_cast<long long>(n));
      for (const row& r : rows) {
        if (!r.ok) {
          std::printf(" %12s", "-");
          continue;
        }
        std::printf(" %12.1f", best([&] {
                      blocked(r.bl, r.add, r.store, r.pack_b, n, a.data(), b.data(), c.data(),
                              pa.data(), pb.data(), repack_a);
                    }));
      }
      if (peer) {
        const int ni = static_cast<int>(n);
        std::printf(" %12.1f", best([&] {
                      peer(102, 111, 111, ni, ni, ni, 1.0, a.data(), ni, b.data(), ni, 0.0,
                           c.data(), ni);
                    }));
      }
      std::printf("\n");
    }
    return 0;
  }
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
