// The packers and the packed SSE2 kernel of the classic DGEMM drivers, for
// files compiled for the def or cbwr target. Layouts and the kernel's sums
// are those of classic_pack_*_ref and classic_kernel_ref (classic_ref.h).
//
// Peel selects the def twin's packers, which take leading elements one at
// a time until a stream's vector loads are 16-byte aligned; the values
// written never change. The kernel is one routine for both drivers.
#pragma once

#include <cstdint>

#include "blas3/d/classic_nopack.h"

QVN_TARGET_NS_BEGIN
namespace classic {

QVN_SIMD_INLINE int64_t round4(int64_t k) { return (k + 3) & ~int64_t{3}; }

// ---- A ------------------------------------------------------------------------------------------
// A stored as is: a row pair is two neighbours in one column of A. Four
// row pairs at a time walk K: each step reads 8 neighbours of a column and
// writes four sequential streams, instead of one value into every sliver
// (slivers lie a power of two apart, so those stores would share a few
// cache sets).
template <int P>
QVN_SIMD_INLINE void pack_a_n_pairs(int64_t kbl, int64_t kbl4, const double* src, int64_t lda, v2 al,
                                    double* d) {
  const int64_t sl = 2 * kbl4;
  for (int64_t p = 0; p < kbl; ++p) {
    const double* col = src + p * lda;
#pragma GCC unroll 4
    for (int r = 0; r < P; ++r) simd::store(d + r * sl + 2 * p, simd::mul(simd::loadu<v2>(col + 2 * r), al));
  }
  for (int64_t p = kbl; p < kbl4; ++p)
#pragma GCC unroll 4
    for (int r = 0; r < P; ++r) simd::store(d + r * sl + 2 * p, simd::zero<v2>());
}
inline void pack_a_n(const int64_t* mbl_p, const int64_t* kbl_p, const double* src,
                     const int64_t* lda_p, double* dest, const double* alpha_p) {
  const int64_t pairs = *mbl_p / 2, kbl = *kbl_p, lda = *lda_p, kbl4 = round4(kbl);
  const v2 al = simd::broadcast<v2>(*alpha_p);
  int64_t r = 0;
  for (; r + 4 <= pairs; r += 4) pack_a_n_pairs<4>(kbl, kbl4, src + 2 * r, lda, al, dest + r * 2 * kbl4);
  for (; r < pairs; ++r) pack_a_n_pairs<1>(kbl, kbl4, src + 2 * r, lda, al, dest + r * 2 * kbl4);
}

// A transposed: the two rows of a pair are two columns of the stored A,
// interleaved two K steps at a time. The def twin aligns on the first row.
template <bool Aligned>
QVN_SIMD_INLINE int64_t pack_a_t_run(int64_t p, int64_t kbl, const double* r0, const double* r1, v2 al,
                                     double* d) {
  for (; p + 2 <= kbl; p += 2) {
    const __m128d x = ld<Aligned>(r0 + p).v, y = simd::loadu<v2>(r1 + p).v;
    simd::store(d + 2 * p, simd::mul(v2{_mm_unpacklo_pd(x, y)}, al));
    simd::store(d + 2 * p + 2, simd::mul(v2{_mm_unpackhi_pd(x, y)}, al));
  }
  return p;
}
template <bool Peel>
void pack_a_t(const int64_t* mbl_p, const int64_t* kbl_p, const double* src, const int64_t* lda_p,
              double* dest, const double* alpha_p) {
  const int64_t pairs = *mbl_p / 2, kbl = *kbl_p, lda = *lda_p, kbl4 = round4(kbl);
  const double alpha = *alpha_p;
  const v2 al = simd::broadcast<v2>(alpha);
  for (int64_t r = 0; r < pairs; ++r) {
    const double* r0 = src + 2 * r * lda;
    const double* r1 = r0 + lda;
    double* d = dest + r * 2 * kbl4;
    auto one = [&](int64_t p) { simd::store(d + 2 * p, simd::mul(v2{_mm_setr_pd(r0[p], r1[p])}, al)); };
    int64_t p = 0;
    const int ph = Peel ? phase16(r0) : 0;
    if (ph < 0) {
      p = kbl;
      for (int64_t q = 0; q < kbl; ++q) one(q);
    } else if (ph == 1) {
      if (kbl > 0) one(0), p = 1;
      p = pack_a_t_run<true>(p, kbl, r0, r1, al, d);
    } else {
      p = pack_a_t_run<Peel>(p, kbl, r0, r1, al, d);
    }
    for (; p < kbl; ++p) one(p);
    for (; p < kbl4; ++p) simd::store(d + 2 * p, simd::zero<v2>());
  }
}

// ---- B ------------------------------------------------------------------------------------------
// Slivers of 12 columns, then one of 8 or 4; each sliver kbl4 rows of w.
template <class Sliver>
QVN_SIMD_INLINE void slivers(int64_t nbj, int64_t kbl4, double* dest, Sliver s) {
  int64_t j = 0;
  for (; nbj - j >= 12; j += 12, dest += 12 * kbl4) s(j, int64_t{12}, dest);
  if (nbj - j >= 8)
    s(j, int64_t{8}, dest);
  else if (nbj - j >= 4)
    s(j, int64_t{4}, dest);
}

// B stored as is: two columns are transposed two K steps at a time. The
// def twin aligns on the first column of each pair.
template <bool Aligned>
QVN_SIMD_INLINE int64_t pack_b_n_run(int64_t p, int64_t kbl, int64_t w, const double* c0, const double* c1,
                                     double* d) {
  for (; p + 2 <= kbl; p += 2) {
    const __m128d x = ld<Aligned>(c0 + p).v, y = simd::loadu<v2>(c1 + p).v;
    simd::storeu(d + p * w, v2{_mm_unpacklo_pd(x, y)});
    simd::storeu(d + (p + 1) * w, v2{_mm_unpackhi_pd(x, y)});
  }
  return p;
}
template <bool Peel>
void pack_b_n(const int64_t* kbl_p, const int64_t* nbj_p, const double* src, const int64_t* ldb_p,
              double* dest, const int64_t*) {
  const int64_t kbl = *kbl_p, ldb = *ldb_p, kbl4 = round4(kbl);
  slivers(*nbj_p, kbl4, dest, [&](int64_t j0, int64_t w, double* d) {
    for (int64_t jj = 0; jj < w; jj += 2) {
      const double* c0 = src + (j0 + jj) * ldb;
      const double* c1 = c0 + ldb;
      auto one = [&](int64_t p) { d[p * w + jj] = c0[p], d[p * w + jj + 1] = c1[p]; };
      int64_t p = 0;
      const int ph = Peel ? phase16(c0) : 0;
      if (ph < 0) {
        p = kbl;
        for (int64_t q = 0; q < kbl; ++q) one(q);
      } else if (ph == 1) {
        if (kbl > 0) one(0), p = 1;
        p = pack_b_n_run<true>(p, kbl, w, c0, c1, d + jj);
      } else {
        p = pack_b_n_run<Peel>(p, kbl, w, c0, c1, d + jj);
      }
      for (; p < kbl; ++p) one(p);
    }
    for (int64_t p = kbl; p < kbl4; ++p)
      for (int64_t jj = 0; jj < w; jj += 2) simd::storeu(d + p * w + jj, simd::zero<v2>());
  });
}

// B transposed: each packed row is w neighbours of one row of the stored B.
inline void pack_b_t(const int64_t* kbl_p, const int64_t* nbj_p, const double* src, const int64_t* ldb_p,
                     double* dest, const int64_t*) {
  const int64_t kbl = *kbl_p, ldb = *ldb_p, kbl4 = round4(kbl);
  slivers(*nbj_p, kbl4, dest, [&](int64_t j0, int64_t w, double* d) {
    for (int64_t p = 0; p < kbl4; ++p)
      for (int64_t jj = 0; jj < w; jj += 2)
        simd::storeu(d + p * w + jj, p < kbl ? simd::loadu<v2>(src + j0 + jj + p * ldb) : simd::zero<v2>());
  });
}

// ---- kernel -------------------------------------------------------------------------------------
// The W sums held in registers behind a fence: the loads of the next K step
// cannot move above it, so an unrolled group keeps one A value live at a
// time and no sum is spilled.
template <int W>
QVN_SIMD_INLINE void hold(v2* acc) {
  static_assert(W % 4 == 0, "sums held four at a time");
  for (int j = 0; j < W; j += 4) simd::keep_fenced(acc[j], acc[j + 1], acc[j + 2], acc[j + 3]);
}

// One column block of width W: the sliver is copied into work with every
// value doubled (so that one aligned load multiplies both rows of a pair),
// then each row pair keeps W two-lane sums (low lane row 2r, high lane
// 2r+1) over the K steps and adds them to C once. Fixed: exactly 128 steps
// with no length test.
template <int W, bool Fixed>
QVN_SIMD_INLINE void kernel_block(int64_t m, int64_t kr, const double* pa, const double* sliver, double* c,
                                  int64_t ldc, double* work) {
  for (int64_t p = 0; p < kr; p += 4) {
    const double* s = sliver + p * W;
    for (int q = 0; q < W * 4 * 8; q += 64) _mm_prefetch(reinterpret_cast<const char*>(s) + q + 128, _MM_HINT_NTA);
    double* d = work + 2 * p * W;
#pragma GCC unroll 16
    for (int q = 0; q < 4 * W; ++q) simd::store(d + 2 * q, v2{_mm_load1_pd(s + q)});
  }
  const int64_t kgroups = Fixed ? 32 : kr / 4;
  for (int64_t r = 0; r + 2 <= m; r += 2) {
    const double* ap = pa + r * kr;
    double* cr = c + r;
    v2 acc[W];
#pragma GCC unroll 16
    for (int j = 0; j < W; ++j) acc[j] = simd::zero<v2>();
    for (int j = 0; j < W; ++j) _mm_prefetch(reinterpret_cast<const char*>(cr + j * ldc), _MM_HINT_T0);
    const double* wk = work;
    for (int64_t g = 0; g < kgroups; ++g) {
      _mm_prefetch(reinterpret_cast<const char*>(ap) + 128 + 64 * g, _MM_HINT_T0);
      // Four K steps per pass, one after the other: each step's W
      // independent sums stay next to each other and its A pair is loaded
      // only after the previous step.
#pragma GCC unroll 4
      for (int s = 0; s < 4; ++s) {
        const v2 av = simd::load<v2>(ap + 8 * g + 2 * s);
#pragma GCC unroll 16
        for (int j = 0; j < W; ++j) acc[j] = simd::add(acc[j], simd::mul(simd::load<v2>(wk + 2 * j), av));
        wk += 2 * W;
        hold<W>(acc);
      }
    }
    if ((reinterpret_cast<uintptr_t>(cr) & 15) == 0 && (ldc & 1) == 0) {
#pragma GCC unroll 16
      for (int j = 0; j < W; ++j) simd::store(cr + j * ldc, simd::add(simd::load<v2>(cr + j * ldc), acc[j]));
    } else {
#pragma GCC unroll 16
      for (int j = 0; j < W; ++j) {
        double* e = cr + j * ldc;
        const __m128d old = _mm_loadh_pd(_mm_load_sd(e), e + 1);
        const __m128d sum = _mm_add_pd(old, acc[j].v);
        _mm_store_sd(e, sum);
        _mm_storeh_pd(e + 1, sum);
      }
    }
  }
}

template <bool Fixed>
void kernel(const int64_t* m_p, const int64_t* n_p, const int64_t* kr_p, const double* pa, const double* pb,
            const int64_t*, double* c, const int64_t* ldc_p, double* work, const double*) {
  // The full-block form runs 128 steps whatever kr says; the sliver copy
  // and the panel stride still follow kr.
  const int64_t m = *m_p, n = *n_p, ldc = *ldc_p, stride = *kr_p;
  int64_t j = 0;
  const double* sl = pb;
  for (; n - j >= 12; j += 12, sl += 12 * stride) kernel_block<12, Fixed>(m, stride, pa, sl, c + j * ldc, ldc, work);
  if (n - j >= 8)
    kernel_block<8, Fixed>(m, stride, pa, sl, c + j * ldc, ldc, work);
  else if (n - j >= 4)
    kernel_block<4, Fixed>(m, stride, pa, sl, c + j * ldc, ldc, work);
}

}  // namespace classic
QVN_TARGET_NS_END
