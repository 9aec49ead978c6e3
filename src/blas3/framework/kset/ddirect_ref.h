// Reference programs of the DGEMM direct kernels of the avx2 and avx512
// targets, element by element in plain C++, over the precision's real
// type.
//
// Element (i, j) sums op(A)(i, p)*op(B)(p, j) over p in one of three forms:
//   chain:          s := +0; s := fma(a_p, b_p, s) for p = 0, 1, .., k-1
//   parity_fused:   E := O := +0; for p < k - (k mod 2), E := fma(a_p, b_p, E)
//                   for even p and O := fma(a_p, b_p, O) for odd p; s := E + O;
//                   for odd k then s := fma(a_{k-1}, b_{k-1}, s)
//   parity_muladd:  as parity_fused with x := x + (a_p*b_p) in place of each
//                   fused step, the product rounded first
// and is then stored with t := alpha*s:
//   beta zero:  C := t (C not read)
//   beta one:   C := C + t
//   general:    C := fma(C, beta, t) after a fused form, t + C*beta after
//               parity_muladd.
// Which form an element gets is the target's: on avx512 and avx512_tkr
// always the chain; on avx2 it follows the 8 x 6 tile that computes it (see
// ddirect_form_avx2).
#pragma once

#include <cstdint>

#include "simd/reference.h"

namespace qvn {
namespace ref {

enum class ddirect_acc { chain, parity_fused, parity_muladd };
enum class ddirect_beta { zero, one, general };

// The sum of element (i, j): a_p = a[p*as], b_p = b[p*bs].
template <class F>
inline F ddirect_sum(ddirect_acc f, int64_t k, const F* a, int64_t as,
                          const F* b, int64_t bs) {
  if (f == ddirect_acc::chain) {
    F s = 0.0;
    for (int64_t p = 0; p < k; ++p) s = fused(a[p * as], b[p * bs], s);
    return s;
  }
  const bool fuse = f == ddirect_acc::parity_fused;
  F e = 0.0, o = 0.0;
  const int64_t even = k - k % 2;
  for (int64_t p = 0; p < even; ++p) {
    F& x = p % 2 == 0 ? e : o;
    if (fuse) {
      x = fused(a[p * as], b[p * bs], x);
    } else {
      const F prod = a[p * as] * b[p * bs];
      x = x + prod;
    }
  }
  F s = e + o;
  if (k % 2) {
    const int64_t p = k - 1;
    if (fuse) {
      s = fused(a[p * as], b[p * bs], s);
    } else {
      const F prod = a[p * as] * b[p * bs];
      s = s + prod;
    }
  }
  return s;
}

template <class F>
inline F ddirect_store(ddirect_beta bf, ddirect_acc f, F s, F alpha, F beta,
                            F c_old) {
  const F t = alpha * s;
  switch (bf) {
    case ddirect_beta::zero:
      return t;
    case ddirect_beta::one:
      return c_old + t;
    default:
      if (f == ddirect_acc::parity_muladd) {
        const F u = c_old * beta;
        return t + u;
      }
      return fused(c_old, beta, t);
  }
}

// avx2: rows go in 8-row tiles, the last 1 to 7 rows in one tile of 8 rows
// (5 to 7 left) or 4 rows (1 to 4 left); columns in 6-column tiles, then one
// tail of the remaining 1 to 5. An 8-row tile of 4 to 6 columns keeps one
// fused chain, of 3 columns even and odd fused sums, of 1 or 2 columns even
// and odd sums of separately rounded products; a 4-row tile keeps even and
// odd sums at every width, fused from 3 columns up.
inline ddirect_acc ddirect_form_avx2(int64_t m, int64_t n, int64_t i, int64_t j) {
  const int64_t full_rows = m / 8 * 8;
  const bool eight = i < full_rows || m - full_rows >= 5;
  const int64_t full_cols = n / 6 * 6;
  const int64_t w = j < full_cols ? 6 : n - full_cols;
  if (w <= 2) return ddirect_acc::parity_muladd;
  if (!eight || w == 3) return ddirect_acc::parity_fused;
  return ddirect_acc::chain;
}

inline ddirect_acc ddirect_form_avx512(int64_t, int64_t, int64_t, int64_t) {
  return ddirect_acc::chain;
}

// avx512_tkr: one fused chain for every element, as on avx512.
inline ddirect_acc ddirect_form_avx512_tkr(int64_t, int64_t, int64_t, int64_t) {
  return ddirect_acc::chain;
}

// The whole block: C(i, j) for i < m, j < n; op(A)(i, p) = a[i + p*lda]
// (ta false) or a[p + i*lda], op(B)(p, j) = b[p + j*ldb] (tb false) or
// b[j + p*ldb].
template <class F>
inline void ddirect_ref(ddirect_acc (*form)(int64_t, int64_t, int64_t, int64_t), ddirect_beta bf,
                        bool ta, bool tb, int64_t m, int64_t n, int64_t k, F alpha,
                        const F* a, int64_t lda, const F* b, int64_t ldb, F beta,
                        F* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const ddirect_acc f = form(m, n, i, j);
      const F* ai = ta ? a + i * lda : a + i;
      const F* bj = tb ? b + j : b + j * ldb;
      const F s = ddirect_sum(f, k, ai, ta ? 1 : lda, bj, tb ? ldb : 1);
      F& e = c[i + j * ldc];
      e = ddirect_store(bf, f, s, alpha, beta, bf == ddirect_beta::zero ? 0.0 : e);
    }
}

}  // namespace ref
}  // namespace qvn
