// CTRTI2, DTRTI2, STRTI2: unblocked inversion of an upper or lower triangular
// matrix, in place, one column at a time.
//
// Upper: for J = 1 .. N the column above the diagonal is multiplied by the
// part already inverted (the leading triangle) and scaled by minus the new
// diagonal element. Lower: the same from J = N down to 1 with the trailing
// triangle. Each column costs one triangular matrix-vector product and one
// scaling.
//
// Arguments (by address): UPLO ("U" or "L"), DIAG ("N", or "U" for a unit
// diagonal, which is then neither read nor written), N >= 0, A (column-major,
// leading dimension LDA >= max(1, N)); INFO; the two option lengths (not
// read). The other triangle of A is never touched.
// INFO: 0, or -1, -2, -3, -5 for the first bad argument (reported through
// XERBLA under the routine's name; A untouched). No diagonal element is
// tested: a zero one gives an infinite reciprocal (the blocked routine tests
// for exact zeros before it comes here).
//
// The complex reciprocal is formed in double precision by the plain quotient
// formula (no scaling: the squares of a finite single-precision value can
// neither overflow nor underflow there) and rounded to single once.
#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "entry/diag.h"
#include "lapack/inverse/inverse.h"
#include "runtime/core.h"

namespace qvn {
namespace {

struct trti2_d {
  using T = double;
  static constexpr int64_t w = 1;  // storage units per element
  static constexpr const char* name = "DTRTI2";
  static void trmv(const char* uplo, const char* diag, const int64_t* n, const T* a,
                   const int64_t* lda, T* x) {
    const int64_t inc = 1;
    dtrmv_dispatch(uplo, "No transpose", diag, n, a, lda, x, &inc, 5, 12, 1);
  }
  static void scal(const int64_t* n, const T* alpha, T* x) {
    const int64_t inc = 1;
    DSCAL(n, alpha, x, &inc);
  }
  // Replaces d by its reciprocal; ajj receives minus the stored value.
  static void invert(T* d, T* ajj) {
    d[0] = 1.0 / d[0];
    ajj[0] = -d[0];
  }
  static void minus_one(T* ajj) { ajj[0] = -1.0; }
};

struct trti2_s {
  using T = float;
  static constexpr int64_t w = 1;
  static constexpr const char* name = "STRTI2";
  static void trmv(const char* uplo, const char* diag, const int64_t* n, const T* a,
                   const int64_t* lda, T* x) {
    const int64_t inc = 1;
    strmv_dispatch(uplo, "No transpose", diag, n, a, lda, x, &inc, 5, 12, 1);
  }
  static void scal(const int64_t* n, const T* alpha, T* x) {
    const int64_t inc = 1;
    SSCAL(n, alpha, x, &inc);
  }
  static void invert(T* d, T* ajj) {
    d[0] = 1.0f / d[0];
    ajj[0] = -d[0];
  }
  static void minus_one(T* ajj) { ajj[0] = -1.0f; }
};

struct trti2_c {
  using T = float;
  static constexpr int64_t w = 2;
  static constexpr const char* name = "CTRTI2";
  static void trmv(const char* uplo, const char* diag, const int64_t* n, const T* a,
                   const int64_t* lda, T* x) {
    const int64_t inc = 1;
    ctrmv_dispatch(uplo, "No transpose", diag, n, a, lda, x, &inc, 5, 12, 1);
  }
  static void scal(const int64_t* n, const T* alpha, T* x) {
    const int64_t inc = 1;
    CSCAL(n, alpha, x, &inc);
  }
  static void invert(T* d, T* ajj) {
    const double ar = d[0], ai = d[1];
    const double re = (ar * 1.0 + ai * 0.0) / (ar * ar + ai * ai);
    const double im = (ar * 0.0 - 1.0 * ai) / (ai * ai + ar * ar);
    d[0] = static_cast<float>(re);
    d[1] = static_cast<float>(im);
    ajj[0] = -d[0];
    ajj[1] = -d[1];
  }
  static void minus_one(T* ajj) {
    ajj[0] = -1.0f;
    ajj[1] = -0.0f;
  }
};

template <class P>
void trti2(const char* uplo, const char* diag, const int64_t* n_, typename P::T* a,
           const int64_t* lda_, int64_t* info) {
  using T = typename P::T;
  *info = 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool nounit = LSAME(diag, "N") != 0;
  const int64_t n = *n_, lda = *lda_;
  int64_t bad = 0;
  if (!upper && !LSAME(uplo, "L"))
    bad = 1;
  else if (!nounit && !LSAME(diag, "U"))
    bad = 2;
  else if (n < 0)
    bad = 3;
  else if (lda < (n > 1 ? n : 1))
    bad = 5;
  if (bad != 0) {
    *info = -bad;
    XERBLA(P::name, &bad, 6);
    return;
  }
  auto at = [&](int64_t i, int64_t j) { return a + ((i - 1) + (j - 1) * lda) * P::w; };
  T ajj[P::w];
  if (upper) {
    for (int64_t j = 1; j <= n; ++j) {
      if (nounit)
        P::invert(at(j, j), ajj);
      else
        P::minus_one(ajj);
      const int64_t above = j - 1;
      P::trmv("Upper", diag, &above, a, lda_, at(1, j));
      P::scal(&above, ajj, at(1, j));
    }
  } else {
    for (int64_t j = n; j >= 1; --j) {
      if (nounit)
        P::invert(at(j, j), ajj);
      else
        P::minus_one(ajj);
      if (j < n) {
        const int64_t below = n - j;
        P::trmv("Lower", diag, &below, at(j + 1, j + 1), lda_, at(j + 1, j));
        P::scal(&below, ajj, at(j + 1, j));
      }
    }
  }
}

}  // namespace

void CTRTI2(const char* uplo, const char* diag, const int64_t* n, float* a, const int64_t* lda,
            int64_t* info, int64_t, int64_t) {
  trti2<trti2_c>(uplo, diag, n, a, lda, info);
}

void DTRTI2(const char* uplo, const char* diag, const int64_t* n, double* a, const int64_t* lda,
            int64_t* info, int64_t, int64_t) {
  trti2<trti2_d>(uplo, diag, n, a, lda, info);
}

void STRTI2(const char* uplo, const char* diag, const int64_t* n, float* a, const int64_t* lda,
            int64_t* info, int64_t, int64_t) {
  trti2<trti2_s>(uplo, diag, n, a, lda, info);
}

}  // namespace qvn
