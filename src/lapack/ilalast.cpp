// ILASLC, ILACLC: the last column of an M by N real or single-complex matrix
//   holding a non-zero element (0 when none does).
// ILASLR, ILACLR: the last such row.
// CLACGV: conjugates a single-complex vector in place.
//
// Arguments: M, N, LDA by address (column-major, 64-bit); N >= 1 needs M >= 1
// for the column scans and M >= 1 needs N >= 1 for the row scans, because
// the corner tests read the last row or column at once.
// INFO: none. A NaN counts as non-zero (it is not equal to zero).
#include <cstring>

#include "lapack/lapack.h"

namespace qvn {

namespace {

struct real_elem {
  static bool nonzero(const float* a, int64_t idx) { return a[idx] != 0.0f; }
};
struct complex_elem {
  static bool nonzero(const float* a, int64_t idx) {
    return a[2 * idx] != 0.0f || a[2 * idx + 1] != 0.0f;
  }
};

// Element (i, j), counted from 0.
inline int64_t at(int64_t i, int64_t j, int64_t lda) { return j * lda + i; }

template <class E>
int64_t last_col(int64_t m, int64_t n, const float* a, int64_t lda) {
  if (n == 0) return 0;
  if (E::nonzero(a, at(0, n - 1, lda)) || E::nonzero(a, at(m - 1, n - 1, lda))) return n;
  for (int64_t j = n; j >= 1; --j)
    for (int64_t i = 0; i < m; ++i)
      if (E::nonzero(a, at(i, j - 1, lda))) return j;
  return 0;
}

template <class E>
int64_t last_row(int64_t m, int64_t n, const float* a, int64_t lda) {
  if (m == 0) return 0;
  if (E::nonzero(a, at(m - 1, 0, lda)) || E::nonzero(a, at(m - 1, n - 1, lda))) return m;
  if (n < 1) return 0;
  int64_t best = 0;
  for (int64_t j = 0; j < n; ++j) {
    int64_t i = m;
    while (i >= 1 && !E::nonzero(a, at(i - 1, j, lda))) --i;
    if (i > best) best = i;
  }
  return best;
}

void flip_imag(float* z) {
  uint32_t u;
  std::memcpy(&u, z + 1, 4);
  u ^= 0x80000000u;
  std::memcpy(z + 1, &u, 4);
}

}  // namespace

int64_t ILASLC(const int64_t* m, const int64_t* n, const float* a, const int64_t* lda) {
  return last_col<real_elem>(*m, *n, a, *lda);
}
int64_t ILASLR(const int64_t* m, const int64_t* n, const float* a, const int64_t* lda) {
  return last_row<real_elem>(*m, *n, a, *lda);
}
int64_t ILACLC(const int64_t* m, const int64_t* n, const float* a, const int64_t* lda) {
  return last_col<complex_elem>(*m, *n, a, *lda);
}
int64_t ILACLR(const int64_t* m, const int64_t* n, const float* a, const int64_t* lda) {
  return last_row<complex_elem>(*m, *n, a, *lda);
}

void CLACGV(const int64_t* n, float* x, const int64_t* incx) {
  const int64_t cnt = *n;
  if (cnt < 1) return;
  const int64_t inc = *incx;
  if (inc == 0) {
    // Every flip lands on X(1): conjugated for an odd count, unchanged else.
    if (cnt & 1) flip_imag(x);
    return;
  }
  const int64_t step = inc < 0 ? -inc : inc;
  for (int64_t k = 0; k < cnt; ++k) flip_imag(x + 2 * k * step);
}

}  // namespace qvn
