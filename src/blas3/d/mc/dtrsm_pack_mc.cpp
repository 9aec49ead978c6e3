// The pack of a DTRSM leaf's triangle for the mc solve kernels (layout in
// dtrsm_mc.h). The only division of the packed path happens here: one
// 1.0/a(i, i) per diagonal entry, which the kernels then multiply by.
//
// A is read entry by entry, exactly the strict triangle that uplo names and,
// for a non-unit diagonal, the diagonal: nothing of the other triangle, so
// the values there (NaN included) never matter.
#include "blas3/d/mc/dtrsm_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using v2 = simd::f64x2;

QVN_SIMD_INLINE void put(double*& out, double v) {
  simd::store(out, simd::broadcast<v2>(v));
  out += 2;
}

// U(i, j), i < j, of the four cases: forward or backward layout, A upper or
// lower.
template <bool Forward, bool Upper>
QVN_SIMD_INLINE double u_at(const double* a, int64_t lda, int64_t n, int64_t i, int64_t j) {
  if (Forward) return Upper ? a[i + j * lda] : a[j + i * lda];
  return Upper ? a[(n - 1 - j) + (n - 1 - i) * lda] : a[(n - 1 - i) + (n - 1 - j) * lda];
}

template <bool Forward, bool Upper>
void pack(bool unit, int64_t n, const double* a, int64_t lda, double* out) {
  auto diag = [&](int64_t i) {
    if (i >= n) return 0.0;  // filled-up rows hold 0.0, also for a unit diagonal
    if (unit) return 1.0;
    const int64_t d = Forward ? i : n - 1 - i;
    return 1.0 / a[d + d * lda];
  };
  auto off = [&](int64_t i, int64_t j) { return j < n ? u_at<Forward, Upper>(a, lda, n, i, j) : 0.0; };
  const int64_t nb = (n + 3) / 4;
  for (int64_t jb = 0; jb < nb; ++jb) {
    const int64_t q = 4 * jb;
    for (int64_t k = 0; k < q; ++k)
      for (int c = 0; c < 4; ++c) put(out, off(k, q + c));
    for (int r = 0; r < 4; ++r) {
      put(out, diag(q + r));
      for (int c = r + 1; c < 4; ++c) put(out, off(q + r, q + c));
    }
  }
}

inline bool is(const char* p, char upper) { return *p == upper || *p == upper + 32; }

}  // namespace

void dtrsm_pack_diag_inv_mc(const char* side, const char* uplo, const char* trans,
                            const char* diag, const int64_t* n, const double* a,
                            const int64_t* lda, double* buf) {
  const bool left = is(side, 'L'), upper = is(uplo, 'U'), notrans = is(trans, 'N');
  const bool unit = is(diag, 'U');
  // The left side solves the transposed problem, so it packs like the right
  // side with the other trans letter.
  const bool forward = upper ? (left != notrans) : (left == notrans);
  const int64_t nn = *n;
  if (nn <= 0) return;
  if (forward) {
    if (upper) pack<true, true>(unit, nn, a, *lda, buf);
    else pack<true, false>(unit, nn, a, *lda, buf);
  } else {
    if (upper) pack<false, true>(unit, nn, a, *lda, buf);
    else pack<false, false>(unit, nn, a, *lda, buf);
  }
}

QVN_TARGET_NS_END
