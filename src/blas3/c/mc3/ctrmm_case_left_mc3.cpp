// B := op(A)*B for a small diagonal block of A on the mc3 target, the
// leaves of the side-left recursion (alpha is applied by the variant and
// not read here). One template per form:
//
// - op N (the "spread" form): the rows of B are taken in pairs in the
//   direction that keeps the rows still needed unchanged (top-down for A
//   upper, bottom-up for A lower); each pair's incoming values are added,
//   times A's column, into the rows already passed, then replaced by their
//   own diagonal-block result. A lone column sweeps its rows one at a time.
// - op T and C (the "dot" form): each row is a dot product over the rows of
//   op(A)'s triangle, taken in pairs in the direction that leaves them
//   unchanged (bottom-up for A upper, top-down for A lower), with a
//   two-lane accumulator over the far rows (alternate rows into each lane,
//   lane 0 holding the start value) and the rest one term at a time.
//
// Columns go in blocks of four, then the last n mod 4 one by one; the two
// differ in how the sums are grouped (pairwise in a block, one row at a
// time in a lone column), which can move the last bits. A lone row left
// when m is odd comes after all pairs.
#include "blas3/c/ctrmm_plan.h"
#include "blas3/c/mc3/ctrmm_sse3_ops.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrmm_case_left_impl {
namespace {

using namespace ctrmm_sse3;

enum op_kind { op_N, op_T, op_C };

inline cx add(cx p, cx q) { return {p.re + q.re, p.im + q.im}; }
inline void st(float* p, cx v) {
  p[0] = v.re;
  p[1] = v.im;
}

struct mat {
  const float* a;
  int64_t lda;
  const float* p(int64_t r, int64_t c) const { return a + 2 * (r + c * lda); }
  cx at(int64_t r, int64_t c) const { return ld(p(r, c)); }
};

// ---- op N ------------------------------------------------------------------------------------

// B(i0..i1-1, col) += A(i0..i1-1, k)*x, two rows per vector (the row count
// is even in a block; a lone column takes an odd last row alone).
inline void axpy_rows(const mat& A, int64_t k, const bc& x, float* col, int64_t i0, int64_t i1) {
  int64_t i = i0;
  for (; i + 2 <= i1; i += 2) st2(col + 2 * i, vadd(ld2(col + 2 * i), cmul(ld2(A.p(i, k)), x)));
  if (i < i1) st1(col + 2 * i, vadd(ld1(col + 2 * i), cmul(ld1(A.p(i, k)), x)));
}
// In each of the NC columns c: B(i0..i1-1, c) := (B + A(:, k0)*x0[c]) +
// A(:, k1)*x1[c], two rows per vector, A's two vectors loaded once for all
// columns.
template <int NC>
inline void axpy2_rows(const mat& A, int64_t k0, const bc* x0, int64_t k1, const bc* x1,
                       float* b, int64_t ldb, int64_t i0, int64_t i1) {
  for (int64_t i = i0; i + 2 <= i1; i += 2) {
    const f32x4 a0 = ld2(A.p(i, k0)), a1 = ld2(A.p(i, k1));
    for (int c = 0; c < NC; ++c) {
      float* e = b + 2 * (i + c * ldb);
      st2(e, vadd(vadd(ld2(e), cmul(a0, x0[c])), cmul(a1, x1[c])));
    }
  }
}
// In each column: B(i0..i1-1, c) += A(:, k)*x[c] (an even row count).
template <int NC>
inline void axpy_rows4(const mat& A, int64_t k, const bc* x, float* b, int64_t ldb, int64_t i0,
                       int64_t i1) {
  for (int64_t i = i0; i + 2 <= i1; i += 2) {
    const f32x4 a = ld2(A.p(i, k));
    for (int c = 0; c < NC; ++c) {
      float* e = b + 2 * (i + c * ldb);
      st2(e, vadd(ld2(e), cmul(a, x[c])));
    }
  }
}

// Four columns at a time: each pair step takes its two rows of all four
// columns, spreads them into the rows already passed, then replaces them
// by their diagonal-block results.
template <bool Up>
void spread_block4(const mat& A, bool unit, int64_t M, float* b, int64_t ldb) {
  constexpr int NC = 4;
  auto B = [b, ldb](int64_t i, int c) { return b + 2 * (i + c * ldb); };
  cx b0[NC], b1[NC];
  bc x0[NC], x1[NC];
  auto take = [&](int64_t r) {
    for (int c = 0; c < NC; ++c) {
      b0[c] = ld(B(r, c));
      b1[c] = ld(B(r + 1, c));
      x0[c] = broadcast(b0[c]);
      x1[c] = broadcast(b1[c]);
    }
  };
  if (Up) {
    int64_t r = 0;
    for (; r + 2 <= M; r += 2) {
      take(r);
      if (unit) {
        axpy2_rows<NC>(A, r + 1, x1, r, x0, b, ldb, 0, r);
        const cx u = A.at(r, r + 1);
        for (int c = 0; c < NC; ++c) st(B(r, c), add(b0[c], mul(u, b1[c])));
      } else {
        axpy2_rows<NC>(A, r, x0, r + 1, x1, b, ldb, 0, r);
        const cx d0 = A.at(r, r), u = A.at(r, r + 1), d1 = A.at(r + 1, r + 1);
        for (int c = 0; c < NC; ++c) {
          st(B(r, c), add(mul(d0, b0[c]), mul(u, b1[c])));
          st(B(r + 1, c), mul(d1, b1[c]));
        }
      }
    }
    if (r < M) {  // the last row alone
      for (int c = 0; c < NC; ++c) {
        b0[c] = ld(B(r, c));
        x0[c] = broadcast(b0[c]);
      }
      axpy_rows4<NC>(A, r, x0, b, ldb, 0, r);
      if (!unit)
        for (int c = 0; c < NC; ++c) st(B(r, c), mul(A.at(r, r), b0[c]));
    }
  } else {
    int64_t r = M - 2;
    for (; r >= 0; r -= 2) {
      take(r);
      if (unit) {
        axpy2_rows<NC>(A, r + 1, x1, r, x0, b, ldb, r + 2, M);
        const cx l = A.at(r + 1, r);
        for (int c = 0; c < NC; ++c) st(B(r + 1, c), add(b1[c], mul(l, b0[c])));
      } else {
        axpy2_rows<NC>(A, r, x0, r + 1, x1, b, ldb, r + 2, M);
        const cx d0 = A.at(r, r), l = A.at(r + 1, r), d1 = A.at(r + 1, r + 1);
        for (int c = 0; c < NC; ++c) {
          st(B(r + 1, c), add(mul(l, b0[c]), mul(d1, b1[c])));
          st(B(r, c), mul(d0, b0[c]));
        }
      }
    }
    if (r == -1) {  // the first row alone
      for (int c = 0; c < NC; ++c) {
        b0[c] = ld(B(0, c));
        x0[c] = broadcast(b0[c]);
      }
      axpy_rows4<NC>(A, 0, x0, b, ldb, 1, M);
      if (!unit)
        for (int c = 0; c < NC; ++c) st(B(0, c), mul(A.at(0, 0), b0[c]));
    }
  }
}

template <bool Up>
void spread_lone_column(const mat& A, bool unit, int64_t M, float* col) {
  for (int64_t q = 0; q < M; ++q) {
    const int64_t k = Up ? q : M - 1 - q;
    const cx bk = ld(col + 2 * k);
    if (Up)
      axpy_rows(A, k, broadcast(bk), col, 0, k);
    else
      axpy_rows(A, k, broadcast(bk), col, k + 1, M);
    if (!unit) st(col + 2 * k, mul(A.at(k, k), bk));
  }
}

// ---- op T and C ------------------------------------------------------------------------------

template <int Op>
struct dot_a {
  const mat& A;
  // a(k, i) = A(k, i), conjugated for C.
  cx at(int64_t k, int64_t i) const { return Op == op_C ? conj(A.at(k, i)) : A.at(k, i); }
  f32x4 two(int64_t k, int64_t i) const {
    const f32x4 v = ld2(A.p(k, i));
    return Op == op_C ? flip(v) : v;
  }
};

// The dot products of the pair's rows i0 and i0+1 over the far rows
// k0 .. k0+c-1 of NC columns: a vector part of v rows (alternate rows to
// the two lanes, lane 0 from the start value), the lanes added, then the
// rest one term at a time. A's vectors are loaded once for all columns.
template <int Op, int NC>
void far_dots(const dot_a<Op>& a, int64_t i0, const float* b, int64_t ldb, int64_t k0,
              int64_t c, int64_t v, cx (&s)[2][NC]) {
  if (v > 0) {
    f32x4 acc[2][NC];
    for (int r = 0; r < 2; ++r)
      for (int q = 0; q < NC; ++q) acc[r][q] = simd::lanes4(s[r][q].re, s[r][q].im, 0.0f, 0.0f);
    for (int64_t k = k0; k < k0 + v; k += 2) {
      const f32x4 a0 = a.two(k, i0), a1 = a.two(k, i0 + 1);
      for (int q = 0; q < NC; ++q) {
        const f32x4 x = ld2(b + 2 * (k + q * ldb));
        acc[0][q] = vadd(acc[0][q], cmul(a0, x));
        acc[1][q] = vadd(acc[1][q], cmul(a1, x));
      }
    }
    for (int r = 0; r < 2; ++r)
      for (int q = 0; q < NC; ++q) {
        alignas(16) float l[4];
        simd::store(l, acc[r][q]);
        s[r][q] = {l[0] + l[2], l[1] + l[3]};
      }
  }
  for (int64_t k = k0 + v; k < k0 + c; ++k)
    for (int r = 0; r < 2; ++r)
      for (int q = 0; q < NC; ++q) s[r][q] = add(s[r][q], mul(a.at(k, i0 + r), ld(b + 2 * (k + q * ldb))));
}

// NC = 4: a block of four columns (far rows in even counts); NC = 1: a
// lone column (far rows in multiples of four).
template <bool Up, int Op, int NC>
void dot_cols(const mat& A, bool unit, int64_t M, float* b, int64_t ldb) {
  const dot_a<Op> a{A};
  const cx zero{0.0f, 0.0f};
  auto B = [b, ldb](int64_t i, int q) { return b + 2 * (i + q * ldb); };
  auto vpart = [](int64_t c) -> int64_t {
    return NC == 4 ? (c >= 2 ? c & ~int64_t{1} : 0) : (c >= 4 ? c & ~int64_t{3} : 0);
  };
  cx s[2][NC], b0[NC], b1[NC];
  if (Up) {
    // op(A) lower: pairs bottom-up, far rows above them; row 0 last.
    int64_t i0 = M - 2;
    for (; i0 >= 0; i0 -= 2) {
      const int64_t i1 = i0 + 1, c = i0, v = vpart(c);
      for (int q = 0; q < NC; ++q) {
        b0[q] = ld(B(i0, q));
        b1[q] = ld(B(i1, q));
        s[0][q] = unit ? b0[q] : zero;
        s[1][q] = unit ? b1[q] : zero;
      }
      far_dots<Op, NC>(a, i0, b, ldb, 0, c, v, s);
      const cx u = a.at(i0, i1);
      for (int q = 0; q < NC; ++q) {
        if (unit) {
          st(B(i0, q), s[0][q]);
          st(B(i1, q), add(s[1][q], mul(u, b0[q])));
        } else {
          st(B(i0, q), add(mul(a.at(i0, i0), b0[q]), s[0][q]));
          st(B(i1, q), add(mul(a.at(i1, i1), b1[q]), add(mul(u, b0[q]), s[1][q])));
        }
      }
    }
    if (i0 == -1 && !unit) {
      for (int q = 0; q < NC; ++q) {
        const cx p = mul(a.at(0, 0), ld(B(0, q)));
        // In a block the empty sum is still added, which turns a -0 into +0.
        st(B(0, q), NC == 4 ? add(p, zero) : p);
      }
    }
  } else {
    // op(A) upper: pairs top-down, far rows below them; row m-1 last.
    int64_t i0 = 0;
    for (; i0 + 2 <= M; i0 += 2) {
      const int64_t i1 = i0 + 1, k0 = i1 + 1, c = M - k0, v = vpart(c);
      const cx l = a.at(i1, i0);
      for (int q = 0; q < NC; ++q) {
        b0[q] = ld(B(i0, q));
        b1[q] = ld(B(i1, q));
        if (unit) {
          s[0][q] = add(b0[q], mul(l, b1[q]));
          s[1][q] = b1[q];
        } else {
          s[0][q] = add(mul(a.at(i0, i0), b0[q]), mul(l, b1[q]));
          s[1][q] = mul(a.at(i1, i1), b1[q]);
        }
      }
      far_dots<Op, NC>(a, i0, b, ldb, k0, c, v, s);
      for (int q = 0; q < NC; ++q) {
        st(B(i0, q), s[0][q]);
        st(B(i1, q), s[1][q]);
      }
    }
    if (i0 < M && !unit)
      for (int q = 0; q < NC; ++q) st(B(i0, q), mul(a.at(i0, i0), ld(B(i0, q))));
  }
}

template <bool Up, int Op>
void case_left(const char* diag, const int64_t* m, const int64_t* n, const float*,
               const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n;
  if (N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  const int64_t M = *m, lb = *ldb;
  const mat A{a, *lda};
  const int64_t blocked = N / 4 * 4;
  for (int64_t j = 0; j < blocked; j += 4) {
    float* b4 = b + 2 * j * lb;
    if (Op == op_N)
      spread_block4<Up>(A, unit, M, b4, lb);
    else
      dot_cols<Up, Op, 4>(A, unit, M, b4, lb);
  }
  for (int64_t j = blocked; j < N; ++j) {
    float* col = b + 2 * j * lb;
    if (Op == op_N)
      spread_lone_column<Up>(A, unit, M, col);
    else
      dot_cols<Up, Op, 1>(A, unit, M, col, lb);
  }
}

}  // namespace
}  // namespace ctrmm_case_left_impl

#define QVN_CTRMM_CASE_LEFT(name, up, op)                                             \
  void name(const char* diag, const int64_t* m, const int64_t* n, const float* alpha, \
            const float* a, const int64_t* lda, float* b, const int64_t* ldb) {       \
    ctrmm_case_left_impl::case_left<up, op>(diag, m, n, alpha, a, lda, b, ldb);       \
  }
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_upper_n_mc3, true, ctrmm_case_left_impl::op_N)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_upper_t_mc3, true, ctrmm_case_left_impl::op_T)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_upper_c_mc3, true, ctrmm_case_left_impl::op_C)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_lower_n_mc3, false, ctrmm_case_left_impl::op_N)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_lower_t_mc3, false, ctrmm_case_left_impl::op_T)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_lower_c_mc3, false, ctrmm_case_left_impl::op_C)
#undef QVN_CTRMM_CASE_LEFT

QVN_TARGET_NS_END
