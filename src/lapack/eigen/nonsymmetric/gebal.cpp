// CGEBAL: balances a general single-complex matrix. Rows and columns are
// permuted to isolate eigenvalues that can be read off at once (leaving the
// active block ILO..IHI), then rows and columns of the active block are
// scaled by powers of two so that each row and its column have comparable
// norms. The balanced matrix is D^-1 * P^T * A * P * D.
//
// Arguments (by address): JOB ("N" nothing but SCALE = 1, "P" permute,
// "S" scale, "B" both), N, A (leading dimension LDA; out the balanced
// matrix), LDA, ILO, IHI (out), SCALE (N reals, out: the exchanged index for
// j outside ILO..IHI, the scaling factor inside), INFO, JOB's hidden length.
// INFO: 0; -1 (JOB), -2 (N), -4 (LDA) through XERBLA under "CGEBAL";
// -3 when a NaN reaches the scaling loop: reported as code 3, the routine
// stops there with ILO and IHI unwritten.
//
// A NaN entry counts as non-zero in the permutation search. The largest
// entries of a row and column are measured in double precision, so their
// moduli cannot overflow or underflow.
#include <algorithm>
#include <cmath>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "runtime/core.h"

namespace qvn {
namespace {

bool gebal_nonzero(const float* e) { return !(e[0] == 0.0f) || !(e[1] == 0.0f); }

// Fortran MAX/MIN as the balancing loop relies on them: a NaN among the
// earlier operands is passed over, a NaN last makes the result NaN.
double max_last(double r, double last) { return r > last ? r : last; }
double min_last(double r, double last) { return r < last ? r : last; }

double gebal_modulus(const float* e) {
  const double re = e[0], im = e[1];
  return std::sqrt(re * re + im * im);
}

// SCALE(m) = j, and rows/columns j and m exchanged (1-based).
void exchange(int64_t j, int64_t m, int64_t k, int64_t l, int64_t n, float* a, int64_t lda,
              float* scale) {
  scale[m - 1] = static_cast<float>(j);
  if (j == m) return;
  const int64_t one = 1, cnt = n - k + 1;
  cswap_dispatch(&l, a + 2 * (j - 1) * lda, &one, a + 2 * (m - 1) * lda, &one);
  cswap_dispatch(&cnt, a + 2 * ((j - 1) + (k - 1) * lda), &lda, a + 2 * ((m - 1) + (k - 1) * lda),
                 &lda);
}

}  // namespace

void CGEBAL(const char* job, const int64_t* n_, float* a, const int64_t* lda_, int64_t* ilo,
            int64_t* ihi, float* scale, int64_t* info, int64_t) {
  const int64_t n = *n_, lda = *lda_;
  *info = 0;
  if (!LSAME(job, "N") && !LSAME(job, "P") && !LSAME(job, "S") && !LSAME(job, "B"))
    *info = -1;
  else if (n < 0)
    *info = -2;
  else if (lda < std::max<int64_t>(1, n))
    *info = -4;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("CGEBAL", &pos, 6);
    return;
  }
  auto at = [&](int64_t i, int64_t j) { return a + 2 * ((i - 1) + (j - 1) * lda); };

  int64_t k = 1, l = n;
  if (n == 0) {
    *ilo = 1;
    *ihi = 0;
    return;
  }
  if (LSAME(job, "N")) {
    for (int64_t i = 0; i < n; ++i) scale[i] = 1.0f;
    *ilo = 1;
    *ihi = n;
    return;
  }

  if (!LSAME(job, "S")) {
    // Rows whose off-diagonal part within columns 1..l is zero: their
    // eigenvalue is isolated at the bottom.
    for (bool found = true; found;) {
      found = false;
      for (int64_t j = l; j >= 1 && !found; --j) {
        bool cand = true;
        for (int64_t i = 1; i <= l && cand; ++i)
          if (i != j && gebal_nonzero(at(j, i))) cand = false;
        if (!cand) continue;
        exchange(j, l, k, l, n, a, lda, scale);
        if (l == 1) {
          *ilo = k;
          *ihi = 1;
          return;
        }
        --l;
        found = true;
      }
    }
    // Columns whose off-diagonal part within rows k..l is zero: isolated
    // at the top.
    for (bool found = true; found;) {
      found = false;
      for (int64_t j = k; j <= l && !found; ++j) {
        bool cand = true;
        for (int64_t i = k; i <= l && cand; ++i)
          if (i != j && gebal_nonzero(at(i, j))) cand = false;
        if (!cand) continue;
        exchange(j, k, k, l, n, a, lda, scale);
        ++k;
        found = true;
      }
    }
  }

  for (int64_t i = k; i <= l; ++i) scale[i - 1] = 1.0f;
  if (LSAME(job, "P")) {
    *ilo = k;
    *ihi = l;
    return;
  }

  const float sfmin1 = SLAMCH("S") / SLAMCH("P");
  const float sfmax1 = 1.0f / sfmin1;
  const float sfmin2 = sfmin1 * 2.0f;
  const float sfmax2 = 1.0f / sfmin2;
  const float sclfac = 2.0f, factor = 0.95f;
  const int64_t one = 1, len = l - k + 1, rowlen = n - k + 1;

  for (bool noconv = true; noconv;) {
    noconv = false;
    for (int64_t i = k; i <= l; ++i) {
      float c = scnrm2_dispatch(&len, at(k, i), &one);
      float r = scnrm2_dispatch(&len, at(i, k), &lda);
      const int64_t ica = icamax_entry(&l, at(1, i), &one);
      const int64_t ira = icamax_entry(&rowlen, at(i, k), &lda);
      // Kept in double until the first multiplication rounds them to single.
      double ca = gebal_modulus(at(ica, i));
      double ra = gebal_modulus(at(i, ira + k - 1));
      if (c == 0.0f || r == 0.0f) continue;
      // A NaN in the row or column stops here: further on the scaling
      // bounds can end both loops before their own NaN test with f = 1,
      // and the sweep would then repeat forever without a change.
      if (std::isnan(static_cast<double>(c) + ca + r + ra)) {
        *info = -3;
        const int64_t pos = 3;
        XERBLA("CGEBAL", &pos, 6);
        return;
      }
      float g = r / sclfac, f = 1.0f;
      const float s = c + r;
      for (;;) {
        if (c >= g) break;
        double mx = f;
        if (c > mx) mx = c;
        mx = max_last(mx, ca);
        double mn = r;
        if (g < mn) mn = g;
        mn = min_last(mn, ra);
        if (mx >= sfmax2 || mn <= sfmin2) break;
        const double sum = static_cast<double>(f + c) + ca + r + g + ra;
        if (std::isnan(sum)) {
          *info = -3;
          const int64_t pos = 3;
          XERBLA("CGEBAL", &pos, 6);
          return;
        }
        f *= sclfac;
        c *= sclfac;
        ca = static_cast<float>(ca * sclfac);
        r /= sclfac;
        g /= sclfac;
        ra = static_cast<float>(ra / sclfac);
      }
      g = c / sclfac;
      for (;;) {
        if (r > g) break;
        const double mx = max_last(r, ra);
        double mn = f;
        if (c < mn) mn = c;
        if (g < mn) mn = g;
        mn = min_last(mn, ca);
        if (mx >= sfmax2 || mn <= sfmin2) break;
        f /= sclfac;
        c /= sclfac;
        g /= sclfac;
        ca = static_cast<float>(ca / sclfac);
        r *= sclfac;
        ra = static_cast<float>(ra * sclfac);
      }
      if (c + r >= factor * s) continue;
      float& sc = scale[i - 1];
      if (f < 1.0f && sc < 1.0f && f * sc <= sfmin1) continue;
      if (f > 1.0f && sc > 1.0f && sc >= sfmax1 / f) continue;
      const float rf = 1.0f / f;
      sc *= f;
      noconv = true;
      csscal_entry(&rowlen, &rf, at(i, k), &lda);
      csscal_entry(&l, &f, at(1, i), &one);
    }
  }
  *ilo = k;
  *ihi = l;
}

}  // namespace qvn
