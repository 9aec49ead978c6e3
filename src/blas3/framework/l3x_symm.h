// SYMM pack slots of the avx2, avx512 and avx512_tkr kernel sets, every
// precision: a block of the full symmetric matrix packed in the GEMM layout
// while reading only the stored triangle (an element outside it is read at
// its mirror position), so that SYMM is an ordinary run of the blocked GEMM
// driver. Elements are copied whole (both reals of a complex one).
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
void symm_pack_a(const l3_matrix* src, l3_matrix* dst, const R_of<T>* factor,
                 const int64_t* offset) {
  using R = R_of<T>;
  constexpr int64_t ec = E_of<T>::comps;
  constexpr int64_t w = T::m_r;
  const int64_t m = src->rows, kc = src->cols, ld = src->ld;
  const int64_t g0 = offset ? *offset : 0;
  dst->rows = kc;
  dst->cols = m;
  const R* base = static_cast<const R*>(src->base);
  R* out = static_cast<R*>(dst->base);
  R tmp[w * symm_chunk * ec];
  int64_t r0 = 0;
  while (r0 < m) {
    const int64_t h = sliver_height(m - r0, w);
    for (int64_t c0 = 0; c0 < kc; c0 += symm_chunk) {
      const int64_t cn = kc - c0 < symm_chunk ? kc - c0 : symm_chunk;
      for (int64_t cc = 0; cc < cn; ++cc)
        for (int64_t rr = 0; rr < h; ++rr) {
          const int64_t r = r0 + rr, c = c0 + cc;
          const bool direct = Upper ? r <= c + g0 : r > c + g0;
          const R* e = base + (direct ? (r - g0) + (c + g0) * ld : c + r * ld) * ec;
          for (int64_t q = 0; q < ec; ++q) tmp[(rr + cc * h) * ec + q] = e[q];
        }
      T::kernels.pack_a_n(&cn, &h, tmp, &h, factor, out + (r0 * kc + c0 * h) * ec);
    }
    r0 += h;
  }
}

// Side R (pack B): depth rows r, block columns c; source base = stored
// element (k0, j0), g = k0 - j0. Upper: direct (stored (k0+r, j0+c)) when
// c >= r + g, else the mirror (stored (j0+c, k0+r)).
template <class T, bool Upper>
void symm_pack_b(const l3_matrix* src, l3_matrix* dst, const R_of<T>* factor,
                 const int64_t* offset) {
  using R = R_of<T>;
  constexpr int64_t ec = E_of<T>::comps;
  constexpr int64_t w = T::n_r;
  const int64_t kc = src->rows, nc = src->cols, ld = src->ld;
  const int64_t g0 = offset ? *offset : 0;
  dst->rows = kc;
  dst->cols = nc;
  const R* base = static_cast<const R*>(src->base);
  R* out = static_cast<R*>(dst->base);
  R tmp[w * symm_chunk * ec];
  int64_t j0 = 0;
  while (j0 < nc) {
    const int64_t h = sliver_height(nc - j0, w);
    for (int64_t r0 = 0; r0 < kc; r0 += symm_chunk) {
      const int64_t rn = kc - r0 < symm_chunk ? kc - r0 : symm_chunk;
      for (int64_t cc = 0; cc < h; ++cc)
        for (int64_t rr = 0; rr < rn; ++rr) {
          const int64_t r = r0 + rr, c = j0 + cc;
          const bool direct = Upper ? c >= r + g0 : c < r + g0;
          const R* e = base + (direct ? r + c * ld : (c - g0) + (r + g0) * ld) * ec;
          for (int64_t q = 0; q < ec; ++q) tmp[(rr + cc * rn) * ec + q] = e[q];
        }
      T::kernels.pack_b_n(&rn, &h, tmp, &rn, factor, out + (j0 * kc + r0 * h) * ec);
    }
    j0 += h;
  }
}

}  // namespace l3x
QVN_TARGET_NS_END
