// The kernels for the last 1 to 3 rows of a block of the mc kernel object
// (dgemm_kernel_mc for row 0, dgemm_kernel_alt_mc for row 1).
//
// The products of one element, p(l) = a(i, l)*b(l, j), are added in one of
// three fixed orders, all partial sums starting at +0.0:
// - plain: one running sum over increasing l;
// - pair: two lanes, even and odd steps, then lane 0 + lane 1, then the odd
//   step left over;
// - eight-step: blocks of eight steps spread as four pairs over q two-lane
//   accumulators (4, 2 or 1 by the number of rows and the row), combined as
//   a tree, lanes added, then the tail one step at a time.
// A full group of 4 columns uses the pair form, the columns of the last
// group the eight-step form; too few steps fall back to the plain sum.
// With B read in place under the letter N, the pairs follow the 16-byte
// phase of a deciding column: a column 8 bytes past a 16-byte boundary takes
// its first product alone (the head) so that the rest go in aligned pairs,
// and a column not on an 8-byte boundary takes the plain sum. These rules
// fix the rounding, so they are kept exactly.
// The two copies differ only in the stride of the last packed-B group
// (row 1 pads it to an even width).
#include "blas3/d/mc/dl3_kobj_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using v2 = simd::f64x2;

QVN_SIMD_INLINE double lane0(v2 v) { return _mm_cvtsd_f64(v.v); }
QVN_SIMD_INLINE double lane1(v2 v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v.v, v.v)); }

// Head of a B column under the letter N: 0 on a 16-byte boundary, 1 eight
// bytes past one, -1 (plain sums) otherwise.
inline int head_of(const double* p) {
  const uintptr_t r = reinterpret_cast<uintptr_t>(p) & 15u;
  return r == 0 ? 0 : r == 8 ? 1 : -1;
}

// A full group of 4 columns, M rows: all 4M pair sums together. bcol(c)
// gives the column's base and bstep the distance between its steps.
template <int M, bool Beta0>
void full_group(int64_t k, const double* a, const double* const bcol[4], int64_t bstep, int h,
                double* c, int64_t ldc) {
  double s[M][4];
  if (h < 0 || k < 2 + h) {
    for (int i = 0; i < M; ++i)
      for (int j = 0; j < 4; ++j) {
        double t = 0.0;
        for (int64_t l = 0; l < k; ++l) t = t + a[4 * l + i] * bcol[j][l * bstep];
        s[i][j] = t;
      }
  } else {
    v2 acc[M][4];
    for (int i = 0; i < M; ++i)
      for (int j = 0; j < 4; ++j) {
        acc[i][j] = simd::zero<v2>();
        if (h) acc[i][j] = simd::add(acc[i][j], simd::broadcast_pair<v2>(a[i] * bcol[j][0], 0.0));
      }
    int64_t l = h;
    for (; l + 1 < k; l += 2) {
      v2 ap[M], bp[4];
      for (int i = 0; i < M; ++i) ap[i] = simd::broadcast_pair<v2>(a[4 * l + i], a[4 * l + 4 + i]);
      for (int j = 0; j < 4; ++j)
        bp[j] = simd::broadcast_pair<v2>(bcol[j][l * bstep], bcol[j][(l + 1) * bstep]);
      for (int i = 0; i < M; ++i)
        for (int j = 0; j < 4; ++j) acc[i][j] = simd::add(acc[i][j], simd::mul(ap[i], bp[j]));
    }
    for (int i = 0; i < M; ++i)
      for (int j = 0; j < 4; ++j) {
        double t = lane0(acc[i][j]) + lane1(acc[i][j]);
        if (l < k) t = t + a[4 * l + i] * bcol[j][l * bstep];
        s[i][j] = t;
      }
  }
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < M; ++i) c[i + j * ldc] = Beta0 ? s[i][j] : s[i][j] + c[i + j * ldc];
}

// Accumulators of each row in the eight-step form.
template <int M>
constexpr int q_of(int i) {
  return M == 1 ? 4 : (M == 2 && i == 0) ? 2 : 1;
}

// One column of the last group, M rows: the eight-step sums.
template <int M, bool Beta0>
void last_column(int64_t k, const double* a, const double* bc, int64_t bstep, int h, double* c) {
  double s[M];
  if (h < 0 || k < 8 + h) {
    for (int i = 0; i < M; ++i) {
      double t = 0.0;
      for (int64_t l = 0; l < k; ++l) t = t + a[4 * l + i] * bc[l * bstep];
      s[i] = t;
    }
  } else {
    v2 acc[M][4];
    for (int i = 0; i < M; ++i) {
      for (int r = 0; r < 4; ++r) acc[i][r] = simd::zero<v2>();
      if (h) acc[i][0] = simd::add(acc[i][0], simd::broadcast_pair<v2>(a[i] * bc[0], 0.0));
    }
    int64_t l0 = h;
    for (; l0 + 8 <= k; l0 += 8)
      for (int r = 0; r < 4; ++r) {
        const int64_t l = l0 + 2 * r;
        const v2 bp = simd::broadcast_pair<v2>(bc[l * bstep], bc[(l + 1) * bstep]);
        for (int i = 0; i < M; ++i) {
          const v2 ap = simd::broadcast_pair<v2>(a[4 * l + i], a[4 * l + 4 + i]);
          const int q = q_of<M>(i);
          acc[i][r % q] = simd::add(acc[i][r % q], simd::mul(ap, bp));
        }
      }
    for (int i = 0; i < M; ++i) {
      const int q = q_of<M>(i);
      const v2 v = q == 4 ? simd::add(simd::add(acc[i][0], acc[i][1]), simd::add(acc[i][2], acc[i][3]))
                   : q == 2 ? simd::add(acc[i][0], acc[i][1])
                            : acc[i][0];
      double t = lane0(v) + lane1(v);
      for (int64_t l = l0; l < k; ++l) t = t + a[4 * l + i] * bc[l * bstep];
      s[i] = t;
    }
  }
  for (int i = 0; i < M; ++i) c[i] = Beta0 ? s[i] : s[i] + c[i];
}

// How B is read: packed (row 0 or row 1 last-group stride), or in place.
enum class bform { packed_row0, packed_row1, in_place_n, in_place_t };

template <int M, bool Beta0, bform F>
void walk(int64_t n, int64_t k, const double* a, const double* b, int64_t ldb, double* c,
          int64_t ldc) {
  const int64_t groups = n / 4, t = n % 4;
  for (int64_t g = 0; g < groups; ++g) {
    const double* col[4];
    int64_t step;
    int h = 0;
    if constexpr (F == bform::packed_row0 || F == bform::packed_row1) {
      for (int j = 0; j < 4; ++j) col[j] = b + g * ldb + j;
      step = 4;
    } else if constexpr (F == bform::in_place_n) {
      for (int j = 0; j < 4; ++j) col[j] = b + (4 * g + j) * ldb;
      step = 1;
      h = head_of(col[3]);
    } else {
      for (int j = 0; j < 4; ++j) col[j] = b + 4 * g + j;
      step = ldb;
    }
    full_group<M, Beta0>(k, a, col, step, h, c + 4 * g * ldc, ldc);
  }
  for (int64_t j = 0; j < t; ++j) {
    const int64_t jj = 4 * groups + j;
    const double* bc;
    int64_t step;
    int h = 0;
    if constexpr (F == bform::packed_row0) {
      bc = b + groups * ldb + j, step = t;
    } else if constexpr (F == bform::packed_row1) {
      bc = b + groups * ldb + j, step = t == 3 ? 4 : 2;
    } else if constexpr (F == bform::in_place_n) {
      bc = b + jj * ldb, step = 1, h = head_of(bc);
    } else {
      bc = b + jj, step = ldb;
    }
    last_column<M, Beta0>(k, a, bc, step, h, c + jj * ldc);
  }
}

template <bool Beta0, bform F>
void by_rows(int64_t m, int64_t n, int64_t k, const double* a, const double* b, int64_t ldb,
             double* c, int64_t ldc) {
  switch (m) {
    case 1: walk<1, Beta0, F>(n, k, a, b, ldb, c, ldc); break;
    case 2: walk<2, Beta0, F>(n, k, a, b, ldb, c, ldc); break;
    case 3: walk<3, Beta0, F>(n, k, a, b, ldb, c, ldc); break;
    default: break;  // 4 or more rows never reach this kernel: nothing is touched
  }
}

template <bool Beta0, bool Row1>
void rest_kernel(const char* transb, int64_t m, int64_t n, int64_t k, const double* a,
                 const double* b, int64_t ldb, double* c, int64_t ldc, int32_t mode) {
  if (mode == kernel_b_packed) {
    if (Row1) by_rows<Beta0, bform::packed_row1>(m, n, k, a, b, ldb, c, ldc);
    else by_rows<Beta0, bform::packed_row0>(m, n, k, a, b, ldb, c, ldc);
  } else if (l3::letter_is_n(transb)) {
    by_rows<Beta0, bform::in_place_n>(m, n, k, a, b, ldb, c, ldc);
  } else {
    by_rows<Beta0, bform::in_place_t>(m, n, k, a, b, ldb, c, ldc);
  }
}

template <bool Row1>
void rest_entry(const char* transb, const int64_t* m, const int64_t* n, const int64_t* k,
                const double* a, const double* b, const int64_t* ldb, const double* beta,
                double* c, const int64_t* ldc, int32_t mode) {
  if (*m < 1 || *n < 1) return;
  // Overwrite only for a beta equal to zero (either sign); a NaN accumulates.
  if (*beta == 0.0) rest_kernel<true, Row1>(transb, *m, *n, *k, a, b, *ldb, c, *ldc, mode);
  else rest_kernel<false, Row1>(transb, *m, *n, *k, a, b, *ldb, c, *ldc, mode);
}

}  // namespace

void dgemm_kernel_mc(const char*, const char* transb, const int64_t* m, const int64_t* n,
                     const int64_t* k, const double*, const double* a, const int64_t*,
                     const double* b, const int64_t* ldb, const double* beta, double* c,
                     const int64_t* ldc, int32_t mode) {
  rest_entry<false>(transb, m, n, k, a, b, ldb, beta, c, ldc, mode);
}

void dgemm_kernel_alt_mc(const char*, const char* transb, const int64_t* m, const int64_t* n,
                         const int64_t* k, const double*, const double* a, const int64_t*,
                         const double* b, const int64_t* ldb, const double* beta, double* c,
                         const int64_t* ldc, int32_t mode) {
  rest_entry<true>(transb, m, n, k, a, b, ldb, beta, c, ldc, mode);
}

QVN_TARGET_NS_END
