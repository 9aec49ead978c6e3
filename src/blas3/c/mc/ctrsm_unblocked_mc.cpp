// The mc CTRSM without a work buffer: every side, triangle, op and
// diagonal, in the column-oriented order of the classic triangular solve.
// alpha multiplies each column unless it is exactly 1 + 0i, except on the
// left side with op T or C, where every element is multiplied as its dot
// product starts. Every quotient is formed in double, element by element,
// with no reciprocal; no update is skipped for a zero multiplier. The dot
// products of the left side with op T or C sum in two lanes once they have
// eight terms past a peeled one (B's column on 8 bytes), so their last bits
// follow the placement of B.
#include <cstdint>

#include "blas3/c/mc/ctrsm_mc.h"
#include "blas3/c/mc/ctrsm_sse3_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

struct cx {
  float re, im;
};
inline cx ld(const float* p) { return {p[0], p[1]}; }
inline void st(float* p, cx v) { p[0] = v.re, p[1] = v.im; }
inline cx mul(cx x, cx y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
inline cx sub(cx x, cx y) { return {x.re - y.re, x.im - y.im}; }
inline cx quot(cx z, cx d) {
  const double zr = z.re, zi = z.im, dr = d.re, di = d.im;
  const double q = dr * dr + di * di;
  return {static_cast<float>((dr * zr + di * zi) / q), static_cast<float>((dr * zi - di * zr) / q)};
}
inline bool same_letter(const char* c, char up) { return *c == up || *c == up + 32; }

// Column passes, two rows per register: y := y - f*x over m rows (f one
// value, x a column), y := y - v*f (v a column of A as stored, conjugated
// when asked), y := y / d.
inline void col_sub_scaled(float* y, const float* x, int64_t m, cx f) {
  ctrsm_sse3::col_update(y, x, m, ctrsm_sse3::make_splat(f.re, f.im));
}
inline void col_sub_by(float* y, const float* v, int64_t m, cx f, bool conj) {
  const ctrsm_sse3::splat s = ctrsm_sse3::make_splat(f.re, f.im);
  const __m128 mask = conj ? _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f) : _mm_setzero_ps();
  int64_t i = 0;
  for (; i + 2 <= m; i += 2) {
    const __m128 a = _mm_xor_ps(ctrsm_sse3::load<2>(v + 2 * i), mask);
    ctrsm_sse3::store<2>(y + 2 * i, ctrsm_sse3::csub(ctrsm_sse3::load<2>(y + 2 * i), s, a));
  }
  if (i < m) {
    const __m128 a = _mm_xor_ps(ctrsm_sse3::load<1>(v + 2 * i), mask);
    ctrsm_sse3::store<1>(y + 2 * i, ctrsm_sse3::csub(ctrsm_sse3::load<1>(y + 2 * i), s, a));
  }
}
inline void col_div(float* y, int64_t m, cx d) {
  const ctrsm_sse3::ddiv q = ctrsm_sse3::make_ddiv(d.re, d.im);
  int64_t i = 0;
  for (; i + 2 <= m; i += 2)
    ctrsm_sse3::store<2>(y + 2 * i, ctrsm_sse3::cdiv<2>(ctrsm_sse3::load<2>(y + 2 * i), q));
  if (i < m) ctrsm_sse3::store<1>(y + 2 * i, ctrsm_sse3::cdiv<1>(ctrsm_sse3::load<1>(y + 2 * i), q));
}

// t minus the L products term(0) .. term(L-1) in the two-lane order.
template <class Term>
cx dot_sub(cx t, int64_t L, const float* first, Term&& term) {
  const uintptr_t ad = reinterpret_cast<uintptr_t>(first);
  const int64_t e = ad % 16 == 8 ? 1 : 0;
  int64_t i = 0;
  if (ad % 8 != 0 || L < 8 + e) {
    for (; i < L; ++i) t = sub(t, term(i));
    return t;
  }
  for (; i < e; ++i) t = sub(t, term(i));
  auto lanes = [&](int64_t count) {
    cx s0 = t, s1 = {0.0f, 0.0f};
    for (int64_t q = 0; q < count; q += 2) {
      s0 = sub(s0, term(i + q));
      s1 = sub(s1, term(i + q + 1));
    }
    i += count;
    t = {s0.re + s1.re, s0.im + s1.im};
  };
  lanes((L - e) / 8 * 8);
  const int64_t r = (L - e) % 8;
  if (r >= 2) lanes(r / 2 * 2);
  if (r % 2) t = sub(t, term(i));
  return t;
}

}  // namespace

void ctrsm_unblocked_right_mc(const char* side, const char* uplo, const char* transa,
                              const char* diag, const int64_t* m, const int64_t* n,
                              const float* alpha, const float* a, const int64_t* lda, float* b,
                              const int64_t* ldb) {
  const int64_t M = *m, N = *n, LDA = *lda, LDB = *ldb;
  if (M <= 0 || N <= 0) return;
  const cx al = {alpha[0], alpha[1]};
  auto B = [b, LDB](int64_t i, int64_t j) { return b + 2 * (i + j * LDB); };
  if (al.re == 0.0f && al.im == 0.0f) {
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) st(B(i, j), {0.0f, 0.0f});
    return;
  }
  const bool left = same_letter(side, 'L'), upper = same_letter(uplo, 'U');
  const bool notrans = same_letter(transa, 'N');
  const bool conj = !notrans && !same_letter(transa, 'T');
  const bool nonunit = same_letter(diag, 'N');
  const bool one = al.re == 1.0f && al.im == 0.0f;
  // Element (i, k) of A as stored, conjugated for op C.
  auto A = [a, LDA, conj](int64_t i, int64_t k) {
    cx v = ld(a + 2 * (i + k * LDA));
    if (conj) v.im = -v.im;
    return v;
  };
  auto scale_col = [&](int64_t j, int64_t rows) {
    if (!one) ctrsm_sse3::col_scale(B(0, j), rows, ctrsm_sse3::make_splat(al.re, al.im));
  };
  if (left) {
    if (notrans) {
      for (int64_t j = 0; j < N; ++j) {
        scale_col(j, M);
        for (int64_t s = 0; s < M; ++s) {
          const int64_t k = upper ? M - 1 - s : s;
          if (nonunit) st(B(k, j), quot(ld(B(k, j)), A(k, k)));
          const cx x = ld(B(k, j));
          const int64_t lo = upper ? 0 : k + 1, hi = upper ? k : M;
          col_sub_by(B(lo, j), a + 2 * (lo + k * LDA), hi - lo, x, conj);
        }
      }
      return;
    }
    for (int64_t j = 0; j < N; ++j)
      for (int64_t s = 0; s < M; ++s) {
        const int64_t i = upper ? s : M - 1 - s;
        const int64_t k0 = upper ? 0 : i + 1, L = upper ? i : M - 1 - i;
        cx t = mul(al, ld(B(i, j)));
        t = dot_sub(t, L, B(k0, j), [&](int64_t q) { return mul(A(k0 + q, i), ld(B(k0 + q, j))); });
        if (nonunit) t = quot(t, A(i, i));
        st(B(i, j), t);
      }
    return;
  }
  if (notrans) {
    for (int64_t s = 0; s < N; ++s) {
      const int64_t j = upper ? s : N - 1 - s;
      scale_col(j, M);
      const int64_t lo = upper ? 0 : j + 1, hi = upper ? j : N;
      for (int64_t k = lo; k < hi; ++k) col_sub_scaled(B(0, j), B(0, k), M, A(k, j));
      if (nonunit) col_div(B(0, j), M, A(j, j));
    }
    return;
  }
  for (int64_t s = 0; s < N; ++s) {
    const int64_t k = upper ? N - 1 - s : s;
    if (nonunit) col_div(B(0, k), M, A(k, k));
    const int64_t lo = upper ? 0 : k + 1, hi = upper ? k : N;
    for (int64_t j = lo; j < hi; ++j) col_sub_scaled(B(0, j), B(0, k), M, A(j, k));
    scale_col(k, M);
  }
}

QVN_TARGET_NS_END
