// Pieces the SGEMV members share beyond the GEMV contract (gemv_common.h):
// the call unpacked for the product stage, the powers of beta of the
// single-precision members, and the scalar forms that walk strided vectors
// in place. Target header: each member's file gets its own copy in
// qvn::<target>.
#pragma once

#include <cstdint>

#include "blas2/gemv/gemv_common.h"
#include "runtime/target_ns.h"
#include "simd/ops_sgemv.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace sgv {

// The product stage's view of a call. xs and ys point at logical element 0
// of x and y, so logical element k is xs[k*incx] whatever the sign of incx;
// x and y are the first stored elements.
struct call {
  bool notrans;
  int64_t m, n, lda, incx, incy, lenx, leny;
  float alpha;
  const float* a;
  const float* x;
  const float* xs;
  float* y;
  float* ys;
};

inline call make_call(bool notrans, int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                      const float* x, int64_t incx, float* y, int64_t incy) {
  call c;
  c.notrans = notrans;
  c.m = m;
  c.n = n;
  c.lda = lda;
  c.incx = incx;
  c.incy = incy;
  c.lenx = notrans ? n : m;
  c.leny = notrans ? m : n;
  c.alpha = alpha;
  c.a = a;
  c.x = x;
  c.xs = x + gemv_origin(c.lenx, incx);
  c.y = y;
  c.ys = y + gemv_origin(c.leny, incy);
  return c;
}

// The contract's product stage handed to Body::product(const call&).
template <class Body>
struct product {
  static void run(bool notrans, int64_t m, int64_t n, const float* alpha, const float* a,
                  int64_t lda, const float* x, int64_t incx, float* y, int64_t incy) {
    Body::product(make_call(notrans, m, n, *alpha, a, lda, x, incx, y, incy));
  }
};

// y := alpha*op(A)*x + beta*y: the contract around Body's product stage.
template <class Power, class V, class Body>
inline void run(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                const float* beta, float* y, const int64_t* incy) {
  gemv_contract<Power, gemv_unit_vec<V>, product<Body>>(trans, m, n, alpha, a, lda, x, incx, beta,
                                                        y, incy);
}

// ---- powers of beta for incy = 0 ----

// W lanes seeded with y[0], 2W factors per step, folded by halving (for W = 8
// ((l0*l4)*(l2*l6))*((l1*l5)*(l3*l7))), the rest one at a time.
template <int W>
struct pow_seeded_plan;
template <>
struct pow_seeded_plan<4> {
  using type = gemv_pow_seeded<4, 8, gemv_pc_quad>;
};
template <>
struct pow_seeded_plan<8> {
  using type = gemv_pow_seeded<8, 16, gemv_pc_oct>;
};
template <class V>
using pow_seeded = typename pow_seeded_plan<V::lanes>::type;

// Sixteen lanes folded by halving: l(k)*l(k+8), then halves again.
struct pc16_halves {
  template <class T>
  static T combine(const T* l) {
    return gemv_pc_halves::fold<T, 16>(l);
  }
};
// Sixteen lanes paired as p(k) = l(k)*l(k+8), then
// ((p6*p0)*(p4*p2))*((p7*p1)*(p5*p3)).
struct pc16_mirror {
  template <class T>
  static T combine(const T* l) {
    T p[8];
    for (int k = 0; k < 8; ++k) p[k] = l[k] * l[k + 8];
    return ((p[6] * p[0]) * (p[4] * p[2])) * ((p[7] * p[1]) * (p[5] * p[3]));
  }
};
// Sixteen lanes started at 1.0, 32 factors per step, the rest spread over
// lanes 0, 1, ... (a second time from lane 0 past sixteen); y[0] times the
// combined lanes.
template <class Combine>
using pow_lanes16 = gemv_pow_spread<16, 32, Combine>;

// ---- scalar forms --------------------------------------------------------------------

// One product term added to s: fused, or product rounded and then added.
template <bool Fused>
inline float term(float x, float a, float s) {
  if constexpr (Fused)
    return __builtin_fmaf(x, a, s);
  else
    return s + x * a;
}

// The transposed product of one column with eight scalar partial sums: the
// first starts at the seed x(0)*A(0, j), rows 1..8q go to sum (i - 1) mod 8,
// the sums are combined in the bracketing of Order, and the last (m-1) mod 8
// rows are added one at a time from the last row back.
template <bool Fused, class Order>
float dot8_tail_back(int64_t m, const float* col, const float* xs, int64_t incx) {
  float s[8] = {xs[0] * col[0], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const int64_t full = 8 * ((m - 1) / 8);
  for (int64_t i = 1; i <= full; i += 8)
    for (int k = 0; k < 8; ++k) s[k] = term<Fused>(xs[(i + k) * incx], col[i + k], s[k]);
  float r = Order::template reduce<float, 8>(s);
  for (int64_t i = m - 1; i > full; --i) r = term<Fused>(xs[i * incx], col[i], r);
  return r;
}

}  // namespace sgv
QVN_TARGET_NS_END
