// Times STRSV and CTRSV through each target's variant of the internal
// library and, side by side, the peer's strsv_/ctrsv_ (loaded with dlopen;
// skipped when absent), for the four shapes an LU solve uses.
//
//   qvn_bench_trsv [--peer libopenblas.so.0] [--sizes 32,64,...] [--reps N]
//
// Pin it to one core (taskset -c N) and run the peer single-threaded
// (OPENBLAS_NUM_THREADS=1). Each size reports the best of N calls; x is
// reset from b before every call so the values stay put. Not a test: it
// checks nothing about timings.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas2/trsv/trsv.h"

namespace {

using peer_fn = void (*)(const char*, const char*, const char*, const int*, const float*,
                         const int*, float*, const int*, size_t, size_t, size_t);

struct variant {
  const char* name;
  qvn::strsv_fn s;
  qvn::ctrsv_fn c;
  bool (*can)();
};

#define has(f) __builtin_cpu_supports(f)
const variant variants[] = {
    {"def", &qvn::def::strsv_def, &qvn::def::ctrsv_def, [] { return true; }},
    {"mc3", &qvn::mc3::strsv_mc3, &qvn::mc3::ctrsv_mc3, []() -> bool { return has("sse4.2"); }},
    {"avx", &qvn::avx::strsv_avx, &qvn::avx::ctrsv_avx, []() -> bool { return has("avx"); }},
    {"avx2", &qvn::avx2::strsv_avx2, &qvn::avx2::ctrsv_avx2, []() -> bool { return has("avx2") && has("fma"); }},
    {"avx512", &qvn::avx512::strsv_avx512, &qvn::avx512::ctrsv_avx512,
     []() -> bool { return has("avx512f") && has("avx512dq") && has("avx512bw") && has("avx512vl"); }},
    {"avx512_tkr", &qvn::avx512_tkr::strsv_avx512_tkr, &qvn::avx512_tkr::ctrsv_avx512_tkr,
     []() -> bool { return has("avx512f"); }},
};

struct shape {
  char uplo, trans, diag;
};
const shape shapes[] = {{'L', 'N', 'U'}, {'U', 'N', 'N'}, {'U', 'T', 'N'}, {'L', 'T', 'U'}};

template <class F>
double best_of(int reps, std::vector<float>& x, const std::vector<float>& b, F call) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    std::memcpy(x.data(), b.data(), b.size() * sizeof(float));
    const auto t0 = std::chrono::steady_clock::now();
    call();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string peer_lib = "libopenblas.so.0";
  std::vector<int64_t> sizes = {32, 64, 128, 256, 512, 1024, 2048};
  int reps = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--peer") peer_lib = argv[i + 1];
    if (k == "--reps") reps = std::atoi(argv[i + 1]);
    if (k == "--sizes") {
      sizes.clear();
      for (const char* p = argv[i + 1]; *p;) {
        sizes.push_back(std::strtoll(p, const_cast<char**>(&p), 10));
        if (*p == ',') ++p;
      }
    }
  }
  void* h = dlopen(peer_lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  peer_fn ps = h ? reinterpret_cast<peer_fn>(dlsym(h, "strsv_")) : nullptr;
  peer_fn pc = h ? reinterpret_cast<peer_fn>(dlsym(h, "ctrsv_")) : nullptr;
  if (!h) std::printf("peer %s not found: ours only\n", peer_lib.c_str());

  std::mt19937 g(1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int cplx = 0; cplx < 2; ++cplx) {
    std::printf("\n%s, microseconds per call (best of %d); ratio = peer / ours\n",
                cplx ? "CTRSV" : "STRSV", reps);
    std::printf("%-6s %5s", "shape", "n");
    for (const variant& v : variants)
      if (v.can()) std::printf(" %11s", v.name);
    std::printf(" %9s %8s\n", "peer", "ratio");
    for (const shape& s : shapes)
      for (int64_t n : sizes) {
        const int64_t e = cplx ? 2 : 1, lda = n;
        std::vector<float> a(e * lda * n), b(e * n), x(e * n);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < n; ++i)
            for (int64_t c = 0; c < e; ++c)
              a[e * (i + j * lda) + c] = i == j ? (c ? 0.1f : 2.0f + u(g)) : u(g) / static_cast<float>(n);
        for (float& v : b) v = u(g);
        const int64_t inc = 1;
        std::printf("%c%c%c    %5lld", s.uplo, s.trans, s.diag, static_cast<long long>(n));
        double last = 0;
        for (const variant& v : variants) {
          if (!v.can()) continue;
          const double t = best_of(reps, x, b, [&] {
            (cplx ? v.c : v.s)(&s.uplo, &s.trans, &s.diag, &n, a.data(), &lda, x.data(), &inc, 1, 1, 1);
          });
          if (std::strcmp(v.name, "avx512_tkr") != 0) last = t;
          std::printf(" %11.2f", t * 1e6);
        }
        peer_fn p = cplx ? pc : ps;
        if (p) {
          const int ni = static_cast<int>(n), one = 1;
          const double t = best_of(reps, x, b, [&] {
            p(&s.uplo, &s.trans, &s.diag, &ni, a.data(), &ni, x.data(), &one, 1, 1, 1);
          });
          std::printf(" %9.2f %8.2f", t * 1e6, t / last);
        }
        std::printf("\n");
      }
  }
  return 0;
}
