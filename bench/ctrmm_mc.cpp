// Times the mc target's CTRMM variant for every side, triangle and op beside
// the mc CGEMM variant of the same size, straight through the internal
// library; reports GFLOP/s (a triangular product counts 4*m*n*order flops,
// half of the 8*m*n*k of a full complex product).
//
//   qvn_bench_ctrmm_mc [--shapes 256,1024] [--reps N]
//
// Pin it to one core (taskset -c N); each shape reports the best of N
// calls. Not a test: no result is checked.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas3/c/cgemm.h"
#include "blas3/c/ctrmm.h"

namespace {

double seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

template <class F>
double best_of(int reps, F f) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    const double t0 = seconds();
    f();
    const double t = seconds() - t0;
    if (t < best) best = t;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> shapes = {256, 1024};
  int reps = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--shapes")) {
      shapes.clear();
      for (char* p = argv[i + 1]; *p;) {
        shapes.push_back(std::strtoll(p, &p, 10));
        if (*p == ',') ++p;
      }
    }
  }
  std::mt19937 g(1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const float alpha[2] = {0.75f, 0.25f}, one[2] = {1.0f, 0.0f};
  std::printf("%6s %-14s %10s\n", "n", "routine", "GF/s");
  for (int64_t n : shapes) {
    std::vector<float> a(2 * n * n), b(2 * n * n), c(2 * n * n);
    for (float& v : a) v = u(g);
    for (float& v : b) v = u(g);
    for (int64_t i = 0; i < n; ++i) a[2 * (i + i * n)] += 4.0f;
    const double tg = best_of(reps, [&] {
      qvn::mc::cgemm_mc("N", "N", &n, &n, &n, alpha, a.data(), &n, b.data(), &n, one, c.data(), &n);
    });
    std::printf("%6lld %-14s %10.2f\n", (long long)n, "cgemm_mc", 8.0 * n * n * n / tg * 1e-9);
    for (const char* side : {"L", "R"})
      for (const char* uplo : {"U", "L"})
        for (const char* op : {"N", "T", "C"}) {
          const double t = best_of(reps, [&] {
            qvn::mc::ctrmm_mc(side, uplo, op, "N", &n, &n, alpha, a.data(), &n, b.data(), &n, 1, 1,
                              1, 1);
          });
          const std::string name = std::string("ctrmm ") + side + uplo + op;
          std::printf("%6lld %-14s %10.2f\n", (long long)n, name.c_str(), 4.0 * n * n * n / t * 1e-9);
        }
  }
  return 0;
}
