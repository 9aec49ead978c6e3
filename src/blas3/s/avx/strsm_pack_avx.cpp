// Diagonal-block packing of the avx STRSM leaves: every case (side, stored
// triangle, transposition) becomes one lower-triangular solve in solve
// order s, x(s)*d(s) + sum over t < s of c(s, t)*x(t) = b(s), read strictly
// forward by the solve kernels. Physical index p(s) = s (forward) or
// n-1-s (backward); c(s, t) is A(p(s), p(t)) or A(p(t), p(s)), whichever
// lies in the stored triangle.
#include "blas3/s/avx/strsm_avx.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

void pack(bool inv, bool left_layout, const char* side, const char* uplo, const char* transa,
          const char* diag, const int64_t* n, const float* a, const int64_t* lda, float* out) {
  const bool left = (*side & ~0x20) == 'L';
  const bool lower = (*uplo & ~0x20) == 'L';
  const bool trans = (*transa & ~0x20) == 'T';
  const bool nonunit = (*diag & ~0x20) == 'N';
  const int64_t N = *n, LDA = *lda;
  // op(A) lower on side L, upper on side R, is solved forward.
  const bool op_lower = lower != trans;
  const bool forward = left ? op_lower : !op_lower;
  auto p = [&](int64_t s) { return forward ? s : N - 1 - s; };
  auto c = [&](int64_t s, int64_t t) {
    const int64_t ps = p(s), pt = p(t);
    // Exactly one of A(ps, pt), A(pt, ps) is in the stored triangle.
    const bool ps_row = lower ? ps > pt : ps < pt;
    return ps_row ? a[ps + pt * LDA] : a[pt + ps * LDA];
  };
  auto slot = [&](int64_t s) {
    const float d = a[p(s) * (LDA + 1)];
    return inv ? 1.0f / d : d;
  };
  const int64_t blk = left_layout ? 8 : 4;
  const int64_t q = N / blk;
  for (int64_t J = 0; J < q; ++J) {
    const int64_t s0 = J * blk;
    for (int64_t t = 0; t < s0; ++t)
      for (int64_t u = 0; u < blk; ++u) *out++ = c(s0 + u, t);
    for (int64_t u = 0; u < blk; ++u) {
      for (int64_t v = 0; v < u; ++v) *out++ = c(s0 + u, s0 + v);
      if (nonunit) *out++ = slot(s0 + u);
    }
  }
  for (int64_t s = q * blk; s < N; ++s) {
    for (int64_t t = 0; t < s; ++t) *out++ = c(s, t);
    if (nonunit) *out++ = slot(s);
  }
}

}  // namespace

void strsm_pack_diag_inv_left_avx(QVN_STRSM_PACK_ARGS) {
  pack(true, true, side, uplo, transa, diag, n, a, lda, packed);
}
void strsm_pack_diag_left_avx(QVN_STRSM_PACK_ARGS) {
  pack(false, true, side, uplo, transa, diag, n, a, lda, packed);
}
void strsm_pack_diag_inv_right_avx(QVN_STRSM_PACK_ARGS) {
  pack(true, false, side, uplo, transa, diag, n, a, lda, packed);
}
void strsm_pack_diag_right_avx(QVN_STRSM_PACK_ARGS) {
  pack(false, false, side, uplo, transa, diag, n, a, lda, packed);
}

QVN_TARGET_NS_END
