// Reference programs of the packed panel layouts of the avx2 (24-row A
// slivers, 4-column B slivers) and avx512 (48-row, 8-column) kernel sets,
// of the packers that write them, and of the STRSM diagonal preparation.
//
// Packed A of an m x k block: the slivers of slivers(m, mr), one after the
// other with no gap; a sliver of h rows from row i0 holds, for each step kk
// in order, h floats: element (i, kk) at k*i0 + h*kk + (i - i0). Packed B
// of a k x n block likewise by columns: element (kk, j) at
// k*j0 + w*kk + (j - j0). Each value is s * x, one rounded product (also
// for s = 1), nothing padded, nothing else written.
#pragma once

#include <cstdint>

#include "blas3/s/wide/ref_avx_common.h"

namespace qvn_test {
namespace sref {

inline int64_t packed_a_index(int64_t mr, int64_t m, int64_t k, int64_t i, int64_t kk) {
  const sliver r = sliver_of(i, m, mr);
  return k * r.start + r.size * kk + (i - r.start);
}
inline int64_t packed_b_index(int64_t nr, int64_t n, int64_t k, int64_t kk, int64_t j) {
  const sliver c = sliver_of(j, n, nr);
  return k * c.start + c.size * kk + (j - c.start);
}

// The source element of op(X): stored untransposed, (r, s) at x[r + s*ld];
// transposed, (r, s) at x[s + r*ld].
inline float op_elem(const float* x, int64_t ld, bool trans, int64_t r, int64_t s) {
  return trans ? x[s + r * ld] : x[r + s * ld];
}

// sl3_pack_a_{n,t}: op(A) is m x k.
inline void pack_a_ref(int64_t mr, int64_t m, int64_t k, const float* src, int64_t ld, bool trans,
                       float scale, float* dst) {
  for (int64_t i = 0; i < m; ++i)
    for (int64_t kk = 0; kk < k; ++kk)
      dst[packed_a_index(mr, m, k, i, kk)] = scale * op_elem(src, ld, trans, i, kk);
}
// sl3_pack_b_{n,t}: op(B) is k x n (sl3_pack_b_t_avx2 and _avx512 read
// op(B)(kk, j) at src[j + kk*ld], i.e. trans = true).
inline void pack_b_ref(int64_t nr, int64_t k, int64_t n, const float* src, int64_t ld, bool trans,
                       float scale, float* dst) {
  for (int64_t kk = 0; kk < k; ++kk)
    for (int64_t j = 0; j < n; ++j)
      dst[packed_b_index(nr, n, k, kk, j)] = scale * op_elem(src, ld, trans, kk, j);
}

// The STRSM diagonal slots of the avx2 and avx512 sets: the stored x of the
// diagonal (the source entry times -1.0) becomes -1.0f / x (one division,
// which leaves 1/op(A)(i, i)), or 1.0 for a unit diagonal; the unit slots
// never read it.
inline float trsm_diag_ref(bool unit, float stored) { return unit ? 1.0f : -1.0f / stored; }

}  // namespace sref
}  // namespace qvn_test
