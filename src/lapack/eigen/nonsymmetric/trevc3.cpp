// CTREVC3: right and/or left eigenvectors of a single-complex upper
// triangular matrix T (the Schur factor of A = Q T Q^H), optionally
// multiplied by Q (the back-transformation to eigenvectors of A).
//
// Arguments (by address): SIDE ("R", "L", "B"), HOWMNY ("A" all vectors of
// T, "B" all, back-transformed with the matrices in VL/VR, "S" those chosen
// by SELECT), SELECT (N logicals, read for "S"), N, T, LDT (T's diagonal is
// shifted while one vector is computed and restored before return), VL,
// LDVL, VR, LDVR, MM (columns available), M (out: columns used), WORK,
// LWORK (complex; WORK(1) out: optimal size), RWORK, LRWORK (real; RWORK(1)
// out: optimal size), INFO, two option lengths (unused).
// INFO: 0, or -1, -2, -4, -6, -8, -10, -11, -14, -16 for a bad argument,
// reported through XERBLA under "CTREVC3". LWORK = -1 or LRWORK = -1 is a
// workspace query.
//
// Each eigenvector comes from one shifted triangular solve with the
// overflow-safe CLATRS; diagonal entries that come within SMIN of the
// eigenvalue are pushed out to SMIN so that repeated eigenvalues still give
// finite vectors. Every vector is normalised so that its entry of largest
// |re| + |im| has |re| + |im| = 1. With 17N of WORK the back-transformation
// multiplies blocks of up to 128 vectors with CGEMM, otherwise one CGEMV a
// vector.
#include <cmath>

#include "blas1/level1_entry.h"
#include "blas2/level2_complex.h"
#include "blas3/c/cgemm.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "runtime/core.h"

namespace qvn {
namespace {

struct trevc3_cx {
  float re, im;
};

inline float trevc3_cabs1(trevc3_cx z) { return std::fabs(z.re) + std::fabs(z.im); }

constexpr int64_t k_trevc3_nbmin = 8;
constexpr int64_t k_trevc3_nbmax = 128;

// Scales column v (length len) so that its entry of largest |re| + |im|
// has |re| + |im| = 1.
void normalise(const int64_t* len, float* v) {
  const int64_t one = 1;
  const int64_t ii = icamax_entry(len, v, &one);
  const float remax = 1.0f / trevc3_cabs1(trevc3_cx{v[2 * (ii - 1)], v[2 * (ii - 1) + 1]});
  csscal_entry(len, &remax, v, &one);
}

}  // namespace

void CTREVC3(const char* side, const char* howmny, const int64_t* select, const int64_t* n_,
             float* t_, const int64_t* ldt_, float* vl, const int64_t* ldvl_, float* vr,
             const int64_t* ldvr_, const int64_t* mm, int64_t* m, float* work,
             const int64_t* lwork_, float* rwork, const int64_t* lrwork_, int64_t* info,
             int64_t side_len, int64_t howmny_len) {
  const bool bothv = LSAME(side, "B") != 0;
  const bool rightv = LSAME(side, "R") != 0 || bothv;
  const bool leftv = LSAME(side, "L") != 0 || bothv;
  const bool allv = LSAME(howmny, "A") != 0;
  const bool over = LSAME(howmny, "B") != 0;
  const bool somev = LSAME(howmny, "S") != 0;
  const int64_t n = *n_, ldt = *ldt_, ldvl = *ldvl_, ldvr = *ldvr_;
  const int64_t lwork = *lwork_, lrwork = *lrwork_;

  if (somev) {
    *m = 0;
    for (int64_t j = 0; j < n; ++j)
      if (select[j] != 0) ++*m;
  } else {
    *m = n;
  }

  *info = 0;
  char opts[2];
  fortran_str_concat(opts, side, howmny, 2, 1, 1);
  const int64_t ispec = 1, m1 = -1;
  int64_t nb = ILAENV(&ispec, "CTREVC", opts, n_, &m1, &m1, &m1, 6, 2);
  const int64_t maxwrk = n + 2 * n * nb;
  work[0] = lwork_to_float(&maxwrk);
  work[1] = 0.0f;
  rwork[0] = lwork_to_float(n_);
  const bool lquery = lwork == -1 || lrwork == -1;

  int64_t bad = 0;
  const int64_t n1 = n > 1 ? n : 1;
  if (!rightv && !leftv)
    bad = 1;
  else if (!allv && !over && !somev)
    bad = 2;
  else if (n < 0)
    bad = 4;
  else if (ldt < n1)
    bad = 6;
  else if (ldvl < 1 || (leftv && ldvl < n))
    bad = 8;
  else if (ldvr < 1 || (rightv && ldvr < n))
    bad = 10;
  else if (*mm < *m)
    bad = 11;
  else if (lwork < (2 * n > 1 ? 2 * n : 1) && !lquery)
    bad = 14;
  else if (lrwork < n1 && !lquery)
    bad = 16;
  if (bad != 0) {
    *info = -bad;
    XERBLA("CTREVC3", &bad, 7);
    return;
  }
  if (lquery || n == 0) return;
  (void)side_len;
  (void)howmny_len;

  const int64_t one = 1;
  const float czero[2] = {0.0f, 0.0f};
  const float cone[2] = {1.0f, 0.0f};

  // Blocked back-transformation when the workspace holds at least NBMIN
  // vectors and their products; the whole area is zeroed once so that no
  // stale NaN enters a product.
  if (over && lwork >= n + 2 * n * k_trevc3_nbmin) {
    nb = (lwork - n) / (2 * n);
    if (nb > k_trevc3_nbmax) nb = k_trevc3_nbmax;
    const int64_t cols = 1 + 2 * nb;
    claset_entry("F", n_, &cols, czero, czero, work, n_);
  } else {
    nb = 1;
  }

  float unfl = SLAMCH("Safe minimum");
  float ovfl = 1.0f / unfl;
  SLABAD(&unfl, &ovfl);
  const float ulp = SLAMCH("Precision");
  const float smlnum = unfl * (static_cast<float>(n) / ulp);

  trevc3_cx* t = reinterpret_cast<trevc3_cx*>(t_);
  trevc3_cx* w = reinterpret_cast<trevc3_cx*>(work);
  auto T = [&](int64_t i, int64_t j) -> trevc3_cx& { return t[i + j * ldt]; };  // 0-based
  // Work column c (0 = saved diagonal), row i, 0-based.
  auto W = [&](int64_t i, int64_t c) -> trevc3_cx& { return w[i + c * n]; };
  auto wcol = [&](int64_t c, int64_t row) { return work + 2 * (row + c * n); };

  for (int64_t i = 0; i < n; ++i) W(i, 0) = T(i, i);
  rwork[0] = 0.0f;
  for (int64_t j = 1; j < n; ++j) rwork[j] = scasum_entry(&j, t_ + 2 * j * ldt, &one);

  if (rightv) {
    int64_t iv = nb;  // work column of the current vector (1 when unblocked)
    int64_t is = *m - 1;
    for (int64_t ki = n - 1; ki >= 0; --ki) {
      if (somev && select[ki] == 0) continue;
      const trevc3_cx tkk = T(ki, ki);
      const float smin = std::fmax(ulp * trevc3_cabs1(tkk), smlnum);

      W(ki, iv) = trevc3_cx{1.0f, 0.0f};
      for (int64_t k = 0; k < ki; ++k) W(k, iv) = trevc3_cx{-T(k, ki).re, -T(k, ki).im};
      for (int64_t k = 0; k < ki; ++k) {
        trevc3_cx& d = T(k, k);
        d = trevc3_cx{d.re - tkk.re, d.im - tkk.im};
        if (trevc3_cabs1(d) < smin) d = trevc3_cx{smin, 0.0f};
      }

      float scale = 1.0f;
      if (ki > 0) {
        int64_t linfo = 0;
        CLATRS("Upper", "No transpose", "Non-unit", "Y", &ki, t_, ldt_, wcol(iv, 0), &scale,
               rwork, &linfo);
        W(ki, iv) = trevc3_cx{scale, 0.0f};
      }

      const int64_t len = ki + 1;
      if (!over) {
        float* dst = vr + 2 * is * ldvr;
        ccopy_dispatch(&len, wcol(iv, 0), &one, dst, &one);
        normalise(&len, dst);
        for (int64_t k = ki + 1; k < n; ++k) dst[2 * k] = dst[2 * k + 1] = 0.0f;
      } else if (nb == 1) {
        float* dst = vr + 2 * ki * ldvr;
        if (ki > 0) {
          const float beta[2] = {scale, 0.0f};
          cgemv_dispatch("N", n_, &ki, cone, vr, ldvr_, wcol(iv, 0), &one, beta, dst, &one);
        }
        normalise(n_, dst);
      } else {
        for (int64_t k = ki + 1; k < n; ++k) W(k, iv) = trevc3_cx{0.0f, 0.0f};
        if (iv == 1 || ki == 0) {
          // The block holds the vectors of ki .. ki + nb - iv; the first of
          // them reaches row ki + nb - iv.
          const int64_t cols = nb - iv + 1, kk = ki + nb - iv + 1;
          CGEMM("N", "N", n_, &cols, &kk, cone, vr, ldvr_, wcol(iv, 0), n_, czero,
                wcol(nb + iv, 0), n_);
          for (int64_t c = 0; c < cols; ++c) normalise(n_, wcol(nb + iv + c, 0));
          clacpy_entry("F", n_, &cols, wcol(nb + iv, 0), n_, vr + 2 * ki * ldvr, ldvr_);
          iv = nb;
        } else {
          --iv;
        }
      }

      for (int64_t k = 0; k < ki; ++k) T(k, k) = W(k, 0);
      --is;
    }
  }

  if (leftv) {
    int64_t iv = 1;
    int64_t is = 0;
    for (int64_t ki = 0; ki < n; ++ki) {
      if (somev && select[ki] == 0) continue;
      const trevc3_cx tkk = T(ki, ki);
      const float smin = std::fmax(ulp * trevc3_cabs1(tkk), smlnum);

      W(ki, iv) = trevc3_cx{1.0f, 0.0f};
      for (int64_t k = ki + 1; k < n; ++k) W(k, iv) = trevc3_cx{-T(ki, k).re, T(ki, k).im};
      for (int64_t k = ki + 1; k < n; ++k) {
        trevc3_cx& d = T(k, k);
        d = trevc3_cx{d.re - tkk.re, d.im - tkk.im};
        if (trevc3_cabs1(d) < smin) d = trevc3_cx{smin, 0.0f};
      }

      float scale = 1.0f;
      const int64_t rest = n - ki - 1;
      if (rest > 0) {
        // The norms of the trailing columns above the diagonal: RWORK(j)
        // covers the whole column above T(j, j), which bounds the part
        // inside the trailing block, so the solve's growth bound stays safe.
        int64_t linfo = 0;
        CLATRS("Upper", "Conjugate transpose", "Non-unit", "Y", &rest,
               t_ + 2 * ((ki + 1) + (ki + 1) * ldt), ldt_, wcol(iv, ki + 1), &scale,
               rwork + ki + 1, &linfo);
        W(ki, iv) = trevc3_cx{scale, 0.0f};
      }

      if (!over) {
        const int64_t len = n - ki;
        float* col = vl + 2 * is * ldvl;
        ccopy_dispatch(&len, wcol(iv, ki), &one, col + 2 * ki, &one);
        normalise(&len, col + 2 * ki);
        for (int64_t k = 0; k < ki; ++k) col[2 * k] = col[2 * k + 1] = 0.0f;
      } else if (nb == 1) {
        float* dst = vl + 2 * ki * ldvl;
        if (rest > 0) {
          const float beta[2] = {scale, 0.0f};
          cgemv_dispatch("N", n_, &rest, cone, vl + 2 * (ki + 1) * ldvl, ldvl_,
                         wcol(iv, ki + 1), &one, beta, dst, &one);
        }
        normalise(n_, dst);
      } else {
        for (int64_t k = 0; k < ki; ++k) W(k, iv) = trevc3_cx{0.0f, 0.0f};
        if (iv == nb || ki == n - 1) {
          // The block holds the vectors of ki - iv + 1 .. ki; the first of
          // them starts at row ki - iv + 1.
          const int64_t first = ki - iv + 1, kk = n - ki - 1 + iv;
          CGEMM("N", "N", n_, &iv, &kk, cone, vl + 2 * first * ldvl, ldvl_, wcol(1, first), n_,
                czero, wcol(nb + 1, 0), n_);
          for (int64_t c = 0; c < iv; ++c) normalise(n_, wcol(nb + 1 + c, 0));
          clacpy_entry("F", n_, &iv, wcol(nb + 1, 0), n_, vl + 2 * first * ldvl, ldvl_);
          iv = 1;
        } else {
          ++iv;
        }
      }

      for (int64_t k = ki + 1; k < n; ++k) T(k, k) = W(k, 0);
      ++is;
    }
  }
}

}  // namespace qvn
