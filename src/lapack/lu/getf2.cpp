// CGETF2, DGETF2, SGETF2: unblocked LU factorisation with partial pivoting,
// A = P*L*U, of an M-by-N matrix, in Crout order.
//
// At step j the pivot of column j (already up to date) is chosen, two whole
// rows are interchanged, the column below the pivot is scaled, row j of U is
// finished right of the diagonal by one matrix-vector product over all
// earlier columns, and column j+1 is brought up to date below the diagonal
// by a second product over columns 1..j. The trailing matrix never gets a
// rank-1 update: each element receives all its updates in one product.
//
// Arguments (by address): M, N >= 0; A (column-major, leading dimension
// LDA >= max(1, M)), overwritten by L (unit diagonal not stored) and U; IPIV,
// min(M, N) 1-based 64-bit row numbers, one per step.
// INFO: 0, or k > 0 for the first step whose pivot is exactly zero (the
// factorisation still runs to the end; that step neither swaps nor scales).
//
// Pivots of magnitude at least the safe minimum scale their column by the
// reciprocal; smaller ones (and NaN) divide, so the reciprocal cannot
// overflow. Complex reciprocals and quotients are formed in double precision
// and rounded once to single.
#include <cmath>

#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "lapack/lapack.h"
#include "lapack/lu/lu.h"

namespace qvn {
namespace {

struct real_d {
  using T = double;
  static constexpr int64_t w = 1;  // storage units per element
  static double sfmin() { return DLAMCH("S", 1); }
  static int64_t iamax(const int64_t* n, const T* x, const int64_t* inc) {
    return idamax_entry(n, x, inc);
  }
  static void swap(const int64_t* n, T* x, const int64_t* ix, T* y, const int64_t* iy) {
    dswap_dispatch(n, x, ix, y, iy);
  }
  static void gemv(const char* t, const int64_t* m, const int64_t* n, const T* al, const T* a,
                   const int64_t* lda, const T* x, const int64_t* ix, const T* be, T* y,
                   const int64_t* iy) {
    dgemv_dispatch(t, m, n, al, a, lda, x, ix, be, y, iy);
  }
  static bool is_zero(const T* p) { return p[0] == 0.0; }
  static bool at_least_sfmin(const T* p, double sfmin) { return std::fabs(p[0]) >= sfmin; }
  static void scale_by_reciprocal(const int64_t* n, const T* p, T* x) {
    T r = 1.0 / p[0];
    const int64_t one = 1;
    DSCAL(n, &r, x, &one);
  }
  static void divide(int64_t n, const T* p, T* x) {
    for (int64_t i = 0; i < n; ++i) x[i] = x[i] / p[0];
  }
  static constexpr T minus_one[1] = {-1.0};
  static constexpr T one[1] = {1.0};
};

struct real_s {
  using T = float;
  static constexpr int64_t w = 1;
  static double sfmin() { return SLAMCH("S", 1); }
  static int64_t iamax(const int64_t* n, const T* x, const int64_t* inc) {
    return isamax_entry(n, x, inc);
  }
  static void swap(const int64_t* n, T* x, const int64_t* ix, T* y, const int64_t* iy) {
    sswap_dispatch(n, x, ix, y, iy);
  }
  static void gemv(const char* t, const int64_t* m, const int64_t* n, const T* al, const T* a,
                   const int64_t* lda, const T* x, const int64_t* ix, const T* be, T* y,
                   const int64_t* iy) {
    sgemv_dispatch(t, m, n, al, a, lda, x, ix, be, y, iy);
  }
  static bool is_zero(const T* p) { return p[0] == 0.0f; }
  static bool at_least_sfmin(const T* p, double sfmin) {
    return std::fabs(p[0]) >= static_cast<float>(sfmin);
  }
  static void scale_by_reciprocal(const int64_t* n, const T* p, T* x) {
    T r = 1.0f / p[0];
    const int64_t one = 1;
    SSCAL(n, &r, x, &one);
  }
  static void divide(int64_t n, const T* p, T* x) {
    for (int64_t i = 0; i < n; ++i) x[i] = x[i] / p[0];
  }
  static constexpr T minus_one[1] = {-1.0f};
  static constexpr T one[1] = {1.0f};
};

struct cplx_s {
  using T = float;
  static constexpr int64_t w = 2;
  static double sfmin() { return static_cast<double>(SLAMCH("S", 1)); }
  static int64_t iamax(const int64_t* n, const T* x, const int64_t* inc) {
    return icamax_entry(n, x, inc);
  }
  static void swap(const int64_t* n, T* x, const int64_t* ix, T* y, const int64_t* iy) {
    cswap_dispatch(n, x, ix, y, iy);
  }
  static void gemv(const char* t, const int64_t* m, const int64_t* n, const T* al, const T* a,
                   const int64_t* lda, const T* x, const int64_t* ix, const T* be, T* y,
                   const int64_t* iy) {
    cgemv_dispatch(t, m, n, al, a, lda, x, ix, be, y, iy);
  }
  static bool is_zero(const T* p) { return p[0] == 0.0f && p[1] == 0.0f; }
  static bool at_least_sfmin(const T* p, double sfmin) {
    double re = p[0], im = p[1];
    return std::sqrt(re * re + im * im) >= sfmin;
  }
  static void scale_by_reciprocal(const int64_t* n, const T* p, T* x) {
    double re = p[0], im = p[1];
    double d = re * re + im * im;
    T r[2] = {static_cast<float>(re / d), static_cast<float>(-im / d)};
    const int64_t one = 1;
    CSCAL(n, r, x, &one);
  }
  static void divide(int64_t n, const T* p, T* x) {
    double pr = p[0], pi = p[1];
    double d = pr * pr + pi * pi;
    for (int64_t i = 0; i < n; ++i) {
      double xr = x[2 * i], xi = x[2 * i + 1];
      x[2 * i] = static_cast<float>((xr * pr + xi * pi) / d);
      x[2 * i + 1] = static_cast<float>((xi * pr - xr * pi) / d);
    }
  }
  static constexpr T minus_one[2] = {-1.0f, -0.0f};
  static constexpr T one[2] = {1.0f, 0.0f};
};

template <class P>
void getf2(const int64_t* m_, const int64_t* n_, typename P::T* a, const int64_t* lda_,
           int64_t* ipiv, int64_t* info) {
  using T = typename P::T;
  *info = 0;
  const double sfmin = P::sfmin();
  const int64_t m = *m_, n = *n_, lda = *lda_;
  const int64_t mn = m < n ? m : n;
  if (mn <= 0) return;
  const int64_t unit = 1;
  auto at = [&](int64_t i, int64_t j) -> T* { return a + P::w * ((i - 1) + (j - 1) * lda); };
  for (int64_t j = 1; j <= mn; ++j) {
    const int64_t len = m - j + 1;
    const int64_t jp = j - 1 + P::iamax(&len, at(j, j), &unit);
    ipiv[j - 1] = jp;
    if (!P::is_zero(at(jp, j))) {
      if (jp != j) P::swap(n_, at(j, 1), lda_, at(jp, 1), lda_);
      if (j < m) {
        const int64_t below = m - j;
        if (P::at_least_sfmin(at(j, j), sfmin))
          P::scale_by_reciprocal(&below, at(j, j), at(j + 1, j));
        else
          P::divide(below, at(j, j), at(j + 1, j));
      }
    } else if (*info == 0) {
      *info = j;
    }
    if (j > 1) {
      const int64_t left = j - 1, right = n - j;
      P::gemv("T", &left, &right, P::minus_one, at(1, j + 1), lda_, at(j, 1), lda_, P::one,
              at(j, j + 1), lda_);
    }
    if (j < mn) {
      const int64_t rows = m - j, cols = j;
      P::gemv("N", &rows, &cols, P::minus_one, at(j + 1, 1), lda_, at(1, j + 1), &unit, P::one,
              at(j + 1, j + 1), &unit);
    }
  }
}

}  // namespace

void CGETF2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* ipiv,
            int64_t* info) {
  getf2<cplx_s>(m, n, a, lda, ipiv, info);
}
void DGETF2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, int64_t* ipiv,
            int64_t* info) {
  getf2<real_d>(m, n, a, lda, ipiv, info);
}
void SGETF2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* ipiv,
            int64_t* info) {
  getf2<real_s>(m, n, a, lda, ipiv, info);
}

}  // namespace qvn
