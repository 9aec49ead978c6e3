// The pieces of the classic ZGEMM road (def target and reproducible mode),
// one body for both copies: each copy's file instantiates them inside its
// own target namespace under its own names, so the two give the same bits.
//
//   packs     alpha*op(A) as row pairs (real parts of both rows side by side,
//             then the imaginary parts), op(B) as groups of four columns;
//             depth padded with zeros to a multiple of 4
//   kernels   2 x 4 register block over a row pair and a column group: per
//             depth step R := (R + br*ar) - bi*ai, I := (I + br*ai) + bi*ar,
//             from +0, then merged into C (add, beta, or overwrite)
//   nopack    the unpacked product with its own summation orders (column
//             update in depth groups of 8/4/2/1, or dot products)
//   beta/zero the alpha = 0 road
//
// No fused multiply-add anywhere; every product and sum rounded on its own.
#pragma once

#include <cstdint>

#include "blas3/z/zgemm.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace zclassic {

using namespace simd;

enum class op { n, t, c };
enum class merge { add, beta, beta0 };

QVN_SIMD_INLINE op op_of(const char* l) {
  const char u = static_cast<char>(*l & ~0x20);
  return u == 'N' ? op::n : u == 'T' ? op::t : op::c;
}
QVN_SIMD_INLINE bool is_zero(const double* s) { return s[0] == 0.0 && s[1] == 0.0; }
QVN_SIMD_INLINE bool is_one(const double* s) { return s[0] == 1.0 && s[1] == 0.0; }

// ---- packs ------------------------------------------------------------------------------
// Rows 2p and 2p+1 of one depth step: s0, s1 the stored elements. N and T:
// (ar*sr - ai*si, ai*sr + ar*si); C, alpha times the conjugate:
// (ar*sr + ai*si, ai*sr - ar*si).
template <op O>
QVN_SIMD_INLINE void pack_pair(double* e, f64x2 s0, f64x2 s1, f64x2 ar, f64x2 ai) {
  const f64x2 sr{_mm_unpacklo_pd(s0.v, s1.v)}, si{_mm_unpackhi_pd(s0.v, s1.v)};
  if constexpr (O == op::c) {
    store(e, add(mul(ar, sr), mul(ai, si)));
    store(e + 2, sub(mul(ai, sr), mul(ar, si)));
  } else {
    store(e, sub(mul(ar, sr), mul(ai, si)));
    store(e + 2, add(mul(ai, sr), mul(ar, si)));
  }
}

template <op O>
QVN_SIMD_INLINE void pack_a(QVN_ZGEMM_PACK_A_PARAMS) {
  const int64_t pairs = *mb / 2, k = *kc, ld = *lda, kr = (k + 3) & ~int64_t{3};
  const f64x2 ar = broadcast<f64x2>(alpha[0]), ai = broadcast<f64x2>(alpha[1]);
  if constexpr (O == op::n) {
    // Down each column of A: every pair gets its entry of this step.
    for (int64_t q = 0; q < k; ++q) {
      const double* col = src + 2 * q * ld;
      for (int64_t p = 0; p < pairs; ++p)
        pack_pair<O>(dest + 4 * (p * kr + q), loadu<f64x2>(col + 4 * p), loadu<f64x2>(col + 4 * p + 2), ar, ai);
    }
  } else {
    // Along the two stored columns of each pair.
    for (int64_t p = 0; p < pairs; ++p) {
      const double* c0 = src + 2 * (2 * p) * ld;
      const double* c1 = c0 + 2 * ld;
      double* e = dest + 4 * p * kr;
      for (int64_t q = 0; q < k; ++q) pack_pair<O>(e + 4 * q, loadu<f64x2>(c0 + 2 * q), loadu<f64x2>(c1 + 2 * q), ar, ai);
    }
  }
  for (int64_t p = 0; p < pairs; ++p)
    for (int64_t q = k; q < kr; ++q) {
      store(dest + 4 * (p * kr + q), zero<f64x2>());
      store(dest + 4 * (p * kr + q) + 2, zero<f64x2>());
    }
}

template <op O>
QVN_SIMD_INLINE void pack_b(QVN_ZGEMM_PACK_B_PARAMS) {
  const int64_t groups = *nb / 4, k = *kc, ld = *ldb, kr = (k + 3) & ~int64_t{3};
  for (int64_t g = 0; g < groups; ++g) {
    double* d = dest + 8 * g * kr;
    for (int64_t q = 0; q < k; ++q)
      for (int64_t c = 0; c < 4; ++c) {
        const int64_t j = 4 * g + c;
        f64x2 v = loadu<f64x2>(src + 2 * (O == op::n ? q + j * ld : j + q * ld));
        if constexpr (O == op::c) v = flip_im(v);
        storeu(d + 8 * q + 2 * c, v);
      }
    for (int64_t q = k; q < kr; ++q)
      for (int64_t c = 0; c < 4; ++c) storeu(d + 8 * q + 2 * c, zero<f64x2>());
  }
}

// ---- beta and zero ---------------------------------------------------------------------
QVN_SIMD_INLINE void beta(QVN_GEMM_BETA_PARAMS(double)) {
  const f64x2 b = loadu<f64x2>(beta);
  for (int64_t j = 0; j < *n; ++j) {
    double* cj = c + 2 * j * *ldc;
    for (int64_t i = 0; i < *m; ++i) storeu(cj + 2 * i, cmul_sep(loadu<f64x2>(cj + 2 * i), b));
  }
}
QVN_SIMD_INLINE void zero_c(QVN_ZGEMM_ZERO_PARAMS) {
  for (int64_t j = 0; j < *n; ++j) {
    double* cj = c + 2 * j * *ldc;
    for (int64_t i = 0; i < *m; ++i) storeu(cj + 2 * i, zero<f64x2>());
  }
}

// ---- inner kernels ---------------------------------------------------------------------
// One depth step of the 2 x 4 block: ar, ai the real and imaginary parts of
// the pair, x the expanded B row of the step ((re, re), (im, im) per column).
QVN_SIMD_INLINE void step(f64x2 (&r)[4], f64x2 (&im)[4], const double* a, const double* x) {
  const f64x2 ar = load<f64x2>(a), ai = load<f64x2>(a + 2);
  for (int c = 0; c < 4; ++c) {
    const f64x2 br = load<f64x2>(x + 4 * c), bi = load<f64x2>(x + 4 * c + 2);
    r[c] = sub(add(r[c], mul(br, ar)), mul(bi, ai));
    im[c] = add(add(im[c], mul(br, ai)), mul(bi, ar));
  }
}

template <merge M, bool Full64>
QVN_SIMD_INLINE void kernel(QVN_ZGEMM_KERNEL_PARAMS) {
  (void)kblock;
  const int64_t pairs = *mb / 2, groups = *nb / 4, ld = *ldc;
  const int64_t kr = Full64 ? 64 : *kp;
  f64x2 b_re{}, b_im{};
  if constexpr (M == merge::beta) {
    b_re = load<f64x2>(beta4);      // (Re beta, Re beta)
    b_im = load<f64x2>(beta4 + 2);  // (Im beta, -Im beta)
  }
  const double* bg = pb;
  for (int64_t g = 0; g < groups; ++g, bg += 8 * kr) {
    // Every double of the group duplicated, once for all pairs.
    for (int64_t q = 0; q < 8 * kr; ++q) store(scratch + 2 * q, broadcast<f64x2>(bg[q]));
    const double* ap = pa;
    double* cg = c + 2 * 4 * g * ld;
    for (int64_t p = 0; p < pairs; ++p, ap += 4 * kr) {
      f64x2 r[4] = {zero<f64x2>(), zero<f64x2>(), zero<f64x2>(), zero<f64x2>()};
      f64x2 im[4] = {zero<f64x2>(), zero<f64x2>(), zero<f64x2>(), zero<f64x2>()};
      for (int64_t s = 0; s < kr; s += 4) {
        step(r, im, ap + 4 * s, scratch + 16 * s);
        step(r, im, ap + 4 * s + 4, scratch + 16 * s + 16);
        step(r, im, ap + 4 * s + 8, scratch + 16 * s + 32);
        step(r, im, ap + 4 * s + 12, scratch + 16 * s + 48);
      }
      for (int c = 0; c < 4; ++c) {
        double* c0 = cg + 2 * (2 * p + c * ld);
        const f64x2 e0{_mm_unpacklo_pd(r[c].v, im[c].v)}, e1{_mm_unpackhi_pd(r[c].v, im[c].v)};
        if constexpr (M == merge::beta0) {
          storeu(c0, e0);
          storeu(c0 + 2, e1);
        } else if constexpr (M == merge::add) {
          storeu(c0, add(e0, loadu<f64x2>(c0)));
          storeu(c0 + 2, add(e1, loadu<f64x2>(c0 + 2)));
        } else {
          // beta*C as (cr*br + ci*(-bi), ci*br + cr*bi), then S added.
          const f64x2 o0 = loadu<f64x2>(c0), o1 = loadu<f64x2>(c0 + 2);
          const f64x2 t0 = add(mul(o0, b_re), swap_pairs(mul(o0, b_im)));
          const f64x2 t1 = add(mul(o1, b_re), swap_pairs(mul(o1, b_im)));
          storeu(c0, add(e0, t0));
          storeu(c0 + 2, add(e1, t1));
        }
      }
    }
  }
}

// ---- the unpacked product ----------------------------------------------------------------
// Column update: each depth group's multipliers t_q = alpha*op(B)(k0+q, j)
// once per column, then every row; the 8-group sums its halves apart.
template <int W>
QVN_SIMD_INLINE void col_group(op oa, int64_t m, const double* a, int64_t lda, int64_t k0,
                               const f64x2 (&t)[8], double* cj) {
  for (int64_t i = 0; i < m; ++i) {
    f64x2 p[W];
    for (int q = 0; q < W; ++q) {
      const double* ae = a + 2 * (oa == op::n ? i + (k0 + q) * lda : (k0 + q) + i * lda);
      p[q] = cmul_sep(loadu<f64x2>(ae), t[q]);
    }
    const f64x2 cv = loadu<f64x2>(cj + 2 * i);
    f64x2 out;
    if constexpr (W == 8) {
      const f64x2 hi = add(add(add(p[4], p[5]), p[6]), p[7]);
      const f64x2 lo = add(add(add(add(cv, p[0]), p[1]), p[2]), p[3]);
      out = add(hi, lo);
    } else {
      out = cv;
      for (int q = 0; q < W; ++q) out = add(out, p[q]);
    }
    storeu(cj + 2 * i, out);
  }
}

QVN_SIMD_INLINE f64x2 opb_at(op ob, const double* b, int64_t q, int64_t j, int64_t ldb) {
  const f64x2 v = loadu<f64x2>(b + 2 * (ob == op::n ? q + j * ldb : j + q * ldb));
  return ob == op::c ? flip_im(v) : v;
}

// Which rows of the dot form take four partial sums (by step mod 4): the
// classic routine's rows from M - M mod 4 in TN and every row in TT; the
// mc3 routine's last row of an odd M in TN and TT.
enum class dot_rows { classic, mc3_last_odd };

template <dot_rows Rows = dot_rows::classic>
QVN_SIMD_INLINE void nopack(QVN_GEMM_PARAMS(double)) {
  const int64_t M = *m, N = *n, K = *k, la = *lda, lb = *ldb, lc = *ldc;
  if (N <= 0) return;
  const op oa = op_of(transa), ob = op_of(transb);
  const f64x2 al = loadu<f64x2>(alpha), be = loadu<f64x2>(beta);
  const bool bz = is_zero(beta), b1 = is_one(beta);
  if (oa == op::n || (oa == op::t && ob == op::c)) {
    for (int64_t j = 0; j < N; ++j) {
      double* cj = c + 2 * j * lc;
      if (bz) {
        for (int64_t i = 0; i < M; ++i) storeu(cj + 2 * i, zero<f64x2>());
      } else if (!b1) {
        for (int64_t i = 0; i < M; ++i) storeu(cj + 2 * i, cmul_sep(loadu<f64x2>(cj + 2 * i), be));
      }
      if (K <= 0) continue;
      f64x2 t[8];
      auto group = [&](int64_t k0, int w) {
        for (int q = 0; q < w; ++q) t[q] = cmul_sep(al, opb_at(ob, b, k0 + q, j, lb));
        switch (w) {
          case 8: col_group<8>(oa, M, a, la, k0, t, cj); break;
          case 4: col_group<4>(oa, M, a, la, k0, t, cj); break;
          case 2: col_group<2>(oa, M, a, la, k0, t, cj); break;
          default: col_group<1>(oa, M, a, la, k0, t, cj); break;
        }
      };
      int64_t q = 0;
      if (oa == op::n) {
        const int64_t k4 = K - K % 4;
        for (; q + 8 <= k4; q += 8) group(q, 8);
        if (k4 % 8 == 4) group(q, 4), q += 4;
      }
      for (; q + 2 <= K; q += 2) group(q, 2);
      if (q < K) group(q, 1);
    }
    return;
  }
  // Dot products: TN (plain below M4, four-way from M4), TT (four-way), and
  // CN, CT, CC (plain).
  const int64_t m4 = M - M % 4;
  for (int64_t j = 0; j < N; ++j) {
    double* cj = c + 2 * j * lc;
    for (int64_t i = 0; i < M; ++i) {
      const double* ai = a + 2 * i * la;
      auto x = [&](int64_t q) {
        f64x2 av = loadu<f64x2>(ai + 2 * q);
        if (oa == op::c) av = flip_im(av);
        return cmul_sep(av, opb_at(ob, b, q, j, lb));
      };
      const bool four = Rows == dot_rows::classic ? oa == op::t && (ob == op::t || i >= m4)
                                                  : oa == op::t && ob != op::c && M % 2 == 1 && i == M - 1;
      f64x2 s = zero<f64x2>();
      if (four && K >= 4) {
        f64x2 s0 = zero<f64x2>(), s1 = s0, s2 = s0, s3 = s0;
        const int64_t k4 = K & ~int64_t{3};
        for (int64_t q = 0; q < k4; q += 4) {
          s0 = add(s0, x(q));
          s1 = add(s1, x(q + 1));
          s2 = add(s2, x(q + 2));
          s3 = add(s3, x(q + 3));
        }
        s = add(add(add(s0, s1), s2), s3);
        for (int64_t q = k4; q < K; ++q) s = add(s, x(q));
      } else {
        for (int64_t q = 0; q < K; ++q) s = add(s, x(q));
      }
      const f64x2 as = cmul_sep(al, s);
      storeu(cj + 2 * i, bz ? as : add(cmul_sep(loadu<f64x2>(cj + 2 * i), be), as));
    }
  }
}

}  // namespace zclassic
QVN_TARGET_NS_END

// The classic pieces of one copy (def or cbwr), inside its target namespace.
#define QVN_ZGEMM_CLASSIC_PIECES(sfx)                                                                         \
  void zgemm_pack_a_n_##sfx(QVN_ZGEMM_PACK_A_PARAMS) { zclassic::pack_a<zclassic::op::n>(mb, kc, src, lda, dest, alpha); } \
  void zgemm_pack_a_t_##sfx(QVN_ZGEMM_PACK_A_PARAMS) { zclassic::pack_a<zclassic::op::t>(mb, kc, src, lda, dest, alpha); } \
  void zgemm_pack_a_c_##sfx(QVN_ZGEMM_PACK_A_PARAMS) { zclassic::pack_a<zclassic::op::c>(mb, kc, src, lda, dest, alpha); } \
  void zgemm_pack_b_n_##sfx(QVN_ZGEMM_PACK_B_PARAMS) { zclassic::pack_b<zclassic::op::n>(kc, nb, src, ldb, dest); }        \
  void zgemm_pack_b_t_##sfx(QVN_ZGEMM_PACK_B_PARAMS) { zclassic::pack_b<zclassic::op::t>(kc, nb, src, ldb, dest); }        \
  void zgemm_pack_b_c_##sfx(QVN_ZGEMM_PACK_B_PARAMS) { zclassic::pack_b<zclassic::op::c>(kc, nb, src, ldb, dest); }        \
  void zgemm_beta_##sfx(QVN_GEMM_BETA_PARAMS(double)) { zclassic::beta(m, n, beta, c, ldc); }                            \
  void zgemm_zero_##sfx(QVN_ZGEMM_ZERO_PARAMS) { zclassic::zero_c(m, n, c, ldc); }                                       \
  void zgemm_nopack_##sfx(QVN_GEMM_PARAMS(double)) { zclassic::nopack<>(QVN_GEMM_FWD); }                                   \
  void zgemm_kernel_##sfx(QVN_ZGEMM_KERNEL_PARAMS) {                                                                     \
    zclassic::kernel<zclassic::merge::add, true>(mb, nb, kp, pa, pb, kblock, c, ldc, scratch, beta4);                    \
  }                                                                                                                      \
  void zgemm_kernel_beta_##sfx(QVN_ZGEMM_KERNEL_PARAMS) {                                                                \
    zclassic::kernel<zclassic::merge::beta, false>(mb, nb, kp, pa, pb, kblock, c, ldc, scratch, beta4);                  \
  }                                                                                                                      \
  void zgemm_kernel_beta0_##sfx(QVN_ZGEMM_KERNEL_PARAMS) {                                                               \
    zclassic::kernel<zclassic::merge::beta0, false>(mb, nb, kp, pa, pb, kblock, c, ldc, scratch, beta4);                 \
  }                                                                                                                      \
  void zgemm_kernel_beta1_##sfx(QVN_ZGEMM_KERNEL_PARAMS) {                                                               \
    zclassic::kernel<zclassic::merge::add, false>(mb, nb, kp, pa, pb, kblock, c, ldc, scratch, beta4);                   \
  }
