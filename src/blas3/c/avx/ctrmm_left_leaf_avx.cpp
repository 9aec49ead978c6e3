// The six side-L CTRMM leaf kernels of the avx target, B := op(A)*B for a
// small m by m triangle (the left recursion hands down at most 8 rows),
// from one template over the triangle, the op and the diagonal.
//
// Rows are produced in the order that keeps the product in place: a row of
// B is overwritten only once no later step needs its input. op(A) upper
// triangular (A upper as stored, or A lower transposed) goes top to bottom;
// op(A) lower goes bottom to top. Columns go in groups of four (a 256-bit
// vector of A serves four columns), then the last n mod 4 one at a time;
// the two paths associate some sums differently, each by its own fixed
// rule, so an element's bits depend on which path it went through.
//
// Op N works as rank-2 updates: each row pair's inputs are multiplied into
// the rows that still accumulate, four rows per vector step. Ops T and C
// work as dot products down a column of A, with a four-lane accumulator
// over blocks of rows whose lanes are joined as (0 + 2) + (1 + 3). Op C
// flips the sign bit of each element of A read, nothing else.
#include "blas3/c/avx/ctrmm_avx.h"
#include "blas3/c/avx/ctrmm_avx_common.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrmm_left_leaf_impl {
namespace {

using namespace ctrmm_avx_detail;
using V = simd::f32x8;

// The four complex lanes of two vectors multiplied lane by lane.
QVN_SIMD_INLINE V vmul(V a, V b) { return simd::cmul_sep(a, b); }
// x*a for every lane of a.
QVN_SIMD_INLINE V vscale(cx x, V a) { return cmul_bcast(io4::bcast(x.re), io4::bcast(x.im), a); }
// (lane 0 + lane 2) + (lane 1 + lane 3).
QVN_SIMD_INLINE cx join(V acc) {
  const __m128 h = _mm_add_ps(_mm256_castps256_ps128(acc.v), _mm256_extractf128_ps(acc.v, 1));
  const __m128 s = _mm_add_ps(h, _mm_movehl_ps(h, h));
  return {_mm_cvtss_f32(s), _mm_cvtss_f32(_mm_shuffle_ps(s, s, 1))};
}
// A vector whose lane 0 is x and whose other lanes are +0.
QVN_SIMD_INLINE V lane0(cx x) { return {_mm256_setr_ps(x.re, x.im, 0, 0, 0, 0, 0, 0)}; }

template <int Op>
struct elems {
  const float* a;
  int64_t lda;
  // a(i, k): A(i, k), conjugated for op C.
  cx at(int64_t i, int64_t k) const {
    const cx v = load(a + 2 * (i + k * lda));
    return Op == op_c ? conj(v) : v;
  }
  // a(i .. i+3, k).
  V col4(int64_t i, int64_t k) const {
    const V v = io4::load(a + 2 * (i + k * lda));
    return Op == op_c ? simd::flip_im(v) : v;
  }
};

struct mat {
  float* b;
  int64_t ldb;
  float* p(int64_t i, int64_t j) const { return b + 2 * (i + j * ldb); }
  cx at(int64_t i, int64_t j) const { return load(p(i, j)); }
  void put(int64_t i, int64_t j, cx v) const { store(p(i, j), v); }
  V col4(int64_t i, int64_t j) const { return io4::load(p(i, j)); }
  void put4(int64_t i, int64_t j, V v) const { io4::store(p(i, j), v); }
  // Row i of the four columns j .. j+3, one complex value per lane.
  V row4(int64_t i, int64_t j) const {
    const simd::f32x4 lo = simd::load_c2(p(i, j), p(i, j + 1)), hi = simd::load_c2(p(i, j + 2), p(i, j + 3));
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(lo.v), hi.v, 1)};
  }
  void put_row4(int64_t i, int64_t j, V v) const {
    simd::store_c2(p(i, j), p(i, j + 1), {_mm256_castps256_ps128(v.v)});
    simd::store_c2(p(i, j + 2), p(i, j + 3), {_mm256_extractf128_ps(v.v, 1)});
  }
};

// The four lanes of a row vector as complex values, and back.
QVN_SIMD_INLINE void lanes(V v, cx* x) { _mm256_storeu_ps(&x[0].re, v.v); }
QVN_SIMD_INLINE V from_lanes(const cx* x) { return {_mm256_loadu_ps(&x[0].re)}; }

// The multipliers of a row pair in four columns, split into real and
// imaginary broadcasts once per pair.
struct pair_bcast {
  V r0[4], i0[4], r1[4], i1[4];
  pair_bcast(const cx* x0, const cx* x1) {
    for (int c = 0; c < 4; ++c) {
      r0[c] = io4::bcast(x0[c].re), i0[c] = io4::bcast(x0[c].im);
      r1[c] = io4::bcast(x1[c].re), i1[c] = io4::bcast(x1[c].im);
    }
  }
  // Four rows of one column: (v + x1*a1) + x0*a0 with a unit diagonal,
  // (v + x0*a0) + x1*a1 otherwise.
  template <bool Unit>
  V update(int c, V v, V a0, V a1) const {
    if (Unit) return simd::add(simd::add(v, cmul_bcast(r1[c], i1[c], a1)), cmul_bcast(r0[c], i0[c], a0));
    return simd::add(simd::add(v, cmul_bcast(r0[c], i0[c], a0)), cmul_bcast(r1[c], i1[c], a1));
  }
};

// ---- op N, single columns: row k times column k of A added to the rows that still accumulate ---
template <bool Unit>
void upper_n_single(const elems<op_n>& A, const mat& B, int64_t m, int64_t j0) {
  for (int64_t k = 0; k < m; ++k) {
    const cx x = B.at(k, j0);
    int64_t i = 0;
    for (; i + 4 <= k; i += 4) B.put4(i, j0, simd::add(B.col4(i, j0), vscale(x, A.col4(i, k))));
    for (; i < k; ++i) B.put(i, j0, add(B.at(i, j0), cmul(A.at(i, k), x)));
    if (!Unit) B.put(k, j0, cmul(A.at(k, k), x));
  }
}

template <bool Unit>
void lower_n_single(const elems<op_n>& A, const mat& B, int64_t m, int64_t j0) {
  for (int64_t k = m - 1; k >= 0; --k) {
    const cx x = B.at(k, j0);
    int64_t i = k + 1;
    for (; i + 4 <= m; i += 4) B.put4(i, j0, simd::add(B.col4(i, j0), vscale(x, A.col4(i, k))));
    for (; i < m; ++i) B.put(i, j0, add(B.at(i, j0), cmul(A.at(i, k), x)));
    if (!Unit) B.put(k, j0, cmul(A.at(k, k), x));
  }
}

// ---- op T or C, single columns --------------------------------------------------------------------
// A upper (op(A) lower): rows bottom to top, each a dot product of the
// column of A above the diagonal with the rows of B above, eight rows a
// step: with a unit diagonal into two accumulators (lane 0 of the first
// starting from the row's own value) added lane by lane at the end,
// otherwise into one accumulator taking rows 8b + l and then 8b + 4 + l.
template <bool Unit, int Op>
QVN_SIMD_INLINE cx upper_dot(const elems<Op>& A, const mat& B, int64_t k, int64_t t, int64_t j,
                             cx own) {
  cx s;
  int64_t i;
  if (Unit) {
    V acc = lane0(own), acc2{_mm256_setzero_ps()};
    for (i = 0; i + 8 <= k; i += 8) {
      acc = simd::add(acc, vmul(A.col4(i, t), B.col4(i, j)));
      acc2 = simd::add(acc2, vmul(A.col4(i + 4, t), B.col4(i + 4, j)));
    }
    s = join(simd::add(acc, acc2));
  } else {
    V acc{_mm256_setzero_ps()};
    for (i = 0; i + 8 <= k; i += 8) {
      acc = simd::add(acc, vmul(A.col4(i, t), B.col4(i, j)));
      acc = simd::add(acc, vmul(A.col4(i + 4, t), B.col4(i + 4, j)));
    }
    s = join(acc);
  }
  for (; i < k; ++i) s = add(s, cmul(A.at(i, t), B.at(i, j)));
  return s;
}

template <bool Unit, int Op>
void upper_tc_single(const elems<Op>& A, const mat& B, int64_t m, int64_t j) {
  for (int64_t k = m - 2; k >= (m & 1); k -= 2) {
    const cx bk = B.at(k, j), bk1 = B.at(k + 1, j);
    const cx s0 = upper_dot<Unit>(A, B, k, k, j, bk);
    const cx s1 = upper_dot<Unit>(A, B, k, k + 1, j, bk1);
    if (Unit) {
      B.put(k, j, s0);
      B.put(k + 1, j, add(s1, cmul(A.at(k, k + 1), bk)));
    } else {
      B.put(k, j, add(cmul(A.at(k, k), bk), s0));
      B.put(k + 1, j, add(cmul(A.at(k + 1, k + 1), bk1), add(s1, cmul(A.at(k, k + 1), bk))));
    }
  }
  if (m & 1) {
    const cx x = B.at(0, j);
    B.put(0, j, Unit ? x : cmul(A.at(0, 0), x));
  }
}

// A lower (op(A) upper): rows top to bottom; the rows below a pair in
// blocks of eight (lane (k - i0 - 2) mod 4, lane 0 from the start value)
// while at least eight remain, then one at a time.
template <bool Unit, int Op>
void lower_tc_single(const elems<Op>& A, const mat& B, int64_t m, int64_t j) {
  auto d = [&](int64_t r) { return Unit ? B.at(r, j) : cmul(A.at(r, r), B.at(r, j)); };
  for (int64_t i0 = 0; i0 + 1 < m; i0 += 2) {
    cx s0 = add(d(i0), cmul(A.at(i0 + 1, i0), B.at(i0 + 1, j)));
    cx s1 = d(i0 + 1);
    const int64_t cnt = m - i0 - 2;
    int64_t k = i0 + 2;
    if (cnt >= 8) {
      const int64_t end = k + (cnt - cnt % 8);
      V acc0 = lane0(s0), acc1 = lane0(s1);
      for (; k < end; k += 4) {
        const V bv = B.col4(k, j);
        acc0 = simd::add(acc0, vmul(A.col4(k, i0), bv));
        acc1 = simd::add(acc1, vmul(A.col4(k, i0 + 1), bv));
      }
      s0 = join(acc0);
      s1 = join(acc1);
    }
    for (; k < m; ++k) {
      const cx bk = B.at(k, j);
      s0 = add(s0, cmul(A.at(k, i0), bk));
      s1 = add(s1, cmul(A.at(k, i0 + 1), bk));
    }
    B.put(i0, j, s0);
    B.put(i0 + 1, j, s1);
  }
  if (m & 1) B.put(m - 1, j, d(m - 1));
}

// ---- op N, four-column groups ----------------------------------------------------------------
// A row of the four columns is one vector (lane c: column j0 + c); the
// rows below (A lower) or above (A upper) the current pair take their
// update four rows at a time per column, or one row at a time across the
// four columns.
template <bool Upper, bool Unit>
void n_group(const elems<op_n>& A, const mat& B, int64_t m, int64_t j0) {
  auto bc = [](cx x) { return io4::bcast(x.re); };
  auto bi = [](cx x) { return io4::bcast(x.im); };
  // a*X over the four columns.
  auto sc = [&](cx a, V x) { return cmul_bcast(bc(a), bi(a), x); };
  auto pair = [&](int64_t k, int64_t r0, int64_t r1, int64_t rb) {
    // Rows [r0, r0 + rb) in four-row blocks, [r0 + rb, r1) one at a time.
    const V X0 = B.row4(k, j0), X1 = B.row4(k + 1, j0);
    if (rb > 0) {
      cx x0[4], x1[4];
      lanes(X0, x0);
      lanes(X1, x1);
      const pair_bcast x(x0, x1);
      for (int64_t i = r0; i < r0 + rb; i += 4) {
        const V a0 = A.col4(i, k), a1 = A.col4(i, k + 1);
        for (int c = 0; c < 4; ++c) B.put4(i, j0 + c, x.update<Unit>(c, B.col4(i, j0 + c), a0, a1));
      }
    }
    for (int64_t i = r0 + rb; i < r1; ++i)
      B.put_row4(i, j0, simd::add(B.row4(i, j0), simd::add(sc(A.at(i, k), X0), sc(A.at(i, k + 1), X1))));
    if (Upper) {
      if (Unit) {
        B.put_row4(k, j0, simd::add(X0, sc(A.at(k, k + 1), X1)));
      } else {
        B.put_row4(k, j0, simd::add(sc(A.at(k, k), X0), sc(A.at(k, k + 1), X1)));
        B.put_row4(k + 1, j0, sc(A.at(k + 1, k + 1), X1));
      }
    } else {
      if (Unit) {
        B.put_row4(k + 1, j0, simd::add(X1, sc(A.at(k + 1, k), X0)));
      } else {
        B.put_row4(k + 1, j0, simd::add(sc(A.at(k + 1, k + 1), X1), sc(A.at(k + 1, k), X0)));
        B.put_row4(k, j0, sc(A.at(k, k), X0));
      }
    }
  };
  // The lone row r of an odd m: every other row still accumulating takes
  // its multiple (four-row blocks first, then single rows).
  auto lone = [&](int64_t r, int64_t r0, int64_t r1) {
    const V X = B.row4(r, j0);
    const int64_t rb = (r1 - r0) / 4 * 4;
    if (rb > 0) {
      cx x[4];
      lanes(X, x);
      for (int64_t i = r0; i < r0 + rb; i += 4) {
        const V a0 = A.col4(i, r);
        for (int c = 0; c < 4; ++c) B.put4(i, j0 + c, simd::add(B.col4(i, j0 + c), vscale(x[c], a0)));
      }
    }
    for (int64_t i = r0 + rb; i < r1; ++i) B.put_row4(i, j0, simd::add(B.row4(i, j0), sc(A.at(i, r), X)));
    if (!Unit) B.put_row4(r, j0, sc(A.at(r, r), X));
  };
  if (Upper) {
    // Pairs top to bottom; rows above a pair: blocks of four from row 0.
    const int64_t m2 = m & ~int64_t{1};
    for (int64_t k = 0; k < m2; k += 2) pair(k, 0, k, k / 4 * 4);
    if (m & 1) lone(m - 1, 0, m - 1);
  } else {
    // Pairs bottom to top; rows below a pair: blocks of four from its
    // first row below.
    for (int64_t k = m - 2; k >= (m & 1); k -= 2) pair(k, k + 2, m, (m - k - 2) / 4 * 4);
    if (m & 1) lone(0, 1, m);
  }
}

// ---- op T or C, four-column groups ----------------------------------------------------------------
// Eight accumulators per pair (two rows by four columns), each loaded
// vector of A serving the four columns; single rows go across the four
// columns at once.
template <bool Unit, int Op>
void upper_tc_group(const elems<Op>& A, const mat& B, int64_t m, int64_t j0) {
  auto sc = [](cx a, V x) { return cmul_bcast(io4::bcast(a.re), io4::bcast(a.im), x); };
  for (int64_t k = m - 2; k >= (m & 1); k -= 2) {
    const V BK = B.row4(k, j0), BK1 = B.row4(k + 1, j0);
    cx own0[4], own1[4], s0[4], s1[4];
    lanes(BK, own0);
    lanes(BK1, own1);
    V acc0[4], acc1[4];
    for (int c = 0; c < 4; ++c) {
      acc0[c] = Unit ? lane0(own0[c]) : V{_mm256_setzero_ps()};
      acc1[c] = Unit ? lane0(own1[c]) : V{_mm256_setzero_ps()};
    }
    int64_t i = 0;
    for (; i + 4 <= k; i += 4) {
      const V a0 = A.col4(i, k), a1 = A.col4(i, k + 1);
      for (int c = 0; c < 4; ++c) {
        const V bv = B.col4(i, j0 + c);
        acc0[c] = simd::add(acc0[c], vmul(a0, bv));
        acc1[c] = simd::add(acc1[c], vmul(a1, bv));
      }
    }
    for (int c = 0; c < 4; ++c) s0[c] = join(acc0[c]), s1[c] = join(acc1[c]);
    V S0 = from_lanes(s0), S1 = from_lanes(s1);
    for (; i < k; ++i) {
      const V bi = B.row4(i, j0);
      S0 = simd::add(S0, sc(A.at(i, k), bi));
      S1 = simd::add(S1, sc(A.at(i, k + 1), bi));
    }
    const V cpl = sc(A.at(k, k + 1), BK);
    if (Unit) {
      B.put_row4(k, j0, S0);
      B.put_row4(k + 1, j0, simd::add(S1, cpl));
    } else {
      B.put_row4(k, j0, simd::add(sc(A.at(k, k), BK), S0));
      B.put_row4(k + 1, j0, simd::add(sc(A.at(k + 1, k + 1), BK1), simd::add(S1, cpl)));
    }
  }
  if (m & 1) {
    const V X = B.row4(0, j0);
    B.put_row4(0, j0, Unit ? X : sc(A.at(0, 0), X));
  }
}

template <bool Unit, int Op>
void lower_tc_group(const elems<Op>& A, const mat& B, int64_t m, int64_t j0) {
  auto sc = [](cx a, V x) { return cmul_bcast(io4::bcast(a.re), io4::bcast(a.im), x); };
  auto d = [&](int64_t r, V x) { return Unit ? x : sc(A.at(r, r), x); };
  for (int64_t i0 = 0; i0 + 1 < m; i0 += 2) {
    const V X0 = B.row4(i0, j0), X1 = B.row4(i0 + 1, j0);
    V S0 = simd::add(d(i0, X0), sc(A.at(i0 + 1, i0), X1)), S1 = d(i0 + 1, X1);
    const int64_t cnt = m - i0 - 2;
    int64_t k = i0 + 2;
    if (cnt >= 4) {
      const int64_t end = k + (cnt - cnt % 4);
      cx s0[4], s1[4];
      lanes(S0, s0);
      lanes(S1, s1);
      V acc0[4], acc1[4];
      for (int c = 0; c < 4; ++c) acc0[c] = lane0(s0[c]), acc1[c] = lane0(s1[c]);
      for (; k < end; k += 4) {
        const V a0 = A.col4(k, i0), a1 = A.col4(k, i0 + 1);
        for (int c = 0; c < 4; ++c) {
          const V bv = B.col4(k, j0 + c);
          acc0[c] = simd::add(acc0[c], vmul(a0, bv));
          acc1[c] = simd::add(acc1[c], vmul(a1, bv));
        }
      }
      for (int c = 0; c < 4; ++c) s0[c] = join(acc0[c]), s1[c] = join(acc1[c]);
      S0 = from_lanes(s0);
      S1 = from_lanes(s1);
    }
    for (; k < m; ++k) {
      const V bk = B.row4(k, j0);
      S0 = simd::add(S0, sc(A.at(k, i0), bk));
      S1 = simd::add(S1, sc(A.at(k, i0 + 1), bk));
    }
    B.put_row4(i0, j0, S0);
    B.put_row4(i0 + 1, j0, S1);
  }
  if (m & 1) B.put_row4(m - 1, j0, d(m - 1, B.row4(m - 1, j0)));
}

template <bool Upper, int Op, bool Unit, int W>
void cols(const float* a, int64_t lda, float* b, int64_t ldb, int64_t m, int64_t j0) {
  const elems<Op> A{a, lda};
  const mat B{b, ldb};
  if constexpr (W == 4) {
    if constexpr (Op == op_n) n_group<Upper, Unit>(A, B, m, j0);
    else if (Upper) upper_tc_group<Unit, Op>(A, B, m, j0);
    else lower_tc_group<Unit, Op>(A, B, m, j0);
  } else if constexpr (Op == op_n) {
    if (Upper) upper_n_single<Unit>(A, B, m, j0);
    else lower_n_single<Unit>(A, B, m, j0);
  } else {
    if (Upper) upper_tc_single<Unit, Op>(A, B, m, j0);
    else lower_tc_single<Unit, Op>(A, B, m, j0);
  }
}

template <bool Upper, int Op, bool Unit>
QVN_OUT_OF_LINE void leaf(const float* a, int64_t lda, float* b, int64_t ldb, int64_t m, int64_t n) {
  int64_t j = 0;
  for (; j + 4 <= n; j += 4) cols<Upper, Op, Unit, 4>(a, lda, b, ldb, m, j);
  for (; j < n; ++j) cols<Upper, Op, Unit, 1>(a, lda, b, ldb, m, j);
}

template <bool Upper, int Op>
void kernel(const char* diag, const int64_t* m, const int64_t* n, const float* /*alpha*/,
            const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  if (*n <= 0 || *m <= 0) return;
  if (*diag == 'U' || *diag == 'u') leaf<Upper, Op, true>(a, *lda, b, *ldb, *m, *n);
  else leaf<Upper, Op, false>(a, *lda, b, *ldb, *m, *n);
}

}  // namespace
}  // namespace ctrmm_left_leaf_impl

void ctrmm_case_left_upper_n_avx(QVN_CTRMM_SMALL_ARGS) {
  ctrmm_left_leaf_impl::kernel<true, ctrmm_left_leaf_impl::op_n>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_left_upper_t_avx(QVN_CTRMM_SMALL_ARGS) {
  ctrmm_left_leaf_impl::kernel<true, ctrmm_left_leaf_impl::op_t>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_left_upper_c_avx(QVN_CTRMM_SMALL_ARGS) {
  ctrmm_left_leaf_impl::kernel<true, ctrmm_left_leaf_impl::op_c>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_left_lower_n_avx(QVN_CTRMM_SMALL_ARGS) {
  ctrmm_left_leaf_impl::kernel<false, ctrmm_left_leaf_impl::op_n>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_left_lower_t_avx(QVN_CTRMM_SMALL_ARGS) {
  ctrmm_left_leaf_impl::kernel<false, ctrmm_left_leaf_impl::op_t>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_left_lower_c_avx(QVN_CTRMM_SMALL_ARGS) {
  ctrmm_left_leaf_impl::kernel<false, ctrmm_left_leaf_impl::op_c>(QVN_CTRMM_SMALL_FWD);
}

QVN_TARGET_NS_END
