// Diagonal blocks of the SYRK-type operations (SYRK, SYR2K, GEMMT) for the
// real-precision kernel sets of the avx2, avx512 and avx512_tkr targets: the micro-kernel's product of
// a packed A block and a packed B panel, written (storing forms) or added
// (adding forms) only into the elements of one triangle of the C block,
// diagonal included. Element (i, j) of the block is on the diagonal when
// i + d = j; upper means i + d <= j, lower i + d >= j. No other element of C
// is read or written.
//
// Rows and columns wholly inside the triangle go straight through the
// micro-kernel; the column strip that the diagonal crosses in each row
// sliver is computed into a tile of at most m_r x n_r (storing
// micro-kernel) and merged. Every call starts on a sliver boundary of the
// panels, so each element is computed in the same tile shape as in one call
// over the whole block: its value is exactly the micro-kernel's (C + sum
// when adding, sum when storing).
#pragma once

#include <cstdint>

#include "blas3/framework/kset/dgemm_ukr.h"

QVN_TARGET_NS_BEGIN
namespace dsd {

template <class P, bool Upper, bool Beta0>
void diag(const int64_t* pm, const int64_t* pn, const int64_t* pk, const dukr::elem_of<P>* a,
          const dukr::elem_of<P>* b, dukr::elem_of<P>* c, const int64_t* pldc, const int64_t* pd) {
  using F = dukr::elem_of<P>;
  int64_t m = *pm, d = *pd;
  const int64_t n = *pn, k = *pk, ldc = *pldc;
  if (m <= 0 || n <= 0) return;
  constexpr int64_t MR = P::mr, NR = P::nr;
  auto imin = [](int64_t x, int64_t y) { return x < y ? x : y; };
  auto imax = [](int64_t x, int64_t y) { return x > y ? x : y; };
  auto whole = [&](int64_t r0, int64_t r1, int64_t j0, int64_t j1) {
    const int64_t mm = r1 - r0, nn = j1 - j0;
    dukr::kernel<P, Beta0>(&mm, &nn, &k, a + r0 * k, b + j0 * k, c + r0 + j0 * ldc, ldc);
  };
  // Leading rows wholly inside (upper) or outside (lower) the triangle.
  const int64_t t = imin(imax(-d, 0) / MR * MR, m);
  if (Upper && t > 0) whole(0, t, 0, n);
  m -= t, d += t, a += t * k, c += t;
  // Rows from `rows` on hold nothing of the upper triangle (wholly lower).
  const int64_t rows = imin((imax(n - d, 0) + MR - 1) / MR * MR, m);
  F tile[MR * NR];
  for (int64_t r = 0; r < rows; r += MR) {
    const int64_t h = imin(MR, rows - r), o = d + r;
    const int64_t c0 = imin(imax(o, 0) / NR * NR, n);
    const int64_t c1 = imin((imax(o + h, 0) + NR - 1) / NR * NR, n);
    if (!Upper && c0 > 0) whole(r, r + h, 0, c0);
    for (int64_t j0 = c0; j0 < c1; j0 += NR) {
      const int64_t w = imin(NR, c1 - j0);
      dukr::kernel<P, true>(&h, &w, &k, a + r * k, b + j0 * k, tile, h);
      for (int64_t jj = 0; jj < w; ++jj) {
        const int64_t j = j0 + jj;
        const int64_t lo = Upper ? 0 : imax(j - o, 0), hi = Upper ? imin(j - o, h - 1) : h - 1;
        F* cj = c + r + j * ldc;
        for (int64_t i = lo; i <= hi; ++i)
          cj[i] = Beta0 ? tile[i + jj * h] : cj[i] + tile[i + jj * h];
      }
    }
    if (Upper && c1 < n) whole(r, r + h, c1, n);
  }
  if (!Upper && rows < m) whole(rows, m, 0, n);
}

}  // namespace dsd
QVN_TARGET_NS_END

#define QVN_SYRK_DIAG_MEMBER(name, policy, upper, beta0)                                       \
  void name(const int64_t* m, const int64_t* n, const int64_t* k,                               \
            const dukr::elem_of<policy>* a, const dukr::elem_of<policy>* b,                     \
            dukr::elem_of<policy>* c, const int64_t* ldc, const int64_t* d) {                   \
    dsd::diag<policy, upper, beta0>(m, n, k, a, b, c, ldc, d);                                  \
  }
#define QVN_DSYRK_DIAG_MEMBER(name, policy, upper, beta0) \
  QVN_SYRK_DIAG_MEMBER(name, policy, upper, beta0)
