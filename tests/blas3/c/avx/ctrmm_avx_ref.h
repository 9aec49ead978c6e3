// Scalar reference programs of the avx CTRMM kernels, written from their
// arithmetic rules: each complex product is four rounded real products and
// one rounded difference or sum (no fusion), conjugation flips a sign bit,
// and each kernel's sums are associated exactly as that kernel fixes them.
#pragma once

#include <cstdint>
#include <vector>

#include "blas1/level1_entry.h"
#include "blas3/c/ctrsm_test_ref.h"

namespace ctrmm_avx_ref {

using ctrsm_ref::add;
using ctrsm_ref::conj;
using ctrsm_ref::cx;
using ctrsm_ref::mul;

inline cx ld(const float* p) { return {p[0], p[1]}; }
inline void st(float* p, cx v) { p[0] = v.re, p[1] = v.im; }
inline bool is_one(cx v) { return v.re == 1.0f && v.im == 0.0f; }

enum op_kind { op_n = 0, op_t = 1, op_c = 2 };

// op(A)(k, j) of the triangle as stored.
inline cx op_elem(const float* a, int64_t lda, int op, int64_t k, int64_t j) {
  const int64_t r = op == op_n ? k : j, c = op == op_n ? j : k;
  const cx v = ld(a + 2 * (r + c * lda));
  return op == op_c ? conj(v) : v;
}

// ---- side R, order n: B := alpha*B*op(A) -----------------------------------------------------
// n = 2 .. 8: new B(r, j) = sum over k in increasing order, strictly from the
// left, of t(k, j)*B(r, k) with t = op(A)(k, j)*alpha (op(A)(k, j) when alpha
// is one); the diagonal term is t(j, j)*B (non-unit), alpha*B (unit) or B
// itself (unit, alpha one). n = 1 is the scaling of column 0 by its factor
// (none for unit, alpha one); n = 2, unit, alpha one is the column update
// through caxpy_front. n > 8: the column-by-column walk (diagonal term
// first, the others away from the diagonal, every multiplier with alpha, a
// factor of exactly one skipped).
inline void right_small(bool upper, int op, bool nonunit, int64_t m, int64_t n, cx al,
                        const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0) return;
  const bool op_upper = upper == (op == op_n), one = is_one(al);
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * ldb); };
  if (n == 1) {
    if (!nonunit && one) return;
    const cx s = nonunit ? (one ? op_elem(a, lda, op, 0, 0) : mul(op_elem(a, lda, op, 0, 0), al)) : al;
    for (int64_t i = 0; i < m; ++i) st(B(i, 0), mul(s, ld(B(i, 0))));
    return;
  }
  if (n == 2 && !nonunit && one) {
    const int64_t src = op_upper ? 0 : 1, dst = 1 - src, inc = 1;
    const cx s = op_elem(a, lda, op, src, dst);
    qvn::caxpy_front(&m, &s.re, B(0, src), &inc, B(0, dst), &inc);
    return;
  }
  if (n <= 8) {
    std::vector<cx> in(static_cast<size_t>(n));
    for (int64_t i = 0; i < m; ++i) {
      for (int64_t k = 0; k < n; ++k) in[k] = ld(B(i, k));
      for (int64_t j = 0; j < n; ++j) {
        if (!nonunit && one && j == (op_upper ? 0 : n - 1)) continue;
        const int64_t lo = op_upper ? 0 : j, hi = op_upper ? j : n - 1;
        cx s{};
        for (int64_t k = lo; k <= hi; ++k) {
          cx term;
          if (k == j && !nonunit) term = one ? in[k] : mul(al, in[k]);
          else {
            const cx e = op_elem(a, lda, op, k, j);
            term = mul(one ? e : mul(e, al), in[k]);
          }
          s = k == lo ? term : add(s, term);
        }
        st(B(i, j), s);
      }
    }
    return;
  }
  auto step = [&](int64_t k) {
    const int64_t j0 = op_upper ? k + 1 : 0, j1 = op_upper ? n : k;
    for (int64_t j = j0; j < j1; ++j) {
      const cx t = mul(op_elem(a, lda, op, k, j), al);
      for (int64_t i = 0; i < m; ++i) st(B(i, j), add(ld(B(i, j)), mul(t, ld(B(i, k)))));
    }
    const cx s = nonunit ? mul(op_elem(a, lda, op, k, k), al) : al;
    if (!is_one(s))
      for (int64_t i = 0; i < m; ++i) st(B(i, k), mul(s, ld(B(i, k))));
  };
  if (op_upper)
    for (int64_t k = n - 1; k >= 0; --k) step(k);
  else
    for (int64_t k = 0; k < n; ++k) step(k);
}


// ---- side L leaves: B := op(A)*B, m by m triangle, alpha not read ----------------------------------
// Columns 0 .. 4*floor(n/4)-1 follow the four-column rules, the rest the
// single-column rules. Every multiplier below is an input value of B.
struct leaf_in {
  bool upper;
  int op;
  bool unit;
  int64_t m;
  const float* a;
  int64_t lda;
  // a(i, k): A(i, k), conjugated for op C.
  cx at(int64_t i, int64_t k) const {
    const cx v = ld(a + 2 * (i + k * lda));
    return op == op_c ? conj(v) : v;
  }
};

// Four lanes, lane 0 from `start`, the others from +0; lane l then adds the
// terms given to it in order; joined as (lane 0 + lane 2) + (lane 1 + lane 3).
struct lanes4 {
  cx l[4];
  explicit lanes4(cx start) : l{start, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}} {}
  cx join() const { return add(add(l[0], l[2]), add(l[1], l[3])); }
};

// One column j of B (input values `x`), by the four-column rule (group) or
// the single-column rule.
inline void leaf_column(const leaf_in& L, bool group, std::vector<cx>& x) {
  const int64_t m = L.m;
  const std::vector<cx> in = x;
  const bool nonunit = !L.unit;
  auto d = [&](int64_t r) { return nonunit ? mul(L.at(r, r), in[r]) : in[r]; };
  const cx z{0.0f, 0.0f};
  if (L.op == op_n && L.upper) {
    if (!group) {
      for (int64_t i = 0; i < m; ++i) {
        cx v = d(i);
        for (int64_t k = i + 1; k < m; ++k) v = add(v, mul(L.at(i, k), in[k]));
        x[i] = v;
      }
      return;
    }
    const int64_t m2 = m / 2 * 2;
    for (int64_t i = 0; i < m; ++i) {
      cx v;
      int64_t next;  // first pair after the row's own
      if ((m & 1) && i == m - 1) {
        x[i] = d(i);
        continue;
      }
      if (i % 2 == 0) {
        v = add(nonunit ? mul(L.at(i, i), in[i]) : in[i], mul(L.at(i, i + 1), in[i + 1]));
        next = i + 2;
      } else {
        v = d(i);
        next = i + 1;
      }
      for (int64_t k = next; k < m2; k += 2) {
        const cx p0 = mul(L.at(i, k), in[k]), p1 = mul(L.at(i, k + 1), in[k + 1]);
        if (i < k / 4 * 4) v = nonunit ? add(add(v, p0), p1) : add(add(v, p1), p0);
        else v = add(v, add(p0, p1));
      }
      if (m & 1) v = add(v, mul(L.at(i, m - 1), in[m - 1]));
      x[i] = v;
    }
    return;
  }
  if (L.op == op_n) {  // lower
    if (!group) {
      for (int64_t i = 0; i < m; ++i) {
        cx v = d(i);
        for (int64_t k = i - 1; k >= 0; --k) v = add(v, mul(L.at(i, k), in[k]));
        x[i] = v;
      }
      return;
    }
    const int64_t odd = m & 1;
    for (int64_t i = 0; i < m; ++i) {
      if (odd && i == 0) {
        x[0] = d(0);
        continue;
      }
      const bool first = (i - odd) % 2 == 0;  // the upper row of its pair
      const int64_t k = first ? i : i - 1;
      cx v = first ? d(i) : add(nonunit ? mul(L.at(i, i), in[i]) : in[i], mul(L.at(i, i - 1), in[i - 1]));
      for (int64_t kk = k - 2; kk >= odd; kk -= 2) {
        const int64_t r = m - kk - 2;
        const cx p0 = mul(L.at(i, kk), in[kk]), p1 = mul(L.at(i, kk + 1), in[kk + 1]);
        if (i < kk + 2 + r / 4 * 4) v = nonunit ? add(add(v, p0), p1) : add(add(v, p1), p0);
        else v = add(v, add(p0, p1));
      }
      if (odd) v = add(v, mul(L.at(i, 0), in[0]));
      x[i] = v;
    }
    return;
  }
  if (L.upper) {  // op T or C, op(A) lower: dot products over rows above
    // sum over i < k of a(i, t)*in[i], by the rule of the path.
    auto dot = [&](int64_t k, int64_t t, cx own) {
      cx s;
      int64_t i;
      if (group) {
        lanes4 q(L.unit ? own : z);
        for (i = 0; i + 4 <= k; i += 4)
          for (int l = 0; l < 4; ++l) q.l[l] = add(q.l[l], mul(L.at(i + l, t), in[i + l]));
        s = q.join();
      } else if (L.unit) {
        lanes4 q(own), q2(z);
        for (i = 0; i + 8 <= k; i += 8)
          for (int l = 0; l < 4; ++l) {
            q.l[l] = add(q.l[l], mul(L.at(i + l, t), in[i + l]));
            q2.l[l] = add(q2.l[l], mul(L.at(i + 4 + l, t), in[i + 4 + l]));
          }
        for (int l = 0; l < 4; ++l) q.l[l] = add(q.l[l], q2.l[l]);
        s = q.join();
      } else {
        lanes4 q(z);
        for (i = 0; i < k / 8 * 8; i += 4)  // rows 4c + l in increasing c, whole blocks of 8
          for (int l = 0; l < 4; ++l) q.l[l] = add(q.l[l], mul(L.at(i + l, t), in[i + l]));
        s = q.join();
      }
      for (; i < k; ++i) s = add(s, mul(L.at(i, t), in[i]));
      return s;
    };
    for (int64_t k = m - 2; k >= (m & 1); k -= 2) {
      const cx s0 = dot(k, k, in[k]), s1 = dot(k, k + 1, in[k + 1]);
      const cx c = mul(L.at(k, k + 1), in[k]);
      if (L.unit) {
        x[k] = s0;
        x[k + 1] = add(s1, c);
      } else {
        x[k] = add(mul(L.at(k, k), in[k]), s0);
        x[k + 1] = add(mul(L.at(k + 1, k + 1), in[k + 1]), add(s1, c));
      }
    }
    if (m & 1) x[0] = d(0);
    return;
  }
  // op T or C, A lower, op(A) upper: dot products over rows below.
  const int64_t W = group ? 4 : 8;
  for (int64_t i0 = 0; i0 + 1 < m; i0 += 2) {
    cx s0 = add(d(i0), mul(L.at(i0 + 1, i0), in[i0 + 1])), s1 = d(i0 + 1);
    const int64_t c = m - i0 - 2;
    int64_t k = i0 + 2;
    if (c >= W) {
      lanes4 q0(s0), q1(s1);
      const int64_t end = k + (c - c % W);
      for (; k < end; ++k) {
        const int l = static_cast<int>((k - i0 - 2) % 4);
        q0.l[l] = add(q0.l[l], mul(L.at(k, i0), in[k]));
        q1.l[l] = add(q1.l[l], mul(L.at(k, i0 + 1), in[k]));
      }
      s0 = q0.join();
      s1 = q1.join();
    }
    for (; k < m; ++k) {
      s0 = add(s0, mul(L.at(k, i0), in[k]));
      s1 = add(s1, mul(L.at(k, i0 + 1), in[k]));
    }
    x[i0] = s0;
    x[i0 + 1] = s1;
  }
  if (m & 1) x[m - 1] = d(m - 1);
}

inline void left_leaf(bool upper, int op, bool unit, int64_t m, int64_t n, const float* a,
                      int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const leaf_in L{upper, op, unit, m, a, lda};
  std::vector<cx> x(static_cast<size_t>(m));
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t i = 0; i < m; ++i) x[i] = ld(b + 2 * (i + j * ldb));
    leaf_column(L, j < n / 4 * 4, x);
    for (int64_t i = 0; i < m; ++i) st(b + 2 * (i + j * ldb), x[i]);
  }
}

}  // namespace ctrmm_avx_ref
