// Times the SSYMV variants of every CPU target this processor can run,
// straight through the internal library, beside a peer's cblas_ssymv
// (loaded with dlopen; left out when absent), and prints GFLOP/s (2n^2 flop
// per call) and the ratio to the peer.
//
//   qvn_bench_ssymv [--shapes 256,512,1024,2048] [--reps N] [--peer libopenblas.so.0]
//                   [--band-form]
//
// --band-form times the calls the band reduction makes: alpha 1, beta 0 and
// x read with a stride of n (the matrix's leading dimension), y contiguous.
//
// Pin it to one core (taskset -c N) and set the peer to one thread
// (OPENBLAS_NUM_THREADS=1). Each figure is the best of N calls. Not a test:
// it only checks that every variant agrees with the first to a rounding
// bound and exits 1 when one does not.
#include "blas2/ssymv.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using cblas_ssymv_fn = void (*)(int, int, int, float, const float*, int, const float*, int, float,
                                float*, int);

struct variant {
  const char* name;
  bool runs;
  qvn::ssymv_fn fn;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> shapes = {256, 512, 1024, 2048};
  int reps = 20;
  std::string peer_path = "libopenblas.so.0";
  bool band = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shapes" && i + 1 < argc) {
      shapes.clear();
      for (char* p = argv[++i]; *p;) {
        shapes.push_back(std::strtoll(p, &p, 10));
        if (*p == ',') ++p;
      }
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::atoi(argv[++i]);
    } else if (a == "--band-form") {
      band = true;
    } else if (a == "--peer" && i + 1 < argc) {
      peer_path = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--shapes N,...] [--reps N] [--peer LIB]\n", argv[0]);
      return 2;
    }
  }
  cblas_ssymv_fn peer = nullptr;
  if (void* h = dlopen(peer_path.c_str(), RTLD_NOW | RTLD_LOCAL))
    peer = reinterpret_cast<cblas_ssymv_fn>(dlsym(h, "cblas_ssymv"));
  if (!peer) std::printf("peer %s not found: timed alone\n", peer_path.c_str());

  const bool a512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                    __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  const variant variants[] = {
      {"avx512", a512, &qvn::avx512::ssymv_avx512},
      {"avx512_tkr", __builtin_cpu_supports("avx512f") != 0, &qvn::avx512_tkr::ssymv_avx512_tkr},
      {"avx2", __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"),
       &qvn::avx2::ssymv_avx2},
      {"avx", __builtin_cpu_supports("avx") != 0, &qvn::avx::ssymv_avx},
      {"mc3", __builtin_cpu_supports("sse4.2") != 0, &qvn::mc3::ssymv_mc3},
      {"def", true, &qvn::def::ssymv_def},
      {"cbwr", true, &qvn::cbwr::ssymv_cbwr},
  };
  int status = 0;
  for (const char up : {'L', 'U'})
    for (int64_t n : shapes) {
      const int64_t incx = band ? n : 1;
      std::vector<float> a(n * n), x(n * incx), y0(n), y(n), first;
      uint32_t s = 1;
      auto rnd = [&] { return (s = s * 1664525u + 1013904223u) / 4294967296.0f - 0.5f; };
      for (float& v : a) v = rnd();
      for (float& v : x) v = rnd();
      for (float& v : y0) v = rnd();
      const float alpha = 1.0f, beta = band ? 0.0f : 0.5f;
      const int64_t one = 1;
      const char ul[2] = {up, 0};
      auto best = [&](auto&& call) {
        double t = 1e30;
        for (int r = 0; r < reps; ++r) {
          y = y0;
          const auto t0 = std::chrono::steady_clock::now();
          call();
          t = std::min(
              t, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return t;
      };
      double tp = 0.0;
      if (peer)
        tp = best([&] {
          peer(102, up == 'U' ? 121 : 122, static_cast<int>(n), alpha, a.data(),
               static_cast<int>(n), x.data(), static_cast<int>(incx), beta, y.data(), 1);
        });
      const double flop = 2.0 * n * n;
      std::printf("uplo %c n %5lld", up, static_cast<long long>(n));
      if (peer) std::printf("  peer %6.2f", flop / tp * 1e-9);
      for (const variant& v : variants) {
        if (!v.runs) continue;
        const double t = best(
            [&] { v.fn(ul, &n, &alpha, a.data(), &n, x.data(), &incx, &beta, y.data(), &one, 1); });
        if (first.empty()) {
          first = y;
        } else {
          for (int64_t i = 0; i < n; ++i)
            if (std::fabs(y[i] - first[i]) > 1e-4f * (1.0f + std::fabs(first[i]))) {
              std::printf("\n%s disagrees at %lld\n", v.name, static_cast<long long>(i));
              status = 1;
              break;
            }
        }
        std::printf("  %s %6.2f", v.name, flop / t * 1e-9);
        if (peer) std::printf(" (%.2fx)", tp / t);
      }
      std::printf("   GFLOP/s\n");
    }
  return status;
}
