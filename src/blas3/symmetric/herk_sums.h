// The chunk sums of the CHERK direct kernels, as one template over the
// vector type and the summation form: products conj(u)*v, each product and
// each sum rounded on its own (no fused multiply-add), summed in the fixed
// grouping of the form. The including file is compiled for one CPU target:
// everything lands in its per-target namespace.
#pragma once

#include <cstdint>

#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/ops_wide.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace herk_sums {

// A summation form of a chunk: G vector accumulators, a step taking G runs
// of lanes/2 consecutive products (accumulator g the g-th run), over the
// first B*floor((L - start)/B) products after the start; the accumulators
// folded g with g + G/2 down to one, then its complex lanes halves down to
// one. Then the products left: Pairs, one more E/O pass (E from the sum, O
// from 0) over the pairs left and a last single product; otherwise one by
// one. Every product and sum rounded on its own.
template <int G_, int B_, bool Pairs_>
struct form {
  static constexpr int G = G_, B = B_;
  static constexpr bool pairs = Pairs_;
};
// The mc3 and mc kernels (two complex lanes): E/O in blocks of eight (trans
// N, trans C lower), eight real lanes (trans C upper diagonal), four complex
// lanes (trans C upper off the diagonal).
using form_eo = form<1, 8, true>;
using form_real8 = form<4, 8, false>;
using form_lanes4 = form<2, 4, false>;
// The avx kernel (four complex lanes): four sums over steps of 8, eight
// sums over steps of 8, eight plus eight over steps of 16.
using form_steps8 = form<1, 8, false>;
using form_lanes8 = form<2, 8, false>;
using form_lanes16 = form<4, 16, false>;

// conj(u)*v lane-wise for the complex lanes of v, given ure = dup_re(u) and
// uim = flip_im(dup_im(u)): (ur*vr + ui*vi, ur*vi + (-ui)*vr), which rounds
// exactly as ur*vi - ui*vr.
template <class V>
QVN_SIMD_INLINE V cterm(V ure, V uim, V v) {
  return simd::add(simd::mul(ure, v), simd::mul(uim, simd::swap_pairs(v)));
}
// One product in the low complex lane (the high lane 0).
QVN_SIMD_INLINE simd::f32x4 cterm1(const float *u, const float *v) {
  const simd::f32x4 uu = simd::load_c1(u);
  return cterm(simd::dup_re(uu), simd::flip_im(simd::dup_im(uu)), simd::load_c1(v));
}
QVN_SIMD_INLINE simd::f32x4 to_pair(simd::f32x4 v) { return v; }
QVN_SIMD_INLINE simd::f32x4 in_lane0(simd::f32x4 v, simd::f32x4) { return v; }
#ifdef __AVX__
QVN_SIMD_INLINE simd::f32x4 to_pair(simd::f32x8 v) {
  return simd::add(simd::low_half(v), simd::high_half(v));
}
QVN_SIMD_INLINE simd::f32x8 in_lane0(simd::f32x4 v, simd::f32x8) {
  return simd::join_halves(v, simd::zero<simd::f32x4>());
}
#endif

// The sums of NE elements over L products conj(u_e(p))*v_e(p), u_e and v_e
// rows of complex values: SharedU, every element conjugates u[0]. start 1:
// t_0 alone is the start of lane 0 and the blocks begin at position 1; seq:
// all products one by one from t_0 (L >= 1). Each sum lands in the low
// complex lane of out[e].
template <class V, class F, int NE, bool SharedU>
QVN_SIMD_INLINE void chunk_sums(const float *const *u, const float *const *v, int64_t L,
                                int64_t start, bool seq, simd::f32x4 *out) {
  using simd::f32x4;
  constexpr int VC = V::lanes / 2;
  auto ue = [u](int e) { return SharedU ? u[0] : u[e]; };
  int64_t p = 0;
  if (seq) {
    for (int e = 0; e < NE; ++e) out[e] = cterm1(ue(e), v[e]);
    p = 1;
  } else {
    p = start;
    const int64_t end = p + (L - p) / F::B * F::B;
    if (end > p) {
      V acc[NE][F::G];
      for (int e = 0; e < NE; ++e)
        for (int g = 0; g < F::G; ++g) acc[e][g] = simd::zero<V>();
      if (start)
        for (int e = 0; e < NE; ++e) acc[e][0] = in_lane0(cterm1(ue(e), v[e]), acc[e][0]);
      for (; p < end; p += F::G * VC) {
        for (int g = 0; g < F::G; ++g) {
          const int64_t o = 2 * (p + g * VC);
          if constexpr (SharedU) {
            const V uu = simd::loadu<V>(u[0] + o);
            const V ure = simd::dup_re(uu), uim = simd::flip_im(simd::dup_im(uu));
            for (int e = 0; e < NE; ++e)
              acc[e][g] = simd::add(acc[e][g], cterm(ure, uim, simd::loadu<V>(v[e] + o)));
          } else {
            for (int e = 0; e < NE; ++e) {
              const V uu = simd::loadu<V>(u[e] + o);
              acc[e][g] = simd::add(
                  acc[e][g], cterm(simd::dup_re(uu), simd::flip_im(simd::dup_im(uu)),
                                   simd::loadu<V>(v[e] + o)));
            }
          }
        }
      }
      for (int e = 0; e < NE; ++e) {
        for (int w = F::G / 2; w >= 1; w /= 2)
          for (int g = 0; g < w; ++g) acc[e][g] = simd::add(acc[e][g], acc[e][g + w]);
        out[e] = simd::fold_pairs(to_pair(acc[e][0]));
      }
    } else {
      for (int e = 0; e < NE; ++e) out[e] = start ? cterm1(ue(e), v[e]) : simd::zero<f32x4>();
    }
    if (F::pairs && L - p >= 2) {
      f32x4 acc[NE];
      for (int e = 0; e < NE; ++e) acc[e] = out[e];  // (E, O) = (S, 0)
      for (; p + 2 <= L; p += 2)
        for (int e = 0; e < NE; ++e) {
          const f32x4 uu = simd::loadu<f32x4>(ue(e) + 2 * p);
          acc[e] = simd::add(acc[e], cterm(simd::dup_re(uu), simd::flip_im(simd::dup_im(uu)),
                                           simd::loadu<f32x4>(v[e] + 2 * p)));
        }
      for (int e = 0; e < NE; ++e) out[e] = simd::fold_pairs(acc[e]);
    }
  }
  for (; p < L; ++p)
    for (int e = 0; e < NE; ++e) out[e] = simd::add(out[e], cterm1(ue(e) + 2 * p, v[e] + 2 * p));
}

}  // namespace herk_sums
QVN_TARGET_NS_END
