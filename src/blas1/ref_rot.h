// Scalar reference programs of the plane rotations (real, single complex)
// and of the modified-rotation kernels. Namespace-less like ref_axpy.h: the
// includer opens qvn or qvn::<target> around it, after <cmath>/<cstdint>.
#pragma once

// ---- own-code plane rotation: separate products, one add or subtract --------------
template <class T>
inline void rot_elem(T c, T s, T* x, T* y) {
  T xv = ld(x), yv = ld(y);
  st(x, c * xv + s * yv);
  st(y, c * yv - s * xv);
}

// Walk order with every element stored before the next one of its vector is
// loaded, so a zero increment applies the rotation n times to one element.
template <class T>
void ref_rot_walk(int64_t n, T* x, int64_t incx, T* y, int64_t incy, T c, T s) {
  int64_t ix = blas_start(n, incx), iy = blas_start(n, incy);
  for (int64_t i = 0; i < n; ++i, ix += incx, iy += incy) rot_elem(c, s, x + ix, y + iy);
}

// ---- modified rotation ------------------------------------------------------------
// The parameter record: flag, h11, h21, h12, h22 in the working precision.
template <class T>
struct rotm_param {
  T flag, h11, h21, h12, h22;
};

// Full: one product rounded, one fused multiply-add. The strided path rounds
// the product with y, the unit-stride path the product with x.
enum class rotm_form { full_strided, full_unit, zero, one };

template <rotm_form F, class T>
inline void rotm_elem(const rotm_param<T>& h, T* x, T* y) {
  T xv = ld(x), yv = ld(y);
  if constexpr (F == rotm_form::full_strided) {
    st(x, std::fma(h.h11, xv, h.h12 * yv));
    st(y, std::fma(h.h21, xv, h.h22 * yv));
  } else if constexpr (F == rotm_form::full_unit) {
    st(x, std::fma(h.h12, yv, h.h11 * xv));
    st(y, std::fma(h.h22, yv, h.h21 * xv));
  } else if constexpr (F == rotm_form::zero) {
    st(x, std::fma(h.h12, yv, xv));
    st(y, std::fma(h.h21, xv, yv));
  } else {
    st(x, std::fma(h.h11, xv, yv));
    st(y, std::fma(h.h22, yv, -xv));
  }
}

// The form a record selects (two ordered comparisons, so NaN is form one);
// the identity flag (-2) is tested first, by the callers.
template <class T>
inline bool rotm_is_identity(const rotm_param<T>& h) {
  return h.flag + T(2) == T(0);
}
template <class T>
inline rotm_form rotm_select(const rotm_param<T>& h, bool unit) {
  if (T(0) > h.flag) return unit ? rotm_form::full_unit : rotm_form::full_strided;
  if (h.flag == T(0)) return rotm_form::zero;
  return rotm_form::one;
}

template <rotm_form F, class T>
void rotm_walk(int64_t n, T* x, int64_t incx, T* y, int64_t incy, const rotm_param<T>& h) {
  int64_t ix = blas_start(n, incx), iy = blas_start(n, incy);
  for (int64_t i = 0; i < n; ++i, ix += incx, iy += incy) rotm_elem<F>(h, x + ix, y + iy);
}

// Whole reference of a modified-rotation kernel: the form follows the flag and
// the path (unit stride only when both increments are 1).
template <class T>
void ref_rotm(int64_t n, T* x, int64_t incx, T* y, int64_t incy, const rotm_param<T>& h) {
  if (n <= 0 || rotm_is_identity(h)) return;
  bool unit = incx == 1 && incy == 1;
  switch (rotm_select(h, unit)) {
    case rotm_form::full_strided: return rotm_walk<rotm_form::full_strided>(n, x, incx, y, incy, h);
    case rotm_form::full_unit: return rotm_walk<rotm_form::full_unit>(n, x, incx, y, incy, h);
    case rotm_form::zero: return rotm_walk<rotm_form::zero>(n, x, incx, y, incy, h);
    case rotm_form::one: return rotm_walk<rotm_form::one>(n, x, incx, y, incy, h);
  }
}

// ---- complex rotation, real cosine and complex sine --------------------------------
// Three rounded products per component, combined left to right, c first.
template <class T>
inline void crot_elem(T c, T sr, T si, T* x, T* y) {
  T xr = ld(x), xi = ld(x + 1), yr = ld(y), yi = ld(y + 1);
  st(x, (c * xr + yr * sr) - yi * si);
  st(x + 1, (c * xi + yr * si) + yi * sr);
  st(y, (c * yr - xr * sr) - xi * si);
  st(y + 1, (c * yi + xr * si) - xi * sr);
}

template <class T>
void ref_crot_walk(int64_t n, T* x, int64_t incx, T* y, int64_t incy, T c, T sr, T si) {
  int64_t ix = blas_start(n, incx), iy = blas_start(n, incy);
  for (int64_t i = 0; i < n; ++i, ix += incx, iy += incy) crot_elem(c, sr, si, x + 2 * ix, y + 2 * iy);
}
