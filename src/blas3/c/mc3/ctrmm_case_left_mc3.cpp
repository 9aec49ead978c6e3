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
// B(i0..i1-1, col) := (B + A(:, k0)*x0) + A(:, k1)*x1, two rows per vector.
inline void axpy2_rows(const mat& A, int64_t k0, const bc& x0, int64_t k1, const bc& x1,
                       float* col, int64_t i0, int64_t i1) {
  for (int64_t i = i0; i + 2 <= i1; i += 2) {
    const f32x4 s = vadd(ld2(col + 2 * i), cmul(ld2(A.p(i, k0)), x0));
    st2(col + 2 * i, vadd(s, cmul(ld2(A.p(i, k1)), x1)));
  }
}

template <bool Up>
void spread_block_column(const mat& A, bool unit, int64_t M, float* col) {
  if (Up) {
    int64_t r = 0;
    for (; r + 2 <= M; r += 2) {
      const cx b0 = ld(col + 2 * r), b1 = ld(col + 2 * (r + 1));
      const bc x0 = broadcast(b0), x1 = broadcast(b1);
      if (unit) {
        axpy2_rows(A, r + 1, x1, r, x0, col, 0, r);
        st(col + 2 * r, add(b0, mul(A.at(r, r + 1), b1)));
      } else {
        axpy2_rows(A, r, x0, r + 1, x1, col, 0, r);
        st(col + 2 * r, add(mul(A.at(r, r), b0), mul(A.at(r, r + 1), b1)));
        st(col + 2 * (r + 1), mul(A.at(r + 1, r + 1), b1));
      }
    }
    if (r < M) {  // the last row alone
      const cx bk = ld(col + 2 * r);
      axpy_rows(A, r, broadcast(bk), col, 0, r);
      if (!unit) st(col + 2 * r, mul(A.at(r, r), bk));
    }
  } else {
    int64_t r = M - 2;
    for (; r >= 0; r -= 2) {
      const cx b0 = ld(col + 2 * r), b1 = ld(col + 2 * (r + 1));
      const bc x0 = broadcast(b0), x1 = broadcast(b1);
      if (unit) {
        axpy2_rows(A, r + 1, x1, r, x0, col, r + 2, M);
        st(col + 2 * (r + 1), add(b1, mul(A.at(r + 1, r), b0)));
      } else {
        axpy2_rows(A, r, x0, r + 1, x1, col, r + 2, M);
        st(col + 2 * (r + 1), add(mul(A.at(r + 1, r), b0), mul(A.at(r + 1, r + 1), b1)));
        st(col + 2 * r, mul(A.at(r, r), b0));
      }
    }
    if (r == -1) {  // the first row alone
      const cx bk = ld(col);
      axpy_rows(A, 0, broadcast(bk), col, 1, M);
      if (!unit) st(col, mul(A.at(0, 0), bk));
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

// The dot product of row i over the far rows k0 .. k0+c-1 of one column:
// a vector part of v rows (alternate rows to the two lanes, lane 0 from
// the start value), then the lanes added, then the rest one at a time.
template <int Op>
cx far_dot(const dot_a<Op>& a, int64_t i, const float* col, int64_t k0, int64_t c, int64_t v,
           cx start) {
  cx s = start;
  if (v > 0) {
    f32x4 acc = simd::lanes4(start.re, start.im, 0.0f, 0.0f);
    for (int64_t k = k0; k < k0 + v; k += 2) acc = vadd(acc, cmul(a.two(k, i), ld2(col + 2 * k)));
    alignas(16) float l[4];
    simd::store(l, acc);
    s = {l[0] + l[2], l[1] + l[3]};
  }
  for (int64_t k = k0 + v; k < k0 + c; ++k) s = add(s, mul(a.at(k, i), ld(col + 2 * k)));
  return s;
}

template <bool Up, int Op>
void dot_column(const mat& A, bool unit, int64_t M, float* col, bool block) {
  const dot_a<Op> a{A};
  const cx zero{0.0f, 0.0f};
  auto vpart = [block](int64_t c) -> int64_t {
    return block ? (c >= 2 ? c & ~int64_t{1} : 0) : (c >= 4 ? c & ~int64_t{3} : 0);
  };
  if (Up) {
    // op(A) lower: pairs bottom-up, far rows above them; row 0 last.
    int64_t i0 = M - 2;
    for (; i0 >= 0; i0 -= 2) {
      const int64_t i1 = i0 + 1, c = i0, v = vpart(c);
      const cx b0 = ld(col + 2 * i0), b1 = ld(col + 2 * i1);
      if (unit) {
        const cx s0 = far_dot(a, i0, col, 0, c, v, b0);
        const cx s1 = far_dot(a, i1, col, 0, c, v, b1);
        st(col + 2 * i0, s0);
        st(col + 2 * i1, add(s1, mul(a.at(i0, i1), b0)));
      } else {
        const cx s0 = far_dot(a, i0, col, 0, c, v, zero);
        const cx s1 = far_dot(a, i1, col, 0, c, v, zero);
        st(col + 2 * i0, add(mul(a.at(i0, i0), b0), s0));
        st(col + 2 * i1, add(mul(a.at(i1, i1), b1), add(mul(a.at(i0, i1), b0), s1)));
      }
    }
    if (i0 == -1 && !unit) {
      const cx p = mul(a.at(0, 0), ld(col));
      // In a block the empty sum is still added, which turns a -0 into +0.
      st(col, block ? add(p, zero) : p);
    }
  } else {
    // op(A) upper: pairs top-down, far rows below them; row m-1 last.
    int64_t i0 = 0;
    for (; i0 + 2 <= M; i0 += 2) {
      const int64_t i1 = i0 + 1, k0 = i1 + 1, c = M - k0, v = vpart(c);
      const cx b0 = ld(col + 2 * i0), b1 = ld(col + 2 * i1);
      cx s0, s1;
      if (unit) {
        s0 = add(b0, mul(a.at(i1, i0), b1));
        s1 = b1;
      } else {
        s0 = add(mul(a.at(i0, i0), b0), mul(a.at(i1, i0), b1));
        s1 = mul(a.at(i1, i1), b1);
      }
      s0 = far_dot(a, i0, col, k0, c, v, s0);
      s1 = far_dot(a, i1, col, k0, c, v, s1);
      st(col + 2 * i0, s0);
      st(col + 2 * i1, s1);
    }
    if (i0 < M && !unit) st(col + 2 * i0, mul(a.at(i0, i0), ld(col + 2 * i0)));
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
  for (int64_t j = 0; j < N; ++j) {
    float* col = b + 2 * j * lb;
    const bool block = j < blocked;
    if (Op == op_N) {
      if (block)
        spread_block_column<Up>(A, unit, M, col);
      else
        spread_lone_column<Up>(A, unit, M, col);
    } else {
      dot_column<Up, Op>(A, unit, M, col, block);
    }
  }
}

}  // namespace

#define QVN_CTRMM_CASE_LEFT(name, up, op)                                                       \
  void name(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,           \
            const float* a, const int64_t* lda, float* b, const int64_t* ldb) {                 \
    case_left<up, op>(diag, m, n, alpha, a, lda, b, ldb);                                        \
  }
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_upper_n_mc3, true, op_N)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_upper_t_mc3, true, op_T)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_upper_c_mc3, true, op_C)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_lower_n_mc3, false, op_N)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_lower_t_mc3, false, op_T)
QVN_CTRMM_CASE_LEFT(ctrmm_case_left_lower_c_mc3, false, op_C)
#undef QVN_CTRMM_CASE_LEFT

QVN_TARGET_NS_END
