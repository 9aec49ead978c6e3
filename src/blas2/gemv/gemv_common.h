// The shared pieces of the real GEMV variants, for files compiled for a CPU
// target: the contract (gemv_contract.inc) in the target's own namespace,
// plus the vector form of the unit-stride beta scaling.
#pragma once

#include <cstdint>
#include <cstring>

#include "entry/diag.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

#include "blas2/gemv/gemv_contract.inc"

// Unit-stride beta scaling in vectors of V: four vectors per step, then whole
// vectors, then one partial vector that touches only the elements of y.
// Every element is one rounded product, as in the scalar form.
template <class V>
struct gemv_unit_vec {
  template <class T>
  static void scale(int64_t len, T beta, T* y) {
    static_assert(sizeof(T) == sizeof(typename V::elem), "vector of the routine's precision");
    constexpr int64_t w = V::lanes;
    const V b = simd::broadcast<V>(beta);
    int64_t i = 0;
    for (; i + 4 * w <= len; i += 4 * w)
      for (int64_t g = 0; g < 4; ++g)
        simd::storeu(y + i + g * w, simd::mul(simd::loadu<V>(y + i + g * w), b));
    for (; i + w <= len; i += w) simd::storeu(y + i, simd::mul(simd::loadu<V>(y + i), b));
    if (i < len) simd::store_partial(y + i, simd::mul(simd::load_partial<V>(y + i, len - i), b), len - i);
  }
};

QVN_TARGET_NS_END
