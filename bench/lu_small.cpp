// Times the single-complex small-matrix LU kernels of every target this
// processor runs and, side by side, the peer's cgetrf_ (loaded with dlopen;
// skipped when absent), on square orders up to 16.
//
//   qvn_bench_lu_small [--peer libopenblas.so.0] [--sizes 2,4,8,12,16]
//                      [--targets def,mc,...] [--reps N]
//
// Pin it to one core (taskset -c N) and run the peer single-threaded
// (OPENBLAS_NUM_THREADS=1). A call on a tiny matrix takes tens of
// nanoseconds, so each timing factors a batch of fresh copies (restored
// outside the timed region) and reports the best batch per call. Not a
// test: it checks nothing about timings.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lapack/lu/cgetrf_small.h"
#include "list_args.h"

namespace {

using peer_fn = void (*)(const int*, const int*, float*, const int*, int*, int*);

struct member {
  const char* name;
  qvn::cgetrf_small_fn* fn;
  bool (*can)();
};

#define has(f) __builtin_cpu_supports(f)
const member members[] = {
    {"def", &qvn::def::cgetrf_small_def, [] { return true; }},
    {"mc", &qvn::mc::cgetrf_small_mc, []() -> bool { return has("ssse3"); }},
    {"mc3", &qvn::mc3::cgetrf_small_mc3, []() -> bool { return has("sse4.2"); }},
    {"avx", &qvn::avx::cgetrf_small_avx, []() -> bool { return has("avx"); }},
    {"avx2", &qvn::avx2::cgetrf_small_avx2, []() -> bool { return has("avx2") && has("fma"); }},
    {"avx512", &qvn::avx512::cgetrf_small_avx512,
     []() -> bool { return has("avx512f") && has("avx512dq") && has("avx512bw") && has("avx512vl"); }},
    {"avx512_tkr", &qvn::avx512_tkr::cgetrf_small_avx512_tkr, []() -> bool { return has("avx512f"); }},
};

constexpr int kBatch = 64;

// Best time per call over reps batches of kBatch factorisations.
template <class F>
double best_of(int reps, std::vector<float>& work, const std::vector<float>& pool, F factor) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    std::memcpy(work.data(), pool.data(), pool.size() * sizeof(float));
    const auto t0 = std::chrono::steady_clock::now();
    factor();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count() / kBatch);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string peer_lib = "libopenblas.so.0";
  std::vector<int64_t> sizes = {2, 4, 8, 12, 16};
  std::vector<std::string> targets;
  int reps = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--peer") peer_lib = argv[i + 1];
    if (k == "--reps") reps = std::atoi(argv[i + 1]);
    if (k == "--targets") targets = qvn_bench::split_list(argv[i + 1]);
    if (k == "--sizes") {
      sizes.clear();
      for (const std::string& s : qvn_bench::split_list(argv[i + 1])) sizes.push_back(std::atoll(s.c_str()));
    }
  }
  void* h = dlopen(peer_lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  peer_fn peer = h ? reinterpret_cast<peer_fn>(dlsym(h, "cgetrf_")) : nullptr;
  if (!peer) std::printf("peer %s (cgetrf_) not found: ours only\n", peer_lib.c_str());

  std::printf("CGETRF small kernels, nanoseconds per call (best of %d batches of %d)\n", reps, kBatch);
  std::printf("%4s", "n");
  for (const member& m : members)
    if (m.can() && qvn_bench::wanted(targets, m.name)) std::printf(" %11s", m.name);
  if (peer) std::printf(" %9s", "peer");
  std::printf("\n");
  std::mt19937 g(1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int64_t n : sizes) {
    const int64_t stride = 2 * n * n;
    std::vector<float> pool(static_cast<size_t>(stride * kBatch)), work(pool.size());
    for (float& v : pool) v = u(g);
    std::vector<int64_t> ipiv(static_cast<size_t>(n));
    int64_t info = 0;
    std::printf("%4lld", static_cast<long long>(n));
    for (const member& m : members) {
      if (!m.can() || !qvn_bench::wanted(targets, m.name)) continue;
      const double t = best_of(reps, work, pool, [&] {
        for (int b = 0; b < kBatch; ++b) m.fn(&n, &n, work.data() + b * stride, &n, ipiv.data(), &info);
      });
      std::printf(" %11.1f", t * 1e9);
    }
    if (peer) {
      const int ni = static_cast<int>(n);
      std::vector<int> ip(static_cast<size_t>(n));
      int inf = 0;
      const double t = best_of(reps, work, pool, [&] {
        for (int b = 0; b < kBatch; ++b) peer(&ni, &ni, work.data() + b * stride, &ni, ip.data(), &inf);
      });
      std::printf(" %9.1f", t * 1e9);
    }
    std::printf("\n");
  }
  return 0;
}
