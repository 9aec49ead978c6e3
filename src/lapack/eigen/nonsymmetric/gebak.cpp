// CGEBAK: undoes the balancing of CGEBAL on a set of eigenvectors: the rows
// of the active block are scaled back, then the exchanges are undone.
//
// Arguments (by address): JOB ("N", "P", "S", "B": what is undone), SIDE
// ("R" right eigenvectors, "L" left ones), N, ILO, IHI, SCALE (as CGEBAL
// returned them), M (number of columns of V), V (N by M, leading dimension
// LDV; in/out), LDV, INFO, then the two hidden lengths.
// INFO: 0; -1 (JOB), -2 (SIDE), -3 (N), -4 (ILO), -5 (IHI), -7 (M), -9
// (LDV), reported through XERBLA under "CGEBAK" with V untouched.
//
// Right eigenvectors of the balanced matrix map back by D (row i times
// SCALE(i)), left ones by D^-1. The exchanges are undone from the inside
// out, rows ILO-1 down to 1 and then IHI+1 up to N; the same order serves
// both sides since every exchange is its own inverse.
#include <algorithm>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "runtime/core.h"

namespace qvn {

void CGEBAK(const char* job, const char* side, const int64_t* n_, const int64_t* ilo_,
            const int64_t* ihi_, const float* scale, const int64_t* m_, float* v,
            const int64_t* ldv_, int64_t* info, int64_t, int64_t) {
  const int64_t n = *n_, ilo = *ilo_, ihi = *ihi_, m = *m_, ldv = *ldv_;
  const bool rightv = LSAME(side, "R") != 0, leftv = LSAME(side, "L") != 0;
  *info = 0;
  if (!LSAME(job, "N") && !LSAME(job, "P") && !LSAME(job, "S") && !LSAME(job, "B"))
    *info = -1;
  else if (!rightv && !leftv)
    *info = -2;
  else if (n < 0)
    *info = -3;
  else if (ilo < 1 || ilo > std::max<int64_t>(1, n))
    *info = -4;
  else if (ihi < std::min(ilo, n) || ihi > n)
    *info = -5;
  else if (m < 0)
    *info = -7;
  else if (ldv < std::max<int64_t>(1, n))
    *info = -9;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("CGEBAK", &pos, 6);
    return;
  }
  if (n == 0 || m == 0 || LSAME(job, "N")) return;

  if (ilo != ihi && (LSAME(job, "S") || LSAME(job, "B"))) {
    for (int64_t i = ilo; i <= ihi; ++i) {
      const float s = rightv ? scale[i - 1] : 1.0f / scale[i - 1];
      csscal_entry(&m, &s, v + 2 * (i - 1), &ldv);
    }
  }
  if (LSAME(job, "P") || LSAME(job, "B")) {
    for (int64_t ii = 1; ii <= n; ++ii) {
      if (ii >= ilo && ii <= ihi) continue;
      const int64_t i = ii < ilo ? ilo - ii : ii;
      const int64_t k = static_cast<int64_t>(scale[i - 1]);
      if (k == i) continue;
      cswap_dispatch(&m, v + 2 * (i - 1), &ldv, v + 2 * (k - 1), &ldv);
    }
  }
}

}  // namespace qvn
