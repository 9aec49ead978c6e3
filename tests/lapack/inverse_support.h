// Helpers of the inversion tests: matrices of one precision kept as raw
// storage units (two floats per single-complex element), read as long-double
// complex values for the references.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace inv_test {

using cld = std::complex<long double>;

// A column-major n x n matrix with leading dimension ld, W storage units of
// type T per element.
template <class T, int W>
struct matrix {
  int64_t n = 0, ld = 1;
  std::vector<T> v;
  matrix() = default;
  matrix(int64_t n_, int64_t ld_, T fill = T(0))
      : n(n_), ld(ld_ > 1 ? ld_ : 1), v(static_cast<size_t>(ld > 0 ? ld : 1) * (n > 0 ? n : 1) * W, fill) {}
  T* at(int64_t i, int64_t j) { return v.data() + (i + j * ld) * W; }  // 0-based
  const T* at(int64_t i, int64_t j) const { return v.data() + (i + j * ld) * W; }
  cld get(int64_t i, int64_t j) const {
    const T* p = at(i, j);
    return W == 1 ? cld(p[0], 0) : cld(p[0], p[1]);
  }
  void set(int64_t i, int64_t j, cld x) {
    T* p = at(i, j);
    p[0] = static_cast<T>(x.real());
    if (W == 2) p[1] = static_cast<T>(x.imag());
  }
  T* data() { return v.data(); }
};

template <class T>
long double eps_of() {
  return std::numeric_limits<T>::epsilon();
}

// Uniform values in [lo, hi) in each part of the element.
template <class T, int W>
void fill_random(matrix<T, W>* m, unsigned seed, double lo = -1.0, double hi = 1.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(lo, hi);
  for (int64_t j = 0; j < m->n; ++j)
    for (int64_t i = 0; i < m->n; ++i) {
      const double re = dist(gen);
      const double im = W == 2 ? dist(gen) : 0.0;
      m->set(i, j, cld(re, im));
    }
}

inline long double mag(cld x) { return std::abs(x); }

}  // namespace inv_test
