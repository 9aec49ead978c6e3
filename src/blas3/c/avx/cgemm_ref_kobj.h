// Scalar reference programs of the single-complex kernels of the avx and
// mc3 targets and of the SSE4.1 mc row: the unpacked kernels and the
// micro-kernels behind the kernel objects. Each function performs, element
// by element, the sequence of roundings its kernel family fixes; the
// vector members must agree with them bit for bit. Baseline code (namespace
// qvn::cref) for the tests.
//
// Every `+`, `-` and `*` rounds on its own (-ffp-contract=off): no product
// is fused anywhere in these families. Complex data are interleaved floats,
// real part first; dimensions and leading dimensions count complex elements.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas3/framework/complex_ref.h"

namespace qvn {
namespace cref {

using cplx = cxref::cx<float>;

inline cplx cload(const float* p) { return cxref::load(p); }
using cxref::add;
using cxref::conj;
using cxref::store;

// ---- complex product forms ----------------------------------------------------------------------
// Both families round alike (cxref::form::sep and sep_im_first: four
// rounded products, one rounded subtraction and one rounded addition); they
// differ only in which product of the imaginary part is the first operand
// of its addition, which decides which NaN survives when both are NaN. The
// mc3 members put p.re q.im first, the avx members p.im q.re.
using prod_re_first = cxref::prod<cxref::form::sep, float>;
using prod_im_first = cxref::prod<cxref::form::sep_im_first, float>;

// ---- beta classes and letters ---------------------------------------------------------------------
inline bool beta_is_zero(const float* b) { return cxref::is_zero(b); }
inline bool beta_is_one(const float* b) { return cxref::is_one(b); }
enum opk { op_n, op_t, op_c };
inline opk op_of(char l) {
  l = static_cast<char>(l & ~0x20);
  return l == 'N' ? op_n : l == 'T' ? op_t : op_c;
}
// op(X)(r, q) of a column-major X of leading dimension ld.
inline cplx op_elem(opk o, const float* x, int64_t ld, int64_t r, int64_t q) {
  if (o == op_n) return cload(x + 2 * (r + q * ld));
  const cplx v = cload(x + 2 * (q + r * ld));
  return o == op_c ? conj(v) : v;
}

// ---- unpacked kernels ----------------------------------------------------------------------------
// Column-update form (both targets): c := beta step of C(i, j) (zero,
// unchanged, or C*beta), then c := c + op(A)(i, k)*x(k) for k = 0 .. K-1,
// with x(k) rounded first: alpha*op(B)(k, j) (alpha_first, avx) or
// op(B)(k, j)*alpha (mc3).
template <class Prod>
cplx column_update(int64_t K, cplx c0, const float* alpha, bool alpha_first, const float* beta,
                   opk oa, opk ob,
                   const float* A, int64_t lda, const float* B, int64_t ldb, int64_t i,
                   int64_t j) {
  cplx c = c0;
  if (beta_is_zero(beta)) c = {0.0f, 0.0f};
  else if (!beta_is_one(beta)) c = Prod::mul(c0, cload(beta));
  for (int64_t k = 0; k < K; ++k) {
    const cplx bk = op_elem(ob, B, ldb, k, j);
    const cplx x = alpha_first ? Prod::mul(cload(alpha), bk) : Prod::mul(bk, cload(alpha));
    c = add(c, Prod::mul(op_elem(oa, A, lda, i, k), x));
  }
  return c;
}

// Dot-product form of the avx unpacked kernel: four lane sums E(l) over the
// k < 8*floor(K/8) with k mod 4 = l, folded (E0 + E2) + (E1 + E3) (0 when
// K < 8), then the remaining terms one at a time; R = alpha*S and
// C := beta*C + R, or R when beta is zero (beta one is multiplied too).
template <class Prod, class T>
cplx dot_avx(int64_t K, T t) {
  const int64_t kv = K >= 8 ? K / 8 * 8 : 0;
  cplx e[4] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
  for (int64_t k = 0; k < kv; ++k) e[k % 4] = add(e[k % 4], t(k));
  cplx s = kv > 0 ? add(add(e[0], e[2]), add(e[1], e[3])) : cplx{0.0f, 0.0f};
  for (int64_t k = kv; k < K; ++k) s = add(s, t(k));
  return s;
}

// Dot-product forms of the mc3 unpacked kernel, by the row's place.
// Rows in pairs: even k to the low sum, odd k to the high sum over
// k < 4*floor(K/4), low + high, then the rest one at a time.
template <class T>
cplx dot_mc3_pair(int64_t K, T t) {
  const int64_t kv = K >= 4 ? K / 4 * 4 : 0;
  cplx lo = {0.0f, 0.0f}, hi = {0.0f, 0.0f};
  for (int64_t k = 0; k < kv; k += 2) lo = add(lo, t(k)), hi = add(hi, t(k + 1));
  cplx s = kv > 0 ? add(lo, hi) : cplx{0.0f, 0.0f};
  for (int64_t k = kv; k < K; ++k) s = add(s, t(k));
  return s;
}
// The last row of an odd M: blocks of eight (even k low, odd k high),
// folded; then the pairs of the remainder into a cleared high sum beside
// the total, folded again; then an odd last k.
template <class T>
cplx dot_mc3_last(int64_t K, T t) {
  const int64_t k8 = K >= 8 ? K / 8 * 8 : 0;
  cplx lo = {0.0f, 0.0f}, hi = {0.0f, 0.0f};
  for (int64_t k = 0; k < k8; k += 2) lo = add(lo, t(k)), hi = add(hi, t(k + 1));
  cplx s = k8 > 0 ? add(lo, hi) : cplx{0.0f, 0.0f};
  const int64_t r = K - k8;
  if (r >= 2) {
    lo = s, hi = {0.0f, 0.0f};
    for (int64_t k = k8; k + 2 <= K; k += 2) lo = add(lo, t(k)), hi = add(hi, t(k + 1));
    s = add(lo, hi);
  }
  if (r > 0 && (r & 1)) s = add(s, t(K - 1));
  return s;
}

// The whole unpacked kernel of a target. Mc3 selects the mc3 dot forms and
// the re-first product; avx the avx dot form and the im-first product.
template <bool Mc3>
void nopack_ref(const char* transa, const char* transb, int64_t M, int64_t N, int64_t K,
                const float* alpha, const float* A, int64_t lda, const float* B, int64_t ldb,
                const float* beta, float* C, int64_t ldc) {
  using Prod = typename std::conditional<Mc3, prod_re_first, prod_im_first>::type;
  const opk oa = op_of(*transa), ob = op_of(*transb);
  if (N <= 0) return;
  const bool column = oa == op_n || (oa == op_t && ob == op_c);
  for (int64_t j = 0; j < N; ++j)
    for (int64_t i = 0; i < M; ++i) {
      float* cp = C + 2 * (i + j * ldc);
      if (column) {
        store(cp, column_update<Prod>(K, cload(cp), alpha, !Mc3, beta, oa, ob, A, lda, B, ldb, i, j));
        continue;
      }
      auto t = [&](int64_t k) {
        return Prod::mul(op_elem(oa, A, lda, i, k), op_elem(ob, B, ldb, k, j));
      };
      cplx s;
      if (!Mc3) s = dot_avx<Prod>(K, t);
      else if ((M & 1) && i == M - 1) s = dot_mc3_last(K, t);
      else s = dot_mc3_pair(K, t);
      const cplx r = Prod::mul(s, cload(alpha));
      store(cp, beta_is_zero(beta) ? r : add(Prod::mul(cload(cp), cload(beta)), r));
    }
}

// ---- micro-kernels over packed panels --------------------------------------------------------------
// The packed values are given as plain accessors: a(i, p) the element of
// packed A of row i at step p, b(p, j) that of packed B; D is the depth.

// Four sums joined once (every main kernel): S_rr - S_ii, S_ir + S_ri
// (ri_first, the SSE4.1 mc row: S_ri + S_ir); cxref::four_sums.
template <bool RiFirst, class FA, class FB>
cplx sums_joined_as(int64_t D, FA a, FB b) {
  cxref::four_sums<float, RiFirst> s;
  for (int64_t p = 0; p < D; ++p) s.step(a(p), b(p));
  return s.join();
}
template <class FA, class FB>
cplx sums_joined(int64_t D, FA a, FB b, bool ri_first) {
  return ri_first ? sums_joined_as<true>(D, a, b) : sums_joined_as<false>(D, a, b);
}

// One step in chain form: re := (re + ar*br) - ai*bi, im := (im + ar*bi) + ai*br.
inline cplx chain_step(cplx s, cplx x, cplx y) { return cxref::chain_re_first<float>::step(s, x, y); }
// One step in contribution form: s + (ar*br - ai*bi, ar*bi + ai*br).
inline cplx contrib_step(cplx s, cplx x, cplx y) {
  return cxref::contrib<cxref::form::sep, float>::step(s, x, y);
}

// The avx tail rows: eight partial sums (step p into p mod 8) over the
// first D - D mod 8 steps, joined ((p0+p4)+(p2+p6))+((p1+p5)+(p3+p7)),
// then the other steps one at a time; the steps in chain form for the
// column of a one-column leftover group, in contribution form otherwise.
template <class FA, class FB>
cplx tail_avx(int64_t D, FA a, FB b, bool chain) {
  auto step = [&](cplx s, int64_t p) { return chain ? chain_step(s, a(p), b(p)) : contrib_step(s, a(p), b(p)); };
  const int64_t kv = D >= 8 ? D / 8 * 8 : 0;
  cplx s = {0.0f, 0.0f};
  if (kv > 0) {
    cplx q[8];
    for (int l = 0; l < 8; ++l) q[l] = {0.0f, 0.0f};
    for (int64_t p = 0; p < kv; ++p) q[p % 8] = step(q[p % 8], p);
    s = add(add(add(q[0], q[4]), add(q[2], q[6])), add(add(q[1], q[5]), add(q[3], q[7])));
  }
  for (int64_t p = kv; p < D; ++p) s = step(s, p);
  return s;
}

// The edge rows of mc3 and of the SSE4.1 mc row: chain form from +0 in
// increasing p; with `lanes4` (mc3, the columns of a narrow last panel)
// four chains over p mod 4 up to D - D mod 4, joined (l0 + l2) + (l1 + l3),
// then the rest one at a time.
template <class FA, class FB>
cplx tail_chain(int64_t D, FA a, FB b, bool lanes4) {
  cplx s = {0.0f, 0.0f};
  int64_t p = 0;
  if (lanes4) {
    const int64_t kv = D > 0 ? D / 4 * 4 : 0;
    cplx l[4] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    for (; p < kv; ++p) l[p % 4] = chain_step(l[p % 4], a(p), b(p));
    s = add(add(l[0], l[2]), add(l[1], l[3]));
  }
  for (; p < D; ++p) s = chain_step(s, a(p), b(p));
  return s;
}

// A block as a kernel entry leaves it. `ahat`, `bhat`: the logical packed
// values, column-major (m by D with leading dimension m, D by n with
// leading dimension D); C: m by n of leading dimension ldc.
enum class kobj_family { avx, mc3, sse41_mc };
inline void kobj_block_ref(kobj_family f, int64_t m, int64_t n, int64_t D, const float* ahat,
                           const float* bhat, bool beta_zero, float* C, int64_t ldc) {
  const int64_t mr = f == kobj_family::mc3 ? 2 : 4;
  const int64_t mmain = m / mr * mr;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      auto a = [&](int64_t p) { return cload(ahat + 2 * (i + p * m)); };
      auto b = [&](int64_t p) { return cload(bhat + 2 * (p + j * D)); };
      float* cp = C + 2 * (i + j * ldc);
      if (i < mmain) {
        const cplx r = sums_joined(D, a, b, f == kobj_family::sse41_mc);
        if (f == kobj_family::avx) {
          store(cp, beta_zero ? r : add(r, cload(cp)));
        } else {
          // mc3 and mc add into C; a zero beta has had the block zeroed first.
          const cplx old = beta_zero ? cplx{0.0f, 0.0f} : cload(cp);
          store(cp, add(r, old));
        }
        continue;
      }
      cplx r;
      if (f == kobj_family::avx) {
        r = tail_avx(D, a, b, n % 4 == 1 && j == n - 1);
        store(cp, beta_zero ? r : add(r, cload(cp)));
      } else {
        r = tail_chain(D, a, b, f == kobj_family::mc3 && j >= n / 4 * 4);
        store(cp, beta_zero ? r : add(cload(cp), r));
      }
    }
}

}  // namespace cref
}  // namespace qvn
