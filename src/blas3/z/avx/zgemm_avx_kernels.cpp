// The avx target's double-complex kernels: the unpacked product, the beta
// pass, the packs of the kernel-object row and its inner kernels.
//
// Pair kernels: a 2 x 4 block of C in eight 4-lane sums; each lane collects
// one of the four real products of one result (Re a*Re b, Im a*Im b,
// Re a*Im b, Im a*Re b) over the depth, and the subtraction and addition
// that make the complex result come once, after the last step. No fused
// multiply-add. Operands are read only within their panels.
#include <immintrin.h>

#include <cstdint>

#include "blas3/z/avx/zgemm_avx_ko.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace zgemm_avx_impl {
namespace {

using namespace simd;

inline bool zero2(const double* s) { return s[0] == 0.0 && s[1] == 0.0; }
inline bool one2(const double* s) { return s[0] == 1.0 && s[1] == 0.0; }
inline char up(const char* l) { return static_cast<char>(*l & ~0x20); }
inline int64_t pad4(int64_t k) { return (k + 3) & ~int64_t{3}; }

// ---- unpacked product ------------------------------------------------------------------
// op(X)(r, q) of a column-major X, conjugated for C.
struct opx {
  const double* x;
  int64_t ld;
  bool as_stored, conj;
  QVN_SIMD_INLINE f64x2 at(int64_t r, int64_t q) const {
    const f64x2 v = loadu<f64x2>(x + 2 * (as_stored ? r + q * ld : q + r * ld));
    return conj ? flip_im(v) : v;
  }
};

void nopack(QVN_GEMM_PARAMS(double)) {
  const int64_t M = *m, N = *n, K = *k, lc = *ldc;
  if (N <= 0) return;
  const char la = up(transa), lb = up(transb);
  const opx A{a, *lda, la == 'N', la != 'N' && la != 'T'};
  const opx B{b, *ldb, lb == 'N', lb != 'N' && lb != 'T'};
  const f64x2 al = loadu<f64x2>(alpha), be = loadu<f64x2>(beta);
  const bool bz = zero2(beta), b1 = one2(beta);
  if (la == 'N' || (la == 'T' && B.conj)) {
    // Column form: beta first, then every product added in increasing l.
    for (int64_t j = 0; j < N; ++j) {
      double* cj = c + 2 * j * lc;
      if (bz)
        for (int64_t i = 0; i < M; ++i) storeu(cj + 2 * i, zero<f64x2>());
      else if (!b1)
        for (int64_t i = 0; i < M; ++i) storeu(cj + 2 * i, cmul_sep(loadu<f64x2>(cj + 2 * i), be));
      int64_t l = 0;
      for (; l + 4 <= K; l += 4) {
        const f64x2 t0 = cmul_sep(al, B.at(l, j)), t1 = cmul_sep(al, B.at(l + 1, j));
        const f64x2 t2 = cmul_sep(al, B.at(l + 2, j)), t3 = cmul_sep(al, B.at(l + 3, j));
        for (int64_t i = 0; i < M; ++i) {
          f64x2 v = loadu<f64x2>(cj + 2 * i);
          v = add(v, cmul_sep(A.at(i, l), t0));
          v = add(v, cmul_sep(A.at(i, l + 1), t1));
          v = add(v, cmul_sep(A.at(i, l + 2), t2));
          v = add(v, cmul_sep(A.at(i, l + 3), t3));
          storeu(cj + 2 * i, v);
        }
      }
      for (; l < K; ++l) {
        const f64x2 t = cmul_sep(al, B.at(l, j));
        for (int64_t i = 0; i < M; ++i) storeu(cj + 2 * i, add(loadu<f64x2>(cj + 2 * i), cmul_sep(A.at(i, l), t)));
      }
    }
    return;
  }
  // Dot form: the rows of a pair sum even and odd steps apart over
  // K - K mod 4; the last row of an odd M has its own order by letters.
  const bool tt = la == 'T' && lb == 'T';
  for (int64_t j = 0; j < N; ++j) {
    double* cj = c + 2 * j * lc;
    for (int64_t i = 0; i < M; ++i) {
      auto x = [&](int64_t l) { return cmul_sep(B.at(l, j), A.at(i, l)); };
      const bool last_odd = (M % 2) && i == M - 1;
      f64x2 s;
      if (last_odd && A.conj && (lb != 'N')) {
        // CT and CC: eight per step, then the tail in two interleaved sums.
        const int64_t bulk = K - K % 8;
        f64x2 e = zero<f64x2>(), o = zero<f64x2>();
        for (int64_t l = 0; l < bulk; l += 2) e = add(e, x(l)), o = add(o, x(l + 1));
        s = add(e, o);
        const int64_t r = K % 8, pairs = r - r % 2;
        if (pairs > 0) {
          f64x2 f = s, g = zero<f64x2>();
          for (int64_t l = bulk; l < bulk + pairs; l += 2) f = add(f, x(l)), g = add(g, x(l + 1));
          s = add(f, g);
        }
        if (r % 2) s = add(s, x(K - 1));
      } else if (last_odd && lb == 'N') {
        // TN and CN: four sums by l mod 4.
        const int64_t bulk = K - K % 4;
        f64x2 s0 = zero<f64x2>(), s1 = s0, s2 = s0, s3 = s0;
        for (int64_t l = 0; l < bulk; l += 4) s0 = add(s0, x(l)), s1 = add(s1, x(l + 1)), s2 = add(s2, x(l + 2)), s3 = add(s3, x(l + 3));
        s = add(add(s0, s2), add(s1, s3));
        for (int64_t l = bulk; l < K; ++l) s = add(s, x(l));
      } else {
        const int64_t step = last_odd && tt ? 8 : 4;
        const int64_t bulk = K - K % step;
        f64x2 e = zero<f64x2>(), o = zero<f64x2>();
        for (int64_t l = 0; l < bulk; l += 2) e = add(e, x(l)), o = add(o, x(l + 1));
        s = add(e, o);
        for (int64_t l = bulk; l < K; ++l) s = add(s, x(l));
      }
      const f64x2 as = cmul_sep(al, s);
      storeu(cj + 2 * i, bz ? as : add(cmul_sep(loadu<f64x2>(cj + 2 * i), be), as));
    }
  }
}

// ---- packs -------------------------------------------------------------------------------
// alpha*op(A) in two-row panels (panel p at p*stride elements; per depth
// step row 2p's element then row 2p+1's, zero past the last row), the depth
// padded to 4 with zeros.
template <char L>
void pack_a(QVN_L3_PACK_PARAMS(double)) {
  const int64_t mm = *rows, kk = *cols, lda = *ld, kr = pad4(kk), st = *stride;
  const opx A{src, lda, L == 'N', L == 'C'};
  const f64x2 al = loadu<f64x2>(alpha);
  for (int64_t p = 0; 2 * p < mm; ++p) {
    double* d = dst + 2 * p * st;
    const bool two = 2 * p + 1 < mm;
    for (int64_t l = 0; l < kk; ++l) {
      storeu(d + 4 * l, cmul_sep(al, A.at(2 * p, l)));
      storeu(d + 4 * l + 2, two ? cmul_sep(al, A.at(2 * p + 1, l)) : zero<f64x2>());
    }
    for (int64_t l = kk; l < kr; ++l) storeu(d + 4 * l, zero<f64x2>()), storeu(d + 4 * l + 2, zero<f64x2>());
  }
}

// op(B) in four-column panels (panel q at q*stride elements), per depth step
// Re b0, Re b1, Im b0, Im b1, Re b2, Re b3, Im b2, Im b3; a last panel of one
// or two columns is two wide (four doubles per step), of three four wide.
template <char L>
void pack_b(QVN_L3_PACK_PARAMS(double)) {
  (void)alpha;
  const int64_t kk = *rows, nn = *cols, ldb = *ld, kr = pad4(kk), st = *stride;
  const opx B{src, ldb, L == 'N', L == 'C'};
  for (int64_t q = 0; 4 * q < nn; ++q) {
    const int64_t left = nn - 4 * q, w = left >= 3 ? 4 : 2;
    double* d = dst + 2 * q * st;
    for (int64_t l = 0; l < kr; ++l) {
      double* e = d + 2 * w * l;
      for (int64_t cc = 0; cc < w; cc += 2) {
        const f64x2 b0 = (l < kk && cc < left) ? B.at(l, 4 * q + cc) : zero<f64x2>();
        const f64x2 b1 = (l < kk && cc + 1 < left) ? B.at(l, 4 * q + cc + 1) : zero<f64x2>();
        storeu(e + 2 * cc, f64x2{_mm_unpacklo_pd(b0.v, b1.v)});
        storeu(e + 2 * cc + 2, f64x2{_mm_unpackhi_pd(b0.v, b1.v)});
      }
    }
  }
}

// ---- inner kernels -----------------------------------------------------------------------
QVN_SIMD_INLINE __m256d halves_swapped(__m256d v) { return _mm256_permute2f128_pd(v, v, 1); }

// One row pair against one panel: Wide reads 4-column steps (eight sums),
// else 2-column steps (S0, S1, S4, S5). ncols columns of C are written.
template <bool Store, bool Wide>
QVN_SIMD_INLINE void pair_block(const double* a, const double* b, int64_t kr, double* c, int64_t ldc, int ncols) {
  __m256d s0 = _mm256_setzero_pd(), s1 = s0, s4 = s0, s5 = s0, s2 = s0, s3 = s0, s6 = s0, s7 = s0;
  constexpr int bstep = Wide ? 8 : 4;
  for (int64_t l = 0; l < kr; ++l) {
    const __m256d ap = _mm256_loadu_pd(a + 4 * l), apx = _mm256_permute_pd(ap, 0x5);
    const __m256d b01 = _mm256_loadu_pd(b + bstep * l), b01x = halves_swapped(b01);
    s0 = _mm256_add_pd(s0, _mm256_mul_pd(ap, b01));
    s1 = _mm256_add_pd(s1, _mm256_mul_pd(ap, b01x));
    s4 = _mm256_add_pd(s4, _mm256_mul_pd(apx, b01));
    s5 = _mm256_add_pd(s5, _mm256_mul_pd(apx, b01x));
    if constexpr (Wide) {
      const __m256d b23 = _mm256_loadu_pd(b + bstep * l + 4), b23x = halves_swapped(b23);
      s2 = _mm256_add_pd(s2, _mm256_mul_pd(ap, b23));
      s3 = _mm256_add_pd(s3, _mm256_mul_pd(ap, b23x));
      s6 = _mm256_add_pd(s6, _mm256_mul_pd(apx, b23));
      s7 = _mm256_add_pd(s7, _mm256_mul_pd(apx, b23x));
    }
  }
  alignas(32) double S[8][4];
  _mm256_store_pd(S[0], s0), _mm256_store_pd(S[1], s1), _mm256_store_pd(S[4], s4), _mm256_store_pd(S[5], s5);
  if constexpr (Wide) _mm256_store_pd(S[2], s2), _mm256_store_pd(S[3], s3), _mm256_store_pd(S[6], s6), _mm256_store_pd(S[7], s7);
  for (int h = 0; h < (Wide ? 2 : 1); ++h) {
    const double* x0 = S[2 * h];      // Ap*B
    const double* x1 = S[2 * h + 1];  // Ap*Bx
    const double* x4 = S[2 * h + 4];  // Apx*B
    const double* x5 = S[2 * h + 5];  // Apx*Bx
    // (row, column of the pair): real = sum(Re a Re b) - sum(Im a Im b),
    // imaginary = sum(Re a Im b) + sum(Im a Re b).
    const double r[2][2][2] = {{{x0[0] - x5[0], x1[0] + x4[0]}, {x4[1] - x1[1], x0[1] + x5[1]}},
                               {{x1[2] - x4[2], x0[2] + x5[2]}, {x5[3] - x0[3], x1[3] + x4[3]}}};
    for (int q = 0; q < 2; ++q) {
      const int col = 2 * h + q;
      if (col >= ncols) break;
      double* cp = c + 2 * col * ldc;
      const __m256d v = _mm256_setr_pd(r[0][q][0], r[0][q][1], r[1][q][0], r[1][q][1]);
      _mm256_storeu_pd(cp, Store ? v : _mm256_add_pd(v, _mm256_loadu_pd(cp)));
    }
  }
}

template <bool Store>
void pairs(QVN_ZKO_KERNEL_PARAMS) {
  (void)transa, (void)transb, (void)alpha, (void)beta;
  const int64_t mm = *m - *m % 2, nn = *n, kr = *k, ald = *a_ld, bld = *b_ld, lc = *ldc;
  for (int64_t q = 0; 4 * q < nn; ++q) {
    const int64_t left = nn - 4 * q;
    const double* bq = pb + 2 * q * bld;
    for (int64_t p = 0; 2 * p < mm; ++p) {
      const double* ap = pa + 2 * p * ald;
      double* cp = c + 2 * (2 * p + 4 * q * lc);
      if (left >= 3)
        pair_block<Store, true>(ap, bq, kr, cp, lc, left >= 4 ? 4 : 3);
      else
        pair_block<Store, false>(ap, bq, kr, cp, lc, int(left));
    }
  }
}

}  // namespace
}  // namespace zgemm_avx_impl

void zgemm_nopack_avx(QVN_GEMM_PARAMS(double)) { zgemm_avx_impl::nopack(QVN_GEMM_FWD); }

void zgemm_beta_avx(QVN_GEMM_BETA_PARAMS(double)) {
  using namespace zgemm_avx_impl;
  const int64_t M = *m, N = *n, lc = *ldc;
  if (M <= 0 || N <= 0) return;
  const bool bz = zero2(beta);
  const f64x2 be = loadu<f64x2>(beta);
  for (int64_t j = 0; j < N; ++j) {
    double* cj = c + 2 * j * lc;
    for (int64_t i = 0; i < M; ++i) storeu(cj + 2 * i, bz ? zero<f64x2>() : cmul_sep(loadu<f64x2>(cj + 2 * i), be));
  }
}

void zl3_ko_pack_a_n_avx(QVN_L3_PACK_PARAMS(double)) {
  zgemm_avx_impl::pack_a<'N'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_a_t_avx(QVN_L3_PACK_PARAMS(double)) {
  zgemm_avx_impl::pack_a<'T'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_a_c_avx(QVN_L3_PACK_PARAMS(double)) {
  zgemm_avx_impl::pack_a<'C'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_b_n_avx(QVN_L3_PACK_PARAMS(double)) {
  zgemm_avx_impl::pack_b<'N'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_b_t_avx(QVN_L3_PACK_PARAMS(double)) {
  zgemm_avx_impl::pack_b<'T'>(rows, cols, src, ld, dst, stride, alpha);
}
void zl3_ko_pack_b_c_avx(QVN_L3_PACK_PARAMS(double)) {
  zgemm_avx_impl::pack_b<'C'>(rows, cols, src, ld, dst, stride, alpha);
}

void zgemm_kernel_avx(QVN_ZKO_KERNEL_PARAMS, double*) {
  using namespace zgemm_avx_impl;
  pairs<false>(transa, transb, m, n, k, alpha, pa, a_ld, pb, b_ld, beta, c, ldc);
}
void zgemm_kernel_beta0_avx(QVN_ZKO_KERNEL_PARAMS, double*) {
  using namespace zgemm_avx_impl;
  pairs<true>(transa, transb, m, n, k, alpha, pa, a_ld, pb, b_ld, beta, c, ldc);
}

// One row: per column four lane sums by step mod 4, each taking the whole
// product, combined as (lane 0 + lane 2) + (lane 1 + lane 3).
void zgemm_kernel_tail_avx(QVN_ZKO_KERNEL_PARAMS, int32_t mode) {
  using namespace zgemm_avx_impl;
  (void)transa, (void)transb, (void)alpha, (void)a_ld;
  const int64_t nn = *n, kr = *k, bld = *b_ld, lc = *ldc;
  if (*m <= 0 || nn <= 0 || mode != 2) return;
  const bool store = zero2(beta);
  for (int64_t j = 0; j < nn; ++j) {
    const int64_t q = j / 4, cc = j % 4, w = nn - 4 * q >= 3 ? 4 : 2;
    const double* bq = pb + 2 * q * bld + 4 * (cc / 2) + cc % 2;
    f64x2 lane[4] = {zero<f64x2>(), zero<f64x2>(), zero<f64x2>(), zero<f64x2>()};
    int64_t l = 0;
    for (; l + 4 <= kr; l += 4)
      for (int r = 0; r < 4; ++r) {
        const double* e = bq + 2 * w * (l + r);
        const f64x2 bv{_mm_setr_pd(e[0], e[2])};
        lane[r] = add(lane[r], cmul_sep(loadu<f64x2>(pa + 4 * (l + r)), bv));
      }
    f64x2 s = add(add(lane[0], lane[2]), add(lane[1], lane[3]));
    for (; l < kr; ++l) {
      const double* e = bq + 2 * w * l;
      s = add(s, cmul_sep(loadu<f64x2>(pa + 4 * l), f64x2{_mm_setr_pd(e[0], e[2])}));
    }
    double* cp = c + 2 * j * lc;
    storeu(cp, store ? s : add(s, loadu<f64x2>(cp)));
  }
}

// The kernel slot: row pairs to the storing or the adding pair kernel by
// beta, an odd last row to the tail with its panel and its row of C.
void zl3_ko_kernel_avx(QVN_GEMM_PARAMS(double), double* extra, int32_t mode) {
  using namespace zgemm_avx_impl;
  const int64_t m0 = *m - *m % 2;
  if (m0 > 0) {
    if (zero2(beta))
      zgemm_kernel_beta0_avx(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, extra);
    else
      zgemm_kernel_avx(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, extra);
  }
  if (*m % 2) {
    const int64_t one = 1;
    zgemm_kernel_tail_avx(transa, transb, &one, n, k, alpha, a + 2 * (m0 / 2) * *lda, lda, b, ldb, beta,
                          c + 2 * m0, ldc, mode);
  }
}

QVN_TARGET_NS_END
