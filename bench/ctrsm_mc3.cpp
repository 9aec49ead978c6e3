// Times the mc3 CTRSM variant (ctrsm_mc3) beside the mc3 CGEMM variant
// (cgemm_mc3) of the same order, straight through the internal library, and
// reports GFLOP/s (4*m*m*n real flops for a left solve of order m, 4*m*n*n
// for a right one; 8*m*n*k for the product).
//
//   qvn_bench_ctrsm_mc3 [--shapes 256,1024] [--reps N]
//
// Pin it to one core (taskset -c N); each case reports the best of N calls.
// Not a test.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blas3/c/mc3/cgemm_mc3.h"
#include "blas3/c/mc3/ctrsm_mc3.h"

namespace {

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) reps = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--shapes") && i + 1 < argc) {
      shapes.clear();
      for (char* s = std::strtok(argv[++i], ","); s; s = std::strtok(nullptr, ","))
        shapes.push_back(std::atoll(s));
    }
  }
  std::printf("%-28s %6s %10s\n", "case", "n", "GFLOP/s");
  for (const int64_t n : shapes) {
    std::vector<float> a(2 * n * n), b(2 * n * n), c(2 * n * n);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        float* e = &a[2 * (i + j * n)];
        e[0] = i == j ? 2.0f + static_cast<float>(i % 3) : 0.5f / static_cast<float>(n);
        e[1] = i == j ? 0.5f : -0.25f / static_cast<float>(n);
      }
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>((i * 7919) % 101) / 101.0f - 0.5f;
    const float one[2] = {1.0f, 0.0f}, al[2] = {0.75f, 0.25f};
    {
      const double t = best_of(reps, [&] {
        qvn::mc3::cgemm_mc3("N", "N", &n, &n, &n, al, a.data(), &n, b.data(), &n, one, c.data(), &n);
      });
      std::printf("%-28s %6lld %10.2f\n", "cgemm_mc3 NN", static_cast<long long>(n),
                  8.0 * n * n * n / t * 1e-9);
    }
    const char* cases[][4] = {{"L", "U", "N", "N"}, {"L", "L", "T", "N"}, {"L", "U", "C", "U"},
                              {"R", "U", "N", "N"}, {"R", "L", "C", "N"}, {"R", "U", "T", "U"}};
    for (const auto& cs : cases) {
      std::vector<float> x = b;
      const double t = best_of(reps, [&] {
        std::memcpy(x.data(), b.data(), b.size() * sizeof(float));
        qvn::mc3::ctrsm_mc3(cs[0], cs[1], cs[2], cs[3], &n, &n, al, a.data(), &n, x.data(), &n, 1,
                            1, 1, 1);
      });
      const std::string name = std::string("ctrsm_mc3 ") + cs[0] + cs[1] + cs[2] + cs[3];
      std::printf("%-28s %6lld %10.2f\n", name.c_str(), static_cast<long long>(n),
                  4.0 * n * n * n / t * 1e-9);
    }
  }
  return 0;
}
