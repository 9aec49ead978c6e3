// Times the classic CGEMM drivers (cgemm_def, cgemm_cbwr) straight through
// the internal library, beside a peer's cblas_cgemm, and reports GFLOP/s
// and flop per core cycle (user-mode cycles from the performance counters,
// or the time at a clock measured with a chain of dependent adds).
//
//   qvn_bench_cgemm_classic [--shapes 256,512,...] [--reps N] [--trans NN]
//                           [--peer libopenblas.so.0]
//
// Set the peer's own environment (OPENBLAS_CORETYPE=Core2 for its SSE
// kernels, OPENBLAS_NUM_THREADS=1). Pin it to one core (taskset -c N); each
// shape and driver reports the best of N calls. Not a test: it checks only
// that every driver agrees with cgemm_def to a rounding bound.
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas3/c/cgemm.h"
#include "cycles_counter.h"

namespace {

using gemm_fn = void (*)(const char*, const char*, int64_t, int64_t, int64_t, const float*, int64_t, const float*,
                         int64_t, float*, int64_t);
const float kAlpha[2] = {1.5f, -0.25f}, kBeta[2] = {0.5f, 0.125f};

void run_def(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const float* a, int64_t lda,
             const float* b, int64_t ldb, float* c, int64_t ldc) {
  qvn::def::cgemm_def(ta, tb, &m, &n, &k, kAlpha, a, &lda, b, &ldb, kBeta, c, &ldc);
}
void run_cbwr(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const float* a, int64_t lda,
              const float* b, int64_t ldb, float* c, int64_t ldc) {
  qvn::cbwr::cgemm_cbwr(ta, tb, &m, &n, &k, kAlpha, a, &lda, b, &ldb, kBeta, c, &ldc);
}
using cblas_cgemm_fn = void (*)(int, int, int, int, int, int, const void*, const void*, int, const void*, int,
                                const void*, void*, int);
cblas_cgemm_fn g_peer = nullptr;
void run_peer(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const float* a, int64_t lda,
              const float* b, int64_t ldb, float* c, int64_t ldc) {
  auto code = [](const char* t) { return (*t & ~0x20) == 'N' ? 111 : (*t & ~0x20) == 'T' ? 112 : 113; };
  g_peer(102, code(ta), code(tb), int(m), int(n), int(k), kAlpha, a, int(lda), b, int(ldb), kBeta, c, int(ldc));
}

double clock_hz() {
  double best = 0.0;
  for (int t = 0; t < 5; ++t) {
    uint64_t x = 0;
    const int64_t iters = 2000000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < iters; ++i) __asm__ volatile(".rept 100\n\tadd $1, %0\n\t.endr" : "+r"(x));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (100.0 * double(iters) / s > best) best = 100.0 * double(iters) / s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> shapes = {64, 128, 256, 512, 1000, 2000};
  int reps = 5;
  std::string trans = "NN";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shapes" && i + 1 < argc) {
      shapes.clear();
      for (const char* p = argv[++i]; *p;) {
        shapes.push_back(std::strtoll(p, const_cast<char**>(&p), 10));
        if (*p == ',') ++p;
      }
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::atoi(argv[++i]);
    } else if (a == "--trans" && i + 1 < argc) {
      trans = argv[++i];
    } else if (a == "--peer" && i + 1 < argc) {
      void* h = dlopen(argv[++i], RTLD_NOW | RTLD_LOCAL);
      g_peer = h ? reinterpret_cast<cblas_cgemm_fn>(dlsym(h, "cblas_cgemm")) : nullptr;
      if (!g_peer) return std::fprintf(stderr, "no cblas_cgemm in %s\n", argv[i]), 2;
    } else {
      return std::fprintf(stderr, "usage: %s [--shapes LIST] [--reps N] [--trans XY] [--peer LIB]\n", argv[0]), 2;
    }
  }
  const char ta[2] = {trans[0], 0}, tb[2] = {trans.size() > 1 ? trans[1] : 'N', 0};
  qvn_bench::cycles_counter cyc;
  const double hz = clock_hz();
  std::printf("clock estimate %.2f GHz; cycles from %s\n", hz / 1e9, cyc.fd >= 0 ? "perf counters" : "the clock");
  std::printf("%-6s %-10s %9s %10s\n", "shape", "driver", "GFLOP/s", "flop/cyc");
  struct driver {
    const char* name;
    gemm_fn fn;
  } drivers[] = {{"def", run_def}, {"cbwr", run_cbwr}, {"peer", run_peer}};
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<float> u(-1, 1);
  int bad = 0;
  for (int64_t s : shapes) {
    std::vector<float> a(size_t(2 * s * s)), b(a.size()), c0(a.size()), want;
    for (float* v : {a.data(), b.data(), c0.data()})
      for (size_t e = 0; e < a.size(); ++e) v[e] = u(rng);
    for (const driver& d : drivers) {
      if (d.fn == run_peer && !g_peer) continue;
      double best_s = 1e30, best_cyc = 0;
      std::vector<float> c;
      for (int r = 0; r < reps; ++r) {
        c = c0;
        cyc.start();
        const auto t0 = std::chrono::steady_clock::now();
        d.fn(ta, tb, s, s, s, a.data(), s, b.data(), s, c.data(), s);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cy = cyc.stop();
        if (t < best_s) best_s = t, best_cyc = cy > 0 ? cy : t * hz;
      }
      if (want.empty()) want = c;
      for (size_t e = 0; e < c.size(); ++e)
        if (!(std::fabs(c[e] - want[e]) <= 1e-4f * float(s))) {
          ++bad;
          break;
        }
      const double flops = 8.0 * double(s) * double(s) * double(s);
      std::printf("%-6lld %-10s %9.2f %10.2f\n", (long long)s, d.name, flops / best_s * 1e-9, flops / best_cyc);
    }
  }
  return bad ? 1 : 0;
}
