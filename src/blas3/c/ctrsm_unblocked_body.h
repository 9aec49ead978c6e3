// The unblocked CTRSM solver of the def target and the reproducible mode:
// plain column loops for every case, each division a quotient in double
// precision (no reciprocal is ever formed, so subnormal diagonal parts are
// safe). The variants hand it whole problems whose non-unit diagonal holds a
// subnormal part.
//
// The members agree bit for bit except in the dot products of side left
// with op T or C, whose grouping the Sums parameter picks:
//   sums_cbwr  by the term count alone (stages of 8 terms, then of 2);
//   sums_def   the same stages, started on a 16-byte boundary of the column
//              of B, so placement can change the last bits;
//   sums_avx4  four partial sums over blocks of 8 terms (the avx fallback).
#pragma once

#include <cstdint>

#include "blas3/c/ctrsm_arith.h"
#include "runtime/core.h"

QVN_TARGET_NS_BEGIN
namespace ctrsm_body {

enum unblocked_sums { sums_cbwr, sums_def, sums_avx4 };

// t minus the n terms in the avx order: below 8 terms one by one; else four
// partial sums P0 (from t) .. P3 (from +0) take terms 8b + l, then 8b + 4 + l,
// l = 0..3, block by block; t := (P0 + P2) + (P1 + P3); the rest one by one.
template <class Term>
inline ctrsm_ar::cx sub_avx4(int64_t n, ctrsm_ar::cx t, Term term) {
  using namespace ctrsm_ar;
  int64_t i = 0;
  if (n >= 8) {
    cx P[4] = {t, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    for (; i + 8 <= n; i += 8)
      for (int h = 0; h < 8; ++h) P[h % 4] = sub(P[h % 4], term(i + h));
    t = add(add(P[0], P[2]), add(P[1], P[3]));
  }
  for (; i < n; ++i) t = sub(t, term(i));
  return t;
}

template <unblocked_sums Sums>
void unblocked(const char* side, const char* uplo, const char* transa, const char* diag,
               const int64_t* m, const int64_t* n, const float* alpha, const float* a,
               const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace ctrsm_ar;
  const bool left = LSAME(side, "L") != 0;
  const bool trans_t = LSAME(transa, "T") != 0;
  const bool nonunit = LSAME(diag, "N") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool notrans = LSAME(transa, "N") != 0;
  const bool cj = !notrans && !trans_t;
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  if (M <= 0 || N <= 0) return;  // negative extents from a direct caller: nothing to do
  const cx al = ld(alpha);
  if (al.re == 0.0f && al.im == 0.0f) {
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) st(b + 2 * (i + j * lb), cx{0.0f, 0.0f});
    return;
  }
  const bool one = al.re == 1.0f && al.im == 0.0f;
  auto A = [&](int64_t i, int64_t j) { return ld(a + 2 * (i + j * la)); };
  auto opA = [&](int64_t i, int64_t j) { return cj ? conj(A(i, j)) : A(i, j); };
  auto Bp = [&](int64_t i, int64_t j) { return b + 2 * (i + j * lb); };
  auto B = [&](int64_t i, int64_t j) { return ld(Bp(i, j)); };
  auto scale_col = [&](int64_t j) {
    for (int64_t i = 0; i < M; ++i) st(Bp(i, j), mul(al, B(i, j)));
  };

  if (left && notrans) {
    for (int64_t j = 0; j < N; ++j) {
      if (!one) scale_col(j);
      for (int64_t s = 0; s < M; ++s) {
        const int64_t k = upper ? M - 1 - s : s;
        if (nonunit) st(Bp(k, j), quot(B(k, j), A(k, k)));
        const cx x = B(k, j);
        const int64_t i0 = upper ? 0 : k + 1, i1 = upper ? k : M;
        for (int64_t i = i0; i < i1; ++i) st(Bp(i, j), sub(B(i, j), mul(x, A(i, k))));
      }
    }
  } else if (left) {
    const split sp_cbwr = {8, true, false, 0};
    for (int64_t j = 0; j < N; ++j) {
      for (int64_t s = 0; s < M; ++s) {
        const int64_t i = upper ? s : M - 1 - s;
        cx t = mul(al, B(i, j));
        const int64_t k0 = upper ? 0 : i + 1, cnt = upper ? i : M - 1 - i;
        auto term = [&](int64_t q) { return mul(opA(k0 + q, i), B(k0 + q, j)); };
        if (Sums == sums_avx4) {
          t = sub_avx4(cnt, t, term);
        } else {
          split sp = sp_cbwr;
          if (Sums == sums_def) sp = {8, true, true, peel_of(Bp(k0, j))};
          t = dot<true>(cnt, t, sp, term);
        }
        if (nonunit) t = quot(t, opA(i, i));
        st(Bp(i, j), t);
      }
    }
  } else if (notrans) {
    for (int64_t s = 0; s < N; ++s) {
      const int64_t j = upper ? s : N - 1 - s;
      if (!one) scale_col(j);
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : N;
      for (int64_t k = k0; k < k1; ++k) {
        const cx c = A(k, j);
        for (int64_t i = 0; i < M; ++i) st(Bp(i, j), sub(B(i, j), mul(c, B(i, k))));
      }
      if (nonunit) {
        const cx d = A(j, j);
        for (int64_t i = 0; i < M; ++i) st(Bp(i, j), quot(B(i, j), d));
      }
    }
  } else {
    for (int64_t s = 0; s < N; ++s) {
      const int64_t k = upper ? N - 1 - s : s;
      if (nonunit) {
        const cx d = opA(k, k);
        for (int64_t i = 0; i < M; ++i) st(Bp(i, k), quot(B(i, k), d));
      }
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : N;
      for (int64_t j = j0; j < j1; ++j) {
        const cx c = opA(j, k);
        for (int64_t i = 0; i < M; ++i) st(Bp(i, j), sub(B(i, j), mul(c, B(i, k))));
      }
      if (!one) scale_col(k);
    }
  }
}

}  // namespace ctrsm_body
QVN_TARGET_NS_END
