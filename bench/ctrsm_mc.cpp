// Times the mc target's CTRSM variant beside the mc CGEMM of the same
// operand sizes, straight through the internal library, in GFLOP/s (CTRSM
// counted as 4*k*k*n real flops for a triangle of order k, CGEMM as
// 8*m*n*k).
//
//   qvn_bench_ctrsm_mc [--sizes 256,1024] [--reps N]
//
// Pin it to one core (taskset -c N); each case reports the best of N calls.
// Not a test: it checks nothing about the results.
#include <chrono>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas3/c/ctrsm.h"
#include "blas3/c/mc/cl3_kobj_mc.h"

namespace {

double best_seconds(int reps, const std::function<void()>& setup, const std::function<void()>& f) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    setup();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> sizes = {256, 1024};
  int reps = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--sizes")) {
      sizes.clear();
      for (char* t = std::strtok(argv[i + 1], ","); t; t = std::strtok(nullptr, ","))
        sizes.push_back(std::atoll(t));
    }
  }
  std::mt19937 g(1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const float alpha[2] = {1.0f, 0.0f}, beta[2] = {1.0f, 0.0f};
  std::printf("%-6s %-10s %10s %10s\n", "n", "case", "GF/s", "cgemm");
  for (int64_t n : sizes) {
    std::vector<float> a(2 * n * n), b(2 * n * n), w(2 * n * n), c(2 * n * n);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        a[2 * (i + j * n)] = (i == j ? 2.0f : 0.0f) + u(g) / static_cast<float>(n);
        a[2 * (i + j * n) + 1] = u(g) / static_cast<float>(n);
      }
    for (float& v : b) v = u(g);
    const double gemm_s = best_seconds(
        reps, [&] { c = b; },
        [&] { qvn::mc::cgemm_mc("N", "N", &n, &n, &n, alpha, a.data(), &n, b.data(), &n, beta,
                                c.data(), &n); });
    const double gemm_gf = 8.0 * n * n * n / gemm_s * 1e-9;
    const char* sides = "LR";
    const char* uplos = "UL";
    const char* ops = "NTC";
    for (int s = 0; s < 2; ++s)
      for (int up = 0; up < 2; ++up)
        for (int o = 0; o < 3; ++o) {
          const double t = best_seconds(
              reps, [&] { w = b; },
              [&] { qvn::mc::ctrsm_mc(&sides[s], &uplos[up], &ops[o], "N", &n, &n, alpha,
                                      a.data(), &n, w.data(), &n, 1, 1, 1, 1); });
          const std::string name = std::string(1, sides[s]) + uplos[up] + ops[o];
          std::printf("%-6lld %-10s %10.2f %10.2f\n", static_cast<long long>(n), name.c_str(),
                      4.0 * n * n * n / t * 1e-9, gemm_gf);
        }
  }
  return 0;
}
