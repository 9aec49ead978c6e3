// The mc target's double-complex kernels: the unpacked product (the mc3
// routine's orders), the beta pass, the packs of both kernel-object rows and
// their inner kernels.
//
// Pair kernels (both rows): a 2 x 2 block of C; per result four real sums
// over the depth (Re a*Re b and Im a*Re b in one pair of lanes, Re a*Im b
// and Im a*Im b in the other), combined once after the last step and added
// to C. Tail kernels (the odd last row): per step R := (R + ar*br) - ai*bi,
// I := (I + ar*bi) + ai*br; an odd last column in two such sums by even and
// odd steps; stored when beta is exactly zero, else added.
#include <cstdint>

#include "blas3/z/mc/zgemm_mc_ko.h"
#include "blas3/z/zclassic_body.h"
#include "blas3/z/zpairs_body.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace zgemm_mc_impl {
namespace {

using namespace simd;

using namespace zpairs;

template <bool WideLast>
void pairs(const int64_t* m, const int64_t* n, const int64_t* k, const double* pa, const int64_t* a_ld,
           const double* pb, const int64_t* b_ld, double* c, const int64_t* ldc) {
  const int64_t mm = *m - *m % 2, nn = *n, kr = *k, ald = *a_ld, bld = *b_ld, lc = *ldc;
  for (int64_t q = 0; 2 * q < nn; ++q) {
    const double* bq = pb + 2 * q * bld;
    for (int64_t p = 0; 2 * p < mm; ++p) {
      const double* ap = pa + 2 * p * ald;
      double* cp = c + 2 * (2 * p + 2 * q * lc);
      if (2 * q + 1 < nn)
        pair_block<2, 2, 2>(ap, bq, kr, cp, lc);
      else if (WideLast)
        pair_block<1, 2, 2>(ap, bq, kr, cp, lc);
      else
        pair_block<1, 1, 2>(ap, bq, kr, cp, lc);
    }
  }
}

QVN_SIMD_INLINE f64x2 tail_step(f64x2 acc, f64x2 a, const double* b) {
  // (R + ar*br) - ai*bi and (I + ar*bi) + ai*br, lane by lane.
  alignas(16) double av[2], s[2];
  store(av, a);
  store(s, acc);
  double r = s[0], i = s[1];
  r = r + av[0] * b[0];
  r = r - av[1] * b[1];
  i = i + av[0] * b[1];
  i = i + av[1] * b[0];
  return f64x2{_mm_setr_pd(r, i)};
}

template <bool WideLast>
void tail(const int64_t* m, const int64_t* n, const int64_t* k, const double* pa, const double* pb,
          const int64_t* b_ld, const double* beta, double* c, const int64_t* ldc, int32_t mode) {
  const int64_t nn = *n, kr = *k, bld = *b_ld, lc = *ldc;
  if (*m <= 0 || nn <= 0 || mode != 2) return;
  const bool store_it = beta[0] == 0.0 && beta[1] == 0.0;
  for (int64_t j = 0; j < nn; ++j) {
    const int64_t q = j / 2;
    const bool pair = 2 * q + 1 < nn;
    const int64_t w = (pair || WideLast) ? 2 : 1;
    const double* bq = pb + 2 * q * bld + 2 * (j % 2);
    f64x2 s = zero<f64x2>();
    if (pair) {
      for (int64_t l = 0; l < kr; ++l) s = tail_step(s, loadu<f64x2>(pa + 4 * l), bq + 2 * w * l);
    } else {
      f64x2 e = zero<f64x2>(), o = zero<f64x2>();
      int64_t l = 0;
      for (; l + 2 <= kr; l += 2)
        e = tail_step(e, loadu<f64x2>(pa + 4 * l), bq + 2 * w * l),
        o = tail_step(o, loadu<f64x2>(pa + 4 * l + 4), bq + 2 * w * (l + 1));
      s = add(e, o);
      if (l < kr) s = tail_step(s, loadu<f64x2>(pa + 4 * l), bq + 2 * w * l);
    }
    double* cp = c + 2 * j * lc;
    storeu(cp, store_it ? s : add(s, loadu<f64x2>(cp)));
  }
}

template <bool WideLast>
void slot(QVN_GEMM_PARAMS(double), int32_t mode) {
  (void)transa, (void)transb, (void)alpha;
  const int64_t m0 = *m - *m % 2;
  if (m0 > 0) pairs<WideLast>(&m0, n, k, a, lda, b, ldb, c, ldc);
  if (*m % 2) {
    const int64_t one = 1;
    tail<WideLast>(&one, n, k, a + 2 * (m0 / 2) * *lda, b, ldb, beta, c + 2 * m0, ldc, mode);
  }
}

}  // namespace
}  // namespace zgemm_mc_impl

void zgemm_nopack_mc(QVN_GEMM_PARAMS(double)) { zclassic::nopack<zclassic::dot_rows::mc3_last_odd>(QVN_GEMM_FWD); }

void zgemm_beta_mc(QVN_GEMM_BETA_PARAMS(double)) {
  using namespace zgemm_mc_impl;
  const int64_t M = *m, N = *n, lc = *ldc;
  if (M <= 0 || N <= 0) return;
  const bool bz = beta[0] == 0.0 && beta[1] == 0.0;
  const f64x2 be = loadu<f64x2>(beta);
  for (int64_t j = 0; j < N; ++j) {
    double* cj = c + 2 * j * lc;
    for (int64_t i = 0; i < M; ++i) storeu(cj + 2 * i, bz ? zero<f64x2>() : cmul_sep(loadu<f64x2>(cj + 2 * i), be));
  }
}

#define QVN_ZMC_PACKS(sfx, unit, wide)                                               \
  void zl3_ko_pack_a_n_##sfx(QVN_L3_PACK_PARAMS(double)) {                           \
    zgemm_mc_impl::pack_a<'N', unit>(rows, cols, src, ld, dst, stride, alpha);       \
  }                                                                                  \
  void zl3_ko_pack_a_t_##sfx(QVN_L3_PACK_PARAMS(double)) {                           \
    zgemm_mc_impl::pack_a<'T', unit>(rows, cols, src, ld, dst, stride, alpha);       \
  }                                                                                  \
  void zl3_ko_pack_a_c_##sfx(QVN_L3_PACK_PARAMS(double)) {                           \
    zgemm_mc_impl::pack_a<'C', unit>(rows, cols, src, ld, dst, stride, alpha);       \
  }                                                                                  \
  void zl3_ko_pack_b_n_##sfx(QVN_L3_PACK_PARAMS(double)) {                           \
    zgemm_mc_impl::pack_b<'N', unit, wide>(rows, cols, src, ld, dst, stride, alpha); \
  }                                                                                  \
  void zl3_ko_pack_b_t_##sfx(QVN_L3_PACK_PARAMS(double)) {                           \
    zgemm_mc_impl::pack_b<'T', unit, wide>(rows, cols, src, ld, dst, stride, alpha); \
  }                                                                                  \
  void zl3_ko_pack_b_c_##sfx(QVN_L3_PACK_PARAMS(double)) {                           \
    zgemm_mc_impl::pack_b<'C', unit, wide>(rows, cols, src, ld, dst, stride, alpha); \
  }
QVN_ZMC_PACKS(mc, 2, false)
QVN_ZMC_PACKS(alt_mc, 4, true)
#undef QVN_ZMC_PACKS

// The pair kernels always add (the driver hands them C already scaled);
// the extra area is not needed: B is read duplicated straight from its panel.
void zl3_ko_kernel_mc(QVN_GEMM_PARAMS(double), double* extra, int32_t mode) {
  using namespace zgemm_mc_impl;
  (void)extra;
  slot<false>(QVN_GEMM_FWD, mode);
}
void zl3_ko_kernel_alt_mc(QVN_GEMM_PARAMS(double), double* extra, int32_t mode) {
  using namespace zgemm_mc_impl;
  (void)extra;
  slot<true>(QVN_GEMM_FWD, mode);
}

QVN_TARGET_NS_END
