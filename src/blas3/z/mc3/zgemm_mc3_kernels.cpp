// The mc3 target's double-complex kernels: the unpacked product (the classic
// routine's orders, with the mc3 rule for the dot form's four-way rows), the
// beta pass, the packs of the kernel-object row and its inner kernel.
//
// Inner kernel: one row by four columns; per result four real sums over the
// depth (Re b*Re a, Im b*Im a, Re b*Im a, Im b*Re a) in two pairs of lanes,
// combined once after the last step (real = first - second of the direct
// pair, imaginary = first + second of the swapped pair) and added to C.
#include <cstdint>

#include "blas3/z/mc3/zgemm_mc3_ko.h"
#include "blas3/z/zclassic_body.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace zgemm_mc3_impl {
namespace {

using namespace simd;

inline int64_t pad4(int64_t k) { return (k + 3) & ~int64_t{3}; }

struct opx {
  const double* x;
  int64_t ld;
  bool as_stored, conj;
  QVN_SIMD_INLINE f64x2 at(int64_t r, int64_t q) const {
    const f64x2 v = loadu<f64x2>(x + 2 * (as_stored ? r + q * ld : q + r * ld));
    return conj ? flip_im(v) : v;
  }
};

// alpha*op(A), one row per panel (row i at i*stride elements), depth padded
// to 4 with zeros.
template <char L>
void pack_a(QVN_L3_PACK_PARAMS(double)) {
  const int64_t mm = *rows, kk = *cols, kr = pad4(kk), st = *stride;
  const opx A{src, *ld, L == 'N', L == 'C'};
  const f64x2 al = loadu<f64x2>(alpha);
  for (int64_t i = 0; i < mm; ++i) {
    double* d = dst + 2 * i * st;
    for (int64_t l = 0; l < kk; ++l) storeu(d + 2 * l, cmul_sep(al, A.at(i, l)));
    for (int64_t l = kk; l < kr; ++l) storeu(d + 2 * l, zero<f64x2>());
  }
}

// op(B) in panels of four columns (panel q at q*stride elements), four
// elements per depth step; a last panel of n mod 4 columns is that wide.
template <char L>
void pack_b(QVN_L3_PACK_PARAMS(double)) {
  (void)alpha;
  const int64_t kk = *rows, nn = *cols, kr = pad4(kk), st = *stride;
  const opx B{src, *ld, L == 'N', L == 'C'};
  for (int64_t q = 0; 4 * q < nn; ++q) {
    const int64_t w = nn - 4 * q >= 4 ? 4 : nn - 4 * q;
    double* d = dst + 2 * q * st;
    for (int64_t l = 0; l < kr; ++l)
      for (int64_t c = 0; c < w; ++c) storeu(d + 2 * (w * l + c), l < kk ? B.at(l, 4 * q + c) : zero<f64x2>());
  }
}

template <int W>
QVN_SIMD_INLINE void row_group(const double* a, const double* b, int64_t kr, double* c, int64_t ldc) {
  f64x2 d[W], s[W];
  for (int q = 0; q < W; ++q) d[q] = zero<f64x2>(), s[q] = zero<f64x2>();
  for (int64_t l = 0; l < kr; ++l) {
    const f64x2 av = loadu<f64x2>(a + 2 * l), ax = swap_pairs(av);
    for (int q = 0; q < W; ++q) {
      const f64x2 bv = loadu<f64x2>(b + 2 * (W * l + q));
      d[q] = add(d[q], mul(bv, av));  // (Re b Re a, Im b Im a)
      s[q] = add(s[q], mul(bv, ax));  // (Re b Im a, Im b Re a)
    }
  }
  for (int q = 0; q < W; ++q) {
    alignas(16) double dd[2], ss[2];
    store(dd, d[q]);
    store(ss, s[q]);
    double* cp = c + 2 * q * ldc;
    storeu(cp, add(loadu<f64x2>(cp), f64x2{_mm_setr_pd(dd[0] - dd[1], ss[0] + ss[1])}));
  }
}

}  // namespace
}  // namespace zgemm_mc3_impl

void zgemm_nopack_mc3(QVN_GEMM_PARAMS(double)) { zclassic::nopack<zclassic::dot_rows::mc3_last_odd>(QVN_GEMM_FWD); }

void zgemm_beta_mc3(QVN_GEMM_BETA_PARAMS(double)) {
  using namespace zgemm_mc3_impl;
  const int64_t M = *m, N = *n, lc = *ldc;
  if (M <= 0 || N <= 0) return;
  const bool bz = beta[0] == 0.0 && beta[1] == 0.0;
  const f64x2 be = loadu<f64x2>(beta);
  for (int64_t j = 0; j < N; ++j) {
    double* cj = c + 2 * j * lc;
    for (int64_t i = 0; i < M; ++i) storeu(cj + 2 * i, bz ? zero<f64x2>() : cmul_sep(loadu<f64x2>(cj + 2 * i), be));
  }
}

void zl3_ko_pack_a_n_mc3(QVN_L3_PACK_PARAMS(double)) {
  zgemm_mc3_impl::pack_a<'N'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_a_t_mc3(QVN_L3_PACK_PARAMS(double)) {
  zgemm_mc3_impl::pack_a<'T'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_a_c_mc3(QVN_L3_PACK_PARAMS(double)) {
  zgemm_mc3_impl::pack_a<'C'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_b_n_mc3(QVN_L3_PACK_PARAMS(double)) {
  zgemm_mc3_impl::pack_b<'N'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_b_t_mc3(QVN_L3_PACK_PARAMS(double)) {
  zgemm_mc3_impl::pack_b<'T'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_b_c_mc3(QVN_L3_PACK_PARAMS(double)) {
  zgemm_mc3_impl::pack_b<'C'>(rows, cols, src, ld, dst, stride, alpha);
}

// C += packed A * packed B; neither alpha nor beta is read. The last panel
// of 1 to 3 columns is read where it lies (no copy), so nothing outside the
// packed panels is touched.
void zgemm_kernel_mc3(QVN_GEMM_PARAMS(double), double* extra) {
  using namespace zgemm_mc3_impl;
  (void)transa, (void)transb, (void)alpha, (void)beta, (void)extra;
  const int64_t mm = *m, nn = *n, kr = *k, ald = *lda, bld = *ldb, lc = *ldc;
  for (int64_t q = 0; 4 * q < nn; ++q) {
    const int64_t w = nn - 4 * q >= 4 ? 4 : nn - 4 * q;
    const double* bq = b + 2 * q * bld;
    for (int64_t i = 0; i < mm; ++i) {
      double* cp = c + 2 * (i + 4 * q * lc);
      const double* ai = a + 2 * i * ald;
      switch (w) {
        case 4: row_group<4>(ai, bq, kr, cp, lc); break;
        case 3: row_group<3>(ai, bq, kr, cp, lc); break;
        case 2: row_group<2>(ai, bq, kr, cp, lc); break;
        default: row_group<1>(ai, bq, kr, cp, lc); break;
      }
    }
  }
}

void zl3_ko_kernel_mc3(QVN_GEMM_PARAMS(double), double* extra, int32_t mode) {
  using namespace zgemm_mc3_impl;
  (void)mode;
  if (*m > 0) zgemm_kernel_mc3(QVN_GEMM_FWD, extra);
}

QVN_TARGET_NS_END
