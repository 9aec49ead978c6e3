// The STRSM leaf drivers of the avx target: one diagonal block of the
// recursive solve. The largest part of the block that the solve kernels
// take is packed (reciprocals of the diagonal, or the plain diagonal when
// it holds a subnormal value whose reciprocal could overflow) and solved by
// the kernels; the rows or columns left over go through the unpacked GEMM
// and the plain-loop solver, which divides.
#include <immintrin.h>

#include <cstring>

#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "blas3/s/avx/strsm_avx.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

// True when any of the n diagonal entries a[i*(lda+1)] is subnormal (zero
// exponent, nonzero fraction; either sign). Reads every entry, eight a step.
bool has_subnormal(int64_t n, const float* a, int64_t lda) {
  const __m256 expo = _mm256_castsi256_ps(_mm256_set1_epi32(0x7F800000));
  const __m256 frac = _mm256_castsi256_ps(_mm256_set1_epi32(0x007FFFFF));
  const __m256 zero = _mm256_setzero_ps();
  int found = 0;
  int64_t i = 0;
  const int64_t st = lda + 1;
  for (; i + 8 <= n; i += 8) {
    const __m256 d = _mm256_setr_ps(a[i * st], a[(i + 1) * st], a[(i + 2) * st], a[(i + 3) * st],
                                    a[(i + 4) * st], a[(i + 5) * st], a[(i + 6) * st],
                                    a[(i + 7) * st]);
    // Bit patterns compared as integers through the float unit: a zero
    // field compares equal to +0.0 exactly when all its bits are clear.
    const __m256 e = _mm256_and_ps(d, expo), f = _mm256_and_ps(d, frac);
    const __m256 ez = _mm256_cmp_ps(e, zero, _CMP_EQ_OQ);
    const __m256 fz = _mm256_cmp_ps(f, zero, _CMP_EQ_OQ);
    found |= _mm256_movemask_ps(_mm256_andnot_ps(fz, ez));
  }
  for (; i < n; ++i) {
    uint32_t u;
    std::memcpy(&u, a + i * st, sizeof u);
    found |= (u & 0x7F800000u) == 0 && (u & 0x007FFFFFu) != 0;
  }
  return found != 0;
}

}  // namespace

void strsm_leaf_left_avx(const char* upper_f, const char* notrans_f, const char* trans_t,
                         const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                         const float* a, const int64_t* lda, float* b, const int64_t* ldb,
                         int64_t level, const int64_t* count, const strsm_level* table,
                         l3_kobj<float>* kobj) {
  (void)trans_t, (void)alpha, (void)count, (void)kobj;
  static const float one = 1.0f, minus_one = -1.0f;
  const int64_t M = *m, N = *n, LDA = *lda, LDB = *ldb;
  const bool upper = *upper_f != 0, notrans = *notrans_f != 0;
  const char tr = notrans ? 'N' : 'T', uplo = upper ? 'U' : 'L', side = 'L';
  const bool unit = (*diag & ~0x20) == 'U';
  // The packer and the plain solver read "N" as non-unit and any other
  // letter as unit: they get the reading made here, so a letter that is
  // neither "U" nor "N" cannot split one block between two readings.
  const char dg = unit ? 'U' : 'N';
  diag = &dg;
  const bool div = !unit && M >= 1 && has_subnormal(M, a, LDA);
  const bool forward = upper != notrans;  // op(A) lower
  const int64_t Mb = M / 8 * 8, Mr = M - Mb, Nb = N / 8 * 8, Nr = N - Nb;
  auto A = [&](int64_t i, int64_t j) { return a + i + j * LDA; };
  auto B = [&](int64_t i, int64_t j) { return b + i + j * LDB; };
  if (Nb > 0) {
    if (Mb > 0) {
      const int64_t o = forward ? 0 : Mr;  // the packed block
      (div ? strsm_pack_diag_left_avx : strsm_pack_diag_inv_left_avx)(&side, &uplo, &tr, diag,
                                                                     &Mb, A(o, o), lda,
                                                                     table[level].work_a);
      strsm_solve_sig* const k =
          forward ? (unit ? strsm_solve_left_fwd_unit_avx
                          : div ? strsm_solve_left_fwd_div_avx : strsm_solve_left_fwd_inv_avx)
                  : (unit ? strsm_solve_left_bwd_unit_avx
                          : div ? strsm_solve_left_bwd_div_avx : strsm_solve_left_bwd_inv_avx);
      k(&Mb, &Nb, table[level].work_a, table[level].work_b, B(o, 0), ldb);
      if (Mr > 0) {
        const char* ta = notrans ? "N" : "T";
        if (upper && notrans)
          sgemm_nopack_avx(ta, "N", &Mr, &Nb, &Mb, &minus_one, A(0, Mr), lda, B(Mr, 0), ldb, &one,
                           B(0, 0), ldb);
        else if (upper)
          sgemm_nopack_avx(ta, "N", &Mr, &Nb, &Mb, &minus_one, A(0, Mb), lda, B(0, 0), ldb, &one,
                           B(Mb, 0), ldb);
        else if (notrans)
          sgemm_nopack_avx(ta, "N", &Mr, &Nb, &Mb, &minus_one, A(Mb, 0), lda, B(0, 0), ldb, &one,
                           B(Mb, 0), ldb);
        else
          sgemm_nopack_avx(ta, "N", &Mr, &Nb, &Mb, &minus_one, A(Mr, 0), lda, B(Mr, 0), ldb, &one,
                           B(0, 0), ldb);
        const int64_t r = forward ? Mb : 0;
        strsm_unblocked_avx(&side, &uplo, &tr, diag, &Mr, &Nb, &one, A(r, r), lda, B(r, 0), ldb);
      }
    } else if (M > 0) {
      strsm_unblocked_avx(&side, &uplo, &tr, diag, &M, &Nb, &one, a, lda, b, ldb);
    }
  }
  if (Nr > 0) strsm_unblocked_avx(&side, &uplo, &tr, diag, &M, &Nr, &one, a, lda, B(0, Nb), ldb);
}

void strsm_leaf_right_avx(const char* upper_f, const char* notrans_f, const char* trans_t,
                          const char* diag, const int64_t* m, const int64_t* n,
                          const float* alpha, const float* a, const int64_t* lda, float* b,
                          const int64_t* ldb, int64_t level, const int64_t* count,
                          const strsm_level* table, l3_kobj<float>* kobj) {
  (void)trans_t, (void)alpha, (void)count, (void)kobj;
  static const float one = 1.0f;
  const int64_t M = *m, N = *n, LDB = *ldb;
  const bool upper = *upper_f != 0, notrans = *notrans_f != 0;
  const char tr = notrans ? 'N' : 'T', uplo = upper ? 'U' : 'L', side = 'R';
  const bool unit = (*diag & ~0x20) == 'U';
  const char dg = unit ? 'U' : 'N';  // one reading of diag for every callee
  diag = &dg;
  const bool div = !unit && N >= 1 && has_subnormal(N, a, *lda);
  const bool forward = upper == notrans;  // op(A) upper
  const int64_t M16 = M / 16 * 16, M8 = M / 8 * 8, R8 = M8 - M16, Mr = M - M8;
  auto rest = [&]() {
    if (Mr > 0) strsm_unblocked_avx(&side, &uplo, &tr, diag, &Mr, &N, &one, a, lda, b + M8, ldb);
  };
  if (!forward) rest();
  if (M8 > 0) {
    float* packed = table[level].work_a;
    float* work = table[level].work_b;
    (div ? strsm_pack_diag_right_avx : strsm_pack_diag_inv_right_avx)(&side, &uplo, &tr, diag, &N,
                                                                      a, lda, packed);
    strsm_solve_sig* k16;
    strsm_solve_sig* k8;
    if (forward) {
      k16 = unit ? strsm_solve_right_fwd_unit_r16_avx
                 : div ? strsm_solve_right_fwd_div_r16_avx : strsm_solve_right_fwd_inv_r16_avx;
      k8 = unit ? strsm_solve_right_fwd_unit_r8_avx
                : div ? strsm_solve_right_fwd_div_r8_avx : strsm_solve_right_fwd_inv_r8_avx;
    } else {
      k16 = unit ? strsm_solve_right_bwd_unit_r16_avx
                 : div ? strsm_solve_right_bwd_div_r16_avx : strsm_solve_right_bwd_inv_r16_avx;
      k8 = unit ? strsm_solve_right_bwd_unit_r8_avx
                : div ? strsm_solve_right_bwd_div_r8_avx : strsm_solve_right_bwd_inv_r8_avx;
    }
    if (M16 > 0) k16(&N, &M16, packed, work, b, ldb);
    if (R8 == 8) {
      const int64_t eight = 8;
      k8(&N, &eight, packed, work, b + M16, ldb);
    }
    (void)LDB;
  }
  if (forward) rest();
}

QVN_TARGET_NS_END
