// DGEMM for AMD processors with FMA4: a 12 by 4 register block of 256-bit
// accumulators, each element of C updated in place by one fused multiply-add
// per depth (c := fma(alpha*a, b, c)), panels packed per K block.
//
// Compiled with AVX and FMA (this file's name gives it the fma4 path flags):
// FMA4's VFMADDPD and FMA3's VFMADD231PD round alike, once, so the FMA3 form
// computes the same bits. Rows beyond the last multiple of 12 go to the
// unpacked kernel one K block at a time, columns beyond the last multiple of
// 4 to DGEMV, and problems under one register block to the unpacked kernel
// whole.
#include <immintrin.h>

#include "blas3/framework/l3_util.h"
#include "blas2/dgemv.h"
#include "blas3/d/amd/dgemm_amd.h"
#include "blas3/d/dgemm.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

constexpr int64_t k_mr = 12;
constexpr int64_t k_nr = 4;
constexpr int64_t k_ku = 2;

using l3::letter_is_n;
using l3::max64;
using l3::min64;
using l3::pad4;
// K padded to the pairs of the FMA4 kernels.
inline int64_t round_even(int64_t k) { return l3::round_up_pow2(k, 2); }
inline uintptr_t up4096(uintptr_t p) { return l3::align_up(p, 12); }

// A block of op(A) times alpha into strips of 12 rows; Trans reads op(A)(i,
// k) from A(k, i), along the stored columns.
template <bool Trans>
void pack_a(int64_t mbb, int64_t kbb, const double* a, int64_t lda, double* pa, double alpha) {
  const int64_t kpad = round_even(kbb);
  for (int64_t s = 0; s < mbb / k_mr; ++s) {
    double* strip = pa + s * k_mr * kpad;
    for (int64_t k = 0; k < kbb; ++k) {
      double* g = strip + k * k_mr;
      for (int64_t r = 0; r < k_mr; ++r) {
        const int64_t i = s * k_mr + r;
        g[r] = alpha * (Trans ? a[k + i * lda] : a[i + k * lda]);
      }
    }
    // The kernel runs depths in pairs: an odd block ends in a zero group.
    if (kbb & 1)
      for (int64_t r = 0; r < k_mr; ++r) strip[kbb * k_mr + r] = 0.0;
  }
}

// A block of op(B) into strips of 4 columns, bit for bit.
template <bool Trans>
void pack_b(int64_t kbb, int64_t nbb, const double* b, int64_t ldb, double* pb) {
  const int64_t kpad = round_even(kbb);
  for (int64_t t = 0; t < nbb / k_nr; ++t) {
    double* strip = pb + t * k_nr * kpad;
    for (int64_t k = 0; k < kbb; ++k) {
      double* g = strip + k * k_nr;
      for (int64_t c = 0; c < k_nr; ++c) {
        const int64_t j = t * k_nr + c;
        g[c] = Trans ? b[j + k * ldb] : b[k + j * ldb];
      }
    }
    if (kbb & 1)
      for (int64_t c = 0; c < k_nr; ++c) strip[kbb * k_nr + c] = 0.0;
  }
}

// One depth of the register block: for each column, the broadcast B value
// times the A group, fused into that column's accumulators.
template <class V, int R>
QVN_SIMD_INLINE void tile_step(V (&acc)[k_nr][R], const double* ag, const double* bg) {
  V va[R];
  for (int r = 0; r < R; ++r) va[r] = simd::load<V>(ag + r * V::lanes);
  for (int c = 0; c < k_nr; ++c) {
    const V vb = simd::broadcast<V>(bg[c]);
    for (int r = 0; r < R; ++r) acc[c][r] = simd::fma(va[r], vb, acc[c][r]);
  }
}

// The micro-kernel over any vector width that divides 12: the tile of C
// lives in registers for one K block and every element takes its depths in
// ascending order, so the width never changes a bit.
template <class V>
void fma4_tiles(const dgemm_amd_fma4_kernel_args* args) {
  constexpr int R = static_cast<int>(k_mr) / V::lanes;
  static_assert(R * V::lanes == k_mr, "the vector width must divide the 12-row block");
  const int64_t m = args->m, n = args->n, ldc = args->ldc;
  const int64_t kpad = round_even(args->k);
  for (int64_t t = 0; t * k_nr < n; ++t) {
    const double* bs = args->pb + t * k_nr * kpad;
    const double* as = args->pa;
    for (int64_t s = 0; s * k_mr < m; ++s, as += k_mr * kpad) {
      double* ct = args->c + s * k_mr + t * k_nr * ldc;
      V acc[k_nr][R];
      for (int c = 0; c < k_nr; ++c)
        for (int r = 0; r < R; ++r) acc[c][r] = simd::loadu<V>(ct + c * ldc + r * V::lanes);
      // The next row strip of these columns will be written soon.
      for (int c = 0; c < k_nr; ++c)
        _mm_prefetch(reinterpret_cast<const char*>(ct + c * ldc + k_mr), _MM_HINT_ET0);
      for (int64_t k = 0; k < kpad; k += 2) {
        const double* ag = as + k * k_mr;
        const double* bg = bs + k * k_nr;
        simd::prefetch(ag, 384);
        simd::prefetch(ag, 448);
        simd::prefetch(ag, 512);
        simd::prefetch(bg, 128);
        tile_step<V, R>(acc, ag, bg);
        tile_step<V, R>(acc, ag + k_mr, bg + k_nr);
      }
      for (int c = 0; c < k_nr; ++c)
        for (int r = 0; r < R; ++r) simd::storeu(ct + c * ldc + r * V::lanes, acc[c][r]);
    }
  }
}

using beta_fn = dgemm_beta_sig*;
using nopack_fn = gemm_sig<double>*;
using gemv_fn = void (*)(QVN_DGEMV_ARGS);
using pack_a_fn = void (*)(const int64_t*, const int64_t*, const double*, const int64_t*, double*,
                           const double*);
using pack_b_fn = void (*)(const int64_t*, const int64_t*, const double*, const int64_t*, double*);
using work_fn = void (*)(const int64_t*, const int64_t*, const int64_t*, void**, double**,
                         double**);

// The routines one driver calls: its twins of the beta, unpacked and GEMV
// routines and of the pieces that exist under two names.
struct fma4_twin {
  beta_fn beta;
  nopack_fn nopack;
  gemv_fn gemv;
  work_fn work;
  pack_a_fn pack_a_n;
  pack_b_fn pack_b_n;
  pack_b_fn pack_b_t;
};

void fma4_driver(const fma4_twin& tw, const char* transa, const char* transb, const int64_t* m_,
                 const int64_t* n_, const int64_t* k_, const double* alpha, const double* a,
                 const int64_t* lda_, const double* b, const int64_t* ldb_, const double* beta,
                 double* c, const int64_t* ldc_) {
  const double one = 1.0;
  const int64_t inc1 = 1;
  const int64_t m = *m_, n = *n_, k = *k_;
  // Beta first, once; everything after adds to the scaled C.
  if (!(*beta == 1.0)) tw.beta(m_, n_, beta, c, ldc_);
  if (*alpha == 0.0) return;
  if (m < k_mr || n < k_nr || k < k_ku) {
    tw.nopack(transa, transb, m_, n_, k_, alpha, a, lda_, b, ldb_, &one, c, ldc_);
    return;
  }
  int64_t mb = 0, nb = 0, kb = 0, mr = 0, nr = 0, ku = 0;
  dgemm_amd_fma4_blocking_cbwr(m_, n_, k_, &mb, &nb, &kb, &mr, &nr, &ku);
  const int64_t kk = (k + ku - 1) / ku * ku;
  void* buffer = nullptr;
  double* pa = nullptr;
  double* pb = nullptr;
  tw.work(&mb, &nb, &kk, &buffer, &pa, &pb);
  if (alloc_failed(buffer, "DGEMM")) {
    tw.nopack(transa, transb, m_, n_, k_, alpha, a, lda_, b, ldb_, &one, c, ldc_);
    return;
  }

  const int64_t lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const int64_t m_main = m / k_mr * k_mr, n_main = n / k_nr * k_nr;
  const int64_t mrem = m - m_main;
  const bool an = letter_is_n(transa), bn = letter_is_n(transb);
  const pack_a_fn pack_a_op = an ? tw.pack_a_n : dgemm_amd_fma4_pack_a_t_cbwr;
  const pack_b_fn pack_b_op = bn ? tw.pack_b_n : tw.pack_b_t;

  for (int64_t j0 = 0; j0 < n_main; j0 += nb) {
    const int64_t nbb = min64(j0 + nb, n_main) - j0;
    for (int64_t l0 = 0; l0 < k; l0 += kb) {
      const int64_t kbb = min64(l0 + kb, k) - l0;
      const double* bsrc = bn ? b + l0 + j0 * ldb : b + j0 + l0 * ldb;
      pack_b_op(&kbb, &nbb, bsrc, ldb_, pb);
      for (int64_t i0 = 0; i0 < m_main; i0 += mb) {
        const int64_t mbb = min64(i0 + mb, m_main) - i0;
        pack_a_op(&mbb, &kbb, an ? a + i0 + l0 * lda : a + l0 + i0 * lda, lda_, pa, alpha);
        const dgemm_amd_fma4_kernel_args args{pa, pb, c + i0 + j0 * ldc, mbb, nbb, kbb, ldc};
        dgemm_amd_fma4_kernel_cbwr(&args);
      }
      if (mrem > 0)
        tw.nopack(transa, transb, &mrem, &nbb, &kbb, alpha,
                  an ? a + m_main + l0 * lda : a + l0 + m_main * lda, lda_, bsrc, ldb_, &one,
                  c + m_main + j0 * ldc, ldc_);
    }
  }
  // The last columns, all rows, over the whole depth.
  const int64_t rows = an ? m : k, cols = an ? k : m;
  for (int64_t j = n_main; j < n; ++j) {
    const double* x = bn ? b + j * ldb : b + j;
    const int64_t* incx = bn ? &inc1 : ldb_;
    tw.gemv(transa, &rows, &cols, alpha, a, lda_, x, incx, &one, c + j * ldc, &inc1);
  }
  mem_buffer_free_call(buffer);
}

}  // namespace

void dgemm_amd_fma4_blocking_cbwr(const int64_t* m, const int64_t* n, const int64_t* k,
                                  int64_t* mb, int64_t* nb, int64_t* kb, int64_t* mr,
                                  int64_t* nr, int64_t* ku) {
  *mr = k_mr;
  *nr = k_nr;
  *ku = k_ku;
  // K in pairs: two blocks of about half the depth for 257 to 511.
  if (*kb == 0) *kb = l3::k_block(*k, 2);
  if (*mb == 0) *mb = min64((*m + k_mr - 1) / k_mr * k_mr, 504);
  if (*nb == 0) *nb = min64(max64(*n, k_nr), 5000);
}

void dgemm_amd_fma4_work_alloc_cbwr(const int64_t* mb, const int64_t* nb, const int64_t* kk,
                                    void** buffer, double** pa, double** pb) {
  *buffer = nullptr;
  if (*mb == 0 || *nb == 0 || *kk == 0) return;
  const uint64_t size = static_cast<uint64_t>((*mb + *nb) * *kk * 8 + 16896);
  void* p = mem_buffer_alloc(size, 128);
  if (!p) return;
  *buffer = p;
  const uintptr_t a_start = up4096(reinterpret_cast<uintptr_t>(p));
  const uintptr_t b_start = up4096(a_start + static_cast<uintptr_t>(*mb * *kk * 8));
  *pa = reinterpret_cast<double*>(a_start);
  *pb = reinterpret_cast<double*>(b_start);
}
void dgemm_amd_fma4_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kk,
                                   void** buffer, double** pa, double** pb) {
  dgemm_amd_fma4_work_alloc_cbwr(mb, nb, kk, buffer, pa, pb);
}

void dgemm_amd_fma4_pack_a_n_cbwr(const int64_t* mbb, const int64_t* kbb, const double* a,
                                  const int64_t* lda, double* pa, const double* alpha) {
  pack_a<false>(*mbb, *kbb, a, *lda, pa, *alpha);
}
void dgemm_amd_fma4_pack_a_n_def(const int64_t* mbb, const int64_t* kbb, const double* a,
                                 const int64_t* lda, double* pa, const double* alpha) {
  dgemm_amd_fma4_pack_a_n_cbwr(mbb, kbb, a, lda, pa, alpha);
}
void dgemm_amd_fma4_pack_a_t_cbwr(const int64_t* mbb, const int64_t* kbb, const double* a,
                                  const int64_t* lda, double* pa, const double* alpha) {
  pack_a<true>(*mbb, *kbb, a, *lda, pa, *alpha);
}

void dgemm_amd_fma4_pack_b_n_cbwr(const int64_t* kbb, const int64_t* nbb, const double* b,
                                  const int64_t* ldb, double* pb) {
  pack_b<false>(*kbb, *nbb, b, *ldb, pb);
}
void dgemm_amd_fma4_pack_b_n_def(const int64_t* kbb, const int64_t* nbb, const double* b,
                                 const int64_t* ldb, double* pb) {
  dgemm_amd_fma4_pack_b_n_cbwr(kbb, nbb, b, ldb, pb);
}
void dgemm_amd_fma4_pack_b_t_cbwr(const int64_t* kbb, const int64_t* nbb, const double* b,
                                  const int64_t* ldb, double* pb) {
  pack_b<true>(*kbb, *nbb, b, *ldb, pb);
}
void dgemm_amd_fma4_pack_b_t_def(const int64_t* kbb, const int64_t* nbb, const double* b,
                                 const int64_t* ldb, double* pb) {
  dgemm_amd_fma4_pack_b_t_cbwr(kbb, nbb, b, ldb, pb);
}

void dgemm_amd_fma4_kernel_cbwr(const dgemm_amd_fma4_kernel_args* args) {
  fma4_tiles<simd::f64x4>(args);
}

void dgemm_amd_fma4_cbwr(const char* transa, const char* transb, const int64_t* m,
                         const int64_t* n, const int64_t* k, const double* alpha, const double* a,
                         const int64_t* lda, const double* b, const int64_t* ldb,
                         const double* beta, double* c, const int64_t* ldc) {
  static constexpr fma4_twin tw{&cbwr::dgemm_amd_beta_cbwr,       &cbwr::dgemm_amd_nopack_cbwr,
                            &cbwr::dgemv_cbwr,                &dgemm_amd_fma4_work_alloc_cbwr,
                            &dgemm_amd_fma4_pack_a_n_cbwr,    &dgemm_amd_fma4_pack_b_n_cbwr,
                            &dgemm_amd_fma4_pack_b_t_cbwr};
  fma4_driver(tw, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void dgemm_amd_fma4_def(const char* transa, const char* transb, const int64_t* m,
                        const int64_t* n, const int64_t* k, const double* alpha, const double* a,
                        const int64_t* lda, const double* b, const int64_t* ldb,
                        const double* beta, double* c, const int64_t* ldc) {
  static constexpr fma4_twin tw{&def::dgemm_amd_beta_def,       &def::dgemm_amd_nopack_def,
                            &def::dgemv_def,                &dgemm_amd_fma4_work_alloc_def,
                            &dgemm_amd_fma4_pack_a_n_def,   &dgemm_amd_fma4_pack_b_n_def,
                            &dgemm_amd_fma4_pack_b_t_def};
  fma4_driver(tw, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

QVN_TARGET_NS_END
