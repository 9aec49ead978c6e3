// Times the single-complex kernel-object roads of the avx and mc3 targets
// (cgemm_avx, cgemm_mc3) straight through the internal library, beside a
// peer's cblas_cgemm, and reports GFLOP/s and flop per core cycle (8 real
// flops per complex multiply-add; user-mode cycles from the performance
// counters, or the time at a clock measured with a chain of dependent adds).
//
//   qvn_bench_cgemm_avx_mc3 [--shapes 256,512,...] [--reps N] [--trans NN]
//                           [--only avx|mc3] [--peer libopenblas.so.0]
//
// Set the peer's core type in its environment (OPENBLAS_CORETYPE=SandyBridge
// beside avx, Core2 beside mc3).
//
// Pin it to one core (taskset -c N); each shape and road reports the best
// of N calls. Not a test: it checks only that the roads agree with the
// first one to a rounding bound, and exits 1 when they do not.
#include <dlfcn.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "cycles_counter.h"

namespace {

using qvn_bench::cycles_counter;
using gemm_fn = void (*)(const char*, const char*, int64_t, int64_t, int64_t, const float*, int64_t,
                         const float*, int64_t, float*, int64_t);

const float kAlpha[2] = {1.5f, -0.25f}, kBeta[2] = {0.5f, 0.125f};

void run_avx(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const float* a,
             int64_t lda, const float* b, int64_t ldb, float* c, int64_t ldc) {
  qvn::avx::cgemm_avx(ta, tb, &m, &n, &k, kAlpha, a, &lda, b, &ldb, kBeta, c, &ldc);
}
void run_mc3(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const float* a,
             int64_t lda, const float* b, int64_t ldb, float* c, int64_t ldc) {
  qvn::mc3::cgemm_mc3(ta, tb, &m, &n, &k, kAlpha, a, &lda, b, &ldb, kBeta, c, &ldc);
}

using cblas_cgemm_fn = void (*)(int, int, int, int, int, int, const void*, const void*, int,
                                const void*, int, const void*, void*, int);
cblas_cgemm_fn g_peer = nullptr;
void run_peer(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const float* a,
              int64_t lda, const float* b, int64_t ldb, float* c, int64_t ldc) {
  auto code = [](const char* t) {
    const char l = static_cast<char>(*t & ~0x20);
    return l == 'N' ? 111 : l == 'T' ? 112 : 113;
  };
  g_peer(102, code(ta), code(tb), static_cast<int>(m), static_cast<int>(n), static_cast<int>(k), kAlpha,
         a, static_cast<int>(lda), b, static_cast<int>(ldb), kBeta, c, static_cast<int>(ldc));
}

struct road {
  const char* name;
  gemm_fn fn;
};

double clock_hz() {
  double best = 0.0;
  for (int t = 0; t < 5; ++t) {
    uint64_t x = 0;
    const int64_t iters = 2000000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < iters; ++i) {
      __asm__ volatile(".rept 100\n\tadd $1, %0\n\t.endr" : "+r"(x));
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double hz = 100.0 * static_cast<double>(iters) / s;
    if (hz > best) best = hz;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> shapes = {256, 512, 1024};
  int reps = 10;
  char ta[2] = "N", tb[2] = "N";
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shapes" && i + 1 < argc) {
      shapes.clear();
      for (char* p = argv[++i]; *p;) {
        shapes.push_back(std::strtoll(p, &p, 10));
        if (*p == ',') ++p;
      }
    } else if (a == "--peer" && i + 1 < argc) {
      setenv("OPENBLAS_NUM_THREADS", "1", 0);
      void* h = dlopen(argv[++i], RTLD_NOW | RTLD_LOCAL);
      g_peer = h ? reinterpret_cast<cblas_cgemm_fn>(dlsym(h, "cblas_cgemm")) : nullptr;
      if (!g_peer) {
        std::fprintf(stderr, "no cblas_cgemm in %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::atoi(argv[++i]);
    } else if (a == "--trans" && i + 1 < argc && std::strlen(argv[i + 1]) == 2) {
      ta[0] = argv[i + 1][0], tb[0] = argv[i + 1][1], ++i;
    } else {
      std::fprintf(stderr, "usage: %s [--shapes N,N,...] [--reps N] [--trans XY] [--only avx|mc3] [--peer LIB]\n",
                   argv[0]);
      return 2;
    }
  }
  std::vector<road> roads;
  if (only.empty() || only == "avx") roads.push_back({"avx", run_avx});
  if (only.empty() || only == "mc3") roads.push_back({"mc3", run_mc3});
  if (g_peer) roads.push_back({"peer", run_peer});
  cycles_counter cyc;
  const double hz = cyc.fd < 0 ? clock_hz() : 0.0;
  if (cyc.fd < 0)
    std::printf("(no cycle counter: flop/cycle from a %.2f GHz clock measured by an add chain)\n", hz * 1e-9);
  std::printf("%-6s %-5s %10s %12s %8s\n", "n", "road", "GFLOP/s", "flop/cycle", "check");
  int status = 0;
  for (const int64_t n : shapes) {
    const int64_t ld = n;
    std::vector<float> a(static_cast<size_t>(2 * n * ld)), b(a.size()), c0(a.size()), want, c;
    uint64_t x = 88172645463325252ull;
    auto rnd = [&] {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      return static_cast<float>(static_cast<double>(x >> 11) * 0x1.0p-53 - 0.5);
    };
    for (auto* v : {&a, &b, &c0})
      for (float& e : *v) e = rnd();
    want.clear();
    for (const road& d : roads) {
      c = c0;
      d.fn(ta, tb, n, n, n, a.data(), ld, b.data(), ld, c.data(), ld);
      if (want.empty()) want = c;
      double worst = 0.0;
      for (size_t e = 0; e < c.size(); ++e) worst = std::fmax(worst, std::fabs(c[e] - want[e]));
      const bool ok = worst <= 1e-5 * static_cast<double>(n);
      if (!ok) status = 1;
      double best_s = 1e30, best_c = 1e30;
      for (int r = 0; r < reps; ++r) {
        c = c0;
        const auto t0 = std::chrono::steady_clock::now();
        cyc.start();
        d.fn(ta, tb, n, n, n, a.data(), ld, b.data(), ld, c.data(), ld);
        const double cy = cyc.stop();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best_s) best_s = s;
        if (cy > 0 && cy < best_c) best_c = cy;
      }
      const double flops = 8.0 * static_cast<double>(n) * static_cast<double>(n) * static_cast<double>(n);
      std::printf("%-6lld %-5s %10.2f %12.2f %8s\n", static_cast<long long>(n), d.name, flops / best_s * 1e-9,
                  cyc.fd >= 0 ? flops / best_c : flops / (best_s * hz), ok ? "ok" : "FAIL");
    }
  }
  return status;
}
