// The left-side STRMM leaf kernels of the mc3 target, B := op(A)*B for a
// small triangle, and the leaf switch of the left splitter. Columns go in
// blocks of four (the block path) and then one at a time; rows are
// finished in pairs. Every product uses the entry value of its row of B.
// The paths differ in bits where the orders below say so.
#include "blas3/s/mc3/strmm_mc3.h"
#include "blas3/s/mc3/strsm_unblocked_body.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strmm_left_impl {
namespace {

using V4 = simd::f32x4;
using namespace strsm_unb;
using col_shape = shape<V4, 8, mid::none>;

template <class T> QVN_SIMD_INLINE T vadd(T x, T y) { return simd::add(x, y); }
QVN_SIMD_INLINE float vadd(float x, float y) { return x + y; }

// v plus the c terms x[k]*y[k], k rising. four: one 4-lane sum; eight: two
// 4-lane sums over groups of 8, added lane by lane; step8: one 4-lane sum
// taking groups of 8 in two halves. Lanes combined (l0 + l2) + (l1 + l3);
// terms after the last group, or all when there are too few, one by one.
enum class scheme { four, eight, step8 };
template <scheme S>
float add_terms(float v, const float* x, const float* y, int64_t c) {
  constexpr int64_t G = S == scheme::four ? 4 : 8;
  int64_t k = 0;
  if (c >= G) {
    float first[4] = {v, 0.0f, 0.0f, 0.0f};
    V4 p = simd::loadu<V4>(first), q = simd::zero<V4>();
    const int64_t groups = c / G;
    for (int64_t g = 0; g < groups; ++g) {
      const float* xs = x + g * G;
      const float* ys = y + g * G;
      p = simd::add(p, simd::mul(simd::loadu<V4>(xs), simd::loadu<V4>(ys)));
      if (S == scheme::eight) q = simd::add(q, simd::mul(simd::loadu<V4>(xs + 4), simd::loadu<V4>(ys + 4)));
      if (S == scheme::step8) p = simd::add(p, simd::mul(simd::loadu<V4>(xs + 4), simd::loadu<V4>(ys + 4)));
    }
    if (S == scheme::eight) p = simd::add(p, q);
    float l[4];
    simd::to_lanes(l, p);
    v = (l[0] + l[2]) + (l[1] + l[3]);
    k = groups * G;
  }
  for (; k < c; ++k) v = v + x[k] * y[k];
  return v;
}

// rows [lo, hi) of x += s*col (one addition each).
QVN_SIMD_INLINE void add_rows(int64_t cnt, float s, const float* a, float* x) {
  each<col_shape>(cnt, [&](int64_t i, auto t) {
    using T = decltype(t);
    st(x + i, vadd(ld<T>(x + i), vmul(bc<T>(s), ld<T>(a + i))));
  });
}

template <bool Upper>
void n_column(bool unit, bool block, int64_t m, const float* a, int64_t lda, float* x) {
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto d = [&](int64_t i, float bi) { return unit ? bi : bi * A(i, i); };
  if (!block) {
    for (int64_t s = 0; s < m; ++s) {
      const int64_t k = Upper ? s : m - 1 - s;
      const float bk = x[k];
      if (Upper) add_rows(k, bk, a + k * lda, x);
      else add_rows(m - 1 - k, bk, a + (k + 1) + k * lda, x + k + 1);
      x[k] = d(k, bk);
    }
    return;
  }
  for (int64_t t = 0; t + 1 < m; t += 2) {
    const int64_t p = Upper ? t : m - 1 - t, q = Upper ? p + 1 : p - 1;
    const float bp = x[p], bq = x[q];
    x[p] = d(p, bp) + bq * A(p, q);
    x[q] = d(q, bq);
    // Rows still collecting: below p (upper) or past p (lower), taken
    // from the lowest index, whole groups of four as vectors.
    const int64_t lo = Upper ? 0 : p + 1, cnt = Upper ? p : m - 1 - p;
    const int64_t grouped = cnt / 4 * 4;
    const int64_t lower_row = Upper ? p : q, higher_row = Upper ? q : p;
    const float bl = Upper ? bp : bq, bh = Upper ? bq : bp;
    const int64_t first = unit ? higher_row : lower_row, second = unit ? lower_row : higher_row;
    const float bf = unit ? bh : bl, bs = unit ? bl : bh;
    for (int64_t i = lo; i < lo + grouped; i += 4) {
      const V4 v = simd::add(simd::loadu<V4>(x + i),
                             simd::mul(simd::broadcast<V4>(bf), simd::loadu<V4>(a + i + first * lda)));
      simd::storeu(x + i, simd::add(v, simd::mul(simd::broadcast<V4>(bs),
                                                 simd::loadu<V4>(a + i + second * lda))));
    }
    for (int64_t i = lo + grouped; i < lo + cnt; ++i)
      x[i] = x[i] + (bp * A(i, p) + bq * A(i, q));
  }
  if (m % 2 != 0) {
    const int64_t r = Upper ? m - 1 : 0;
    const float br = x[r];
    x[r] = d(r, br);
    if (Upper) add_rows(r, br, a + r * lda, x);
    else add_rows(m - 1, br, a + 1 + 0 * lda, x + 1);
  }
}

template <bool Upper>
void t_column(bool unit, bool block, int64_t m, const float* a, int64_t lda, float* x) {
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto d = [&](int64_t i, float bi) { return unit ? bi : bi * A(i, i); };
  for (int64_t t = 0; t + 1 < m; t += 2) {
    const int64_t p = Upper ? m - 1 - t : t, q = Upper ? p - 1 : p + 1;
    const int64_t s0 = Upper ? 0 : q + 1, c = Upper ? q : m - 1 - q;
    const int64_t lo_row = Upper ? q : p, hi_row = Upper ? p : q;
    // The scheme of each row of the pair.
    auto run = [&](int64_t row, float v) {
      const float* ar = a + s0 + row * lda;
      if (block) return add_terms<scheme::four>(v, ar, x + s0, c);
      return row == lo_row ? add_terms<scheme::eight>(v, ar, x + s0, c)
                           : add_terms<scheme::step8>(v, ar, x + s0, c);
    };
    (void)hi_row;
    const float bp = x[p], bq = x[q];
    float np, nq;
    if (Upper) {
      if (!unit) {
        nq = d(q, bq) + run(q, 0.0f);
        np = d(p, bp) + (bq * A(q, p) + run(p, 0.0f));
      } else {
        nq = run(q, bq);
        np = run(p, bp) + bq * A(q, p);
      }
    } else {
      nq = run(q, d(q, bq));
      np = run(p, d(p, bp) + bq * A(q, p));
    }
    x[p] = np;
    x[q] = nq;
  }
  if (m % 2 != 0) {
    const int64_t r = Upper ? 0 : m - 1;
    x[r] = d(r, x[r]);
  }
}

template <bool Upper, bool Trans>
void left_kernel(QVN_STRMM_KERNEL_ARGS) {
  (void)alpha;
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  const int64_t LDA = *lda, LDB = *ldb, blocked = N / 4 * 4;
  for (int64_t j = 0; j < N; ++j) {
    if (Trans) t_column<Upper>(unit, j < blocked, M, a, LDA, b + j * LDB);
    else n_column<Upper>(unit, j < blocked, M, a, LDA, b + j * LDB);
  }
}

}  // namespace
}  // namespace strmm_left_impl

void strmm_case_left_upper_n_mc3(QVN_STRMM_KERNEL_ARGS) {
  using namespace strmm_left_impl;
  left_kernel<true, false>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_case_left_upper_t_mc3(QVN_STRMM_KERNEL_ARGS) {
  using namespace strmm_left_impl;
  left_kernel<true, true>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_case_left_lower_n_mc3(QVN_STRMM_KERNEL_ARGS) {
  using namespace strmm_left_impl;
  left_kernel<false, false>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_case_left_lower_t_mc3(QVN_STRMM_KERNEL_ARGS) {
  using namespace strmm_left_impl;
  left_kernel<false, true>(diag, m, n, alpha, a, lda, b, ldb);
}

void strmm_leaf_left_mc3(QVN_STRMM_LEAF_ARGS) {
  using namespace strmm_left_impl;
  (void)is_trans_t, (void)alpha;
  static const float one = 1.0f;
  strmm_kernel_sig* const k[2][2] = {
      {strmm_case_left_lower_t_mc3, strmm_case_left_lower_n_mc3},
      {strmm_case_left_upper_t_mc3, strmm_case_left_upper_n_mc3}};
  k[*is_upper != 0][*is_notrans != 0](diag, m, n, &one, a, lda, b, ldb);
}

QVN_TARGET_NS_END
