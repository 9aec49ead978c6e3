// The small-matrix QR kernels of DGEQRF and SGEQRF (max(M, N) <= 20), one
// member per CPU target, and their dispatchers.
//
// A member factors A = Q*R in the output format of xGEQRF: R on and above the
// diagonal, the Householder vectors (unit first element not stored) below
// it, their scalars in TAU(1..min(M, N)). Arguments, in order:
//   M, N    sizes; negative values are not rejected
//   A       M x N, column-major, leading dimension LDA >= max(1, M)
//   TAU     min(M, N) scalars; nothing past them is touched
//   WORK    room for max(1, N) elements; WORK(1) returns max(1, N) (N = 1
//           for the order-1 matrix), the rest is scratch
//   LWORK   -1 asks for the workspace size only; any other value factors
//   INFO    always 0
// The entries (and the dispatchers) take all eight by address; the bodies
// take M, N, LDA and LWORK by value. No argument is checked, nothing is
// allocated and nothing is called but xLAMCH.
//
// Within one arithmetic form the members agree bit for bit: in double, def,
// mc and mc3; in single, def, mc, mc3 and avx, and avx512 with avx512_tkr.
// Others differ in the last bits (vector width of the dot products, fused
// multiply-adds, and in double the avx512_tkr quotients and roots).
#pragma once

#include <cstdint>

namespace qvn {

using dgeqrf_small_fn = void(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                             double* tau, double* work, const int64_t* lwork, int64_t* info);
using sgeqrf_small_fn = void(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                             float* tau, float* work, const int64_t* lwork, int64_t* info);
using dgeqrf_small_body_fn = void(int64_t m, int64_t n, double* a, int64_t lda, double* tau,
                                  double* work, int64_t lwork, int64_t* info);
using sgeqrf_small_body_fn = void(int64_t m, int64_t n, float* a, int64_t lda, float* tau,
                                  float* work, int64_t lwork, int64_t* info);

#define QVN_GEQRF_SMALL_DECLARE(t)                 \
  namespace t {                                    \
  dgeqrf_small_fn dgeqrf_small_##t;                \
  dgeqrf_small_body_fn dgeqrf_small_body_##t;      \
  sgeqrf_small_fn sgeqrf_small_##t;                \
  sgeqrf_small_body_fn sgeqrf_small_body_##t;      \
  }
QVN_GEQRF_SMALL_DECLARE(avx512)
QVN_GEQRF_SMALL_DECLARE(avx512_tkr)
QVN_GEQRF_SMALL_DECLARE(avx2)
QVN_GEQRF_SMALL_DECLARE(avx)
QVN_GEQRF_SMALL_DECLARE(mc3)
QVN_GEQRF_SMALL_DECLARE(mc)
QVN_GEQRF_SMALL_DECLARE(def)
#undef QVN_GEQRF_SMALL_DECLARE

// Choose the member by the CPU-type code alone (no reproducible-mode
// member) on the first call, keep it, and hand it the eight arguments. A
// code without a member prints catalog message 1213 and ends the process
// with exit code 1.
dgeqrf_small_fn dgeqrf_small_dispatch;
sgeqrf_small_fn sgeqrf_small_dispatch;

}  // namespace qvn
