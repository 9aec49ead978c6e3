// The ZGEMM road of AMD family-10h processors (def target and reproducible
// mode), one body for both copies: the framework's family-10h driver over
// two-row and two-column panels (zpairs_body.h). C is scaled by beta once;
// products of M <= 2, N <= 2 or K <= 4, and calls without a work area, go
// to the copy's unpacked routine with beta one.
//
//   blocks   M: M rounded up to even, at most 64; N: 192; K: 256 from 256
//            on, else K rounded up to 4 but at least 128; depth unit 4
//   strides  A panel: 2 * padded depth of the block; B panel: 2 * min(K
//            rounded up to 4, K block), fixed for the call
//   work     ((mb + nb) * 16 + 128) * kb + 21760 bytes: A at the first page
//            boundary, the kernel scratch 512 bytes past the next 128-byte
//            boundary after A, B at the page boundary after that
//   kernel   the 2 x 2 block of four sums per result, an odd last row or
//            column computed with its zero partner and only itself written
#pragma once

#include <cstdint>

#include "blas3/framework/amd_fam10h_driver.h"
#include "blas3/framework/l3_util.h"
#include "blas3/z/zgemm.h"
#include "blas3/z/zpairs_body.h"

QVN_TARGET_NS_BEGIN
namespace zfam10h {

using namespace simd;

struct shape {
  static void blocking(const int64_t* m, const int64_t* n, const int64_t* k, int64_t* mb, int64_t* nb, int64_t* kb,
                       int64_t* mr, int64_t* nr, int64_t* ku) {
    (void)n;
    *nr = 2, *ku = 4, *mr = 2;
    const int64_t k4 = l3::round_up(*k, 4);
    *kb = *k >= 256 ? 256 : (k4 >= 128 ? k4 : 128);
    *nb = 192;
    const int64_t m2 = l3::round_up(*m, 2);
    *mb = m2 < 64 ? m2 : 64;
  }
  static bool unpacked(int64_t m, int64_t n, int64_t k) { return m <= 2 || n <= 2 || k <= 4; }
  static int64_t b_stride(int64_t nr, int64_t k_rounded, int64_t kb) { return nr * (k_rounded < kb ? k_rounded : kb); }
};

QVN_SIMD_INLINE void beta(QVN_GEMM_BETA_PARAMS(double)) {
  const int64_t M = *m, N = *n, lc = *ldc;
  if (M <= 0 || N <= 0) return;
  const bool bz = beta[0] == 0.0 && beta[1] == 0.0;
  const f64x2 be = loadu<f64x2>(beta);
  for (int64_t j = 0; j < N; ++j) {
    double* cj = c + 2 * j * lc;
    for (int64_t i = 0; i < M; ++i) storeu(cj + 2 * i, bz ? zero<f64x2>() : cmul_sep(loadu<f64x2>(cj + 2 * i), be));
  }
}

QVN_SIMD_INLINE void work(const int64_t* mb, const int64_t* nb, const int64_t* kb, void** raw, double** pa,
                          double** pb, double** scratch) {
  *raw = nullptr;
  *scratch = nullptr;
  const uint64_t size = static_cast<uint64_t>(((*mb + *nb) * 16 + 128) * *kb + 21760);
  void* p = mem_buffer_alloc(size, 128);
  *raw = p;
  if (p == nullptr) return;
  const uintptr_t a = l3::align_up(reinterpret_cast<uintptr_t>(p), 12);
  const uintptr_t e = l3::align_up(a + static_cast<uintptr_t>(*mb * *kb * 16), 7);
  *pa = reinterpret_cast<double*>(a);
  *scratch = reinterpret_cast<double*>(e + 512);
  *pb = reinterpret_cast<double*>(l3::align_up(e + static_cast<uintptr_t>(*kb * 128 + 1024), 12));
}

// The fourteen kernel arguments: (null, null, m, n, k, null, packed A, A
// panel stride, packed B, B panel stride, null, C block, ldc, scratch).
QVN_SIMD_INLINE void kernel(const int64_t* m, const int64_t* n, const int64_t* k, const double* pa,
                            const int64_t* a_ld, const double* pb, const int64_t* b_ld, double* c, const int64_t* ldc) {
  const int64_t mm = *m, nn = *n, kr = *k, ald = *a_ld, bld = *b_ld, lc = *ldc;
  for (int64_t q = 0; 2 * q < nn; ++q) {
    const double* bq = pb + 2 * q * bld;
    const bool two_cols = 2 * q + 1 < nn;
    for (int64_t p = 0; 2 * p < mm; ++p) {
      const double* ap = pa + 2 * p * ald;
      double* cp = c + 2 * (2 * p + 2 * q * lc);
      const bool two_rows = 2 * p + 1 < mm;
      if (two_cols)
        two_rows ? zpairs::pair_block<2, 2, 2>(ap, bq, kr, cp, lc) : zpairs::pair_block<2, 2, 1>(ap, bq, kr, cp, lc);
      else
        two_rows ? zpairs::pair_block<1, 2, 2>(ap, bq, kr, cp, lc) : zpairs::pair_block<1, 2, 1>(ap, bq, kr, cp, lc);
    }
  }
}

}  // namespace zfam10h
QVN_TARGET_NS_END

// The pieces and the driver of one copy (def or cbwr), inside its namespace.
#define QVN_ZGEMM_AMD_FAM10H(sfx)                                                                                     \
  void zgemm_amd_beta_##sfx(QVN_GEMM_BETA_PARAMS(double)) { zfam10h::beta(m, n, beta, c, ldc); }                     \
  void zgemm_amd_fam10h_work_alloc_##sfx(const int64_t* mb, const int64_t* nb, const int64_t* kb, void** raw,        \
                                         double** pa, double** pb, double** scratch) {                                \
    zfam10h::work(mb, nb, kb, raw, pa, pb, scratch);                                                                  \
  }                                                                                                                   \
  void zgemm_amd_fam10h_pack_a_n_##sfx(QVN_L3_PACK_PARAMS(double)) {                                                  \
    zpairs::pack_a<'N', 4>(rows, cols, src, ld, dst, stride, alpha);                                                  \
  }                                                                                                                   \
  void zgemm_amd_fam10h_pack_a_t_##sfx(QVN_L3_PACK_PARAMS(double)) {                                                  \
    zpairs::pack_a<'T', 4>(rows, cols, src, ld, dst, stride, alpha);                                                  \
  }                                                                                                                   \
  void zgemm_amd_fam10h_pack_a_c_##sfx(QVN_L3_PACK_PARAMS(double)) {                                                  \
    zpairs::pack_a<'C', 4>(rows, cols, src, ld, dst, stride, alpha);                                                  \
  }                                                                                                                   \
  void zgemm_amd_fam10h_pack_b_n_##sfx(const int64_t* kk, const int64_t* nn, const double* src, const int64_t* ldb,  \
                                       double* dst, const int64_t* stride, const void*) {                             \
    zpairs::pack_b<'N', 4, true>(kk, nn, src, ldb, dst, stride, nullptr);                                             \
  }                                                                                                                   \
  void zgemm_amd_fam10h_pack_b_t_##sfx(const int64_t* kk, const int64_t* nn, const double* src, const int64_t* ldb,  \
                                       double* dst, const int64_t* stride, const void*) {                             \
    zpairs::pack_b<'T', 4, true>(kk, nn, src, ldb, dst, stride, nullptr);                                             \
  }                                                                                                                   \
  void zgemm_amd_fam10h_pack_b_c_##sfx(const int64_t* kk, const int64_t* nn, const double* src, const int64_t* ldb,  \
                                       double* dst, const int64_t* stride, const void*) {                             \
    zpairs::pack_b<'C', 4, true>(kk, nn, src, ldb, dst, stride, nullptr);                                             \
  }                                                                                                                   \
  void zgemm_amd_fam10h_kernel_##sfx(const void*, const void*, const int64_t* m, const int64_t* n, const int64_t* k,  \
                                     const void*, const double* pa, const int64_t* a_ld, const double* pb,            \
                                     const int64_t* b_ld, const void*, double* c, const int64_t* ldc, double*) {      \
    zfam10h::kernel(m, n, k, pa, a_ld, pb, b_ld, c, ldc);                                                             \
  }                                                                                                                   \
  void zgemm_amd_fam10h_##sfx(QVN_GEMM_PARAMS(double)) {                                                              \
    amd_fam10h_twin<double> tw{};                                                                                     \
    tw.beta = zgemm_amd_beta_##sfx;                                                                                   \
    tw.unpacked = zgemm_nopack_##sfx;                                                                                 \
    tw.work = zgemm_amd_fam10h_work_alloc_##sfx;                                                                      \
    tw.pack_a_n = zgemm_amd_fam10h_pack_a_n_##sfx;                                                                    \
    tw.pack_a_t = zgemm_amd_fam10h_pack_a_t_##sfx;                                                                    \
    tw.pack_a_c = zgemm_amd_fam10h_pack_a_c_##sfx;                                                                    \
    tw.pack_b_n = zgemm_amd_fam10h_pack_b_n_##sfx;                                                                    \
    tw.pack_b_t = zgemm_amd_fam10h_pack_b_t_##sfx;                                                                    \
    tw.pack_b_c = zgemm_amd_fam10h_pack_b_c_##sfx;                                                                    \
    tw.kernel = zgemm_amd_fam10h_kernel_##sfx;                                                                        \
    amd_fam10h_driver<z_elem, zfam10h::shape>(tw, QVN_GEMM_FWD);                                                      \
  }
