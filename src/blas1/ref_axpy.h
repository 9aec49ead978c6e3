// Scalar reference programs of the AXPY family (real, single complex, double
// complex): the exact per-element sequence of roundings of every arithmetic
// form the members use. The vector members perform the same per-lane
// sequence, and their scalar paths (strided walks, peels, tails) call these
// element functions directly.
//
// This header has no namespace of its own: baseline code includes it through
// ref_l1b.h (namespace qvn::ref), a target file includes it between
// QVN_TARGET_NS_BEGIN/END so that its instances stay private to that target.
// <cmath> and <cstdint> must be included before the namespace is opened, and
// the layer's ld/st (element moves at any address) and blas_start be visible.
// Vectors need only be byte-addressable: a vector whose address is not a
// multiple of its element size takes the element-by-element paths.
#pragma once

// ---- real AXPY -------------------------------------------------------------------
enum class axpy_form { fused, separate };

template <axpy_form F, class T>
inline T axpy_elem(T a, T x, T y) {
  if constexpr (F == axpy_form::fused)
    return std::fma(a, x, y);
  else
    return y + a * x;
}

// Element-by-element update in walk order; with incy = 0 every update is
// rounded into y[0] before the next one.
template <axpy_form F, class T>
void ref_axpy_walk(int64_t n, T a, const T* x, int64_t incx, T* y, int64_t incy) {
  int64_t ix = blas_start(n, incx), iy = blas_start(n, incy);
  for (int64_t i = 0; i < n; ++i, ix += incx, iy += incy) st(y + iy, axpy_elem<F>(a, ld(x + ix), ld(y + iy)));
}

// incy = 0 with two running sums over the pairs of the walk (even positions
// onto y[0], odd positions onto zero), joined before a last odd element.
template <class T>
void ref_axpy_y0_pairs(int64_t n, T a, const T* x, int64_t incx, T* y) {
  int64_t ix = blas_start(n, incx);
  T se = ld(y), so = T(0);
  for (int64_t k = 0; k < n / 2; ++k) {
    se = se + a * ld(x + ix);
    ix += incx;
    so = so + a * ld(x + ix);
    ix += incx;
  }
  T h = se + so;
  if (n & 1) h = h + a * ld(x + ix);
  st(y, h);
}

// incy = 0 by the fixed tree of four 4-lane accumulators over blocks of 16,
// then one 4-lane accumulator over groups of 4, then single elements.
template <class T>
void ref_axpy_y0_tree4(int64_t n, T a, const T* x, int64_t incx, T* y) {
  int64_t ix = blas_start(n, incx), i = 0;
  T h = ld(y);
  if (n >= 16) {
    T acc[4][4] = {};
    acc[0][0] = h;
    for (; i + 16 <= n; i += 16)
      for (int b = 0; b < 4; ++b)
        for (int l = 0; l < 4; ++l, ix += incx) acc[b][l] = acc[b][l] + a * ld(x + ix);
    T s[4];
    for (int l = 0; l < 4; ++l) s[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
    h = (s[0] + s[2]) + (s[1] + s[3]);
  }
  if (n - i >= 4) {
    T e[4] = {h, T(0), T(0), T(0)};
    for (; i + 4 <= n; i += 4)
      for (int l = 0; l < 4; ++l, ix += incx) e[l] = e[l] + a * ld(x + ix);
    h = (e[0] + e[2]) + (e[1] + e[3]);
  }
  for (; i < n; ++i, ix += incx) h = h + a * ld(x + ix);
  st(y, h);
}

// ---- complex AXPY ----------------------------------------------------------------
// How the two products of one part reach y (x = (xr, xi), alpha = (ar, ai), nai
// the member's negation of ai: a sign flip, or 0 - ai which turns a zero of
// either sign into +0):
//   P  product first      yr + (xr*ar - xi*ai)       yi + (xi*ar + xr*ai)
//   V  direct then cross  (yr + xr*ar) + xi*nai      (yi + xi*ar) + xr*ai
//   C  cross then direct  (yr + xi*nai) + xr*ar      (yi + xr*ai) + xi*ar
//   S  scalar             yr + (xr*ar + xi*nai)      yi + (xi*ar - xr*nai)
//   F  fused              fma(xi, nai, fma(xr, ar, yr))   fma(xr, ai, fma(xi, ar, yi))
//   K  V for the real part, C for the imaginary part
enum class cpart : uint8_t { P, V, C, S, F, K };

template <class T>
struct calpha {
  T ar, ai, nai;
};

template <class T>
inline calpha<T> calpha_flip(const T* alpha) {
  return {alpha[0], alpha[1], -alpha[1]};
}
template <class T>
inline calpha<T> calpha_zero_minus(const T* alpha) {
  return {alpha[0], alpha[1], T(0) - alpha[1]};
}

template <class T>
inline T cre(cpart f, T yr, T xr, T xi, const calpha<T>& a) {
  switch (f) {
    case cpart::P: return yr + (xr * a.ar - xi * a.ai);
    case cpart::V:
    case cpart::K: return (yr + xr * a.ar) + xi * a.nai;
    case cpart::C: return (yr + xi * a.nai) + xr * a.ar;
    case cpart::S: return yr + (xr * a.ar + xi * a.nai);
    case cpart::F: break;
  }
  return std::fma(xi, a.nai, std::fma(xr, a.ar, yr));
}
template <class T>
inline T cim(cpart f, T yi, T xr, T xi, const calpha<T>& a) {
  switch (f) {
    case cpart::P: return yi + (xi * a.ar + xr * a.ai);
    case cpart::V: return (yi + xi * a.ar) + xr * a.ai;
    case cpart::C:
    case cpart::K: return (yi + xr * a.ai) + xi * a.ar;
    case cpart::S: return yi + (xi * a.ar - xr * a.nai);
    case cpart::F: break;
  }
  return std::fma(xr, a.ai, std::fma(xi, a.ar, yi));
}

// One complex element (T pairs, real part first) updated with forms re/im.
template <class T>
inline void caxpy_elem(cpart re, cpart im, const calpha<T>& a, const T* x, T* y) {
  T xr = ld(x), xi = ld(x + 1);
  T yr = cre(re, ld(y), xr, xi, a);
  T yi = cim(im, ld(y + 1), xr, xi, a);
  st(y, yr);
  st(y + 1, yi);
}

// Walk-order update with one form for every element.
template <class T>
void ref_caxpy_walk(cpart f, const calpha<T>& a, int64_t n, const T* x, int64_t incx, T* y,
                    int64_t incy) {
  int64_t ix = blas_start(n, incx), iy = blas_start(n, incy);
  for (int64_t i = 0; i < n; ++i, ix += incx, iy += incy) caxpy_elem(f, f, a, x + 2 * ix, y + 2 * iy);
}

// Forward update of elements [lo, hi) of two unit-stride vectors with the
// per-element forms chosen by form(i) -> {re, im}.
template <class T, class FormOf>
void ref_caxpy_forms(const calpha<T>& a, int64_t lo, int64_t hi, const T* x, T* y, FormOf form) {
  for (int64_t i = lo; i < hi; ++i) {
    auto f = form(i);
    caxpy_elem(f.re, f.im, a, x + 2 * i, y + 2 * i);
  }
}

struct cforms {
  cpart re, im;
};

// incy = 0 with the completed products summed in two partial sums per part:
// even walk positions onto y[0], odd ones onto zero, then joined; a last odd
// product is added at the end.
template <class T>
void ref_caxpy_y0_pairs(const calpha<T>& a, int64_t n, const T* x, int64_t incx, T* y) {
  int64_t ix = blas_start(n, incx);
  auto pr = [&](int64_t k) { return ld(x + 2 * k) * a.ar - ld(x + 2 * k + 1) * a.ai; };
  auto pi = [&](int64_t k) { return ld(x + 2 * k + 1) * a.ar + ld(x + 2 * k) * a.ai; };
  T er = ld(y), ei = ld(y + 1), orr = T(0), oi = T(0);
  if (n == 1) {
    st(y, er + pr(ix));
    st(y + 1, ei + pi(ix));
    return;
  }
  for (int64_t k = 0; k < n / 2; ++k) {
    er = er + pr(ix);
    ei = ei + pi(ix);
    ix += incx;
    orr = orr + pr(ix);
    oi = oi + pi(ix);
    ix += incx;
  }
  er = er + orr;
  ei = ei + oi;
  if (n & 1) {
    er = er + pr(ix);
    ei = ei + pi(ix);
  }
  st(y, er);
  st(y + 1, ei);
}
