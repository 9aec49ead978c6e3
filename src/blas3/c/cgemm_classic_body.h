// The classic CGEMM driver's packs, C scaling and inner kernels, one
// template each, included by the def and cbwr target files (the two twins
// are the same code under two names: packed panels, scaled C and kernel
// results never depend on an address).
//
// Packed A (cgemm.h QVN_CGEMM_PACK_A_ARGS) is split: per K step of a group
// of four rows, the four real parts, then the four imaginary parts of
// alpha*op(A). Packed B is interleaved: per K step of a group of four
// columns, the four elements as (re, im) pairs. The kernels expand one
// column group of B into broadcast vectors (four copies of every float) and
// keep a 4 x 4 block of C as eight split accumulators through the depth.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_elem.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace cclassic {

using simd::f32x4;

enum op_letter { op_n, op_t, op_c };

// ---- packs --------------------------------------------------------------------

template <int Op>
void pack_b(const int64_t* kc_p, const int64_t* n_p, const float* src, const int64_t* ldb_p, float* dest) {
  const int64_t kc = *kc_p, nfull = *n_p & ~int64_t{3}, ldb = *ldb_p;
  if (nfull < 4) return;
  const int64_t kr = (kc + 3) & ~int64_t{3};
  for (int64_t g = 0; g < nfull / 4; ++g) {
    float* d = dest + 8 * kr * g;
    for (int64_t k = 0; k < kc; ++k, d += 8) {
      if constexpr (Op == op_n) {
        for (int t = 0; t < 4; ++t) simd::store_c1(d + 2 * t, simd::load_c1(src + 2 * (k + (4 * g + t) * ldb)));
      } else {
        // Four consecutive elements of one stored column.
        const float* s = src + 2 * (4 * g + k * ldb);
        f32x4 v0 = simd::loadu<f32x4>(s), v1 = simd::loadu<f32x4>(s + 4);
        if constexpr (Op == op_c) v0 = simd::flip_im(v0), v1 = simd::flip_im(v1);
        simd::store(d, v0);
        simd::store(d + 4, v1);
      }
    }
    for (int64_t k = kc; k < kr; ++k, d += 8) {
      simd::store(d, simd::zero<f32x4>());
      simd::store(d + 4, simd::zero<f32x4>());
    }
  }
}

// alpha*x on split vectors (xr, xi: four real and four imaginary parts):
// (a.re*x.re - a.im*x.im, a.im*x.re + a.re*x.im) with a = alpha, and for op
// C alpha*conj(x) = (a.re*x.re + a.im*x.im, a.im*x.re - a.re*x.im).
template <int Op>
inline void alpha_times(f32x4 ar, f32x4 ai, f32x4 xr, f32x4 xi, f32x4& re, f32x4& im) {
  if constexpr (Op == op_c) {
    re = simd::add(simd::mul(ar, xr), simd::mul(ai, xi));
    im = simd::sub(simd::mul(ai, xr), simd::mul(ar, xi));
  } else {
    re = simd::sub(simd::mul(ar, xr), simd::mul(ai, xi));
    im = simd::add(simd::mul(ai, xr), simd::mul(ar, xi));
  }
}

template <int Op>
void pack_a(const int64_t* m_p, const int64_t* kc_p, const float* src, const int64_t* lda_p, float* dest,
            const float* alpha) {
  const int64_t mfull = *m_p & ~int64_t{3}, kc = *kc_p, lda = *lda_p;
  if (mfull < 4) return;
  const int64_t kr = (kc + 3) & ~int64_t{3};
  const f32x4 ar = simd::broadcast<f32x4>(alpha[0]), ai = simd::broadcast<f32x4>(alpha[1]);
  for (int64_t g = 0; g < mfull / 4; ++g) {
    float* d = dest + 8 * kr * g;
    for (int64_t k = 0; k < kc; ++k, d += 8) {
      f32x4 lo, hi;  // rows 0, 1 and rows 2, 3 as pairs
      if constexpr (Op == op_n) {
        const float* s = src + 2 * (4 * g + k * lda);
        lo = simd::loadu<f32x4>(s), hi = simd::loadu<f32x4>(s + 4);
      } else {
        const float* s = src + 2 * (k + 4 * g * lda);
        lo = simd::load_c2(s, s + 2 * lda), hi = simd::load_c2(s + 4 * lda, s + 6 * lda);
      }
      const f32x4 xr = simd::even_lanes(lo, hi), xi = simd::odd_lanes(lo, hi);
      f32x4 re, im;
      alpha_times<Op>(ar, ai, xr, xi, re, im);
      simd::store(d, re);
      simd::store(d + 4, im);
    }
    for (int64_t k = kc; k < kr; ++k, d += 8) {
      simd::store(d, simd::zero<f32x4>());
      simd::store(d + 4, simd::zero<f32x4>());
    }
  }
}

// ---- scaling of C -----------------------------------------------------------------

// beta*c = (b.re*c.re + (-c.im)*b.im, b.re*c.im + c.re*b.im) on two
// elements at once, formed as (b.re*c.re - b.im*c.im, b.re*c.im + b.im*c.re):
// the negation is exact, so both give the same bits.
inline f32x4 beta_times(f32x4 br, f32x4 bi, f32x4 c) {
  return simd::addsub(simd::mul(br, c), simd::mul(bi, simd::swap_pairs(c)));
}

inline void beta_scale(const int64_t* m_p, const int64_t* n_p, const float* beta, float* c, const int64_t* ldc_p) {
  const int64_t m = *m_p, n = *n_p, ldc = *ldc_p;
  if (m <= 0 || n <= 0) return;
  const f32x4 br = simd::broadcast<f32x4>(beta[0]), bi = simd::broadcast<f32x4>(beta[1]);
  for (int64_t j = 0; j < n; ++j) {
    float* cj = c + 2 * j * ldc;
    int64_t i = 0;
    for (; i + 2 <= m; i += 2) simd::storeu(cj + 2 * i, beta_times(br, bi, simd::loadu<f32x4>(cj + 2 * i)));
    if (i < m) simd::store_c1(cj + 2 * i, beta_times(br, bi, simd::load_c1(cj + 2 * i)));
  }
}

inline void zero(const int64_t* m_p, const int64_t* n_p, float* c, const int64_t* ldc_p) {
  const int64_t m = *m_p, n = *n_p, ldc = *ldc_p;
  if (m <= 0 || n <= 0) return;
  for (int64_t j = 0; j < n; ++j) {
    float* cj = c + 2 * j * ldc;
    int64_t i = 0;
    for (; i + 2 <= m; i += 2) simd::storeu(cj + 2 * i, simd::zero<f32x4>());
    if (i < m) simd::store_c1(cj + 2 * i, simd::zero<f32x4>());
  }
}

inline void amd_beta(const int64_t* m, const int64_t* n, const float* beta, float* c, const int64_t* ldc) {
  if (l3::is_zero<c_elem>(beta)) return zero(m, n, c, ldc);
  beta_scale(m, n, beta, c, ldc);
}

// ---- inner kernels ----------------------------------------------------------------

// What a kernel does with C once a block's sums are formed.
enum kernel_form { form_beta, form_beta0, form_beta1, form_plain };

template <int Form>
QVN_OUT_OF_LINE void kernel(const int64_t* m_p, const int64_t* n_p, const int64_t* kr_p, const float* pa,
                            const float* pb, const int64_t*, float* c, const int64_t* ldc_p, float* bexp,
                            const float* beta8) {
  const int64_t m = *m_p, n = *n_p, ldc = *ldc_p;
  const int64_t d = Form == form_plain ? 64 : *kr_p;
  f32x4 beta_r = simd::zero<f32x4>(), beta_i = simd::zero<f32x4>();
  if constexpr (Form == form_beta) beta_r = simd::load<f32x4>(beta8), beta_i = simd::load<f32x4>(beta8 + 4);
  for (int64_t jb = 0; jb < n / 4; ++jb, pb += 8 * d, c += 8 * ldc) {
    // The column group's steps as broadcast vectors: per step and column,
    // four copies of the real part, then four of the imaginary part.
    for (int64_t s = 0; s < d; ++s) {
      if ((s & 3) == 0) simd::prefetch(pb + 8 * s, 128);
      const f32x4 v0 = simd::load<f32x4>(pb + 8 * s), v1 = simd::load<f32x4>(pb + 8 * s + 4);
      float* e = bexp + 32 * s;
      simd::store(e + 0, simd::splat<0>(v0));
      simd::store(e + 4, simd::splat<1>(v0));
      simd::store(e + 8, simd::splat<2>(v0));
      simd::store(e + 12, simd::splat<3>(v0));
      simd::store(e + 16, simd::splat<0>(v1));
      simd::store(e + 20, simd::splat<1>(v1));
      simd::store(e + 24, simd::splat<2>(v1));
      simd::store(e + 28, simd::splat<3>(v1));
    }
    const float* a = pa;
    for (int64_t ib = 0; ib < m / 4; ++ib, a += 8 * d) {
      float* cb = c + 8 * ib;
      for (int j = 0; j < 4; ++j) simd::prefetch(cb + 2 * j * ldc, 32);
      f32x4 re0 = simd::zero<f32x4>(), re1 = re0, re2 = re0, re3 = re0;
      f32x4 im0 = re0, im1 = re0, im2 = re0, im3 = re0;
      // One depth step: re := (re + ar*br) - ai*bi; im := (im + ai*br) + ar*bi
      // for the four columns in order.
      auto step = [&](int64_t s) __attribute__((always_inline)) {
        const float* e = bexp + 32 * s;
        const f32x4 ar = simd::load<f32x4>(a + 8 * s), ai = simd::load<f32x4>(a + 8 * s + 4);
#define QVN_CCLASSIC_STEP(j, re, im)                                                      \
  {                                                                                       \
    const f32x4 br = simd::load<f32x4>(e + 8 * j), bi = simd::load<f32x4>(e + 8 * j + 4); \
    re = simd::sub(simd::add(re, simd::mul(ar, br)), simd::mul(ai, bi));                  \
    im = simd::add(simd::add(im, simd::mul(ai, br)), simd::mul(ar, bi));                  \
  }
        QVN_CCLASSIC_STEP(0, re0, im0)
        QVN_CCLASSIC_STEP(1, re1, im1)
        QVN_CCLASSIC_STEP(2, re2, im2)
        QVN_CCLASSIC_STEP(3, re3, im3)
#undef QVN_CCLASSIC_STEP
      };
      // Two steps per pass (the depth is a multiple of 4), the line of packed
      // A two steps ahead fetched once per pass.
      for (int64_t s = 0; s < d; s += 2) {
        simd::prefetch(a + 8 * s, 64);
        step(s);
        step(s + 1);
      }
      // C moves: 16 bytes when every column of the block is 16-byte
      // aligned, else 8; the values are the same either way.
      const bool wide = (reinterpret_cast<uintptr_t>(cb) & 15) == 0 && (ldc & 1) == 0;
      const f32x4 res[4] = {re0, re1, re2, re3}, ims[4] = {im0, im1, im2, im3};
      for (int j = 0; j < 4; ++j) {
        float* cc = cb + 2 * j * ldc;
        f32x4 lo = simd::unpack_lo(res[j], ims[j]), hi = simd::unpack_hi(res[j], ims[j]);
        if constexpr (Form != form_beta0) {
          f32x4 c0, c1;
          if (wide) c0 = simd::load<f32x4>(cc), c1 = simd::load<f32x4>(cc + 4);
          else c0 = simd::load_c2(cc, cc + 2), c1 = simd::load_c2(cc + 4, cc + 6);
          if constexpr (Form == form_beta) {
            const f32x4 cr = simd::even_lanes(c0, c1), ci = simd::odd_lanes(c0, c1);
            const f32x4 tr = simd::sub(simd::mul(cr, beta_r), simd::mul(ci, beta_i));
            const f32x4 ti = simd::add(simd::mul(ci, beta_r), simd::mul(cr, beta_i));
            const f32x4 nr = simd::add(res[j], tr), ni = simd::add(ims[j], ti);
            lo = simd::unpack_lo(nr, ni), hi = simd::unpack_hi(nr, ni);
          } else {
            lo = simd::add(lo, c0), hi = simd::add(hi, c1);
          }
        }
        if (wide) simd::store(cc, lo), simd::store(cc + 4, hi);
        else simd::store_c2(cc, cc + 2, lo), simd::store_c2(cc + 4, cc + 6, hi);
      }
    }
  }
}

}  // namespace cclassic
QVN_TARGET_NS_END
