// SSTERF: all eigenvalues of a real symmetric tridiagonal matrix by the
// root-free (Pal-Walker-Kahan) variant of the implicit QL/QR iteration,
// which works on the squares of the off-diagonal entries. SLAE2: the
// eigenvalues of a 2 by 2 symmetric matrix. SLANST: a norm of a symmetric
// tridiagonal matrix.
//
// SSTERF arguments (by address): N, D (N; out: the eigenvalues ascending),
// E (N-1; destroyed), INFO.
// INFO: 0; -1 for N < 0 (reported through XERBLA as "SSTERF"); i > 0 when
// 30*N sweeps did not bring i off-diagonal entries to zero (D then holds
// the finished blocks' eigenvalues and is not sorted).
//
// Each unreduced block is scaled into [SSFMIN, SSFMAX] when its largest
// entry lies outside, so that the squares cannot overflow or underflow, and
// worked from its end of smaller diagonal magnitude (QL top down, QR bottom
// up).
#include <cmath>

#include "entry/diag.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "lapack/eigen/symmetric/tridiag_common.h"
#include "lapack/lapack.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"

namespace qvn {

void SLAE2(const float* a, const float* b, const float* c, float* rt1, float* rt2) {
  const sym2x2 v = sym2x2_values(*a, *b, *c);
  *rt1 = v.rt1;
  *rt2 = v.rt2;
}

float SLANST(const char* norm, const int64_t* n_, const float* d, const float* e, int64_t) {
  const int64_t n = *n_;
  if (n <= 0) return 0.0f;
  float anorm = 0.0f;
  auto take = [&](float v) {
    if (anorm < v || SISNAN(&v)) anorm = v;
  };
  if (LSAME(norm, "M")) {
    anorm = std::fabs(d[n - 1]);
    for (int64_t i = 0; i < n - 1; ++i) {
      take(std::fabs(d[i]));
      take(std::fabs(e[i]));
    }
  } else if (LSAME(norm, "O") || *norm == '1' || LSAME(norm, "I")) {
    if (n == 1) return std::fabs(d[0]);
    anorm = std::fabs(d[0]) + std::fabs(e[0]);
    take(std::fabs(e[n - 2]) + std::fabs(d[n - 1]));
    for (int64_t i = 1; i < n - 1; ++i) take(std::fabs(d[i]) + std::fabs(e[i]) + std::fabs(e[i - 1]));
  } else if (LSAME(norm, "F") || LSAME(norm, "E")) {
    float scale = 0.0f, sumsq = 1.0f;
    const int64_t one = 1;
    if (n > 1) {
      const int64_t nm1 = n - 1;
      SLASSQ(&nm1, e, &one, &scale, &sumsq);
      sumsq = sumsq + sumsq;
    }
    SLASSQ(n_, d, &one, &scale, &sumsq);
    anorm = scale * std::sqrt(sumsq);
  }
  return anorm;
}

void SSTERF(const int64_t* n_, float* d, float* e, int64_t* info) {
  const int64_t n = *n_;
  *info = 0;
  if (n < 0) {
    *info = -1;
    const int64_t pos = 1;
    XERBLA("SSTERF", &pos, 6);
    return;
  }
  if (n <= 1) return;
  const float eps = SLAMCH("E");
  const float eps2 = eps * eps;
  const float safmin = SLAMCH("S");
  const float safmax = 1.0f / safmin;
  const float ssfmax = std::sqrt(safmax) / 3.0f;
  const float ssfmin = std::sqrt(safmin) / eps2;
  const int64_t nmaxit = 30 * n;
  int64_t jtot = 0;
  int64_t l1 = 1;
  const int64_t zero = 0, one = 1;
  // 1-based views.
  float* D = d - 1;
  float* E = e - 1;
  int64_t iinfo = 0;

  for (;;) {
    if (l1 > n) break;
    if (l1 > 1) E[l1 - 1] = 0.0f;
    int64_t m = l1;
    for (; m <= n - 1; ++m) {
      if (std::fabs(E[m]) <= (std::sqrt(std::fabs(D[m])) * std::sqrt(std::fabs(D[m + 1]))) * eps) {
        E[m] = 0.0f;
        break;
      }
    }
    int64_t l = l1;
    const int64_t lsv = l;
    int64_t lend = m;
    const int64_t lendsv = lend;
    l1 = m + 1;
    if (lend == l) continue;

    const int64_t len = lend - l + 1;
    const float anorm = SLANST("M", &len, &D[l], &E[l]);
    if (anorm == 0.0f) continue;
    const int iscale = scale_block(anorm, ssfmax, ssfmin, len, &D[l], &E[l], n_);
    for (int64_t i = l; i <= lend - 1; ++i) E[i] = E[i] * E[i];

    if (std::fabs(D[lend]) < std::fabs(D[l])) {
      lend = lsv;
      l = lendsv;
    }
    if (lend >= l) {
      // QL iteration.
      for (;;) {
        if (l != lend) {
          for (m = l; m <= lend - 1; ++m)
            if (std::fabs(E[m]) <= eps2 * std::fabs(D[m] * D[m + 1])) break;
        } else {
          m = lend;
        }
        if (m < lend) E[m] = 0.0f;
        float p = D[l];
        if (m == l) {
          D[l] = p;
          ++l;
          if (l <= lend) continue;
          break;
        }
        if (m == l + 1) {
          float rte = std::sqrt(E[l]);
          float rt1, rt2;
          SLAE2(&D[l], &rte, &D[l + 1], &rt1, &rt2);
          D[l] = rt1;
          D[l + 1] = rt2;
          E[l] = 0.0f;
          l += 2;
          if (l <= lend) continue;
          break;
        }
        if (jtot == nmaxit) break;
        ++jtot;
        float rte = std::sqrt(E[l]);
        float sigma = (D[l + 1] - p) / (2.0f * rte);
        const float fone = 1.0f;
        float r = SLAPY2(&sigma, &fone);
        sigma = p - (rte / (sigma + ssign_value(&r, &sigma)));
        float c = 1.0f, s = 0.0f;
        float gamma = D[m] - sigma;
        p = gamma * gamma;
        for (int64_t i = m - 1; i >= l; --i) {
          const float bb = E[i];
          r = p + bb;
          if (i != m - 1) E[i + 1] = s * r;
          const float oldc = c;
          c = p / r;
          s = bb / r;
          const float oldgam = gamma;
          const float alpha = D[i];
          gamma = c * (alpha - sigma) - s * oldgam;
          D[i + 1] = oldgam + (alpha - gamma);
          if (c != 0.0f)
            p = (gamma * gamma) / c;
          else
            p = oldc * bb;
        }
        E[l] = s * p;
        D[l] = sigma + gamma;
      }
    } else {
      // QR iteration.
      for (;;) {
        for (m = l; m >= lend + 1; --m)
          if (std::fabs(E[m - 1]) <= eps2 * std::fabs(D[m] * D[m - 1])) break;
        if (m < lend + 1) m = lend;
        if (m > lend) E[m - 1] = 0.0f;
        float p = D[l];
        if (m == l) {
          D[l] = p;
          --l;
          if (l >= lend) continue;
          break;
        }
        if (m == l - 1) {
          float rte = std::sqrt(E[l - 1]);
          float rt1, rt2;
          SLAE2(&D[l], &rte, &D[l - 1], &rt1, &rt2);
          D[l] = rt1;
          D[l - 1] = rt2;
          E[l - 1] = 0.0f;
          l -= 2;
          if (l >= lend) continue;
          break;
        }
        if (jtot == nmaxit) break;
        ++jtot;
        float rte = std::sqrt(E[l - 1]);
        float sigma = (D[l - 1] - p) / (2.0f * rte);
        const float fone = 1.0f;
        float r = SLAPY2(&sigma, &fone);
        sigma = p - (rte / (sigma + ssign_value(&r, &sigma)));
        float c = 1.0f, s = 0.0f;
        float gamma = D[m] - sigma;
        p = gamma * gamma;
        for (int64_t i = m; i <= l - 1; ++i) {
          const float bb = E[i];
          r = p + bb;
          if (i != m) E[i - 1] = s * r;
          const float oldc = c;
          c = p / r;
          s = bb / r;
          const float oldgam = gamma;
          const float alpha = D[i + 1];
          gamma = c * (alpha - sigma) - s * oldgam;
          D[i] = oldgam + (alpha - gamma);
          if (c != 0.0f)
            p = (gamma * gamma) / c;
          else
            p = oldc * bb;
        }
        E[l - 1] = s * p;
        D[l] = sigma + gamma;
      }
    }
    // Undo the scaling of the block (D only).
    const int64_t lsvlen = lendsv - lsv + 1;
    if (iscale == 1) SLASCL("G", &zero, &zero, &ssfmax, &anorm, &lsvlen, &one, &D[lsv], n_, &iinfo);
    if (iscale == 2) SLASCL("G", &zero, &zero, &ssfmin, &anorm, &lsvlen, &one, &D[lsv], n_, &iinfo);
    if (jtot >= nmaxit) {
      for (int64_t i = 1; i <= n - 1; ++i)
        if (E[i] != 0.0f) ++*info;
      return;
    }
  }
  SLASRT("I", n_, d, info);
}

}  // namespace qvn
