// The scalar reference program of the mc target's unpacked single-complex
// GEMM: every element's terms in the order the kernel fixes (column
// updates strictly in k, the lead row of a block of eight split in halves
// when C(0, j) is 8 bytes past a 16-byte boundary; dot products in two
// partial sums whose start the aligned stream decides), one complex value
// at a time. The kernel must give the same bits for every shape, op pair
// and placement.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"
#include "blas3/framework/level3.h"

namespace cmc_ref {

using namespace qvn;


struct cx {
  float re, im;
};
inline cx prod(cx x, cx y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
inline cx add(cx x, cx y) { return {x.re + y.re, x.im + y.im}; }
inline cx load(const float* p, bool conj) {
  cx v{p[0], p[1]};
  if (conj) v.im = -v.im;  // exact: the sign bit alone
  return v;
}
inline void store(float* p, cx v) { p[0] = v.re, p[1] = v.im; }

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

// Column update: op(A) as stored (N) or, for T with C, gathered along rows.
template <bool AAsStored>
inline void column_update(int64_t M, int64_t N, int64_t K, cx alpha, const float* a, int64_t lda,
                   const float* b, int64_t ldb, l3::op_code opb, const float* beta, float* c,
                   int64_t ldc) {
  const beta_kind bk = kind_of(beta);
  const cx bt{beta[0], beta[1]};
  const bool bconj = opb == l3::op_c;
  auto opa_at = [&](int64_t i, int64_t k) {
    return load(a + 2 * (AAsStored ? i + k * lda : k + i * lda), false);
  };
  auto s_of = [&](int64_t k, int64_t j) {
    const float* p = b + 2 * (opb == l3::op_n ? k + j * ldb : j + k * ldb);
    return prod(load(p, bconj), alpha);
  };
  const int64_t blocks8 = AAsStored ? K / 8 : 0;
  for (int64_t j = 0; j < N; ++j) {
    float* col = c + 2 * j * ldc;
    if (M <= 0) continue;
    for (int64_t i = 0; i < M; ++i) {
      if (bk == beta_kind::zero) store(col + 2 * i, {0.0f, 0.0f});
      else if (bk == beta_kind::general) store(col + 2 * i, prod(load(col + 2 * i, false), bt));
    }
    const bool lead = AAsStored && lead_of(col, M, 2) == 1;
    for (int64_t blk = 0; blk < blocks8; ++blk) {
      const int64_t k0 = 8 * blk;
      cx s[8];
      for (int t = 0; t < 8; ++t) s[t] = s_of(k0 + t, j);
      for (int64_t i = 0; i < M; ++i) {
        cx v = load(col + 2 * i, false);
        if (i == 0 && lead) {
          cx hi = prod(opa_at(0, k0 + 4), s[4]);
          for (int t = 5; t < 8; ++t) hi = add(hi, prod(opa_at(0, k0 + t), s[t]));
          for (int t = 0; t < 4; ++t) v = add(v, prod(opa_at(0, k0 + t), s[t]));
          v = add(v, hi);
        } else {
          for (int t = 0; t < 8; ++t) v = add(v, prod(opa_at(i, k0 + t), s[t]));
        }
        store(col + 2 * i, v);
      }
    }
    for (int64_t k = 8 * blocks8; k < K; ++k) {
      const cx s = s_of(k, j);
      for (int64_t i = 0; i < M; ++i)
        store(col + 2 * i, add(load(col + 2 * i, false), prod(opa_at(i, k), s)));
    }
  }
}

// The total of one dot product over K terms with steps of L (4 for a row
// pair, 8 for the last row), lead h as found by lead_of.
template <int64_t L, class Term>
cx dot_total(int64_t K, int h, Term term) {
  cx tot{0.0f, 0.0f};
  if (h == element_by_element) {
    for (int64_t k = 0; k < K; ++k) tot = add(tot, term(k));
    return tot;
  }
  cx lo{0.0f, 0.0f}, hi{0.0f, 0.0f};
  int64_t k = 0;
  if (h == 1) lo = add(lo, term(0)), k = 1;
  const int64_t e = K - (K - h) % L;
  for (; k < e; k += 2) lo = add(lo, term(k)), hi = add(hi, term(k + 1));
  tot = add(lo, hi);
  if (L == 8 && K - k >= 2) {
    lo = tot, hi = {0.0f, 0.0f};
    for (; k + 2 <= K; k += 2) lo = add(lo, term(k)), hi = add(hi, term(k + 1));
    tot = add(lo, hi);
  }
  for (; k < K; ++k) tot = add(tot, term(k));
  return tot;
}

inline void dot_products(int64_t M, int64_t N, int64_t K, cx alpha, const float* a, int64_t lda,
                  bool aconj, const float* b, int64_t ldb, l3::op_code opb, const float* beta,
                  float* c, int64_t ldc) {
  const bool zero = kind_of(beta) == beta_kind::zero;
  const cx bt{beta[0], beta[1]};
  const bool bn = opb == l3::op_n, bconj = opb == l3::op_c;
  for (int64_t j = 0; j < N; ++j) {
    const float* bcol = b + 2 * j * ldb;  // B(., j) for N; B(j, .) starts here too for T, C
    const float* brow = b + 2 * j;
    auto term_of = [&](int64_t r) {
      const float* acol = a + 2 * r * lda;
      return [=](int64_t k) {
        const cx x = load(acol + 2 * k, aconj);
        const cx y = bn ? load(bcol + 2 * k, false) : load(brow + 2 * k * ldb, bconj);
        return prod(x, y);
      };
    };
    auto write = [&](int64_t r, cx tot) {
      float* p = c + 2 * (r + j * ldc);
      const cx v = prod(tot, alpha);
      store(p, zero ? v : add(prod(load(p, false), bt), v));
    };
    const int hb4 = bn ? lead_of(bcol, K, 4) : 0;
    int64_t i = 0;
    for (; i + 2 <= M; i += 2) {
      const int h = bn ? hb4 : lead_of(a + 2 * (i + 1) * lda, K, 4);
      const cx t0 = dot_total<4>(K, h, term_of(i));
      const cx t1 = dot_total<4>(K, h, term_of(i + 1));
      write(i, t0), write(i + 1, t1);
    }
    if (i < M) {
      const int h = lead_of(bn ? bcol : a + 2 * i * lda, K, 8);
      write(i, dot_total<8>(K, h, term_of(i)));
    }
  }
}

inline void cgemm_nopack_mc_ref(QVN_GEMM_PARAMS(float)) {
  const l3::op_code oa = l3::op_of(transa, true), ob = l3::op_of(transb, true);
  const int64_t M = *m, N = *n, K = *k;
  if (N <= 0) return;
  const cx al{alpha[0], alpha[1]};
  if (oa == l3::op_n)
    column_update<true>(M, N, K, al, a, *lda, b, *ldb, ob, beta, c, *ldc);
  else if (oa == l3::op_t && ob == l3::op_c)
    column_update<false>(M, N, K, al, a, *lda, b, *ldb, ob, beta, c, *ldc);
  else
    dot_products(M, N, K, al, a, *lda, oa == l3::op_c, b, *ldb, ob, beta, c, *ldc);
}

}  // namespace cmc_ref
