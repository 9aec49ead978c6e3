// Times the left-side rotation-sequence kernels (DLASR / SLASR with SIDE
// "L") of every target beside the peer's dlasr_ / slasr_ (loaded with
// dlopen; left out when absent), on M x N matrices.
//
//   qvn_bench_lasr [--budget S] [--peer libopenblas.so.0]
//
// Each figure is the best call within the budget, in giga-rotation-updates
// per second (one rotation on one column pair of elements = 6 flops), and
// the ratio of the peer's time to ours. The matrix is not restored between
// calls (the rotations are orthogonal, so it stays bounded). Pin it to one
// core (taskset -c N). Not a test: it asserts nothing about timings.
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lapack/rotations/rotations.h"

namespace {

using namespace qvn;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class T>
using peer_fn = void (*)(const char*, const char*, const char*, const int*, const int*, const T*,
                         const T*, T*, const int*, size_t, size_t, size_t);

struct dcase {
  const char* pd;  // pivot and direction letters
  dlasr_l_fn* members[7];
};
struct scase {
  const char* pd;
  slasr_l_fn* members[7];
};
const char* const k_targets[7] = {"def", "mc", "mc3", "avx", "avx2", "avx512", "avx512_tkr"};
#define MEMBERS(p, k)                                                                         \
  {                                                                                           \
    def::p##lasr_l_##k##_def, mc::p##lasr_l_##k##_mc, mc3::p##lasr_l_##k##_mc3,               \
        avx::p##lasr_l_##k##_avx, avx2::p##lasr_l_##k##_avx2, avx512::p##lasr_l_##k##_avx512, \
        avx512_tkr::p##lasr_l_##k##_avx512_tkr                                                \
  }
const dcase k_d[] = {
    {"VF", MEMBERS(d, vf)}, {"VB", MEMBERS(d, vb)}, {"TF", MEMBERS(d, tf)}, {"BF", MEMBERS(d, bf)}};
const scase k_s[] = {{"VF", MEMBERS(s, vf)}, {"TF", MEMBERS(s, tf)}, {"BF", MEMBERS(s, bf)}};

template <class T, class F>
double best_time(F&& call, double budget) {
  call();  // warm-up
  double best = 1e300;
  const double start = now();
  int reps = 0;
  do {
    const double t0 = now();
    call();
    const double dt = now() - t0;
    if (dt < best) best = dt;
    ++reps;
  } while (reps < 3 || (now() - start < budget && reps < 1000));
  return best;
}

bool runnable(int t) {
  switch (t) {
    case 2:
      return __builtin_cpu_supports("sse4.2");
    case 3:
      return __builtin_cpu_supports("avx");
    case 4:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case 5:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    case 6:
      return __builtin_cpu_supports("avx512f");
    default:
      return true;
  }
}

template <class T, class Case>
void run(const char* prec, const Case* cases, size_t ncases, peer_fn<T> peer, double budget) {
  const int shapes[][2] = {{100, 1000}, {1000, 1000}, {1000, 100}, {30, 2000}};
  for (size_t ci = 0; ci < ncases; ++ci) {
    const Case& cs = cases[ci];
    for (const auto& sh : shapes) {
      const int64_t m = sh[0], n = sh[1];
      std::vector<T> a(m * n), c(m - 1), s(m - 1);
      uint64_t st = 88172645463325252ull;
      auto next = [&] {
        st ^= st << 13, st ^= st >> 7, st ^= st << 17;
        return static_cast<double>(st >> 11) * 0x1p-53 * 2 - 1;
      };
      for (T& v : a) v = static_cast<T>(next());
      for (int64_t k = 0; k < m - 1; ++k) {
        const double th = 3 * next();
        c[k] = static_cast<T>(std::cos(th)), s[k] = static_cast<T>(std::sin(th));
      }
      const double updates = double(m - 1) * double(n);
      double peer_t = 0;
      if (peer) {
        const int mi = int(m), ni = int(n);
        const char piv[2] = {cs.pd[0], 0}, dir[2] = {cs.pd[1], 0};
        peer_t = best_time<T>(
            [&] { peer("L", piv, dir, &mi, &ni, c.data(), s.data(), a.data(), &mi, 1, 1, 1); },
            budget);
      }
      std::printf("%slasr L%s %5lld x %5lld  ", prec, cs.pd, (long long)m, (long long)n);
      if (peer) std::printf("peer %6.2f Gupd/s |", updates / peer_t * 1e-9);
      for (int t = 0; t < 7; ++t) {
        if (!runnable(t)) continue;
        const double tt =
            best_time<T>([&] { cs.members[t](&m, &n, c.data(), s.data(), a.data(), &m); }, budget);
        std::printf(" %s %.2f", k_targets[t], updates / tt * 1e-9);
        if (peer) std::printf(" (x%.2f)", peer_t / tt);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 0.2;
  std::string peer_lib = "libopenblas.so.0";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--budget")) budget = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--peer")) peer_lib = argv[i + 1];
  }
  setenv("OPENBLAS_NUM_THREADS", "1", 1);
  void* h = dlopen(peer_lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  peer_fn<double> dpeer = h ? reinterpret_cast<peer_fn<double>>(dlsym(h, "dlasr_")) : nullptr;
  peer_fn<float> speer = h ? reinterpret_cast<peer_fn<float>>(dlsym(h, "slasr_")) : nullptr;
  if (!dpeer) std::printf("(peer %s: no dlasr_, left out)\n", peer_lib.c_str());
  std::printf(
      "Giga rotation updates per second (one rotation on one column); (xR): peer time / ours\n");
  run<double>("d", k_d, sizeof k_d / sizeof k_d[0], dpeer, budget);
  run<float>("s", k_s, sizeof k_s / sizeof k_s[0], speer, budget);
  return 0;
}
