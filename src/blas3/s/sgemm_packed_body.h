// The packers and the inner kernels of the classic SGEMM driver, for files
// compiled for the def or cbwr target (one template each; the def and cbwr
// names are two instantiations of the same code). Layouts and sums are those
// of sgemm_pack_a_ref, sgemm_pack_b_ref and sgemm_kernel_ref
// (sgemm_classic_ref.h).
#pragma once

#include <cstdint>

#include "blas3/s/sgemm_nopack_body.h"

QVN_TARGET_NS_BEGIN
namespace sclassic {

QVN_SIMD_INLINE int64_t round4(int64_t k) { return (k + 3) & ~int64_t{3}; }

// ---- A ------------------------------------------------------------------------------------------
// A as stored: a sliver's step k is eight neighbours of column k of A. G
// slivers walk K together, so each step reads 8*G neighbours of one column
// and writes G sequential streams (one sliver at a time would store one
// step into each of slivers lying a power of two apart, which share a few
// cache sets).
template <int G>
QVN_SIMD_INLINE void pack_a_n_slivers(int64_t kb, int64_t kbr, const float* src, int64_t lda, v4 al, float* d) {
  const int64_t sl = 8 * kbr;
  for (int64_t q = 0; q < kb; ++q) {
    const float* col = src + q * lda;
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      simd::store(d + g * sl + 8 * q, simd::mul(simd::loadu<v4>(col + 8 * g), al));
      simd::store(d + g * sl + 8 * q + 4, simd::mul(simd::loadu<v4>(col + 8 * g + 4), al));
    }
  }
  for (int64_t q = kb; q < kbr; ++q)
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      simd::store(d + g * sl + 8 * q, simd::zero<v4>());
      simd::store(d + g * sl + 8 * q + 4, simd::zero<v4>());
    }
}
inline void pack_a_n(const int64_t* mb_p, const int64_t* kb_p, const float* src, const int64_t* lda_p, float* dest,
                     const float* alpha_p) {
  const int64_t slivers = *mb_p / 8, kb = *kb_p, lda = *lda_p, kbr = round4(kb);
  const v4 al = simd::broadcast<v4>(*alpha_p);
  int64_t s = 0;
  for (; s + 4 <= slivers; s += 4) pack_a_n_slivers<4>(kb, kbr, src + 8 * s, lda, al, dest + s * 8 * kbr);
  for (; s < slivers; ++s) pack_a_n_slivers<1>(kb, kbr, src + 8 * s, lda, al, dest + s * 8 * kbr);
}

// A transposed: the eight rows of a sliver are eight stored columns; four
// K steps of each are read as one vector and transposed in 4 x 4 blocks.
inline void pack_a_t(const int64_t* mb_p, const int64_t* kb_p, const float* src, const int64_t* lda_p, float* dest,
                     const float* alpha_p) {
  const int64_t slivers = *mb_p / 8, kb = *kb_p, lda = *lda_p, kbr = round4(kb);
  const float alpha = *alpha_p;
  const v4 al = simd::broadcast<v4>(alpha);
  for (int64_t s = 0; s < slivers; ++s) {
    const float* r0 = src + 8 * s * lda;
    float* d = dest + s * 8 * kbr;
    int64_t q = 0;
    for (; q + 4 <= kb; q += 4) {
      for (int h = 0; h < 2; ++h) {
        const float* rh = r0 + 4 * h * lda;
        v4 x0 = simd::loadu<v4>(rh + q), x1 = simd::loadu<v4>(rh + lda + q);
        v4 x2 = simd::loadu<v4>(rh + 2 * lda + q), x3 = simd::loadu<v4>(rh + 3 * lda + q);
        simd::transpose4(x0, x1, x2, x3);
        simd::store(d + 8 * q + 4 * h, simd::mul(x0, al));
        simd::store(d + 8 * (q + 1) + 4 * h, simd::mul(x1, al));
        simd::store(d + 8 * (q + 2) + 4 * h, simd::mul(x2, al));
        simd::store(d + 8 * (q + 3) + 4 * h, simd::mul(x3, al));
      }
    }
    for (; q < kb; ++q)
      for (int t = 0; t < 8; ++t) d[8 * q + t] = alpha * r0[q + t * lda];
    for (; q < kbr; ++q) {
      simd::store(d + 8 * q, simd::zero<v4>());
      simd::store(d + 8 * q + 4, simd::zero<v4>());
    }
  }
}

// ---- B ------------------------------------------------------------------------------------------
// B as stored: four columns, four K steps at a time, transposed.
inline void pack_b_n(const int64_t* kb_p, const int64_t* nb_p, const float* src, const int64_t* ldb_p, float* dest) {
  const int64_t groups = *nb_p / 4, kb = *kb_p, ldb = *ldb_p, kbr = round4(kb);
  for (int64_t g = 0; g < groups; ++g) {
    const float* c0 = src + 4 * g * ldb;
    float* d = dest + g * 4 * kbr;
    int64_t q = 0;
    for (; q + 4 <= kb; q += 4) {
      v4 x0 = simd::loadu<v4>(c0 + q), x1 = simd::loadu<v4>(c0 + ldb + q);
      v4 x2 = simd::loadu<v4>(c0 + 2 * ldb + q), x3 = simd::loadu<v4>(c0 + 3 * ldb + q);
      simd::transpose4(x0, x1, x2, x3);
      simd::storeu(d + 4 * q, x0);
      simd::storeu(d + 4 * q + 4, x1);
      simd::storeu(d + 4 * q + 8, x2);
      simd::storeu(d + 4 * q + 12, x3);
    }
    for (; q < kb; ++q)
      for (int t = 0; t < 4; ++t) d[4 * q + t] = c0[q + t * ldb];
    for (; q < kbr; ++q) simd::storeu(d + 4 * q, simd::zero<v4>());
  }
}

// B transposed: a group's step k is four neighbours of column k of the
// stored B.
inline void pack_b_t(const int64_t* kb_p, const int64_t* nb_p, const float* src, const int64_t* ldb_p, float* dest) {
  const int64_t groups = *nb_p / 4, kb = *kb_p, ldb = *ldb_p, kbr = round4(kb);
  for (int64_t q = 0; q < kb; ++q) {
    const float* col = src + q * ldb;
    for (int64_t g = 0; g < groups; ++g) simd::storeu(dest + g * 4 * kbr + 4 * q, simd::loadu<v4>(col + 4 * g));
  }
  for (int64_t q = kb; q < kbr; ++q)
    for (int64_t g = 0; g < groups; ++g) simd::storeu(dest + g * 4 * kbr + 4 * q, simd::zero<v4>());
}

// ---- kernels ------------------------------------------------------------------------------------
enum class rule { beta, beta0, add };

// An empty statement that takes the eight sums in registers and may touch
// memory: the loads of the next K step cannot move above it, so the
// unrolled depth loop keeps its operands short-lived and spills no sum.
QVN_SIMD_INLINE void hold(v4* acc) {
  simd::keep_fenced(acc[0], acc[1], acc[2], acc[3]);
  simd::keep_fenced(acc[4], acc[5], acc[6], acc[7]);
}

// One K step of the 8 x 4 block: acc[2c] rows 0-3, acc[2c+1] rows 4-7 of
// column c; a separate multiply and add per product.
QVN_SIMD_INLINE void kstep(v4* acc, const float* ap, const float* bc) {
  const v4 a0 = simd::load<v4>(ap), a1 = simd::load<v4>(ap + 4);
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    const v4 b = simd::load<v4>(bc + 4 * c);
    acc[2 * c] = simd::add(acc[2 * c], simd::mul(a0, b));
    acc[2 * c + 1] = simd::add(acc[2 * c + 1], simd::mul(a1, b));
  }
}

// The 8 x 4 block of C at cb met by the rule: whole 16-byte moves when the
// block and every column lie on 16-byte boundaries, else 8-byte halves.
template <rule R, bool Aligned>
QVN_SIMD_INLINE void store_block(const v4* acc, float* cb, int64_t ldc, v4 beta) {
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c)
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      float* e = cb + c * ldc + 4 * h;
      v4 r = acc[2 * c + h];
      if (R != rule::beta0) {
        v4 old;
        if (Aligned)
          old = simd::load<v4>(e);
        else
          old = v4{_mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(e)),
                                reinterpret_cast<const __m64*>(e + 2))};
        r = simd::add(r, R == rule::beta ? simd::mul(beta, old) : old);
      }
      if (Aligned) {
        simd::store(e, r);
      } else {
        _mm_storel_pi(reinterpret_cast<__m64*>(e), r.v);
        _mm_storeh_pi(reinterpret_cast<__m64*>(e + 2), r.v);
      }
    }
}

// Fixed: the later-block kernel, exactly 112 K steps with no length test.
template <rule R, bool Fixed>
void kernel(const int64_t* m_p, const int64_t* n_p, const int64_t* kr_p, const float* pa, const float* pb,
            const int64_t*, float* c, const int64_t* ldc_p, float* bcast, const float* beta4) {
  const int64_t m = *m_p, n = *n_p, ldc = *ldc_p;
  const int64_t kp = Fixed ? 112 : *kr_p;
  const v4 beta = R == rule::beta ? simd::load<v4>(beta4) : simd::zero<v4>();
  const bool col_aligned = (ldc & 3) == 0;
  for (int64_t j = 0; j < n; j += 4) {
    // Every value of the column group in four lanes, once for all row slivers.
    const float* bs = pb + j * kp;
    for (int64_t q = 0; q < 4 * kp; q += 16) {
      _mm_prefetch(reinterpret_cast<const char*>(bs + q) + (Fixed ? 32 : 64), _MM_HINT_NTA);
#pragma GCC unroll 16
      for (int e = 0; e < 16; ++e) simd::store(bcast + 4 * (q + e), simd::broadcast<v4>(bs[q + e]));
    }
    float* cj = c + j * ldc;
    for (int64_t i = 0; i < m; i += 8) {
      const float* ap = pa + i * kp;
      float* cb = cj + i;
      v4 acc[8];
#pragma GCC unroll 8
      for (int r = 0; r < 8; ++r) acc[r] = simd::zero<v4>();
      for (int c4 = 0; c4 < 4; ++c4) _mm_prefetch(reinterpret_cast<const char*>(cb + c4 * ldc) + 32, _MM_HINT_NTA);
      const float* bc = bcast;
      const int64_t groups = kp / 4;
      for (int64_t g = 0; g < groups; ++g) {
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s) {
          if ((s & 1) == 0) _mm_prefetch(reinterpret_cast<const char*>(ap) + 64, _MM_HINT_T0);
          kstep(acc, ap, bc);
          ap += 8, bc += 16;
          hold(acc);
        }
      }
      if (col_aligned && (reinterpret_cast<uintptr_t>(cb) & 15) == 0)
        store_block<R, true>(acc, cb, ldc, beta);
      else
        store_block<R, false>(acc, cb, ldc, beta);
    }
  }
}

}  // namespace sclassic
QVN_TARGET_NS_END
