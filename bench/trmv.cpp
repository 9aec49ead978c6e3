// Times the blocked TRMV drivers (STRMV, DTRMV, CTRMV) of every target this
// processor runs, straight through the internal library, beside a peer
// BLAS's cblas_?trmv loaded with dlopen (skipped when absent).
//
//   qvn_bench_trmv [--peer libopenblas.so.0] [--sizes 64,256,1024] [--reps N]
//
// Pin it to one core (taskset -c N) and keep the peer single-threaded
// (OPENBLAS_NUM_THREADS=1). Reports the best of N calls in GFLOP/s
// (n*n flops real, 4*n*n complex) and the ratio ours/peer. Not a test.
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas2/trmv/trmv.h"

namespace {

using sfn = void (*)(QVN_TRMV_PARAMS(float));
using dfn = void (*)(QVN_TRMV_PARAMS(double));
using cblas_s = void (*)(int, int, int, int, int, const float*, int, float*, int);
using cblas_d = void (*)(int, int, int, int, int, const double*, int, double*, int);
using cblas_c = void (*)(int, int, int, int, int, const void*, int, void*, int);

struct target_row {
  const char* name;
  bool (*can)();
  sfn s;
  dfn d;
  sfn c;
};

bool yes() { return true; }
bool has_avx() { return __builtin_cpu_supports("avx"); }
bool has_avx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
bool has_avx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}
bool has_avx512f() { return __builtin_cpu_supports("avx512f"); }
bool has_sse42() { return __builtin_cpu_supports("sse4.2"); }
bool has_ssse3() { return __builtin_cpu_supports("ssse3"); }

const target_row targets[] = {
    {"avx512", has_avx512, qvn::avx512::strmv_avx512, qvn::avx512::dtrmv_avx512, qvn::avx512::ctrmv_avx512},
    {"avx512_tkr", has_avx512f, qvn::avx512_tkr::strmv_avx512_tkr, qvn::avx512_tkr::dtrmv_avx512_tkr,
     qvn::avx512_tkr::ctrmv_avx512_tkr},
    {"avx2", has_avx2, qvn::avx2::strmv_avx2, qvn::avx2::dtrmv_avx2, qvn::avx2::ctrmv_avx2},
    {"avx", has_avx, qvn::avx::strmv_avx, qvn::avx::dtrmv_avx, qvn::avx::ctrmv_avx},
    {"mc3", has_sse42, qvn::mc3::strmv_mc3, qvn::mc3::dtrmv_mc3, qvn::mc3::ctrmv_mc3},
    {"mc", has_ssse3, qvn::mc::strmv_mc, qvn::mc::dtrmv_mc, qvn::mc::ctrmv_mc},
    {"def", yes, qvn::def::strmv_def, qvn::def::dtrmv_def, qvn::def::ctrmv_def},
};

template <class F>
double best_seconds(int reps, F&& call) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    call();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string peer_name = "libopenblas.so.0";
  std::vector<int64_t> sizes = {64, 256, 1024, 2048};
  int reps = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--peer")) peer_name = argv[i + 1];
    else if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--sizes")) {
      sizes.clear();
      for (char* p = argv[i + 1]; *p;) {
        sizes.push_back(std::strtoll(p, &p, 10));
        if (*p == ',') ++p;
      }
    }
  }
  void* peer = dlopen(peer_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto ps = peer ? reinterpret_cast<cblas_s>(dlsym(peer, "cblas_strmv")) : nullptr;
  const auto pd = peer ? reinterpret_cast<cblas_d>(dlsym(peer, "cblas_dtrmv")) : nullptr;
  const auto pc = peer ? reinterpret_cast<cblas_c>(dlsym(peer, "cblas_ctrmv")) : nullptr;
  std::printf("peer: %s\n", peer ? peer_name.c_str() : "none");
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-1, 1);
  const char* cases[] = {"UNN", "UTN", "LNN", "LTN"};
  std::printf("%-4s %-11s %-4s %6s %9s %9s %6s\n", "prec", "target", "case", "n", "GFLOP/s", "peer", "ratio");
  for (int64_t n : sizes) {
    std::vector<float> as(static_cast<size_t>(2 * n * n)), xs(static_cast<size_t>(2 * n));
    std::vector<double> ad(static_cast<size_t>(n * n)), xd(static_cast<size_t>(n));
    for (auto& v : as) v = static_cast<float>(u(rng));
    for (auto& v : ad) v = u(rng);
    for (const char* cs : cases) {
      const int cu = cs[0] == 'U' ? 121 : 122, ct = cs[1] == 'N' ? 111 : 112;
      // Every call starts from the same x (a copy, cheap beside the product).
      std::vector<float> xs0(xs.size());
      std::vector<double> xd0(xd.size());
      for (auto& v : xs0) v = static_cast<float>(u(rng)) * 1e-3f;
      for (auto& v : xd0) v = u(rng) * 1e-3;
      auto refill = [&] {
        std::memcpy(xs.data(), xs0.data(), xs.size() * sizeof(float));
        std::memcpy(xd.data(), xd0.data(), xd.size() * sizeof(double));
      };
      const int64_t inc = 1;
      const int ni = static_cast<int>(n);
      double peer_s = -1, peer_d = -1, peer_c = -1;
      if (ps) peer_s = best_seconds(reps, [&] { refill(); ps(102, cu, ct, 131, ni, as.data(), ni, xs.data(), 1); });
      if (pd) peer_d = best_seconds(reps, [&] { refill(); pd(102, cu, ct, 131, ni, ad.data(), ni, xd.data(), 1); });
      if (pc) peer_c = best_seconds(reps, [&] { refill(); pc(102, cu, ct, 131, ni, as.data(), ni, xs.data(), 1); });
      for (const target_row& t : targets) {
        if (!t.can()) continue;
        const double s = best_seconds(reps, [&] { refill(); t.s(&cs[0], &cs[1], &cs[2], &n, as.data(), &n, xs.data(), &inc, 1, 1, 1); });
        const double d = best_seconds(reps, [&] { refill(); t.d(&cs[0], &cs[1], &cs[2], &n, ad.data(), &n, xd.data(), &inc, 1, 1, 1); });
        const double c = best_seconds(reps, [&] { refill(); t.c(&cs[0], &cs[1], &cs[2], &n, as.data(), &n, xs.data(), &inc, 1, 1, 1); });
        const double f = static_cast<double>(n) * n * 1e-9;
        auto row = [&](const char* p, double ours, double theirs, double mult) {
          std::printf("%-4s %-11s %-4s %6lld %9.2f %9.2f %6.2f\n", p, t.name, cs, static_cast<long long>(n),
                      mult * f / ours, theirs > 0 ? mult * f / theirs : 0.0, theirs > 0 ? theirs / ours : 0.0);
        };
        row("s", s, peer_s, 1);
        row("d", d, peer_d, 1);
        row("c", c, peer_c, 4);
      }
    }
  }
  return 0;
}
