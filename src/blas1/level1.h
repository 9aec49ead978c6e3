// Level-1 vector kernels: the module header.
//
// Every routine exists once per CPU target, as a member named
// <routine>_<target> in namespace qvn::<target> (def, cbwr for the
// reproducible mode, mc, mc3, avx, avx2, avx512, avx512_tkr). A dispatcher
// picks one member per process; other modules may also call a member of
// their own target directly.
//
// Conventions shared by all members:
// - Counts and increments are signed 64-bit integers passed by address;
//   scalars by address; vectors as the address of their first stored element.
// - Element i (0 .. n-1) of a vector with increment inc lies at i*inc for
//   inc >= 0 and at (n-1-i)*|inc| for inc < 0; inc = 0 repeats element 0.
// - Complex single data are interleaved float pairs (real part first), complex
//   double data interleaved double pairs; increments count complex elements.
// - n <= 0 touches nothing (the complex dot products then store 0 + 0i).
// - No member reads or writes outside the elements it is given.
// - Each member fixes its arithmetic (fusion, partial sums, their order), so
//   it returns the same bits for the same input on every call and machine;
//   members of different targets may differ in the last bits.
//
// Where several targets share one routine, the body is compiled once, for
// the lowest of them, and the other names are bound to it (references below).
#pragma once

#include <cstdint>

namespace qvn {

// ---- member signatures ------------------------------------------------------

using scopy_fn = void(const int64_t* n, const float* x, const int64_t* incx, float* y,
                      const int64_t* incy);
using dcopy_fn = void(const int64_t* n, const double* x, const int64_t* incx, double* y,
                      const int64_t* incy);
using ccopy_fn = scopy_fn;  // x, y: n complex elements as 2n floats
using zcopy_fn = dcopy_fn;  // x, y: n complex elements as 2n doubles

using sswap_fn = void(const int64_t* n, float* x, const int64_t* incx, float* y,
                      const int64_t* incy);
using dswap_fn = void(const int64_t* n, double* x, const int64_t* incx, double* y,
                      const int64_t* incy);
using cswap_fn = sswap_fn;

using sscal_fn = void(const int64_t* n, const float* alpha, float* x, const int64_t* incx);
using dscal_fn = void(const int64_t* n, const double* alpha, double* x, const int64_t* incx);
using cscal_fn = sscal_fn;   // alpha: one complex element (2 floats)
using csscal_fn = sscal_fn;  // alpha: one float; x complex

using sdot_fn = float(const int64_t* n, const float* x, const int64_t* incx, const float* y,
                      const int64_t* incy);
// result: one complex element (2 floats) that receives the sum; it must not
// overlap x or y.
using cdot_fn = void(float* result, const int64_t* n, const float* x, const int64_t* incx,
                     const float* y, const int64_t* incy);

using sasum_fn = float(const int64_t* n, const float* x, const int64_t* incx);
using scasum_fn = sasum_fn;  // x complex; sum of |re| + |im|

// ---- members ----------------------------------------------------------------

namespace def {
scopy_fn scopy_def;
dcopy_fn dcopy_def;
ccopy_fn ccopy_def;
zcopy_fn zcopy_def;
sswap_fn sswap_def;
dswap_fn dswap_def;
cswap_fn cswap_def;
sscal_fn sscal_def;
dscal_fn dscal_def;   // multiplies for every alpha
cscal_fn cscal_def;   // unfused complex product
csscal_fn csscal_def;
sdot_fn sdot_def;     // peels to 16-byte alignment: depends on the addresses
cdot_fn cdotc_def;
cdot_fn cdotu_def;
sasum_fn sasum_def;
scasum_fn scasum_def;
}  // namespace def

// The reproducible members: results depend only on sizes, values and
// increments, never on addresses.
namespace cbwr {
sdot_fn sdot_cbwr;
cdot_fn cdotc_cbwr;
cdot_fn cdotu_cbwr;
sasum_fn sasum_cbwr;
scasum_fn scasum_cbwr;
static constexpr scopy_fn& scopy_cbwr = def::scopy_def;
static constexpr dcopy_fn& dcopy_cbwr = def::dcopy_def;
static constexpr ccopy_fn& ccopy_cbwr = def::ccopy_def;
static constexpr zcopy_fn& zcopy_cbwr = def::zcopy_def;
static constexpr sswap_fn& sswap_cbwr = def::sswap_def;
static constexpr dswap_fn& dswap_cbwr = def::dswap_def;
static constexpr cswap_fn& cswap_cbwr = def::cswap_def;
static constexpr sscal_fn& sscal_cbwr = def::sscal_def;
static constexpr dscal_fn& dscal_cbwr = def::dscal_def;
static constexpr cscal_fn& cscal_cbwr = def::cscal_def;
static constexpr csscal_fn& csscal_cbwr = def::csscal_def;
}  // namespace cbwr

namespace mc {
dcopy_fn dcopy_mc;
zcopy_fn zcopy_mc;
dswap_fn dswap_mc;
sscal_fn sscal_mc;
dscal_fn dscal_mc;  // returns at once, x untouched, when alpha == 1
cscal_fn cscal_mc;  // forwards to cscal_kernel_mc
cscal_fn cscal_kernel_mc;
csscal_fn csscal_mc;
sdot_fn sdot_mc;    // residue-class sums: independent of the offsets
cdot_fn cdotc_mc;   // forward to the kernels below
cdot_fn cdotu_mc;
cdot_fn cdotc_kernel_mc;
cdot_fn cdotu_kernel_mc;
sasum_fn sasum_mc;
scasum_fn scasum_mc;
static constexpr scopy_fn& scopy_mc = def::scopy_def;
static constexpr ccopy_fn& ccopy_mc = def::ccopy_def;
static constexpr sswap_fn& sswap_mc = def::sswap_def;
static constexpr cswap_fn& cswap_mc = def::cswap_def;
}  // namespace mc

namespace mc3 {
scopy_fn scopy_mc3;
ccopy_fn ccopy_mc3;
sscal_fn sscal_mc3;
cscal_fn cscal_mc3;
csscal_fn csscal_mc3;
sdot_fn sdot_mc3;
cdot_fn cdotc_mc3;
cdot_fn cdotu_mc3;
sasum_fn sasum_mc3;
scasum_fn scasum_mc3;
static constexpr dcopy_fn& dcopy_mc3 = mc::dcopy_mc;
static constexpr zcopy_fn& zcopy_mc3 = mc::zcopy_mc;
static constexpr sswap_fn& sswap_mc3 = def::sswap_def;
static constexpr dswap_fn& dswap_mc3 = mc::dswap_mc;
static constexpr cswap_fn& cswap_mc3 = def::cswap_def;
static constexpr dscal_fn& dscal_mc3 = mc::dscal_mc;
}  // namespace mc3

namespace avx {
sscal_fn sscal_avx;
cscal_fn cscal_avx;
csscal_fn csscal_avx;
cdot_fn cdotc_avx;
cdot_fn cdotu_avx;
scasum_fn scasum_avx;
static constexpr scopy_fn& scopy_avx = mc3::scopy_mc3;
static constexpr dcopy_fn& dcopy_avx = mc::dcopy_mc;
static constexpr ccopy_fn& ccopy_avx = mc3::ccopy_mc3;
static constexpr zcopy_fn& zcopy_avx = mc::zcopy_mc;
static constexpr sswap_fn& sswap_avx = def::sswap_def;
static constexpr dswap_fn& dswap_avx = mc::dswap_mc;
static constexpr cswap_fn& cswap_avx = def::cswap_def;
static constexpr dscal_fn& dscal_avx = mc::dscal_mc;
static constexpr sdot_fn& sdot_avx = mc3::sdot_mc3;
static constexpr sasum_fn& sasum_avx = mc3::sasum_mc3;
}  // namespace avx

// The wide targets share one set of templates; each declares the same list.
#define QVN_L1_WIDE_MEMBERS(t) \
  namespace t {                \
  scopy_fn scopy_##t;          \
  dcopy_fn dcopy_##t;          \
  ccopy_fn ccopy_##t;          \
  zcopy_fn zcopy_##t;          \
  sswap_fn sswap_##t;          \
  dswap_fn dswap_##t;          \
  cswap_fn cswap_##t;          \
  sscal_fn sscal_##t;          \
  dscal_fn dscal_##t;          \
  cscal_fn cscal_##t;          \
  csscal_fn csscal_##t;        \
  sdot_fn sdot_##t;            \
  cdot_fn cdotc_##t;           \
  cdot_fn cdotu_##t;           \
  sasum_fn sasum_##t;          \
  scasum_fn scasum_##t;        \
  }
QVN_L1_WIDE_MEMBERS(avx2)
QVN_L1_WIDE_MEMBERS(avx512)
QVN_L1_WIDE_MEMBERS(avx512_tkr)
#undef QVN_L1_WIDE_MEMBERS

}  // namespace qvn

// Axpy, rotations, norms and index searches.
#if __has_include("blas1/level1_b.h")
#include "blas1/level1_b.h"
#endif
