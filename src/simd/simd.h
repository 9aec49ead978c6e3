// The library's thin SIMD layer.
//
// Why our own: every kernel fixes its arithmetic (which products are fused,
// how many partial sums, in what order they are combined), so each
// instruction's rounding must stay under our control. The layer is a handful
// of inline wrappers around the compiler intrinsics and nothing more.
//
// Per-target copies. The header must be included only by files compiled for
// a CPU target. Everything is defined inside QVN_TARGET_NS_BEGIN/END, so each
// target's objects get their own copy in qvn::<target>::simd, compiled with
// that target's flags; no inline symbol is shared between instruction sets.
//
// Vector types (plain structs around the register type):
//   f32x4  f64x2    128-bit, every target (SSE2)
//   f32x8  f64x4    256-bit, targets compiled with AVX
//   f32x16 f64x8    512-bit, targets compiled with AVX-512F
// Each has `elem` (element type) and `lanes` (element count). Lanes are
// numbered in memory order: lane 0 holds the lowest address.
//
// ISA tags (traits only; `native` is the tag of the target being compiled):
//   sse2, ssse3, sse41, avx, avx2_fma, avx512, avx512f_only
// with `vf`/`vd` the widest float/double vector type and `has_fma`.
//
// Operations (V a vector type, E = V::elem, k an element count 0..lanes):
//   zero<V>(), broadcast<V>(e), broadcast_pair<V>(even, odd)
//   load<V>(p)      aligned to the vector size;  loadu<V>(p) any address
//   load_partial<V>(p, k)   lanes 0..k-1 from p[0..k-1], the rest 0; reads
//                           nothing beyond p[k-1] (masked loads or copies)
//   store(p, v), storeu(p, v), store_partial(p, v, k)  (writes p[0..k-1] only)
//   load_first<V>(p), store_first(p, v)  lane 0 alone (the rest 0), with a
//                           scalar move: a store forwards to a later load
//   load_strided<V>(p, step, k)  lane j from p[j*step], j < k, the rest 0;
//                                64-bit offsets, nothing else read
//   add, sub, mul             one rounding each
//   fma(a, b, c)              a*b + c, one rounding  (has_fma targets only)
//   fms(a, b, c)              a*b - c, one rounding  (= fma(a, b, -c) exactly)
//   sfma(a, b, c), sfms(...)  the same on scalars
//   fmaddsub(a, b, c)         even lanes a*b - c, odd lanes a*b + c, fused
//   addsub(a, b)              even lanes a - b, odd lanes a + b
//   swap_pairs(v)             exchanges lanes 2j and 2j+1 (complex re <-> im)
//   lanes4(e0, e1, e2, e3)    f32x4 from four scalars, lane 0 first
//   transpose4(r0, r1, r2, r3) f32x4 4 x 4 transpose in place (f64x4 too)
//   store_last(p, v, k)       f32x4: the last k lanes to p[4-k .. 3] only
//   dup_even(v), dup_odd(v)   lane 2j (2j+1) copied to lanes 2j and 2j+1
//   f32x4 only, lanes listed from lane 0:
//   unpack_lo(a, b), unpack_hi(a, b)    (a0 b0 a1 b1), (a2 b2 a3 b3)
//   even_lanes(a, b), odd_lanes(a, b)   (a0 a2 b0 b2), (a1 a3 b1 b3)
//   splat<I>(v)               lane I in every lane
//   low_pair_twice(v)         (v0 v1 v0 v1)
//   fold_pairs(v)             (v0 + v2, v1 + v3, 0, 0), one rounding per sum
//   abs(v)                    clears every sign bit (NaN stays NaN)
//   to_lanes(e*, v)           the lanes into an array
//   prefetch(p, bytes)        hint: the line `bytes` past p into every cache
//                             level (never faults, may lie past an operand)
//   hsum<Order>(v)            horizontal sum in the bracketing of Order (see
//                             shared.inc: hs_seq, hs_halves, hs_pairs, ...)
//
// Scheduling barriers, for hand-scheduled unrolled loops where the compiler
// would otherwise hoist later steps' loads above the current step (and then
// spill sums to make room) or move sums between registers. They compute
// nothing and change no bits (128- and 256-bit vectors):
//   keep(a, b, c, d)          an empty statement that needs the four vectors
//                             in registers
//                             (f64x8: any of the 32 AVX-512 registers)
//   keep_fenced(a, b, c, d)   the same, and it may touch memory: no load or
//                             store moves across it
//   keep(a, b, c, d, p, q)    keep(a, b, c, d), passing the pointers p and q
//                             through it: loads through them come after it
//   add_mul_mem(acc, x, p)    acc := acc + x * (16-byte aligned pair at p),
//                             the product rounded, then the sum (the bits of
//                             add(acc, mul(x, load(p)))), with the pair read by
//                             the multiply and the sum left in acc's register
//   add_mul_pair(a0, a1, x0, x1, p)
//                             a0 := a0 + x0*g, a1 := a1 + x1*g for the aligned
//                             16-byte group g at p (f32x4), or g in both
//                             halves (f32x8; add_mul_pair(..., y) takes a
//                             register): each product rounded, then its sum,
//                             x first in each product (a NaN keeps x's bits),
//                             as one block the compiler cannot spread
//
// Adding an operation: write it for every vector type whose target can
// provide it, guarded by the compiler's ISA macro (__AVX__, __FMA__,
// __AVX512F__, ...), never by the target name, so that no file can compile an
// instruction its flags do not allow. Never let the compiler choose fusion:
// a fused step is always an explicit fma/fmaddsub call.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "runtime/target_ns.h"

#define QVN_SIMD_INLINE inline __attribute__((always_inline))
// One unrolled instance per function: families with many fully unrolled
// sizes keep each size out of line, so no caller becomes one function the
// compiler takes minutes to schedule. Costs one call per kernel call.
#define QVN_OUT_OF_LINE __attribute__((noinline))

QVN_TARGET_NS_BEGIN
namespace simd {

#include "simd/shared.inc"

// ---- types -------------------------------------------------------------

struct f32x4 { __m128 v; using elem = float; static constexpr int lanes = 4; };
struct f64x2 { __m128d v; using elem = double; static constexpr int lanes = 2; };
#ifdef __AVX__
struct f32x8 { __m256 v; using elem = float; static constexpr int lanes = 8; };
struct f64x4 { __m256d v; using elem = double; static constexpr int lanes = 4; };
#endif
#ifdef __AVX512F__
struct f32x16 { __m512 v; using elem = float; static constexpr int lanes = 16; };
struct f64x8 { __m512d v; using elem = double; static constexpr int lanes = 8; };
#endif

template <class V> V zero();
template <class V> V broadcast(typename V::elem a);
template <class V> V broadcast_pair(typename V::elem even, typename V::elem odd);
template <class V> V load(const typename V::elem* p);
template <class V> V loadu(const typename V::elem* p);
template <class V> V load_partial(const typename V::elem* p, int64_t k);
template <class V> V load_first(const typename V::elem* p);

// ---- 128-bit -------------------------------------------------------------

template <> QVN_SIMD_INLINE f32x4 zero<f32x4>() { return {_mm_setzero_ps()}; }
template <> QVN_SIMD_INLINE f64x2 zero<f64x2>() { return {_mm_setzero_pd()}; }
template <> QVN_SIMD_INLINE f32x4 broadcast<f32x4>(float a) { return {_mm_set1_ps(a)}; }
template <> QVN_SIMD_INLINE f64x2 broadcast<f64x2>(double a) { return {_mm_set1_pd(a)}; }
template <> QVN_SIMD_INLINE f32x4 broadcast_pair<f32x4>(float e, float o) {
  return {_mm_setr_ps(e, o, e, o)};
}
template <> QVN_SIMD_INLINE f64x2 broadcast_pair<f64x2>(double e, double o) {
  return {_mm_setr_pd(e, o)};
}
template <> QVN_SIMD_INLINE f32x4 load<f32x4>(const float* p) { return {_mm_load_ps(p)}; }
template <> QVN_SIMD_INLINE f64x2 load<f64x2>(const double* p) { return {_mm_load_pd(p)}; }
template <> QVN_SIMD_INLINE f32x4 loadu<f32x4>(const float* p) { return {_mm_loadu_ps(p)}; }
template <> QVN_SIMD_INLINE f64x2 loadu<f64x2>(const double* p) { return {_mm_loadu_pd(p)}; }
QVN_SIMD_INLINE void store(float* p, f32x4 a) { _mm_store_ps(p, a.v); }
QVN_SIMD_INLINE void store(double* p, f64x2 a) { _mm_store_pd(p, a.v); }
QVN_SIMD_INLINE void storeu(float* p, f32x4 a) { _mm_storeu_ps(p, a.v); }
QVN_SIMD_INLINE void storeu(double* p, f64x2 a) { _mm_storeu_pd(p, a.v); }

// SSE has no masked moves: partial moves go through a register-sized buffer,
// copying only the k elements that belong to the operand.
template <>
QVN_SIMD_INLINE f32x4 load_partial<f32x4>(const float* p, int64_t k) {
  alignas(16) float t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  __builtin_memcpy(t, p, static_cast<size_t>(k) * sizeof(float));
  return {_mm_load_ps(t)};
}
// One double goes through memcpy: the operand need not be 8-byte aligned.
template <>
QVN_SIMD_INLINE f64x2 load_partial<f64x2>(const double* p, int64_t k) {
  if (k >= 2) return {_mm_loadu_pd(p)};
  double d = 0.0;
  if (k == 1) __builtin_memcpy(&d, p, sizeof d);
  return {_mm_set_sd(d)};
}
QVN_SIMD_INLINE void store_partial(float* p, f32x4 a, int64_t k) {
  alignas(16) float t[4];
  _mm_store_ps(t, a.v);
  __builtin_memcpy(p, t, static_cast<size_t>(k) * sizeof(float));
}
// Four lanes from four scalars, lane 0 first: a gather of elements that do
// not lie side by side.
QVN_SIMD_INLINE f32x4 lanes4(float e0, float e1, float e2, float e3) {
  return {_mm_setr_ps(e0, e1, e2, e3)};
}
// The last k lanes (k = 1 .. 4) to p[4 - k .. 3]; nothing else is written.
QVN_SIMD_INLINE void store_last(float* p, f32x4 a, int64_t k) {
  switch (k) {
    case 1:
      _mm_store_ss(p + 3, _mm_shuffle_ps(a.v, a.v, 0xFF));
      break;
    case 3:
      _mm_store_ss(p + 1, _mm_shuffle_ps(a.v, a.v, 0x55));
      [[fallthrough]];
    case 2:
      _mm_storeh_pi(reinterpret_cast<__m64*>(p + 2), a.v);
      break;
    case 4:
      _mm_storeu_ps(p, a.v);
      break;
    default:
      break;
  }
}
// 4 x 4 transpose in registers: lane q of r_p becomes lane p of r_q.
QVN_SIMD_INLINE void transpose4(f32x4& r0, f32x4& r1, f32x4& r2, f32x4& r3) {
  _MM_TRANSPOSE4_PS(r0.v, r1.v, r2.v, r3.v);
}
QVN_SIMD_INLINE void store_partial(double* p, f64x2 a, int64_t k) {
  if (k >= 2) {
    _mm_storeu_pd(p, a.v);
  } else if (k == 1) {
    const double d = _mm_cvtsd_f64(a.v);
    __builtin_memcpy(p, &d, sizeof d);
  }
}
template <>
QVN_SIMD_INLINE f64x2 load_first<f64x2>(const double* p) {
  double d;
  __builtin_memcpy(&d, p, sizeof d);
  return {_mm_set_sd(d)};
}
QVN_SIMD_INLINE void store_first(double* p, f64x2 a) {
  const double d = _mm_cvtsd_f64(a.v);
  __builtin_memcpy(p, &d, sizeof d);
}

QVN_SIMD_INLINE f32x4 add(f32x4 a, f32x4 b) { return {_mm_add_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x2 add(f64x2 a, f64x2 b) { return {_mm_add_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x4 sub(f32x4 a, f32x4 b) { return {_mm_sub_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x2 sub(f64x2 a, f64x2 b) { return {_mm_sub_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x4 mul(f32x4 a, f32x4 b) { return {_mm_mul_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x2 mul(f64x2 a, f64x2 b) { return {_mm_mul_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x4 swap_pairs(f32x4 a) { return {_mm_shuffle_ps(a.v, a.v, 0xB1)}; }
QVN_SIMD_INLINE f64x2 swap_pairs(f64x2 a) { return {_mm_shuffle_pd(a.v, a.v, 1)}; }
QVN_SIMD_INLINE f32x4 abs(f32x4 a) {
  return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)))};
}
QVN_SIMD_INLINE f64x2 abs(f64x2 a) {
  return {_mm_and_pd(a.v, _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL)))};
}
QVN_SIMD_INLINE f32x4 dup_even(f32x4 a) { return {_mm_shuffle_ps(a.v, a.v, 0xA0)}; }
QVN_SIMD_INLINE f32x4 dup_odd(f32x4 a) { return {_mm_shuffle_ps(a.v, a.v, 0xF5)}; }
QVN_SIMD_INLINE f32x4 unpack_lo(f32x4 a, f32x4 b) { return {_mm_unpacklo_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f32x4 unpack_hi(f32x4 a, f32x4 b) { return {_mm_unpackhi_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f32x4 even_lanes(f32x4 a, f32x4 b) { return {_mm_shuffle_ps(a.v, b.v, 0x88)}; }
QVN_SIMD_INLINE f32x4 odd_lanes(f32x4 a, f32x4 b) { return {_mm_shuffle_ps(a.v, b.v, 0xDD)}; }
template <int I>
QVN_SIMD_INLINE f32x4 splat(f32x4 a) {
  return {_mm_shuffle_ps(a.v, a.v, I * 0x55)};
}
QVN_SIMD_INLINE f32x4 low_pair_twice(f32x4 a) { return {_mm_movelh_ps(a.v, a.v)}; }
QVN_SIMD_INLINE f32x4 fold_pairs(f32x4 a) {
  const __m128 s = _mm_add_ps(a.v, _mm_movehl_ps(a.v, a.v));
  return {_mm_castpd_ps(_mm_move_sd(_mm_setzero_pd(), _mm_castps_pd(s)))};
}
#ifdef __SSE3__
QVN_SIMD_INLINE f32x4 addsub(f32x4 a, f32x4 b) { return {_mm_addsub_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x2 addsub(f64x2 a, f64x2 b) { return {_mm_addsub_pd(a.v, b.v)}; }
#else
// a + (-b) rounds exactly as a - b: flip the sign of the even lanes of b.
QVN_SIMD_INLINE f32x4 addsub(f32x4 a, f32x4 b) {
  __m128 s = _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, 0, INT32_MIN, 0));
  return {_mm_add_ps(a.v, _mm_xor_ps(b.v, s))};
}
QVN_SIMD_INLINE f64x2 addsub(f64x2 a, f64x2 b) {
  __m128d s = _mm_castsi128_pd(_mm_set_epi64x(0, INT64_MIN));
  return {_mm_add_pd(a.v, _mm_xor_pd(b.v, s))};
}
#endif
#ifdef __FMA__
QVN_SIMD_INLINE f32x4 fma(f32x4 a, f32x4 b, f32x4 c) { return {_mm_fmadd_ps(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE f64x2 fma(f64x2 a, f64x2 b, f64x2 c) { return {_mm_fmadd_pd(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE f32x4 fms(f32x4 a, f32x4 b, f32x4 c) { return {_mm_fmsub_ps(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE f64x2 fms(f64x2 a, f64x2 b, f64x2 c) { return {_mm_fmsub_pd(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE float sfma(float a, float b, float c) {
  return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}
QVN_SIMD_INLINE double sfma(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}
QVN_SIMD_INLINE float sfms(float a, float b, float c) {
  return _mm_cvtss_f32(_mm_fmsub_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}
QVN_SIMD_INLINE double sfms(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmsub_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}
QVN_SIMD_INLINE f32x4 fmaddsub(f32x4 a, f32x4 b, f32x4 c) {
  return {_mm_fmaddsub_ps(a.v, b.v, c.v)};
}
QVN_SIMD_INLINE f64x2 fmaddsub(f64x2 a, f64x2 b, f64x2 c) {
  return {_mm_fmaddsub_pd(a.v, b.v, c.v)};
}
#else
// Declared, never defined: a kernel template may name the fused steps in a
// branch that a target without FMA never instantiates; any real use fails
// to link instead of silently computing something else.
f32x4 fma(f32x4, f32x4, f32x4);
f64x2 fma(f64x2, f64x2, f64x2);
f32x4 fms(f32x4, f32x4, f32x4);
f64x2 fms(f64x2, f64x2, f64x2);
f32x4 fmaddsub(f32x4, f32x4, f32x4);
f64x2 fmaddsub(f64x2, f64x2, f64x2);
float sfma(float, float, float);
double sfma(double, double, double);
float sfms(float, float, float);
double sfms(double, double, double);
#endif

// ---- 256-bit ---------------------------------------------------------------
#ifdef __AVX__

// Lane masks of the k leading lanes: a window into {-1 x N, 0 x N}.
QVN_SIMD_INLINE __m256i lead_mask32(int64_t k) {
  alignas(32) static constexpr int32_t t[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                0,  0,  0,  0,  0,  0,  0,  0};
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 8 - k));
}
QVN_SIMD_INLINE __m256i lead_mask64(int64_t k) {
  alignas(32) static constexpr int64_t t[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 4 - k));
}

template <> QVN_SIMD_INLINE f32x8 zero<f32x8>() { return {_mm256_setzero_ps()}; }
template <> QVN_SIMD_INLINE f64x4 zero<f64x4>() { return {_mm256_setzero_pd()}; }
template <> QVN_SIMD_INLINE f32x8 broadcast<f32x8>(float a) { return {_mm256_set1_ps(a)}; }
template <> QVN_SIMD_INLINE f64x4 broadcast<f64x4>(double a) { return {_mm256_set1_pd(a)}; }
template <> QVN_SIMD_INLINE f32x8 broadcast_pair<f32x8>(float e, float o) {
  return {_mm256_setr_ps(e, o, e, o, e, o, e, o)};
}
template <> QVN_SIMD_INLINE f64x4 broadcast_pair<f64x4>(double e, double o) {
  return {_mm256_setr_pd(e, o, e, o)};
}
template <> QVN_SIMD_INLINE f32x8 load<f32x8>(const float* p) { return {_mm256_load_ps(p)}; }
template <> QVN_SIMD_INLINE f64x4 load<f64x4>(const double* p) { return {_mm256_load_pd(p)}; }
template <> QVN_SIMD_INLINE f32x8 loadu<f32x8>(const float* p) { return {_mm256_loadu_ps(p)}; }
template <> QVN_SIMD_INLINE f64x4 loadu<f64x4>(const double* p) { return {_mm256_loadu_pd(p)}; }
template <>
QVN_SIMD_INLINE f32x8 load_partial<f32x8>(const float* p, int64_t k) {
  return {_mm256_maskload_ps(p, lead_mask32(k))};
}
template <>
QVN_SIMD_INLINE f64x4 load_partial<f64x4>(const double* p, int64_t k) {
  return {_mm256_maskload_pd(p, lead_mask64(k))};
}
QVN_SIMD_INLINE void store(float* p, f32x8 a) { _mm256_store_ps(p, a.v); }
QVN_SIMD_INLINE void store(double* p, f64x4 a) { _mm256_store_pd(p, a.v); }
QVN_SIMD_INLINE void storeu(float* p, f32x8 a) { _mm256_storeu_ps(p, a.v); }
QVN_SIMD_INLINE void storeu(double* p, f64x4 a) { _mm256_storeu_pd(p, a.v); }
QVN_SIMD_INLINE void store_partial(float* p, f32x8 a, int64_t k) {
  _mm256_maskstore_ps(p, lead_mask32(k), a.v);
}
QVN_SIMD_INLINE void store_partial(double* p, f64x4 a, int64_t k) {
  _mm256_maskstore_pd(p, lead_mask64(k), a.v);
}
template <>
QVN_SIMD_INLINE f64x4 load_first<f64x4>(const double* p) {
  double d;
  __builtin_memcpy(&d, p, sizeof d);
  return {_mm256_zextpd128_pd256(_mm_set_sd(d))};
}
QVN_SIMD_INLINE void store_first(double* p, f64x4 a) {
  const double d = _mm256_cvtsd_f64(a.v);
  __builtin_memcpy(p, &d, sizeof d);
}

QVN_SIMD_INLINE f32x8 add(f32x8 a, f32x8 b) { return {_mm256_add_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x4 add(f64x4 a, f64x4 b) { return {_mm256_add_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x8 sub(f32x8 a, f32x8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x4 sub(f64x4 a, f64x4 b) { return {_mm256_sub_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x8 mul(f32x8 a, f32x8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x4 mul(f64x4 a, f64x4 b) { return {_mm256_mul_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x8 addsub(f32x8 a, f32x8 b) { return {_mm256_addsub_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x4 addsub(f64x4 a, f64x4 b) { return {_mm256_addsub_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x8 swap_pairs(f32x8 a) { return {_mm256_permute_ps(a.v, 0xB1)}; }
QVN_SIMD_INLINE f32x8 dup_even(f32x8 a) { return {_mm256_permute_ps(a.v, 0xA0)}; }
QVN_SIMD_INLINE f32x8 dup_odd(f32x8 a) { return {_mm256_permute_ps(a.v, 0xF5)}; }
QVN_SIMD_INLINE f64x4 swap_pairs(f64x4 a) { return {_mm256_permute_pd(a.v, 0x5)}; }
QVN_SIMD_INLINE f32x8 abs(f32x8 a) {
  return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)))};
}
QVN_SIMD_INLINE f64x4 abs(f64x4 a) {
  return {_mm256_and_pd(a.v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL)))};
}
// 4 x 4 transpose in registers: lane q of r_p becomes lane p of r_q.
QVN_SIMD_INLINE void transpose4(f64x4& r0, f64x4& r1, f64x4& r2, f64x4& r3) {
  const __m256d t0 = _mm256_unpacklo_pd(r0.v, r1.v), t1 = _mm256_unpackhi_pd(r0.v, r1.v);
  const __m256d t2 = _mm256_unpacklo_pd(r2.v, r3.v), t3 = _mm256_unpackhi_pd(r2.v, r3.v);
  r0.v = _mm256_permute2f128_pd(t0, t2, 0x20);
  r1.v = _mm256_permute2f128_pd(t1, t3, 0x20);
  r2.v = _mm256_permute2f128_pd(t0, t2, 0x31);
  r3.v = _mm256_permute2f128_pd(t1, t3, 0x31);
}
#ifdef __FMA__
QVN_SIMD_INLINE f32x8 fma(f32x8 a, f32x8 b, f32x8 c) { return {_mm256_fmadd_ps(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE f64x4 fma(f64x4 a, f64x4 b, f64x4 c) { return {_mm256_fmadd_pd(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE f32x8 fms(f32x8 a, f32x8 b, f32x8 c) { return {_mm256_fmsub_ps(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE f64x4 fms(f64x4 a, f64x4 b, f64x4 c) { return {_mm256_fmsub_pd(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE f32x8 fmaddsub(f32x8 a, f32x8 b, f32x8 c) {
  return {_mm256_fmaddsub_ps(a.v, b.v, c.v)};
}
QVN_SIMD_INLINE f64x4 fmaddsub(f64x4 a, f64x4 b, f64x4 c) {
  return {_mm256_fmaddsub_pd(a.v, b.v, c.v)};
}
#else
f32x8 fma(f32x8, f32x8, f32x8);
f64x4 fma(f64x4, f64x4, f64x4);
f32x8 fms(f32x8, f32x8, f32x8);
f64x4 fms(f64x4, f64x4, f64x4);
f32x8 fmaddsub(f32x8, f32x8, f32x8);
f64x4 fmaddsub(f64x4, f64x4, f64x4);
#endif
#endif  // __AVX__

// ---- 512-bit ---------------------------------------------------------------
// Only AVX-512F instructions: the many-core target has no DQ/BW/VL.
#ifdef __AVX512F__

QVN_SIMD_INLINE __mmask16 lead_mask16(int64_t k) {
  return static_cast<__mmask16>((1u << k) - 1u);
}
QVN_SIMD_INLINE __mmask8 lead_mask8(int64_t k) { return static_cast<__mmask8>((1u << k) - 1u); }

template <> QVN_SIMD_INLINE f32x16 zero<f32x16>() { return {_mm512_setzero_ps()}; }
template <> QVN_SIMD_INLINE f64x8 zero<f64x8>() { return {_mm512_setzero_pd()}; }
template <> QVN_SIMD_INLINE f32x16 broadcast<f32x16>(float a) { return {_mm512_set1_ps(a)}; }
template <> QVN_SIMD_INLINE f64x8 broadcast<f64x8>(double a) { return {_mm512_set1_pd(a)}; }
template <> QVN_SIMD_INLINE f32x16 broadcast_pair<f32x16>(float e, float o) {
  return {_mm512_setr_ps(e, o, e, o, e, o, e, o, e, o, e, o, e, o, e, o)};
}
template <> QVN_SIMD_INLINE f64x8 broadcast_pair<f64x8>(double e, double o) {
  return {_mm512_setr_pd(e, o, e, o, e, o, e, o)};
}
template <> QVN_SIMD_INLINE f32x16 load<f32x16>(const float* p) { return {_mm512_load_ps(p)}; }
template <> QVN_SIMD_INLINE f64x8 load<f64x8>(const double* p) { return {_mm512_load_pd(p)}; }
template <> QVN_SIMD_INLINE f32x16 loadu<f32x16>(const float* p) { return {_mm512_loadu_ps(p)}; }
template <> QVN_SIMD_INLINE f64x8 loadu<f64x8>(const double* p) { return {_mm512_loadu_pd(p)}; }
template <>
QVN_SIMD_INLINE f32x16 load_partial<f32x16>(const float* p, int64_t k) {
  return {_mm512_maskz_loadu_ps(lead_mask16(k), p)};
}
template <>
QVN_SIMD_INLINE f64x8 load_partial<f64x8>(const double* p, int64_t k) {
  return {_mm512_maskz_loadu_pd(lead_mask8(k), p)};
}
QVN_SIMD_INLINE void store(float* p, f32x16 a) { _mm512_store_ps(p, a.v); }
QVN_SIMD_INLINE void store(double* p, f64x8 a) { _mm512_store_pd(p, a.v); }
QVN_SIMD_INLINE void storeu(float* p, f32x16 a) { _mm512_storeu_ps(p, a.v); }
QVN_SIMD_INLINE void storeu(double* p, f64x8 a) { _mm512_storeu_pd(p, a.v); }
QVN_SIMD_INLINE void store_partial(float* p, f32x16 a, int64_t k) {
  _mm512_mask_storeu_ps(p, lead_mask16(k), a.v);
}
QVN_SIMD_INLINE void store_partial(double* p, f64x8 a, int64_t k) {
  _mm512_mask_storeu_pd(p, lead_mask8(k), a.v);
}
template <>
QVN_SIMD_INLINE f64x8 load_first<f64x8>(const double* p) {
  double d;
  __builtin_memcpy(&d, p, sizeof d);
  return {_mm512_zextpd128_pd512(_mm_set_sd(d))};
}
QVN_SIMD_INLINE void store_first(double* p, f64x8 a) {
  const double d = _mm512_cvtsd_f64(a.v);
  __builtin_memcpy(p, &d, sizeof d);
}

QVN_SIMD_INLINE f32x16 add(f32x16 a, f32x16 b) { return {_mm512_add_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x8 add(f64x8 a, f64x8 b) { return {_mm512_add_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x16 sub(f32x16 a, f32x16 b) { return {_mm512_sub_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x8 sub(f64x8 a, f64x8 b) { return {_mm512_sub_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x16 mul(f32x16 a, f32x16 b) { return {_mm512_mul_ps(a.v, b.v)}; }
QVN_SIMD_INLINE f64x8 mul(f64x8 a, f64x8 b) { return {_mm512_mul_pd(a.v, b.v)}; }
QVN_SIMD_INLINE f32x16 fma(f32x16 a, f32x16 b, f32x16 c) {
  return {_mm512_fmadd_ps(a.v, b.v, c.v)};
}
QVN_SIMD_INLINE f64x8 fma(f64x8 a, f64x8 b, f64x8 c) { return {_mm512_fmadd_pd(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE f32x16 fms(f32x16 a, f32x16 b, f32x16 c) {
  return {_mm512_fmsub_ps(a.v, b.v, c.v)};
}
QVN_SIMD_INLINE f64x8 fms(f64x8 a, f64x8 b, f64x8 c) { return {_mm512_fmsub_pd(a.v, b.v, c.v)}; }
QVN_SIMD_INLINE f32x16 fmaddsub(f32x16 a, f32x16 b, f32x16 c) {
  return {_mm512_fmaddsub_ps(a.v, b.v, c.v)};
}
QVN_SIMD_INLINE f64x8 fmaddsub(f64x8 a, f64x8 b, f64x8 c) {
  return {_mm512_fmaddsub_pd(a.v, b.v, c.v)};
}
// Subtract in the even lanes only (a write mask over the sum).
QVN_SIMD_INLINE f32x16 addsub(f32x16 a, f32x16 b) {
  return {_mm512_mask_sub_ps(_mm512_add_ps(a.v, b.v), 0x5555, a.v, b.v)};
}
QVN_SIMD_INLINE f64x8 addsub(f64x8 a, f64x8 b) {
  return {_mm512_mask_sub_pd(_mm512_add_pd(a.v, b.v), 0x55, a.v, b.v)};
}
QVN_SIMD_INLINE f32x16 dup_even(f32x16 a) { return {_mm512_shuffle_ps(a.v, a.v, 0xA0)}; }
QVN_SIMD_INLINE f32x16 dup_odd(f32x16 a) { return {_mm512_shuffle_ps(a.v, a.v, 0xF5)}; }
QVN_SIMD_INLINE f32x16 swap_pairs(f32x16 a) { return {_mm512_shuffle_ps(a.v, a.v, 0xB1)}; }
QVN_SIMD_INLINE f64x8 swap_pairs(f64x8 a) { return {_mm512_shuffle_pd(a.v, a.v, 0x55)}; }
QVN_SIMD_INLINE f32x16 abs(f32x16 a) { return {_mm512_abs_ps(a.v)}; }
QVN_SIMD_INLINE f64x8 abs(f64x8 a) { return {_mm512_abs_pd(a.v)}; }
#endif  // __AVX512F__

// ---- width-generic ---------------------------------------------------------

QVN_SIMD_INLINE void prefetch(const void* p, uintptr_t bytes) {
  // Formed as an integer: the line may lie beyond the operand's storage.
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + bytes), _MM_HINT_T0);
}

template <class V>
QVN_SIMD_INLINE void to_lanes(typename V::elem* out, V a) {
  storeu(out, a);
}

// Lane j from p[j * step] for j < k, the other lanes 0. Offsets are 64-bit
// products, so any increment works; only the k addressed elements are read.
template <class V>
QVN_SIMD_INLINE V load_strided(const typename V::elem* p, int64_t step, int64_t k) {
  alignas(64) typename V::elem t[V::lanes];
  for (int j = 0; j < V::lanes; ++j) t[j] = 0;
  for (int64_t j = 0; j < k; ++j) t[j] = ld(p + j * step);
  return load<V>(t);
}

// The halving fold in registers: each step adds the upper half of the live
// lanes onto the lower half, lane i + w onto lane i (lower lane first, as in
// hs_halves), so the sums and their order are those of the memory form.
// The compiler does not find this form itself: through a stack copy the fold
// costs a store, a reload and a chain of scalar adds per call, which is most
// of a short dot product on the 16-lane targets.
QVN_SIMD_INLINE float fold_halves(f32x4 a) {
  const __m128 h = _mm_add_ps(a.v, _mm_movehl_ps(a.v, a.v));
  return _mm_cvtss_f32(_mm_add_ss(h, _mm_shuffle_ps(h, h, 0x55)));
}
QVN_SIMD_INLINE double fold_halves(f64x2 a) {
  return _mm_cvtsd_f64(_mm_add_sd(a.v, _mm_unpackhi_pd(a.v, a.v)));
}
#ifdef __AVX__
QVN_SIMD_INLINE float fold_halves(f32x8 a) {
  return fold_halves(f32x4{_mm_add_ps(_mm256_castps256_ps128(a.v), _mm256_extractf128_ps(a.v, 1))});
}
QVN_SIMD_INLINE double fold_halves(f64x4 a) {
  return fold_halves(f64x2{_mm_add_pd(_mm256_castpd256_pd128(a.v), _mm256_extractf128_pd(a.v, 1))});
}
#endif
#ifdef __AVX512F__
// The halves of a 512-bit vector without the plain casts and extracts, whose
// GCC forms carry an undefined operand (a false "used uninitialized" once
// the sanitizers are on).
QVN_SIMD_INLINE __m256 low_half(__m512 v) {
  return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
}
QVN_SIMD_INLINE __m256 high_half(__m512 v) {
  return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
}
QVN_SIMD_INLINE __m256d low_half(__m512d v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
QVN_SIMD_INLINE __m256d high_half(__m512d v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
QVN_SIMD_INLINE __m512 join_halves(__m256 lo, __m256 hi) {
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
QVN_SIMD_INLINE float fold_halves(f32x16 a) {
  return fold_halves(f32x8{_mm256_add_ps(low_half(a.v), high_half(a.v))});
}
QVN_SIMD_INLINE double fold_halves(f64x8 a) {
  return fold_halves(f64x4{_mm256_add_pd(low_half(a.v), high_half(a.v))});
}
#endif

template <class Order, class V>
QVN_SIMD_INLINE typename V::elem hsum_in_memory(V a) {
  typename V::elem l[V::lanes];
  storeu(l, a);
  return Order::template reduce<typename V::elem, V::lanes>(l);
}

template <class Order>
struct hsum_of {
  template <class V>
  static QVN_SIMD_INLINE typename V::elem run(V a) {
    return hsum_in_memory<Order>(a);
  }
};
template <>
struct hsum_of<hs_halves> {
  template <class V>
  static QVN_SIMD_INLINE typename V::elem run(V a) {
    return fold_halves(a);
  }
};
// Sixteen lanes halved onto eight, then ((l0 + l6) + (l2 + l4)) +
// ((l1 + l7) + (l3 + l5)): the upper four of the eight, their 64-bit halves
// swapped, land on the lower four as (l0 + l6, l1 + l7, l2 + l4, l3 + l5).
template <>
struct hsum_of<hs_halves_to<8, hs_mirror8>> {
  template <class V>
  static QVN_SIMD_INLINE typename V::elem run(V a) {
    return hsum_in_memory<hs_halves_to<8, hs_mirror8>>(a);
  }
#ifdef __AVX512F__
  static QVN_SIMD_INLINE float run(f32x16 a) {
    const __m256 e = _mm256_add_ps(low_half(a.v), high_half(a.v));
    const __m128 up = _mm256_extractf128_ps(e, 1);
    const __m128 w = _mm_add_ps(_mm256_castps256_ps128(e), _mm_shuffle_ps(up, up, 0x4E));
    const __m128 t = _mm_add_ps(w, _mm_movehl_ps(w, w));
    return _mm_cvtss_f32(_mm_add_ss(t, _mm_shuffle_ps(t, t, 0x55)));
  }
#endif
};

template <class Order, class V>
QVN_SIMD_INLINE typename V::elem hsum(V a) {
  return hsum_of<Order>::run(a);
}

// ---- scheduling barriers -------------------------------------------------

template <class V>
QVN_SIMD_INLINE void keep(V& a, V& b, V& c, V& d) {
  __asm__ volatile("" : "+x"(a.v), "+x"(b.v), "+x"(c.v), "+x"(d.v));
}
template <class V>
QVN_SIMD_INLINE void keep_fenced(V& a, V& b, V& c, V& d) {
  __asm__ volatile("" : "+x"(a.v), "+x"(b.v), "+x"(c.v), "+x"(d.v) : : "memory");
}
#ifdef __AVX512F__
// 512-bit vectors may sit in any of the 32 registers: the "x" class of the
// template above holds only the first sixteen.
QVN_SIMD_INLINE void keep(f64x8& a, f64x8& b, f64x8& c, f64x8& d) {
  __asm__ volatile("" : "+v"(a.v), "+v"(b.v), "+v"(c.v), "+v"(d.v));
}
QVN_SIMD_INLINE void keep(f32x16& a, f32x16& b, f32x16& c, f32x16& d) {
  __asm__ volatile("" : "+v"(a.v), "+v"(b.v), "+v"(c.v), "+v"(d.v));
}
#endif
template <class V, class P, class Q>
QVN_SIMD_INLINE void keep(V& a, V& b, V& c, V& d, P*& p, Q*& q) {
  __asm__ volatile("" : "+x"(a.v), "+x"(b.v), "+x"(c.v), "+x"(d.v), "+r"(p), "+r"(q));
}
QVN_SIMD_INLINE void add_mul_mem(f64x2& acc, f64x2 x, const double* p) {
  __asm__("mulpd {%[p], %[x]|%[x], %[p]}\n\taddpd {%[x], %[acc]|%[acc], %[x]}"
          : [acc] "+x"(acc.v), [x] "+x"(x.v)
          : [p] "m"(*reinterpret_cast<const __m128d*>(p)));
}
QVN_SIMD_INLINE void add_mul_pair(f32x4& a0, f32x4& a1, f32x4 x0, f32x4 x1, const float* p) {
  __m128 t, u;
  __asm__(
      "movaps {%[x0], %[t]|%[t], %[x0]}\n\t"
      "mulps {%[m], %[t]|%[t], %[m]}\n\t"
      "movaps {%[x1], %[u]|%[u], %[x1]}\n\t"
      "mulps {%[m], %[u]|%[u], %[m]}\n\t"
      "addps {%[t], %[a0]|%[a0], %[t]}\n\t"
      "addps {%[u], %[a1]|%[a1], %[u]}"
      : [a0] "+x"(a0.v), [a1] "+x"(a1.v), [t] "=&x"(t), [u] "=&x"(u)
      : [x0] "x"(x0.v), [x1] "x"(x1.v), [m] "m"(*reinterpret_cast<const __m128*>(p)));
}
#ifdef __AVX__
QVN_SIMD_INLINE void add_mul_pair(f32x8& a0, f32x8& a1, f32x8 x0, f32x8 x1, const float* p) {
  __m256 t, u;
  __asm__(
      "vbroadcastf128 {%[m], %[u]|%[u], %[m]}\n\t"
      "vmulps {%[u], %[x0], %[t]|%[t], %[x0], %[u]}\n\t"
      "vmulps {%[u], %[x1], %[u]|%[u], %[x1], %[u]}\n\t"
      "vaddps {%[t], %[a0], %[a0]|%[a0], %[a0], %[t]}\n\t"
      "vaddps {%[u], %[a1], %[a1]|%[a1], %[a1], %[u]}"
      : [a0] "+x"(a0.v), [a1] "+x"(a1.v), [t] "=&x"(t), [u] "=&x"(u)
      : [x0] "x"(x0.v), [x1] "x"(x1.v), [m] "m"(*reinterpret_cast<const __m128*>(p)));
}
QVN_SIMD_INLINE void add_mul_pair(f32x8& a0, f32x8& a1, f32x8 x0, f32x8 x1, f32x8 y) {
  __m256 t, u;
  __asm__(
      "vmulps {%[y], %[x0], %[t]|%[t], %[x0], %[y]}\n\t"
      "vmulps {%[y], %[x1], %[u]|%[u], %[x1], %[y]}\n\t"
      "vaddps {%[t], %[a0], %[a0]|%[a0], %[a0], %[t]}\n\t"
      "vaddps {%[u], %[a1], %[a1]|%[a1], %[a1], %[u]}"
      : [a0] "+x"(a0.v), [a1] "+x"(a1.v), [t] "=&x"(t), [u] "=&x"(u)
      : [x0] "x"(x0.v), [x1] "x"(x1.v), [y] "x"(y.v));
}
#endif

// ---- ISA tags -------------------------------------------------------------

struct sse2 { using vf = f32x4; using vd = f64x2; static constexpr bool has_fma = false; };
struct ssse3 { using vf = f32x4; using vd = f64x2; static constexpr bool has_fma = false; };
struct sse41 { using vf = f32x4; using vd = f64x2; static constexpr bool has_fma = false; };
#ifdef __AVX__
struct avx { using vf = f32x8; using vd = f64x4; static constexpr bool has_fma = false; };
#endif
#if defined(__AVX2__) && defined(__FMA__)
struct avx2_fma { using vf = f32x8; using vd = f64x4; static constexpr bool has_fma = true; };
#endif
#if defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512BW__) && defined(__AVX512VL__)
struct avx512 { using vf = f32x16; using vd = f64x8; static constexpr bool has_fma = true; };
#endif
#ifdef __AVX512F__
struct avx512f_only { using vf = f32x16; using vd = f64x8; static constexpr bool has_fma = true; };
#endif

#if defined(QVN_CPU_TARGET_avx512)
using native = avx512;
#elif defined(QVN_CPU_TARGET_avx512_tkr)
using native = avx512f_only;
#elif defined(QVN_CPU_TARGET_avx2)
using native = avx2_fma;
#elif defined(QVN_CPU_TARGET_avx)
using native = avx;
#elif defined(QVN_CPU_TARGET_mc3)
using native = sse41;
#elif defined(QVN_CPU_TARGET_mc)
using native = ssse3;
#else
using native = sse2;
#endif

}  // namespace simd
QVN_TARGET_NS_END
