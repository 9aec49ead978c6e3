// The avx CTRSM solve micro-kernels over a packed diagonal block: one
// template per side over (direction, unit diagonal[, strip height]).
//
// Real and imaginary parts live in separate 8-lane vectors, so the update
// of an accumulator a by coefficient c and solved value x is four plain
// multiplies and four additions or subtractions in a fixed sequence:
//   a.re -= c.re*x.re; a.re += c.im*x.im; a.im -= c.re*x.im; a.im -= c.im*x.re
// and the diagonal factor r gives x = (r.re*a.re - r.im*a.im,
// r.im*a.re + r.re*a.im). Every product is rounded before it is added and
// the terms of an equation are subtracted one at a time in solve order, so
// the result is fixed bit for bit; nothing here may be fused.
//
// Left kernels: 4 rows x 8 columns per register tile (lane = column), the
// tile transposed on its way in and out. Right kernels: 8 or 16 rows x 2
// columns (lane = row, in the order 0 4 1 5 2 6 3 7 that the swap-and-blend
// de-interleave leaves, undone on the way back). The work area keeps each
// solved row (column) split into planes at its solve position.
#include <immintrin.h>

#include "blas3/c/avx/ctrsm_avx.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace {

struct cv {
  __m256 re, im;
};

// The empty asm ties the coefficient's address to the accumulator's last
// value, so each broadcast stays next to its use: hoisted all at once, the
// 32 broadcasts of a tile would push the accumulators out of the sixteen
// registers.
inline __attribute__((always_inline)) void update(cv& a, const float* c, cv x) {
  __asm__("" : "+r"(c) : "x"(a.re), "x"(a.im));
  const __m256 cr = _mm256_broadcast_ss(c), ci = _mm256_broadcast_ss(c + 1);
  a.re = _mm256_sub_ps(a.re, _mm256_mul_ps(cr, x.re));
  a.re = _mm256_add_ps(a.re, _mm256_mul_ps(ci, x.im));
  a.im = _mm256_sub_ps(a.im, _mm256_mul_ps(cr, x.im));
  a.im = _mm256_sub_ps(a.im, _mm256_mul_ps(ci, x.re));
}

inline __attribute__((always_inline)) cv diag_mul(const float* r, cv a) {
  const __m256 rr = _mm256_broadcast_ss(r), ri = _mm256_broadcast_ss(r + 1);
  return {_mm256_sub_ps(_mm256_mul_ps(rr, a.re), _mm256_mul_ps(ri, a.im)),
          _mm256_add_ps(_mm256_mul_ps(ri, a.re), _mm256_mul_ps(rr, a.im))};
}

inline __attribute__((always_inline)) cv load_planes(const float* w) {
  return {_mm256_loadu_ps(w), _mm256_loadu_ps(w + 8)};
}
inline __attribute__((always_inline)) void store_planes(float* w, cv x) {
  _mm256_storeu_ps(w, x.re);
  _mm256_storeu_ps(w + 8, x.im);
}

// 8 x 8 float transpose (its own inverse).
inline __attribute__((always_inline)) void transpose8(__m256 (&v)[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
  const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
  const __m256 t4 = _mm256_unpacklo_ps(v[4], v[5]), t5 = _mm256_unpackhi_ps(v[4], v[5]);
  const __m256 t6 = _mm256_unpacklo_ps(v[6], v[7]), t7 = _mm256_unpackhi_ps(v[6], v[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  v[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  v[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  v[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  v[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  v[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  v[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  v[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  v[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Left: op(A)*X = B on order rows (a multiple of 4; anything above the last
// whole group is left alone) and count columns, 8 columns per strip. Back:
// position s is row order-1-s (upper op(A)), else row s.
template <bool Back, bool Unit>
void solve_left(const int64_t* order_, const int64_t* count_, const float* packed, float* work,
                float* b, const int64_t* ldb_) {
  const int64_t count = *count_, order = *order_, ldb = *ldb_;
  if (count <= 0 || order < 4) return;
  const int64_t groups = order / 4;
  for (int64_t j0 = 0; j0 < count; j0 += 8) {
    const float* pk = packed;
    float* bs = b + 2 * j0 * ldb;
    for (int64_t g = 0; g < groups; ++g) {
      const int64_t top = Back ? order - 4 - 4 * g : 4 * g;
      // Column l of the tile: its 4 rows, interleaved.
      __m256 v[8];
      for (int l = 0; l < 8; ++l) v[l] = _mm256_loadu_ps(bs + 2 * (top + l * ldb));
      transpose8(v);
      // v[2r], v[2r + 1]: reals and imaginaries of tile row r.
      cv acc[4];
      for (int t = 0; t < 4; ++t) {
        const int r = Back ? 3 - t : t;
        acc[t] = {v[2 * r], v[2 * r + 1]};
      }
      for (int64_t p = 0; p < g; ++p) {
        const float* xw = work + 64 * p;
        for (int k = 0; k < 4; ++k) {
          const cv x = load_planes(xw + 16 * k);
          for (int t = 0; t < 4; ++t) update(acc[t], pk + 2 * (4 * k + t), x);
        }
        pk += 32;
      }
      float* wg = work + 64 * g;
      for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < t; ++k) {
          update(acc[t], pk, acc[k]);
          pk += 2;
        }
        if (!Unit) {
          acc[t] = diag_mul(pk, acc[t]);
          pk += 2;
        }
        store_planes(wg + 16 * t, acc[t]);
      }
      for (int t = 0; t < 4; ++t) {
        const int r = Back ? 3 - t : t;
        v[2 * r] = acc[t].re;
        v[2 * r + 1] = acc[t].im;
      }
      transpose8(v);
      for (int l = 0; l < 8; ++l) _mm256_storeu_ps(bs + 2 * (top + l * ldb), v[l]);
    }
  }
}

// Swap the two floats of every pair.
inline __attribute__((always_inline)) __m256 swap_pairs(__m256 v) {
  return _mm256_permute_ps(v, 0xB1);
}
// 8 interleaved elements (rows 0-3, rows 4-7) to planes, lanes in row order
// 0 4 1 5 2 6 3 7, and back.
inline __attribute__((always_inline)) cv split8(const float* p) {
  const __m256 v0 = _mm256_loadu_ps(p), v1 = _mm256_loadu_ps(p + 8);
  return {_mm256_blend_ps(v0, swap_pairs(v1), 0xAA), _mm256_blend_ps(swap_pairs(v0), v1, 0xAA)};
}
inline __attribute__((always_inline)) void join8(float* p, cv x) {
  _mm256_storeu_ps(p, _mm256_blend_ps(x.re, swap_pairs(x.im), 0xAA));
  _mm256_storeu_ps(p + 8, _mm256_blend_ps(swap_pairs(x.re), x.im, 0xAA));
}

// Right: X*op(A) = B on count rows (whole strips of H) and order columns,
// positions in pairs and, for an odd order, one trailing position. Back:
// position s is column order-1-s (lower op(A)), else column s.
template <bool Back, bool Unit, int H>
void solve_right(const int64_t* order_, const int64_t* count_, const float* packed, float* work,
                 float* b, const int64_t* ldb_) {
  constexpr int NG = H / 8;  // groups of 8 rows
  constexpr int W = 2 * H;   // floats of one solved column in the work area
  const int64_t count = *count_, order = *order_, ldb = *ldb_;
  if (count <= 0 || order <= 0) return;
  const int64_t pairs = order / 2;
  auto col = [&](int64_t pos) { return Back ? order - 1 - pos : pos; };
  for (int64_t i0 = 0; i0 < count; i0 += H) {
    const float* pk = packed;
    float* bs = b + 2 * i0;
    for (int64_t q = 0; q < pairs; ++q) {
      float* c0 = bs + 2 * col(2 * q) * ldb;
      float* c1 = bs + 2 * col(2 * q + 1) * ldb;
      cv acc[2][NG];
      for (int g = 0; g < NG; ++g) {
        acc[0][g] = split8(c0 + 16 * g);
        acc[1][g] = split8(c1 + 16 * g);
      }
      for (int64_t p = 0; p < q; ++p) {
        for (int k = 0; k < 2; ++k) {
          const float* xw = work + W * (2 * p + k);
          for (int g = 0; g < NG; ++g) {
            const cv x = load_planes(xw + 16 * g);
            update(acc[0][g], pk + 4 * k, x);
            update(acc[1][g], pk + 4 * k + 2, x);
          }
        }
        pk += 8;
      }
      const float *r0 = nullptr, *c10, *r1 = nullptr;
      if (!Unit) r0 = pk, pk += 2;
      c10 = pk, pk += 2;
      if (!Unit) r1 = pk, pk += 2;
      float* w0 = work + W * (2 * q);
      for (int g = 0; g < NG; ++g) {
        if (!Unit) acc[0][g] = diag_mul(r0, acc[0][g]);
        update(acc[1][g], c10, acc[0][g]);
        if (!Unit) acc[1][g] = diag_mul(r1, acc[1][g]);
        store_planes(w0 + 16 * g, acc[0][g]);
        store_planes(w0 + W + 16 * g, acc[1][g]);
        join8(c0 + 16 * g, acc[0][g]);
        join8(c1 + 16 * g, acc[1][g]);
      }
    }
    if (order % 2 != 0) {
      const int64_t s = order - 1;
      float* cs = bs + 2 * col(s) * ldb;
      cv acc[NG];
      for (int g = 0; g < NG; ++g) acc[g] = split8(cs + 16 * g);
      for (int64_t j = 0; j < s; ++j) {
        for (int g = 0; g < NG; ++g) update(acc[g], pk, load_planes(work + W * j + 16 * g));
        pk += 2;
      }
      for (int g = 0; g < NG; ++g) {
        if (!Unit) acc[g] = diag_mul(pk, acc[g]);
        store_planes(work + W * s + 16 * g, acc[g]);
        join8(cs + 16 * g, acc[g]);
      }
    }
  }
}

}  // namespace

#define QVN_CTRSM_SOLVE(name, body)                                                              \
  void name(const int64_t* order, const int64_t* count, const float* packed, float* work, float* b, \
            const int64_t* ldb) {                                                               \
    body(order, count, packed, work, b, ldb);                                                   \
  }

QVN_CTRSM_SOLVE(ctrsm_solve_left_upper_recip_avx, (solve_left<true, false>))
QVN_CTRSM_SOLVE(ctrsm_solve_left_upper_unit_avx, (solve_left<true, true>))
QVN_CTRSM_SOLVE(ctrsm_solve_left_lower_recip_avx, (solve_left<false, false>))
QVN_CTRSM_SOLVE(ctrsm_solve_left_lower_unit_avx, (solve_left<false, true>))
QVN_CTRSM_SOLVE(ctrsm_solve_right_upper_recip_m16_avx, (solve_right<false, false, 16>))
QVN_CTRSM_SOLVE(ctrsm_solve_right_upper_recip_m8_avx, (solve_right<false, false, 8>))
QVN_CTRSM_SOLVE(ctrsm_solve_right_upper_unit_m16_avx, (solve_right<false, true, 16>))
QVN_CTRSM_SOLVE(ctrsm_solve_right_upper_unit_m8_avx, (solve_right<false, true, 8>))
QVN_CTRSM_SOLVE(ctrsm_solve_right_lower_recip_m16_avx, (solve_right<true, false, 16>))
QVN_CTRSM_SOLVE(ctrsm_solve_right_lower_recip_m8_avx, (solve_right<true, false, 8>))
QVN_CTRSM_SOLVE(ctrsm_solve_right_lower_unit_m16_avx, (solve_right<true, true, 16>))
QVN_CTRSM_SOLVE(ctrsm_solve_right_lower_unit_m8_avx, (solve_right<true, true, 8>))
#undef QVN_CTRSM_SOLVE

QVN_TARGET_NS_END
