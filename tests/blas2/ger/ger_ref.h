// Reference programs of the rank-1 updates: plain loops that perform each
// member's documented sequence of roundings, element by element, and the
// shared test data helpers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace ger_ref {

// Position of logical element i of a vector of len elements with increment
// inc (a negative increment starts at the far end).
inline int64_t pos(int64_t i, int64_t len, int64_t inc) { return (inc < 0 ? (1 - len) * inc : 0) + i * inc; }

// ---- real ------------------------------------------------------------------

// fused: A(i,j) = fma(x(i), t, A(i,j)); otherwise A(i,j) + round(x(i)*t),
// with t = round(alpha*y(j)). skips: a column whose y(j) is zero, or whose t
// is zero, is left alone (the AXPY-based members).
template <class T>
void ger(bool fused, bool skips, int64_t m, int64_t n, T alpha, const T* x, int64_t incx, const T* y,
         int64_t incy, T* a, int64_t lda) {
  if (m <= 0 || n <= 0 || alpha == T(0)) return;
  for (int64_t j = 0; j < n; ++j) {
    const T yj = y[pos(j, n, incy)];
    if (skips && yj == T(0)) continue;
    const T t = alpha * yj;
    if (skips && t == T(0)) continue;
    for (int64_t i = 0; i < m; ++i) {
      const T xi = x[pos(i, m, incx)];
      T& e = a[i + j * lda];
      if (fused) {
        e = std::fma(xi, t, e);
      } else {
        const T p = xi * t;
        e = e + p;
      }
    }
  }
}

// ---- complex ------------------------------------------------------------------

enum class mult { plain, fused, fused_z };
// plain, x-split, t-split (own loops); chained, two_step_mc3, two_step_mc
// (the complex AXPY kernels).
enum class form { plain, xsplit, tsplit, chained, two_step_mc3, two_step_mc };

template <class T>
void multiplier(mult mf, bool conj, T ar, T ai, T yr, T yi, T* t) {
  const T yc = conj ? -yi : yi;  // the sign flip is exact
  if (mf == mult::plain) {
    const T p1 = yr * ar, p2 = yc * ai, p3 = yr * ai, p4 = yc * ar;
    t[0] = p1 - p2;
    t[1] = p3 + p4;
  } else if (mf == mult::fused || !conj) {
    // products with y_im rounded on their own, those with y_re fused
    const T q1 = yc * ai, q2 = yc * ar;
    t[0] = std::fma(yr, ar, -q1);
    t[1] = std::fma(yr, ai, q2);
  } else {
    // conjugated double form: a_re*y_re and a_re*(-y_im) fused
    const T q1 = ai * yi, q2 = ai * yr;
    t[0] = std::fma(ar, yr, q1);
    t[1] = std::fma(ar, -yi, q2);
  }
}

// A := A + t*x on one element in form f. odd_last: the element is the last
// row of a column of odd length (the mc3 kernel takes the plain form there).
template <class T>
void update(form f, bool odd_last, T* e, const T* x, const T* t) {
  const T xr = x[0], xi = x[1], tr = t[0], ti = t[1];
  if (f == form::two_step_mc3 && odd_last) f = form::plain;
  switch (f) {
    case form::plain: {
      const T p1 = tr * xr, p2 = ti * xi, p3 = tr * xi, p4 = ti * xr;
      const T pr = p1 - p2, pi = p3 + p4;
      e[0] = e[0] + pr;
      e[1] = e[1] + pi;
      break;
    }
    case form::xsplit: {
      const T q1 = xi * ti, q2 = xi * tr;
      const T pr = std::fma(xr, tr, -q1), pi = std::fma(xr, ti, q2);
      e[0] = e[0] + pr;
      e[1] = e[1] + pi;
      break;
    }
    case form::tsplit: {
      const T q1 = ti * xi, q2 = ti * xr;
      const T pr = std::fma(xr, tr, -q1), pi = std::fma(xi, tr, q2);
      e[0] = e[0] + pr;
      e[1] = e[1] + pi;
      break;
    }
    case form::chained:
      e[0] = std::fma(-ti, xi, std::fma(tr, xr, e[0]));
      e[1] = std::fma(ti, xr, std::fma(tr, xi, e[1]));
      break;
    case form::two_step_mc3: {
      const T p1 = tr * xr, p2 = ti * xi, p3 = tr * xi, p4 = ti * xr;
      const T s1 = e[0] + p1, s2 = e[1] + p3;
      e[0] = s1 - p2;
      e[1] = s2 + p4;
      break;
    }
    case form::two_step_mc: {
      const T p1 = tr * xr, p2 = ti * xi, p3 = ti * xr, p4 = tr * xi;
      const T s1 = e[0] + p1, s2 = e[1] + p3;
      e[0] = s1 - p2;
      e[1] = s2 + p4;
      break;
    }
  }
}

// The complex rank-1 update: own_form on the members' own loops; on the
// kernel path (kernel_form given and incx == 1) the kernel's form, and a
// column whose multiplier is zero in both parts is left alone.
template <class T>
void cger(mult mf, bool conj, form own_form, const form* kernel_form, int64_t m, int64_t n, const T* alpha,
          const T* x, int64_t incx, const T* y, int64_t incy, T* a, int64_t lda) {
  if (m <= 0 || n <= 0 || (alpha[0] == T(0) && alpha[1] == T(0))) return;
  const bool kpath = kernel_form != nullptr && incx == 1;
  for (int64_t j = 0; j < n; ++j) {
    const T* yj = y + 2 * pos(j, n, incy);
    if (yj[0] == T(0) && yj[1] == T(0)) continue;
    T t[2];
    multiplier(mf, conj, alpha[0], alpha[1], yj[0], yj[1], t);
    if (kpath && t[0] == T(0) && t[1] == T(0)) continue;
    for (int64_t i = 0; i < m; ++i)
      update(kpath ? *kernel_form : own_form, kpath && (m % 2 == 1) && i == m - 1, a + 2 * (i + j * lda),
             x + 2 * pos(i, m, incx), t);
  }
}

// ---- data -------------------------------------------------------------------

// Values spread over many binades, so that products and sums round and
// differently grouped operations give different bits.
template <class T>
std::vector<T> spread(size_t count, std::mt19937_64& rng) {
  std::uniform_real_distribution<T> u(-1, 1);
  std::uniform_int_distribution<int> e(-12, 12);
  std::vector<T> v(count);
  for (T& s : v) s = std::ldexp(u(rng), e(rng));
  return v;
}

// Bitwise equality, every NaN counting as equal to every NaN.
template <class T>
bool same(T p, T q) {
  if (std::isnan(p) && std::isnan(q)) return true;
  return std::memcmp(&p, &q, sizeof(T)) == 0;
}

template <class T>
int64_t first_difference(const std::vector<T>& p, const std::vector<T>& q) {
  for (size_t i = 0; i < p.size(); ++i)
    if (!same(p[i], q[i])) return static_cast<int64_t>(i);
  return -1;
}

}  // namespace ger_ref
