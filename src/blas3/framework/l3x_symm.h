// DSYMM pack slots of the avx2, avx512 and avx512_tkr kernel sets: a block
// of the full symmetric matrix packed in the GEMM layout while reading only
// the stored triangle (an element outside it is read at its mirror
// position), so that DSYMM is an ordinary run of the blocked GEMM driver.
//
// Each sliver of the panel is gathered in depth chunks into a small stack
// block and packed by the target's column-major routine, appended at the
// chunk's depth inside the sliver: the result is laid out exactly as a plain
// pack of the full block.
#pragma once

#include <cstdint>

#include "blas3/framework/l3x_trsm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

constexpr int64_t symm_chunk = 32;

// Side L (pack A): block rows r, depth columns c; source base = stored
// element (k0, i), g = k0 - i. Upper: direct (stored (i+r, k0+c)) when
// r <= c + g, else the mirror (stored (k0+c, i+r)).
template <class T, bool Upper>
void symm_pack_a(const l3_matrix* src, l3_matrix* dst, const double* factor,
                 const int64_t* offset) {
  constexpr int64_t w = T::m_r;
  const int64_t m = src->rows, kc = src->cols, ld = src->ld;
  const int64_t g0 = offset ? *offset : 0;
  dst->rows = kc;
  dst->cols = m;
  const double* base = static_cast<const double*>(src->base);
  double* out = static_cast<double*>(dst->base);
  double tmp[w * symm_chunk];
  int64_t r0 = 0;
  while (r0 < m) {
    const int64_t h = sliver_height(m - r0, w);
    for (int64_t c0 = 0; c0 < kc; c0 += symm_chunk) {
      const int64_t cn = kc - c0 < symm_chunk ? kc - c0 : symm_chunk;
      for (int64_t cc = 0; cc < cn; ++cc)
        for (int64_t rr = 0; rr < h; ++rr) {
          const int64_t r = r0 + rr, c = c0 + cc;
          const bool direct = Upper ? r <= c + g0 : r > c + g0;
          tmp[rr + cc * h] = direct ? base[(r - g0) + (c + g0) * ld] : base[c + r * ld];
        }
      T::kernels.pack_a_n(&cn, &h, tmp, &h, factor, out + r0 * kc + c0 * h);
    }
    r0 += h;
  }
}

// Side R (pack B): depth rows r, block columns c; source base = stored
// element (k0, j0), g = k0 - j0. Upper: direct (stored (k0+r, j0+c)) when
// c >= r + g, else the mirror (stored (j0+c, k0+r)).
template <class T, bool Upper>
void symm_pack_b(const l3_matrix* src, l3_matrix* dst, const double* factor,
                 const int64_t* offset) {
  constexpr int64_t w = T::n_r;
  const int64_t kc = src->rows, nc = src->cols, ld = src->ld;
  const int64_t g0 = offset ? *offset : 0;
  dst->rows = kc;
  dst->cols = nc;
  const double* base = static_cast<const double*>(src->base);
  double* out = static_cast<double*>(dst->base);
  double tmp[w * symm_chunk];
  int64_t j0 = 0;
  while (j0 < nc) {
    const int64_t h = sliver_height(nc - j0, w);
    for (int64_t r0 = 0; r0 < kc; r0 += symm_chunk) {
      const int64_t rn = kc - r0 < symm_chunk ? kc - r0 : symm_chunk;
      for (int64_t cc = 0; cc < h; ++cc)
        for (int64_t rr = 0; rr < rn; ++rr) {
          const int64_t r = r0 + rr, c = j0 + cc;
          const bool direct = Upper ? c >= r + g0 : c < r + g0;
          tmp[rr + cc * rn] = direct ? base[r + c * ld] : base[(c - g0) + (r + g0) * ld];
        }
      T::kernels.pack_b_n(&rn, &h, tmp, &rn, factor, out + j0 * kc + r0 * h);
    }
    j0 += h;
  }
}

}  // namespace l3x
QVN_TARGET_NS_END
