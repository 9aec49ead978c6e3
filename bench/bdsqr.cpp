// Times the bidiagonal QR iteration DBDSQR / SBDSQR with singular vectors
// (U and VT of order N, started from the identity) beside the peer's
// dbdsqr_ / sbdsqr_ (loaded with dlopen; left out when absent), and the
// same call with the rotation buffer refused (one xLASR per sweep).
//
//   qvn_bench_bdsqr [--peer libopenblas.so.0] [--reps R] [N ...]
//
// Each figure is the best of R calls on the same random upper bidiagonal
// matrix, inputs restored before every call. Pin it to one core
// (taskset -c N). Not a test: it asserts nothing about timings.
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lapack/svd/svd.h"
#include "runtime/mem.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class T>
using peer_fn = void (*)(const char*, const int*, const int*, const int*, const int*, T*, T*, T*,
                         const int*, T*, const int*, T*, const int*, T*, int*, size_t);

template <class T>
struct problem {
  std::vector<T> d, e, vt, u, c, work;
  void reset(const std::vector<T>& d0, const std::vector<T>& e0, int64_t n) {
    d = d0;
    e = e0;
    vt.assign(static_cast<size_t>(n * n), T(0));
    u.assign(static_cast<size_t>(n * n), T(0));
    for (int64_t i = 0; i < n; ++i) vt[i + i * n] = u[i + i * n] = T(1);
    c.assign(1, T(0));
    work.assign(static_cast<size_t>(4 * n), T(0));
  }
};

template <class T>
void ours(int64_t n, problem<T>& p) {
  int64_t info = 0, one = 1, zero = 0;
  if constexpr (sizeof(T) == 8)
    qvn::DBDSQR("U", &n, &n, &n, &zero, p.d.data(), p.e.data(), p.vt.data(), &n, p.u.data(), &n,
                p.c.data(), &one, p.work.data(), &info);
  else
    qvn::SBDSQR("U", &n, &n, &n, &zero, p.d.data(), p.e.data(), p.vt.data(), &n, p.u.data(), &n,
                p.c.data(), &one, p.work.data(), &info);
}

template <class T>
double best(int64_t n, int reps, const std::vector<T>& d0, const std::vector<T>& e0,
            void (*call)(int64_t, problem<T>&, void*), void* ctx) {
  problem<T> p;
  double t = 1e300;
  for (int r = 0; r < reps; ++r) {
    p.reset(d0, e0, n);
    const double s = now();
    call(n, p, ctx);
    const double el = now() - s;
    if (el < t) t = el;
  }
  return t;
}

template <class T>
void row(const char* name, int64_t n, int reps, peer_fn<T> peer) {
  std::mt19937 g(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> val(-1, 1);
  std::vector<T> d0(static_cast<size_t>(n)), e0(static_cast<size_t>(n > 1 ? n - 1 : 1));
  for (T& x : d0) x = T(val(g));
  for (T& x : e0) x = T(val(g));
  const double blocked = best<T>(n, reps, d0, e0, [](int64_t m, problem<T>& p, void*) { ours(m, p); },
                                 nullptr);
  const double plain = best<T>(n, reps, d0, e0,
                               [](int64_t m, problem<T>& p, void*) {
                                 qvn::mem_test_fail_after(0);
                                 ours(m, p);
                                 qvn::mem_test_fail_after(-1);
                               },
                               nullptr);
  double theirs = 0;
  if (peer)
    theirs = best<T>(n, reps, d0, e0,
                     [](int64_t m, problem<T>& p, void* f) {
                       const int nn = static_cast<int>(m), one = 1, zero = 0;
                       int info = 0;
                       reinterpret_cast<peer_fn<T>>(f)("U", &nn, &nn, &nn, &zero, p.d.data(),
                                                       p.e.data(), p.vt.data(), &nn, p.u.data(),
                                                       &nn, p.c.data(), &one, p.work.data(),
                                                       &info, 1);
                     },
                     reinterpret_cast<void*>(peer));
  std::printf("%-6s n=%5lld  ours %9.4f s  unbuffered %9.4f s", name, static_cast<long long>(n),
              blocked, plain);
  if (peer)
    std::printf("  peer %9.4f s  peer/ours %5.2f\n", theirs, theirs / blocked);
  else
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string peer_name = "libopenblas.so.0";
  int reps = 3;
  std::vector<int64_t> sizes;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--peer") && i + 1 < argc)
      peer_name = argv[++i];
    else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
      reps = std::atoi(argv[++i]);
    else
      sizes.push_back(std::atoll(argv[i]));
  }
  if (sizes.empty()) sizes = {200, 1000};
  void* lib = dlopen(peer_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  peer_fn<double> dpeer = lib ? reinterpret_cast<peer_fn<double>>(dlsym(lib, "dbdsqr_")) : nullptr;
  peer_fn<float> speer = lib ? reinterpret_cast<peer_fn<float>>(dlsym(lib, "sbdsqr_")) : nullptr;
  std::printf("peer: %s\n", dpeer ? peer_name.c_str() : "(none)");
  for (int64_t n : sizes) row<double>("DBDSQR", n, reps, dpeer);
  for (int64_t n : sizes) row<float>("SBDSQR", n, reps, speer);
  return 0;
}
