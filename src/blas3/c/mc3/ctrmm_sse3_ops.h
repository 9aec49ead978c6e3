// The complex arithmetic of the mc3 CTRMM kernels on 128-bit vectors of two
// complex singles (two rows of one column): a factor held as its real part
// and its imaginary part each broadcast, the data multiplied by the first
// and its real/imaginary-swapped copy by the second, then one add-subtract.
// Every product and sum is rounded on its own; nothing is fused.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ctrmm_sse3 {

using simd::f32x4;

struct cx {
  float re, im;
};

inline cx ld(const float* p) { return {p[0], p[1]}; }
// Only the sign bit of the imaginary part changes.
inline cx conj(cx v) {
  uint32_t u;
  std::memcpy(&u, &v.im, 4);
  u ^= 0x80000000u;
  std::memcpy(&v.im, &u, 4);
  return v;
}
// (p.re*q.re - p.im*q.im, p.re*q.im + p.im*q.re), each product rounded.
inline cx mul(cx p, cx q) { return {p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re}; }
// Alpha is one when its parts compare equal to 1 and 0 (so -0 counts as 0
// and a NaN makes it general).
inline bool is_one(const float* al) { return al[0] == 1.0f && al[1] == 0.0f; }

// A factor broadcast for the vector product.
struct bc {
  f32x4 re, im;
};
inline bc broadcast(cx z) { return {simd::broadcast<f32x4>(z.re), simd::broadcast<f32x4>(z.im)}; }
// x*z per complex lane: (x.re*z.re - x.im*z.im, x.im*z.re + x.re*z.im).
inline f32x4 cmul(f32x4 x, const bc& z) {
  return simd::addsub(simd::mul(x, z.re), simd::mul(simd::swap_pairs(x), z.im));
}
// x*y lane by lane, y's parts duplicated within each element.
inline f32x4 cmul(f32x4 x, f32x4 y) {
  return simd::addsub(simd::mul(x, simd::dup_re(y)), simd::mul(simd::swap_pairs(x), simd::dup_im(y)));
}
inline f32x4 vadd(f32x4 x, f32x4 y) { return simd::add(x, y); }
inline f32x4 flip(f32x4 x) { return simd::flip_im(x); }

inline f32x4 ld2(const float* p) { return simd::loadu<f32x4>(p); }
inline void st2(float* p, f32x4 v) { simd::storeu(p, v); }
inline f32x4 ld1(const float* p) { return simd::load_c1(p); }
inline void st1(float* p, f32x4 v) { simd::store_c1(p, v); }

// The complex element in the low half of a vector, to both halves.
inline f32x4 splat_lo(f32x4 v) { return simd::low_pair_twice(v); }

}  // namespace ctrmm_sse3
QVN_TARGET_NS_END
