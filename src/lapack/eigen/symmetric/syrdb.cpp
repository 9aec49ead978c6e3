// SSYRDB: a real symmetric matrix to tridiagonal form in two stages. The
// first reduces it to a band of half-width KD with blocked Householder
// panels (one symmetric product and one rank-2k update of the trailing
// block per panel); the second (SSBRDB) chases the band down to
// tridiagonal form. With vectors the orthogonal factor Q = Q1*Q2 of both
// stages is formed in A (JOBZ "V") or multiplied into the caller's Q ("U").
//
// First-stage reflectors keep the layout of a QR (lower) or QL (upper)
// panel factorisation shifted KD rows off the diagonal: column c's
// reflector starts at row c+KD ("L") or ends at row c-KD ("U").
#include <algorithm>

#include "blas3/s/sgemm.h"
#include "blas3/symmetric/symmetric.h"
#include "entry/diag.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "lapack/eigen/symmetric/sym2.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/qr.h"
#include "lapack/svd/band.h"
#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

constexpr float k_syrdb_fone = 1.0f;
constexpr float k_syrdb_fzero = 0.0f;
constexpr float k_syrdb_fminus = -1.0f;
constexpr float k_syrdb_fhalf = -0.5f;

inline float* syrdb_at(float* a, int64_t ld, int64_t i, int64_t j) {
  return a + (i - 1) + (j - 1) * ld;
}

// C := alpha*A*B + beta*C with A symmetric (side "L"), nothing for an empty C.
void symm_left(const char* uplo, int64_t m, int64_t n, const float* a, int64_t lda,
               const float* b, int64_t ldb, float* c, int64_t ldc) {
  if (m <= 0 || n <= 0) return;
  ssymm_dispatch("L", uplo, &m, &n, &k_syrdb_fone, a, &lda, b, &ldb, &k_syrdb_fzero, c, &ldc, 1, 1);
}

// The reduction for the sizes the band stage has nothing to do on (orders
// up to 2, a band at least N-1 wide, or no band at all): SSYTRD, then the
// factor formed in A ("V") or multiplied into Q ("U").
void one_stage(const char* uplo, bool wantq, bool updq, int64_t n, float* a, int64_t lda,
               float* d, float* e, float* tau, float* q, int64_t ldq, float* work,
               int64_t lwork, int64_t* info) {
  int64_t iinfo = 0;
  ssytrd_entry(uplo, &n, a, &lda, d, e, tau, work, &lwork, &iinfo, 1);
  if (!wantq && !updq) return;
  SORGTR(uplo, &n, a, &lda, tau, work, &lwork, &iinfo, 1);
  *info = iinfo;
  if (updq) {
    // Q := Q*A through an N by N block of WORK (the LWORK check leaves room).
    SGEMM("N", "N", &n, &n, &n, &k_syrdb_fone, q, &ldq, a, &lda, &k_syrdb_fzero, work, &n);
    slacpy_entry("All", &n, &n, work, &n, q, &ldq);
  }
}

}  // namespace

void SSYRDB(const char* jobz, const char* uplo, const int64_t* n_, const int64_t* kd_, float* a,
            const int64_t* lda_, float* d, float* e, float* tau, float* q, const int64_t* ldq_,
            float* work, const int64_t* lwork_, int64_t* info, int64_t, int64_t) {
  *info = 0;
  const bool wantq = LSAME(jobz, "V");
  const bool updq = LSAME(jobz, "U");
  const bool upper = LSAME(uplo, "U");
  const int64_t n = *n_, lda = *lda_, ldq = *ldq_, lwork = *lwork_;
  const int64_t p0 = std::max<int64_t>(1, thread_count_get());
  int64_t kd = *kd_;
  if (kd == -1) {
    const int64_t ispec = 1, none = -1;
    kd = std::min(n - 1, ILAENV(&ispec, "SSYRDB", jobz, n_, &p0, &none, &none, 6, 1));
  }
  // The workspace formulas with the band no wider than the matrix needs.
  const int64_t kdw = std::max<int64_t>(0, std::min(kd, n - 1));
  int64_t lwopt = n * p0 + n * (3 * kdw + 3);
  if (!LSAME(jobz, "N"))
    lwopt = n * p0 + 2 * (n * (kdw + 2) + 5 * kdw * (n + kdw)) + n * (3 * kdw + 3);
  const bool one_stage_road = n <= 2 || kd >= n - 1 || kd <= 0;
  int64_t lwreq = n * (2 * kdw + 1) + (wantq || updq ? n : std::max<int64_t>(1, kdw));
  // The one-stage road multiplies its factor into Q through an N by N block.
  if (one_stage_road && updq) lwreq = std::max(lwreq, n * n);
  if (n < 0)
    *info = -3;
  else if (*kd_ < -1)
    *info = -4;
  else if (lwork != -1 && lwork < std::max<int64_t>(1, lwreq))
    *info = -13;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("SSYRDB", &pos, 6);
    return;
  }
  if (lwork == -1) {
    work[0] = lwork_to_float(&lwopt);
    return;
  }
  if (n == 0) {
    work[0] = 1.0f;
    return;
  }
  if (one_stage_road) {
    one_stage(uplo, wantq, updq, n, a, lda, d, e, tau, q, ldq, work, lwork, info);
    work[0] = lwork_to_float(&lwopt);
    return;
  }

  work[0] = lwork_to_float(&lwopt);
  int64_t nb = kd;
  if (lwork < n * (3 * kd + 3)) nb = std::max<int64_t>(1, (lwork / n) / 3 - 1);
  const int64_t p = std::max<int64_t>(1, thread_count_get());
  float* buf = static_cast<float*>(
      mem_buffer_alloc(static_cast<uint64_t>(4 * nb * (nb + p)), 128));
  const int64_t np = (n - kd + nb - 2) / nb;
  float* vw = work;            // V, N by NB
  float* ww = work + n * nb;   // W = V*T
  float* sw = ww + n * nb;     // Z (NB by NB), then Y / C below it; X ("U")
  const char* lo = upper ? "U" : "L";

  for (int64_t ip = 1; ip <= np; ++ip) {
    int64_t m, col, lead;  // panel rows, its first column, the panel's first row
    if (!upper) {
      col = 1 + (ip - 1) * nb;
      m = n - kd - col + 1;
      lead = col + kd;
    } else {
      col = n - nb + 1 - (ip - 1) * nb;
      m = col + nb - kd - 1;
      lead = 1;
    }
    float* panel = syrdb_at(a, lda, lead, col);
    if (buf != nullptr && m > p * nb)
      spanel_factor_copy_unit(lo, &m, &nb, panel, lda_, &tau[col - 1], vw, n_, ww, n_, buf);
    else if (!upper)
      slarfg_panel_uplo("L", &m, &nb, panel, lda_, &tau[col - 1], vw, n_, ww, n_, 1);
    else
      slarfg_panel_ql(&m, &nb, panel, lda_, &tau[col - 1], vw, n_, ww, n_);

    if (nb < kd) {
      // The KD-NB columns between the panel and the block being updated.
      const int64_t gap = kd - nb;
      float* between = !upper ? syrdb_at(a, lda, lead, col + nb) : syrdb_at(a, lda, 1, m + 1);
      float* cw = sw + nb;
      SGEMM("T", "N", &gap, &nb, &m, &k_syrdb_fone, between, lda_, ww, n_, &k_syrdb_fzero, cw, n_);
      SGEMM("N", "T", &m, &gap, &nb, &k_syrdb_fminus, vw, n_, cw, n_, &k_syrdb_fone, between, lda_);
    }
    // Two-sided update of the trailing ("L") or leading ("U") block of order M.
    float* blk = !upper ? syrdb_at(a, lda, lead, lead) : a;
    float* y = sw + nb;
    symm_left(lo, m, nb, blk, lda, ww, n, y, n);
    SGEMM("T", "N", &nb, &nb, &m, &k_syrdb_fone, ww, n_, y, n_, &k_syrdb_fzero, sw, n_);
    SGEMM("N", "N", &m, &nb, &nb, &k_syrdb_fhalf, vw, n_, sw, n_, &k_syrdb_fone, y, n_);
    ssyr2k_entry(lo, "N", &m, &nb, &k_syrdb_fminus, vw, n_, y, n_, &k_syrdb_fone, blk, lda_, 1, 1);
    if (updq) {
      float* qc = !upper ? syrdb_at(q, ldq, 1, lead) : q;
      SGEMM("N", "N", n_, &nb, &m, &k_syrdb_fone, qc, ldq_, ww, n_, &k_syrdb_fzero, sw, n_);
      SGEMM("N", "T", n_, &m, &nb, &k_syrdb_fminus, sw, n_, vw, n_, &k_syrdb_fone, qc, ldq_);
    }
  }
  mem_buffer_free(buf);

  // The band, in lower band storage, into WORK.
  const int64_t ldab = 2 * kd + 1;
  if (!upper) {
    const int64_t rows = kd + 1, cols = n - kd, lda1 = lda + 1, ld2 = 2 * kd;
    slacpy_entry("All", &rows, &cols, a, &lda1, work, &ldab);
    slacpy_entry("Lower", &kd, &kd, syrdb_at(a, lda, n - kd + 1, n - kd + 1), lda_,
                 work + ldab * (n - kd), &ld2);
  } else {
    for (int64_t j = 1; j <= n; ++j)
      for (int64_t r = 0; r <= std::min(n, j + kd) - j; ++r)
        work[r + (j - 1) * ldab] = *syrdb_at(a, lda, j, j + r);
  }
  float* wrk2 = work + n * ldab;
  const int64_t lwork2 = lwork - n * ldab;

  if (wantq) {
    const int64_t nq = n - kd;
    if (!upper) {
      for (int64_t c = n; c >= kd + 1; --c) {
        for (int64_t i = 1; i <= kd; ++i) *syrdb_at(a, lda, i, c) = 0.0f;
        for (int64_t i = c + 1; i <= n; ++i) *syrdb_at(a, lda, i, c) = *syrdb_at(a, lda, i, c - kd);
      }
      for (int64_t c = 1; c <= kd; ++c)
        for (int64_t i = 1; i <= n; ++i) *syrdb_at(a, lda, i, c) = i == c ? 1.0f : 0.0f;
      tau[n - kd - 1] = 0.0f;
      sorgqr_entry(&nq, &nq, &nq, syrdb_at(a, lda, kd + 1, kd + 1), lda_, tau, wrk2, &lwork2, info);
    } else {
      for (int64_t j = 1; j <= nq; ++j) {
        for (int64_t i = 1; i < j; ++i) *syrdb_at(a, lda, i, j) = *syrdb_at(a, lda, i, j + kd);
        for (int64_t i = nq + 1; i <= n; ++i) *syrdb_at(a, lda, i, j) = 0.0f;
      }
      for (int64_t c = nq + 1; c <= n; ++c)
        for (int64_t i = 1; i <= n; ++i) *syrdb_at(a, lda, i, c) = i == c ? 1.0f : 0.0f;
      tau[kd] = 0.0f;
      sorgql_entry(&nq, &nq, &nq, a, lda_, &tau[kd], wrk2, &lwork2, info);
    }
    if (*info == 0)
      ssbrdb_entry("U", "L", n_, &kd, work, &ldab, d, e, a, lda_, wrk2, &lwork2, info);
  } else {
    ssbrdb_entry(jobz, "L", n_, &kd, work, &ldab, d, e, q, ldq_, wrk2, &lwork2, info);
  }
  work[0] = lwork_to_float(&lwopt);
}

}  // namespace qvn
