// SSBRDB: a symmetric band matrix (half-width KD, band storage with room for
// fill) to symmetric tridiagonal form T = Q2^T*B*Q2 by Householder bulge
// chasing, with Q2 formed or accumulated on request.
//
// Sweep j annihilates B(j+2 : j+KD, j) with one reflector, applies it to the
// diagonal block on both sides and to the block below from the right; the
// bulge this leaves below the band is chased down KD columns at a time, each
// chase step removing only the bulge's first column (the rest is taken by
// the following sweeps), so the fill never passes 2*KD-1 subdiagonals. Every
// operation addresses a KD by KD block of the band directly (leading
// dimension LDAB-1 turns a band diagonal block into a dense one).
//
// With vectors and enough work space the reflectors of KD sweeps are kept
// and applied to Q together by SLAEH2; otherwise each goes to Q at once.
#include <algorithm>

#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "entry/diag.h"
#include "lapack/eigen/symmetric/sym2.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "runtime/core.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

constexpr int64_t k_sbrdb_one = 1;
constexpr float k_sbrdb_fone = 1.0f;
constexpr float k_sbrdb_fzero = 0.0f;

// B := H*B*H on the order-n symmetric block at b (lower triangle, leading
// dimension ld), H = I - tau*v*v^T; w: n floats.
void two_sided(int64_t n, float tau, const float* v, float* b, int64_t ld, float* w) {
  SSYMV("L", &n, &k_sbrdb_fone, b, &ld, v, &k_sbrdb_one, &k_sbrdb_fzero, w, &k_sbrdb_one, 1);
  const float d = sdot_dispatch(&n, v, &k_sbrdb_one, w, &k_sbrdb_one);
  const float alpha = -(tau * 0.5f * d);
  saxpy_dispatch(&n, &alpha, v, &k_sbrdb_one, w, &k_sbrdb_one);
  const float mtau = -tau;
  ssyr2_dispatch("L", &n, &mtau, v, &k_sbrdb_one, w, &k_sbrdb_one, b, &ld, 1);
}

// G := G*H on the m by n block G (leading dimension ld); w: m floats.
void right_apply(int64_t m, int64_t n, float tau, const float* v, float* g, int64_t ld,
                 float* w) {
  sgemv_dispatch("N", &m, &n, &k_sbrdb_fone, g, &ld, v, &k_sbrdb_one, &k_sbrdb_fzero, w,
                 &k_sbrdb_one);
  const float mtau = -tau;
  sger_entry(&m, &n, &mtau, w, &k_sbrdb_one, v, &k_sbrdb_one, g, &ld);
}

// The reduction of a band in lower storage with KD >= 2.
void reduce_lower(int64_t n, int64_t kd, float* ab, int64_t ldab, float* d, float* e, float* q,
                  int64_t ldq, bool vectors, bool blocked, float* work) {
  auto AB = [&](int64_t i, int64_t j) { return ab + (i - 1) + (j - 1) * ldab; };
  auto Q = [&](int64_t i, int64_t j) { return q + (i - 1) + (j - 1) * ldq; };
  const int64_t ld1 = ldab - 1;
  float* btau = work + n;    // factors of the block's reflectors, by offset
  float* vq = work + 2 * n;  // their vectors, N by KD
  {
    const int64_t rows = kd - 1, cols = n - kd;
    slaset_entry("All", &rows, &cols, &k_sbrdb_fzero, &k_sbrdb_fzero, AB(kd + 2, 1), &ldab);
  }
  const int64_t nblk = (n + kd - 3) / kd;
  for (int64_t b = 0; b < nblk; ++b) {
    const int64_t ncol = std::min(kd, n - 2 - b * kd);
    for (int64_t c = 0; c < ncol; ++c) {
      const int64_t j = b * kd + c + 1;
      const int64_t nn = std::min(kd, n - j);
      float tau;
      SLARFG(&nn, AB(2, j), AB(3, j), &k_sbrdb_one, &tau);
      d[j - 1] = *AB(1, j);
      e[j - 1] = *AB(2, j);
      *AB(2, j) = 1.0f;
      const float* v = AB(2, j);
      if (blocked) {
        btau[c] = tau;
        std::copy(v, v + nn, vq + c + c * n);
      }
      two_sided(nn, tau, v, AB(1, j + 1), ld1, work);
      if (j + nn + 1 <= n) right_apply(std::min(kd, n - nn - j), nn, tau, v, AB(kd + 1, j + 1),
                                       ld1, work);
      if (vectors && !blocked) right_apply(n, nn, tau, v, Q(1, j + 1), ldq, work);
      const int64_t chases = (n - j - 2) / kd;
      for (int64_t k = 0; k < chases; ++k) {
        const int64_t p = j + 1 + k * kd;
        const int64_t nk = std::min(kd, n - kd - p + 1);
        SLARFG(&nk, AB(kd + 1, p), AB(kd + 2, p), &k_sbrdb_one, &tau);
        const float kept = *AB(kd + 1, p);
        *AB(kd + 1, p) = 1.0f;
        const float* w = AB(kd + 1, p);
        if (blocked) {
          const int64_t t = c + 1 + (k + 1) * kd;
          btau[t - 1] = tau;
          std::copy(w, w + nk, vq + (t - 1) + c * n);
        }
        // Left: the rest of the bulge's rows.
        const int64_t km1 = kd - 1;
        sgemv_dispatch("T", &nk, &km1, &k_sbrdb_fone, AB(kd, p + 1), &ld1, w, &k_sbrdb_one,
                       &k_sbrdb_fzero, work, &k_sbrdb_one);
        const float mtau = -tau;
        sger_entry(&nk, &km1, &mtau, w, &k_sbrdb_one, work, &k_sbrdb_one, AB(kd, p + 1), &ld1);
        two_sided(nk, tau, w, AB(1, p + kd), ld1, work);
        if (p + kd + nk <= n)
          right_apply(std::min(kd, n - p - kd - nk + 1), nk, tau, w, AB(kd + 1, p + kd), ld1,
                      work);
        if (vectors && !blocked) right_apply(n, nk, tau, w, Q(1, p + kd), ldq, work);
        *AB(kd + 1, p) = kept;
        std::fill(AB(kd + 2, p), AB(kd + 2, p) + (nk - 1), 0.0f);
      }
    }
    if (blocked) {
      const int64_t cols = n - b * kd - 1;
      slaeh2_fwd(&n, &cols, &kd, btau, vq, &n, Q(1, b * kd + 2), &ldq, work);
    }
  }
  if (n >= 2) {
    d[n - 2] = *AB(1, n - 1);
    d[n - 1] = *AB(1, n);
    e[n - 2] = *AB(2, n - 1);
  } else {
    d[0] = *AB(1, 1);
  }
}

}  // namespace

void ssbrdb_stub_m100(const char*, const int64_t*, const int64_t*, float*, const int64_t*, float*,
                      float*, float*, const int64_t*, int64_t* info, int64_t) {
  *info = -100;
}

void SSBRDB(const char* jobz, const char* uplo, const int64_t* n_, const int64_t* kd_, float* ab,
            const int64_t* ldab_, float* d, float* e, float* q, const int64_t* ldq_, float* work,
            const int64_t* lwork_, int64_t* info, int64_t, int64_t) {
  if (LSAME(jobz, "N")) {
    ssbrdb_stub_m100(uplo, n_, kd_, ab, ldab_, d, e, work, lwork_, info, 1);
    if (*info == 0) return;
  }
  const int64_t n = *n_, kd = *kd_, ldab = *ldab_, ldq = *ldq_, lwork = *lwork_;
  const bool wantq = LSAME(jobz, "V");
  const bool vectors = wantq || LSAME(jobz, "U");
  const bool upper = LSAME(uplo, "U");
  const bool lquery = lwork == -1;
  *info = 0;
  if (!vectors && !LSAME(jobz, "N"))
    *info = -1;
  else if (!upper && !LSAME(uplo, "L"))
    *info = -2;
  else if (n < 0)
    *info = -3;
  else if (kd < 0)
    *info = -4;
  else if (ldab < std::max<int64_t>(1, 2 * kd))  // KD = 0 still reads row 1
    *info = -6;
  else if (vectors && ldq < std::max<int64_t>(1, n))
    *info = -10;
  else if (!lquery && ((vectors && lwork < std::max<int64_t>(1, n)) ||
                       (!vectors && lwork < std::max<int64_t>(1, kd))))
    *info = -12;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("SSBRDB", &pos, 6);
    return;
  }
  const int64_t lwopt = vectors ? n * (kd + 2) : kd;
  const bool blocked = vectors && lwork >= n * (kd + 2);
  work[0] = lwork_to_float(&lwopt);
  if (lquery || n == 0) return;
  if (wantq) slaset_entry("Full", n_, n_, &k_sbrdb_fzero, &k_sbrdb_fone, q, ldq_);

  if (kd <= 1) {
    // Already tridiagonal: the diagonal sits in row 1 (lower) or row 2*KD
    // (upper; row 1 again when KD = 0, where no row 2*KD exists).
    const int64_t drow = upper ? std::max<int64_t>(1, 2 * kd) : 1;
    for (int64_t i = 0; i < n; ++i) d[i] = ab[(drow - 1) + i * ldab];
    for (int64_t i = 0; i + 1 < n; ++i)
      e[i] = kd == 0 ? 0.0f : upper ? ab[(i + 1) * ldab] : ab[1 + i * ldab];
    return;
  }

  if (!upper) {
    reduce_lower(n, kd, ab, ldab, d, e, q, ldq, vectors, blocked, work);
  } else {
    // The upper band is the mirror of the lower one (B(i, j) = B(j, i)):
    // copy it into lower storage and chase there; the reflectors, and so D,
    // E and Q, are the same.
    const int64_t ldl = 2 * kd + 1;
    float* low = static_cast<float*>(
        mem_buffer_alloc(static_cast<uint64_t>(ldl * n) * sizeof(float), 128));
    if (low == nullptr) {
      *info = -100;
      return;
    }
    std::fill(low, low + ldl * n, 0.0f);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t r = 0; r <= std::min(kd, n - 1 - j); ++r)
        low[r + j * ldl] = ab[(2 * kd - 1 - r) + (j + r) * ldab];
    reduce_lower(n, kd, low, ldl, d, e, q, ldq, vectors, blocked, work);
    mem_buffer_free(low);
  }
  work[0] = lwork_to_float(&lwopt);
}

void ssbrdb_entry(const char* jobz, const char* uplo, const int64_t* n, const int64_t* kd,
                  float* ab, const int64_t* ldab, float* d, float* e, float* q,
                  const int64_t* ldq, float* work, const int64_t* lwork, int64_t* info,
                  int64_t jobz_len, int64_t uplo_len) {
  SSBRDB(jobz, uplo, n, kd, ab, ldab, d, e, q, ldq, work, lwork, info, jobz_len, uplo_len);
}

}  // namespace qvn
