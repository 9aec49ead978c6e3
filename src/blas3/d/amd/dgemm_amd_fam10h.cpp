// DGEMM for AMD family-10h processors: 4 by 4 register blocks of two-lane
// SSE accumulators over panels packed per (column block, K block, row
// block). Every element of C gets, per K block, one running sum started at
// +0 (a rounded product and a rounded add per depth, nothing fused), which is
// then added to C once.
//
// Compiled with SSE3 (load-and-duplicate of B values) and the prefetch for
// writing: this file's name gives it the fam10h path flags.
//
// The two twins share every piece here; their packs give identical panels,
// so on the packed path the _def and _cbwr drivers agree bit for bit and
// differ only where the unpacked product runs.
#include <immintrin.h>

#include "blas3/framework/amd_fam10h_driver.h"
#include "blas3/framework/l3_util.h"
#include "blas3/d/amd/dgemm_amd.h"
#include "blas3/d/dgemm.h"
#include "blas3/d/dgemm_pack_a_alpha.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

using l3::letter_is_n;
using l3::max64;
using l3::min64;
using l3::pad4;
inline uintptr_t up4096(uintptr_t p) { return l3::align_up(p, 12); }
inline uintptr_t up128(uintptr_t p) { return l3::align_up(p, 7); }
inline double* as_doubles(uintptr_t p) { return reinterpret_cast<double*>(p); }

QVN_SIMD_INLINE f64x2 loaddup(const double* p) { return {_mm_loaddup_pd(p)}; }

// ---- packs ---------------------------------------------------------------------------

// The last 1 to 3 rows of a block (op(A)(i, d) = a[i*si + d*sd]), the
// missing rows and the padding depths +0.
void pack_a_partial(int64_t rem, int64_t kc, const double* a, int64_t si, int64_t sd,
                    double* dst, double alpha, bool copy) {
  const int64_t kp = pad4(kc);
  for (int64_t d = 0; d < kc; ++d)
    for (int64_t r = 0; r < 4; ++r) {
      if (r >= rem) {
        dst[4 * d + r] = 0.0;
        continue;
      }
      const double v = a[r * si + d * sd];
      dst[4 * d + r] = copy ? v : alpha * v;
    }
  for (int64_t i = 4 * kc; i < 4 * kp; ++i) dst[i] = 0.0;
}

void pack_a_n(int64_t mc, int64_t kc, const double* a, const int64_t* lda, double* pa,
              const int64_t* ldpa, const double* alpha,
              void (*full)(const int64_t*, const int64_t*, const double*, const int64_t*,
                           double*, const int64_t*, const double*)) {
  if (mc <= 0 || kc <= 0) return;
  const int64_t whole = mc / 4 * 4;
  const int64_t kcv = kc;
  if (whole > 0) full(&whole, &kcv, a, lda, pa, ldpa, alpha);
  if (whole < mc)
    pack_a_partial(mc - whole, kc, a + whole, 1, *lda, pa + (whole / 4) * *ldpa, *alpha, false);
}

// op(A)(i, d) = A[d + i*lda]: each panel row is one stored column.
void pack_a_t(int64_t mc, int64_t kc, const double* a, int64_t lda, double* pa, int64_t ldpa,
              double alpha) {
  if (mc <= 0 || kc <= 0) return;
  const bool copy = alpha == 1.0;
  const int64_t kp = pad4(kc);
  const int64_t whole = mc / 4;
  for (int64_t q = 0; q < whole; ++q) {
    double* dst = pa + q * ldpa;
    for (int64_t r = 0; r < 4; ++r) {
      const double* col = a + (4 * q + r) * lda;
      for (int64_t d = 0; d < kc; ++d) dst[4 * d + r] = copy ? col[d] : alpha * col[d];
    }
    for (int64_t i = 4 * kc; i < 4 * kp; ++i) dst[i] = 0.0;
  }
  if (4 * whole < mc)
    pack_a_partial(mc - 4 * whole, kc, a + 4 * whole * lda, lda, 1, pa + whole * ldpa, alpha,
                   copy);
}

// op(B)(d, j) = b[d*sd + j*sj]. Whole panels of 4 columns ldpb apart, then
// the narrow panel in its own width.
void pack_b(int64_t kc, int64_t nc, const double* b, int64_t sd, int64_t sj, double* pb,
            int64_t ldpb) {
  if (kc <= 0 || nc <= 0) return;
  const int64_t kp = pad4(kc);
  const int64_t whole = nc / 4, w = nc % 4;
  for (int64_t p = 0; p <= whole; ++p) {
    const int64_t width = p < whole ? 4 : w;
    if (width == 0) break;
    double* dst = pb + p * ldpb;
    for (int64_t d = 0; d < kc; ++d)
      for (int64_t c = 0; c < width; ++c) dst[width * d + c] = b[d * sd + (4 * p + c) * sj];
    for (int64_t i = width * kc; i < width * kp; ++i) dst[i] = 0.0;
  }
}

// ---- kernel --------------------------------------------------------------------------

// One section of W columns: every row block of 4 against B values that are
// either loaded and duplicated from a full panel (Dup false, element (k, c)
// at bsrc[4k + c]) or read as ready pairs from the duplication area (element
// (k, c) at bsrc[2(Wk + c)]). The element's sum is the same either way.
template <int W, bool Dup>
void section(int64_t m, int64_t kp, const double* pa, int64_t ldpa, const double* bsrc,
             double* c, int64_t ldc) {
  for (int64_t p = 0; 4 * p < m; ++p) {
    const double* ap = pa + p * ldpa;
    double* cp = c + 4 * p;
    f64x2 acc[W][2];
    for (int j = 0; j < W; ++j) acc[j][0] = acc[j][1] = simd::zero<f64x2>();
    for (int j = 0; j < W; ++j)
      _mm_prefetch(reinterpret_cast<const char*>(cp + j * ldc) + 40, _MM_HINT_ET0);
    for (int64_t k = 0; k < kp; ++k) {
      if (Dup && !(k & 1))
        _mm_prefetch(reinterpret_cast<const char*>(ap + 4 * k) + 192, _MM_HINT_T2);
      const f64x2 a0 = simd::load<f64x2>(ap + 4 * k);
      const f64x2 a1 = simd::load<f64x2>(ap + 4 * k + 2);
      for (int j = 0; j < W; ++j) {
        const f64x2 bb = Dup ? simd::load<f64x2>(bsrc + 2 * (W * k + j)) : loaddup(bsrc + 4 * k + j);
        acc[j][0] = simd::add(acc[j][0], simd::mul(a0, bb));
        acc[j][1] = simd::add(acc[j][1], simd::mul(a1, bb));
      }
    }
    // C + S, once per element; lanes of rows at or beyond m are dropped.
    const int64_t rows = m - 4 * p;
    for (int j = 0; j < W; ++j) {
      double* cj = cp + j * ldc;
      if (rows >= 2) {
        simd::storeu(cj, simd::add(simd::loadu<f64x2>(cj), acc[j][0]));
        if (rows >= 4)
          simd::storeu(cj + 2, simd::add(simd::loadu<f64x2>(cj + 2), acc[j][1]));
        else if (rows == 3)
          _mm_store_sd(cj + 2, _mm_add_sd(_mm_load_sd(cj + 2), acc[j][1].v));
      } else {
        _mm_store_sd(cj, _mm_add_sd(_mm_load_sd(cj), acc[j][0].v));
      }
    }
  }
}

void kernel(const int64_t* m_, const int64_t* n_, const int64_t* kp_, const double* pa,
            const int64_t* ldpa_, const double* pb, const int64_t* ldpb_, double* c,
            const int64_t* ldc_, double* work) {
  const int64_t n = *n_;
  if (n <= 0) return;
  const int64_t m = *m_, kp = *kp_, ldpa = *ldpa_, ldpb = *ldpb_, ldc = *ldc_;
  const int64_t whole = n / 4, r = n % 4;
  for (int64_t q = 0; q < whole; ++q)
    section<4, false>(m, kp, pa, ldpa, pb + q * ldpb, c + 4 * q * ldc, ldc);
  if (r == 0) return;
  // The narrow panel is doubled once and then serves every row block.
  const double* narrow = pb + whole * ldpb;
  for (int64_t i = 0; i < r * kp; ++i) simd::store(work + 2 * i, simd::broadcast<f64x2>(narrow[i]));
  double* cn = c + whole * 4 * ldc;
  if (r == 1) section<1, true>(m, kp, pa, ldpa, work, cn, ldc);
  if (r == 2) section<2, true>(m, kp, pa, ldpa, work, cn, ldc);
  if (r == 3) section<3, true>(m, kp, pa, ldpa, work, cn, ldc);
}

// ---- driver --------------------------------------------------------------------------

// The shape of the double-precision road for the shared driver.
struct fam10h_shape {
  static void blocking(const int64_t* m, const int64_t* n, const int64_t* k, int64_t* mb, int64_t* nb,
                       int64_t* kb, int64_t* mr, int64_t* nr, int64_t* kr) {
    dgemm_amd_fam10h_blocking_cbwr(m, n, k, mb, nb, kb, mr, nr, kr);
  }
  static bool unpacked(int64_t m, int64_t n, int64_t k) { return !(m > 2 && n > 4 && k > 4); }
  static int64_t b_stride(int64_t nr, int64_t k_rounded, int64_t kb) { return nr * min64(kb, k_rounded); }
};
using fam10h_twin = amd_fam10h_twin<double>;

}  // namespace

void dgemm_amd_fam10h_blocking_cbwr(const int64_t* m, const int64_t* n, const int64_t* k,
                                    int64_t* mb, int64_t* nb, int64_t* kb, int64_t* mr,
                                    int64_t* nr, int64_t* kr) {
  *mr = 4;
  *nr = 4;
  *kr = 4;
  if (*mb == 0) *mb = min64(pad4(*m), 128);
  if (*nb == 0) *nb = min64(max64(*n, 4), 384);
  if (*kb == 0) *kb = l3::k_block(*k, 4);
}

void dgemm_amd_fam10h_work_alloc_cbwr(const int64_t* mb_, const int64_t* nb_, const int64_t* kb_,
                                      void** raw, double** pa, double** pb, double** work) {
  *raw = nullptr;
  *work = nullptr;
  const int64_t mb = *mb_, nb = *nb_, kb = *kb_;
  // Packed A, then the kernel's duplication area (with room before and after
  // it), then packed B; each case leaves out the areas it has no size for.
  if (mb != 0 && nb != 0 && kb != 0) {
    void* p = mem_buffer_alloc(static_cast<uint64_t>(((mb + nb) * 8 + 64) * kb + 21760), 128);
    if (!p) return;
    *raw = p;
    const uintptr_t a_area = up4096(reinterpret_cast<uintptr_t>(p));
    const uintptr_t x = up128(a_area + static_cast<uintptr_t>(8 * mb * kb));
    *pa = as_doubles(a_area);
    *work = as_doubles(x + 256);
    *pb = as_doubles(up4096(x + static_cast<uintptr_t>(64 * kb) + 768));
  } else if (nb == 0 && mb != 0) {
    void* p = mem_buffer_alloc(static_cast<uint64_t>((mb * 8 + 64) * kb + 13056), 128);
    if (!p) return;
    *raw = p;
    const uintptr_t a_area = up4096(reinterpret_cast<uintptr_t>(p));
    *pa = as_doubles(a_area);
    *work = as_doubles(up128(a_area + static_cast<uintptr_t>(8 * mb * kb)) + 256);
  } else if (mb == 0 && nb != 0) {
    void* p = mem_buffer_alloc(static_cast<uint64_t>((nb * 8 + 64) * kb + 13568), 128);
    if (!p) return;
    *raw = p;
    const uintptr_t x = up128(reinterpret_cast<uintptr_t>(p));
    *work = as_doubles(x + 256);
    *pb = as_doubles(up4096(x + static_cast<uintptr_t>(64 * kb) + 768));
  } else {
    void* p = mem_buffer_alloc(static_cast<uint64_t>(64 * kb + 4864), 128);
    if (!p) return;
    *raw = p;
    *work = as_doubles(up128(reinterpret_cast<uintptr_t>(p)) + 256);
  }
}
void dgemm_amd_fam10h_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                                     void** raw, double** pa, double** pb, double** work) {
  dgemm_amd_fam10h_work_alloc_cbwr(mb, nb, kb, raw, pa, pb, work);
}

void dgemm_amd_fam10h_pack_a_n_cbwr(const int64_t* mc, const int64_t* kc, const double* a,
                                    const int64_t* lda, double* pa, const int64_t* ldpa,
                                    const double* alpha) {
  pack_a_n(*mc, *kc, a, lda, pa, ldpa, alpha, &dgemm_amd_fam10h_pack_a_n_alpha_cbwr);
}
void dgemm_amd_fam10h_pack_a_n_def(const int64_t* mc, const int64_t* kc, const double* a,
                                   const int64_t* lda, double* pa, const int64_t* ldpa,
                                   const double* alpha) {
  pack_a_n(*mc, *kc, a, lda, pa, ldpa, alpha, &dgemm_amd_fam10h_pack_a_n_alpha_def);
}
void dgemm_amd_fam10h_pack_a_t_cbwr(const int64_t* mc, const int64_t* kc, const double* a,
                                    const int64_t* lda, double* pa, const int64_t* ldpa,
                                    const double* alpha) {
  pack_a_t(*mc, *kc, a, *lda, pa, *ldpa, *alpha);
}
void dgemm_amd_fam10h_pack_a_t_def(const int64_t* mc, const int64_t* kc, const double* a,
                                   const int64_t* lda, double* pa, const int64_t* ldpa,
                                   const double* alpha) {
  dgemm_amd_fam10h_pack_a_t_cbwr(mc, kc, a, lda, pa, ldpa, alpha);
}

void dgemm_amd_fam10h_pack_b_n_cbwr(const int64_t* kc, const int64_t* nc, const double* b,
                                    const int64_t* ldb, double* pb, const int64_t* ldpb,
                                    const void*) {
  pack_b(*kc, *nc, b, 1, *ldb, pb, *ldpb);
}
void dgemm_amd_fam10h_pack_b_n_def(const int64_t* kc, const int64_t* nc, const double* b,
                                   const int64_t* ldb, double* pb, const int64_t* ldpb,
                                   const void* unused) {
  dgemm_amd_fam10h_pack_b_n_cbwr(kc, nc, b, ldb, pb, ldpb, unused);
}
void dgemm_amd_fam10h_pack_b_t_cbwr(const int64_t* kc, const int64_t* nc, const double* b,
                                    const int64_t* ldb, double* pb, const int64_t* ldpb,
                                    const void*) {
  pack_b(*kc, *nc, b, *ldb, 1, pb, *ldpb);
}
void dgemm_amd_fam10h_pack_b_t_def(const int64_t* kc, const int64_t* nc, const double* b,
                                   const int64_t* ldb, double* pb, const int64_t* ldpb,
                                   const void* unused) {
  dgemm_amd_fam10h_pack_b_t_cbwr(kc, nc, b, ldb, pb, ldpb, unused);
}

void dgemm_amd_fam10h_kernel_cbwr(const void*, const void*, const int64_t* m, const int64_t* n,
                                  const int64_t* kp, const void*, const double* pa,
                                  const int64_t* ldpa, const double* pb, const int64_t* ldpb,
                                  const void*, double* c, const int64_t* ldc, double* work) {
  kernel(m, n, kp, pa, ldpa, pb, ldpb, c, ldc, work);
}
void dgemm_amd_fam10h_kernel_def(const void* ta, const void* tb, const int64_t* m,
                                 const int64_t* n, const int64_t* kp, const void* alpha,
                                 const double* pa, const int64_t* ldpa, const double* pb,
                                 const int64_t* ldpb, const void* beta, double* c,
                                 const int64_t* ldc, double* work) {
  dgemm_amd_fam10h_kernel_cbwr(ta, tb, m, n, kp, alpha, pa, ldpa, pb, ldpb, beta, c, ldc, work);
}

void dgemm_amd_fam10h_cbwr(const char* transa, const char* transb, const int64_t* m,
                           const int64_t* n, const int64_t* k, const double* alpha,
                           const double* a, const int64_t* lda, const double* b,
                           const int64_t* ldb, const double* beta, double* c,
                           const int64_t* ldc) {
  static constexpr fam10h_twin tw{
      &cbwr::dgemm_amd_beta_cbwr,      &cbwr::dgemm_amd_nopack_cbwr,
      &dgemm_amd_fam10h_work_alloc_cbwr, &dgemm_amd_fam10h_pack_a_n_cbwr,
      &dgemm_amd_fam10h_pack_a_t_cbwr, &dgemm_amd_fam10h_pack_b_n_cbwr,
      &dgemm_amd_fam10h_pack_b_t_cbwr, &dgemm_amd_fam10h_kernel_cbwr};
  amd_fam10h_driver<d_elem, fam10h_shape>(tw, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void dgemm_amd_fam10h_def(const char* transa, const char* transb, const int64_t* m,
                          const int64_t* n, const int64_t* k, const double* alpha,
                          const double* a, const int64_t* lda, const double* b,
                          const int64_t* ldb, const double* beta, double* c, const int64_t* ldc) {
  static constexpr fam10h_twin tw{
      &def::dgemm_amd_beta_def,       &def::dgemm_amd_nopack_def,
      &dgemm_amd_fam10h_work_alloc_def, &dgemm_amd_fam10h_pack_a_n_def,
      &dgemm_amd_fam10h_pack_a_t_def, &dgemm_amd_fam10h_pack_b_n_def,
      &dgemm_amd_fam10h_pack_b_t_def, &dgemm_amd_fam10h_kernel_def};
  amd_fam10h_driver<d_elem, fam10h_shape>(tw, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

QVN_TARGET_NS_END
