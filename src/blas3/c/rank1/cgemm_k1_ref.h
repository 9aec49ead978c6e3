// Scalar reference programs of the single-complex rank-1 (K = 1) members:
// one per rounding form of the complex product, performing element by
// element the roundings the vector members must reproduce bit for bit.
// Baseline code (namespace qvn::ref) for the tests.
//
//   sep_neg  re = fl(fl(u.re*v.re) + fl(u.im*(-v.im)))   the SSE2 members
//            im = fl(fl(u.re*v.im) + fl(u.im*v.re))
//   sep      re = fl(fl(u.re*v.re) - fl(u.im*v.im))      add-subtract members
//            im = fl(fl(u.re*v.im) + fl(u.im*v.re))
//   fused    re = fma(u.re, v.re, -fl(u.im*v.im))         u is the first operand:
//            im = fma(u.re, v.im,  fl(u.im*v.re))         u o v != v o u in im
//
// (sep_neg and sep agree under round-to-nearest and differ in the directed
// modes.) A row step's form bits say which operand comes first where the
// order matters: the column factor or x' in the product, beta or C in the
// beta term, the product or C in the beta-one sum. The first operand of a
// sum is the NaN that survives when both terms are NaN.
//
// Per element, with t_j = y'_j * alpha (y'_j first), p = t_j * x'_i:
//   alpha != 0, beta == 0   p                    C not read
//   alpha != 0, beta == 1   C + p  (or p + C)
//   alpha != 0, other beta  q + p, q = C * beta (or beta * C)
//   alpha == 0, beta == 0   +0.0, C not read
//   alpha == 0, beta == 1   C untouched
//   alpha == 0, other beta  q
// Tests of alpha and beta are ordered IEEE equalities on both parts: -0.0
// is zero, a NaN part makes a scalar neither zero nor one.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qvn {
namespace ref {

enum class cprod_form { sep_neg, sep, fused };

// Form bits of a row step (the same meaning as the members' k1c bits).
enum : int { k1c_scalar_first = 1, k1c_beta_first = 2, k1c_product_first = 4 };

enum class k1c_case { store, update, general, scale };

struct cf {
  float re, im;
};

inline cf cprod(cprod_form f, cf u, cf v) {
  switch (f) {
    case cprod_form::sep_neg: {
      // The negated operand is kept opaque: the compiler would otherwise
      // turn a + b*(-c) into a - b*c, which rounds apart in the directed
      // modes.
      float nv = -v.im;
      __asm__("" : "+x"(nv));
      return {u.re * v.re + u.im * nv, u.re * v.im + u.im * v.re};
    }
    case cprod_form::sep:
      return {u.re * v.re - u.im * v.im, u.re * v.im + u.im * v.re};
    default: {
      const float rr = u.im * v.im, ri = u.im * v.re;
      return {std::fma(u.re, v.re, -rr), std::fma(u.re, v.im, ri)};
    }
  }
}

// a + b as the processor adds: a NaN first operand is the result (quieted),
// else a NaN second one.
inline float add_first(float a, float b) {
  auto quiet = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u |= 0x00400000u;
    std::memcpy(&v, &u, 4);
    return v;
  };
  if (std::isnan(a)) return quiet(a);
  if (std::isnan(b)) return quiet(b);
  return a + b;
}
inline cf cadd_first(cf a, cf b) { return {add_first(a.re, b.re), add_first(a.im, b.im)}; }

inline bool c_is_zero(const float* s) { return s[0] == 0 && s[1] == 0; }
inline bool c_is_one(const float* s) { return s[0] == 1 && s[1] == 0; }

// form_of(row i, m, case, x strided, address of C(0, j)) gives the form bits
// of the row step that computes row i of that column.
template <class FormOf>
void cgemm_k1_ref(cprod_form f, FormOf form_of, bool conj_x, bool conj_y, int64_t m, int64_t n,
                  const float* alpha, const float* x, int64_t incx, const float* y, int64_t incy,
                  const float* beta, float* c, int64_t ldc) {
  if (m <= 0 || n <= 0) return;
  const cf b{beta[0], beta[1]};
  if (c_is_zero(alpha)) {
    if (c_is_one(beta)) return;
    for (int64_t j = 0; j < n; ++j) {
      float* cj = c + 2 * j * ldc;
      for (int64_t i = 0; i < m; ++i) {
        cf r{0.0f, 0.0f};
        if (!c_is_zero(beta)) {
          const cf old{cj[2 * i], cj[2 * i + 1]};
          r = (form_of(i, m, k1c_case::scale, false, cj) & k1c_beta_first) ? cprod(f, b, old)
                                                                              : cprod(f, old, b);
        }
        cj[2 * i] = r.re;
        cj[2 * i + 1] = r.im;
      }
    }
    return;
  }
  const k1c_case k = c_is_zero(beta)  ? k1c_case::store
                     : c_is_one(beta) ? k1c_case::update
                                      : k1c_case::general;
  const cf a{alpha[0], alpha[1]};
  for (int64_t j = 0; j < n; ++j) {
    cf yj{y[2 * j * incy], y[2 * j * incy + 1]};
    if (conj_y) yj.im = -yj.im;
    const cf t = cprod(f, yj, a);
    float* cj = c + 2 * j * ldc;
    for (int64_t i = 0; i < m; ++i) {
      const int fb = form_of(i, m, k, incx != 1, cj);
      cf xi{x[2 * i * incx], x[2 * i * incx + 1]};
      if (conj_x) xi.im = -xi.im;
      const cf p = (fb & k1c_scalar_first) ? cprod(f, t, xi) : cprod(f, xi, t);
      cf r = p;
      if (k != k1c_case::store) {
        const cf old{cj[2 * i], cj[2 * i + 1]};
        if (k == k1c_case::update) {
          r = (fb & k1c_product_first) ? cadd_first(p, old) : cadd_first(old, p);
        } else {
          const cf q = (fb & k1c_beta_first) ? cprod(f, b, old) : cprod(f, old, b);
          r = cadd_first(q, p);
        }
      }
      cj[2 * i] = r.re;
      cj[2 * i + 1] = r.im;
    }
  }
}

}  // namespace ref
}  // namespace qvn
