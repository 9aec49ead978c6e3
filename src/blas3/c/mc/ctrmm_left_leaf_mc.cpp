// The left-side CTRMM leaf kernels of the mc target: B := op(A)*B in place
// for a triangle of small order m (the recursive multiplies pass 1 to 8;
// any m works), no alpha (the variant has already scaled B). "U" or "u" is
// a unit diagonal, any other letter non-unit.
//
// Columns go in groups of four, then the n mod 4 left one at a time.
//
// op N (one template over the triangle): rows in pairs, nearest the far
// corner last. A pair's two input rows feed every row already finished
// (the "region", walked two rows per vector step after at most one peeled
// row, the peel fixed by the region's first element in the group's last
// column) and then its own 2 x 2 block. A region row gains p + q (p from the
// pair's first row, q from its second): alone it is (p + q) + b; in a
// vector step (b + p) + q, or (b + q) + p under a unit diagonal. The single
// columns take one row at a time, each element gaining its terms one
// addition at a time, nearest first.
//
// op T and op C (one template over the triangle and the conjugation): every
// output is a dot product down one column of A and one column of B. Row
// pairs share their dot range; a sum keeps two lanes (terms alternating)
// when its range is long enough and the aligned operand of the pair (column
// r+1 of A in a group, the column of B alone) lies on the 8-byte grid, after
// at most one term peeled to reach a 16-byte boundary; otherwise the terms
// go one after another. So the last bits of these sums follow the
// placement of A and B.
#include <cstdint>

#include "blas3/c/ctrmm.h"
#include "blas3/c/mc/ctrmm_mc.h"
#include "blas3/c/mc/ctrmm_mc_arith.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrmm_left_leaf_impl {
namespace {

using namespace ctrmm_mc_ar;

struct mat {
  float* p;
  int64_t ld;
  float* at(int64_t i, int64_t j) const { return p + 2 * (i + j * ld); }
};
struct cmat {
  const float* p;
  int64_t ld;
  const float* at(int64_t i, int64_t j) const { return p + 2 * (i + j * ld); }
};

// ---- op N ------------------------------------------------------------------------------------

// Rows f .. f+count-1 of the group's four columns gain (x1 * A(e, c1)) and,
// when Two, (x2 * A(e, c2)); the association of the three additions
// depends on whether a row goes alone or in a vector step.
template <bool Two>
void region(bool unit, cmat A, int64_t c1, int64_t c2, const coef (&x1)[4], const coef (&x2)[4],
            mat B, int64_t j, int64_t f, int64_t count) {
  auto one_row = [&](int64_t e) {
    const f32x4 a1 = ld1(A.at(e, c1));
    const f32x4 a2 = Two ? ld1(A.at(e, c2)) : a1;
    for (int c = 0; c < 4; ++c) {
      float* bp = B.at(e, j + c);
      const f32x4 p = cmul(x1[c], a1);
      f32x4 s;
      if (Two)
        s = cadd(cadd(p, cmul(x2[c], a2)), ld1(bp));
      else
        s = cadd(ld1(bp), p);
      st1(bp, s);
    }
  };
  int64_t e = f, end = f + count;
  const int peel = peel_of(B.at(f, j + 3));
  if (count >= 2 && peel >= 0 && count >= peel + 2) {
    for (; e < f + peel; ++e) one_row(e);
    const int64_t stop = end - (count - peel) % 2;
    for (; e < stop; e += 2) {
      const f32x4 a1 = ld2(A.at(e, c1));
      const f32x4 a2 = Two ? ld2(A.at(e, c2)) : a1;
      for (int c = 0; c < 4; ++c) {
        float* bp = B.at(e, j + c);
        const f32x4 p = cmul(x1[c], a1);
        f32x4 s;
        if (!Two)
          s = cadd(ld2(bp), p);
        else if (unit)
          s = cadd(cadd(ld2(bp), cmul(x2[c], a2)), p);
        else
          s = cadd(cadd(ld2(bp), p), cmul(x2[c], a2));
        st2(bp, s);
      }
    }
  }
  for (; e < end; ++e) one_row(e);
}

template <bool Upper>
void leaf_n(const char* diag, const int64_t* m, const int64_t* n, const float* a,
            const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n;
  if (N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  const int64_t M = *m;
  if (M <= 0) return;
  const cmat A{a, *lda};
  const mat B{b, *ldb};
  const int64_t groups = N / 4 * 4;
  for (int64_t j = 0; j < groups; j += 4) {
    coef x1[4], x2[4];
    // Pairs from the top (upper) or the bottom (lower); i is the pair's
    // first row in both.
    const int64_t npairs = M / 2;
    for (int64_t p = 0; p < npairs; ++p) {
      const int64_t i = Upper ? 2 * p : M - 2 - 2 * p;
      f32x4 bi[4], bi1[4];
      for (int c = 0; c < 4; ++c) {
        bi[c] = ld1(B.at(i, j + c));
        bi1[c] = ld1(B.at(i + 1, j + c));
        x1[c] = spread(bi[c]);
        x2[c] = spread(bi1[c]);
      }
      if (Upper)
        region<true>(unit, A, i, i + 1, x1, x2, B, j, 0, i);
      else
        region<true>(unit, A, i, i + 1, x1, x2, B, j, i + 2, M - i - 2);
      const f32x4 aii = unit ? f32x4{} : ld1(A.at(i, i));
      const f32x4 ai1 = unit ? f32x4{} : ld1(A.at(i + 1, i + 1));
      const f32x4 off = Upper ? ld1(A.at(i, i + 1)) : ld1(A.at(i + 1, i));
      for (int c = 0; c < 4; ++c) {
        if (Upper) {
          if (unit) {
            st1(B.at(i, j + c), cadd(bi[c], cmul(x2[c], off)));
          } else {
            st1(B.at(i, j + c), cadd(cmul(x1[c], aii), cmul(x2[c], off)));
            st1(B.at(i + 1, j + c), cmul(x2[c], ai1));
          }
        } else {
          if (unit) {
            st1(B.at(i + 1, j + c), cadd(bi1[c], cmul(x1[c], off)));
          } else {
            st1(B.at(i + 1, j + c), cadd(cmul(x1[c], off), cmul(x2[c], ai1)));
            st1(B.at(i, j + c), cmul(x1[c], aii));
          }
        }
      }
    }
    if (M % 2 != 0) {
      const int64_t k = Upper ? M - 1 : 0;
      for (int c = 0; c < 4; ++c) x1[c] = spread(ld1(B.at(k, j + c)));
      region<false>(unit, A, k, k, x1, x1, B, j, Upper ? 0 : 1, M - 1);
      if (!unit) {
        const f32x4 akk = ld1(A.at(k, k));
        for (int c = 0; c < 4; ++c) st1(B.at(k, j + c), cmul(x1[c], akk));
      }
    }
  }
  for (int64_t c = groups; c < N; ++c) {
    for (int64_t t = 0; t < M; ++t) {
      const int64_t k = Upper ? t : M - 1 - t;
      const coef x = spread(ld1(B.at(k, c)));
      const int64_t e0 = Upper ? 0 : k + 1, e1 = Upper ? k : M;
      for (int64_t e = e0; e < e1; ++e) st1(B.at(e, c), cadd(ld1(B.at(e, c)), cmul(x, ld1(A.at(e, k)))));
      if (!unit) st1(B.at(k, c), cmul(x, ld1(A.at(k, k))));
    }
  }
}

// ---- op T and op C ---------------------------------------------------------------------------

// How the sums of one pair are evaluated: two lanes from term q on, e the
// end of the laned part, or every term in turn (lanes false).
struct sum_form {
  bool lanes;
  int64_t q, e;
};
inline sum_form form_of(int64_t L, int64_t W, const float* p) {
  const int peel = peel_of(p);
  if (L >= W && peel >= 0 && L >= peel + W) return {true, peel, peel + (L - peel) / W * W};
  return {false, 0, 0};
}

inline f32x4 low_only(f32x4 v) { return {_mm_movelh_ps(v.v, _mm_setzero_ps())}; }

// v + the L terms op(a[s]) * b[s], in the given form.
template <bool Conj>
f32x4 dot(f32x4 v, const float* a, const float* b, int64_t L, const sum_form& sf) {
  auto op = [](f32x4 x) { return Conj ? conj(x) : x; };
  int64_t s = 0;
  if (sf.lanes) {
    f32x4 acc = low_only(v);
    if (sf.q) acc = cadd(acc, cmul(op(ld1(a)), ld1(b))), s = 1;
    for (; s < sf.e; s += 2) acc = cadd(acc, cmul(op(ld2(a + 2 * s)), ld2(b + 2 * s)));
    v = fold(acc);
  }
  for (; s < L; ++s) v = cadd(v, cmul(op(ld1(a + 2 * s)), ld1(b + 2 * s)));
  return v;
}

// The eight sums of a row pair over a group of four columns: each pair of
// terms of the two A columns is loaded (and conjugated) once and serves the
// four columns; the same lanes and order as dot() column by column.
template <bool Conj>
void dot4(f32x4 (&vr)[4], f32x4 (&vr1)[4], const float* a, const float* a1, const float* b,
          int64_t ldb, int64_t L, const sum_form& sf) {
  auto op = [](f32x4 x) { return Conj ? conj(x) : x; };
  auto col = [b, ldb](int c, int64_t s) { return b + 2 * (s + c * ldb); };
  int64_t s = 0;
  if (sf.lanes) {
    f32x4 acc[4], acc1[4];
    for (int c = 0; c < 4; ++c) acc[c] = low_only(vr[c]), acc1[c] = low_only(vr1[c]);
    if (sf.q) {
      const f32x4 x = op(ld1(a)), x1 = op(ld1(a1));
      for (int c = 0; c < 4; ++c) {
        const f32x4 y = ld1(col(c, 0));
        acc[c] = cadd(acc[c], cmul(x, y)), acc1[c] = cadd(acc1[c], cmul(x1, y));
      }
      s = 1;
    }
    for (; s < sf.e; s += 2) {
      const coef x = {simd::dup_re(op(ld2(a + 2 * s))), simd::dup_im(op(ld2(a + 2 * s)))};
      const coef x1 = {simd::dup_re(op(ld2(a1 + 2 * s))), simd::dup_im(op(ld2(a1 + 2 * s)))};
      for (int c = 0; c < 4; ++c) {
        const f32x4 y = ld2(col(c, s));
        acc[c] = cadd(acc[c], cmul(x, y)), acc1[c] = cadd(acc1[c], cmul(x1, y));
      }
    }
    for (int c = 0; c < 4; ++c) vr[c] = fold(acc[c]), vr1[c] = fold(acc1[c]);
  }
  for (; s < L; ++s) {
    const f32x4 x = op(ld1(a + 2 * s)), x1 = op(ld1(a1 + 2 * s));
    for (int c = 0; c < 4; ++c) {
      const f32x4 y = ld1(col(c, s));
      vr[c] = cadd(vr[c], cmul(x, y)), vr1[c] = cadd(vr1[c], cmul(x1, y));
    }
  }
}

template <bool Upper, bool Conj>
void leaf_tc(const char* diag, const int64_t* m, const int64_t* n, const float* a,
             const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n;
  if (N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  const int64_t M = *m;
  if (M <= 0) return;
  const cmat A{a, *lda};
  const mat B{b, *ldb};
  auto op = [&](int64_t i, int64_t j) {
    const f32x4 v = ld1(A.at(i, j));
    return Conj ? conj(v) : v;
  };
  const f32x4 zero{};
  // Columns [j0, j0 + w) (w = 4 for a group, 1 alone), width W of a lane step.
  auto columns = [&](int64_t j0, int64_t w, int64_t W) {
    for (int64_t p = 0; p < M / 2; ++p) {
      const int64_t r = Upper ? M - 2 - 2 * p : 2 * p;
      const int64_t k0 = Upper ? 0 : r + 2, L = Upper ? r : M - r - 2;
      const float* aligned = w == 4 ? A.at(k0, r + 1) : B.at(k0, j0);
      const sum_form sf = form_of(L, W, aligned);
      f32x4 out_r[4], out_r1[4], br[4], br1[4];
      for (int64_t c = 0; c < w; ++c) {
        const int64_t j = j0 + c;
        br[c] = ld1(B.at(r, j)), br1[c] = ld1(B.at(r + 1, j));
        if (Upper) {
          out_r[c] = unit ? br[c] : zero;
          out_r1[c] = unit ? br1[c] : zero;
        } else if (unit) {
          out_r[c] = cadd(br[c], cmul(op(r + 1, r), br1[c]));
          out_r1[c] = br1[c];
        } else {
          out_r[c] = cadd(cmul(op(r, r), br[c]), cmul(op(r + 1, r), br1[c]));
          out_r1[c] = cmul(op(r + 1, r + 1), br1[c]);
        }
      }
      if (w == 4) {
        dot4<Conj>(out_r, out_r1, A.at(k0, r), A.at(k0, r + 1), B.at(k0, j0), B.ld, L, sf);
      } else {
        out_r[0] = dot<Conj>(out_r[0], A.at(k0, r), B.at(k0, j0), L, sf);
        out_r1[0] = dot<Conj>(out_r1[0], A.at(k0, r + 1), B.at(k0, j0), L, sf);
      }
      if (Upper)
        for (int64_t c = 0; c < w; ++c) {
          if (!unit) out_r[c] = cadd(out_r[c], cmul(op(r, r), br[c]));
          out_r1[c] = cadd(out_r1[c], cmul(op(r, r + 1), br[c]));
          if (!unit) out_r1[c] = cadd(out_r1[c], cmul(op(r + 1, r + 1), br1[c]));
        }
      for (int64_t c = 0; c < w; ++c) {
        st1(B.at(r, j0 + c), out_r[c]);
        st1(B.at(r + 1, j0 + c), out_r1[c]);
      }
    }
    if (M % 2 != 0 && !unit) {
      const int64_t t = Upper ? 0 : M - 1;
      const f32x4 d = op(t, t);
      for (int64_t c = 0; c < w; ++c) {
        const f32x4 v = cmul(d, ld1(B.at(t, j0 + c)));
        // The upper kernels' groups add the product to a zero accumulator.
        st1(B.at(t, j0 + c), Upper && w == 4 ? cadd(zero, v) : v);
      }
    }
  };
  const int64_t groups = N / 4 * 4;
  for (int64_t j = 0; j < groups; j += 4) columns(j, 4, 2);
  for (int64_t j = groups; j < N; ++j) columns(j, 1, 4);
}

}  // namespace
}  // namespace ctrmm_left_leaf_impl

void ctrmm_case_left_upper_n_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  ctrmm_left_leaf_impl::leaf_n<true>(diag, m, n, a, lda, b, ldb);
}
void ctrmm_case_left_lower_n_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  ctrmm_left_leaf_impl::leaf_n<false>(diag, m, n, a, lda, b, ldb);
}
void ctrmm_case_left_upper_t_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  using namespace ctrmm_left_leaf_impl;
  leaf_tc<true, false>(diag, m, n, a, lda, b, ldb);
}
void ctrmm_case_left_lower_t_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  using namespace ctrmm_left_leaf_impl;
  leaf_tc<false, false>(diag, m, n, a, lda, b, ldb);
}
void ctrmm_case_left_upper_c_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  using namespace ctrmm_left_leaf_impl;
  leaf_tc<true, true>(diag, m, n, a, lda, b, ldb);
}
void ctrmm_case_left_lower_c_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  using namespace ctrmm_left_leaf_impl;
  leaf_tc<false, true>(diag, m, n, a, lda, b, ldb);
}

QVN_TARGET_NS_END
