// Times the CTRMM variant of the mc3 target beside the mc3 CGEMM of the
// same order, straight through the internal library, in GFLOP/s (a
// triangular multiply of order n against n columns counts 4*n^3 real flops,
// half a square product's 8*n^3). Each case reports the best of a few calls.
//
//   qvn_bench_ctrmm_mc3 [n ...]      (default 256 1024)
//
// Not a test: it asserts nothing about timings.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "blas3/c/ctrmm.h"
#include "blas3/c/mc3/cgemm_mc3.h"

namespace {

template <class F>
double best_seconds(F&& f, int reps) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {256, 1024};
  std::mt19937 g(1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const float alpha[2] = {0.75f, 0.25f}, one[2] = {1.0f, 0.0f};
  std::printf("%6s  %-14s %9s\n", "n", "routine", "GFLOP/s");
  for (int64_t n : sizes) {
    std::vector<float> a(2 * n * n), b(2 * n * n), c(2 * n * n);
    for (float& x : a) x = u(g) / std::sqrt(float(n));
    for (float& x : b) x = u(g);
    const int reps = n <= 256 ? 20 : 3;
    const double gemm = best_seconds(
        [&] { qvn::mc3::cgemm_mc3("N", "N", &n, &n, &n, alpha, a.data(), &n, b.data(), &n, one, c.data(), &n); },
        reps);
    std::printf("%6lld  %-14s %9.2f\n", (long long)n, "cgemm_mc3", 8.0 * n * n * n / gemm * 1e-9);
    const char* cases[][3] = {{"L", "U", "N"}, {"L", "L", "C"}, {"R", "U", "N"}, {"R", "L", "T"}};
    for (auto& cs : cases) {
      const double t = best_seconds(
          [&] {
            qvn::mc3::ctrmm_mc3(cs[0], cs[1], cs[2], "N", &n, &n, alpha, a.data(), &n, b.data(), &n, 1, 1, 1, 1);
          },
          reps);
      char name[32];
      std::snprintf(name, sizeof name, "ctrmm %s%s%s", cs[0], cs[1], cs[2]);
      std::printf("%6lld  %-14s %9.2f\n", (long long)n, name, 4.0 * n * n * n / t * 1e-9);
    }
  }
  return 0;
}
