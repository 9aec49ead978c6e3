// Reference program of the symmetric rank-2 update: the column pairs, single
// columns, separate diagonal elements and strided columns of the update, each
// element rounded in the form its road gives it.
#pragma once

#include <cmath>
#include <cstdint>

namespace syr2_ref {

enum class form { x_first, y_first, prod_first, a_first };
enum class dform { dbl_alpha, dbl_x, dbl_alpha_prod, dbl_x_prod };
// How a road splits a pair pass or a strided column between vector steps and
// single rows where the two take different forms:
//   same        every row takes the vector form
//   avx2_normal pair: < 8 rows single; < 630 steps of 8 from the first row;
//               else a peel to a 32-byte boundary first. strided: < 8 rows
//               single; else a peel to a 16-byte boundary, then steps of 8
//               (all single when fewer than peel + 8 rows)
//   avx2_cbwr   pair: < 8 rows single, else steps of 8; strided: < 16 rows
//               single, else steps of 16; no peel
enum class grouping { same, avx2_normal, avx2_cbwr };

struct road {
  form pair_vec, pair_single, sep, single, strided_vec, strided_single;
  dform diag;
  grouping group;
};

inline float apply(form f, float a, float x, float y, float t1, float t2) {
  switch (f) {
    case form::x_first:
      return std::fma(y, t2, std::fma(x, t1, a));
    case form::y_first:
      return std::fma(x, t1, std::fma(y, t2, a));
    case form::prod_first: {
      const float p = x * t1, q = y * t2;
      const float s = p + q;
      return a + s;
    }
    case form::a_first: {
      const float p = x * t1, q = y * t2;
      const float s = a + p;
      return s + q;
    }
  }
  return a;
}

inline float apply_diag(dform f, float a, float x, float y, float alpha) {
  switch (f) {
    case dform::dbl_alpha:
      return std::fma(x * y, 2.0f * alpha, a);
    case dform::dbl_x:
      return std::fma(alpha * y, 2.0f * x, a);
    case dform::dbl_alpha_prod: {
      const float p = (2.0f * alpha) * x;
      const float q = p * y;
      return a + q;
    }
    case dform::dbl_x_prod: {
      const float p = (2.0f * x) * y;
      const float q = p * alpha;
      return a + q;
    }
  }
  return a;
}

// The rows [b, e) of a segment of r rows that take the vector form; addr is the
// byte address (in the member's own copy of A) of the element that decides a
// peel.
inline void vector_rows(grouping g, bool pair, int64_t r, uintptr_t addr, int64_t* b, int64_t* e) {
  *b = 0;
  *e = r;
  if (g == grouping::same) return;
  const auto none = [&] { *b = *e = 0; };
  const auto from = [&](int64_t p, int64_t w) {
    *b = p;
    *e = p + (r - p) / w * w;
  };
  if (g == grouping::avx2_cbwr) {
    if (pair)
      r < 8 ? none() : from(0, 8);
    else
      r < 16 ? none() : from(0, 16);
    return;
  }
  if (pair) {
    if (r < 8) return none();
    if (r < 630) return from(0, 8);
    if (addr % 4 != 0) return none();
    return from(static_cast<int64_t>((32 - addr % 32) % 32 / 4), 8);
  }
  if (r < 8 || addr % 4 != 0) return none();
  const int64_t p = static_cast<int64_t>((16 - addr % 16) % 16 / 4);
  if (r < p + 8) return none();
  from(p, 8);
}

inline int64_t pos(int64_t i, int64_t len, int64_t inc) { return (inc < 0 ? (1 - len) * inc : 0) + i * inc; }

// a: the reference copy of A; base: the address of A(0,0) in the member's
// copy (only its alignment is used).
inline void ssyr2(const road& rd, char uplo, int64_t n, float alpha, const float* x, int64_t incx,
                  const float* y, int64_t incy, float* a, int64_t lda, uintptr_t base) {
  if (n <= 0 || alpha == 0.0f) return;
  const bool upper = uplo == 'U' || uplo == 'u';
  auto A = [&](int64_t i, int64_t j) -> float& { return a[i + j * lda]; };
  auto addr = [&](int64_t i, int64_t j) { return base + static_cast<uintptr_t>(4 * (i + j * lda)); };
  auto active = [](float xv, float yv) { return xv != 0.0f || yv != 0.0f; };

  if (incx != 1 || incy != 1) {
    for (int64_t j = 0; j < n; ++j) {
      const float xj = x[pos(j, n, incx)], yj = y[pos(j, n, incy)];
      if (!active(xj, yj)) continue;
      const float t1 = alpha * yj, t2 = alpha * xj;
      const int64_t lo = upper ? 0 : j, hi = upper ? j + 1 : n;
      int64_t b, e;
      vector_rows(rd.group, false, hi - lo, addr(lo, j), &b, &e);
      for (int64_t i = lo; i < hi; ++i) {
        const bool vec = i - lo >= b && i - lo < e;
        A(i, j) = apply(vec ? rd.strided_vec : rd.strided_single, A(i, j), x[pos(i, n, incx)],
                        y[pos(i, n, incy)], t1, t2);
      }
    }
    return;
  }

  auto column = [&](int64_t j, int64_t lo, int64_t hi) {
    const float t1 = alpha * y[j], t2 = alpha * x[j];
    for (int64_t i = lo; i < hi; ++i) A(i, j) = apply(rd.single, A(i, j), x[i], y[i], t1, t2);
  };
  for (int64_t p = 0; p + 1 < n; p += 2) {
    const bool a0 = active(x[p], y[p]), a1 = active(x[p + 1], y[p + 1]);
    if (a0 && a1) {
      const int64_t lo = upper ? 0 : p + 1, hi = upper ? p + 1 : n;
      int64_t b, e;
      vector_rows(rd.group, true, hi - lo, upper ? addr(0, p) : addr(p + 1, p + 1), &b, &e);
      for (int64_t j = p; j <= p + 1; ++j) {
        const float t1 = alpha * y[j], t2 = alpha * x[j];
        for (int64_t i = lo; i < hi; ++i) {
          const bool vec = i - lo >= b && i - lo < e;
          A(i, j) = apply(vec ? rd.pair_vec : rd.pair_single, A(i, j), x[i], y[i], t1, t2);
        }
      }
      const int64_t s = upper ? p + 1 : p;  // the element only one column has
      A(s, s) = apply(rd.sep, A(s, s), x[s], y[s], alpha * y[s], alpha * x[s]);
    } else if (a0) {
      upper ? column(p, 0, p + 1) : column(p, p, n);
    } else if (a1) {
      upper ? column(p + 1, 0, p + 2) : column(p + 1, p + 1, n);
    }
  }
  if (n % 2 == 1 && active(x[n - 1], y[n - 1])) {
    if (upper)
      column(n - 1, 0, n);
    else
      A(n - 1, n - 1) = apply_diag(rd.diag, A(n - 1, n - 1), x[n - 1], y[n - 1], alpha);
  }
}

}  // namespace syr2_ref
