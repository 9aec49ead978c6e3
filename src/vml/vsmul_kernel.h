// The vsMul kernel family: one template over the vector width and the way a
// member reaches its main loop and handles its end elements. Each target file
// instantiates it with its own vector type and plan. Every member multiplies
// each pair once, rounded to nearest, so all members give the same bits; they
// differ only in speed. No member reads or writes outside the n elements:
// ends are handled with scalar steps or with masked loads and stores.
#pragma once

#include <cstdint>

#include "runtime/target_ns.h"
#include "simd/simd.h"
#include "vml/vml.h"

QVN_TARGET_NS_BEGIN

enum class vsmul_start {
  direct,          // straight into the main loop
  scalar_peel_y16, // scalar steps until y is 16-byte aligned; all scalar below 32
  masked_peel_a32, // one masked chunk up to the first 32-byte boundary of a
};
enum class vsmul_end {
  groups_then_scalars,  // whole vectors while they fit, then scalar steps
  masked,               // masked chunks of up to one vector
};

// A member's plan. AlignedStores: main-loop stores to y aligned (only with the
// y peel); X87: mask the x87 exceptions too; ZeroUpper: clear the upper
// vector halves before returning.
template <class V, vsmul_start Start, vsmul_end End, bool AlignedStores, bool X87, bool ZeroUpper>
struct vsmul_plan {
  using vec = V;
  static constexpr vsmul_start start = Start;
  static constexpr vsmul_end end = End;
  static constexpr bool aligned_stores = AlignedStores;
  static constexpr bool x87 = X87;
  static constexpr bool zero_upper = ZeroUpper;
};

// The reference program: one rounded product per element.
inline void vsmul_scalar(int64_t from, int64_t to, const float* a, const float* b, float* y) {
  for (int64_t i = from; i < to; ++i) y[i] = a[i] * b[i];
}

// 32 elements per iteration, in one of two schedules with the same single
// rounded product per element; y may be a or b in both, since every element
// is read before the store to its own index.
//  - Short vectors (operands within the first-level cache): all products of
//    the iteration, then all its stores.
//  - Longer ones: stores follow their products two vectors at a time. With
//    the whole iteration's stores batched, the cores measured here ran at
//    two thirds of a plain loop's speed once the operands came from the
//    second-level cache (store misses queue behind each other); the
//    out-of-order core keeps the products in flight either way.
constexpr int64_t k_vsmul_interleave_from = 2048;

template <class P, bool BAligned, int64_t Batch>
QVN_SIMD_INLINE void vsmul_block32(int64_t i, const float* a, const float* b, float* y) {
  using V = typename P::vec;
  constexpr int64_t groups = 32 / V::lanes;
  constexpr int64_t batch = Batch < groups ? Batch : groups;
  for (int64_t g0 = 0; g0 < groups; g0 += batch) {
    V r[batch];
    for (int64_t g = 0; g < batch; ++g) {
      const int64_t k = i + (g0 + g) * V::lanes;
      r[g] = simd::mul(simd::loadu<V>(a + k),
                       BAligned ? simd::load<V>(b + k) : simd::loadu<V>(b + k));
    }
    for (int64_t g = 0; g < batch; ++g) {
      const int64_t k = i + (g0 + g) * V::lanes;
      if constexpr (P::aligned_stores)
        simd::store(y + k, r[g]);
      else
        simd::storeu(y + k, r[g]);
    }
  }
}

template <class P, bool BAligned>
int64_t vsmul_main_loop(int64_t i, int64_t n, const float* a, const float* b, float* y) {
  if (n - i >= k_vsmul_interleave_from)
    for (; n - i >= 32; i += 32) vsmul_block32<P, BAligned, 2>(i, a, b, y);
  else
    for (; n - i >= 32; i += 32) vsmul_block32<P, BAligned, 32>(i, a, b, y);
  return i;
}

// k (1 to one vector) elements; the lanes beyond them are neither read nor
// written (their zeros multiply to zero without raising a flag).
template <class V>
void vsmul_partial(int64_t i, int64_t k, const float* a, const float* b, float* y) {
  simd::store_partial(y + i, simd::mul(simd::load_partial<V>(a + i, k),
                                       simd::load_partial<V>(b + i, k)), k);
}

template <class P>
void vsmul_compute(int64_t n, const float* a, const float* b, float* y) {
  using V = typename P::vec;
  int64_t i = 0;
  if constexpr (P::start == vsmul_start::scalar_peel_y16) {
    const uintptr_t ya = reinterpret_cast<uintptr_t>(y);
    if (n < 32 || (ya & 3) != 0) return vsmul_scalar(0, n, a, b, y);
    const int64_t peel = static_cast<int64_t>((16 - (ya & 15)) & 15) / 4;
    if (n < peel + 32) return vsmul_scalar(0, n, a, b, y);
    vsmul_scalar(0, peel, a, b, y);
    if ((reinterpret_cast<uintptr_t>(b + peel) & 15) == 0)
      i = vsmul_main_loop<P, true>(peel, n, a, b, y);
    else
      i = vsmul_main_loop<P, false>(peel, n, a, b, y);
  } else {
    if constexpr (P::start == vsmul_start::masked_peel_a32) {
      const uintptr_t aa = reinterpret_cast<uintptr_t>(a);
      if ((aa & 3) == 0) {
        int64_t peel = static_cast<int64_t>((32 - (aa & 31)) & 31) / 4;
        if (peel > n) peel = n;
        if (peel > 0) vsmul_partial<V>(0, peel, a, b, y);
        i = peel;
      }
    }
    i = vsmul_main_loop<P, false>(i, n, a, b, y);
  }
  if constexpr (P::end == vsmul_end::masked) {
    for (; i < n; i += V::lanes) vsmul_partial<V>(i, n - i < V::lanes ? n - i : V::lanes, a, b, y);
  } else {
    for (; n - i >= V::lanes; i += V::lanes)
      simd::storeu(y + i, simd::mul(simd::loadu<V>(a + i), simd::loadu<V>(b + i)));
    vsmul_scalar(i, n, a, b, y);
  }
}

// A whole kernel: the floating-point environment around the computation.
template <class P>
void vsmul_run(int32_t n, const float* a, const float* b, float* y) {
  vsmul_fpenv env;
  vsmul_fpenv_enter(&env, P::x87);
  if (n > 0) vsmul_compute<P>(n, a, b, y);
  vsmul_fpenv_leave(&env);
#ifdef __AVX__
  if constexpr (P::zero_upper) _mm256_zeroupper();
#endif
}

QVN_TARGET_NS_END
