// The unfused W-lane SGEMV design of the baseline targets (def, mc, mc3,
// avx) and of the reproducible mode. Every product is rounded before it is
// added. The members differ by
//   V     the vector (f32x4: W = 4, f32x8: W = 8),
//   Peel  whether vector steps start at the next 4W-byte boundary of a
//         reference address (def, mc, mc3, avx) or always at the first row
//         (the reproducible members, whose result must not depend on where
//         the data lie),
//   Form  how strided vectors are walked: in place by scalar loops with
//         element-wise gathers of x (def, mc, cbwr), or with a strided y
//         staged through a 512-element stack array (mc3, avx and their
//         reproducible paths).
// Non-transposed, every y(i) receives the plain column-order chain
// y := y + t(j)*A(i, j), t(j) = alpha*x(j), except the peel rows of a
// group of eight columns, which take two half chains H + L. Transposed, each
// column's dot product is seeded with x(0)*A(0, j), its vector part spreads
// the rows over W or 2W lanes that are folded by halving, and the rows the
// vector part leaves are added one at a time.
#pragma once

#include <cstdint>

#include "blas2/gemv/sgemv_common.h"

QVN_TARGET_NS_BEGIN
namespace sgv {

enum class strided_form { in_place, stage_y };

template <class V, bool Peel, strided_form Form>
struct unfused {
  static constexpr int W = V::lanes;
  static constexpr uintptr_t B = 4 * W;  // the peel boundary in bytes

  // Whether a sweep of `rows` rows in steps of `step` has a vector part, and
  // how many single rows precede it.
  static bool vector_part(const void* ref, int64_t rows, int64_t step, int64_t* peel) {
    *peel = 0;
    if constexpr (Peel) {
      const uintptr_t r = reinterpret_cast<uintptr_t>(ref);
      if (r % 4 != 0) return false;
      *peel = static_cast<int64_t>((B - r % B) % B) / 4;
    }
    return rows >= step && rows >= *peel + step;
  }

  // ---- non-transposed ----

  template <int G>
  static void row_chain(float* y, int64_t i, const float* a, int64_t lda, const float* t) {
    float v = y[i];
    for (int k = 0; k < G; ++k) v = v + t[k] * a[k * lda + i];
    y[i] = v;
  }

  // One sweep of a column group over `rows` contiguous elements of y.
  // hl: the peel rows of this sweep take H + L (groups of eight, direct).
  template <int G>
  static void sweep(float* y, int64_t rows, const float* a, int64_t lda, const float* t,
                    int64_t step, bool peel_here) {
    int64_t p = 0;
    bool vec;
    if (peel_here)
      vec = vector_part(y, rows, step, &p);
    else
      vec = rows >= step;
    int64_t i = 0;
    if (!vec) {
      for (; i < rows; ++i) row_chain<G>(y, i, a, lda, t);
      return;
    }
    for (; i < p; ++i) {
      if constexpr (G == 8) {
        float l = y[i];
        for (int k = 0; k < 4; ++k) l = l + t[k] * a[k * lda + i];
        float h = t[4] * a[4 * lda + i];
        for (int k = 5; k < 8; ++k) h = h + t[k] * a[k * lda + i];
        y[i] = h + l;
      } else {
        row_chain<G>(y, i, a, lda, t);
      }
    }
    V tv[G];
    for (int k = 0; k < G; ++k) tv[k] = simd::broadcast<V>(t[k]);
    for (; i + W <= rows; i += W) {
      V acc = simd::loadu<V>(y + i);
      for (int k = 0; k < G; ++k)
        acc = simd::add(acc, simd::mul(tv[k], simd::loadu<V>(a + k * lda + i)));
      simd::storeu(y + i, acc);
    }
    for (; i < rows; ++i) row_chain<G>(y, i, a, lda, t);
  }

  template <int G>
  static void n_group(const call& c, float* y, int64_t rows, int64_t row0, int64_t j, int64_t step,
                      bool peel_here) {
    float t[G];
    for (int k = 0; k < G; ++k) t[k] = c.alpha * c.xs[(j + k) * c.incx];
    sweep<G>(y, rows, c.a + row0 + j * c.lda, c.lda, t, step, peel_here);
  }

  // The column groups over contiguous y (the caller's or the staged block):
  // 8, 4, 2, 1 when `eights`, else 4s and single columns.
  static void n_groups(const call& c, float* y, int64_t rows, int64_t row0, bool eights,
                       bool peel_here) {
    const int64_t n = c.n;
    int64_t j = 0;
    if (eights) {
      for (; j + 8 <= n; j += 8) n_group<8>(c, y, rows, row0, j, W, peel_here);
      if (n - j >= 4) n_group<4>(c, y, rows, row0, j, 2 * W, peel_here), j += 4;
      if (n - j >= 2) n_group<2>(c, y, rows, row0, j, 2 * W, peel_here), j += 2;
      if (n - j >= 1) n_group<1>(c, y, rows, row0, j, 2 * W, peel_here);
    } else {
      for (; j + 4 <= n; j += 4) n_group<4>(c, y, rows, row0, j, 2 * W, false);
      for (; j < n; ++j) n_group<1>(c, y, rows, row0, j, 2 * W, false);
    }
  }

  // Strided y updated in place, groups of four then single columns. Also the
  // road of incy = 0, where staging copies of the one element would drop all
  // updates but the last.
  static void n_in_place(const call& c) {
    const int64_t n = c.n, m = c.m, lda = c.lda, iy = c.incy;
    float* ys = c.ys;
    int64_t j = 0;
    for (; j + 4 <= n; j += 4) {
      float t[4];
      for (int k = 0; k < 4; ++k) t[k] = c.alpha * c.xs[(j + k) * c.incx];
      const float* a = c.a + j * lda;
      for (int64_t i = 0; i < m; ++i) {
        float v = ys[i * iy];
        for (int k = 0; k < 4; ++k) v = v + t[k] * a[k * lda + i];
        ys[i * iy] = v;
      }
    }
    for (; j < n; ++j) {
      const float t = c.alpha * c.xs[j * c.incx];
      const float* a = c.a + j * lda;
      for (int64_t i = 0; i < m; ++i) ys[i * iy] = ys[i * iy] + t * a[i];
    }
  }

  static void n_form(const call& c) {
    const bool direct = c.incy == 1 && (Form == strided_form::stage_y || c.incx == 1);
    if (direct) return n_groups(c, c.y, c.m, 0, true, Peel);
    if (Form == strided_form::in_place || c.incy == 0) return n_in_place(c);
    // A strided y in blocks of 512 rows through an aligned stack array; every
    // column group passes over one block before the next is gathered.
    gemv_stage_y(c.m, c.y, c.incy, [&c](int64_t row0, int64_t rows, float* yb) {
      n_groups(c, yb, rows, row0, c.incx == 1, false);
    });
  }

  // ---- transposed ----

  static V x_step(const call& c, int64_t i) {
    if (c.incx == 1) return simd::loadu<V>(c.xs + i);
    return simd::load_strided<V>(c.xs + i * c.incx, c.incx, W);
  }

  // G columns j..j+G-1 sharing one pass over x, vector steps of Steps*W rows.
  // FirstDual: the first column sums in 2W lanes (two W-lane sets, the first
  // taking the first W rows of each step); the others in W lanes.
  template <int G, int Steps, bool FirstDual>
  static void t_cols(const call& c, int64_t j, const void* ref) {
    const int64_t m = c.m, inc = c.incx;
    const float* xs = c.xs;
    const float* col[G];
    float s[G];
    for (int k = 0; k < G; ++k) {
      col[k] = c.a + (j + k) * c.lda;
      s[k] = xs[0] * col[k][0];
    }
    int64_t i = 1;
    int64_t p = 0;
    constexpr int64_t S = Steps * W;
    if (m > 1 && vector_part(ref, m - 1, S, &p)) {
      for (; i <= p; ++i)
        for (int k = 0; k < G; ++k) s[k] = s[k] + xs[i * inc] * col[k][i];
      V acc[G];
      V acc2 = simd::zero<V>();
      for (int k = 0; k < G; ++k) acc[k] = simd::load_partial<V>(&s[k], 1);
      const int64_t last = p + S * ((m - 1 - p) / S);
      for (; i <= last; i += S) {
        const V x0 = x_step(c, i);
        if constexpr (Steps == 1) {
          for (int k = 0; k < G; ++k)
            acc[k] = simd::add(acc[k], simd::mul(x0, simd::loadu<V>(col[k] + i)));
        } else {
          const V x1 = x_step(c, i + W);
          for (int k = 0; k < G; ++k) {
            const V lo = simd::mul(x0, simd::loadu<V>(col[k] + i));
            const V hi = simd::mul(x1, simd::loadu<V>(col[k] + i + W));
            if (k == 0 && FirstDual) {
              acc[0] = simd::add(acc[0], lo);
              acc2 = simd::add(acc2, hi);
            } else {
              acc[k] = simd::add(simd::add(acc[k], lo), hi);
            }
          }
        }
      }
      if constexpr (FirstDual) acc[0] = simd::add(acc[0], acc2);
      for (int k = 0; k < G; ++k) s[k] = simd::hsum<simd::hs_halves>(acc[k]);
    }
    for (; i < m; ++i)
      for (int k = 0; k < G; ++k) s[k] = s[k] + xs[i * inc] * col[k][i];
    for (int k = 0; k < G; ++k) {
      float* yj = c.ys + (j + k) * c.incy;
      *yj = *yj + c.alpha * s[k];
    }
  }

  static void t_form(const call& c) {
    const int64_t n = c.n, lda = c.lda;
    const bool unit = c.incx == 1 && c.incy == 1;
    int64_t j = 0;
    for (; j + 4 <= n; j += 4) t_cols<4, 1, false>(c, j, c.a + 1 + (j + 3) * lda);
    // The columns after the last group of four.
    if (Form == strided_form::in_place && !unit) {
      for (; j < n; ++j) {
        float* yj = c.ys + j * c.incy;
        *yj = *yj + c.alpha * dot8_tail_back<false, simd::hs_seq>(c.m, c.a + j * lda, c.xs, c.incx);
      }
      return;
    }
    const bool pairs = Form == strided_form::stage_y ? c.incy == 1 : unit;
    if (pairs && n - j >= 2) {
      t_cols<2, 2, true>(
          c, j, c.incx == 1 ? static_cast<const void*>(c.xs + 1) : c.a + 1 + (j + 1) * lda);
      j += 2;
    }
    for (; j < n; ++j)
      t_cols<1, 2, true>(c, j,
                         c.incx == 1 ? static_cast<const void*>(c.xs + 1) : c.a + 1 + j * lda);
  }

  static void product(const call& c) {
    if (c.notrans)
      n_form(c);
    else
      t_form(c);
  }

  // The whole call: contract, beta stage with the W-lane power, product.
  static void gemv(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                   const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                   const float* beta, float* y, const int64_t* incy) {
    run<pow_seeded<V>, V, unfused>(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
  }
};

}  // namespace sgv
QVN_TARGET_NS_END
