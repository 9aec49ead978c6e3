// Small-K DGEMM kernels of the mc3 target: one fully unrolled kernel per
// depth K = 1 .. 10, generated from one template over the depth, op(A)
// plain or transposed and the alpha form (whether op(B) is transposed is
// a run-time value).
//
// Columns of C go in pairs (the streamed rows of op(A) serve both columns of
// a pair) and a last odd column alone; the op(B) values of the columns in
// hand are held duplicated in both lanes. Which step (eight rows, two rows,
// one row) handles a row never changes its value: every step evaluates the
// one grouping of its form.
#include "blas3/d/mc3/dgemm_smallk_mc3.h"

#include "runtime/core.h"
#include "simd/ops_wide.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

// Row schedules: which kind of step takes which rows of a column.
enum sched : int {
  pairs_single,   // two-row steps, then one row when M is odd
  eights_pairs,   // eight-row blocks, two-row steps, then one row
  eights_singles  // eight-row blocks, then one row at a time
};

// The form of the update: alpha exactly 1, any other alpha with K >= 2, and
// any other alpha with K = 1 (alpha folded into the held op(B) value).
enum form : int { unit_alpha, general_alpha, general_k1 };

template <int K, bool TA, int F>
struct nest {
  const double* a;
  int64_t lda;
  double* c;
  int64_t ldc;
  f64x2 valpha;
  double salpha;
  // The letter of B only places the reads of the held values, once per
  // column (op(B)(k, j) is b[k * step_k + j * step_j]), and picks how the
  // single rows of the TN case add their first two products: a run-time
  // value.
  int64_t step_k, step_j;
  bool tb;

  // Rows i, i+1 of column k of op(A).
  QVN_SIMD_INLINE f64x2 a2(int64_t i, int k) const {
    if (!TA) return simd::loadu<f64x2>(a + i + k * lda);
    return simd::broadcast_pair<f64x2>(a[k + i * lda], a[k + (i + 1) * lda]);
  }
  QVN_SIMD_INLINE double a1(int64_t i, int k) const { return TA ? a[k + i * lda] : a[i + k * lda]; }

  // One two-lane update of rows i, i+1 of the column at cp, held values h.
  QVN_SIMD_INLINE void two(double* cp, const f64x2* av, const f64x2* h) const {
    f64x2 cv = simd::loadu<f64x2>(cp);
    if (F == unit_alpha) {
      f64x2 acc = simd::add(cv, simd::mul(av[0], h[0]));
      for (int k = 1; k < K; ++k) acc = simd::add(acc, simd::mul(av[k], h[k]));
      simd::storeu(cp, acc);
    } else if (F == general_k1) {
      simd::storeu(cp, simd::add(cv, simd::mul(av[0], h[0])));
    } else {
      f64x2 s = simd::add(simd::mul(av[0], h[0]), simd::mul(av[1], h[1]));
      for (int k = 2; k < K; ++k) s = simd::add(s, simd::mul(av[k], h[k]));
      simd::storeu(cp, simd::add(cv, simd::mul(s, valpha)));
    }
  }

  QVN_SIMD_INLINE void one(double* cp, const double* av, const double* h) const {
    const double cv = *cp;
    if (F == unit_alpha) {
      double acc = cv + av[0] * h[0];
      for (int k = 1; k < K; ++k) acc = acc + av[k] * h[k];
      *cp = acc;
    } else if (F == general_k1) {
      *cp = cv + av[0] * h[0];
    } else {
      double s;
      if (TA && !tb) {
        // Both products rounded, then added once: the value of p0 + p1.
        const __m128d x = _mm_set_pd(av[1], av[0]);
        const __m128d y = _mm_set_pd(h[1], h[0]);
        s = _mm_cvtsd_f64(_mm_dp_pd(x, y, 0x31));
      } else {
        s = av[0] * h[0] + av[1] * h[1];
      }
      for (int k = 2; k < K; ++k) s = s + av[k] * h[k];
      *cp = cv + s * salpha;
    }
  }

  // Rows [i0, i0 + 2) of `cols` columns (1 or 2) starting at c0.
  QVN_SIMD_INLINE void pair_step(int64_t i, double* c0, int cols, const f64x2* h) const {
    f64x2 av[K];
    for (int k = 0; k < K; ++k) av[k] = a2(i, k);
    two(c0 + i, av, h);
    if (cols == 2) two(c0 + ldc + i, av, h + K);
  }
  QVN_SIMD_INLINE void single_step(int64_t i, double* c0, int cols, const double* h) const {
    double av[K];
    for (int k = 0; k < K; ++k) av[k] = a1(i, k);
    one(c0 + i, av, h);
    if (cols == 2) one(c0 + ldc + i, av, h + K);
  }

  template <int S>
  QVN_SIMD_INLINE void rows(int64_t M, double* c0, int cols, const f64x2* h,
                            const double* hs) const {
    int64_t i = 0;
    if (S != pairs_single) {
      for (; i + 8 <= M; i += 8) {
        pair_step(i, c0, cols, h);
        pair_step(i + 2, c0, cols, h);
        pair_step(i + 4, c0, cols, h);
        pair_step(i + 6, c0, cols, h);
      }
    }
    if (S != eights_singles)
      for (; i + 2 <= M; i += 2) pair_step(i, c0, cols, h);
    for (; i < M; ++i) single_step(i, c0, cols, hs);
  }

  // Row schedules of the column pairs and of the odd column for this depth,
  // form and case.
  static constexpr int pair_sched() {
    return K == 1 ? (F == unit_alpha ? eights_singles : eights_pairs) : pairs_single;
  }
  static constexpr int odd_sched() {
    if (K == 1) {
      if (F == unit_alpha) return eights_singles;
      return TA ? eights_pairs : eights_singles;
    }
    if (K == 2) return (F == unit_alpha && !TA) ? eights_singles : eights_pairs;
    if (K <= 4) return eights_pairs;
    return pairs_single;
  }

  // q: the column in hand (0 or 1) from the column at bj.
  QVN_SIMD_INLINE double held(const double* bj, int64_t sk, int q, int k) const {
    const double v = bj[k * sk + q * step_j];
    return F == general_k1 ? v * salpha : v;
  }

  void run(int64_t M, int64_t N, const double* b) const {
    if (N <= 0 || M <= 0) return;
    f64x2 h[2 * K];
    double hs[2 * K];
    int64_t j = 0;
    for (; j + 2 <= N; j += 2) {
      // Opaque: the compiler would otherwise carry each of the 2K addresses
      // across the column loop as its own variable and spill them.
      const double* bj = b + j * step_j;
      int64_t sk = step_k;
      simd::opaque(bj, sk);
      for (int q = 0; q < 2; ++q)
        for (int k = 0; k < K; ++k) {
          hs[q * K + k] = held(bj, sk, q, k);
          h[q * K + k] = simd::broadcast<f64x2>(hs[q * K + k]);
        }
      rows<pair_sched()>(M, c + j * ldc, 2, h, hs);
    }
    if (j < N) {
      for (int k = 0; k < K; ++k) {
        hs[k] = held(b + j * step_j, step_k, 0, k);
        h[k] = simd::broadcast<f64x2>(hs[k]);
      }
      rows<odd_sched()>(M, c + j * ldc, 1, h, hs);
    }
  }
};

template <int K, int F>
void product(bool ta, bool tb, int64_t M, int64_t N, double alpha, const double* a, int64_t lda,
             const double* b, int64_t ldb, double* c, int64_t ldc) {
  const f64x2 va = simd::broadcast<f64x2>(alpha);
  const int64_t sk = tb ? ldb : 1, sj = tb ? 1 : ldb;
  if (!ta) nest<K, false, F>{a, lda, c, ldc, va, alpha, sk, sj, tb}.run(M, N, b);
  else nest<K, true, F>{a, lda, c, ldc, va, alpha, sk, sj, tb}.run(M, N, b);
}

// C := beta*C on the M x N block: a zero beta stores +0.0 without reading.
void scale_block(int64_t M, int64_t N, double beta, double* c, int64_t ldc) {
  for (int64_t j = 0; j < N; ++j) {
    double* cj = c + j * ldc;
    if (beta == 0.0) {
      for (int64_t i = 0; i < M; ++i) cj[i] = 0.0;
    } else {
      for (int64_t i = 0; i < M; ++i) cj[i] = beta * cj[i];
    }
  }
}

template <int K>
void small_k(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
             const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
             const double* b, const int64_t* ldb, const double* beta, double* c,
             const int64_t* ldc) {
  const int64_t la = *lda, lb = *ldb, lc = *ldc;
  const bool plain_a = LSAME(transa, "N", 1, 1) != 0;
  const bool plain_b = LSAME(transb, "N", 1, 1) != 0;
  const int64_t M = *m, N = *n;
  if (M == 0 || N == 0) return;
  const double al = *alpha;
  if (al == 0.0 || *k == 0) {
    const double be = *beta;
    if (be == 1.0 || N <= 0) return;
    scale_block(M, N, be, c, lc);
    return;
  }
  const double be = *beta;
  if (!(be == 1.0)) scale_block(M, N, be, c, lc);
  if (al == 1.0)
    product<K, unit_alpha>(!plain_a, !plain_b, M, N, al, a, la, b, lb, c, lc);
  else
    product<K, K == 1 ? general_k1 : general_alpha>(!plain_a, !plain_b, M, N, al, a, la, b, lb,
                                                    c, lc);
}

}  // namespace

#define QVN_SMALLK_MEMBER(K)                                                                   \
  void dgemm_small_k##K##_mc3(QVN_DGEMM_ARGS, int64_t, int64_t) { small_k<K>(QVN_DGEMM_FWD); }
QVN_SMALLK_MEMBER(1)
QVN_SMALLK_MEMBER(2)
QVN_SMALLK_MEMBER(3)
QVN_SMALLK_MEMBER(4)
QVN_SMALLK_MEMBER(5)
QVN_SMALLK_MEMBER(6)
QVN_SMALLK_MEMBER(7)
QVN_SMALLK_MEMBER(8)
QVN_SMALLK_MEMBER(9)
QVN_SMALLK_MEMBER(10)
#undef QVN_SMALLK_MEMBER

namespace {
struct smallk_table_mc3 {
  static constexpr dgemm_small_k_sig* small_k[10] = {
      dgemm_small_k1_mc3, dgemm_small_k2_mc3, dgemm_small_k3_mc3, dgemm_small_k4_mc3,
      dgemm_small_k5_mc3, dgemm_small_k6_mc3, dgemm_small_k7_mc3, dgemm_small_k8_mc3,
      dgemm_small_k9_mc3, dgemm_small_k10_mc3};
};
}  // namespace

void dgemm_small_k_select_mc3(QVN_DGEMM_ARGS) {
  dgemm_small_k_select<smallk_table_mc3>(QVN_DGEMM_FWD);
}

QVN_TARGET_NS_END
