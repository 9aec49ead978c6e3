// CLASCL: multiplies a single-complex matrix, or the part of it that TYPE
// selects, by the real ratio CTO/CFROM without overflow or underflow on
// the way.
//
// Arguments (by address): TYPE ("G" general, "L" lower triangle, "U" upper
// triangle, "H" upper Hessenberg, "B" lower half of a symmetric band with
// KL sub-diagonals, "Q" upper half with KU super-diagonals, "Z" a band
// matrix as the band LU factorisation stores it), KL, KU, CFROM, CTO, M, N,
// A (leading dimension LDA), LDA, INFO, then TYPE's hidden length.
// INFO: 0; -1 (TYPE), -2 (KL), -3 (KU), -4 (CFROM zero or NaN), -5 (CTO
// NaN), -6 (M), -7 (N), -9 (LDA), reported through XERBLA under "CLASCL"
// with A untouched.
//
// The ratio is applied in as many passes as needed: each pass multiplies
// by the safe minimum, its reciprocal, or the last exact ratio, whichever
// keeps every intermediate in range, so the product is as exact as the
// final value allows. A pass with a factor of exactly one is still made.
#include <algorithm>
#include <cmath>

#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "runtime/core.h"

namespace qvn {

void CLASCL(const char* type, const int64_t* kl_, const int64_t* ku_, const float* cfrom,
            const float* cto, const int64_t* m_, const int64_t* n_, float* a,
            const int64_t* lda_, int64_t* info, int64_t) {
  const int64_t kl = *kl_, ku = *ku_, m = *m_, n = *n_, lda = *lda_;
  *info = 0;
  int itype;
  if (LSAME(type, "G")) itype = 0;
  else if (LSAME(type, "L")) itype = 1;
  else if (LSAME(type, "U")) itype = 2;
  else if (LSAME(type, "H")) itype = 3;
  else if (LSAME(type, "B")) itype = 4;
  else if (LSAME(type, "Q")) itype = 5;
  else if (LSAME(type, "Z")) itype = 6;
  else itype = -1;

  if (itype == -1) *info = -1;
  else if (*cfrom == 0.0f || SISNAN(cfrom)) *info = -4;
  else if (SISNAN(cto)) *info = -5;
  else if (m < 0) *info = -6;
  else if (n < 0 || ((itype == 4 || itype == 5) && n != m)) *info = -7;
  else if (itype <= 3 && lda < std::max<int64_t>(1, m)) *info = -9;
  else if (itype >= 4) {
    if (kl < 0 || kl > std::max<int64_t>(m - 1, 0)) *info = -2;
    else if (ku < 0 || ku > std::max<int64_t>(n - 1, 0) || ((itype == 4 || itype == 5) && kl != ku))
      *info = -3;
    else if ((itype == 4 && lda < kl + 1) || (itype == 5 && lda < ku + 1) ||
             (itype == 6 && lda < 2 * kl + ku + 1))
      *info = -9;
  }
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("CLASCL", &pos, 6);
    return;
  }
  if (m == 0 || n == 0) return;

  const float smlnum = SLAMCH("S");
  const float bignum = 1.0f / smlnum;
  float cfromc = *cfrom, ctoc = *cto;
  bool done;
  do {
    float mul;
    const float cfrom1 = cfromc * smlnum;
    if (cfrom1 == cfromc) {
      // cfromc is infinite: the quotient is a signed zero or a NaN.
      mul = ctoc / cfromc;
      done = true;
    } else {
      const float cto1 = ctoc / bignum;
      if (cto1 == ctoc) {
        // ctoc is zero or infinite.
        mul = ctoc;
        done = true;
        cfromc = 1.0f;
      } else if (std::fabs(cfrom1) > std::fabs(ctoc) && ctoc != 0.0f) {
        mul = smlnum;
        done = false;
        cfromc = cfrom1;
      } else if (std::fabs(cto1) > std::fabs(cfromc)) {
        mul = bignum;
        done = false;
        ctoc = cto1;
      } else {
        mul = ctoc / cfromc;
        done = true;
      }
    }
    for (int64_t j = 1; j <= n; ++j) {
      int64_t lo, hi;
      switch (itype) {
        case 0: lo = 1, hi = m; break;
        case 1: lo = j, hi = m; break;
        case 2: lo = 1, hi = std::min(j, m); break;
        case 3: lo = 1, hi = std::min(j + 1, m); break;
        case 4: lo = 1, hi = std::min(kl + 1, n + 1 - j); break;
        case 5: lo = std::max<int64_t>(ku + 2 - j, 1), hi = ku + 1; break;
        default:
          lo = std::max(kl + ku + 2 - j, kl + 1);
          hi = std::min(2 * kl + ku + 1, kl + ku + 1 + m - j);
          break;
      }
      float* col = a + 2 * (j - 1) * lda;
      for (int64_t i = lo; i <= hi; ++i) {
        col[2 * (i - 1)] *= mul;
        col[2 * (i - 1) + 1] *= mul;
      }
    }
  } while (!done);
}

}  // namespace qvn
