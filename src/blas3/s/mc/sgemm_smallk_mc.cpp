// The small-K SGEMM kernels of the mc target (see sgemm_smallk_mc.h): one
// template over the depth K, the letter of A and the alpha form (the
// letter of B is a run-time value), instantiated under the ten members'
// names.
//
// Columns go in pairs (then a last odd column): the K values of op(B) of
// each column are read once (for K = 1 on the general form already times
// alpha), broadcast, and held across the row walk. Rows go four to a
// vector; the last M mod 4 rows are the top lanes of one more step that ends
// at row M-1 (below four rows, rows go one by one). With op(A) as stored the
// four rows of a step are one unaligned load per column of A; transposed,
// the rows of A are read four values at a time and turned in registers
// (the last group of a row ends at its K-th value, overlapping the one
// before, so nothing past the row is read), or gathered value by value for
// K below 4. Every lane performs exactly the scalar sequence of its element,
// so neither the split into vectors nor the addresses change a result.
#include "blas3/s/mc/sgemm_smallk_mc.h"

#include "runtime/core.h"
#include "runtime/target_ns.h"
#include "simd/ops_wide.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace sgemm_smallk_impl {
namespace {

using v4 = simd::f32x4;

// One spelling of the element arithmetic for four lanes and a lone lane.
QVN_SIMD_INLINE v4 vadd(v4 x, v4 y) { return simd::add(x, y); }
QVN_SIMD_INLINE v4 vmul(v4 x, v4 y) { return simd::mul(x, y); }
QVN_SIMD_INLINE float vadd(float x, float y) { return x + y; }
QVN_SIMD_INLINE float vmul(float x, float y) { return x * y; }

// The new C(i, j) from the K values of row i of op(A), the held values of
// column j of op(B) and the old C. Alpha-one form: C enters right after the
// first product. General form: the plain chain of the products, times
// alpha, plus C; for K = 1 bv[0] already holds alpha*op(B)(0, j).
template <int K, bool One, class X>
QVN_SIMD_INLINE X element(const X (&av)[K], const X (&bv)[K], X alpha, X c) {
  if (One) {
    X t = vadd(vmul(av[0], bv[0]), c);
#pragma GCC unroll 16
    for (int l = 1; l < K; ++l) t = vadd(t, vmul(av[l], bv[l]));
    return t;
  }
  if (K == 1) return vadd(vmul(bv[0], av[0]), c);
  X s = vmul(av[0], bv[0]);
#pragma GCC unroll 16
  for (int l = 1; l < K; ++l) s = vadd(s, vmul(av[l], bv[l]));
  return vadd(vmul(s, alpha), c);
}

// The rows of op(A): column l of A (letter N) or the first K values of
// column i (any other letter).
template <int K, bool AN>
struct a_rows {
  const float* a;
  int64_t lda;

  QVN_SIMD_INLINE void one(int64_t i, float (&av)[K]) const {
#pragma GCC unroll 16
    for (int l = 0; l < K; ++l) av[l] = AN ? a[i + l * lda] : a[l + i * lda];
  }

  // Rows i .. i+3, lane r holding row i + r.
  QVN_SIMD_INLINE void four(int64_t i, v4 (&av)[K]) const {
    if (AN) {
#pragma GCC unroll 16
      for (int l = 0; l < K; ++l) av[l] = simd::loadu<v4>(a + i + l * lda);
      return;
    }
    const float* r = a + i * lda;
    if (K < 4) {
#pragma GCC unroll 16
      for (int l = 0; l < K; ++l)
        av[l] = simd::lanes4(r[l], r[l + lda], r[l + 2 * lda], r[l + 3 * lda]);
      return;
    }
#pragma GCC unroll 4
    for (int l0 = 0; l0 < K; l0 += 4) {
      // A short last group is read as the four values ending at K - 1.
      const int s = l0 + 4 <= K ? l0 : K - 4;
      v4 x[4] = {simd::loadu<v4>(r + s), simd::loadu<v4>(r + lda + s),
                 simd::loadu<v4>(r + 2 * lda + s), simd::loadu<v4>(r + 3 * lda + s)};
      simd::transpose4(x[0], x[1], x[2], x[3]);
#pragma GCC unroll 4
      for (int q = l0 - s; q < 4; ++q) av[s + q] = x[q];
    }
  }
};

// W (1 or 2) columns of C from column j on; op(B)(l, j) is
// b[l * step_l + j * step_j] (the letter of B only places these reads, so
// it is a run-time value).
template <int K, bool AN, bool One, int W>
QVN_SIMD_INLINE void columns(int64_t m, int64_t j, float alpha, const a_rows<K, AN>& A,
                             const float* b, int64_t step_l, int64_t step_j, float* c,
                             int64_t ldc) {
  // Opaque: the compiler would otherwise carry each of the W*K addresses
  // across the column loop as its own variable and spill them.
  const float* bj = b + j * step_j;
  simd::opaque(bj, step_l);
  float bs[W][K];
  v4 bv[W][K];
#pragma GCC unroll 2
  for (int w = 0; w < W; ++w)
#pragma GCC unroll 16
    for (int l = 0; l < K; ++l) {
      const float x = bj[l * step_l + w * step_j];
      bs[w][l] = (!One && K == 1) ? alpha * x : x;
      bv[w][l] = simd::broadcast<v4>(bs[w][l]);
    }
  const v4 va = simd::broadcast<v4>(alpha);
  float* cj = c + j * ldc;
  // Four rows from row i on, from the C values in memory.
  auto step = [&](int64_t i, v4 (&out)[W]) {
    v4 av[K];
    A.four(i, av);
#pragma GCC unroll 2
    for (int w = 0; w < W; ++w)
      out[w] = element<K, One>(av, bv[w], va, simd::loadu<v4>(cj + i + w * ldc));
  };
  if (m >= 4) {
    // The last M mod 4 rows come from the four rows ending at row M-1,
    // computed before the steps above them change C and stored afterwards,
    // only their own lanes: each element is still written once.
    const int64_t r = m & 3;
    v4 last[W];
    if (r != 0) step(m - 4, last);
    for (int64_t i = 0; i + 4 <= m; i += 4) {
      v4 out[W];
      step(i, out);
#pragma GCC unroll 2
      for (int w = 0; w < W; ++w) simd::storeu(cj + i + w * ldc, out[w]);
    }
    if (r != 0)
#pragma GCC unroll 2
      for (int w = 0; w < W; ++w) simd::store_last(cj + m - 4 + w * ldc, last[w], r);
    return;
  }
  for (int64_t i = 0; i < m; ++i) {
    float av[K];
    A.one(i, av);
#pragma GCC unroll 2
    for (int w = 0; w < W; ++w) {
      float* e = cj + i + w * ldc;
      *e = element<K, One>(av, bs[w], alpha, *e);
    }
  }
}

template <int K, bool AN, bool One>
void body(int64_t m, int64_t n, float alpha, const float* a, int64_t lda, const float* b,
          int64_t ldb, bool bn, float* c, int64_t ldc) {
  const a_rows<K, AN> A{a, lda};
  const int64_t step_l = bn ? 1 : ldb, step_j = bn ? ldb : 1;
  int64_t j = 0;
  for (; j + 1 < n; j += 2) columns<K, AN, One, 2>(m, j, alpha, A, b, step_l, step_j, c, ldc);
  if (j < n) columns<K, AN, One, 1>(m, j, alpha, A, b, step_l, step_j, c, ldc);
}

// C := beta*C on the block: beta 1 leaves it, a zero beta (either sign)
// stores +0.0 without reading it, anything else (NaN included) is one
// rounded product per element.
void scale(int64_t m, int64_t n, float beta, float* c, int64_t ldc) {
  if (beta == 1.0f) return;
  for (int64_t j = 0; j < n; ++j) {
    float* cj = c + j * ldc;
    if (beta == 0.0f)
      for (int64_t i = 0; i < m; ++i) cj[i] = 0.0f;
    else
      for (int64_t i = 0; i < m; ++i) cj[i] = cj[i] * beta;
  }
}

template <int K>
void small_k(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
             const int64_t* k, const float* alpha, const float* a, const int64_t* lda,
             const float* b, const int64_t* ldb, const float* beta, float* c,
             const int64_t* ldc) {
  const bool an = LSAME(transa, "N") != 0, bn = LSAME(transb, "N") != 0;
  const int64_t mm = *m, nn = *n;
  // An empty block (or a negative size) reads and writes nothing.
  if (mm <= 0 || nn <= 0) return;
  const float al = *alpha;
  // Beta first: on the small-K road it is 1 and this does nothing; any
  // other beta gets the GEMM result rather than a C left as it was.
  scale(mm, nn, *beta, c, *ldc);
  // Ordered compares: -0.0 is zero, a NaN alpha is neither zero nor one.
  if (al == 0.0f || *k == 0) return;
  using fn = void(int64_t, int64_t, float, const float*, int64_t, const float*, int64_t, bool,
                  float*, int64_t);
  static constexpr fn* table[2][2] = {{body<K, false, false>, body<K, false, true>},
                                      {body<K, true, false>, body<K, true, true>}};
  table[an][al == 1.0f](mm, nn, al, a, *lda, b, *ldb, bn, c, *ldc);
}

}  // namespace
}  // namespace sgemm_smallk_impl

#define QVN_SMALL_K_MEMBER(K)                                                                    \
  void sgemm_small_k##K##_mc(                                                                    \
      const char* transa, const char* transb, const int64_t* m, const int64_t* n,                \
      const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b,  \
      const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t, int64_t) {   \
    sgemm_smallk_impl::small_k<K>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc); \
  }
QVN_SMALL_K_MEMBER(1)
QVN_SMALL_K_MEMBER(2)
QVN_SMALL_K_MEMBER(3)
QVN_SMALL_K_MEMBER(4)
QVN_SMALL_K_MEMBER(5)
QVN_SMALL_K_MEMBER(6)
QVN_SMALL_K_MEMBER(7)
QVN_SMALL_K_MEMBER(8)
QVN_SMALL_K_MEMBER(9)
QVN_SMALL_K_MEMBER(10)
#undef QVN_SMALL_K_MEMBER

gemm_small_k_sig<float>* const sgemm_small_k_mc[10] = {
    sgemm_small_k1_mc, sgemm_small_k2_mc, sgemm_small_k3_mc, sgemm_small_k4_mc,
    sgemm_small_k5_mc, sgemm_small_k6_mc, sgemm_small_k7_mc, sgemm_small_k8_mc,
    sgemm_small_k9_mc, sgemm_small_k10_mc};

QVN_TARGET_NS_END
