// CGEHRD: blocked reduction of a single-complex general matrix to upper
// Hessenberg form, Q^H*A*Q = H, on rows and columns ILO..IHI.
//
// Arguments (by address): N, ILO, IHI (A is already upper triangular outside
// ILO..IHI, as balancing leaves it), A (leading dimension LDA; out: H on and
// above the first subdiagonal, the reflector vectors below it), LDA, TAU
// (N-1, out; zero outside ILO..IHI-1), WORK (out: WORK(1) the optimal
// LWORK), LWORK (>= max(1, N), the caller's duty; -1 is a query), INFO.
// INFO: always 0; no argument is checked.
//
// Panels of NB columns are reduced by CLAHR2; the columns to their right
// are then updated from the right (CGEMM with Y, and a triangular product
// for the rows above the panel) and from the left (CLARFB). The last NX
// columns, or the whole block when the block size or the workspace is too
// small, go through the unblocked CGEHD2. The panel's triangular factor
// lives in one 64 by 64 buffer from the work-buffer cache, which caps NB;
// when that buffer cannot be had the whole block is reduced unblocked.
#include <algorithm>

#include "blas1/level1_entry.h"
#include "blas3/c/cgemm.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

constexpr int64_t k_gehrd_nbmax = 64, k_gehrd_ldt = 64;
constexpr uint64_t k_gehrd_tbytes = 8 * k_gehrd_nbmax * k_gehrd_ldt;

int64_t ask(int64_t ispec, const int64_t* n, const int64_t* ilo, const int64_t* ihi) {
  const int64_t m1 = -1;
  return ILAENV(&ispec, "CGEHRD", " ", n, ilo, ihi, &m1, 6, 1);
}

}  // namespace

void CGEHRD(const int64_t* n_, const int64_t* ilo_, const int64_t* ihi_, float* a,
            const int64_t* lda_, float* tau, float* work, const int64_t* lwork_,
            int64_t* info) {
  const int64_t n = *n_, ilo = *ilo_, ihi = *ihi_, lda = *lda_, lwork = *lwork_;
  *info = 0;
  int64_t nb = std::min(k_gehrd_nbmax, ask(1, n_, ilo_, ihi_));
  const int64_t lwkopt = n * nb;
  work[0] = lwork_to_float(&lwkopt);
  work[1] = 0.0f;
  if (lwork == -1) return;

  for (int64_t i = 1; i <= ilo - 1; ++i) tau[2 * (i - 1)] = tau[2 * (i - 1) + 1] = 0.0f;
  for (int64_t i = std::max<int64_t>(1, ihi); i <= n - 1; ++i)
    tau[2 * (i - 1)] = tau[2 * (i - 1) + 1] = 0.0f;

  const int64_t nh = ihi - ilo + 1;
  if (nh <= 1) {
    work[0] = 1.0f;
    work[1] = 0.0f;
    return;
  }
  nb = std::min(k_gehrd_nbmax, ask(1, n_, ilo_, ihi_));
  auto A = [&](int64_t i, int64_t j) { return a + 2 * ((i - 1) + (j - 1) * lda); };

  float* tbuf = static_cast<float*>(mem_buffer_alloc(k_gehrd_tbytes, 128));
  int64_t nbmin = 2, nx = 0;
  const int64_t ldwork = n;
  if (nb > 1 && nb < nh) {
    nx = std::max(nb, ask(3, n_, ilo_, ihi_));
    if (nx < nh && lwork < lwkopt) {
      nbmin = std::max<int64_t>(2, ask(2, n_, ilo_, ihi_));
      nb = lwork >= n * nbmin ? lwork / n : 1;
    }
  }
  int64_t i = ilo;
  // Without the T buffer the blocked path cannot run; the unblocked one
  // needs only WORK and gives the same reduction.
  if (tbuf && nb >= nbmin && nb < nh) {
    const float one[2] = {1.0f, 0.0f}, mone[2] = {-1.0f, -0.0f};
    const int64_t inc1 = 1, ldt = k_gehrd_ldt;
    const int64_t panels = std::max<int64_t>(0, (ihi - 1 - nx - ilo + nb) / nb);
    for (int64_t p = 0; p < panels; ++p, i += nb) {
      const int64_t ib = std::min(nb, ihi - i);
      CLAHR2(&ihi, &i, &ib, A(1, i), &lda, tau + 2 * (i - 1), tbuf, &ldt, work, &ldwork);
      // Complete the last column of V for the update from the right.
      float* sub = A(i + ib, i + ib - 1);
      const float ei[2] = {sub[0], sub[1]};
      sub[0] = 1.0f;
      sub[1] = 0.0f;
      const int64_t ncols = ihi - i - ib + 1;
      CGEMM("No transpose", "Conjugate transpose", &ihi, &ncols, &ib, mone, work, &ldwork,
            A(i + ib, i), &lda, one, A(1, i + ib), &lda);
      sub[0] = ei[0];
      sub[1] = ei[1];
      // Rows 1..i of the panel's own columns i+1..i+ib-1, from the right.
      const int64_t ibm1 = ib - 1;
      ctrmm_entry("Right", "Lower", "Conjugate transpose", "Unit", &i, &ibm1, one, A(i + 1, i),
                  &lda, work, &ldwork);
      for (int64_t j = 0; j <= ib - 2; ++j)
        caxpy_dispatch(&i, mone, work + 2 * ldwork * j, &inc1, A(1, i + j + 1), &inc1);
      // Rows i+1..IHI of the columns right of the panel, from the left.
      const int64_t mrows = ihi - i, nright = n - i - ib + 1;
      CLARFB("Left", "Conjugate transpose", "Forward", "Columnwise", &mrows, &nright, &ib,
             A(i + 1, i), &lda, tbuf, &ldt, A(i + 1, i + ib), &lda, work, &ldwork);
    }
  }
  int64_t status;
  CGEHD2(n_, &i, ihi_, a, lda_, tau, work, &status);
  work[0] = lwork_to_float(&lwkopt);
  work[1] = 0.0f;
  mem_buffer_free(tbuf);
}

}  // namespace qvn
