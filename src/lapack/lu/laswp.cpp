// CLASWP, DLASWP, SLASWP: a sequence of row interchanges on the columns of a
// matrix, and their internal entries.
//
// Arguments (by address): N columns; A (column-major, leading dimension LDA);
// the pivot range K1..K2; IPIV, 64-bit 1-based row numbers; INCX, the step
// between the pivot entries used, whose sign also sets the order: INCX > 0
// runs i = K1, ..., K2 with IPIV(K1 + (i - K1)*INCX), INCX < 0 runs
// i = K2, ..., K1 with IPIV(K1 + (K1 - i)*INCX) (so INCX = -1 undoes the
// forward sequence). Row i is interchanged with row IPIV(...).
// Errors: a pivot entry below 1 or above LDA calls XERBLA with position 6
// and the call ends there; interchanges already made stay. Nothing else is
// checked: N <= 0, INCX = 0 or K2 < K1 do nothing.
//
// The real routines walk one column at a time, the whole sequence per
// column, four interchanges per round with all four pivot entries checked
// before the first is used. The complex routine takes blocks of 16 columns
// and leaves the element moves to the swap kernels.
#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/lu/lu.h"

namespace qvn {
namespace {

void report_bad_pivot(const char* name) {
  const int64_t position = 6;
  XERBLA(name, &position, 6);
}

// The pivot entry of the k-th interchange of the sequence (k from 0) and its
// row index.
struct sequence {
  int64_t first_row, row_step, first_entry, entry_step, count;
};

bool make_sequence(const int64_t* k1, const int64_t* k2, const int64_t* incx, sequence* s) {
  const int64_t lo = *k1, hi = *k2, inc = *incx;
  if (inc == 0 || hi < lo) return false;
  s->count = hi - lo + 1;
  s->entry_step = inc;
  if (inc > 0) {
    s->first_row = lo;
    s->row_step = 1;
    s->first_entry = lo;
  } else {
    s->first_row = hi;
    s->row_step = -1;
    s->first_entry = lo + (lo - hi) * inc;
  }
  return true;
}

template <class T>
void laswp_real(const char* name, const int64_t* n_, T* a, const int64_t* lda_,
                const int64_t* k1, const int64_t* k2, const int64_t* ipiv,
                const int64_t* incx) {
  sequence s;
  const int64_t n = *n_, lda = *lda_;
  if (n <= 0 || !make_sequence(k1, k2, incx, &s)) return;
  const int64_t groups = s.count / 4;
  for (int64_t j = 0; j < n; ++j) {
    T* col = a + j * lda;
    int64_t row = s.first_row, entry = s.first_entry;
    for (int64_t g = 0; g < groups; ++g) {
      int64_t p[4];
      for (int q = 0; q < 4; ++q) {
        p[q] = ipiv[entry - 1 + q * s.entry_step];
        if (p[q] < 1 || p[q] > lda) return report_bad_pivot(name);
      }
      for (int q = 0; q < 4; ++q) {
        const int64_t i = row + q * s.row_step;
        T t = col[i - 1];
        col[i - 1] = col[p[q] - 1];
        col[p[q] - 1] = t;
      }
      row += 4 * s.row_step;
      entry += 4 * s.entry_step;
    }
    for (int64_t r = groups * 4; r < s.count; ++r) {
      const int64_t p = ipiv[entry - 1];
      if (p < 1 || p > lda) return report_bad_pivot(name);
      T t = col[row - 1];
      col[row - 1] = col[p - 1];
      col[p - 1] = t;
      row += s.row_step;
      entry += s.entry_step;
    }
  }
}

}  // namespace

void DLASWP(const int64_t* n, double* a, const int64_t* lda, const int64_t* k1,
            const int64_t* k2, const int64_t* ipiv, const int64_t* incx) {
  laswp_real<double>("DLASWP", n, a, lda, k1, k2, ipiv, incx);
}

void SLASWP(const int64_t* n, float* a, const int64_t* lda, const int64_t* k1,
            const int64_t* k2, const int64_t* ipiv, const int64_t* incx) {
  laswp_real<float>("SLASWP", n, a, lda, k1, k2, ipiv, incx);
}

void CLASWP(const int64_t* n_, float* a, const int64_t* lda_, const int64_t* k1,
            const int64_t* k2, const int64_t* ipiv, const int64_t* incx) {
  sequence s;
  const int64_t n = *n_, lda = *lda_;
  if (n <= 0 || !make_sequence(k1, k2, incx, &s)) return;
  for (int64_t start = 0; start < n; start += 16) {
    const int64_t nb = n - start < 16 ? n - start : 16;
    float* block = a + 2 * start * lda;
    int64_t row = s.first_row, entry = s.first_entry;
    for (int64_t k = 0; k < s.count; ++k) {
      const int64_t p = ipiv[entry - 1];
      if (p < 1 || p > lda) return report_bad_pivot("CLASWP");
      if (p != row) cswap_dispatch(&nb, block + 2 * (row - 1), lda_, block + 2 * (p - 1), lda_);
      row += s.row_step;
      entry += s.entry_step;
    }
  }
}

void claswp_entry(const int64_t* n, float* a, const int64_t* lda, const int64_t* k1,
                  const int64_t* k2, const int64_t* ipiv, const int64_t* incx) {
  CLASWP(n, a, lda, k1, k2, ipiv, incx);
}
void dlaswp_entry(const int64_t* n, double* a, const int64_t* lda, const int64_t* k1,
                  const int64_t* k2, const int64_t* ipiv, const int64_t* incx) {
  DLASWP(n, a, lda, k1, k2, ipiv, incx);
}
void slaswp_entry(const int64_t* n, float* a, const int64_t* lda, const int64_t* k1,
                  const int64_t* k2, const int64_t* ipiv, const int64_t* incx) {
  SLASWP(n, a, lda, k1, k2, ipiv, incx);
}

}  // namespace qvn
