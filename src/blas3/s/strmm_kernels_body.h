// The STRMM diagonal-block kernels of the def target and the reproducible
// mode, as templates over the road. The side-left kernels work on row pairs
// of B in 2 x 2 steps: each result is a head (the pair's own 2 x 2 diagonal
// sub-block) plus a dot product over the rest of the triangle's row, summed
// in four lanes. On the def road three of them first take the terms up to a
// 16-byte boundary singly, so their sums can follow where the data lie.
// The side-right kernel is elementwise and the same on both roads.
#pragma once

#include <cstdint>

#include "blas3/s/strsm_kernels_body.h"

QVN_STRXM_NS_BEGIN
namespace strmm_body {

// Which reference element the def road's peel follows.
enum class peel_ref { none, row_buffer, b_top, b_below_pair };

// head + sum of a(k)*B(k) over K = [k0, k0 + len) with the four-lane rule;
// p: terms taken singly first (-1: the whole sum singly).
// Contiguous operands: term(e) = c[e] * x[e].
inline float dot4(float head, int64_t len, int64_t p, const float* c, const float* x) {
  auto term = [&](int64_t e) { return c[e] * x[e]; };
  if (len < 4 || p < 0 || len < p + 4) return strsm_body::ascending(head, 0, len, term);
  const float l0 = strsm_body::ascending(head, 0, p, term);
  const int64_t blocks = (len - p) / 4;
  const float v = strsm_body::lane4_dot(l0, c + p, x + p, blocks);
  return strsm_body::ascending(v, p + 4 * blocks, len, term);
}

// Case of a side-left kernel.
enum class lcase { upper_n, lower_n, upper_t, lower_t };

template <lcase C, bool Def>
void left(const char* diag, const int64_t* m_, const int64_t* n_, const float* alpha_,
          const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t m = *m_, n = *n_, la = *lda, lb = *ldb;
  if (n == 0) return;
  const float alpha = *alpha_;
  if (alpha != 1.0f)
    for (int64_t j = 0; j < n; ++j) strsm_body::col_scale(m, b + j * lb, alpha);
  const bool unit = LSAME(diag, "U") != 0;
  constexpr bool top_down = C == lcase::upper_n || C == lcase::lower_t;
  constexpr bool buffered = C == lcase::upper_n || C == lcase::lower_n;
  constexpr int64_t buf_len = C == lcase::upper_n ? 1024 : 128;
  // The row buffers bound the block (1024 rows upper, 130 lower); a larger
  // block (outside the callers' contract) gets them on the heap.
  alignas(16) float row0_stack[buffered ? buf_len : 1];
  alignas(16) float row1_stack[buffered ? buf_len : 1];
  const bool big = buffered && m > buf_len;
  strsm_body::heap_floats heap(big ? 2 * static_cast<size_t>(m) + 8 : 0);
  float* row0 = row0_stack;
  float* row1 = row1_stack;
  if (big) {
    row0 = heap.p;
    // 16-byte aligned like the stack buffer, so the def road's peel holds.
    row1 = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(heap.p + m) + 15) & ~uintptr_t{15});
  }
  auto A = [&](int64_t i, int64_t j) { return a[i + j * la]; };
  auto B = [&](int64_t i, int64_t j) { return b + i + j * lb; };
  auto pair = [&](int64_t r) {
    // K and the coefficient of k for row r (which = 0) or r + 1 (which = 1).
    const int64_t k0 = top_down ? r + 2 : 0;
    const int64_t len = top_down ? m - r - 2 : r;
    if (buffered && len > 0)
      for (int64_t k = k0; k < k0 + len; ++k) {
        row0[k] = A(r, k);
        row1[k] = A(r + 1, k);
      }
    // Row `which` of the pair's coefficients over K, contiguous: the row
    // buffers, or the columns of A in the transposed kernels.
    auto coef = [&](int which) -> const float* {
      if (buffered) return (which ? row1 : row0) + k0;
      return a + k0 + (r + which) * la;
    };
    auto one_column = [&](int64_t c, int64_t p, float out[2]) {
      const float b0 = *B(r, c), b1 = *B(r + 1, c);
      float h0, h1;
      switch (C) {
        case lcase::upper_n:
          h0 = unit ? b0 + A(r, r + 1) * b1 : A(r, r) * b0 + A(r, r + 1) * b1;
          h1 = unit ? b1 : A(r + 1, r + 1) * b1;
          break;
        case lcase::lower_n:
          h0 = unit ? b0 : A(r, r) * b0;
          h1 = unit ? A(r + 1, r) * b0 + b1 : A(r + 1, r) * b0 + A(r + 1, r + 1) * b1;
          break;
        case lcase::upper_t:
          h0 = unit ? b0 : A(r, r) * b0;
          h1 = unit ? A(r, r + 1) * b0 + b1 : A(r + 1, r + 1) * b1 + A(r, r + 1) * b0;
          break;
        default:
          h0 = unit ? b0 + A(r + 1, r) * b1 : A(r, r) * b0 + A(r + 1, r) * b1;
          h1 = unit ? b1 : A(r + 1, r + 1) * b1;
          break;
      }
      const float* bc = B(k0, c);
      out[0] = dot4(h0, len, p, coef(0), bc);
      out[1] = dot4(h1, len, p, coef(1), bc);
    };
    // The def road's peel for a step whose last column is c_ref.
    auto peel = [&](int64_t c_ref) -> int64_t {
      if (!Def) return 0;
      switch (C) {
        case lcase::upper_n: return strsm_body::peel_of(row1 + r + 2);
        case lcase::upper_t: return strsm_body::peel_of(B(0, c_ref));
        case lcase::lower_t: return strsm_body::peel_of(B(r + 2, c_ref));
        default: return 0;
      }
    };
    int64_t j = 0;
    for (; j + 1 < n; j += 2) {
      const int64_t p = peel(j + 1);
      float x0[2], x1[2];
      one_column(j, p, x0);
      one_column(j + 1, p, x1);
      *B(r, j) = x0[0];
      *B(r + 1, j) = x0[1];
      *B(r, j + 1) = x1[0];
      *B(r + 1, j + 1) = x1[1];
    }
    if (j < n) {
      float x0[2];
      one_column(j, peel(n - 1), x0);
      *B(r, j) = x0[0];
      *B(r + 1, j) = x0[1];
    }
  };
  if (top_down) {
    for (int64_t r = 0; r + 1 < m; r += 2) pair(r);
  } else {
    for (int64_t r = m - 2; r >= 0; r -= 2) pair(r);
  }
  if (m & 1) {
    const int64_t l = top_down ? m - 1 : 0;
    if (!unit)
      for (int64_t c = 0; c < n; ++c) *B(l, c) = A(l, l) * *B(l, c);
  }
}

// The side-right kernel, all four cases: whole columns, one rounded product
// and one rounded sum per element and step; no coefficient skipped.
inline void right(const char* side, const char* uplo, const char* transa, const char* diag,
                  const int64_t* m_, const int64_t* n_, const float* alpha_, const float* a,
                  const int64_t* lda, float* b, const int64_t* ldb) {
  (void)LSAME(side, "L");
  const bool nonunit = LSAME(diag, "N") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool notrans = LSAME(transa, "N") != 0;
  const int64_t m = *m_, n = *n_, la = *lda, lb = *ldb;
  const float alpha = *alpha_;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * la]; };
  auto col = [&](int64_t j) { return b + j * lb; };
  auto temp = [&](int64_t j) { return nonunit ? alpha * A(j, j) : alpha; };
  auto scal = [&](float* y, float s) { strsm_body::col_scale(m, y, s); };
  auto axpy = [&](float* y, float c, const float* x) { strsm_body::col_plus(m, y, c, x); };
  if (notrans && upper) {
    for (int64_t j = n - 1; j >= 0; --j) {
      scal(col(j), temp(j));
      for (int64_t k = 0; k < j; ++k) axpy(col(j), alpha * A(k, j), col(k));
    }
  } else if (notrans) {
    for (int64_t j = 0; j < n; ++j) {
      scal(col(j), temp(j));
      for (int64_t k = j + 1; k < n; ++k) axpy(col(j), alpha * A(k, j), col(k));
    }
  } else if (upper) {
    for (int64_t k = 0; k < n; ++k) {
      for (int64_t j = 0; j < k; ++j) axpy(col(j), alpha * A(j, k), col(k));
      if (temp(k) != 1.0f) scal(col(k), temp(k));
    }
  } else {
    for (int64_t k = n - 1; k >= 0; --k) {
      for (int64_t j = k + 1; j < n; ++j) axpy(col(j), alpha * A(j, k), col(k));
      if (temp(k) != 1.0f) scal(col(k), temp(k));
    }
  }
}

}  // namespace strmm_body
QVN_STRXM_NS_END
