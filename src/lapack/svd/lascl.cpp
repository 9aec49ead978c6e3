// DLASCL, SLASCL, CLASCL: multiply the M-by-N matrix A (real, or single
// complex for CLASCL, whose real factor scales both parts of every entry)
// by CTO/CFROM without overflow or underflow of the ratio, stepping by the
// safe minimum or its reciprocal until the remaining factor is
// representable.
// DISNAN, DLAISNAN: the NaN test of the double routine (SLASCL takes SISNAN).
//
// Arguments (by address): TYPE, a letter giving the storage of A: "G" full,
// "L" lower triangular, "U" upper triangular, "H" upper Hessenberg, "B" the
// lower half of a symmetric band matrix (KL subdiagonals), "Q" its upper half
// (KU superdiagonals), "Z" a general band matrix stored as the banded LU
// factorisation keeps it (rows KL+1 ... 2*KL+KU+1); KL, KU (read for the band
// types only, but must be valid addresses), CFROM, CTO, M, N, A, LDA, INFO;
// then the hidden length of TYPE.
// INFO: 0, or minus the position of the first bad argument, checked in the
// order TYPE (-1), CFROM zero or NaN (-4), CTO NaN (-5), M (-6), N (-7, also
// N != M for "B" and "Q"), LDA for the dense types (-9), KL (-2), KU (-3,
// also KL != KU for "B" and "Q"), LDA for the band types (-9); reported
// once through XERBLA, with nothing scaled.
//
// Every step multiplies the selected entries, a factor of 1 included, so
// the count of passes depends on CFROM and CTO alone. An infinite CFROM
// ends with a signed-zero factor (a NaN one for an infinite CTO too); a zero
// or infinite CTO is applied in one step.
#include <cmath>
#include <algorithm>
#include <cstdint>

#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/svd/gen_prec.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
bool is_nan(const T* x);
template <>
bool is_nan<double>(const double* x) {
  return DISNAN(x) != 0;
}
template <>
bool is_nan<float>(const float* x) {
  return SISNAN(x) != 0;
}

enum lascl_type { k_full, k_lower, k_upper, k_hessenberg, k_band_lower, k_band_upper, k_band };

int type_code(const char* type) {
  static const char letters[] = "GLUHBQZ";
  for (int k = 0; k < 7; ++k)
    if (LSAME(type, &letters[k])) return k;
  return -1;
}

// One column's run of rows scaled by mul; a plain loop the compiler turns
// into packed multiplies (one factor for all, so the grouping changes no bit).
template <class T>
void scale_run(T* x, int64_t count, T mul) {
  for (int64_t i = 0; i < count; ++i) x[i] *= mul;
}

// W reals to an entry: 1 for real matrices, 2 for complex ones (LDA counts
// entries).
template <class T, int W>
void scale_selected(int code, int64_t kl, int64_t ku, int64_t m, int64_t n, T* a, int64_t lda,
                    T mul) {
  for (int64_t j = 1; j <= n; ++j) {
    int64_t first = 1, last = m;  // 1-based rows of column j
    switch (code) {
      case k_full: break;
      case k_lower: first = j; break;
      case k_upper: last = std::min(j, m); break;
      case k_hessenberg: last = std::min(j + 1, m); break;
      case k_band_lower: last = std::min(kl + 1, n + 1 - j); break;
      case k_band_upper: first = std::max(ku + 2 - j, int64_t{1}); last = ku + 1; break;
      default:
        first = std::max(kl + ku + 2 - j, kl + 1);
        last = std::min(2 * kl + ku + 1, kl + ku + 1 + m - j);
        break;
    }
    if (last >= first) scale_run(a + W * ((j - 1) * lda + (first - 1)), W * (last - first + 1), mul);
  }
}

template <class T, int W>
void lascl(const char* name, const char* type, const int64_t* klp, const int64_t* kup,
           const T* cfrom, const T* cto, const int64_t* mp, const int64_t* np, T* a,
           const int64_t* ldap, int64_t* info) {
  *info = 0;
  const int code = type_code(type);
  const int64_t m = *mp, n = *np, lda = *ldap;
  if (code == -1) {
    *info = -1;
  } else if (*cfrom == T(0) || is_nan(cfrom)) {
    *info = -4;
  } else if (is_nan(cto)) {
    *info = -5;
  } else if (m < 0) {
    *info = -6;
  } else if (n < 0 || ((code == k_band_lower || code == k_band_upper) && n != m)) {
    *info = -7;
  } else if (code <= k_hessenberg && lda < std::max(int64_t{1}, m)) {
    *info = -9;
  } else if (code >= k_band_lower) {
    const int64_t kl = *klp, ku = *kup;
    if (kl < 0 || kl > std::max(m - 1, int64_t{0})) {
      *info = -2;
    } else if (ku < 0 || ku > std::max(n - 1, int64_t{0}) ||
               ((code == k_band_lower || code == k_band_upper) && kl != ku)) {
      *info = -3;
    } else if ((code == k_band_lower && lda < kl + 1) ||
               (code == k_band_upper && lda < ku + 1) ||
               (code == k_band && lda < 2 * kl + ku + 1)) {
      *info = -9;
    }
  }
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA(name, &pos, 6);
    return;
  }
  if (n == 0 || m == 0) return;
  const int64_t kl = code >= k_band_lower ? *klp : 0;
  const int64_t ku = code >= k_band_lower ? *kup : 0;
  const T smlnum = gen::lamch<T>("S");
  const T bignum = T(1) / smlnum;
  T cfromc = *cfrom;
  T ctoc = *cto;
  bool done = false;
  while (!done) {
    const T cfrom1 = cfromc * smlnum;
    T mul;
    if (cfrom1 == cfromc) {
      // cfromc is infinite: a signed zero (NaN for an infinite ctoc) at once.
      mul = ctoc / cfromc;
      done = true;
    } else {
      const T cto1 = ctoc / bignum;
      if (cto1 == ctoc) {
        // ctoc is zero or infinite.
        mul = ctoc;
        done = true;
        cfromc = T(1);
      } else if (std::fabs(cfrom1) > std::fabs(ctoc) && ctoc != T(0)) {
        mul = smlnum;
        cfromc = cfrom1;
      } else if (std::fabs(cto1) > std::fabs(cfromc)) {
        mul = bignum;
        ctoc = cto1;
      } else {
        mul = ctoc / cfromc;
        done = true;
      }
    }
    scale_selected<T, W>(code, kl, ku, m, n, a, lda, mul);
  }
}

}  // namespace

int64_t DLAISNAN(const double* a, const double* b) { return *a != *b ? 1 : 0; }
int64_t DISNAN(const double* x) { return DLAISNAN(x, x); }

void DLASCL(const char* type, const int64_t* kl, const int64_t* ku, const double* cfrom,
            const double* cto, const int64_t* m, const int64_t* n, double* a,
            const int64_t* lda, int64_t* info, int64_t) {
  lascl<double, 1>("DLASCL", type, kl, ku, cfrom, cto, m, n, a, lda, info);
}
void SLASCL(const char* type, const int64_t* kl, const int64_t* ku, const float* cfrom,
            const float* cto, const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
            int64_t* info, int64_t) {
  lascl<float, 1>("SLASCL", type, kl, ku, cfrom, cto, m, n, a, lda, info);
}
void CLASCL(const char* type, const int64_t* kl, const int64_t* ku, const float* cfrom,
            const float* cto, const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
            int64_t* info, int64_t) {
  lascl<float, 2>("CLASCL", type, kl, ku, cfrom, cto, m, n, a, lda, info);
}

}  // namespace qvn
