// CLARF: applies the single-complex elementary reflector H = I - tau*v*v^H
// to the M by N matrix C from the left (H*C, SIDE "L") or the right (C*H).
//
// Arguments (by address): SIDE (first byte, either case), M, N, V (stride
// INCV, M elements from the left, N from the right), INCV, TAU, C (column-
// major, stride LDC), LDC, WORK (N complex elements from the left, M from the
// right; no initial value needed).
// INFO: none; no argument is tested.
//
// Trailing zeros of v and the columns (left) or rows (right) of C that the
// reflector cannot change are trimmed first, so the product and the rank-1
// update touch only what changes.
#include <cstring>

#include "blas2/level2_complex.h"
#include "lapack/lapack.h"
#include "runtime/core.h"

namespace qvn {

void CLARF(const char* side, const int64_t* m, const int64_t* n, const float* v,
           const int64_t* incv, const float* tau, float* c, const int64_t* ldc, float* work) {
  const bool left = LSAME(side, "L") != 0;
  if (tau[0] == 0.0f && tau[1] == 0.0f) return;
  const int64_t inc = *incv;
  int64_t lastv = left ? *m : *n;
  int64_t i = inc > 0 ? 1 + (lastv - 1) * inc : 1;
  while (lastv > 0 && v[2 * (i - 1)] == 0.0f && v[2 * (i - 1) + 1] == 0.0f) {
    --lastv;
    i -= inc;
  }
  if (lastv == 0) return;
  // With a negative stride the vector's first element sits at the highest
  // address: after trimming, the shorter vector starts where its own last
  // kept element ends, so the base moves past the trimmed zeros.
  const int64_t full = left ? *m : *n;
  const float* vt = inc < 0 ? v + 2 * (full - lastv) * (-inc) : v;

  const float one[2] = {1.0f, 0.0f};
  const float zero[2] = {0.0f, 0.0f};
  // -tau by flipping both sign bits.
  float mtau[2];
  std::memcpy(mtau, tau, sizeof mtau);
  for (float& part : mtau) {
    uint32_t u;
    std::memcpy(&u, &part, 4);
    u ^= 0x80000000u;
    std::memcpy(&part, &u, 4);
  }
  const int64_t unit = 1;
  if (left) {
    const int64_t lastc = ILACLC(&lastv, n, c, ldc);
    cgemv_dispatch("Conjugate transpose", &lastv, &lastc, one, c, ldc, vt, incv, zero, work, &unit);
    cgerc_entry(&lastv, &lastc, mtau, vt, incv, work, &unit, c, ldc);
  } else {
    const int64_t lastc = ILACLR(m, &lastv, c, ldc);
    cgemv_dispatch("No transpose", &lastc, &lastv, one, c, ldc, vt, incv, zero, work, &unit);
    cgerc_entry(&lastc, &lastv, mtau, work, &unit, vt, incv, c, ldc);
  }
}

}  // namespace qvn
