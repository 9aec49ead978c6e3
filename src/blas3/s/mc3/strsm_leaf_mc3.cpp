// The STRSM leaf drivers of the mc3 target: one diagonal block of the
// recursive solve goes to the kernel of its side, triangle and
// transposition, or, when its non-unit diagonal holds a subnormal value
// (which the right-side kernels would invert), to the plain-loop solver,
// which divides.
#include <cstring>

#include "blas3/s/mc3/strsm_mc3.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

// True when any of the k diagonal elements a[i*(lda+1)] is subnormal (zero
// exponent field, nonzero fraction), either sign. Reads all k, four at a
// time while four remain.
bool diagonal_has_subnormal(int64_t k, const float* a, int64_t lda) {
  const __m128i expo = _mm_set1_epi32(0x7F800000), frac = _mm_set1_epi32(0x007FFFFF);
  __m128i flags = _mm_setzero_si128();
  int64_t i = 0;
  for (; i + 4 <= k; i += 4) {
    const __m128 d = _mm_setr_ps(a[i * (lda + 1)], a[(i + 1) * (lda + 1)], a[(i + 2) * (lda + 1)],
                                 a[(i + 3) * (lda + 1)]);
    const __m128i bits = _mm_castps_si128(d);
    const __m128i zero_exp = _mm_cmpeq_epi32(_mm_and_si128(bits, expo), _mm_setzero_si128());
    const __m128i some_frac =
        _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(bits, frac), _mm_setzero_si128()),
                      _mm_set1_epi32(-1));
    flags = _mm_or_si128(flags, _mm_and_si128(zero_exp, some_frac));
  }
  bool any = _mm_movemask_epi8(flags) != 0;
  for (; i < k; ++i) {
    uint32_t u;
    std::memcpy(&u, a + i * (lda + 1), sizeof u);
    any |= (u & 0x7F800000u) == 0 && (u & 0x007FFFFFu) != 0;
  }
  return any;
}

void leaf(bool left, QVN_STRSM_LEAF_ARGS) {
  (void)trans_t;
  static const float one = 1.0f;
  const char trans_letter = *notrans != 0 ? 'N' : 'T';
  const bool unit = (*diag & ~0x20) == 'U';
  const int64_t k = left ? *m : *n;
  if (!unit && k > 0 && diagonal_has_subnormal(k, a, *lda)) {
    // The plain solver reads "N" as non-unit and any other letter as unit,
    // the kernels "U" as unit: hand it the reading made here, so a letter
    // that is neither cannot make the two disagree.
    const char side = left ? 'L' : 'R', uplo = *upper != 0 ? 'U' : 'L', nonunit = 'N';
    strsm_unblocked_mc3(&side, &uplo, &trans_letter, &nonunit, m, n, &one, a, lda, b, ldb);
    return;
  }
  strsm_kernel_sig* const kernels[2][2][2] = {
      // [left][upper][notrans]
      {{strsm_solve_right_lower_t_mc3, strsm_solve_right_lower_n_mc3},
       {strsm_case_right_upper_t_mc3, strsm_case_right_upper_n_mc3}},
      {{strsm_solve_left_lower_t_mc3, strsm_solve_left_lower_n_mc3},
       {strsm_solve_left_upper_t_mc3, strsm_solve_left_upper_n_mc3}}};
  kernels[left][*upper != 0][*notrans != 0](diag, m, n, left ? &one : alpha, a, lda, b, ldb);
}

}  // namespace

void strsm_leaf_left_mc3(QVN_STRSM_LEAF_ARGS) {
  leaf(true, upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb);
}
void strsm_leaf_right_mc3(QVN_STRSM_LEAF_ARGS) {
  leaf(false, upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
