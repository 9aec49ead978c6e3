// Reference programs of the tridiagonal-reduction kernels: plain scalar code
// that performs each member's sequence of roundings element by element, the
// vector lanes emulated as arrays. Every `+` and `*` rounds on its own; fused
// steps are written fused().
#include <cmath>

#include "blas2/trd/trd.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {

namespace {

bool upper_letter(char c) { return c == 'U' || c == 'u'; }

// ((R0 + R4) + (R2 + R6)) + ((R1 + R5) + (R3 + R7)).
float fold8(const float* r) {
  return ((r[0] + r[4]) + (r[2] + r[6])) + ((r[1] + r[5]) + (r[3] + r[7]));
}
// c_m := R_m + R_(m+8) first; then a: ((c0 + c4) + (c2 + c6)) + ((c1 + c5) + (c3 + c7)),
// b: ((c0 + c6) + (c2 + c4)) + ((c1 + c7) + (c3 + c5)).
float fold16(const float* r, bool b) {
  float c[8];
  for (int m = 0; m < 8; ++m) c[m] = r[m] + r[m + 8];
  if (b) return ((c[0] + c[6]) + (c[2] + c[4])) + ((c[1] + c[7]) + (c[3] + c[5]));
  return ((c[0] + c[4]) + (c[2] + c[6])) + ((c[1] + c[5]) + (c[3] + c[7]));
}

// The dot product of one row range: pi(p) = x[i] * A(i, j) for the row at
// position p (row r0 + p), collected as scheme s prescribes.
// seed (4- and 8-lane schemes): the sum of rows done before the range; lane
// 0 of the first main accumulator starts from it, or, when the range has no
// main step, the later steps do.
float range_sum(trd_sum s, int64_t len, const float* x, const float* acol, float seed = 0.0f) {
  auto prod = [&](int64_t p) { return x[p] * acol[p]; };  // rounded
  auto fmacc = [&](int64_t p, float acc) { return fused(acol[p], x[p], acc); };
  switch (s) {
    case trd_sum::four_lane:
    case trd_sum::eight_lane: {
      const int w = s == trd_sum::four_lane ? 4 : 8;
      float P[8] = {}, Q[8] = {};
      P[0] = seed;
      int64_t p = 0;
      for (; p + 2 * w <= len; p += 2 * w)
        for (int m = 0; m < w; ++m) {
          P[m] = P[m] + prod(p + m);
          Q[m] = Q[m] + prod(p + w + m);
        }
      float R[8];
      for (int m = 0; m < w; ++m) R[m] = P[m] + Q[m];
      float sum = w == 4 ? (R[0] + R[2]) + (R[1] + R[3]) : fold8(R);
      if (len < 2 * w) sum = seed;
      for (; p < len; ++p) sum = sum + prod(p);
      return sum;
    }
    case trd_sum::eight_fused: {
      float P[8] = {}, Q[8] = {};
      P[0] = seed;
      int64_t p = 0;
      for (; p + 16 <= len; p += 16)
        for (int m = 0; m < 8; ++m) {
          P[m] = fmacc(p + m, P[m]);
          Q[m] = fmacc(p + 8 + m, Q[m]);
        }
      float R[8];
      for (int m = 0; m < 8; ++m) R[m] = P[m] + Q[m];
      float sum = len >= 16 ? fold8(R) : seed;
      if (len - p >= 8) {
        float S[8] = {sum, 0, 0, 0, 0, 0, 0, 0};
        for (int m = 0; m < 8; ++m) S[m] = fmacc(p + m, S[m]);
        sum = fold8(S);
        p += 8;
      }
      for (; p < len; ++p) sum = sum + prod(p);
      return sum;
    }
    case trd_sum::tkr16:
    case trd_sum::wide16: {
      float P[16] = {}, Q[16] = {};
      int64_t p = 0;
      for (; p + 32 <= len; p += 32)
        for (int m = 0; m < 16; ++m) {
          P[m] = fmacc(p + m, P[m]);
          Q[m] = fmacc(p + 16 + m, Q[m]);
        }
      float R[16];
      if (s == trd_sum::tkr16) {
        for (int64_t h = 0; p + 16 * h < len; ++h)
          for (int m = 0; m < 16; ++m)
            if (p + 16 * h + m < len) P[m] = fmacc(p + 16 * h + m, P[m]);
        for (int m = 0; m < 16; ++m) R[m] = P[m] + Q[m];
      } else {
        for (int m = 0; m < 16; ++m) R[m] = P[m] + Q[m];
        for (int64_t h = 0; p + 16 * h < len; ++h)
          for (int m = 0; m < 16; ++m)
            if (p + 16 * h + m < len) R[m] = fmacc(p + 16 * h + m, R[m]);
      }
      return fold16(R, s == trd_sum::tkr16);
    }
  }
  return 0.0f;
}

}  // namespace

void ssymv_trd_sweep_ref(trd_sum s, char uplo, int64_t n, int64_t k, float alpha, const float* a,
                         int64_t lda, const float* x, float beta, float* y) {
  if (n < 1 || k < 1) return;
  if (beta == 0.0f) {
    for (int64_t i = 0; i < n; ++i) y[i] = 0.0f;
  } else if (!(beta == 1.0f)) {
    for (int64_t i = 0; i < n; ++i) y[i] = beta * y[i];
  }
  const bool fu = s == trd_sum::eight_fused || s == trd_sum::tkr16 || s == trd_sum::wide16;
  // One update of y[i] with t * A(i, j).
  auto upd = [&](float t, float aij, float yi) { return fu ? fused(t, aij, yi) : yi + t * aij; };
  if (upper_letter(uplo)) {
    for (int64_t j = n - 1; j >= n - k; --j) {
      const float* col = a + j * lda;
      const float t = alpha * x[j];
      for (int64_t i = 0; i < j; ++i) y[i] = upd(t, col[i], y[i]);
      const float sum = range_sum(s, j, x, col);
      if (fu)
        y[j] = fused(t, col[j], fused(sum, alpha, y[j]));
      else
        y[j] = (t * col[j]) + ((alpha * sum) + y[j]);
    }
  } else {
    for (int64_t j = 0; j < k; ++j) {
      const float* col = a + j * lda;
      const float t = alpha * x[j];
      y[j] = fu ? fused(t, col[j], y[j]) : (t * col[j]) + y[j];
      for (int64_t i = j + 1; i < n; ++i) y[i] = upd(t, col[i], y[i]);
      const float sum = range_sum(s, n - 1 - j, x + j + 1, col + j + 1);
      y[j] = fu ? fused(sum, alpha, y[j]) : (alpha * sum) + y[j];
    }
  }
}

void ssymv_trd_fourcol_ref(trd_sum sch, int cls, char uplo, int64_t n, int64_t k, float alpha,
                           const float* a, int64_t lda, const float* x, float beta, float* y) {
  if (n < 1 || k < 1) return;
  if (beta == 0.0f) {
    for (int64_t i = 0; i < n; ++i) y[i] = 0.0f;
  } else if (!(beta == 1.0f)) {
    for (int64_t i = 0; i < n; ++i) y[i] = beta * y[i];
  }
  const bool fu = sch == trd_sum::eight_fused;
  const int w = sch == trd_sum::four_lane ? 4 : 8;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  // Rows before the range's first row on a 16-byte boundary (row i lies on
  // one when i = cls mod 4), aligned classes only.
  auto peel = [&](int64_t r0, int64_t len) -> int64_t {
    if (cls < 0) return 0;
    const int64_t h = (((cls - r0) % 4) + 4) % 4;
    return h < len ? h : len;
  };
  auto fold = [&](const float* r) { return w == 4 ? (r[0] + r[2]) + (r[1] + r[3]) : fold8(r); };
  auto add_term = [&](float yv, float t, float e) { return fu ? fused(t, e, yv) : yv + t * e; };
  // A product of a row done alone joining a sum (the first peeled row's
  // product starts the fused member's sum).
  auto join = [&](float sum, float e, float xi, bool first) {
    if (fu) return first ? xi * e : fused(e, xi, sum);
    return sum + xi * e;
  };
  // Rows r0 .. r0 + len - 1 of the block of columns c0 .. c0 + 3.
  auto block = [&](int64_t r0, int64_t len, int64_t c0, const float* t, float* s) {
    const int64_t h = peel(r0, len);
    float part[4] = {0, 0, 0, 0};
    auto row = [&](int64_t i, bool first, float* sums) {
      for (int p = 0; p < 4; ++p) y[i] = add_term(y[i], t[p], A(i, c0 + p));
      for (int p = 0; p < 4; ++p) sums[p] = join(sums[p], A(i, c0 + p), x[i], first);
    };
    int64_t i = r0;
    for (; i < r0 + h; ++i) row(i, i == r0, part);
    float acc[4][8] = {};
    for (int p = 0; p < 4; ++p) acc[p][0] = part[p];
    for (; i + w <= r0 + len; i += w)
      for (int m = 0; m < w; ++m) {
        for (int p = 0; p < 4; ++p) y[i + m] = add_term(y[i + m], t[p], A(i + m, c0 + p));
        for (int p = 0; p < 4; ++p) {
          const float e = A(i + m, c0 + p);
          acc[p][m] = fu ? fused(e, x[i + m], acc[p][m]) : acc[p][m] + x[i + m] * e;
        }
      }
    for (int p = 0; p < 4; ++p) s[p] = fold(acc[p]);
    for (; i < r0 + len; ++i) row(i, false, s);
  };
  // Rows r0 .. r0 + len - 1 of a single column j.
  auto single = [&](int64_t r0, int64_t len, int64_t j, float t) {
    const int64_t h = peel(r0, len);
    float part = 0.0f;
    for (int64_t i = r0; i < r0 + h; ++i) {
      y[i] = add_term(y[i], t, A(i, j));
      part = join(part, A(i, j), x[i], i == r0);
    }
    for (int64_t i = r0 + h; i < r0 + len; ++i) y[i] = add_term(y[i], t, A(i, j));
    return range_sum(sch, len - h, x + r0 + h, a + j * lda + r0 + h, part);
  };
  const int64_t nb = k / 4;
  if (upper_letter(uplo)) {
    for (int64_t b = 0; b < nb; ++b) {
      const int64_t c0 = n - 4 * b - 4;
      float t[4], s[4];
      for (int p = 0; p < 4; ++p) t[p] = alpha * x[c0 + p];
      block(0, c0, c0, t, s);
      for (int r = 0; r < 4; ++r) {
        float v = y[c0 + r];
        for (int p = 0; p < 4; ++p)
          v = add_term(v, t[p], r < p ? A(c0 + r, c0 + p) : A(c0 + p, c0 + r));
        y[c0 + r] = fu ? fused(s[r], alpha, v) : (alpha * s[r]) + v;
      }
    }
    for (int64_t j = n - 4 * nb - 1; j >= n - k; --j) {
      const float t = alpha * x[j];
      const float s = single(0, j, j, t);
      y[j] = fu ? fused(t, A(j, j), fused(s, alpha, y[j])) : (t * A(j, j)) + ((alpha * s) + y[j]);
    }
  } else {
    for (int64_t b = 0; b < nb; ++b) {
      const int64_t c0 = 4 * b;
      float t[4], s[4];
      for (int p = 0; p < 4; ++p) t[p] = alpha * x[c0 + p];
      for (int r = 0; r < 4; ++r)
        for (int p = 0; p < 4; ++p)
          y[c0 + r] = add_term(y[c0 + r], t[p], r > p ? A(c0 + r, c0 + p) : A(c0 + p, c0 + r));
      block(c0 + 4, n - c0 - 4, c0, t, s);
      for (int r = 0; r < 4; ++r)
        y[c0 + r] = fu ? fused(s[r], alpha, y[c0 + r]) : (alpha * s[r]) + y[c0 + r];
    }
    for (int64_t j = 4 * nb; j < k; ++j) {
      const float t = alpha * x[j];
      y[j] = fu ? fused(t, A(j, j), y[j]) : (t * A(j, j)) + y[j];
      const float s = single(j + 1, n - 1 - j, j, t);
      y[j] = fu ? fused(s, alpha, y[j]) : (alpha * s) + y[j];
    }
  }
}

void ssyr2_trd_xfirst_ref(bool fu, char uplo, int64_t m, int64_t n, float alpha, const float* x,
                          const float* y, float* a, int64_t lda) {
  if (m < 1 || n < 1) return;
  const bool up = upper_letter(uplo);
  for (int64_t c = 0; c < n; ++c) {
    const int64_t j = up ? m - 1 - c : c;  // 0-based column
    if (j < 0 || j >= m) continue;
    const float t1 = alpha * y[j], t2 = alpha * x[j];
    const int64_t lo = up ? 0 : j, hi = up ? j : m - 1;
    float* col = a + j * lda;
    for (int64_t i = lo; i <= hi; ++i) {
      if (fu) {
        col[i] = fused(t2, y[i], fused(x[i], t1, col[i]));
      } else {
        const float s = col[i] + x[i] * t1;
        col[i] = s + y[i] * t2;
      }
    }
  }
}

namespace {

enum class grp { x_first, y_first, products_first };

float update(grp g, bool fu, float a, float x, float y, float t1, float t2) {
  switch (g) {
    case grp::x_first:
      if (fu) return fused(t2, y, fused(x, t1, a));
      return (a + x * t1) + y * t2;
    case grp::y_first:
      if (fu) return fused(t1, x, fused(y, t2, a));
      return (a + y * t2) + x * t1;
    case grp::products_first:
      return (x * t1 + y * t2) + a;
  }
  return a;
}

}  // namespace

void ssyr2_trd_pairs_ref(bool fu, int width, int cls, char uplo, int64_t m, int64_t n, float alpha,
                         const float* x, const float* y, float* a, int64_t lda) {
  if (m < 1 || n < 1) return;
  const bool up = upper_letter(uplo), aligned = cls >= 0;
  // Groupings of the pieces.
  const grp single_rows = fu ? grp::x_first : grp::products_first;
  const grp block_rows = aligned && up ? (fu ? grp::y_first : grp::products_first) : grp::x_first;
  const grp diag =
      up ? (aligned ? grp::x_first : grp::y_first) : (fu ? grp::y_first : grp::products_first);
  auto t1 = [&](int64_t j) { return alpha * y[j]; };
  auto t2 = [&](int64_t j) { return alpha * x[j]; };
  auto one = [&](grp g, int64_t i, int64_t j) {
    float& e = a[i + j * lda];
    e = update(g, fu, e, x[i], y[i], t1(j), t2(j));
  };
  // Rows r0 .. r0 + len - 1 of columns j0 and j1: the head (rows before the
  // first row on a 16-byte boundary, aligned classes only), whole vector
  // blocks, then single rows.
  auto pair = [&](int64_t r0, int64_t len, int64_t j0, int64_t j1) {
    int64_t h = aligned ? (((cls - r0) % 4) + 4) % 4 : 0;
    if (h > len) h = len;
    const int64_t blocks_end = h + (len - h) / width * width;
    for (int64_t p = 0; p < len; ++p) {
      const grp g = p >= h && p < blocks_end ? block_rows : single_rows;
      one(g, r0 + p, j0), one(g, r0 + p, j1);
    }
  };
  auto odd = [&](int64_t j, int64_t r0, int64_t r1) {
    for (int64_t i = r0; i <= r1; ++i) one(grp::x_first, i, j);
  };
  const int64_t pairs = n / 2;
  if (up) {
    for (int64_t t = 0; t < pairs; ++t) {
      const int64_t c = m - 1 - 2 * t;  // the right column; c - 1 the left one
      pair(0, c, c, c - 1);
      one(diag, c, c);
    }
    if (n % 2) {
      const int64_t f = m - 2 * pairs - 1;
      if (f >= 0) odd(f, 0, f);
    }
  } else {
    for (int64_t t = 0; t < pairs; ++t) {
      const int64_t j = 2 * t;  // the left column; j + 1 the right one
      one(diag, j, j);
      pair(j + 1, m - 1 - j, j, j + 1);
    }
    if (n % 2 && n - 1 < m) odd(n - 1, n - 1, m - 1);
  }
}

}  // namespace ref
}  // namespace qvn
