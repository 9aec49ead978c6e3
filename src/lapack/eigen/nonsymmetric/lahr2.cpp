// CLAHR2: reduces the NB columns of one panel of the blocked Hessenberg
// reduction, so that elements below the K-th subdiagonal are zero, and
// returns what the update of the rest of the matrix needs: the reflector
// block V (in A), the upper triangular factor T of H = I - V*T*V^H, and
// Y = A*V*T.
//
// Arguments (by address): N (last row to work on), K (offset: the panel's
// first column of the full matrix), NB >= 1 (columns), A (N by N-K+1 from
// the panel's first column, leading dimension LDA; column j is column
// K+j-1 of the full matrix), LDA, TAU (NB, out), T (LDT by NB, out), LDT,
// Y (LDY by NB, out), LDY. INFO: none; nothing is checked.
//
// Each column is first brought up to date with the reflectors already made
// (from the right through Y, from the left through V and T, with column NB
// of T as the work vector), then reduced; columns of Y and T are built as
// the panel goes. Rows 1..K of Y are formed at the end with level-3 calls.
#include <algorithm>

#include "blas1/level1_entry.h"
#include "blas2/level2_complex.h"
#include "blas3/c/cgemm.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"

namespace qvn {

void CLAHR2(const int64_t* n_, const int64_t* k_, const int64_t* nb_, float* a,
            const int64_t* lda_, float* tau, float* t, const int64_t* ldt_, float* y,
            const int64_t* ldy_) {
  const int64_t n = *n_, k = *k_, nb = *nb_, lda = *lda_, ldt = *ldt_, ldy = *ldy_;
  if (n <= 1) return;
  auto A = [&](int64_t i, int64_t j) { return a + 2 * ((i - 1) + (j - 1) * lda); };
  auto T = [&](int64_t i, int64_t j) { return t + 2 * ((i - 1) + (j - 1) * ldt); };
  auto Y = [&](int64_t i, int64_t j) { return y + 2 * ((i - 1) + (j - 1) * ldy); };
  const float one[2] = {1.0f, 0.0f}, zero[2] = {0.0f, 0.0f}, mone[2] = {-1.0f, -0.0f};
  const int64_t inc1 = 1, nk = n - k;
  float ei[2] = {0.0f, 0.0f};

  for (int64_t i = 1; i <= nb; ++i) {
    const int64_t im1 = i - 1, rest = n - k - i + 1;
    float* w = T(1, nb);
    if (i > 1) {
      // From the right: A(K+1:N, i) -= Y * conj(row K+i-1 of V).
      CLACGV(&im1, A(k + i - 1, 1), &lda);
      cgemv_call("NO TRANSPOSE", &nk, &im1, mone, Y(k + 1, 1), &ldy, A(k + i - 1, 1), &lda,
                 one, A(k + 1, i), &inc1);
      CLACGV(&im1, A(k + i - 1, 1), &lda);
      // From the left with I - V*T^H*V^H, w in the last column of T.
      ccopy_dispatch(&im1, A(k + 1, i), &inc1, w, &inc1);
      ctrmv_dispatch("Lower", "Conjugate transpose", "UNIT", &im1, A(k + 1, 1), &lda, w, &inc1,
                     1, 1, 1);
      cgemv_call("Conjugate transpose", &rest, &im1, one, A(k + i, 1), &lda, A(k + i, i), &inc1,
                 one, w, &inc1);
      ctrmv_dispatch("Upper", "Conjugate transpose", "NON-UNIT", &im1, t, &ldt, w, &inc1, 1, 1,
                     1);
      cgemv_call("NO TRANSPOSE", &rest, &im1, mone, A(k + i, 1), &lda, w, &inc1, one,
                 A(k + i, i), &inc1);
      ctrmv_dispatch("Lower", "NO TRANSPOSE", "UNIT", &im1, A(k + 1, 1), &lda, w, &inc1, 1, 1, 1);
      caxpy_dispatch(&im1, mone, w, &inc1, A(k + 1, i), &inc1);
      A(k + i - 1, i - 1)[0] = ei[0];
      A(k + i - 1, i - 1)[1] = ei[1];
    }
    // The reflector that zeroes A(K+i+1:N, i).
    CLARFG(&rest, A(k + i, i), A(std::min(k + i + 1, n), i), &inc1, tau + 2 * (i - 1));
    ei[0] = A(k + i, i)[0];
    ei[1] = A(k + i, i)[1];
    A(k + i, i)[0] = 1.0f;
    A(k + i, i)[1] = 0.0f;
    // Column i of Y.
    cgemv_call("NO TRANSPOSE", &nk, &rest, one, A(k + 1, i + 1), &lda, A(k + i, i), &inc1, zero,
               Y(k + 1, i), &inc1);
    cgemv_call("Conjugate transpose", &rest, &im1, one, A(k + i, 1), &lda, A(k + i, i), &inc1,
               zero, T(1, i), &inc1);
    cgemv_call("NO TRANSPOSE", &nk, &im1, mone, Y(k + 1, 1), &ldy, T(1, i), &inc1, one,
               Y(k + 1, i), &inc1);
    CSCAL(&nk, tau + 2 * (i - 1), Y(k + 1, i), &inc1);
    // Column i of T.
    const float mtau[2] = {-tau[2 * (i - 1)], -tau[2 * (i - 1) + 1]};
    CSCAL(&im1, mtau, T(1, i), &inc1);
    ctrmv_dispatch("Upper", "No Transpose", "NON-UNIT", &im1, t, &ldt, T(1, i), &inc1, 1, 1, 1);
    T(i, i)[0] = tau[2 * (i - 1)];
    T(i, i)[1] = tau[2 * (i - 1) + 1];
  }
  A(k + nb, nb)[0] = ei[0];
  A(k + nb, nb)[1] = ei[1];

  // Rows 1..K of Y = A(1:K, 2:N-K+1) * V * T.
  clacpy_entry("ALL", &k, &nb, A(1, 2), &lda, y, &ldy);
  ctrmm_entry("RIGHT", "Lower", "NO TRANSPOSE", "UNIT", &k, &nb, one, A(k + 1, 1), &lda, y, &ldy);
  if (n > k + nb) {
    const int64_t kk = n - k - nb;
    CGEMM("NO TRANSPOSE", "NO TRANSPOSE", &k, &nb, &kk, one, A(1, 2 + nb), &lda,
          A(k + 1 + nb, 1), &lda, one, y, &ldy);
  }
  ctrmm_entry("RIGHT", "Upper", "NO TRANSPOSE", "NON-UNIT", &k, &nb, one, t, &ldt, y, &ldy);
}

}  // namespace qvn
