// The DTRMM case kernels of the def target and the reproducible mode: the
// side-L kernels (one diagonal block of order m times an m by n block of B)
// and the side-R block kernel (an m by n block of B times a diagonal block of
// order n). One template per side; included by one file per target, inside
// that target's namespace.
//
// Arithmetic (every product and every sum rounded on its own, no fused
// steps). Side L: B is first scaled by alpha (B' = fl(B*alpha), skipped for
// alpha 1, +0.0 stored for alpha 0), then each result is formed from B' as
//   d  the diagonal part: the diagonal term plus, for the row of the pair that
//      couples to its neighbour, the product with the neighbour's B' value;
//   p_t = fl(entry_t * B'(k_t, j)) over the off-diagonal range, k increasing;
//   c >= 2: s0 = d, s1 = +0.0; s0 += p_t, s1 += p_(t+1) over pairs; s = s0 +
//   s1, then + p_(c-1) when c is odd;  c == 1: d + p_0;  c == 0: d.
// The def twins of the transposed kernels may first add one product alone so
// that the pair loads of B start on a 16-byte boundary (see def_peel below),
// which regroups their sums; everything else is the same bits in both sets.
//
// Side R: per entry, the scale by the diagonal factor t_j (alpha*A(j,j), or
// alpha for a unit diagonal) and then the additions fl(b + fl(s*b_k)) with
// s = fl(alpha*A), in the order of its case; the def twin only moves its
// loops to a 16-byte boundary, so both give the same bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas3/d/dtrmm.h"
#include "runtime/core.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace dtrmm {

using simd::f64x2;

// Where a column's vector loop may start: 0 or 1 elements handled alone so
// that the rest lies on 16-byte boundaries, or -1 when the column cannot be
// brought there (not 8-byte aligned) and runs element by element.
inline int64_t lead_to_16(const double* p) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  if (v % 8 != 0) return -1;
  return v % 16 == 0 ? 0 : 1;
}

// B(0..m-1) := fl(B * t). Peel: the def twin's 16-byte stepping; the values
// are the same either way.
template <bool Peel>
inline void scale_column(double* p, int64_t m, double t) {
  int64_t i = 0;
  if (Peel) {
    const int64_t lead = lead_to_16(p);
    if (lead < 0 || m < lead + 8) {
      for (; i < m; ++i) p[i] = p[i] * t;
      return;
    }
    if (lead == 1) p[0] = p[0] * t, i = 1;
  } else if (m < 8) {
    for (; i < m; ++i) p[i] = p[i] * t;
    return;
  }
  const f64x2 vt = simd::broadcast<f64x2>(t);
  for (; i + 8 <= m; i += 8) {
    const f64x2 x0 = simd::loadu<f64x2>(p + i), x1 = simd::loadu<f64x2>(p + i + 2);
    const f64x2 x2 = simd::loadu<f64x2>(p + i + 4), x3 = simd::loadu<f64x2>(p + i + 6);
    simd::storeu(p + i, simd::mul(x0, vt));
    simd::storeu(p + i + 2, simd::mul(x1, vt));
    simd::storeu(p + i + 4, simd::mul(x2, vt));
    simd::storeu(p + i + 6, simd::mul(x3, vt));
  }
  for (; i < m; ++i) p[i] = p[i] * t;
}

// The m by n window of B := +0.0, whatever it held.
inline void clear_block(double* b, int64_t m, int64_t n, int64_t ldb) {
  for (int64_t j = 0; j < n; ++j) {
    double* col = b + j * ldb;
    if (m > 12) {
      std::memset(col, 0, static_cast<size_t>(m) * sizeof(double));
    } else {
      for (int64_t i = 0; i < m; ++i) col[i] = 0.0;
    }
  }
}

// ---- side L -----------------------------------------------------------------

// The off-diagonal entries of a row pair: entry k of row i (p0) and of row
// i+1 (p1), either contiguous (a stack copy of the rows, or columns of A
// read in place for op T) or strided (rows of A read in place).
template <bool Strided>
struct pair_entries {
  const double* p0;
  const double* p1;
  int64_t step;
  double e0(int64_t k) const { return Strided ? p0[k * step] : p0[k]; }
  double e1(int64_t k) const { return Strided ? p1[k * step] : p1[k]; }
  f64x2 v0(int64_t k) const {
    return Strided ? simd::broadcast_pair<f64x2>(p0[k * step], p0[(k + 1) * step])
                   : simd::loadu<f64x2>(p0 + k);
  }
  f64x2 v1(int64_t k) const {
    return Strided ? simd::broadcast_pair<f64x2>(p1[k * step], p1[(k + 1) * step])
                   : simd::loadu<f64x2>(p1 + k);
  }
};

// One block of results: rows i and i+1 of NC columns (1 or 2) starting at
// col[0]. d holds the diagonal parts; the range is [klo, khi). q products
// are added to d one at a time before the pair loop; seq sums the whole
// range one product at a time. The results go to s.
template <int NC, bool Strided>
inline void range_sums(const pair_entries<Strided>& e, double* const* col, int64_t klo,
                       int64_t khi, int64_t q, bool seq, const double (&d)[2][NC],
                       double (&s)[2][NC]) {
  const int64_t c = khi - klo;
  if (c <= 0) {
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < NC; ++j) s[r][j] = d[r][j];
    return;
  }
  if (c == 1 || seq) {
    for (int j = 0; j < NC; ++j) {
      double s0 = d[0][j], s1 = d[1][j];
      for (int64_t k = klo; k < khi; ++k) {
        s0 = s0 + e.e0(k) * col[j][k];
        s1 = s1 + e.e1(k) * col[j][k];
      }
      s[0][j] = s0, s[1][j] = s1;
    }
    return;
  }
  double start[2][NC];
  for (int j = 0; j < NC; ++j) {
    start[0][j] = d[0][j], start[1][j] = d[1][j];
    for (int64_t k = klo; k < klo + q; ++k) {
      start[0][j] = start[0][j] + e.e0(k) * col[j][k];
      start[1][j] = start[1][j] + e.e1(k) * col[j][k];
    }
  }
  int64_t k = klo + q;
  f64x2 acc00 = simd::broadcast_pair<f64x2>(start[0][0], 0.0);
  f64x2 acc10 = simd::broadcast_pair<f64x2>(start[1][0], 0.0);
  f64x2 acc01 = acc00, acc11 = acc10;
  if (NC == 2) {
    acc01 = simd::broadcast_pair<f64x2>(start[0][NC - 1], 0.0);
    acc11 = simd::broadcast_pair<f64x2>(start[1][NC - 1], 0.0);
  }
  const double* c0 = col[0];
  const double* c1 = col[NC - 1];
  for (; k + 1 < khi; k += 2) {
    const f64x2 x0 = e.v0(k), x1 = e.v1(k);
    const f64x2 y0 = simd::loadu<f64x2>(c0 + k);
    acc00 = simd::add(acc00, simd::mul(x0, y0));
    acc10 = simd::add(acc10, simd::mul(x1, y0));
    if (NC == 2) {
      const f64x2 y1 = simd::loadu<f64x2>(c1 + k);
      acc01 = simd::add(acc01, simd::mul(x0, y1));
      acc11 = simd::add(acc11, simd::mul(x1, y1));
    }
  }
  s[0][0] = simd::hsum<simd::hs_seq>(acc00);
  s[1][0] = simd::hsum<simd::hs_seq>(acc10);
  if (NC == 2) {
    s[0][NC - 1] = simd::hsum<simd::hs_seq>(acc01);
    s[1][NC - 1] = simd::hsum<simd::hs_seq>(acc11);
  }
  if (k < khi) {
    for (int j = 0; j < NC; ++j) {
      s[0][j] = s[0][j] + e.e0(k) * col[j][k];
      s[1][j] = s[1][j] + e.e1(k) * col[j][k];
    }
  }
}

// One row pair (i, i+1) over all n columns: pairs of columns, then the odd
// last column as a 2 by 1 block.
template <bool Upper, bool Trans, bool Peel, bool Strided>
inline void left_row_pair(const pair_entries<Strided>& e, const double* a, int64_t lda, double* b,
                          int64_t ldb, int64_t n, int64_t i, int64_t klo, int64_t khi, bool unit) {
  // The pair's own 2 by 2 corner of op(A): the diagonal entries and the one
  // coupling entry, which joins row i to row i+1 when the range lies after
  // the pair (upper N, lower T) and row i+1 to row i otherwise.
  constexpr bool after = Upper != Trans;
  const double a0 = unit ? 1.0 : a[i + i * lda];
  const double a1 = unit ? 1.0 : a[(i + 1) + (i + 1) * lda];
  const double cpl = Upper ? a[i + (i + 1) * lda] : a[(i + 1) + i * lda];
  const int64_t c = khi - klo;

  auto diag_parts = [&](const double* col, double& d0, double& d1) {
    const double b0 = col[i], b1 = col[i + 1];
    const double t0 = unit ? b0 : a0 * b0;
    const double t1 = unit ? b1 : a1 * b1;
    if (after) {
      d0 = t0 + cpl * b1;
      d1 = t1;
    } else {
      d0 = t0;
      d1 = cpl * b0 + t1;
    }
  };
  // The def twins of the transposed kernels regroup by the alignment of the
  // block's first range element in its last column.
  auto peel_of = [&](const double* last_col, int64_t& q, bool& seq) {
    q = 0, seq = false;
    if (!(Peel && Trans) || c < 2) return;
    const int64_t lead = lead_to_16(last_col + klo);
    if (lead < 0 || c < lead + 2) {
      seq = true;
    } else {
      q = lead;
    }
  };

  int64_t j = 0;
  for (; j + 1 < n; j += 2) {
    double* cols[2] = {b + j * ldb, b + (j + 1) * ldb};
    double d[2][2], s[2][2];
    diag_parts(cols[0], d[0][0], d[1][0]);
    diag_parts(cols[1], d[0][1], d[1][1]);
    int64_t q;
    bool seq;
    peel_of(cols[1], q, seq);
    range_sums<2>(e, cols, klo, khi, q, seq, d, s);
    cols[0][i] = s[0][0], cols[0][i + 1] = s[1][0];
    cols[1][i] = s[0][1], cols[1][i + 1] = s[1][1];
  }
  if (j < n) {
    double* cols[1] = {b + j * ldb};
    double d[2][1], s[2][1];
    diag_parts(cols[0], d[0][0], d[1][0]);
    int64_t q;
    bool seq;
    peel_of(cols[0], q, seq);
    range_sums<1>(e, cols, klo, khi, q, seq, d, s);
    cols[0][i] = s[0][0], cols[0][i + 1] = s[1][0];
  }
}

// B := alpha*op(A)*B for one diagonal block, A upper (Upper) or lower, op N
// or T (Trans). Row pairs run in the order that keeps every value they read
// unwritten: top-down when the range lies below the pair, bottom-up when it
// lies above; an odd leftover row (whose old value the pairs read) comes
// last. Any m and n are taken: an even block is the case without leftovers.
template <bool Upper, bool Trans, bool Peel>
void left_kernel(QVN_DTRMM_LEFT_KERNEL_ARGS) {
  (void)diag_len;
  const int64_t nn = *n;
  if (nn == 0) return;
  const int64_t mm = *m, la = *lda, lb = *ldb;
  const double al = *alpha;
  if (al == 0.0) {
    clear_block(b, mm, nn, lb);
    return;
  }
  if (!(al == 1.0))
    for (int64_t j = 0; j < nn; ++j) scale_column<Peel>(b + j * lb, mm, al);
  const bool unit = LSAME(diag, "U", 1, 1) != 0;  // only U means a unit diagonal here
  if (mm <= 0) return;

  constexpr bool after = Upper != Trans;
  const int64_t pairs = mm / 2;
  // op N reads rows of A: copied to the stack while they fit, read in place
  // (same values, same sums) for blocks of higher order than the buffers.
  alignas(16) double row0[dtrmm_left_row_buffer];
  alignas(16) double row1[dtrmm_left_row_buffer];
  const bool buffered = !Trans && mm <= dtrmm_left_row_buffer;
  for (int64_t p = 0; p < pairs; ++p) {
    const int64_t i = after ? 2 * p : mm - 2 - 2 * p;
    const int64_t klo = after ? i + 2 : 0;
    const int64_t khi = after ? mm : i;
    if (Trans) {
      const pair_entries<false> e{a + i * la, a + (i + 1) * la, 1};
      left_row_pair<Upper, Trans, Peel>(e, a, la, b, lb, nn, i, klo, khi, unit);
    } else if (buffered) {
      for (int64_t k = klo; k < khi; ++k) {
        row0[k] = a[i + k * la];
        row1[k] = a[i + 1 + k * la];
      }
      const pair_entries<false> e{row0, row1, 1};
      left_row_pair<Upper, Trans, Peel>(e, a, la, b, lb, nn, i, klo, khi, unit);
    } else {
      const pair_entries<true> e{a + i, a + i + 1, la};
      left_row_pair<Upper, Trans, Peel>(e, a, la, b, lb, nn, i, klo, khi, unit);
    }
  }
  if (mm % 2 != 0 && !unit) {
    const int64_t r = after ? mm - 1 : 0;
    const double arr = a[r + r * la];
    for (int64_t j = 0; j < nn; ++j) b[r + j * lb] = arr * b[r + j * lb];
  }
}

// ---- side R -----------------------------------------------------------------

// B := alpha*B*op(A), A of order n. Each destination column is finished in
// one pass per group of rows (scale, then every addition in its order) while
// its sources still hold their input values: that gives every entry the
// sequence of its case, whatever the grouping.
template <bool Peel>
void right_kernel(QVN_DTRXM_ARGS) {
  // The side letter is the driver's and always means right; the lengths
  // are not read. Any diag letter but N counts as a unit diagonal.
  (void)side, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool unit = LSAME(diag, "N", 1, 1) == 0;
  const bool upper = LSAME(uplo, "U", 1, 1) != 0;
  const bool notrans = LSAME(transa, "N", 1, 1) != 0;
  const int64_t mm = *m, nn = *n, la = *lda, lb = *ldb;
  if (nn <= 0 || mm <= 0) return;
  const double al = *alpha;

  // Destination order: a column is overwritten only once every column that
  // reads it as a source is finished. Op N scales every column; op T skips
  // a factor of 1.
  const bool descending = notrans == upper;
  for (int64_t step = 0; step < nn; ++step) {
    const int64_t j = descending ? nn - 1 - step : step;
    const double t = unit ? al : al * a[j + j * la];
    const bool scale = notrans || !(t == 1.0);
    // The sources: [k0, k1), walked up, or down from k1 - 1 (op T, lower).
    int64_t k0, k1;
    bool down = false;
    if (notrans) {
      if (upper) k0 = 0, k1 = j;
      else k0 = j + 1, k1 = nn;
    } else if (upper) {
      k0 = j + 1, k1 = nn;
    } else {
      k0 = 0, k1 = j, down = true;
    }
    // Factor of source k: alpha*A(k,j) for op N, alpha*A(j,k) for op T.
    auto factor = [&](int64_t k) { return al * (notrans ? a[k + j * la] : a[j + k * la]); };
    double* dst = b + j * lb;

    auto one_row = [&](int64_t i) {
      double v = dst[i];
      if (scale) v = t * v;
      for (int64_t s = 0; s < k1 - k0; ++s) {
        const int64_t k = down ? k1 - 1 - s : k0 + s;
        v = v + factor(k) * b[i + k * lb];
      }
      dst[i] = v;
    };

    int64_t i = 0;
    if (Peel) {
      const int64_t lead = lead_to_16(dst);
      if (lead < 0 || mm < lead + 8) {
        for (; i < mm; ++i) one_row(i);
        continue;
      }
      if (lead == 1) one_row(0), i = 1;
    } else if (mm < 8) {
      for (; i < mm; ++i) one_row(i);
      continue;
    }
    const f64x2 vt = simd::broadcast<f64x2>(t);
    for (; i + 8 <= mm; i += 8) {
      f64x2 x0 = simd::loadu<f64x2>(dst + i), x1 = simd::loadu<f64x2>(dst + i + 2);
      f64x2 x2 = simd::loadu<f64x2>(dst + i + 4), x3 = simd::loadu<f64x2>(dst + i + 6);
      if (scale) {
        x0 = simd::mul(vt, x0), x1 = simd::mul(vt, x1);
        x2 = simd::mul(vt, x2), x3 = simd::mul(vt, x3);
      }
      for (int64_t s = 0; s < k1 - k0; ++s) {
        const int64_t k = down ? k1 - 1 - s : k0 + s;
        const f64x2 vs = simd::broadcast<f64x2>(factor(k));
        const double* src = b + i + k * lb;
        x0 = simd::add(x0, simd::mul(vs, simd::loadu<f64x2>(src)));
        x1 = simd::add(x1, simd::mul(vs, simd::loadu<f64x2>(src + 2)));
        x2 = simd::add(x2, simd::mul(vs, simd::loadu<f64x2>(src + 4)));
        x3 = simd::add(x3, simd::mul(vs, simd::loadu<f64x2>(src + 6)));
      }
      simd::storeu(dst + i, x0), simd::storeu(dst + i + 2, x1);
      simd::storeu(dst + i + 4, x2), simd::storeu(dst + i + 6, x3);
    }
    for (; i < mm; ++i) one_row(i);
  }
}

}  // namespace dtrmm
QVN_TARGET_NS_END

// The side-L members and the side-R kernel of one set (T: def or cbwr;
// Peel: whether the set steps to 16-byte boundaries of B), inside the set's
// namespace.
#define QVN_DTRMM_KERNEL_MEMBERS(T, Peel)                                                   \
  void dtrmm_kernel_left_upper_n_odd_##T(QVN_DTRMM_LEFT_KERNEL_ARGS) {                      \
    dtrmm::left_kernel<true, false, Peel>(QVN_DTRMM_LEFT_KERNEL_FWD);                        \
  }                                                                                         \
  void dtrmm_kernel_left_lower_n_odd_##T(QVN_DTRMM_LEFT_KERNEL_ARGS) {                      \
    dtrmm::left_kernel<false, false, Peel>(QVN_DTRMM_LEFT_KERNEL_FWD);                       \
  }                                                                                         \
  void dtrmm_kernel_left_upper_t_odd_##T(QVN_DTRMM_LEFT_KERNEL_ARGS) {                      \
    dtrmm::left_kernel<true, true, Peel>(QVN_DTRMM_LEFT_KERNEL_FWD);                         \
  }                                                                                         \
  void dtrmm_kernel_left_lower_t_odd_##T(QVN_DTRMM_LEFT_KERNEL_ARGS) {                      \
    dtrmm::left_kernel<false, true, Peel>(QVN_DTRMM_LEFT_KERNEL_FWD);                        \
  }                                                                                         \
  void dtrmm_kernel_right_##T(QVN_DTRXM_ARGS) { dtrmm::right_kernel<Peel>(QVN_DTRXM_FWD); }
