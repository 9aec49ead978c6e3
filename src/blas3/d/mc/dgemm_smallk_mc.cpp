// The small-K DGEMM kernels of the mc target (see dgemm_smallk_mc.h): one
// template over the depth K, the letter of A and the alpha form (the
// letter of B is a run-time value), instantiated under the ten members'
// names.
//
// Columns go in pairs (then a last odd column): the K values of op(B) of
// each column are loaded once (for K = 1 on the general form already times
// alpha) and held across the row loop. Rows go in pairs through two-lane
// registers after at most one peeled row that puts C's column on a 16-byte
// boundary; a last odd row goes alone. Each lane performs exactly the
// scalar sequence of its element, so the split never changes a result.
#include "blas3/d/mc/dgemm_smallk_mc.h"

#include "runtime/core.h"
#include "runtime/target_ns.h"
#include "simd/ops_wide.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using v2 = simd::f64x2;

// One spelling of the element arithmetic for a lane pair and a lone lane.
QVN_SIMD_INLINE v2 vadd(v2 x, v2 y) { return simd::add(x, y); }
QVN_SIMD_INLINE v2 vmul(v2 x, v2 y) { return simd::mul(x, y); }
QVN_SIMD_INLINE double vadd(double x, double y) { return x + y; }
QVN_SIMD_INLINE double vmul(double x, double y) { return x * y; }
QVN_SIMD_INLINE v2 splat(v2, double x) { return simd::broadcast<v2>(x); }
QVN_SIMD_INLINE double splat(double, double x) { return x; }

// The new C(i, j) from the K values of row i of op(A), the held values of
// column j of op(B) and the old C. General form: the plain sum of the
// products, times alpha, plus C; alpha-one form: C enters after the first
// product. K = 1 on the general form holds alpha*op(B)(0, j) in bv[0].
template <int K, bool One, class X>
QVN_SIMD_INLINE X element(const X (&av)[K], const double* bv, double alpha, X c) {
  const X z{};
  if (One) {
    X t = vadd(vmul(av[0], splat(z, bv[0])), c);
    for (int l = 1; l < K; ++l) t = vadd(t, vmul(av[l], splat(z, bv[l])));
    return t;
  }
  if (K == 1) return vadd(vmul(splat(z, bv[0]), av[0]), c);
  X s = vmul(av[0], splat(z, bv[0]));
  for (int l = 1; l < K; ++l) s = vadd(s, vmul(av[l], splat(z, bv[l])));
  return vadd(vmul(s, splat(z, alpha)), c);
}

template <bool AN>
struct a_rows {
  const double* a;
  int64_t lda;
  // op(A)(i, l): column l of A (letter N) or row l of column i.
  QVN_SIMD_INLINE double one(int64_t i, int64_t l) const {
    return AN ? a[i + l * lda] : a[l + i * lda];
  }
  QVN_SIMD_INLINE v2 two(int64_t i, int64_t l) const {
    if (AN) return simd::loadu<v2>(a + i + l * lda);
    return simd::broadcast_pair<v2>(a[l + i * lda], a[l + (i + 1) * lda]);
  }
};

// W (1 or 2) columns of C from column j on; op(B)(l, j) is
// b[l * step_l + j * step_j] (the letter of B only places these reads, so
// it is a run-time value).
template <int K, bool AN, bool One, int W>
void columns(int64_t m, int64_t j, double alpha, const a_rows<AN>& A, const double* b,
             int64_t step_l, int64_t step_j, double* c, int64_t ldc) {
  // Opaque: the compiler would otherwise carry each of the W*K addresses
  // across the column loop as its own variable and spill them.
  const double* bj = b + j * step_j;
  simd::opaque(bj, step_l);
  double bv[W][K];
  for (int w = 0; w < W; ++w)
    for (int l = 0; l < K; ++l) {
      const double x = bj[l * step_l + w * step_j];
      bv[w][l] = (!One && K == 1) ? alpha * x : x;
    }
  double* cj = c + j * ldc;
  int64_t i = 0;
  auto one_row = [&](int64_t r) {
    double av[K];
    for (int l = 0; l < K; ++l) av[l] = A.one(r, l);
    for (int w = 0; w < W; ++w) {
      double* e = cj + r + w * ldc;
      *e = element<K, One>(av, bv[w], alpha, *e);
    }
  };
  if (m > 0 && (reinterpret_cast<uintptr_t>(cj) & 15) != 0) one_row(i++);
  for (; i + 1 < m; i += 2) {
    v2 av[K];
    for (int l = 0; l < K; ++l) av[l] = A.two(i, l);
    for (int w = 0; w < W; ++w) {
      double* e = cj + i + w * ldc;
      simd::storeu(e, element<K, One>(av, bv[w], alpha, simd::loadu<v2>(e)));
    }
  }
  if (i < m) one_row(i);
}

template <int K, bool AN, bool One>
void body(int64_t m, int64_t n, double alpha, const double* a, int64_t lda, const double* b,
          int64_t ldb, bool bn, double* c, int64_t ldc) {
  const a_rows<AN> A{a, lda};
  const int64_t step_l = bn ? 1 : ldb, step_j = bn ? ldb : 1;
  int64_t j = 0;
  for (; j + 1 < n; j += 2) columns<K, AN, One, 2>(m, j, alpha, A, b, step_l, step_j, c, ldc);
  if (j < n) columns<K, AN, One, 1>(m, j, alpha, A, b, step_l, step_j, c, ldc);
}

template <int K>
void small_k(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
             const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
             const double* b, const int64_t* ldb, double* c, const int64_t* ldc) {
  const double al = *alpha;
  // Ordered compares: -0.0 is zero, a NaN alpha is neither zero nor one.
  if (al == 0.0 || *k == 0) return;
  const bool an = LSAME(transa, "N") != 0, bn = LSAME(transb, "N") != 0;
  const int64_t mm = *m, nn = *n, la = *lda, lb = *ldb, lc = *ldc;
  using fn = void(int64_t, int64_t, double, const double*, int64_t, const double*, int64_t, bool,
                  double*, int64_t);
  static constexpr fn* table[2][2] = {{body<K, false, false>, body<K, false, true>},
                                      {body<K, true, false>, body<K, true, true>}};
  table[an][al == 1.0](mm, nn, al, a, la, b, lb, bn, c, lc);
}

}  // namespace

#define QVN_SMALL_K_MEMBER(K)                                                               \
  void dgemm_small_k##K##_mc(const char* transa, const char* transb, const int64_t* m,      \
                             const int64_t* n, const int64_t* k, const double* alpha,       \
                             const double* a, const int64_t* lda, const double* b,          \
                             const int64_t* ldb, const double*, double* c, const int64_t* ldc, \
                             int64_t, int64_t) {                                            \
    small_k<K>(transa, transb, m, n, k, alpha, a, lda, b, ldb, c, ldc);                    \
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

dgemm_small_k_sig* const dgemm_small_k_mc[10] = {
    dgemm_small_k1_mc, dgemm_small_k2_mc, dgemm_small_k3_mc, dgemm_small_k4_mc,
    dgemm_small_k5_mc, dgemm_small_k6_mc, dgemm_small_k7_mc, dgemm_small_k8_mc,
    dgemm_small_k9_mc, dgemm_small_k10_mc};

QVN_TARGET_NS_END
