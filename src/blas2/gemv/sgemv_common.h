// Pieces every SGEMV member shares: unpacking the call with its quick
// returns, the beta stage with the member's power of beta for incy = 0, and
// the scalar loops that walk strided vectors in place. Target header: each
// member's file gets its own copy in qvn::<target>.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/target_ns.h"
#include "simd/ops_sgemv.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace sgv {

// One call after the quick returns. xs and ys point at logical element 0 of
// x and y, so logical element k is xs[k*incx] whatever the sign of incx.
struct call {
  bool notrans;
  int64_t m, n, lda, incx, incy, lenx, leny;
  float alpha, beta;
  const float* a;
  const float* xs;
  float* ys;
  float* y;  // the first stored element of y
};

inline int64_t start_of(int64_t len, int64_t inc) { return inc < 0 ? (1 - len) * inc : 0; }

// The contract's steps 1-3. False when the call returns at once: an empty
// problem, or alpha = 0 with beta = 1 (ordered comparisons, so a NaN never
// returns here).
inline bool unpack(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                   const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                   const float* beta, float* y, const int64_t* incy, call* c) {
  if (*m == 0 || *n == 0) return false;
  if (*alpha == 0.0f && *beta == 1.0f) return false;
  c->notrans = *trans == 'N' || *trans == 'n';
  c->m = *m;
  c->n = *n;
  c->lda = *lda;
  c->incx = *incx;
  c->incy = *incy;
  c->lenx = c->notrans ? *n : *m;
  c->leny = c->notrans ? *m : *n;
  c->alpha = *alpha;
  c->beta = *beta;
  c->a = a;
  c->xs = x + start_of(c->lenx, c->incx);
  c->y = y;
  c->ys = y + start_of(c->leny, c->incy);
  return true;
}

// A float whose + multiplies: the lanes of a power of beta are combined in
// the bracketing of one of the horizontal-sum orders.
struct prod {
  float v;
};
inline prod operator+(prod a, prod b) { return {a.v * b.v}; }

// beta^f times c formed in W lanes seeded with c: lanes (c, 1, ..., 1), each
// multiplied by beta twice per step of 2W factors, combined by halving, the
// rest of the factors one at a time. Below 2W factors, c*beta*beta*... in turn.
template <class V>
struct power_seeded {
  static float apply(float c, float beta, int64_t f) {
    constexpr int w = V::lanes;
    if (f < 2 * w) {
      for (int64_t k = 0; k < f; ++k) c = c * beta;
      return c;
    }
    alignas(64) float l[w];
    l[0] = c;
    for (int i = 1; i < w; ++i) l[i] = 1.0f;
    V acc = simd::load<V>(l);
    const V b = simd::broadcast<V>(beta);
    for (int64_t s = f / (2 * w); s > 0; --s) acc = simd::mul(simd::mul(acc, b), b);
    simd::store(l, acc);
    prod p[w];
    for (int i = 0; i < w; ++i) p[i] = {l[i]};
    float r = simd::hs_halves::reduce<prod, w>(p).v;
    for (int64_t k = f % (2 * w); k > 0; --k) r = r * beta;
    return r;
  }
};

#ifdef __AVX512F__
// beta^f in sixteen lanes started at 1.0: twice per lane per step of 32
// factors, the remaining r factors on lanes 0..min(r,16)-1 and then on lanes
// 0..r-17, the lanes combined in the bracketing of Order; c times that.
template <class Order>
struct power_lanes16 {
  static float apply(float c, float beta, int64_t f) {
    using V = simd::f32x16;
    V acc = simd::broadcast<V>(1.0f);
    const V b = simd::broadcast<V>(beta);
    for (int64_t s = f / 32; s > 0; --s) acc = simd::mul(simd::mul(acc, b), b);
    const int64_t r = f % 32;
    if (r > 0) acc = simd::mul_lead(acc, b, r < 16 ? r : 16);
    if (r > 16) acc = simd::mul_lead(acc, b, r - 16);
    alignas(64) float l[16];
    simd::store(l, acc);
    prod p[16];
    for (int i = 0; i < 16; ++i) p[i] = {l[i]};
    return c * Order::template reduce<prod, 16>(p).v;
  }
};
#endif

// The beta stage over the leny logical elements of y: beta = 1 leaves y
// alone, beta = 0 stores +0.0 (so NaN and infinity do not survive), any other
// beta (NaN included) is one rounded multiplication per element. With
// incy = 0 every logical element is y[0]: zero, or y[0] times the member's
// power of beta. The vector width and the split of the loop change nothing.
template <class V, class Power>
void beta_stage(const call& c) {
  const float beta = c.beta;
  if (beta == 1.0f) return;
  const int64_t len = c.leny;
  if (c.incy == 0) {
    c.y[0] = beta == 0.0f ? 0.0f : Power::apply(c.y[0], beta, len);
    return;
  }
  if (c.incy == 1) {
    float* y = c.y;
    if (beta == 0.0f) {
      std::memset(y, 0, static_cast<size_t>(len) * sizeof(float));
      return;
    }
    const V b = simd::broadcast<V>(beta);
    int64_t i = 0;
    for (; i + V::lanes <= len; i += V::lanes) simd::storeu(y + i, simd::mul(simd::loadu<V>(y + i), b));
    if (i < len) simd::store_partial(y + i, simd::mul(simd::load_partial<V>(y + i, len - i), b), len - i);
    return;
  }
  float* ys = c.ys;
  const int64_t inc = c.incy;
  if (beta == 0.0f) {
    for (int64_t k = 0; k < len; ++k) ys[k * inc] = 0.0f;
  } else {
    for (int64_t k = 0; k < len; ++k) ys[k * inc] = ys[k * inc] * beta;
  }
}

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
