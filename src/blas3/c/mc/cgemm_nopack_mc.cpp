// The unpacked single-complex GEMM of the mc target: C := alpha*op(A)*op(B)
// + beta*C straight from the caller's arrays, no work memory, no calls.
//
// Every complex product is prod(x, y) = (xr*yr - xi*yi, xr*yi + xi*yr),
// four rounded products and one rounded difference or sum; conjugation
// flips the sign bit of the imaginary part as an operand is loaded. The
// order of the additions is part of the result:
//
// Column updates (op(A) = N with any op(B); T with C): per column a beta
// step (0+0i stores zeros without reading C, 1+0i leaves C, anything else
// multiplies), then every element receives its terms t_k = prod(op(A)(i,
// k), s_k), s_k = prod(op(B)(k, j), alpha), strictly in increasing k, one
// rounding per addition. One exception, for op(A) = N: when M >= 3 and
// C(0, j) lies 8 bytes past a 16-byte boundary, the vector sweeps of C
// begin with row 0 handled alone, and in each block of eight k row 0 takes
// ((((c + t0) + t1) + t2) + t3) + (((t4 + t5) + t6) + t7).
//
// Dot products (op(A) = T or C with op(B) = N, T or C, except T with C):
// per element a total of prod(op(A)(i, k), op(B)(k, j)) over k, then C :=
// prod(total, alpha) (beta 0+0i, C unread) or prod(C, beta) + prod(total,
// alpha). The total of a row pair is built in two partial sums over steps
// of four k, that of the last row of an odd M over steps of eight, the
// stream that the vector form reads with aligned loads deciding where the
// steps start: h = 0 when it is on a 16-byte boundary, h = 1 when it is 8
// bytes past one (k = 0 goes to the low sum alone first), and the plain
// sequential sum from zero when it is off its 8-byte boundary or the
// depth is shorter than h plus one step. Then the low sum takes k = h,
// h + 2, ..., the high sum k = h + 1, h + 3, ..., up to the last whole
// step, the two are added, and the k left are added one at a time (for the
// last row: first pairs into a fresh high sum, then one more fold, then a
// last single k). The stream: B(., j) for op(B) = N; A(., i + 1) for a
// row pair and A(., M - 1) for the last row otherwise.
#include <cstdint>

#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/framework/l3_util.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace cgemm_nopack_impl {
namespace {

struct nopack_cx {
  float re, im;
};
inline nopack_cx prod(nopack_cx x, nopack_cx y) {
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}
inline nopack_cx add(nopack_cx x, nopack_cx y) { return {x.re + y.re, x.im + y.im}; }
inline nopack_cx load(const float* p, bool conj) {
  nopack_cx v{p[0], p[1]};
  if (conj) v.im = -v.im;  // exact: the sign bit alone
  return v;
}
inline void store(float* p, nopack_cx v) { p[0] = v.re, p[1] = v.im; }

constexpr int element_by_element = -1;

// Where the vector form of a sweep of n elements with steps of L may start,
// given element 0 of its aligned stream: 0, 1, or element by element.
inline int lead_of(const float* p, int64_t n, int64_t L) {
  if (n < L) return element_by_element;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
  int h;
  if ((addr & 15) == 0) h = 0;
  else if ((addr & 7) != 0) return element_by_element;
  else h = 1;
  if (n < h + L) return element_by_element;
  return h;
}

enum class beta_kind { zero, one, general };
inline beta_kind kind_of(const float* beta) {
  if (beta[0] == 0.0f && beta[1] == 0.0f) return beta_kind::zero;
  if (beta[0] == 1.0f && beta[1] == 0.0f) return beta_kind::one;
  return beta_kind::general;
}

using simd::f32x4;

// prod on two complex lanes with the factor s held as broadcast parts: the
// same four products and the same difference and sum as prod().
QVN_SIMD_INLINE f32x4 vprod(f32x4 x, f32x4 s_re, f32x4 s_im) {
  return simd::addsub(simd::mul(x, s_re), simd::mul(simd::swap_pairs(x), s_im));
}
// prod of two complex lanes by two complex lanes.
QVN_SIMD_INLINE f32x4 vprod2(f32x4 x, f32x4 y) { return vprod(x, simd::dup_re(y), simd::dup_im(y)); }
// low + high of an accumulator.
QVN_SIMD_INLINE nopack_cx fold(f32x4 v) {
  alignas(16) float t[4];
  simd::store(t, v);
  return {t[0] + t[2], t[1] + t[3]};
}

// Column update: op(A) as stored (N) or, for T with C, gathered along rows.
// Rows are independent, so the vector steps take them two at a time from
// wherever they start; only the values matter, and each element receives
// its terms in increasing k.
template <bool AAsStored>
void column_update(int64_t M, int64_t N, int64_t K, nopack_cx alpha, const float* a, int64_t lda,
                   const float* b, int64_t ldb, l3::op_code opb, const float* beta, float* c,
                   int64_t ldc) {
  const beta_kind bk = kind_of(beta);
  const nopack_cx bt{beta[0], beta[1]};
  const bool bconj = opb == l3::op_c;
  const f32x4 bre = simd::broadcast<f32x4>(bt.re), bim = simd::broadcast<f32x4>(bt.im);
  auto a_ptr = [&](int64_t i, int64_t k) { return a + 2 * (AAsStored ? i + k * lda : k + i * lda); };
  auto a_pair = [&](int64_t i, int64_t k) {
    if constexpr (AAsStored) return simd::loadu<f32x4>(a_ptr(i, k));
    else return simd::load_c2(a_ptr(i, k), a_ptr(i + 1, k));
  };
  auto s_of = [&](int64_t k, int64_t j) {
    const float* p = b + 2 * (opb == l3::op_n ? k + j * ldb : j + k * ldb);
    return prod(load(p, bconj), alpha);
  };
  if (M <= 0) return;
  for (int64_t j = 0; j < N; ++j) {
    float* col = c + 2 * j * ldc;
    if (bk != beta_kind::one) {
      int64_t i = 0;
      for (; i + 2 <= M; i += 2) {
        const f32x4 v = bk == beta_kind::zero ? simd::zero<f32x4>()
                                              : vprod(simd::loadu<f32x4>(col + 2 * i), bre, bim);
        simd::storeu(col + 2 * i, v);
      }
      if (i < M)
        store(col + 2 * i,
              bk == beta_kind::zero ? nopack_cx{0.0f, 0.0f} : prod(load(col + 2 * i, false), bt));
    }
    const bool lead = AAsStored && lead_of(col, M, 2) == 1;
    for (int64_t k0 = 0; k0 < K; k0 += 8) {
      const int len = static_cast<int>(K - k0 < 8 ? K - k0 : 8);
      nopack_cx s[8];
      f32x4 sre[8], sim[8];
      for (int t = 0; t < len; ++t) {
        s[t] = s_of(k0 + t, j);
        sre[t] = simd::broadcast<f32x4>(s[t].re), sim[t] = simd::broadcast<f32x4>(s[t].im);
      }
      int64_t i = 0;
      if (lead && len == 8) {
        // Row 0 alone: the first four terms onto c, the last four summed apart.
        nopack_cx v = load(col, false), hi = prod(load(a_ptr(0, k0 + 4), false), s[4]);
        for (int t = 0; t < 4; ++t) v = add(v, prod(load(a_ptr(0, k0 + t), false), s[t]));
        for (int t = 5; t < 8; ++t) hi = add(hi, prod(load(a_ptr(0, k0 + t), false), s[t]));
        store(col, add(v, hi));
        i = 1;
      }
      for (; i + 2 <= M; i += 2) {
        f32x4 v = simd::loadu<f32x4>(col + 2 * i);
        for (int t = 0; t < len; ++t) v = simd::add(v, vprod(a_pair(i, k0 + t), sre[t], sim[t]));
        simd::storeu(col + 2 * i, v);
      }
      if (i < M) {
        nopack_cx v = load(col + 2 * i, false);
        for (int t = 0; t < len; ++t) v = add(v, prod(load(a_ptr(i, k0 + t), false), s[t]));
        store(col + 2 * i, v);
      }
    }
  }
}

// The totals of the dot products of rows r0 and r1 (or r0 alone, Two
// false) with column j of op(B) over K terms, steps of L (4 for a row
// pair, 8 for the last row), lead h as found by lead_of.
template <int64_t L, bool Two, class XAt, class YAt, class Term>
QVN_SIMD_INLINE void dot_totals(int64_t K, int h, XAt x_at, YAt y_at, Term term, nopack_cx* tot) {
  constexpr int R = Two ? 2 : 1;
  if (h == element_by_element) {
    for (int r = 0; r < R; ++r) {
      nopack_cx t{0.0f, 0.0f};
      for (int64_t k = 0; k < K; ++k) t = add(t, term(r, k));
      tot[r] = t;
    }
    return;
  }
  f32x4 acc[R];
  for (int r = 0; r < R; ++r) acc[r] = simd::zero<f32x4>();
  int64_t k = 0;
  if (h == 1) {
    // k = 0 into the low sum alone (the high lanes add +0 to +0).
    const f32x4 y = y_at(0, true);
    for (int r = 0; r < R; ++r) acc[r] = simd::add(acc[r], vprod2(x_at(r, 0, true), y));
    k = 1;
  }
  const int64_t e = K - (K - h) % L;
  for (; k < e; k += 2) {
    const f32x4 y = y_at(k, false);
    for (int r = 0; r < R; ++r) acc[r] = simd::add(acc[r], vprod2(x_at(r, k, false), y));
  }
  for (int r = 0; r < R; ++r) tot[r] = fold(acc[r]);
  if (L == 8 && K - k >= 2) {
    for (int r = 0; r < R; ++r) {
      alignas(16) float t[4] = {tot[r].re, tot[r].im, 0.0f, 0.0f};
      acc[r] = simd::load<f32x4>(t);
    }
    for (; k + 2 <= K; k += 2) {
      const f32x4 y = y_at(k, false);
      for (int r = 0; r < R; ++r) acc[r] = simd::add(acc[r], vprod2(x_at(r, k, false), y));
    }
    for (int r = 0; r < R; ++r) tot[r] = fold(acc[r]);
  }
  for (; k < K; ++k)
    for (int r = 0; r < R; ++r) tot[r] = add(tot[r], term(r, k));
}

void dot_products(int64_t M, int64_t N, int64_t K, nopack_cx alpha, const float* a, int64_t lda,
                  bool aconj, const float* b, int64_t ldb, l3::op_code opb, const float* beta,
                  float* c, int64_t ldc) {
  const bool zero = kind_of(beta) == beta_kind::zero;
  const nopack_cx bt{beta[0], beta[1]};
  const bool bn = opb == l3::op_n, bconj = opb == l3::op_c;
  for (int64_t j = 0; j < N; ++j) {
    const float* bcol = b + 2 * j * ldb;  // B(., j) for op N
    const float* brow = b + 2 * j;        // B(j, .) for op T and C
    auto write = [&](int64_t r, nopack_cx tot) {
      float* p = c + 2 * (r + j * ldc);
      const nopack_cx v = prod(tot, alpha);
      store(p, zero ? v : add(prod(load(p, false), bt), v));
    };
    // (op(B)(k, j), op(B)(k + 1, j)), or the first alone.
    auto y_at = [&](int64_t k, bool one) {
      f32x4 y;
      if (one) y = simd::load_c1(bn ? bcol + 2 * k : brow + 2 * k * ldb);
      else if (bn) y = simd::loadu<f32x4>(bcol + 2 * k);
      else y = simd::load_c2(brow + 2 * k * ldb, brow + 2 * (k + 1) * ldb);
      return bconj ? simd::flip_im(y) : y;
    };
    auto y_one = [&](int64_t k) { return bn ? load(bcol + 2 * k, false) : load(brow + 2 * k * ldb, bconj); };
    int64_t i = 0;
    const int hb4 = bn ? lead_of(bcol, K, 4) : 0;
    for (; i + 2 <= M; i += 2) {
      const float* a0 = a + 2 * i * lda;
      const float* a1 = a0 + 2 * lda;
      auto x_at = [&](int r, int64_t k, bool one) {
        const float* p = (r == 0 ? a0 : a1) + 2 * k;
        const f32x4 x = one ? simd::load_c1(p) : simd::loadu<f32x4>(p);
        return aconj ? simd::flip_im(x) : x;
      };
      auto term = [&](int r, int64_t k) { return prod(load((r == 0 ? a0 : a1) + 2 * k, aconj), y_one(k)); };
      const int h = bn ? hb4 : lead_of(a1, K, 4);
      nopack_cx tot[2];
      dot_totals<4, true>(K, h, x_at, y_at, term, tot);
      write(i, tot[0]), write(i + 1, tot[1]);
    }
    if (i < M) {
      const float* a0 = a + 2 * i * lda;
      auto x_at = [&](int, int64_t k, bool one) {
        const f32x4 x = one ? simd::load_c1(a0 + 2 * k) : simd::loadu<f32x4>(a0 + 2 * k);
        return aconj ? simd::flip_im(x) : x;
      };
      auto term = [&](int, int64_t k) { return prod(load(a0 + 2 * k, aconj), y_one(k)); };
      nopack_cx tot[1];
      dot_totals<8, false>(K, lead_of(bn ? bcol : a0, K, 8), x_at, y_at, term, tot);
      write(i, tot[0]);
    }
  }
}

}  // namespace
}  // namespace cgemm_nopack_impl

void cgemm_nopack_mc(QVN_GEMM_PARAMS(float)) {
  using namespace cgemm_nopack_impl;
  const l3::op_code oa = l3::op_of(transa, true), ob = l3::op_of(transb, true);
  const int64_t M = *m, N = *n, K = *k;
  if (N <= 0) return;
  const nopack_cx al{alpha[0], alpha[1]};
  if (oa == l3::op_n)
    column_update<true>(M, N, K, al, a, *lda, b, *ldb, ob, beta, c, *ldc);
  else if (oa == l3::op_t && ob == l3::op_c)
    column_update<false>(M, N, K, al, a, *lda, b, *ldb, ob, beta, c, *ldc);
  else
    dot_products(M, N, K, al, a, *lda, oa == l3::op_c, b, *ldb, ob, beta, c, *ldc);
}

QVN_TARGET_NS_END
