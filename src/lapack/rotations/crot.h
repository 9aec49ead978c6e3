// Complex plane rotations with a real cosine and a complex sine, single
// precision: the generator CLARTG and the application to two vectors through
// the kernel of the running CPU target.
//
// Fortran calling convention: every argument by address, 64-bit integers;
// a complex value is two consecutive floats, real part first.
#pragma once

#include <cstdint>

namespace qvn {

// (CS, SN, R) with CS real and [CS SN; -conj(SN) CS]*(F, G) = (R, 0), without
// needless overflow or underflow. F and G are read only.
void CLARTG(const float* f, const float* g, float* cs, float* sn, float* r);

// x(i) := c*x(i) + s*y(i), y(i) := c*y(i) - conj(s)*x(i) for n pairs, from
// the old values; negative increments start at the far end; n <= 0 does
// nothing. C real, S complex.
using crot_fn = void(const int64_t* n, float* cx, const int64_t* incx, float* cy,
                     const int64_t* incy, const float* c, const float* s);
// The kernel of this processor's CPU target, chosen on the first call.
crot_fn crot_dispatch;

// The per-target kernels (the mc and mc3 members live with the level-1
// rotations).
namespace def {
crot_fn crot_def;
}
namespace cbwr {
// The reproducible member: the def code itself.
inline constexpr auto& crot_cbwr = def::crot_def;
}
namespace avx {
crot_fn crot_avx;
}
namespace avx2 {
crot_fn crot_avx2;
}
namespace avx512 {
crot_fn crot_avx512;
}
namespace avx512_tkr {
crot_fn crot_avx512_tkr;
}

}  // namespace qvn
