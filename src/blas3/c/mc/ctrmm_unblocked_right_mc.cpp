// The right-side CTRMM of the mc target that needs no work memory: B :=
// alpha*B*op(A) column by column, the road the variant takes when it cannot
// get its packing buffer. Letters through LSAME: uplo "U" upper, else lower;
// transa "N" plain, "T" transposed, anything else conjugate-transposed; diag
// "N" non-unit, anything else unit.
//
// Alpha is folded into every coefficient (alpha*op(A) element, formed once
// per pass) and into the diagonal factor d(j) = alpha*op(A(j, j)) (alpha
// alone for a unit diagonal); it is never applied to B by a pass of its own.
// Every output starts from its diagonal term and gains its other terms one
// rounded addition at a time:
//   op N: column j is scaled by d(j) (always, even when d(j) is one), then
//         gains c(k)*B(:, k) over the columns op(A) couples to it, ascending
//         k, two per pass (j descending for upper A, ascending for lower, so
//         the columns read still hold their input values);
//   op T/C: column k first feeds the other columns it couples to (two
//         targets per pass), then is scaled by d(k) unless d(k) is one
//         (upper A: k ascending, so column j gains its terms in ascending k;
//         lower A: k descending, descending k).
// A row's values never depend on which rows share a vector step. Side "L"
// is served too (a plain column-by-column product), though the variant
// sends only the right side here.
#include <cstdint>

#include "blas3/c/ctrmm.h"
#include "blas3/c/mc/ctrmm_mc_arith.h"
#include "runtime/core.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrmm_unblocked_right_impl {
namespace {

using namespace ctrmm_mc_ar;

// One pass over rows 0 .. m-1. After at most one row peeled to put the
// column that fixes the peel (`fix`) on a 16-byte boundary, K rows per step
// in vectors of two, then (Pairs) pairs while two rows remain, then single
// rows; fewer rows than the peel plus one step, or a column off the 8-byte
// grid, go one row at a time. f(offset in floats, elements, fix aligned).
template <int K, bool Pairs, class F>
inline void rows(int64_t m, const float* fix, F f) {
  int64_t i = 0;
  const int peel = m < K ? -1 : peel_of(fix);
  if (peel >= 0 && m >= peel + K) {
    for (; i < peel; ++i) f(2 * i, 1, false);
    const int64_t e = m - (m - peel) % K;
    for (; i < e; i += 2) f(2 * i, 2, true);
    if (Pairs)
      for (; i + 2 <= m; i += 2) f(2 * i, 2, true);
  }
  for (; i < m; ++i) f(2 * i, 1, false);
}
inline f32x4 ldw(const float* p, int w, bool al = false) {
  return w == 1 ? ld1(p) : al ? ld2a(p) : ld2(p);
}
inline void stw(float* p, f32x4 v, int w, bool al = false) {
  if (w == 1)
    st1(p, v);
  else if (al)
    st2a(p, v);
  else
    st2(p, v);
}

// x := d*x
void scale(int64_t m, const coef& d, float* x) {
  rows<8, true>(m, x, [&](int64_t o, int w, bool al) { stw(x + o, cmul(d, ldw(x + o, w, al)), w, al); });
}
// y := y + c*x
void update(int64_t m, const coef& c, const float* x, float* y) {
  rows<8, true>(m, y, [&](int64_t o, int w, bool al) {
    stw(y + o, cadd(ldw(y + o, w, al), cmul(c, ldw(x + o, w))), w, al);
  });
}
// y := (y + c1*x1) + c2*x2
void update2(int64_t m, const coef& c1, const float* x1, const coef& c2, const float* x2, float* y) {
  rows<4, false>(m, y, [&](int64_t o, int w, bool al) {
    const f32x4 s = cadd(ldw(y + o, w, al), cmul(c1, ldw(x1 + o, w)));
    stw(y + o, cadd(s, cmul(c2, ldw(x2 + o, w))), w, al);
  });
}
// y1 := y1 + c1*x, y2 := y2 + c2*x (the second target fixes the peel)
void feed2(int64_t m, const coef& c1, float* y1, const coef& c2, float* y2, const float* x) {
  rows<4, false>(m, y2, [&](int64_t o, int w, bool al) {
    const f32x4 v = ldw(x + o, w);
    stw(y1 + o, cadd(ldw(y1 + o, w), cmul(c1, v)), w);
    stw(y2 + o, cadd(ldw(y2 + o, w, al), cmul(c2, v)), w, al);
  });
}

// The left side, which the variant never sends here but the routine's
// argument list allows: each column x of B becomes alpha*(op(A)*x), row by
// row in the order that leaves the rows still to be read unchanged, each
// row's sum taken from its diagonal term outwards.
void left_side(bool upper, bool opn, bool cj, bool nonunit, int64_t M, int64_t N,
               const float* alpha, const float* a, int64_t LDA, float* b, int64_t LDB) {
  const f32x4 al = ld1(alpha);
  const bool one = is_one(alpha);
  auto op = [&](int64_t i, int64_t k) {  // op(A)(i, k)
    const f32x4 v = opn ? ld1(a + 2 * (i + k * LDA)) : ld1(a + 2 * (k + i * LDA));
    return cj ? conj(v) : v;
  };
  // Row i of op(A) holds k >= i when op(A) is upper: rows then go downwards.
  const bool op_upper = upper == opn;
  for (int64_t j = 0; j < N; ++j) {
    float* x = b + 2 * j * LDB;
    for (int64_t t = 0; t < M; ++t) {
      const int64_t i = op_upper ? t : M - 1 - t;
      f32x4 s = nonunit ? cmul(op(i, i), ld1(x + 2 * i)) : ld1(x + 2 * i);
      if (op_upper)
        for (int64_t k = i + 1; k < M; ++k) s = cadd(s, cmul(op(i, k), ld1(x + 2 * k)));
      else
        for (int64_t k = i - 1; k >= 0; --k) s = cadd(s, cmul(op(i, k), ld1(x + 2 * k)));
      st1(x + 2 * i, one ? s : cmul(al, s));
    }
  }
}

}  // namespace
}  // namespace ctrmm_unblocked_right_impl

void ctrmm_unblocked_right_mc(QVN_CTRMM11_ARGS) {
  using namespace ctrmm_unblocked_right_impl;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool nonunit = LSAME(diag, "N") != 0;
  const bool opt = LSAME(transa, "T") != 0;
  const int64_t N = *n;
  if (N <= 0) return;
  const bool opn = LSAME(transa, "N") != 0;
  const bool cj = !opn && !opt;
  const int64_t M = *m, LDA = *lda, LDB = *ldb;
  const f32x4 al = ld1(alpha);
  auto col = [b, LDB](int64_t j) { return b + 2 * j * LDB; };
  // alpha * op(element of A at (i, j)).
  auto c_at = [&](int64_t i, int64_t j) {
    f32x4 v = ld1(a + 2 * (i + j * LDA));
    if (cj) v = conj(v);
    return spread(cmul(al, v));
  };
  auto d_of = [&](int64_t j) {
    if (!nonunit) return al;
    const f32x4 v = ld1(a + 2 * (j + j * LDA));
    return cmul(al, cj ? conj(v) : v);
  };
  if (M <= 0) return;
  if (LSAME(side, "L")) return left_side(upper, opn, cj, nonunit, M, N, alpha, a, LDA, b, LDB);
  if (opn) {
    for (int64_t t = 0; t < N; ++t) {
      const int64_t j = upper ? N - 1 - t : t;
      scale(M, spread(d_of(j)), col(j));
      // The columns coupled to j: 0 .. j-1 (upper) or j+1 .. N-1 (lower).
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : N;
      int64_t k = k0;
      for (; k + 1 < k1; k += 2) update2(M, c_at(k, j), col(k), c_at(k + 1, j), col(k + 1), col(j));
      if (k < k1) update(M, c_at(k, j), col(k), col(j));
    }
    return;
  }
  for (int64_t t = 0; t < N; ++t) {
    const int64_t k = upper ? t : N - 1 - t;
    // Targets 0 .. k-1 (upper) or k+1 .. N-1 (lower), coefficient from
    // op(A(j, k)).
    const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : N;
    int64_t j = j0;
    for (; j + 1 < j1; j += 2) feed2(M, c_at(j, k), col(j), c_at(j + 1, k), col(j + 1), col(k));
    if (j < j1) update(M, c_at(j, k), col(k), col(j));
    float d[2];
    st1(d, d_of(k));
    if (!is_one(d)) scale(M, spread(d), col(k));
  }
}

QVN_TARGET_NS_END
