// The small-matrix complex Cholesky kernel family: one template, instantiated
// by each CPU target with its arithmetic policy.
//
// All arithmetic is scalar single precision, one real number at a time; the
// targets differ only in how each term of a sum is rounded (the sum kinds
// below, chosen per sum by the policy), how the product by the reciprocal is
// formed and how the square root and reciprocal are taken. Every sum runs
// over ascending k from the stored value, so a target's results are fixed to
// the bit.
// Orders 1 to 5 run the short form: pivot by pivot, the diagonal and then the
// entries of its row (upper) or column (lower), each summed just before it is
// scaled. Orders from 6 run the loops: U row by row, L column by column; the
// next pivot value is summed once its entries are final. The baseline loops
// carry with each pivot value a sum that is +0 while every entry is finite
// and NaN otherwise; it becomes the imaginary part of the diagonal.
// Included once by each CPU target's file; everything here lands in that
// target's namespace.
#pragma once

#include <cmath>
#include <cstdint>

#include "lapack/chol/cchol.h"
#include "lapack/chol/spotrf_small_kernel.h"  // the square root and reciprocal (chol_small::root)
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace cchol_small {

// How one term conj(x)*y (or |x|**2 for a pivot value) leaves the running
// value t (or d).
//  chain:         t_re = (t_re - xr*yr) - xi*yi, t_im = (t_im + xi*yr) - xr*yi;
//                 d = (d - xr*xr) - xi*xi.
//  grouped:       p = xr*yr + xi*yi, t_re = t_re - p; q = xr*yi - xi*yr,
//                 t_im = t_im - q; d = d - (xr*xr + xi*xi).
//  fused_chain:   t_re = fma(-xi, yi, fma(-xr, yr, t_re)),
//                 t_im = fma(-xr, yi, fma(xi, yr, t_im));
//                 d = fma(-xi, xi, fma(-xr, xr, d)).
//  fused_grouped: p = fma(xi, yi, xr*yr), t_re = t_re - p;
//                 q = fma(xi, yr, -(xr*yi)), t_im = t_im + q;
//                 d = d - fma(xr, xr, xi*xi).
enum class sum_kind { chain, grouped, fused_chain, fused_grouped };

// How an entry t is multiplied by r = (rho, -0).
//  plain:       re = t_re*rho - t_im*(-0), im = t_im*rho + t_re*(-0).
//  fused_short: re = fma(t_re, rho, -(t_im*(-0))), im = fma(t_im, rho, t_re*(-0)).
//  fused_loop:  re = fma(t_re, rho, -(t_im*(-0))), im = fma(t_re, -0, t_im*rho).
enum class scale_kind { plain, fused_short, fused_loop };

struct policy {
  sum_kind short_t, short_d;           // orders 1 to 5: entries, pivot values
  sum_kind upper_t, lower_t, loop_d;   // orders from 6
  scale_kind short_scale, loop_scale;
  bool carry_imag;  // loops: the diagonal's imaginary part is the carried sum
  bool tkr;         // square root and reciprocal from the 28-bit sequences
};

// The two arithmetic families. Baseline (def, mc, mc3, avx): never fused;
// chained terms in the short form, grouped ones in the loops, which carry
// the diagonal's imaginary sum. Fused (avx2, avx512, avx512_tkr): chained
// fused steps in the short form and the lower loop, fused pairs in the upper
// loop and the loops' pivot values.
constexpr policy baseline() {
  return {sum_kind::chain,   sum_kind::chain,   sum_kind::grouped, sum_kind::grouped,
          sum_kind::grouped, scale_kind::plain, scale_kind::plain, true,
          false};
}
constexpr policy fused(bool tkr) {
  return {sum_kind::fused_chain,   sum_kind::fused_chain,    sum_kind::fused_grouped,
          sum_kind::fused_chain,   sum_kind::fused_grouped,  scale_kind::fused_short,
          scale_kind::fused_loop,  false,                    tkr};
}

inline void term(sum_kind k, float& tr, float& ti, float xr, float xi, float yr, float yi) {
  switch (k) {
    case sum_kind::chain: {
      const float a = xr * yr, b = xi * yi, c = xi * yr, e = xr * yi;
      tr = (tr - a) - b;
      ti = (ti + c) - e;
      return;
    }
    case sum_kind::grouped: {
      const float a = xr * yr, b = xi * yi, c = xr * yi, e = xi * yr;
      const float p = a + b, q = c - e;
      tr = tr - p;
      ti = ti - q;
      return;
    }
    case sum_kind::fused_chain:
      tr = std::fma(-xi, yi, std::fma(-xr, yr, tr));
      ti = std::fma(-xr, yi, std::fma(xi, yr, ti));
      return;
    case sum_kind::fused_grouped: {
      const float p = std::fma(xi, yi, xr * yr), q = std::fma(xi, yr, -(xr * yi));
      tr = tr - p;
      ti = ti + q;
      return;
    }
  }
}

inline float pivot_term(sum_kind k, float d, float xr, float xi) {
  switch (k) {
    case sum_kind::chain: {
      const float a = xr * xr, b = xi * xi;
      return (d - a) - b;
    }
    case sum_kind::grouped: {
      const float a = xr * xr, b = xi * xi;
      return d - (a + b);
    }
    case sum_kind::fused_chain:
      return std::fma(-xi, xi, std::fma(-xr, xr, d));
    case sum_kind::fused_grouped:
      return d - std::fma(xr, xr, xi * xi);
  }
  return d;
}

inline void scale(scale_kind k, float* e, float rho) {
  const float tr = e[0], ti = e[1], mz = -0.0f;
  switch (k) {
    case scale_kind::plain: {
      const float a = tr * rho, b = ti * mz, c = ti * rho, d = tr * mz;
      e[0] = a - b;
      e[1] = c + d;
      return;
    }
    case scale_kind::fused_short:
      e[0] = std::fma(tr, rho, -(ti * mz));
      e[1] = std::fma(ti, rho, tr * mz);
      return;
    case scale_kind::fused_loop:
      e[0] = std::fma(tr, rho, -(ti * mz));
      e[1] = std::fma(tr, mz, ti * rho);
      return;
  }
}

// The loops' lower case, rows c0 ... n - 1 of column j (0-based), the lanes
// holding whole complex rows: every entry takes its terms over k < j in
// ascending order (kind TK: grouped or fused_chain), then its scaling (kind
// SK: plain or fused_loop), each lane rounding as the scalar steps above.
template <sum_kind TK, scale_kind SK>
void lower_column(float* a, int64_t lda, int64_t j, int64_t c0, int64_t n, float rho) {
  using V = simd::native::vf;
  constexpr int64_t C = V::lanes / 2;
  auto col_of = [&](int64_t k) { return a + 2 * k * lda; };  // row c of column k at [2c]
  auto update = [&](V t, const float* y0, auto load) {
    for (int64_t k = 0; k < j; ++k) {
      const float* x = col_of(k) + 2 * j;
      const float xr = x[0], xi = x[1];
      const V y = load(y0 + 2 * k * lda);
      if constexpr (TK == sum_kind::grouped) {
        // (xr yr, xr yi) and (-xi yi, -xi yr): even a + b, odd c - e.
        const V m1 = simd::mul(y, simd::broadcast<V>(xr));
        const V m2 = simd::mul(simd::swap_pairs(y), simd::broadcast<V>(-xi));
        t = simd::sub(t, simd::addsub(m1, m2));
      } else {
        t = simd::fma(simd::broadcast_pair<V>(-xr, xi), simd::dup_even(y), t);
        t = simd::fma(simd::broadcast_pair<V>(-xi, -xr), simd::dup_odd(y), t);
      }
    }
    if constexpr (SK == scale_kind::plain) {
      const V m1 = simd::mul(t, simd::broadcast<V>(rho));
      const V m2 = simd::mul(simd::swap_pairs(t), simd::broadcast<V>(-0.0f));
      return simd::addsub(m1, m2);
    } else {
      const V q = simd::mul(simd::dup_odd(t), simd::broadcast_pair<V>(-0.0f, rho));
      return simd::fmaddsub(simd::dup_even(t), simd::broadcast_pair<V>(rho, -0.0f), q);
    }
  };
  float* out = col_of(j);
  int64_t c = c0;
  for (; c + C <= n; c += C) {
    auto full = [](const float* p) { return simd::loadu<V>(p); };
    simd::storeu(out + 2 * c, update(full(out + 2 * c), a + 2 * c, full));
  }
  if (c == n) return;
  if constexpr (C > 2) {
    const int64_t m = 2 * (n - c);
    auto part = [m](const float* p) { return simd::load_partial<V>(p, m); };
    simd::store_partial(out + 2 * c, update(part(out + 2 * c), a + 2 * c, part), m);
  } else {
    float* e = out + 2 * c;
    float tr = e[0], ti = e[1];
    for (int64_t k = 0; k < j; ++k) {
      const float *x = col_of(k) + 2 * j, *y = col_of(k) + 2 * c;
      term(TK, tr, ti, x[0], x[1], y[0], y[1]);
    }
    e[0] = tr;
    e[1] = ti;
    scale(SK, e, rho);
  }
}

template <const policy& P>
void factor(const char* uplo, const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  const bool upper = (static_cast<unsigned char>(uplo[0]) & 0xDF) == 'U';
  const int64_t n = *n_;
  if (n <= 0) {
    *info = 0;
    return;
  }
  const int64_t lda = n >= 2 ? *lda_ : 1;
  // The element of the selected triangle that pairs k <= j: U(k, j) or
  // L(j, k). x(k, j) is the conjugated factor of the terms of row/column j.
  auto at = [&](int64_t k, int64_t j) -> float* {
    return upper ? a + 2 * (k + j * lda) : a + 2 * (j + k * lda);
  };
  const bool short_form = n <= 5;
  const sum_kind tk = short_form ? P.short_t : (upper ? P.upper_t : P.lower_t);
  const sum_kind dk = short_form ? P.short_d : P.loop_d;
  const scale_kind sk = short_form ? P.short_scale : P.loop_scale;
  const bool carry = P.carry_imag && !short_form;

  for (int64_t j = 0; j < n; ++j) {
    // Pivot value from Re a(j,j) and the finished entries of column j.
    float d = at(j, j)[0], s = 0.0f;
    for (int64_t k = 0; k < j; ++k) {
      const float* x = at(k, j);
      d = pivot_term(dk, d, x[0], x[1]);
      if (carry) {
        const float z = -x[0] + x[0];
        const float w = z * x[1];
        s = s + w;
      }
    }
    float* ajj = at(j, j);
    if (!(d > 0.0f)) {
      ajj[0] = d;
      ajj[1] = carry ? s : 0.0f;
      *info = j + 1;
      return;
    }
    float l, rho;
    chol_small::root<P.tkr>(d, &l, &rho);
    ajj[0] = l;
    ajj[1] = carry ? s : 0.0f;
    if (!short_form && !upper) {
      if constexpr ((P.lower_t == sum_kind::grouped && P.loop_scale == scale_kind::plain) ||
                    (P.lower_t == sum_kind::fused_chain && P.loop_scale == scale_kind::fused_loop)) {
        lower_column<P.lower_t, P.loop_scale>(a, lda, j, j + 1, n, rho);
        continue;
      }
    }
    for (int64_t c = j + 1; c < n; ++c) {
      float* e = at(j, c);
      float tr = e[0], ti = e[1];
      for (int64_t k = 0; k < j; ++k) {
        const float *x = at(k, j), *y = at(k, c);
        term(tk, tr, ti, x[0], x[1], y[0], y[1]);
      }
      e[0] = tr;
      e[1] = ti;
      scale(sk, e, rho);
    }
  }
  *info = 0;
}

}  // namespace cchol_small

QVN_TARGET_NS_END

// Defines the target's kernel NAME with policy POL (a cchol_small::policy).
#define QVN_CPOTRF_SMALL_VARIANT(NAME, POL)                                                  \
  QVN_TARGET_NS_BEGIN                                                                        \
  namespace {                                                                                \
  constexpr cchol_small::policy k_##NAME##_policy = POL;                                     \
  }                                                                                          \
  void NAME(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info, \
            int64_t) {                                                                       \
    cchol_small::factor<k_##NAME##_policy>(uplo, n, a, lda, info);                           \
  }                                                                                          \
  QVN_TARGET_NS_END
