// The unpacked CGEMM kernels of the def target and the reproducible mode
// (cgemm_nopack_def, cgemm_nopack_cbwr): one template over the pair of op
// letters and the placement policy, included by the two target files.
//
// Three forms, chosen by the letters:
//   column update (NN, NT, NC, TC): per column, C is scaled by beta, then
//     C(i, j) += op(A)(i, k) * x(k) in ascending k, x(k) = alpha*op(B)(k, j)
//     formed once per column and k;
//   four-row dot product (TN, CN): per element two running sums, lane 0 the
//     even k and lane 1 the odd k, added at the end, the odd last k after;
//   one-row dot product (TT, CT, CC, and the last M mod 4 rows of TN, CN):
//     the same two sums over blocks of eight k, then pairs, then the odd k.
// A dot-product element ends as C := beta*C + alpha*S (C := alpha*S, C not
// read, for beta zero). Every complex product is four rounded products and
// one rounded sum per part; nothing is fused.
//
// The reproducible policy never looks at an address. The def policy sorts
// one address per column (C(0, j) in the column update, B(0, j) in the
// dot products of TN and CN) or per row (A(0, i) in TT, CT, CC) into
// 16-byte aligned, 8 past a 16-byte boundary, or neither, and follows the
// summation order its aligned vector loops give for that placement.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_util.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace cnopack {

using simd::f32x4;

enum op_letter { op_n, op_t, op_c };
enum placement { aligned, half_aligned, misaligned };

struct cbwr_policy {
  static constexpr bool looks_at_addresses = false;
};
struct def_policy {
  static constexpr bool looks_at_addresses = true;
};

template <class P>
inline placement place_of(const float* p) {
  if constexpr (!P::looks_at_addresses) {
    (void)p;
    return aligned;
  } else {
    const uintptr_t u = reinterpret_cast<uintptr_t>(p) & 15;
    return u == 0 ? aligned : u == 8 ? half_aligned : misaligned;
  }
}

// Lane 0 plus lane 1 into lane 0; lane 1 becomes +0.
inline f32x4 fold(f32x4 v) { return simd::fold_pairs(v); }
// Lane-wise complex product p*q (p the left factor of each real product).
inline f32x4 cmul(f32x4 p, f32x4 q) { return simd::cmul_sep(p, q); }
inline f32x4 pair_of(const float* s) { return simd::broadcast_pair<f32x4>(s[0], s[1]); }

template <int Op>
inline f32x4 conj_if(f32x4 v) {
  if constexpr (Op == op_c) return simd::flip_im(v);
  else return v;
}

struct args {
  int64_t m, n, k, lda, ldb, ldc;
  const float *alpha, *a, *b, *beta;
  float* c;
  bool beta_zero, beta_one;
};

// ---- column update: NN, NT, NC, TC -----------------------------------------

template <int OpA, int OpB, class P>
void column_update(const args& g) {
  const int64_t m = g.m, k = g.k, lda = g.lda, ldb = g.ldb;
  const f32x4 beta_v = pair_of(g.beta);
  const float* a = g.a;
  // Rows i and i + 1 of op(A) at step p, and row i alone (lane 0).
  auto a2 = [&](int64_t i, int64_t p) {
    if constexpr (OpA == op_n) return simd::loadu<f32x4>(a + 2 * (i + p * lda));
    else return simd::load_c2(a + 2 * (p + i * lda), a + 2 * (p + (i + 1) * lda));
  };
  auto a1 = [&](int64_t i, int64_t p) {
    if constexpr (OpA == op_n) return simd::load_c1(a + 2 * (i + p * lda));
    else return simd::load_c1(a + 2 * (p + i * lda));
  };
  for (int64_t j = 0; j < g.n; ++j) {
    float* cj = g.c + 2 * j * g.ldc;
    if (m <= 0) continue;
    const bool split_row0 = OpA == op_n && m >= 3 && place_of<P>(cj) == half_aligned;
    // The beta step.
    if (g.beta_zero) {
      for (int64_t i = 0; i < m; ++i) cj[2 * i] = 0.0f, cj[2 * i + 1] = 0.0f;
    } else if (!g.beta_one) {
      int64_t i = 0;
      for (; i + 2 <= m; i += 2) simd::storeu(cj + 2 * i, cmul(beta_v, simd::loadu<f32x4>(cj + 2 * i)));
      if (i < m) simd::store_c1(cj + 2 * i, cmul(beta_v, simd::load_c1(cj + 2 * i)));
    }
    // The multipliers of one group of at most eight k, then the sweep of the
    // column; a group of eight starts at a multiple of 8 below 8*(k/8).
    f32x4 x[8];
    for (int64_t p0 = 0; p0 < k; p0 += 8) {
      const int64_t gk = k - p0 < 8 ? k - p0 : 8;
      for (int64_t q = 0; q < gk; ++q) {
        const int64_t p = p0 + q;
        const float* bp = OpB == op_n ? g.b + 2 * (p + j * ldb) : g.b + 2 * (j + p * ldb);
        f32x4 bv = conj_if<OpB>(simd::load_c1(bp));
        // x(p) = alpha*op(B)(p, j), rounded, in both lanes.
        const f32x4 xv = cmul(pair_of(g.alpha), bv);
        x[q] = simd::low_pair_twice(xv);
      }
      int64_t i = 0;
      if (split_row0 && gk == 8) {
        // Row 0 alone, its terms in two chains: (c + t0..t3) + (t4..t7).
        f32x4 c0 = simd::load_c1(cj);
        for (int q = 0; q < 4; ++q) c0 = simd::add(c0, cmul(a1(0, p0 + q), x[q]));
        f32x4 u = cmul(a1(0, p0 + 4), x[4]);
        for (int q = 5; q < 8; ++q) u = simd::add(u, cmul(a1(0, p0 + q), x[q]));
        simd::store_c1(cj, simd::add(c0, u));
        i = 1;
      }
      for (; i + 4 <= m; i += 4) {
        f32x4 c0 = simd::loadu<f32x4>(cj + 2 * i), c1 = simd::loadu<f32x4>(cj + 2 * i + 4);
        for (int64_t q = 0; q < gk; ++q) {
          c0 = simd::add(c0, cmul(a2(i, p0 + q), x[q]));
          c1 = simd::add(c1, cmul(a2(i + 2, p0 + q), x[q]));
        }
        simd::storeu(cj + 2 * i, c0);
        simd::storeu(cj + 2 * i + 4, c1);
      }
      for (; i + 2 <= m; i += 2) {
        f32x4 c0 = simd::loadu<f32x4>(cj + 2 * i);
        for (int64_t q = 0; q < gk; ++q) c0 = simd::add(c0, cmul(a2(i, p0 + q), x[q]));
        simd::storeu(cj + 2 * i, c0);
      }
      if (i < m) {
        f32x4 c0 = simd::load_c1(cj + 2 * i);
        for (int64_t q = 0; q < gk; ++q) c0 = simd::add(c0, cmul(a1(i, p0 + q), x[q]));
        simd::store_c1(cj + 2 * i, c0);
      }
    }
  }
}

// ---- dot products: TN, CN, TT, CT, CC --------------------------------------

// The end of a dot-product element: C := beta*C + alpha*S, or alpha*S.
inline void finish(const args& g, float* cij, f32x4 s) {
  const f32x4 r = cmul(pair_of(g.alpha), s);
  if (g.beta_zero) return simd::store_c1(cij, r);
  simd::store_c1(cij, simd::add(cmul(pair_of(g.beta), simd::load_c1(cij)), r));
}

// One element's sum in the one-row order, from step k0 on, with acc holding
// what came before k0 (zero, or t(0) in lane 0): blocks of eight k, fold,
// pairs, fold, the odd last k. pair(p) gives t(p), t(p + 1) in lanes 0 and
// 1; one(p) gives t(p) in lane 0.
template <class Pair, class One>
inline f32x4 one_row_sum(int64_t k0, int64_t k, f32x4 acc, Pair pair, One one) {
  const int64_t q = (k - k0) / 8;
  f32x4 s = acc;
  if (q >= 1) {
    for (int64_t p = k0; p < k0 + 8 * q; p += 2) acc = simd::add(acc, pair(p));
    s = fold(acc);
  }
  const int64_t k1 = k0 + 8 * q, r = k - k1;
  if (r >= 2) {
    acc = s;
    for (int64_t p = k1; p + 2 <= k; p += 2) acc = simd::add(acc, pair(p));
    s = fold(acc);
  }
  if (r & 1) s = simd::add(s, one(k - 1));
  return s;
}

template <class One>
inline f32x4 sequential_sum(int64_t k, One one) {
  f32x4 s = simd::zero<f32x4>();
  for (int64_t p = 0; p < k; ++p) s = simd::add(s, one(p));
  return s;
}

// The one-row road of row i, column j; `where` is the tested address.
template <class P, class Pair, class One>
inline f32x4 one_row(int64_t k, const float* where, Pair pair, One one) {
  const placement pl = place_of<P>(where);
  if (pl == aligned && (!P::looks_at_addresses || k >= 8))
    return one_row_sum(0, k, simd::zero<f32x4>(), pair, one);
  if (pl == half_aligned && k >= 9) return one_row_sum(1, k, simd::add(simd::zero<f32x4>(), one(0)), pair, one);
  return sequential_sum(k, one);
}

template <int OpA, int OpB, class P>
void dot_product(const args& g) {
  const int64_t m = g.m, k = g.k, lda = g.lda, ldb = g.ldb;
  // op(A)(i, p) = A(p, i), conjugated for C: contiguous in p.
  auto arow = [&](int64_t i) { return g.a + 2 * i * lda; };
  for (int64_t j = 0; j < g.n; ++j) {
    float* cj = g.c + 2 * j * g.ldc;
    int64_t i = 0;
    if constexpr (OpB == op_n) {
      // Four-row blocks: one pair of op(B) serves four rows.
      const float* bj = g.b + 2 * j * ldb;
      auto b2 = [&](int64_t p) { return simd::loadu<f32x4>(bj + 2 * p); };
      auto b1 = [&](int64_t p) { return simd::load_c1(bj + 2 * p); };
      const placement pl = place_of<P>(bj);
      for (; i + 4 <= m; i += 4) {
        const float* ar[4] = {arow(i), arow(i + 1), arow(i + 2), arow(i + 3)};
        auto t1 = [&](int r, int64_t p) { return cmul(conj_if<OpA>(simd::load_c1(ar[r] + 2 * p)), b1(p)); };
        f32x4 s[4];
        if (pl == aligned || (pl == half_aligned && k >= 3)) {
          const int64_t k0 = pl == aligned ? 0 : 1;
          f32x4 acc[4];
          for (int r = 0; r < 4; ++r) acc[r] = k0 ? simd::add(simd::zero<f32x4>(), t1(r, 0)) : simd::zero<f32x4>();
          const int64_t kp = k0 + 2 * ((k - k0) / 2);
          for (int64_t p = k0; p < kp; p += 2) {
            const f32x4 bv = b2(p);
            for (int r = 0; r < 4; ++r)
              acc[r] = simd::add(acc[r], cmul(conj_if<OpA>(simd::loadu<f32x4>(ar[r] + 2 * p)), bv));
          }
          for (int r = 0; r < 4; ++r) {
            s[r] = k >= 2 ? fold(acc[r]) : acc[r];
            if (kp < k) s[r] = simd::add(s[r], t1(r, k - 1));
          }
        } else {
          for (int r = 0; r < 4; ++r) s[r] = sequential_sum(k, [&](int64_t p) { return t1(r, p); });
        }
        for (int r = 0; r < 4; ++r) finish(g, cj + 2 * (i + r), s[r]);
      }
      for (; i < m; ++i) {
        const float* ai = arow(i);
        auto pair = [&](int64_t p) { return cmul(conj_if<OpA>(simd::loadu<f32x4>(ai + 2 * p)), b2(p)); };
        auto one = [&](int64_t p) { return cmul(conj_if<OpA>(simd::load_c1(ai + 2 * p)), b1(p)); };
        finish(g, cj + 2 * i, one_row<P>(k, bj, pair, one));
      }
    } else {
      // op(B)(p, j) = B(j, p) (conjugated for C), a stride of ldb apart.
      const float* bj = g.b + 2 * j;
      auto b2 = [&](int64_t p) { return conj_if<OpB>(simd::load_c2(bj + 2 * p * ldb, bj + 2 * (p + 1) * ldb)); };
      auto b1 = [&](int64_t p) { return conj_if<OpB>(simd::load_c1(bj + 2 * p * ldb)); };
      for (; i < m; ++i) {
        const float* ai = arow(i);
        auto pair = [&](int64_t p) { return cmul(conj_if<OpA>(simd::loadu<f32x4>(ai + 2 * p)), b2(p)); };
        auto one = [&](int64_t p) { return cmul(conj_if<OpA>(simd::load_c1(ai + 2 * p)), b1(p)); };
        finish(g, cj + 2 * i, one_row<P>(k, ai, pair, one));
      }
    }
  }
}

template <class P>
void nopack(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
            const int64_t* k, const float* alpha, const float* a, const int64_t* lda,
            const float* b, const int64_t* ldb, const float* beta, float* c,
            const int64_t* ldc) {
  args g;
  g.m = *m, g.n = *n, g.k = *k, g.lda = *lda, g.ldb = *ldb, g.ldc = *ldc;
  if (g.n <= 0) return;
  if (g.k < 0) g.k = 0;
  g.alpha = alpha, g.a = a, g.b = b, g.beta = beta, g.c = c;
  g.beta_zero = l3::is_zero<c_elem>(beta);
  g.beta_one = l3::is_one<c_elem>(beta);
  // N as stored, T transposed, any other letter conjugate transposed.
  auto op = [](const char* l) { return l3::letter(l) == 'N' ? op_n : l3::letter(l) == 'T' ? op_t : op_c; };
  const int ia = op(transa), ib = op(transb);
  switch (ia * 3 + ib) {
    case op_n * 3 + op_n: return column_update<op_n, op_n, P>(g);
    case op_n * 3 + op_t: return column_update<op_n, op_t, P>(g);
    case op_n * 3 + op_c: return column_update<op_n, op_c, P>(g);
    case op_t * 3 + op_c: return column_update<op_t, op_c, P>(g);
    case op_t * 3 + op_n: return dot_product<op_t, op_n, P>(g);
    case op_c * 3 + op_n: return dot_product<op_c, op_n, P>(g);
    case op_t * 3 + op_t: return dot_product<op_t, op_t, P>(g);
    case op_c * 3 + op_t: return dot_product<op_c, op_t, P>(g);
    default: return dot_product<op_c, op_c, P>(g);
  }
}

}  // namespace cnopack
QVN_TARGET_NS_END
