// Rank-1 updates A := alpha*x*y^T + A (SGER, DGER), A := alpha*x*y^H + A
// (CGERC, ZGERC) and A := alpha*x*y^T + A on complex data (CGERU, ZGERU):
// the members of every CPU target.
//
// Every member takes (m, n, alpha, x, incx, y, incy, a, lda), all by address;
// integers are 64-bit, A is column-major with m rows and n columns. Complex
// scalars and vectors are interleaved pairs (real part first) of floats or
// doubles; increments and lda count complex elements. A negative increment
// starts at the far end of the stored vector, a zero one repeats its first
// element. Nothing is validated or reported: m or n of 0 or below, and a zero
// alpha (either sign; a NaN is not zero), leave A untouched without reading
// x or y.
//
// Each member fixes the rounding of every element (fused or not, which
// products are rounded on their own) and whether a column whose y element is
// zero is skipped; how rows are grouped into vector steps never changes a
// value. The single-precision members and dger_def/dger_cbwr hand each
// column to the AXPY member of their own target and so skip zero columns;
// the complex members do so when x is contiguous (except def and cbwr, which
// always loop by themselves).
#pragma once

#include <cstdint>

#define QVN_GER_PARAMS(T)                                                                          \
  const int64_t *m, const int64_t *n, const T *alpha, const T *x, const int64_t *incx, const T *y, \
      const int64_t *incy, T *a, const int64_t *lda

#define QVN_GER_ARGS m, n, alpha, x, incx, y, incy, a, lda

namespace qvn {

using sger_fn = void(QVN_GER_PARAMS(float));
using dger_fn = void(QVN_GER_PARAMS(double));
using cger_fn = sger_fn;  // complex single: alpha one pair, x, y and A interleaved pairs
using zger_fn = dger_fn;  // complex double

#define QVN_GER_MEMBERS(t) \
  namespace t {            \
  sger_fn sger_##t;        \
  dger_fn dger_##t;        \
  cger_fn cgerc_##t;       \
  cger_fn cgeru_##t;       \
  zger_fn zgerc_##t;       \
  zger_fn zgeru_##t;       \
  }

QVN_GER_MEMBERS(def)
QVN_GER_MEMBERS(mc)
QVN_GER_MEMBERS(mc3)
QVN_GER_MEMBERS(avx)
QVN_GER_MEMBERS(avx2)
QVN_GER_MEMBERS(avx512_tkr)
QVN_GER_MEMBERS(avx512)
#undef QVN_GER_MEMBERS

// The reproducible members are the def bodies under a second name: those use
// SSE2 only, never fuse, and never group their work by an address.
namespace cbwr {
inline constexpr auto& sger_cbwr = def::sger_def;
inline constexpr auto& dger_cbwr = def::dger_def;
inline constexpr auto& cgerc_cbwr = def::cgerc_def;
inline constexpr auto& cgeru_cbwr = def::cgeru_def;
inline constexpr auto& zgerc_cbwr = def::zgerc_def;
inline constexpr auto& zgeru_cbwr = def::zgeru_def;
}  // namespace cbwr

}  // namespace qvn
