// The complex rotation kernels, one template per arithmetic form; each
// target file instantiates the walk of its own target. Only for files
// compiled for a CPU target (everything lands in qvn::<target>).
//
// With x = (xr, xi), y = (yr, yi), s = (sr, si): u = conj(s)*x and v = s*y,
// then y' = c*y - u and x' = c*x + v per component. The forms fix which
// products are fused:
//   U  nothing fused;
//   A  the products with sr fused, those with si rounded on their own, and
//      c*y, c*x fused into the last step;
//   B  the products with the vector element's real part fused, those with
//      its imaginary part rounded, c*y, c*x fused into the last step.
// The masked passes of the 512-bit kernels form c*y as the complex product
// with (c, 0) (so an infinite or NaN part spreads to the other part) and
// finish with a separate add or subtract.
#pragma once

#include <cstdint>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace crot_k {

enum class form { U, A, B, peel512, tail512, masked_tkr };

struct coef {
  float c, sr, si;
};

// ---- one element at a time ----------------------------------------------------------
// A product the compiler must keep as it is. On FMA targets the vectorizer
// would otherwise merge the element-wise products and sums of form U into
// fused add-subtract instructions, whatever the contraction setting says.
QVN_SIMD_INLINE float kept(float v) {
  asm("" : "+x"(v));
  return v;
}

QVN_SIMD_INLINE void elem_u(const coef& k, float* x, float* y) {
  const float xr = x[0], xi = x[1], yr = y[0], yi = y[1];
  const float ur = kept(k.sr * xr) + kept(k.si * xi), ui = kept(k.sr * xi) - kept(k.si * xr);
  const float vr = kept(k.sr * yr) - kept(k.si * yi), vi = kept(k.sr * yi) + kept(k.si * yr);
  y[0] = kept(k.c * yr) - ur;
  y[1] = kept(k.c * yi) - ui;
  x[0] = kept(k.c * xr) + vr;
  x[1] = kept(k.c * xi) + vi;
}

#if defined(__FMA__)
QVN_SIMD_INLINE void elem_a(const coef& k, float* x, float* y) {
  const float xr = x[0], xi = x[1], yr = y[0], yi = y[1];
  const float ur = simd::sfma(k.sr, xr, k.si * xi), ui = simd::sfms(k.sr, xi, k.si * xr);
  const float vr = simd::sfms(k.sr, yr, k.si * yi), vi = simd::sfma(k.sr, yi, k.si * yr);
  y[0] = simd::sfms(k.c, yr, ur);
  y[1] = simd::sfms(k.c, yi, ui);
  x[0] = simd::sfma(k.c, xr, vr);
  x[1] = simd::sfma(k.c, xi, vi);
}
#endif

// ---- vectors of interleaved complex elements ----------------------------------------------
template <class V>
struct vcoef {
  V c, sr;
  V m_si_si;  // (-si, si)
  V si_m_si;  // (si, -si)
  V sr_m_si, si_sr, sr_si, m_si_sr;
  V c_0, m0_c, m0_0;  // (c, 0), (-0, c), (-0, 0)
  explicit vcoef(const coef& k)
      : c(simd::broadcast<V>(k.c)),
        sr(simd::broadcast<V>(k.sr)),
        m_si_si(simd::broadcast_pair<V>(-k.si, k.si)),
        si_m_si(simd::broadcast_pair<V>(k.si, -k.si)),
        sr_m_si(simd::broadcast_pair<V>(k.sr, -k.si)),
        si_sr(simd::broadcast_pair<V>(k.si, k.sr)),
        sr_si(simd::broadcast_pair<V>(k.sr, k.si)),
        m_si_sr(simd::broadcast_pair<V>(-k.si, k.sr)),
        c_0(simd::broadcast_pair<V>(k.c, 0.0f)),
        m0_c(simd::broadcast_pair<V>(-0.0f, k.c)),
        m0_0(simd::broadcast_pair<V>(-0.0f, 0.0f)) {}
};

template <form F, class V>
QVN_SIMD_INLINE void apply(const vcoef<V>& k, V X, V Y, V& nx, V& ny) {
  using namespace simd;
  if constexpr (F == form::U || F == form::masked_tkr) {
    // u = (sr*xr + si*xi, sr*xi - si*xr), v = (sr*yr - si*yi, sr*yi + si*yr)
    const V u = sub(mul(k.sr, X), mul(k.m_si_si, swap_pairs(X)));
    const V v = add(mul(k.sr, Y), mul(k.m_si_si, swap_pairs(Y)));
    if constexpr (F == form::U) {
      ny = sub(mul(k.c, Y), u);
      nx = add(mul(k.c, X), v);
    } else {
      const V py = add(mul(dup_even(Y), k.c_0), mul(dup_odd(Y), k.m0_c));
      const V px = add(mul(dup_even(X), k.c_0), mul(dup_odd(X), k.m0_c));
      ny = sub(py, u);
      nx = add(px, v);
    }
  } else {
#if defined(__FMA__)
    V u, v;
    if constexpr (F == form::A || F == form::tail512) {
      u = fma(k.sr, X, mul(k.si_m_si, swap_pairs(X)));
      v = fma(k.sr, Y, mul(k.m_si_si, swap_pairs(Y)));
    } else {
      u = fma(dup_even(X), k.sr_m_si, mul(dup_odd(X), k.si_sr));
      v = fma(dup_even(Y), k.sr_si, mul(dup_odd(Y), k.m_si_sr));
    }
    if constexpr (F == form::A || F == form::B) {
      ny = fms(k.c, Y, u);
      nx = fma(k.c, X, v);
    } else if constexpr (F == form::peel512) {
      const V py = fma(dup_even(Y), k.c_0, mul(dup_odd(Y), k.m0_c));
      const V px = fma(dup_even(X), k.c_0, mul(dup_odd(X), k.m0_c));
      ny = sub(py, u);
      nx = add(px, v);
    } else {
      const V py = fma(Y, k.c, mul(swap_pairs(Y), k.m0_0));
      const V px = fma(X, k.c, mul(swap_pairs(X), k.m0_0));
      ny = sub(py, u);
      nx = add(px, v);
    }
#endif
  }
}

// One full vector per array from element i on.
template <form F, class V>
QVN_SIMD_INLINE void full(const vcoef<V>& k, float* x, float* y, int64_t i) {
  V nx, ny;
  apply<F>(k, simd::loadu<V>(x + 2 * i), simd::loadu<V>(y + 2 * i), nx, ny);
  simd::storeu(x + 2 * i, nx);
  simd::storeu(y + 2 * i, ny);
}

// cnt (< one vector) elements from element i on, through partial moves.
template <form F, class V>
QVN_SIMD_INLINE void part(const vcoef<V>& k, float* x, float* y, int64_t i, int64_t cnt) {
  V nx, ny;
  apply<F>(k, simd::load_partial<V>(x + 2 * i, 2 * cnt), simd::load_partial<V>(y + 2 * i, 2 * cnt),
           nx, ny);
  simd::store_partial(x + 2 * i, nx, 2 * cnt);
  simd::store_partial(y + 2 * i, ny, 2 * cnt);
}

// The element-by-element walk of any stride; a negative increment starts
// at the far end, a zero one reuses its element.
template <class Elem>
QVN_SIMD_INLINE void walk(Elem elem, const coef& k, int64_t n, float* x, int64_t incx, float* y,
                          int64_t incy) {
  int64_t ix = incx >= 0 ? 0 : (1 - n) * incx, iy = incy >= 0 ? 0 : (1 - n) * incy;
  for (int64_t i = 0; i < n; ++i, ix += incx, iy += incy) elem(k, x + 2 * ix, y + 2 * iy);
}

inline int64_t addr_mod(const float* p, int64_t m) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(m));
}

}  // namespace crot_k
QVN_TARGET_NS_END

// The kernel's signature: (n, cx, incx, cy, incy, c, s) by address.
#define QVN_CROT_KERNEL(name)                                                             \
  void name(const int64_t* n_, float* x, const int64_t* incx_, float* y,                  \
            const int64_t* incy_, const float* c_, const float* s_)
