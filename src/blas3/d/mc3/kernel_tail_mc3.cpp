// The single-row kernel of the mc3 kernel object: the odd last row of a C
// block. With one row there is nothing to pair in a vector, so the two
// lanes of an accumulator hold two depth phases of one column instead:
// column blocks sum even and odd k apart, single columns eight phases in
// four accumulators. That order is part of the result (it can differ in the
// last bit from the pair kernels' sequential sums) and is kept exactly.
#include "blas3/d/mc3/kobj_mc3.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

// Where b(k, j) of the block lives: packed sliver of width W (element k*W+j),
// or the caller's B as stored (N: k + j*ldb) or transposed (j + k*ldb).
struct packed_b {
  const double* p;
  int64_t w;
  double at(int64_t k, int64_t j) const { return p[k * w + j]; }
  f64x2 pair(int64_t k, int64_t j) const { return simd::broadcast_pair<f64x2>(p[k * w + j], p[(k + 1) * w + j]); }
};
struct in_place_n {
  const double* p;
  int64_t ld;
  double at(int64_t k, int64_t j) const { return p[k + j * ld]; }
  f64x2 pair(int64_t k, int64_t j) const { return simd::loadu<f64x2>(p + k + j * ld); }
};
struct in_place_t {
  const double* p;
  int64_t ld;
  double at(int64_t k, int64_t j) const { return p[j + k * ld]; }
  f64x2 pair(int64_t k, int64_t j) const { return simd::broadcast_pair<f64x2>(p[j + k * ld], p[j + (k + 1) * ld]); }
};

QVN_SIMD_INLINE f64x2 a_pair(const double* s, int64_t k) {
  return simd::broadcast_pair<f64x2>(s[2 * k], s[2 * k + 2]);
}
QVN_SIMD_INLINE double lanes_sum(f64x2 v) {
  return _mm_cvtsd_f64(_mm_add_sd(v.v, _mm_unpackhi_pd(v.v, v.v)));
}

inline void store(double* c, double s, bool zero_beta) { *c = zero_beta ? s : s + *c; }

// W columns at once: (even k, odd k) per column, then the odd last step.
template <int W, class B>
void column_block(const double* s, const B& b, int64_t k, double* c, int64_t ldc, bool zero_beta) {
  f64x2 acc[W];
  for (int j = 0; j < W; ++j) acc[j] = simd::zero<f64x2>();
  const int64_t k2 = k & ~int64_t{1};
  for (int64_t q = 0; q < k2; q += 2) {
    const f64x2 av = a_pair(s, q);
    for (int j = 0; j < W; ++j) acc[j] = simd::add(acc[j], simd::mul(av, b.pair(q, j)));
  }
  for (int j = 0; j < W; ++j) {
    double sum = lanes_sum(acc[j]);
    if (k & 1) sum = sum + s[2 * (k - 1)] * b.at(k - 1, j);
    store(c + j * ldc, sum, zero_beta);
  }
}

// One column: phases k mod 8 in four pair accumulators, then a sequential
// tail; below 8 steps the whole sum is sequential.
template <class B>
void single_column(const double* s, const B& b, int64_t j, int64_t k, double* c, bool zero_beta) {
  const int64_t k8 = k & ~int64_t{7};
  double sum = 0.0;
  if (k8 > 0) {
    f64x2 acc[4] = {simd::zero<f64x2>(), simd::zero<f64x2>(), simd::zero<f64x2>(), simd::zero<f64x2>()};
    for (int64_t q = 0; q < k8; q += 8)
      for (int t = 0; t < 4; ++t)
        acc[t] = simd::add(acc[t], simd::mul(a_pair(s, q + 2 * t), b.pair(q + 2 * t, j)));
    sum = lanes_sum(simd::add(simd::add(acc[0], acc[1]), simd::add(acc[2], acc[3])));
  }
  for (int64_t q = k8; q < k; ++q) sum = sum + s[2 * q] * b.at(q, j);
  store(c, sum, zero_beta);
}

void one_row(const char* transb, int64_t n, int64_t k, const double* s, const double* b, int64_t ldb,
             double* c, int64_t ldc, bool zero_beta, int32_t mode) {
  if (mode == kernel_b_packed) {
    const int64_t full = n / 8;
    for (int64_t p = 0; p < full; ++p)
      column_block<8>(s, packed_b{b + p * ldb, 8}, k, c + 8 * p * ldc, ldc, zero_beta);
    int64_t j0 = 8 * full, left = n - j0;
    const double* sl = b + full * ldb;
    if (left >= 4) {
      column_block<4>(s, packed_b{sl, 4}, k, c + j0 * ldc, ldc, zero_beta);
      sl += 4 * k, j0 += 4, left -= 4;
    }
    const packed_b last{sl, left == 3 ? 4 : 2};
    for (int64_t j = 0; j < left; ++j) single_column(s, last, j, k, c + (j0 + j) * ldc, zero_beta);
    return;
  }
  auto run = [&](const auto& bb, auto shift) {
    const int64_t blocks = n / 4;
    for (int64_t p = 0; p < blocks; ++p) column_block<4>(s, shift(bb, 4 * p), k, c + 4 * p * ldc, ldc, zero_beta);
    for (int64_t j = 4 * blocks; j < n; ++j) single_column(s, bb, j, k, c + j * ldc, zero_beta);
  };
  if (l3::letter_is_n(transb))
    run(in_place_n{b, ldb}, [](const in_place_n& x, int64_t j) { return in_place_n{x.p + j * x.ld, x.ld}; });
  else
    run(in_place_t{b, ldb}, [](const in_place_t& x, int64_t j) { return in_place_t{x.p + j, x.ld}; });
}

}  // namespace

void dgemm_kernel_tail_mc3(const char*, const char* transb, const int64_t* m, const int64_t* n,
                           const int64_t* k, const double*, const double* a, const int64_t* a_stride,
                           const double* b, const int64_t* ldb, const double* beta, double* c,
                           const int64_t* ldc, int32_t mode) {
  if (*m < 1 || *n < 1) return;
  const bool zero_beta = *beta == 0.0;  // ordered: NaN accumulates
  // The kernel entries pass one row; further rows, were a caller to pass
  // them, are the following rows of the packed A with the same arithmetic.
  for (int64_t r = 0; r < *m; ++r) {
    const double* strip = a + (r >> 1) * (r > 1 ? *a_stride : 0) + (r & 1);
    one_row(transb, *n, *k, strip, b, *ldb, c + r, *ldc, zero_beta, mode);
  }
}

QVN_TARGET_NS_END
