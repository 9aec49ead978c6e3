// Times the rank-1 updates (SGER, DGER, CGERC) and the symmetric rank-2
// update SSYR2 of every target this processor can run, straight through the
// internal library, beside a peer BLAS's CBLAS entries loaded with dlopen.
//
//   qvn_bench_rank [--sizes 64,256,1024] [--reps N] [--incx N] [--peer libopenblas.so.0]
//
// --incx times the roads of a strided x (default 1).
//
// Pin it to one core (taskset -c N) and keep the peer on one thread
// (OPENBLAS_NUM_THREADS=1). Each line gives the best time of N calls in
// microseconds and the peer's time divided by ours (above 1: ours is faster).
// Not a test: it checks only that every result agrees with the peer's to a
// rounding bound and exits 1 when one does not.
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "blas2/ger/ger.h"
#include "blas2/syr2/syr2.h"

namespace {

using sger_c = void (*)(int, int, int, float, const float*, int, const float*, int, float*, int);
using dger_c = void (*)(int, int, int, double, const double*, int, const double*, int, double*, int);
using cgerc_c = void (*)(int, int, int, const void*, const void*, int, const void*, int, void*, int);
using ssyr2_c = void (*)(int, int, int, float, const float*, int, const float*, int, float*, int);
constexpr int col_major = 102, upper = 121;

double best_us(int reps, const std::function<void()>& f) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  return best;
}

// Whether this processor has the instruction sets a target is compiled for.
bool can_run(int code) {
  switch (code) {
    case 0:
      return true;
    case 2:
      return __builtin_cpu_supports("ssse3");
    case 3:
      return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
    case 4:
      return __builtin_cpu_supports("avx");
    case 5:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
             __builtin_cpu_supports("bmi2");
    case 6:
      return can_run(5) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd");
    default:
      return can_run(5) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  }
}

struct target {
  const char* name;
  int code;
  qvn::sger_fn* s;
  qvn::dger_fn* d;
  qvn::cger_fn* c;
  qvn::ssyr2_fn* y;
};

const target targets[] = {
    {"def", 0, &qvn::def::sger_def, &qvn::def::dger_def, &qvn::def::cgerc_def, &qvn::def::ssyr2_def},
    {"mc", 2, &qvn::mc::sger_mc, &qvn::mc::dger_mc, &qvn::mc::cgerc_mc, &qvn::mc::ssyr2_mc},
    {"mc3", 3, &qvn::mc3::sger_mc3, &qvn::mc3::dger_mc3, &qvn::mc3::cgerc_mc3, &qvn::mc3::ssyr2_mc3},
    {"avx", 4, &qvn::avx::sger_avx, &qvn::avx::dger_avx, &qvn::avx::cgerc_avx, &qvn::avx::ssyr2_avx},
    {"avx2", 5, &qvn::avx2::sger_avx2, &qvn::avx2::dger_avx2, &qvn::avx2::cgerc_avx2, &qvn::avx2::ssyr2_avx2},
    {"avx512_tkr", 6, &qvn::avx512_tkr::sger_avx512_tkr, &qvn::avx512_tkr::dger_avx512_tkr,
     &qvn::avx512_tkr::cgerc_avx512_tkr, &qvn::avx512_tkr::ssyr2_avx512_tkr},
    {"avx512", 7, &qvn::avx512::sger_avx512, &qvn::avx512::dger_avx512, &qvn::avx512::cgerc_avx512,
     &qvn::avx512::ssyr2_avx512},
};

template <class T>
std::vector<T> data(size_t n, unsigned seed) {
  std::vector<T> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<T>(std::sin(seed * 7.1 + i * 0.37) * 0.5);
  return v;
}

template <class T>
bool close(const std::vector<T>& p, const std::vector<T>& q) {
  for (size_t i = 0; i < p.size(); ++i)
    if (std::fabs(p[i] - q[i]) > 64 * std::numeric_limits<T>::epsilon() * (1 + std::fabs(q[i]))) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {64, 256, 1024, 2048};
  int reps = 20;
  int incx = 1;
  const char* peer_path = "libopenblas.so.0";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      for (char* p = std::strtok(argv[++i], ","); p; p = std::strtok(nullptr, ","))
        sizes.push_back(std::atoi(p));
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::atoi(argv[++i]);
    } else if (a == "--incx" && i + 1 < argc) {
      incx = std::atoi(argv[++i]);
    } else if (a == "--peer" && i + 1 < argc) {
      peer_path = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--sizes 64,256] [--reps N] [--incx N] [--peer lib]\n", argv[0]);
      return 2;
    }
  }
  void* peer = dlopen(peer_path, RTLD_NOW | RTLD_LOCAL);
  if (!peer) std::printf("peer %s not found: ours only\n", peer_path);
  const auto psger = peer ? reinterpret_cast<sger_c>(dlsym(peer, "cblas_sger")) : nullptr;
  const auto pdger = peer ? reinterpret_cast<dger_c>(dlsym(peer, "cblas_dger")) : nullptr;
  const auto pcgerc = peer ? reinterpret_cast<cgerc_c>(dlsym(peer, "cblas_cgerc")) : nullptr;
  const auto pssyr2 = peer ? reinterpret_cast<ssyr2_c>(dlsym(peer, "cblas_ssyr2")) : nullptr;

  bool ok = true;
  std::printf("%-7s %6s %-11s %12s %12s %7s\n", "routine", "n", "target", "ours us", "peer us", "ratio");
  for (int n : sizes) {
    const int64_t N = n, inc = 1, ix = incx;
    const size_t sx = size_t(n) * (incx < 0 ? -incx : incx) + 1;
    const auto x = data<float>(2 * sx, 1), y = data<float>(2 * n, 2), a0 = data<float>(2 * size_t(n) * n, 3);
    const auto dx = data<double>(sx, 1), dy = data<double>(n, 2), da0 = data<double>(size_t(n) * n, 3);
    const float alpha = 0.75f, calpha[2] = {0.75f, -0.5f};
    const double dalpha = 0.75;
    auto row = [&](const char* r, const char* t, double ours, double theirs) {
      std::printf("%-7s %6d %-11s %12.2f %12.2f %7.2f\n", r, n, t, ours, theirs,
                  theirs > 0 ? theirs / ours : 0.0);
    };
    for (const target& t : targets) {
      if (!can_run(t.code)) {
        std::printf("%-7s %6d %-11s skipped: this processor cannot run the target\n", "all", n, t.name);
        continue;
      }
      std::vector<float> a = a0, pa = a0;
      std::vector<double> d = da0, pd = da0;
      // SGER
      double ours = best_us(reps, [&] { t.s(&N, &N, &alpha, x.data(), &ix, y.data(), &inc, a.data(), &N); });
      double theirs =
          psger ? best_us(reps,
                          [&] { psger(col_major, n, n, alpha, x.data(), incx, y.data(), 1, pa.data(), n); })
                : 0;
      if (psger) ok = ok && close(a, pa);
      row("sger", t.name, ours, theirs);
      // DGER
      ours = best_us(reps, [&] { t.d(&N, &N, &dalpha, dx.data(), &ix, dy.data(), &inc, d.data(), &N); });
      theirs =
          pdger
              ? best_us(reps,
                        [&] { pdger(col_major, n, n, dalpha, dx.data(), incx, dy.data(), 1, pd.data(), n); })
              : 0;
      if (pdger) ok = ok && close(d, pd);
      row("dger", t.name, ours, theirs);
      // CGERC
      std::vector<float> c = a0, pc = a0;
      ours = best_us(reps, [&] { t.c(&N, &N, calpha, x.data(), &ix, y.data(), &inc, c.data(), &N); });
      theirs =
          pcgerc
              ? best_us(reps,
                        [&] { pcgerc(col_major, n, n, calpha, x.data(), incx, y.data(), 1, pc.data(), n); })
              : 0;
      if (pcgerc) ok = ok && close(c, pc);
      row("cgerc", t.name, ours, theirs);
      // SSYR2, upper triangle
      std::vector<float> s(a0.begin(), a0.begin() + size_t(n) * n), ps = s;
      ours = best_us(reps, [&] { t.y("U", &N, &alpha, x.data(), &ix, y.data(), &inc, s.data(), &N, 1); });
      theirs =
          pssyr2 ? best_us(
                       reps,
                       [&] { pssyr2(col_major, upper, n, alpha, x.data(), incx, y.data(), 1, ps.data(), n); })
                 : 0;
      if (pssyr2) ok = ok && close(s, ps);
      row("ssyr2", t.name, ours, theirs);
    }
  }
  if (!ok) std::printf("a result disagrees with the peer's beyond the rounding bound\n");
  return ok ? 0 : 1;
}
