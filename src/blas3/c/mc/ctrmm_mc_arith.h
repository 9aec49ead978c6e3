// The complex arithmetic shared by the single-complex TRMM kernels of the mc
// target, on 16-byte vectors of two complex elements (real parts in the even
// lanes). A single element travels in the low half of a vector through the
// same instructions, so a row done alone rounds exactly like a row done in a
// vector step.
//
// Every product is (x.re*y.re - x.im*y.im, x.re*y.im + x.im*y.re): four
// rounded products, one rounded subtraction and one rounded addition, never
// fused. The form is symmetric, so either factor may be the broadcast one.
#pragma once

#include <cstdint>

#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ctrmm_mc_ar {

using simd::f32x4;

// A coefficient spread for the vector steps: its real part in every lane of
// one vector, its imaginary part in every lane of another.
struct coef {
  f32x4 re, im;
};
inline coef spread(const float* c) {
  return {simd::broadcast<f32x4>(c[0]), simd::broadcast<f32x4>(c[1])};
}
// From the low element of c.
inline coef spread(f32x4 c) { return {simd::splat<0>(c), simd::splat<1>(c)}; }
// c * x for both elements of x.
inline f32x4 cmul(const coef& c, f32x4 x) {
  return simd::addsub(simd::mul(c.re, x), simd::mul(c.im, simd::swap_pairs(x)));
}
// u * v elementwise, the real and imaginary parts of u duplicated.
inline f32x4 cmul(f32x4 u, f32x4 v) { return simd::cmul_sep(u, v); }
inline f32x4 cadd(f32x4 a, f32x4 b) { return simd::add(a, b); }
inline f32x4 conj(f32x4 v) { return simd::flip_im(v); }

// One element (8 bytes, any 4-byte address) in the low half; the rest 0.
inline f32x4 ld1(const float* p) { return simd::load_c1(p); }
inline void st1(float* p, f32x4 v) { simd::store_c1(p, v); }
// Two consecutive elements.
inline f32x4 ld2(const float* p) { return simd::loadu<f32x4>(p); }
inline void st2(float* p, f32x4 v) { simd::storeu(p, v); }
inline f32x4 ld2a(const float* p) { return simd::load<f32x4>(p); }
inline void st2a(float* p, f32x4 v) { simd::store(p, v); }
// The low element plus the high element.
inline f32x4 fold(f32x4 v) { return simd::add(v, f32x4{_mm_movehl_ps(v.v, v.v)}); }

// Rows peeled to bring `p` to a 16-byte boundary: 0 or 1, or -1 when p is
// not on the 8-byte grid (every row then goes alone).
inline int peel_of(const float* p) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  return (u & 7) != 0 ? -1 : (u & 15) != 0 ? 1 : 0;
}

// The unit alpha: both parts compare equal to (1, 0) (-0 counts as 0, NaN
// never equal).
inline bool is_one(const float* alpha) { return alpha[0] == 1.0f && alpha[1] == 0.0f; }

}  // namespace ctrmm_mc_ar
QVN_TARGET_NS_END
