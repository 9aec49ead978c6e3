// Times the avx CTRMM variant (ctrmm_avx) beside the CGEMM of the same
// target on square problems, straight through the internal library, and
// prints GFLOP/s (4*m*m*n real flops for a triangle of order m applied to
// n columns from the left, 8*m*n*k for the product).
//
//   qvn_bench_ctrmm_avx [sizes...]       (default 256 1024)
//
// Pin it to one core (taskset -c N); each line reports the best of a few
// calls. Not a test: no timing is checked.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/ctrmm_avx.h"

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
  const float alpha[2] = {0.75f, 0.25f}, one[2] = {1.0f, 0.0f};
  for (int64_t n : sizes) {
    const int reps = n <= 256 ? 20 : 4;
    std::vector<float> a(2 * n * n), b(2 * n * n), c(2 * n * n);
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f - 0.5f;
      b[i] = static_cast<float>((i * 104729) % 1000) / 1000.0f - 0.5f;
    }
    const double gemm_s = best_seconds(
        [&] {
          qvn::avx::cgemm_avx("N", "N", &n, &n, &n, one, a.data(), &n, b.data(), &n, one,
                              c.data(), &n);
        },
        reps);
    std::printf("n %5lld  cgemm_avx NN            %7.2f GF/s\n", static_cast<long long>(n),
                8.0 * n * n * n / gemm_s * 1e-9);
    for (char side : {'L', 'R'})
      for (char uplo : {'U', 'L'})
        for (char tr : {'N', 'T', 'C'}) {
          std::vector<float> w = b;
          const double s = best_seconds(
              [&] {
                qvn::avx::ctrmm_avx(&side, &uplo, &tr, "N", &n, &n, alpha, a.data(), &n, w.data(),
                                    &n, 1, 1, 1, 1);
              },
              reps);
          std::printf("n %5lld  ctrmm_avx %c%c%c           %7.2f GF/s\n", static_cast<long long>(n),
                      side, uplo, tr, 4.0 * n * n * n / s * 1e-9);
        }
  }
  return 0;
}
