// DLARF, SLARF: apply the elementary reflector H = I - tau*v*v^T to the M by
// N matrix C from the left (H*C, SIDE "L") or the right (C*H, any other
// letter). ILADLC, ILADLR: last non-zero column / row of a double matrix.
//
// Arguments (by address): SIDE, M, N, V (M elements from the left, N from
// the right, stride INCV; a negative stride starts at the far end), INCV,
// TAU, C (column-major, stride LDC), LDC, WORK (N elements from the left, M
// from the right; scratch), then the length of SIDE (not read).
// INFO: none; nothing is checked.
//
// The zero tail of v and the columns (left) or rows (right) of C that are
// zero where v reaches are trimmed first, so the product and the rank-1
// update run only on the block the reflector changes. NaN counts as
// non-zero in every scan, so it is never trimmed away.
#include "lapack/qr/qr_real.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
void larf(const char* side, const int64_t* m, const int64_t* n, const T* v, const int64_t* incv,
          const T* tau, T* c, const int64_t* ldc, T* work) {
  using P = qr::real_prec<T>;
  const bool left = LSAME(side, "L") != 0;
  if (*tau == 0) return;
  const int64_t inc = *incv;
  const int64_t full = left ? *m : *n;
  int64_t lastv = full;
  int64_t i = inc > 0 ? 1 + (lastv - 1) * inc : 1;
  while (lastv > 0 && v[i - 1] == 0) {
    --lastv;
    i -= inc;
  }
  if (lastv == 0) return;
  // With a negative stride the first element sits at the highest address:
  // the shortened vector starts past the trimmed zeros.
  const T* vt = inc < 0 ? v + (full - lastv) * (-inc) : v;
  const T one = 1, zero = 0, mtau = -*tau;
  const int64_t unit = 1;
  if (left) {
    const int64_t lastc = P::ilalc(&lastv, n, c, ldc);
    P::gemv("Transpose", &lastv, &lastc, &one, c, ldc, vt, incv, &zero, work, &unit);
    P::ger(&lastv, &lastc, &mtau, vt, incv, work, &unit, c, ldc);
  } else {
    const int64_t lastc = P::ilalr(m, &lastv, c, ldc);
    P::gemv("No transpose", &lastc, &lastv, &one, c, ldc, vt, incv, &zero, work, &unit);
    P::ger(&lastc, &lastv, &mtau, work, &unit, vt, incv, c, ldc);
  }
}

}  // namespace

int64_t ILADLC(const int64_t* m, const int64_t* n, const double* a, const int64_t* lda) {
  const int64_t mm = *m, nn = *n, ld = *lda;
  if (nn == 0) return 0;
  if (a[(nn - 1) * ld] != 0.0 || a[mm - 1 + (nn - 1) * ld] != 0.0) return nn;
  for (int64_t j = nn; j >= 1; --j)
    for (int64_t i = 0; i < mm; ++i)
      if (a[i + (j - 1) * ld] != 0.0) return j;
  return 0;
}

int64_t ILADLR(const int64_t* m, const int64_t* n, const double* a, const int64_t* lda) {
  const int64_t mm = *m, nn = *n, ld = *lda;
  if (mm == 0) return 0;
  if (a[mm - 1] != 0.0 || a[mm - 1 + (nn - 1) * ld] != 0.0) return mm;
  int64_t last = 0;
  for (int64_t j = 0; j < nn; ++j) {
    int64_t i = mm;
    while (i >= 1 && a[i - 1 + j * ld] == 0.0) --i;
    if (i > last) last = i;
  }
  return last;
}

void DLARF(const char* side, const int64_t* m, const int64_t* n, const double* v,
           const int64_t* incv, const double* tau, double* c, const int64_t* ldc, double* work,
           int64_t) {
  larf(side, m, n, v, incv, tau, c, ldc, work);
}
void SLARF(const char* side, const int64_t* m, const int64_t* n, const float* v,
           const int64_t* incv, const float* tau, float* c, const int64_t* ldc, float* work,
           int64_t) {
  larf(side, m, n, v, incv, tau, c, ldc, work);
}

}  // namespace qvn
