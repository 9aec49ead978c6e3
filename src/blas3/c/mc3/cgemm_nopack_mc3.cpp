// The unpacked single-complex kernel of the mc3 target: the whole product
// C := alpha*op(A)*op(B) + beta*C on the caller's arrays with 16-byte
// vectors of two complex values, alignment-tolerant accesses only.
//
// Three schemes, chosen by the letters:
//  - column update, K by 8 (NN, NT, NC): per column the beta step, then
//    blocks of 8 k (rows in pairs), a block of 4 and a block of 2 (rows in
//    fours), a single k (rows in eights); every element adds its terms
//    prod(A(i, k), s_k), s_k = prod(op(B)(k, j), alpha), strictly in
//    increasing k, so the blocking changes only how often C travels;
//  - column update, K by 2 (TC): the same with pairs of k and A gathered
//    along its rows;
//  - dot products (TN, TT, CN, CT, CC): rows in pairs with even k and odd k
//    in the two halves of an accumulator over blocks of 4, folded, the rest
//    one at a time; an odd last row over blocks of 8, then pairs beside the
//    total, then a single k. Alpha multiplies the sum; C := prod(C, beta) +
//    that, or that alone for beta zero.
// prod(x, y) = (x.re y.re - x.im y.im, x.re y.im + x.im y.re), every product
// and sum rounded on its own.
#include <cstdint>

#include "blas3/c/mc3/cgemm_mc3.h"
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

struct cx {
  float re, im;
};
QVN_SIMD_INLINE cx prod(cx x, cx y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
QVN_SIMD_INLINE cx cadd(cx p, cx q) { return {p.re + q.re, p.im + q.im}; }
QVN_SIMD_INLINE cx cld(const float* p) { return {simd::ld(p), simd::ld(p + 1)}; }
QVN_SIMD_INLINE void cst(float* p, cx v) { simd::st(p, v.re), simd::st(p + 1, v.im); }

struct bc {
  f32x4 r, i;
};
QVN_SIMD_INLINE bc bcast(cx v) { return {simd::broadcast<f32x4>(v.re), simd::broadcast<f32x4>(v.im)}; }
// prod(x, y) for a broadcast y, and lane by lane.
QVN_SIMD_INLINE f32x4 vprod(f32x4 x, const bc& y) {
  return simd::addsub(simd::mul(y.r, x), simd::mul(y.i, simd::swap_pairs(x)));
}
QVN_SIMD_INLINE f32x4 vprod_l(f32x4 x, f32x4 y) {
  return simd::addsub(simd::mul(simd::dup_re(y), x), simd::mul(simd::dup_im(y), simd::swap_pairs(x)));
}
QVN_SIMD_INLINE f32x4 ld2(const float* p) { return simd::loadu<f32x4>(p); }
QVN_SIMD_INLINE void st2(float* p, f32x4 v) { simd::storeu(p, v); }

// ---- the beta step of the column updates --------------------------------------------------------
QVN_SIMD_INLINE void beta_column(int64_t rows, float* c, const float* beta) {
  const bool zero = beta[0] == 0.0f && beta[1] == 0.0f;
  if (beta[0] == 1.0f && beta[1] == 0.0f) return;
  const bc b = bcast({beta[0], beta[1]});
  auto one2 = [&](float* p) { st2(p, zero ? simd::zero<f32x4>() : vprod(ld2(p), b)); };
  int64_t i = 0;
  for (; i + 8 <= rows; i += 8) one2(c + 2 * i), one2(c + 2 * i + 4), one2(c + 2 * i + 8), one2(c + 2 * i + 12);
  for (; i + 2 <= rows; i += 2) one2(c + 2 * i);
  if (i < rows) cst(c + 2 * i, zero ? cx{0.0f, 0.0f} : prod(cld(c + 2 * i), {beta[0], beta[1]}));
}

// G terms s[0..G-1] at k0.. over the rows of one column: Step rows per
// vector step (2, 4 or 8), then (Step 8 only) two at a time, then singly.
// op(A)(i, k): A(i, k) down column k (At false) or A(k, i) gathered.
template <int G, int Step, bool At>
QVN_SIMD_INLINE void group(const float* a, int64_t ldaf, int64_t k0, int64_t rows, float* c,
                           const bc* s) {
  auto at = [&](int64_t i, int64_t k) { return At ? a + 2 * k + i * ldaf : a + 2 * i + k * ldaf; };
  auto a2 = [&](int64_t i, int64_t k) {
    return At ? simd::load_c2(at(i, k), at(i + 1, k)) : ld2(at(i, k));
  };
  int64_t i = 0;
  for (; i + Step <= rows; i += Step) {
    f32x4 v[Step / 2];
    for (int q = 0; q < Step / 2; ++q) v[q] = ld2(c + 2 * i + 4 * q);
    for (int g = 0; g < G; ++g)
      for (int q = 0; q < Step / 2; ++q) v[q] = simd::add(v[q], vprod(a2(i + 2 * q, k0 + g), s[g]));
    for (int q = 0; q < Step / 2; ++q) st2(c + 2 * i + 4 * q, v[q]);
  }
  if (Step == 8)
    for (; i + 2 <= rows; i += 2) {
      f32x4 v = ld2(c + 2 * i);
      for (int g = 0; g < G; ++g) v = simd::add(v, vprod(a2(i, k0 + g), s[g]));
      st2(c + 2 * i, v);
    }
  for (; i < rows; ++i) {
    f32x4 v = simd::load_c1(c + 2 * i);
    for (int g = 0; g < G; ++g) v = simd::add(v, vprod(simd::load_c1(at(i, k0 + g)), s[g]));
    simd::store_c1(c + 2 * i, v);
  }
}

// Bop: 0 B(k, j); 1 B(j, k); 2 conj(B(j, k)). At: TC (K by 2).
template <bool At, int Bop>
void column_update(int64_t M, int64_t N, int64_t K, const float* alpha, const float* a, int64_t lda,
                   const float* b, int64_t ldb, const float* beta, float* c, int64_t ldc) {
  const cx al = {alpha[0], alpha[1]};
  const int64_t ldaf = 2 * lda;
  auto sk = [&](int64_t k, int64_t j) {
    cx v = Bop == 0 ? cld(b + 2 * (k + j * ldb)) : cld(b + 2 * (j + k * ldb));
    if (Bop == 2) v.im = -v.im;
    return bcast(prod(v, al));
  };
  const int64_t k4 = K > 0 ? K / 4 * 4 : 0;
  for (int64_t j = 0; j < N; ++j) {
    float* cj = c + 2 * j * ldc;
    beta_column(M, cj, beta);
    bc s[8];
    int64_t k = 0;
    if (!At) {
      for (; k + 8 <= k4; k += 8) {
        for (int g = 0; g < 8; ++g) s[g] = sk(k + g, j);
        group<8, 2, false>(a, ldaf, k, M, cj, s);
      }
      if (k + 4 <= k4) {
        for (int g = 0; g < 4; ++g) s[g] = sk(k + g, j);
        group<4, 4, false>(a, ldaf, k, M, cj, s);
        k += 4;
      }
    }
    for (; k + 2 <= K; k += 2) {
      s[0] = sk(k, j), s[1] = sk(k + 1, j);
      group<2, 4, At>(a, ldaf, k, M, cj, s);
    }
    if (k < K) {
      s[0] = sk(k, j);
      group<1, 8, At>(a, ldaf, k, M, cj, s);
    }
  }
}

// ---- dot products ----------------------------------------------------------------------------------
template <bool Aconj, int Bop>
void dot_product(int64_t M, int64_t N, int64_t K, const float* alpha, const float* a, int64_t lda,
                 const float* b, int64_t ldb, const float* beta, float* c, int64_t ldc) {
  const int64_t ldaf = 2 * lda, ldbf = 2 * ldb;
  const cx al = {alpha[0], alpha[1]}, be = {beta[0], beta[1]};
  const bool zero = beta[0] == 0.0f && beta[1] == 0.0f;
  auto a1 = [&](int64_t i, int64_t k) {
    cx v = cld(a + 2 * k + i * ldaf);
    if (Aconj) v.im = -v.im;
    return v;
  };
  auto a2 = [&](int64_t i, int64_t k) {
    const f32x4 v = ld2(a + 2 * k + i * ldaf);
    return Aconj ? simd::flip_im(v) : v;
  };
  auto b1 = [&](int64_t k, int64_t j) {
    cx v = Bop == 0 ? cld(b + 2 * k + j * ldbf) : cld(b + 2 * j + k * ldbf);
    if (Bop == 2) v.im = -v.im;
    return v;
  };
  auto b2 = [&](int64_t k, int64_t j) {
    const f32x4 v = Bop == 0 ? ld2(b + 2 * k + j * ldbf)
                             : simd::load_c2(b + 2 * j + k * ldbf, b + 2 * j + (k + 1) * ldbf);
    return Bop == 2 ? simd::flip_im(v) : v;
  };
  auto fold = [](f32x4 v) {
    alignas(16) float l[4];
    simd::store(l, v);
    return cadd(cx{l[0], l[1]}, cx{l[2], l[3]});
  };
  auto finish = [&](float* cp, cx s) {
    const cx v = prod(s, al);
    cst(cp, zero ? v : cadd(prod(cld(cp), be), v));
  };
  const int64_t k4 = K >= 4 ? K / 4 * 4 : 0, k8 = K >= 8 ? K / 8 * 8 : 0;
  for (int64_t j = 0; j < N; ++j) {
    float* cj = c + 2 * j * ldc;
    int64_t i = 0;
    for (; i + 2 <= M; i += 2) {
      f32x4 s0 = simd::zero<f32x4>(), s1 = simd::zero<f32x4>();
      for (int64_t k = 0; k < k4; k += 2) {
        const f32x4 y = b2(k, j);
        s0 = simd::add(s0, vprod_l(a2(i, k), y));
        s1 = simd::add(s1, vprod_l(a2(i + 1, k), y));
      }
      cx t0 = k4 > 0 ? fold(s0) : cx{0.0f, 0.0f}, t1 = k4 > 0 ? fold(s1) : cx{0.0f, 0.0f};
      for (int64_t k = k4; k < K; ++k) {
        const cx y = b1(k, j);
        t0 = cadd(t0, prod(a1(i, k), y));
        t1 = cadd(t1, prod(a1(i + 1, k), y));
      }
      finish(cj + 2 * i, t0), finish(cj + 2 * i + 2, t1);
    }
    if (i < M) {
      // The last row of an odd M: blocks of 8, folded; the pairs of the
      // rest beside the total in a cleared high half, folded again; an odd
      // last k alone.
      f32x4 s = simd::zero<f32x4>();
      for (int64_t k = 0; k < k8; k += 2) s = simd::add(s, vprod_l(a2(i, k), b2(k, j)));
      cx t = k8 > 0 ? fold(s) : cx{0.0f, 0.0f};
      int64_t k = k8;
      if (K - k8 >= 2) {
        s = simd::lanes4(t.re, t.im, 0.0f, 0.0f);
        for (; k + 2 <= K; k += 2) s = simd::add(s, vprod_l(a2(i, k), b2(k, j)));
        t = fold(s);
      }
      if (k < K) t = cadd(t, prod(a1(i, k), b1(k, j)));
      finish(cj + 2 * i, t);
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

void cgemm_nopack_mc3(QVN_GEMM_PARAMS(float)) {
  using namespace cgemm_nopack_impl;
  // No rows or no columns: nothing of C to write, so nothing is read either.
  if (*n <= 0 || *m <= 0) return;
  // N and T (either case) are themselves; every other letter is C.
  auto op = [](const char* l) { return l3::letter_is_n(l) ? 0 : l3::letter(l) == 'T' ? 1 : 2; };
  paths[op(transa)][op(transb)](*m, *n, *k, alpha, a, *lda, b, *ldb, beta, c, *ldc);
}

QVN_TARGET_NS_END
