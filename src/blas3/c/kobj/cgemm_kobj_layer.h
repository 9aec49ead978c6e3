// The single-complex kobj layer of the avx, mc3 and mc targets as templates
// that each target's files instantiate in one line: beta scaling, the
// blocked driver, the small-K selector and the road of one CGEMM call.
// Included by target files only (and by tests under a target name of their
// own): everything lands in the including target's namespace.
//
//   void cgemm_beta_mc(QVN_GEMM_BETA_PARAMS(float)) {
//     cgemm_beta_body<simd::f32x4, true>(m, n, beta, c, ldc);
//   }
//   int32_t cgemm_blocked_mc(QVN_GEMM_BLOCKED_PARAMS(float)) {
//     return cgemm_blocked<cgemm_beta_mc, cgemm_nopack_mc>(QVN_GEMM_BLOCKED_FWD);
//   }
//   using road_mc = cgemm_road_policy<small_k_mc, cgemm_beta_mc, clear, cl3_kobj_init_mc,
//                                     cgemm_nopack_mc, cgemm_blocked_mc, false>;
//   void cgemm_small_k_select_mc(QVN_GEMM_PARAMS(float)) { cgemm_small_k_select<road_mc>(...); }
//   void cgemm_mc(QVN_GEMM_PARAMS(float)) { cgemm_kobj_road<road_mc>(QVN_GEMM_FWD); }
//
// The road is the framework's kernel-object road (kobj_variant_road.h) with
// the two complex differences: the small-K road wants M and N of at least
// 3, and on avx a zero beta is not a scaling step but travels on to the
// kernels (alpha 0 then zero-fills C). The blocked driver is the
// framework's over c_elem with strategy function return_two; under
// strategy 8 it runs a depth beyond one K block block by block over the
// caller's packed A instead of dropping it.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas3/c/kobj/cl3_kobj.h"
#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/kobj_variant_road.h"
#include "blas3/framework/l3_elem.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace cbeta_detail {

// One complex element at any float-aligned address.
QVN_SIMD_INLINE void scale_one(float* p, float br, float bi, bool zero) {
  float v[2] = {0.0f, 0.0f};
  if (!zero) {
    float x[2];
    std::memcpy(x, p, sizeof x);
    v[0] = br * x[0] - bi * x[1];
    v[1] = br * x[1] + bi * x[0];
  }
  std::memcpy(p, v, sizeof v);
}

// lanes/2 complex elements: (br*xr - bi*xi, br*xi + bi*xr) lane by lane,
// the same two rounded products and one rounded sum or difference.
template <class V, bool Aligned>
QVN_SIMD_INLINE void scale_vec(float* p, V brv, V biv, bool zero) {
  V r;
  if (zero) {
    r = simd::zero<V>();
  } else {
    const V x = Aligned ? simd::load<V>(p) : simd::loadu<V>(p);
    r = simd::addsub(simd::mul(x, brv), simd::mul(simd::swap_pairs(x), biv));
  }
  if constexpr (Aligned) simd::store(p, r);
  else simd::storeu(p, r);
}

template <class V, bool Aligned>
QVN_SIMD_INLINE void scale_run(float* col, int64_t from, int64_t to, float br, float bi,
                               bool zero) {
  constexpr int64_t per = V::lanes / 2;  // complex elements per vector
  const V brv = simd::broadcast<V>(br), biv = simd::broadcast<V>(bi);
  int64_t i = from;
  for (; i + 2 * per <= to; i += 2 * per) {
    scale_vec<V, Aligned>(col + 2 * i, brv, biv, zero);
    scale_vec<V, Aligned>(col + 2 * (i + per), brv, biv, zero);
  }
  for (; i + per <= to; i += per) scale_vec<V, Aligned>(col + 2 * i, brv, biv, zero);
  for (; i < to; ++i) scale_one(col + 2 * i, br, bi, zero);
}

}  // namespace cbeta_detail

// C := beta*C over an m by n block; a zero beta (both parts compare equal
// to 0, -0.0 included) stores 0+0i without reading C. Every element gets
// the same sequence wherever it lies, so the forms below agree bit for bit.
// Peel: each column's first element is done alone when that brings the
// rest to a 16-byte boundary, then aligned vectors; a column off its
// 8-byte boundary goes element by element. Otherwise unaligned vectors.
template <class V, bool Peel>
void cgemm_beta_body(QVN_GEMM_BETA_PARAMS(float)) {
  using namespace cbeta_detail;
  const int64_t M = *m, N = *n, LDC = *ldc;
  if (M <= 0 || N <= 0) return;
  const float br = beta[0], bi = beta[1];
  const bool zero = l3::is_zero<c_elem>(beta);
  for (int64_t j = 0; j < N; ++j) {
    float* col = c + 2 * j * LDC;
    if constexpr (Peel) {
      const uintptr_t addr = reinterpret_cast<uintptr_t>(col);
      if (addr & 7) {
        for (int64_t i = 0; i < M; ++i) scale_one(col + 2 * i, br, bi, zero);
        continue;
      }
      const int64_t lead = (addr & 15) ? 1 : 0;
      if (lead) scale_one(col, br, bi, zero);
      scale_run<V, true>(col, lead, M, br, bi, zero);
    } else {
      scale_run<V, false>(col, 0, M, br, bi, zero);
    }
  }
}

// The blocked driver of a target: the framework's over c_elem.
template <gemm_beta_sig<float>* Beta, gemm_sig<float>* Nopack>
int32_t cgemm_blocked(QVN_GEMM_BLOCKED_PARAMS(float)) {
  return gemm_blocked<c_elem, Beta, Nopack, return_two, true>(QVN_GEMM_BLOCKED_FWD);
}

// The road policy of a target (see the framework road for the members).
template <const cgemm_small_k_table& SmallK, gemm_beta_sig<float>* Beta,
          int32_t (*Clear)(ckobj*), void (*Init)(ckobj*), gemm_sig<float>* Nopack,
          cgemm_blocked_fn* Blocked, bool ZeroBetaToKernels>
struct cgemm_road_policy {
  static constexpr int64_t small_k_min_mn = 3;
  static constexpr bool beta_zero_to_kernels = ZeroBetaToKernels;
  static constexpr cgemm_fn* const* small_k = SmallK;
  static void beta(QVN_GEMM_BETA_PARAMS(float)) { Beta(m, n, beta, c, ldc); }
  static int32_t clear(ckobj* obj) { return Clear(obj); }
  static void init(ckobj* obj) { Init(obj); }
  static void nopack(QVN_GEMM_PARAMS(float)) { Nopack(QVN_GEMM_FWD); }
  static int32_t strategy(QVN_GEMM_STRATEGY_PARAMS(float)) {
    (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)beta, (void)c, (void)ldc, (void)obj;
    return return_two();
  }
  static int32_t blocked(QVN_GEMM_BLOCKED_PARAMS(float)) { return Blocked(QVN_GEMM_BLOCKED_FWD); }
};

template <class P>
void cgemm_small_k_select(QVN_GEMM_PARAMS(float)) {
  gemm_small_k_select<c_elem, P>(QVN_GEMM_FWD);
}

template <class P>
void cgemm_kobj_road(QVN_GEMM_PARAMS(float)) {
  gemm_kobj_road<c_elem, P>(QVN_GEMM_FWD);
}

QVN_TARGET_NS_END
