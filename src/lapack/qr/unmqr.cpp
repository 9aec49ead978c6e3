// CUNMQR: C := op(Q)*C or C*op(Q) for the single-complex Q = H(1)*...*H(K)
// of a QR factorisation (reflector i in column i of A), op(Q) = Q or Q^H.
// CUNM2R: the same one reflector at a time, the unit element implied so A is
// never written.
//
// Arguments (by address): SIDE ("L" or "R"), TRANS ("N" or "C"), M, N, K, A
// (complex pairs, LDA), LDA, TAU (K complex), C (M by N, LDC), LDC, WORK,
// LWORK (CUNMQR only; -1: workspace query), INFO, then the lengths of SIDE
// and TRANS (not read).
// INFO: 0, or minus the position of the first bad argument (SIDE, TRANS, M,
// N, K, LDA, LDC, LWORK in that order), reported through XERBLA; nothing is
// then touched.
//
// The roads are those of the real DORMQR: all triangular factors first,
// then C in panels of at most 256 columns (left) or rows (right); a short
// LWORK takes a work buffer, and without one the unblocked routine runs.
// Every WORK(1) written is (size, 0).
#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/org_orm_common.h"
#include "lapack/qr/qr.h"
#include "lapack/qr/ung_unm.h"
#include "runtime/core.h"

namespace qvn {
namespace {

void put_size(float* work, int64_t size) {
  work[0] = lwork_to_float(&size);
  work[1] = 0.0f;
}

int64_t check(const char* side, const char* trans, int64_t m, int64_t n, int64_t k, int64_t lda,
              int64_t ldc, bool blocked, int64_t lwork) {
  const bool left = LSAME(side, "L") != 0;
  const int64_t nq = left ? m : n, nw = left ? n : m;
  if (!left && !LSAME(side, "R")) return 1;
  if (!LSAME(trans, "N") && !LSAME(trans, "C")) return 2;
  if (m < 0) return 3;
  if (n < 0) return 4;
  if (k < 0 || k > nq) return 5;
  if (lda < (nq > 1 ? nq : 1)) return 7;
  if (ldc < (m > 1 ? m : 1)) return 10;
  if (blocked && lwork < (nw > 1 ? nw : 1) && lwork != -1) return 12;
  return 0;
}

}  // namespace

void CUNM2R(const char* side, const char* trans, const int64_t* m_, const int64_t* n_,
            const int64_t* k_, const float* a, const int64_t* lda, const float* tau, float* c,
            const int64_t* ldc, float* work, int64_t* info, int64_t, int64_t) {
  const int64_t m = *m_, n = *n_, k = *k_, la = *lda, lc = *ldc;
  const int64_t bad = check(side, trans, m, n, k, la, lc, false, 0);
  if (bad != 0) {
    *info = -bad;
    XERBLA("CUNM2R", &bad, 6);
    return;
  }
  *info = 0;
  if (m == 0 || n == 0 || k == 0) return;
  const bool left = LSAME(side, "L") != 0, notran = LSAME(trans, "N") != 0;
  const bool fwd = left != notran;
  const int64_t unit = 1;
  for (int64_t s = 0; s < k; ++s) {
    const int64_t i = fwd ? s : k - 1 - s;
    const int64_t mi = left ? m - i : m, ni = left ? n : n - i;
    float* cb = left ? c + 2 * i : c + 2 * i * lc;
    const float taui[2] = {tau[2 * i], notran ? tau[2 * i + 1] : -tau[2 * i + 1]};
    clarf_implicit_unit(side, &mi, &ni, &unit, a + 2 * (i + i * la), &unit, taui, cb, ldc, work,
                        1);
  }
}

void CUNMQR(const char* side, const char* trans, const int64_t* m_, const int64_t* n_,
            const int64_t* k_, const float* a, const int64_t* lda, const float* tau, float* c,
            const int64_t* ldc, float* work, const int64_t* lwork_, int64_t* info, int64_t,
            int64_t) {
  const char* name = "CUNMQR";
  const int64_t m = *m_, n = *n_, k = *k_, la = *lda, lc = *ldc, lwork = *lwork_;
  const int64_t bad = check(side, trans, m, n, k, la, lc, true, lwork);
  if (bad != 0) {
    *info = -bad;
    XERBLA(name, &bad, 6);
    return;
  }
  *info = 0;
  const bool left = LSAME(side, "L") != 0, notran = LSAME(trans, "N") != 0;
  const int64_t nq = left ? m : n, nw = left ? n : m;
  char opts[2];
  fortran_str_concat(opts, side, trans, 2, 1, 1);
  const int64_t nb = orgq::ask(1, name, m, n, k, opts, 2);
  const int64_t need = nb * (k + nw);
  const int64_t lwkopt = need > 1 ? need : 1;
  if (lwork == -1) {
    put_size(work, lwkopt);
    return;
  }
  if (m == 0 || n == 0 || k == 0) {
    put_size(work, 1);
    return;
  }
  put_size(work, lwkopt);
  const int64_t q2 = orgq::ask(2, name, m, n, k, opts, 2);
  const int64_t nbmin = q2 > 2 ? q2 : 2;
  int64_t iinfo = 0;
  if (nb < nbmin || nb >= k) {
    CUNM2R(side, trans, m_, n_, k_, a, lda, tau, c, ldc, work, &iinfo, 1, 1);
    put_size(work, lwkopt);
    return;
  }
  orgq::work_buffer<float> wb(work, lwork, need, 8);
  if (wb.refused) {
    CUNM2R(side, trans, m_, n_, k_, a, lda, tau, c, ldc, work, &iinfo, 1, 1);
    put_size(work, lwkopt);
    return;
  }
  float* tarea = wb.wk;
  float* w = wb.wk + 2 * k * nb;
  for (int64_t i = 0; i < k; i += nb) {
    const int64_t ib = nb < k - i ? nb : k - i, order = nq - i;
    CLARFT("Forward", "Columnwise", &order, &ib, a + 2 * (i + i * la), lda, tau + 2 * i,
           tarea + 2 * i * nb, &nb, 7, 10);
  }
  const bool fwd = left != notran;
  const int64_t pw = nw < 256 ? nw : 256;
  const int64_t last = ((k - 1) / nb) * nb;
  for (int64_t s = 0; s < nw; s += pw) {
    const int64_t width = nw - s < pw ? nw - s : pw;
    for (int64_t b = 0; b <= last; b += nb) {
      const int64_t i = fwd ? b : last - b;
      const int64_t ib = nb < k - i ? nb : k - i;
      const int64_t mi = left ? m - i : width, ni = left ? width : n - i;
      float* cb = left ? c + 2 * (i + s * lc) : c + 2 * (s + i * lc);
      CLARFB(side, trans, "Forward", "Columnwise", &mi, &ni, &ib, a + 2 * (i + i * la), lda,
             tarea + 2 * i * nb, &nb, cb, ldc, w, &nw, 1, 1, 7, 10);
    }
  }
  wb.release();
  put_size(work, lwkopt);
}

}  // namespace qvn
