// Scalar reference programs of the small-matrix complex Cholesky kernels,
// one per arithmetic form, each written term by term from the kernels'
// arithmetic rules:
//   baseline (def, mc, mc3, avx): never fused; orders 1 to 5 chain every
//     product into the running value, orders from 6 group each term's two
//     products first and carry the diagonal's imaginary sum;
//   fused (avx2, avx512): loops with the fused rules (lower entries as four
//     fused steps, upper entries and pivot values as one fused pair per
//     term), orders 1 to 5 as four (two) fused steps per term;
//   fused_tkr (avx512_tkr): fused, with the software square root and quotient
//     built on the 28-bit seeds (taken as the correctly rounded values).
#pragma once

#include <cmath>
#include <cstdint>

namespace chol_cplx_ref {

enum class form { baseline, fused, fused_tkr };

// Software reciprocal 1/l: mantissas in [1, 2) and exponents, the seed
// 1/m_b, one fused correction, scaled by the exponent difference.
inline float tkr_reciprocal(float l) {
  if (std::isinf(l)) return 0.0f;  // exponent +inf: the scaling gives zero
  int eb;
  const float mb = 2.0f * std::frexp(l, &eb);  // l = mb * 2^(eb - 1)
  const float w = 1.0f / mb;
  const float q0 = 1.0f * w;
  const float eps = std::fma(-q0, mb, 1.0f);
  const float q1 = std::fma(w, eps, q0);
  return std::ldexp(q1, -(eb - 1));
}

// Software square root of x > 0: small values scaled by 2^50, the seed
// 1/sqrt(x'), one fused correction, scaled back; +1 and +inf returned as is.
inline float tkr_sqrt(float x) {
  if (x == 1.0f || std::isinf(x)) return x;
  const bool small = x < 0.5f;
  const float xs = small ? std::ldexp(x, 50) : x;
  const float g = static_cast<float>(1.0 / std::sqrt(static_cast<double>(xs)));
  const float z0 = xs * g;
  const float h = g * 0.5f;
  const float eps = std::fma(-z0, z0, xs);
  float z1 = std::fma(eps, h, z0);
  if (small) z1 = std::ldexp(z1, -25);
  return z1;
}

// Factors the selected triangle of the n-by-n matrix a (interleaved pairs,
// leading dimension lda) in place; returns INFO.
inline int64_t factor(form f, bool upper, int64_t n, float* a, int64_t lda) {
  if (n <= 0) return 0;
  const bool fused = f != form::baseline, loop = n >= 6;
  // e(k, j), k <= j: U(k, j) or L(j, k).
  auto e = [&](int64_t k, int64_t j) { return upper ? a + 2 * (k + j * lda) : a + 2 * (j + k * lda); };
  for (int64_t j = 0; j < n; ++j) {
    float d = e(j, j)[0], s = 0.0f;
    for (int64_t k = 0; k < j; ++k) {
      const float xr = e(k, j)[0], xi = e(k, j)[1];
      if (!fused && !loop) {
        d = d - xr * xr;
        d = d - xi * xi;
      } else if (!fused) {
        const float sq = xr * xr + xi * xi;
        d = d - sq;
        const float z = (-xr) + xr;
        s = s + z * xi;
      } else if (loop) {
        d = d - std::fma(xr, xr, xi * xi);
      } else {
        d = std::fma(-xr, xr, d);
        d = std::fma(-xi, xi, d);
      }
    }
    const float im_at_diag = (!fused && loop) ? s : 0.0f;
    if (!(d > 0.0f)) {
      e(j, j)[0] = d;
      e(j, j)[1] = im_at_diag;
      return j + 1;
    }
    const float l = f == form::fused_tkr ? tkr_sqrt(d) : std::sqrt(d);
    const float rho = f == form::fused_tkr ? tkr_reciprocal(l) : 1.0f / l;
    e(j, j)[0] = l;
    e(j, j)[1] = im_at_diag;
    for (int64_t c = j + 1; c < n; ++c) {
      float tr = e(j, c)[0], ti = e(j, c)[1];
      for (int64_t k = 0; k < j; ++k) {
        const float xr = e(k, j)[0], xi = e(k, j)[1], yr = e(k, c)[0], yi = e(k, c)[1];
        if (!fused && !loop) {
          tr = tr - xr * yr;
          tr = tr - xi * yi;
          ti = ti + xi * yr;
          ti = ti - xr * yi;
        } else if (!fused) {
          const float p = xr * yr + xi * yi, q = xr * yi - xi * yr;
          tr = tr - p;
          ti = ti - q;
        } else if (loop && upper) {
          const float p = std::fma(xi, yi, xr * yr), q = std::fma(xi, yr, -(xr * yi));
          tr = tr - p;
          ti = ti + q;
        } else {  // lower loop, and both short forms
          tr = std::fma(-xr, yr, tr);
          tr = std::fma(-xi, yi, tr);
          ti = std::fma(xi, yr, ti);
          ti = std::fma(-xr, yi, ti);
        }
      }
      const float mz = -0.0f;
      if (!fused) {
        e(j, c)[0] = tr * rho - ti * mz;
        e(j, c)[1] = ti * rho + tr * mz;
      } else if (loop) {
        e(j, c)[0] = std::fma(tr, rho, -(ti * mz));
        e(j, c)[1] = std::fma(tr, mz, ti * rho);
      } else {
        e(j, c)[0] = std::fma(tr, rho, -(ti * mz));
        e(j, c)[1] = std::fma(ti, rho, tr * mz);
      }
    }
  }
  return 0;
}

}  // namespace chol_cplx_ref
