// Reference programs of the small-matrix inverse kernels: the inversion from
// LU factors written as plain 1-based loops, one program per arithmetic form
// (real unfused, real fused, complex unfused, complex fused), each step in
// the order and with the operand order the kernels must reproduce. Only
// scalar code, nothing shared with the library.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace inv_ref {

// ---- real ------------------------------------------------------------------------------------
// A(i,j) is a[(i-1) + (j-1)*lda]; work[k-1] is WORK(k).
template <class T>
void real_getri(bool fused, int64_t n, T* a, int64_t lda, const int64_t* ipiv, T* work,
                int64_t lwork, int64_t* info) {
  auto A = [&](int64_t i, int64_t j) -> T& { return a[(i - 1) + (j - 1) * lda]; };
  auto upd = [&](T y, T t, T x) -> T { return fused ? std::fma(t, x, y) : (T)(y + (T)(t * x)); };
  const T nmax = static_cast<T>(n > 1 ? n : 1);
  if (lwork == -1) {
    work[0] = nmax;
    return;
  }
  if (n == 0) {
    work[0] = nmax;
    return;
  }
  for (int64_t i = 1; i <= n; ++i)
    if (A(i, i) == T(0)) {
      *info = i;
      work[0] = nmax;
      return;
    }
  *info = 0;
  for (int64_t j = 1; j <= n; ++j) {
    A(j, j) = T(1) / A(j, j);
    const T s = -A(j, j);
    for (int64_t k = 1; k <= j - 1; ++k) {
      const T t = A(k, j);
      for (int64_t i = 1; i <= k - 1; ++i) A(i, j) = upd(A(i, j), t, A(i, k));
      A(k, j) = A(k, j) * A(k, k);
    }
    for (int64_t i = 1; i <= j - 1; ++i) A(i, j) = A(i, j) * s;
  }
  for (int64_t j = n; j >= 1; --j) {
    for (int64_t i = j + 1; i <= n; ++i) {
      work[i - 1] = A(i, j);
      A(i, j) = T(0);
    }
    for (int64_t k = j + 1; k <= n; ++k) {
      const T t = -work[k - 1];
      for (int64_t i = 1; i <= n; ++i) A(i, j) = upd(A(i, j), t, A(i, k));
    }
  }
  for (int64_t j = n - 1; j >= 1; --j) {
    const int64_t p = ipiv[j - 1];
    if (p != j)
      for (int64_t i = 1; i <= n; ++i) std::swap(A(i, j), A(i, p));
  }
  work[0] = nmax;
}

// ---- single complex --------------------------------------------------------------------------
struct cf {
  float re, im;
};

// p = a*b with a the first factor. Unfused: four rounded products, then the
// difference and the sum. Fused: the products with a.im rounded first, those
// with a.re fused into the difference / sum.
inline cf cmul(bool fused, cf a, cf b) {
  if (fused) return {std::fma(a.re, b.re, -(a.im * b.im)), std::fma(a.re, b.im, a.im * b.re)};
  const float rr = a.re * b.re, ii = a.im * b.im, ri = a.re * b.im, ir = a.im * b.re;
  return {rr - ii, ri + ir};
}
// y + t*x: product first, old value added last, part by part.
inline cf cmadd(bool fused, cf y, cf t, cf x) {
  const cf p = cmul(fused, t, x);
  return {p.re + y.re, p.im + y.im};
}
// Smith's method for 1/(c + di).
inline cf crecip(bool fused, cf z) {
  const float c = z.re, d = z.im;
  const float ac = c > 0 ? c : -c, ad = d > 0 ? d : -d;
  if (ac >= ad) {
    const float r = d / c;
    const float den = fused ? std::fma(d, r, c) : c + d * r;
    const float zr = 0.0f * r;
    return {(zr + 1.0f) / den, (0.0f - r) / den};
  }
  const float r = c / d;
  const float den = fused ? std::fma(c, r, d) : d + c * r;
  const float rz = r * 0.0f;
  return {(0.0f + r) / den, (rz - 1.0f) / den};
}

// a and work hold interleaved (re, im) pairs; lda counts complex elements.
inline void cplx_getri(bool fused, int64_t n, float* a, int64_t lda, const int64_t* ipiv,
                       float* work, int64_t lwork, int64_t* info) {
  auto get = [&](int64_t i, int64_t j) -> cf {
    const float* p = a + 2 * ((i - 1) + (j - 1) * lda);
    return {p[0], p[1]};
  };
  auto put = [&](int64_t i, int64_t j, cf v) {
    float* p = a + 2 * ((i - 1) + (j - 1) * lda);
    p[0] = v.re;
    p[1] = v.im;
  };
  auto exit_answer = [&] {
    work[0] = static_cast<float>(n > 1 ? n : 1);
    work[1] = 0.0f;
  };
  if (lwork == -1 || n == 0) return exit_answer();
  for (int64_t k = 1; k <= n; ++k) {
    const cf u = get(k, k);
    if (u.re == 0.0f && u.im == 0.0f) {
      *info = k;
      return exit_answer();
    }
  }
  *info = 0;
  for (int64_t j = 1; j <= n; ++j) {
    put(j, j, crecip(fused, get(j, j)));
    const cf ajj = {-get(j, j).re, -get(j, j).im};
    for (int64_t k = 1; k <= j - 1; ++k) {
      const cf t = get(k, j);
      for (int64_t i = 1; i <= k - 1; ++i) put(i, j, cmadd(fused, get(i, j), t, get(i, k)));
      put(k, j, cmul(fused, get(k, j), get(k, k)));
    }
    for (int64_t i = 1; i <= j - 1; ++i) put(i, j, cmul(fused, get(i, j), ajj));
  }
  for (int64_t j = n - 1; j >= 1; --j) {
    for (int64_t i = j + 1; i <= n; ++i) {
      const cf v = get(i, j);
      work[2 * (i - 1)] = v.re;
      work[2 * (i - 1) + 1] = v.im;
      put(i, j, {0.0f, 0.0f});
    }
    for (int64_t k = j + 1; k <= n; ++k) {
      const cf t = {-work[2 * (k - 1)], -work[2 * (k - 1) + 1]};
      for (int64_t i = 1; i <= n; ++i) put(i, j, cmadd(fused, get(i, j), t, get(i, k)));
    }
  }
  for (int64_t j = n - 1; j >= 1; --j) {
    const int64_t p = ipiv[j - 1];
    if (p != j)
      for (int64_t i = 1; i <= n; ++i) {
        const cf x = get(i, j);
        put(i, j, get(i, p));
        put(i, p, x);
      }
  }
  exit_answer();
}

}  // namespace inv_ref
