// The one text of the packing members of dgemm_pack_a_alpha.h, for the
// target files that instantiate it (inside their own namespace).
//
// The walk goes down four columns of A at once, 8 rows per step (two 4 by 4
// blocks, one per sliver), so every source column is one sequential stream;
// a last step of 4 rows takes an odd count of slivers; the 1 to 3 columns
// past the last whole group follow the same walk, and the columns of their
// block that have no source get +0.0.
#pragma once

#include <cstdint>
#include <xmmintrin.h>

#include "blas3/d/dgemm_pack_a_alpha.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace pack_a_alpha {

// Where a member prefetches (bytes; 0: none). Source lines go in as
// non-temporal hints, destination lines into every level.
struct prefetch_plan {
  int src_ahead;      // past the first element each column's step reads
  bool src_in_four;   // also in 4-row steps
  int dst_first;      // past the start of each block written
  int dst_second;
  bool may_align;     // aligned pair loads when A and lda allow
};

inline void prefetch_nta(const void* p, uintptr_t bytes) {
  // Formed as an integer: the line may lie beyond the operand.
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + bytes),
               _MM_HINT_NTA);
}

// Rows [i, i + 4) of `cols` columns starting at src (column stride ld) into
// the block at dst: row i + s of column c to element 4c + s.
template <bool Aligned>
inline void block4(const double* src, int64_t ld, int64_t cols, double* dst, simd::f64x2 al) {
  for (int64_t c = 0; c < cols; ++c) {
    const double* s = src + c * ld;
    for (int h = 0; h < 4; h += 2) {
      const simd::f64x2 v = Aligned ? simd::load<simd::f64x2>(s + h) : simd::loadu<simd::f64x2>(s + h);
      simd::store(dst + 4 * c + h, simd::mul(v, al));
    }
  }
}

template <prefetch_plan const& P, bool Aligned>
inline void walk(const double* a, int64_t ld, int64_t m4, int64_t k, double* ap, int64_t ldap,
                 simd::f64x2 al) {
  const int64_t groups = k / 4, rest = k % 4;
  for (int64_t g = 0; g <= groups; ++g) {
    const int64_t cols = g < groups ? 4 : rest;
    if (cols == 0) break;
    const bool whole = cols == 4;  // no prefetch in the last, partial group
    const double* src = a + 4 * g * ld;
    double* blk = ap + 16 * g;
    int64_t i = 0;
    for (; m4 - i >= 8; i += 8) {
      double* d0 = blk + (i / 4) * ldap;
      double* d1 = d0 + ldap;
      if (whole && P.src_ahead)
        for (int64_t c = 0; c < 4; ++c) prefetch_nta(src + c * ld + i, P.src_ahead);
      if (whole && P.dst_first) {
        simd::prefetch(d0, P.dst_first), simd::prefetch(d1, P.dst_first);
        if (P.dst_second) simd::prefetch(d0, P.dst_second), simd::prefetch(d1, P.dst_second);
      }
      block4<Aligned>(src + i, ld, cols, d0, al);
      block4<Aligned>(src + i + 4, ld, cols, d1, al);
    }
    if (m4 - i == 4) {
      double* d0 = blk + (i / 4) * ldap;
      if (whole && P.src_ahead && P.src_in_four)
        for (int64_t c = 0; c < 4; ++c) prefetch_nta(src + c * ld + i, P.src_ahead);
      if (whole && P.dst_first) {
        simd::prefetch(d0, P.dst_first);
        if (P.dst_second) simd::prefetch(d0, P.dst_second);
      }
      block4<Aligned>(src + i, ld, cols, d0, al);
    }
    if (!whole) {
      // The padding columns of the last block: +0.0, never alpha*0.
      const simd::f64x2 z = simd::zero<simd::f64x2>();
      for (int64_t p = 0; 4 * p < m4; ++p)
        for (int64_t c = cols; c < 4; ++c) {
          simd::store(blk + p * ldap + 4 * c, z);
          simd::store(blk + p * ldap + 4 * c + 2, z);
        }
    }
  }
}

template <prefetch_plan const& P>
void pack(const int64_t* m, const int64_t* k, const double* a, const int64_t* lda, double* ap,
          const int64_t* ldap, const double* alpha) {
  const int64_t m4 = *m & ~int64_t{3}, kk = *k, ld = *lda, st = *ldap;
  if (m4 < 4 || kk <= 0) return;
  const simd::f64x2 al = simd::broadcast<simd::f64x2>(*alpha);
  const bool aligned = P.may_align && reinterpret_cast<uintptr_t>(a) % 16 == 0 && (ld * 8) % 16 == 0;
  if (aligned)
    walk<P, true>(a, ld, m4, kk, ap, st, al);
  else
    walk<P, false>(a, ld, m4, kk, ap, st, al);
}

}  // namespace pack_a_alpha
QVN_TARGET_NS_END
