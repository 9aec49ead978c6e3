// Times the single-precision transpose kernel of every target this
// processor can run on two shapes (column-major, B := A^T): 1000 x 1000 and
// 4000 x 300. Each shape reports the best of N calls in microseconds.
//
//   qvn_bench_transpose [--reps N]
//
// Pin it to one core (taskset -c N). Not a test: it checks nothing about
// timings.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lapack/qr/transpose/mat_transpose.h"

namespace {

struct variant {
  const char* name;
  qvn::smat_kernel_fn* f;
  bool (*can)();
};

#define has(f) __builtin_cpu_supports(f)
const variant variants[] = {
    {"def", &qvn::def::smat_transpose_def, [] { return true; }},
    {"mc", &qvn::mc::smat_transpose_mc, [] { return true; }},
    {"mc3", &qvn::mc3::smat_transpose_mc3, [] { return bool(has("sse4.2")); }},
    {"avx", &qvn::avx::smat_transpose_avx, [] { return bool(has("avx")); }},
    {"avx2", &qvn::avx2::smat_transpose_avx2, [] { return has("avx2") && has("fma"); }},
    {"avx512", &qvn::avx512::smat_transpose_avx512,
     [] { return has("avx512f") && has("avx512bw") && has("avx512vl") && has("avx512dq"); }},
    {"avx512_tkr", &qvn::avx512_tkr::smat_transpose_avx512_tkr,
     [] { return has("avx512f") && has("avx512bw") && has("avx512vl") && has("avx512dq"); }},
};
#undef has

struct shape {
  uint64_t rows, cols;
};

}  // namespace

int main(int argc, char** argv) {
  int reps = 30;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[++i]);
  const shape shapes[] = {{1000, 1000}, {4000, 300}};
  std::printf("%-11s %14s %14s   (best of %d, microseconds)\n", "target", "1000x1000", "4000x300",
              reps);
  for (const variant& v : variants) {
    if (!v.can()) {
      std::printf("%-11s skipped: the processor lacks the target\n", v.name);
      continue;
    }
    std::printf("%-11s", v.name);
    for (const shape& s : shapes) {
      // Column-major A (rows x cols): lines = cols of length rows.
      const uint64_t lines = s.cols, length = s.rows;
      std::vector<float> a(lines * length);
      for (size_t i = 0; i < a.size(); ++i) a[i] = float(i % 977) * 0.5f;
      std::vector<float> bbuf(lines * length + 16);
      float* b = bbuf.data();
      while (reinterpret_cast<uintptr_t>(b) % 64) ++b;
      double best = 1e30;
      for (int r = 0; r < reps; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        v.f(lines, length, 1.0f, a.data(), length, 1, b, lines, 1);
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
      }
      std::printf(" %14.1f", best);
    }
    std::printf("\n");
  }
  return 0;
}
