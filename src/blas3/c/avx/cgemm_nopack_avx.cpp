// The unpacked single-complex kernel of the avx target: the whole product
// C := alpha*op(A)*op(B) + beta*C on the caller's arrays, for products
// below the kernel object's register block and when the blocked driver has
// no work buffer. No address is tested and nothing needs alignment, so the
// result depends only on the values, the letters and M, N, K.
//
// Two forms, chosen by the letters:
//  - column update (NN, NT, NC, TC): per column, the beta step, then every
//    element takes c := c + op(A)(i, k)*x(k) in increasing k with
//    x(k) = alpha*op(B)(k, j) formed once per column; k is grouped (8/4/2/1,
//    pairs for TC) only to save trips over C, which changes no value;
//  - dot product (TN, CN, TT, CT, CC): four lane sums over the blocks of
//    eight k (lane l: k mod 4 = l), folded (l0 + l2) + (l1 + l3), the rest
//    added one at a time, then alpha*S and beta*C + alpha*S.
// A complex product p*q is (p.re q.re - p.im q.im, p.im q.re + p.re q.im),
// every product and sum rounded on its own.
#include <cstdint>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/framework/l3_util.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace cgemm_nopack_impl {
namespace {

using simd::f32x4;
using simd::f32x8;

struct cx {
  float re, im;
};
QVN_SIMD_INLINE cx cmul(cx p, cx q) { return {p.re * q.re - p.im * q.im, p.im * q.re + p.re * q.im}; }
QVN_SIMD_INLINE cx cadd(cx p, cx q) { return {p.re + q.re, p.im + q.im}; }
QVN_SIMD_INLINE cx cld(const float* p) { return {simd::ld(p), simd::ld(p + 1)}; }
QVN_SIMD_INLINE void cst(float* p, cx v) { simd::st(p, v.re), simd::st(p + 1, v.im); }

// Vectors of four complex values move as two 16-byte halves.
QVN_SIMD_INLINE f32x8 ld4(const float* p) {
  return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1)};
}
QVN_SIMD_INLINE void st4(float* p, f32x8 v) {
  _mm_storeu_ps(p, _mm256_castps256_ps128(v.v));
  _mm_storeu_ps(p + 4, _mm256_extractf128_ps(v.v, 1));
}
// Four complex values `stride` floats apart.
QVN_SIMD_INLINE f32x8 gather4(const float* p, int64_t stride) {
  const f32x4 lo = simd::load_c2(p, p + stride), hi = simd::load_c2(p + 2 * stride, p + 3 * stride);
  return {_mm256_insertf128_ps(_mm256_castps128_ps256(lo.v), hi.v, 1)};
}
QVN_SIMD_INLINE f32x4 gather2(const float* p, int64_t stride) { return simd::load_c2(p, p + stride); }

// p * (q broadcast as its duplicated parts qr, qi).
template <class V>
QVN_SIMD_INLINE V vmul_s(V p, V qr, V qi) {
  return simd::addsub(simd::mul(p, qr), simd::mul(simd::swap_pairs(p), qi));
}
// Lane-wise p * q.
template <class V>
QVN_SIMD_INLINE V vmul_l(V p, V q) {
  return vmul_s(p, simd::dup_re(q), simd::dup_im(q));
}

struct bcast {
  f32x8 r, i;
};
QVN_SIMD_INLINE bcast bc(cx v) { return {simd::broadcast<f32x8>(v.re), simd::broadcast<f32x8>(v.im)}; }
QVN_SIMD_INLINE f32x4 lo(f32x8 v) { return {_mm256_castps256_ps128(v.v)}; }

// ---- column-update form ----------------------------------------------------------------------------
// op(A)(i, k) for rows i.. : A plain (down column k) or transposed (along
// row k, gathered).
template <bool At>
struct a_rows {
  const float* a;
  int64_t ldaf;
  QVN_SIMD_INLINE const float* at(int64_t i, int64_t k) const {
    return At ? a + 2 * k + i * ldaf : a + 2 * i + k * ldaf;
  }
  QVN_SIMD_INLINE f32x8 v4(int64_t i, int64_t k) const {
    return At ? gather4(at(i, k), ldaf) : ld4(at(i, k));
  }
  QVN_SIMD_INLINE f32x4 v2(int64_t i, int64_t k) const {
    return At ? gather2(at(i, k), ldaf) : simd::loadu<f32x4>(at(i, k));
  }
  QVN_SIMD_INLINE f32x4 v1(int64_t i, int64_t k) const { return simd::load_c1(at(i, k)); }
};

// The beta step over one column: zeros stored (C not read), nothing for
// one, beta*C otherwise; 8 rows, then 2, then 1 per step.
QVN_SIMD_INLINE void beta_column(int64_t rows, float* c, const float* beta) {
  const bool zero = beta[0] == 0.0f && beta[1] == 0.0f;
  const bool one = beta[0] == 1.0f && beta[1] == 0.0f;
  if (one) return;
  const bcast b = bc({beta[0], beta[1]});
  int64_t i = 0;
  if (zero) {
    const f32x8 z = simd::zero<f32x8>();
    for (; i + 8 <= rows; i += 8) st4(c + 2 * i, z), st4(c + 2 * i + 8, z);
    for (; i + 2 <= rows; i += 2) simd::storeu(c + 2 * i, lo(z));
    if (i < rows) cst(c + 2 * i, {0.0f, 0.0f});
    return;
  }
  for (; i + 8 <= rows; i += 8) {
    st4(c + 2 * i, vmul_s(ld4(c + 2 * i), b.r, b.i));
    st4(c + 2 * i + 8, vmul_s(ld4(c + 2 * i + 8), b.r, b.i));
  }
  for (; i + 2 <= rows; i += 2)
    simd::storeu(c + 2 * i, vmul_s(simd::loadu<f32x4>(c + 2 * i), lo(b.r), lo(b.i)));
  if (i < rows) cst(c + 2 * i, cmul(cld(c + 2 * i), {beta[0], beta[1]}));
}

// One group of G consecutive k (multipliers x[0..G-1] broadcast) over the
// rows of a column: Wide8 runs 8 rows per step (two independent vectors),
// then 2, then 1; otherwise 4 rows per step, then one at a time.
template <int G, bool Wide8, bool At>
QVN_SIMD_INLINE void group(const a_rows<At>& A, int64_t k0, int64_t rows, float* c,
                           const bcast* x) {
  int64_t i = 0;
  if (Wide8) {
    for (; i + 8 <= rows; i += 8) {
      f32x8 c0 = ld4(c + 2 * i), c1 = ld4(c + 2 * i + 8);
      for (int g = 0; g < G; ++g) {
        c0 = simd::add(c0, vmul_s(A.v4(i, k0 + g), x[g].r, x[g].i));
        c1 = simd::add(c1, vmul_s(A.v4(i + 4, k0 + g), x[g].r, x[g].i));
      }
      st4(c + 2 * i, c0), st4(c + 2 * i + 8, c1);
    }
    for (; i + 2 <= rows; i += 2) {
      f32x4 c0 = simd::loadu<f32x4>(c + 2 * i);
      for (int g = 0; g < G; ++g) c0 = simd::add(c0, vmul_s(A.v2(i, k0 + g), lo(x[g].r), lo(x[g].i)));
      simd::storeu(c + 2 * i, c0);
    }
  } else {
    for (; i + 4 <= rows; i += 4) {
      f32x8 c0 = ld4(c + 2 * i);
      for (int g = 0; g < G; ++g) c0 = simd::add(c0, vmul_s(A.v4(i, k0 + g), x[g].r, x[g].i));
      st4(c + 2 * i, c0);
    }
  }
  for (; i < rows; ++i) {
    f32x4 c0 = simd::load_c1(c + 2 * i);
    for (int g = 0; g < G; ++g) c0 = simd::add(c0, vmul_s(A.v1(i, k0 + g), lo(x[g].r), lo(x[g].i)));
    simd::store_c1(c + 2 * i, c0);
  }
}

// Bop: 0 B(k, j) down column j; 1 B(j, k); 2 conj(B(j, k)).
template <bool At, int Bop>
void column_update(int64_t M, int64_t N, int64_t K, const float* alpha, const float* a,
                   int64_t lda, const float* b, int64_t ldb, const float* beta, float* c,
                   int64_t ldc) {
  const a_rows<At> A{a, 2 * lda};
  const cx al = {alpha[0], alpha[1]};
  auto xk = [&](int64_t k, int64_t j) {
    cx v = Bop == 0 ? cld(b + 2 * (k + j * ldb)) : cld(b + 2 * (j + k * ldb));
    if (Bop == 2) v.im = -v.im;
    return bc(cmul(al, v));
  };
  // NN, NT, NC: groups of 8 over k < 8*floor(K4/8), a group of 4, a pair,
  // a single. TC: pairs, then a single.
  const int64_t k4 = K > 0 ? K / 4 * 4 : 0;
  const int64_t k8 = At ? 0 : k4 / 8 * 8;
  for (int64_t j = 0; j < N; ++j) {
    float* cj = c + 2 * j * ldc;
    if (M > 0) beta_column(M, cj, beta);
    bcast x[8];
    int64_t k = 0;
    for (; k < k8; k += 8) {
      for (int g = 0; g < 8; ++g) x[g] = xk(k + g, j);
      group<8, false>(A, k, M, cj, x);
    }
    if (!At && k + 4 <= k4) {
      for (int g = 0; g < 4; ++g) x[g] = xk(k + g, j);
      group<4, true>(A, k, M, cj, x);
      k += 4;
    }
    for (; k + 2 <= K; k += 2) {
      x[0] = xk(k, j), x[1] = xk(k + 1, j);
      group<2, true>(A, k, M, cj, x);
    }
    if (k < K) {
      x[0] = xk(k, j);
      group<1, true>(A, k, M, cj, x);
    }
  }
}

// ---- dot-product form ------------------------------------------------------------------------------
// Aconj: op(A) = C. Bop: 0 B(k, j) down column j; 1 B(j, k); 2 conj(B(j, k)).
template <bool Aconj, int Bop>
struct dot {
  const float* a;
  int64_t ldaf;
  const float* b;
  int64_t ldbf;

  QVN_SIMD_INLINE cx a1(int64_t i, int64_t k) const {
    cx v = cld(a + 2 * k + i * ldaf);
    if (Aconj) v.im = -v.im;
    return v;
  }
  QVN_SIMD_INLINE cx b1(int64_t k, int64_t j) const {
    cx v = Bop == 0 ? cld(b + 2 * k + j * ldbf) : cld(b + 2 * j + k * ldbf);
    if (Bop == 2) v.im = -v.im;
    return v;
  }
  QVN_SIMD_INLINE f32x8 a4(int64_t i, int64_t k) const {
    const f32x8 v = ld4(a + 2 * k + i * ldaf);
    return Aconj ? simd::flip_im(v) : v;
  }
  QVN_SIMD_INLINE f32x8 b4(int64_t k, int64_t j) const {
    const f32x8 v = Bop == 0 ? ld4(b + 2 * k + j * ldbf) : gather4(b + 2 * j + k * ldbf, ldbf);
    return Bop == 2 ? simd::flip_im(v) : v;
  }
  // The sum S of one row and its finish into C(i, j).
  QVN_SIMD_INLINE cx fold(f32x8 acc) const {
    alignas(32) float l[8];
    simd::store(l, acc);
    return cadd(cadd(cx{l[0], l[1]}, cx{l[4], l[5]}), cadd(cx{l[2], l[3]}, cx{l[6], l[7]}));
  }
};

template <bool Aconj, int Bop>
void dot_product(int64_t M, int64_t N, int64_t K, const float* alpha, const float* a, int64_t lda,
                 const float* b, int64_t ldb, const float* beta, float* c, int64_t ldc) {
  const dot<Aconj, Bop> d{a, 2 * lda, b, 2 * ldb};
  const cx al = {alpha[0], alpha[1]}, be = {beta[0], beta[1]};
  const bool zero = beta[0] == 0.0f && beta[1] == 0.0f;
  const int64_t k8 = K >= 8 ? K / 8 * 8 : 0;
  auto finish = [&](float* cp, cx s) {
    const cx r = cmul(s, al);
    cst(cp, zero ? r : cadd(cmul(cld(cp), be), r));
  };
  for (int64_t j = 0; j < N; ++j) {
    float* cj = c + 2 * j * ldc;
    int64_t i = 0;
    for (; i + 2 <= M; i += 2) {
      f32x8 s0 = simd::zero<f32x8>(), s1 = simd::zero<f32x8>();
      for (int64_t k = 0; k < k8; k += 4) {
        const f32x8 bv = d.b4(k, j);
        s0 = simd::add(s0, vmul_l(d.a4(i, k), bv));
        s1 = simd::add(s1, vmul_l(d.a4(i + 1, k), bv));
      }
      cx t0 = k8 > 0 ? d.fold(s0) : cx{0.0f, 0.0f};
      cx t1 = k8 > 0 ? d.fold(s1) : cx{0.0f, 0.0f};
      for (int64_t k = k8; k < K; ++k) {
        const cx bk = d.b1(k, j);
        t0 = cadd(t0, cmul(d.a1(i, k), bk));
        t1 = cadd(t1, cmul(d.a1(i + 1, k), bk));
      }
      finish(cj + 2 * i, t0);
      finish(cj + 2 * i + 2, t1);
    }
    if (i < M) {
      f32x8 s0 = simd::zero<f32x8>();
      for (int64_t k = 0; k < k8; k += 4) s0 = simd::add(s0, vmul_l(d.a4(i, k), d.b4(k, j)));
      cx t0 = k8 > 0 ? d.fold(s0) : cx{0.0f, 0.0f};
      for (int64_t k = k8; k < K; ++k) t0 = cadd(t0, cmul(d.a1(i, k), d.b1(k, j)));
      finish(cj + 2 * i, t0);
    }
  }
}

using path_fn = void(int64_t, int64_t, int64_t, const float*, const float*, int64_t,
                     const float*, int64_t, const float*, float*, int64_t);

// [op(A)][op(B)], N T C each.
constexpr path_fn* paths[3][3] = {
    {column_update<false, 0>, column_update<false, 1>, column_update<false, 2>},
    {dot_product<false, 0>, dot_product<false, 1>, column_update<true, 2>},
    {dot_product<true, 0>, dot_product<true, 1>, dot_product<true, 2>},
};

}  // namespace
}  // namespace cgemm_nopack_impl

void cgemm_nopack_avx(QVN_GEMM_PARAMS(float)) {
  using namespace cgemm_nopack_impl;
  // No rows or no columns: nothing of C to write, so nothing is read either.
  if (*n <= 0 || *m <= 0) return;
  // N and T (either case) are themselves; every other letter is C.
  auto op = [](const char* l) { return l3::letter_is_n(l) ? 0 : l3::letter(l) == 'T' ? 1 : 2; };
  const int oa = op(transa), ob = op(transb);
  paths[oa][ob](*m, *n, *k, alpha, a, *lda, b, *ldb, beta, c, *ldc);
}

QVN_TARGET_NS_END
