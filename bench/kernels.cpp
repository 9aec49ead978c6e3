// Times the DGEMM drivers that the exports do not reach yet (the avx and mc3
// kernel-object roads) beside the def classic driver, straight through the
// internal library, and reports GFLOP/s and flop per core cycle (user-mode
// cycles counted by the kernel's performance counters, or the time at a
// clock measured with a chain of dependent adds).
//
//   qvn_bench_kernels [--shapes 256,512,...] [--reps N] [--trans NN] [--only avx]
//                     [--peer libopenblas.so.0]
//   qvn_bench_kernels --small-k [--trans NN] [--peer libopenblas.so.0]
//
// --small-k times the unrolled small-K SGEMM kernels of the mc target on
// tiny shapes (M, N <= 10, K <= 10, beta 1), nanoseconds per call, beside
// the peer's cblas_sgemm at the same shape.
//
// With --peer the peer's cblas_dgemm is timed too (after the drivers, in
// the same process; set its own environment, e.g. its core type).
//
// Pin it to one core (taskset -c N); each shape and driver reports the best
// of N calls. Not a test: it checks only that the drivers agree with the
// def driver to a rounding bound, and exits 1 when they do not.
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

#include "blas3/d/dgemm.h"
#include "blas3/s/mc/sgemm_smallk_mc.h"
#include "blas3/framework/l3_kobj.h"
#include "cycles_counter.h"

namespace {

using qvn_bench::cycles_counter;
using gemm_fn = void (*)(const char*, const char*, int64_t, int64_t, int64_t, const double*, int64_t,
                         const double*, int64_t, double*, int64_t);

const double kAlpha = 1.5, kBeta = 0.5;

void run_def(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const double* a, int64_t lda,
             const double* b, int64_t ldb, double* c, int64_t ldc) {
  qvn::def::dgemm_def(ta, tb, &m, &n, &k, &kAlpha, a, &lda, b, &ldb, &kBeta, c, &ldc);
}
void run_avx(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const double* a, int64_t lda,
             const double* b, int64_t ldb, double* c, int64_t ldc) {
  qvn::l3_kobj<double> o{};
  qvn::avx::l3_kobj_clear_avx(&o);
  qvn::avx::dl3_kobj_init_avx(&o);
  const int32_t s = qvn::dgemm_strategy_avx(ta, tb, &m, &n, &k, &kAlpha, a, &lda, b, &ldb, &kBeta, c, &ldc, &o);
  qvn::avx::dgemm_blocked_avx(ta, tb, &m, &n, &k, &kAlpha, a, &lda, b, &ldb, &kBeta, c, &ldc, s, &o);
}
void run_mc3(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const double* a, int64_t lda,
             const double* b, int64_t ldb, double* c, int64_t ldc) {
  qvn::l3_kobj<double> o{};
  qvn::l3_kobj_clear(&o);
  qvn::mc3::dl3_kobj_init_mc3(&o);
  qvn::mc3::dgemm_blocked_mc3(ta, tb, &m, &n, &k, &kAlpha, a, &lda, b, &ldb, &kBeta, c, &ldc,
                              qvn::return_two(), &o);
}

// The peer's CBLAS entry, when --peer names a library (column major, the
// same alpha and beta).
using cblas_dgemm_fn = void (*)(int, int, int, int, int, int, double, const double*, int, const double*, int,
                                double, double*, int);
cblas_dgemm_fn g_peer = nullptr;
void run_peer(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const double* a, int64_t lda,
              const double* b, int64_t ldb, double* c, int64_t ldc) {
  auto code = [](const char* t) { return (*t & ~0x20) == 'N' ? 111 : 112; };
  g_peer(102, code(ta), code(tb), static_cast<int>(m), static_cast<int>(n), static_cast<int>(k), kAlpha, a,
         static_cast<int>(lda), b, static_cast<int>(ldb), kBeta, c, static_cast<int>(ldc));
}

struct driver {
  const char* name;
  gemm_fn fn;
};

// Core clock from a chain of dependent integer adds (one cycle each), for
// machines whose counters are not exposed (virtual machines).
double clock_hz() {
  double best = 0.0;
  for (int t = 0; t < 5; ++t) {
    uint64_t x = 0;
    const int64_t iters = 2000000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < iters; ++i) {
      __asm__ volatile(
          ".rept 100\n\tadd $1, %0\n\t.endr"
          : "+r"(x));
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double hz = 100.0 * static_cast<double>(iters) / s;
    if (hz > best) best = hz;
  }
  return best;
}

// --small-k: many calls per timing (a call takes tens of nanoseconds), best
// of five, on one operand set; the results of both are checked against a
// double-precision product.
using cblas_sgemm_fn = void (*)(int, int, int, int, int, int, float, const float*, int, const float*, int,
                                float, float*, int);
int small_k_bench(int argc, char** argv) {
  char ta[2] = "N", tb[2] = "N";
  cblas_sgemm_fn peer = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--trans" && i + 1 < argc && std::strlen(argv[i + 1]) == 2) {
      ta[0] = argv[i + 1][0], tb[0] = argv[i + 1][1], ++i;
    } else if (a == "--peer" && i + 1 < argc) {
      setenv("OPENBLAS_NUM_THREADS", "1", 0);
      void* h = dlopen(argv[++i], RTLD_NOW | RTLD_LOCAL);
      peer = h ? reinterpret_cast<cblas_sgemm_fn>(dlsym(h, "cblas_sgemm")) : nullptr;
      if (!peer) return std::fprintf(stderr, "no cblas_sgemm in %s\n", argv[i]), 2;
    } else {
      return std::fprintf(stderr, "usage: %s --small-k [--trans XY] [--peer LIB]\n", argv[0]), 2;
    }
  }
  const bool an = (ta[0] & ~0x20) == 'N', bn = (tb[0] & ~0x20) == 'N';
  const int64_t ld = 10;
  std::vector<float> a(100), b(100), c0(100), c(100);
  uint64_t x = 88172645463325252ull;
  for (auto* v : {&a, &b, &c0})
    for (float& e : *v) x ^= x << 13, x ^= x >> 7, x ^= x << 17, e = float(double(x >> 11) * 0x1.0p-53 - 0.5);
  std::printf("%-9s %-6s %6s %10s %10s %9s\n", "MxNxK", "alpha", "check", "ours ns", "peer ns", "peer/ours");
  const int64_t mn[][2] = {{4, 4}, {8, 8}, {10, 10}, {5, 7}, {10, 3}};
  const int reps = 20000;
  int status = 0;
  for (int64_t kk : {1, 2, 3, 4, 6, 8, 10})
    for (auto& s : mn)
      for (float alpha : {1.0f, 1.5f}) {
        const int64_t m = s[0], n = s[1], k = kk;
        const float beta = 1.0f;
        auto ours = [&] {
          qvn::mc::sgemm_small_k_mc[k - 1](ta, tb, &m, &n, &k, &alpha, a.data(), &ld, b.data(), &ld,
                                           &beta, c.data(), &ld, 1, 1);
        };
        auto theirs = [&] {
          peer(102, an ? 111 : 112, bn ? 111 : 112, int(m), int(n), int(k), alpha, a.data(), int(ld), b.data(),
               int(ld), beta, c.data(), int(ld));
        };
        // One call from c0 against a double product.
        auto check = [&](auto fn) {
          c = c0;
          fn();
          double worst = 0.0;
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m; ++i) {
              double t = 0.0;
              for (int64_t l = 0; l < k; ++l)
                t += double(an ? a[size_t(i + l * ld)] : a[size_t(l + i * ld)]) *
                     double(bn ? b[size_t(l + j * ld)] : b[size_t(j + l * ld)]);
              worst = std::fmax(worst, std::fabs(double(alpha) * t + c0[size_t(i + j * ld)] - c[size_t(i + j * ld)]));
            }
          return worst <= 1e-5;
        };
        auto time = [&](auto fn) {
          double best = 1e30;
          for (int t = 0; t < 5; ++t) {
            c = c0;
            const auto t0 = std::chrono::steady_clock::now();
            for (int r = 0; r < reps; ++r) fn();
            const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best = std::fmin(best, sec / reps);
          }
          return best * 1e9;
        };
        bool ok = check(ours);
        const double t_ours = time(ours);
        double t_peer = 0.0;
        if (peer) ok = check(theirs) && ok, t_peer = time(theirs);
        if (!ok) status = 1;
        char shape[32];
        std::snprintf(shape, sizeof shape, "%lldx%lldx%lld", (long long)m, (long long)n, (long long)k);
        std::printf("%-9s %-6.1f %6s %10.1f %10.1f %9.2f\n", shape, double(alpha), ok ? "ok" : "FAIL", t_ours,
                    t_peer, peer ? t_peer / t_ours : 0.0);
      }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--small-k") return small_k_bench(argc, argv);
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
      setenv("OPENBLAS_NUM_THREADS", "1", 0);  // one core, like ours
      void* h = dlopen(argv[++i], RTLD_NOW | RTLD_LOCAL);
      g_peer = h ? reinterpret_cast<cblas_dgemm_fn>(dlsym(h, "cblas_dgemm")) : nullptr;
      if (!g_peer) {
        std::fprintf(stderr, "no cblas_dgemm in %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::atoi(argv[++i]);
    } else if (a == "--trans" && i + 1 < argc && std::strlen(argv[i + 1]) == 2) {
      ta[0] = argv[i + 1][0], tb[0] = argv[i + 1][1], ++i;
    } else {
      std::fprintf(stderr, "usage: %s [--shapes N,N,...] [--reps N] [--trans XY] [--only def|mc3|avx] [--peer LIB]\n", argv[0]);
      return 2;
    }
  }
  std::vector<driver> drivers = {{"def", run_def}, {"mc3", run_mc3}, {"avx", run_avx}};
  if (g_peer) drivers.push_back({"peer", run_peer});
  cycles_counter cyc;
  const double hz = cyc.fd < 0 ? clock_hz() : 0.0;
  if (cyc.fd < 0) std::printf("(no cycle counter: flop/cycle from a %.2f GHz clock measured by an add chain)\n", hz * 1e-9);
  std::printf("%-6s %-5s %10s %12s %8s\n", "n", "code", "GFLOP/s", "flop/cycle", "check");
  int status = 0;
  for (const int64_t n : shapes) {
    const int64_t ld = n;
    std::vector<double> a(static_cast<size_t>(n * ld)), b(a.size()), c0(a.size()), want, c;
    uint64_t x = 88172645463325252ull;
    auto rnd = [&] {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      return static_cast<double>(x >> 11) * 0x1.0p-53 - 0.5;
    };
    for (auto* v : {&a, &b, &c0})
      for (double& e : *v) e = rnd();
    for (const driver& d : drivers) {
      const std::string name = d.name;
      if (!only.empty() && only != name && name != "def" && name != "peer") continue;
      c = c0;
      d.fn(ta, tb, n, n, n, a.data(), ld, b.data(), ld, c.data(), ld);
      if (want.empty()) want = c;
      double worst = 0.0;
      for (size_t e = 0; e < c.size(); ++e) worst = std::fmax(worst, std::fabs(c[e] - want[e]));
      const bool ok = worst <= 1e-12 * static_cast<double>(n);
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
      const double flops = 2.0 * static_cast<double>(n) * static_cast<double>(n) * static_cast<double>(n);
      std::printf("%-6lld %-5s %10.2f %12.2f %8s\n", static_cast<long long>(n), d.name, flops / best_s * 1e-9,
                  cyc.fd >= 0 ? flops / best_c : flops / (best_s * hz), ok ? "ok" : "FAIL");
    }
  }
  return status;
}
