// The leftover-row kernels of the two mc rows: the last 1 to 7 rows of a
// block, from the partial A panel (8 floats per K step, alpha already in
// them) and B packed or as stored. Scalar single-precision code: one
// multiplication and one addition per product, nothing fused.
//
// Columns go in groups of four (an m by 4 block of accumulators) and then
// one at a time. Every element sums its products from +0 in increasing K
// and is then stored (beta zero, compared unordered: -0.0 is zero, a NaN is
// not) or added to C as acc + C. One exception: a single row's leftover
// columns, on the packed and the as-stored-N roads, are dot products with
// eight independent partial sums (the first 8*(k/8) products by k mod 8),
// added left to right, and then the last k mod 8 products from the last
// one down.
//
// The two rows differ only in addresses: row 1 keeps a panel's rows in the
// order 0, 2, 1, 3, 4, 6, 5, 7, and its packed leftover columns in a panel
// of even width (2 for one or two columns, 4 for three).
#include <cstdint>

#include "blas3/framework/l3_util.h"
#include "blas3/s/mc/sl3_kobj_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

enum road : int { direct_n = 0, direct_t = 1, packed = 2 };

template <bool Row1>
constexpr int64_t pos(int i) {
  constexpr int s[8] = {0, 2, 1, 3, 4, 6, 5, 7};
  return Row1 ? s[i] : i;
}

template <bool Row1, int M, int Road>
void tail_body(int64_t n, int64_t k, const float* a, const float* b, int64_t ldb, bool beta0,
               float* c, int64_t ldc) {
  const int64_t q = n / 4, r = n % 4;
  // Element (t, j) of B on this road.
  auto bv = [&](int64_t t, int64_t j) -> float {
    if (Road == direct_n) return b[t + j * ldb];
    if (Road == direct_t) return b[j + t * ldb];
    const int64_t g = j / 4;
    if (g < q) return b[g * ldb + 4 * t + (j - 4 * g)];
    const int64_t w = Row1 ? (r == 3 ? 4 : 2) : r;
    return b[q * ldb + w * t + (j - 4 * q)];
  };
  auto put = [&](int64_t i, int64_t j, float acc) {
    float* e = c + i + j * ldc;
    *e = beta0 ? acc : acc + *e;
  };
  for (int64_t g = 0; g < q; ++g) {
    float acc[M][4];
    for (int i = 0; i < M; ++i)
      for (int t = 0; t < 4; ++t) acc[i][t] = 0.0f;
    for (int64_t t = 0; t < k; ++t) {
      float bt[4];
      for (int u = 0; u < 4; ++u) bt[u] = bv(t, 4 * g + u);
      for (int i = 0; i < M; ++i) {
        const float ai = a[8 * t + pos<Row1>(i)];
        for (int u = 0; u < 4; ++u) acc[i][u] = acc[i][u] + ai * bt[u];
      }
    }
    for (int i = 0; i < M; ++i)
      for (int u = 0; u < 4; ++u) put(i, 4 * g + u, acc[i][u]);
  }
  for (int64_t j = 4 * q; j < n; ++j) {
    if (M == 1 && Road != direct_t) {
      const int64_t k8 = k > 0 ? k / 8 * 8 : 0;
      float s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      for (int64_t t = 0; t < k8; ++t) s[t % 8] = s[t % 8] + a[8 * t] * bv(t, j);
      float total = 0.0f;
      if (k8 > 0) {
        total = s[0];
        for (int u = 1; u < 8; ++u) total = total + s[u];
      }
      for (int64_t t = k - 1; t >= k8; --t) total = total + a[8 * t] * bv(t, j);
      put(0, j, total);
      continue;
    }
    float acc[M];
    for (int i = 0; i < M; ++i) acc[i] = 0.0f;
    for (int64_t t = 0; t < k; ++t) {
      const float bt = bv(t, j);
      for (int i = 0; i < M; ++i) acc[i] = acc[i] + a[8 * t + pos<Row1>(i)] * bt;
    }
    for (int i = 0; i < M; ++i) put(i, j, acc[i]);
  }
}

template <bool Row1, int M>
void tail_rows(int road_code, int64_t n, int64_t k, const float* a, const float* b, int64_t ldb,
               bool beta0, float* c, int64_t ldc) {
  switch (road_code) {
    case direct_n: return tail_body<Row1, M, direct_n>(n, k, a, b, ldb, beta0, c, ldc);
    case direct_t: return tail_body<Row1, M, direct_t>(n, k, a, b, ldb, beta0, c, ldc);
    default: return tail_body<Row1, M, packed>(n, k, a, b, ldb, beta0, c, ldc);
  }
}

template <bool Row1>
void tail(QVN_GEMM_PARAMS(float), int32_t b_layout) {
  (void)transa, (void)alpha, (void)lda;
  const int64_t M = *m, N = *n;
  if (M <= 0 || M >= 8 || N <= 0) return;
  const int road_code = b_layout == kernel_b_packed ? packed
                        : l3::letter_is_n(transb)   ? direct_n
                                                    : direct_t;
  const int64_t K = *k, LDB = *ldb, LDC = *ldc;
  const bool beta0 = *beta == 0.0f;
  switch (M) {
    case 1: return tail_rows<Row1, 1>(road_code, N, K, a, b, LDB, beta0, c, LDC);
    case 2: return tail_rows<Row1, 2>(road_code, N, K, a, b, LDB, beta0, c, LDC);
    case 3: return tail_rows<Row1, 3>(road_code, N, K, a, b, LDB, beta0, c, LDC);
    case 4: return tail_rows<Row1, 4>(road_code, N, K, a, b, LDB, beta0, c, LDC);
    case 5: return tail_rows<Row1, 5>(road_code, N, K, a, b, LDB, beta0, c, LDC);
    case 6: return tail_rows<Row1, 6>(road_code, N, K, a, b, LDB, beta0, c, LDC);
    default: return tail_rows<Row1, 7>(road_code, N, K, a, b, LDB, beta0, c, LDC);
  }
}

}  // namespace

void sgemm_kernel_mc(QVN_GEMM_PARAMS(float), int32_t b_layout) {
  tail<false>(QVN_GEMM_FWD, b_layout);
}

void sgemm_kernel_sse41_mc(QVN_GEMM_PARAMS(float), int32_t b_layout) {
  tail<true>(QVN_GEMM_FWD, b_layout);
}

QVN_TARGET_NS_END
