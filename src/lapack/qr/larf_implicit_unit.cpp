// dlarf_implicit_unit, slarf_implicit_unit, clarf_implicit_unit: apply the
// elementary reflector H = I - tau*v*v^T (v^H for complex) whose unit
// element v(IU) is implied, not stored: the slot of V at IU is never read
// and V is never written, so reflectors are applied straight from a
// factored matrix while other calls may read it too.
//
// Arguments (by address): SIDE ("L": C := H*C, v of M elements; any other
// letter: C := C*H, v of N elements), M, N, IU (1-based unit position), V,
// INCV (> 0), TAU, C (column-major, stride LDC), LDC, WORK (N elements from
// the left, M from the right; scratch), then the length of SIDE (not read).
// INFO: none; nothing is checked.
//
// No trimming: the whole M by N matrix is worked on.
#include <cstring>

#include "blas2/level2_complex.h"
#include "lapack/qr/qr_real.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
void larf_iu(const char* side, const int64_t* m, const int64_t* n, const int64_t* iu,
             const T* v, const int64_t* incv, const T* tau, T* c, const int64_t* ldc, T* work) {
  using P = qr::real_prec<T>;
  if (*m == 0 || *n == 0) return;
  if (*tau == 0) return;
  const T one = 1, mtau = -*tau;
  const int64_t unit = 1, u = *iu, inc = *incv;
  const int64_t before = u - 1;
  const T* vafter = v + u * inc;
  if (LSAME(side, "L")) {
    const int64_t after = *m - u;
    P::copy(n, c + (u - 1), ldc, work, &unit);
    if (before > 0) P::gemv("Transpose", &before, n, &one, c, ldc, v, incv, &one, work, &unit);
    if (after > 0)
      P::gemv("Transpose", &after, n, &one, c + u, ldc, vafter, incv, &one, work, &unit);
    P::axpy(n, &mtau, work, &unit, c + (u - 1), ldc);
    if (before > 0) P::ger(&before, n, &mtau, v, incv, work, &unit, c, ldc);
    if (after > 0) P::ger(&after, n, &mtau, vafter, incv, work, &unit, c + u, ldc);
  } else {
    const int64_t after = *n - u;
    const int64_t ld = *ldc;
    P::copy(m, c + (u - 1) * ld, &unit, work, &unit);
    if (before > 0) P::gemv("No transpose", m, &before, &one, c, ldc, v, incv, &one, work, &unit);
    if (after > 0)
      P::gemv("No transpose", m, &after, &one, c + u * ld, ldc, vafter, incv, &one, work, &unit);
    P::axpy(m, &mtau, work, &unit, c + (u - 1) * ld, &unit);
    if (before > 0) P::ger(m, &before, &mtau, work, &unit, v, incv, c, ldc);
    if (after > 0) P::ger(m, &after, &mtau, work, &unit, vafter, incv, c + u * ld, ldc);
  }
}

}  // namespace

void dlarf_implicit_unit(const char* side, const int64_t* m, const int64_t* n,
                         const int64_t* iu, const double* v, const int64_t* incv,
                         const double* tau, double* c, const int64_t* ldc, double* work,
                         int64_t) {
  larf_iu(side, m, n, iu, v, incv, tau, c, ldc, work);
}
void slarf_implicit_unit(const char* side, const int64_t* m, const int64_t* n,
                         const int64_t* iu, const float* v, const int64_t* incv,
                         const float* tau, float* c, const int64_t* ldc, float* work, int64_t) {
  larf_iu(side, m, n, iu, v, incv, tau, c, ldc, work);
}

void clarf_implicit_unit(const char* side, const int64_t* m, const int64_t* n,
                         const int64_t* iu, const float* v, const int64_t* incv,
                         const float* tau, float* c, const int64_t* ldc, float* work, int64_t) {
  if (*m == 0 || *n == 0) return;
  if (tau[0] == 0.0f && tau[1] == 0.0f) return;
  const float one[2] = {1.0f, 0.0f};
  const float mtau[2] = {-tau[0], -tau[1]};
  const int64_t unit = 1, u = *iu, inc = *incv, ld = *ldc;
  const int64_t before = u - 1;
  const float* vafter = v + 2 * u * inc;
  if (LSAME(side, "L")) {
    const int64_t after = *m - u;
    for (int64_t j = 0; j < *n; ++j) {
      work[2 * j] = c[2 * (u - 1 + j * ld)];
      work[2 * j + 1] = -c[2 * (u - 1 + j * ld) + 1];
    }
    if (before > 0)
      cgemv_dispatch("Conjugate transpose", &before, n, one, c, ldc, v, incv, one, work, &unit);
    if (after > 0)
      cgemv_dispatch("Conjugate transpose", &after, n, one, c + 2 * u, ldc, vafter, incv, one,
                     work, &unit);
    cgerc_entry(&unit, n, mtau, one, &unit, work, &unit, c + 2 * (u - 1), ldc);
    if (before > 0) cgerc_entry(&before, n, mtau, v, incv, work, &unit, c, ldc);
    if (after > 0) cgerc_entry(&after, n, mtau, vafter, incv, work, &unit, c + 2 * u, ldc);
  } else {
    const int64_t after = *n - u;
    ccopy_dispatch(m, c + 2 * (u - 1) * ld, &unit, work, &unit);
    if (before > 0) cgemv_dispatch("No transpose", m, &before, one, c, ldc, v, incv, one, work, &unit);
    if (after > 0)
      cgemv_dispatch("No transpose", m, &after, one, c + 2 * u * ld, ldc, vafter, incv, one, work,
                     &unit);
    caxpy_dispatch(m, mtau, work, &unit, c + 2 * (u - 1) * ld, &unit);
    if (before > 0) cgerc_entry(m, &before, mtau, work, &unit, v, incv, c, ldc);
    if (after > 0) cgerc_entry(m, &after, mtau, work, &unit, vafter, incv, c + 2 * u * ld, ldc);
  }
}

}  // namespace qvn
