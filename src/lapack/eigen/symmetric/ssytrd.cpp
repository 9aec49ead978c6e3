// SSYTRD, SLATRD, SSYTD2: reduction of a real symmetric matrix to symmetric
// tridiagonal form T = Q^T*A*Q by elementary reflectors, blocked (SLATRD
// panels and a rank-2k update of the rest) or column by column (SSYTD2).
//
// Arguments (by address): UPLO ("U" or "L": the stored triangle), N, A
// (column-major, leading dimension LDA; out: T on the diagonal and first
// off-diagonal, the reflector vectors in the rest of the triangle), D (N),
// E (N-1), TAU (N-1), WORK, LWORK (-1: workspace query), INFO.
// INFO: 0, or -1 (UPLO), -2 (N), -4 (LDA), -9 (LWORK) reported through
// XERBLA under "SSYTRD" with nothing written.
//
// The symmetric products and the rank-2 update of each step run in the
// tridiagonal-reduction kernels (unit strides, square operands), not the
// general SSYMV and SSYR2. A workspace shorter than N*NB narrows the panels;
// below the tuned minimum width the whole reduction is unblocked.
#include <algorithm>

#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "blas3/symmetric/symmetric.h"
#include "entry/diag.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "runtime/core.h"

namespace qvn {
namespace {

constexpr int64_t k_ssytrd_one = 1;
constexpr float k_ssytrd_fone = 1.0f;
constexpr float k_ssytrd_fzero = 0.0f;
constexpr float k_ssytrd_fminus = -1.0f;

inline float* ssytrd_at(float* a, int64_t ld, int64_t i, int64_t j) {
  return a + (i - 1) + (j - 1) * ld;
}

}  // namespace

void ssyr2k_entry(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
                  const float* alpha, const float* a, const int64_t* lda, const float* b,
                  const int64_t* ldb, const float* beta, float* c, const int64_t* ldc,
                  int64_t uplo_len, int64_t trans_len) {
  if (*n <= 0) return;
  if (*beta == 1.0f && (*alpha == 0.0f || *k <= 0)) return;
  ssyr2k_dispatch(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc, uplo_len, trans_len);
}

void SSYTD2(const char* uplo, const int64_t* n_, float* a, const int64_t* lda_, float* d, float* e,
            float* tau, int64_t* info, int64_t) {
  *info = 0;
  const bool upper = LSAME(uplo, "U");
  const int64_t n = *n_, lda = *lda_;
  if (n <= 0) return;
  if (upper) {
    for (int64_t i = n - 1; i >= 1; --i) {
      float taui;
      SLARFG(&i, ssytrd_at(a, lda, i, i + 1), ssytrd_at(a, lda, 1, i + 1), &k_ssytrd_one, &taui);
      e[i - 1] = *ssytrd_at(a, lda, i, i + 1);
      if (!(taui == 0.0f)) {
        *ssytrd_at(a, lda, i, i + 1) = 1.0f;
        // tau(1..i) is the work vector x := taui*A*v until tau(i) gets taui.
        ssymv_trd_dispatch(uplo, &i, &i, &taui, a, lda_, ssytrd_at(a, lda, 1, i + 1), &k_ssytrd_one,
                           &k_ssytrd_fzero, tau, &k_ssytrd_one, 1);
        const float alpha =
            -((taui * 0.5f) *
              sdot_dispatch(&i, tau, &k_ssytrd_one, ssytrd_at(a, lda, 1, i + 1), &k_ssytrd_one));
        saxpy_dispatch(&i, &alpha, ssytrd_at(a, lda, 1, i + 1), &k_ssytrd_one, tau, &k_ssytrd_one);
        ssyr2_trd_dispatch(uplo, &i, &i, &k_ssytrd_fminus, ssytrd_at(a, lda, 1, i + 1),
                           &k_ssytrd_one, tau, &k_ssytrd_one, a, lda_, 1);
        *ssytrd_at(a, lda, i, i + 1) = e[i - 1];
      }
      d[i] = *ssytrd_at(a, lda, i + 1, i + 1);
      tau[i - 1] = taui;
    }
    d[0] = *ssytrd_at(a, lda, 1, 1);
  } else {
    for (int64_t i = 1; i <= n - 1; ++i) {
      const int64_t nmi = n - i;
      float taui;
      SLARFG(&nmi, ssytrd_at(a, lda, i + 1, i), ssytrd_at(a, lda, std::min(i + 2, n), i),
             &k_ssytrd_one, &taui);
      e[i - 1] = *ssytrd_at(a, lda, i + 1, i);
      if (!(taui == 0.0f)) {
        *ssytrd_at(a, lda, i + 1, i) = 1.0f;
        ssymv_trd_dispatch(uplo, &nmi, &nmi, &taui, ssytrd_at(a, lda, i + 1, i + 1), lda_,
                           ssytrd_at(a, lda, i + 1, i), &k_ssytrd_one, &k_ssytrd_fzero, &tau[i - 1],
                           &k_ssytrd_one, 1);
        const float alpha =
            -((taui * 0.5f) * sdot_dispatch(&nmi, &tau[i - 1], &k_ssytrd_one,
                                            ssytrd_at(a, lda, i + 1, i), &k_ssytrd_one));
        saxpy_dispatch(&nmi, &alpha, ssytrd_at(a, lda, i + 1, i), &k_ssytrd_one, &tau[i - 1],
                       &k_ssytrd_one);
        ssyr2_trd_dispatch(uplo, &nmi, &nmi, &k_ssytrd_fminus, ssytrd_at(a, lda, i + 1, i),
                           &k_ssytrd_one, &tau[i - 1], &k_ssytrd_one,
                           ssytrd_at(a, lda, i + 1, i + 1), lda_, 1);
        *ssytrd_at(a, lda, i + 1, i) = e[i - 1];
      }
      d[i - 1] = *ssytrd_at(a, lda, i, i);
      tau[i - 1] = taui;
    }
    d[n - 1] = *ssytrd_at(a, lda, n, n);
  }
}

void SLATRD(const char* uplo, const int64_t* n_, const int64_t* nb_, float* a, const int64_t* lda_,
            float* e, float* tau, float* w, const int64_t* ldw_, int64_t) {
  const int64_t n = *n_, nb = *nb_, lda = *lda_, ldw = *ldw_;
  if (n <= 0) return;
  if (LSAME(uplo, "U")) {
    for (int64_t i = n; i >= n - nb + 1; --i) {
      const int64_t iw = i - n + nb;
      const int64_t nmi = n - i;
      if (i < n) {
        // Column i with the panel columns already reduced.
        sgemv_dispatch("No transpose", &i, &nmi, &k_ssytrd_fminus, ssytrd_at(a, lda, 1, i + 1),
                       lda_, ssytrd_at(w, ldw, i, iw + 1), ldw_, &k_ssytrd_fone,
                       ssytrd_at(a, lda, 1, i), &k_ssytrd_one);
        sgemv_dispatch("No transpose", &i, &nmi, &k_ssytrd_fminus, ssytrd_at(w, ldw, 1, iw + 1),
                       ldw_, ssytrd_at(a, lda, i, i + 1), lda_, &k_ssytrd_fone,
                       ssytrd_at(a, lda, 1, i), &k_ssytrd_one);
      }
      if (i > 1) {
        const int64_t im1 = i - 1;
        SLARFG(&im1, ssytrd_at(a, lda, i - 1, i), ssytrd_at(a, lda, 1, i), &k_ssytrd_one,
               &tau[i - 2]);
        e[i - 2] = *ssytrd_at(a, lda, i - 1, i);
        *ssytrd_at(a, lda, i - 1, i) = 1.0f;
        float* wc = ssytrd_at(w, ldw, 1, iw);
        ssymv_trd_dispatch("Upper", &im1, &im1, &k_ssytrd_fone, a, lda_, ssytrd_at(a, lda, 1, i),
                           &k_ssytrd_one, &k_ssytrd_fzero, wc, &k_ssytrd_one, 5);
        if (i < n) {
          float* wt = ssytrd_at(w, ldw, i + 1, iw);
          sgemv_dispatch("Transpose", &im1, &nmi, &k_ssytrd_fone, ssytrd_at(w, ldw, 1, iw + 1),
                         ldw_, ssytrd_at(a, lda, 1, i), &k_ssytrd_one, &k_ssytrd_fzero, wt,
                         &k_ssytrd_one);
          sgemv_dispatch("No transpose", &im1, &nmi, &k_ssytrd_fminus, ssytrd_at(a, lda, 1, i + 1),
                         lda_, wt, &k_ssytrd_one, &k_ssytrd_fone, wc, &k_ssytrd_one);
          sgemv_dispatch("Transpose", &im1, &nmi, &k_ssytrd_fone, ssytrd_at(a, lda, 1, i + 1), lda_,
                         ssytrd_at(a, lda, 1, i), &k_ssytrd_one, &k_ssytrd_fzero, wt,
                         &k_ssytrd_one);
          sgemv_dispatch("No transpose", &im1, &nmi, &k_ssytrd_fminus, ssytrd_at(w, ldw, 1, iw + 1),
                         ldw_, wt, &k_ssytrd_one, &k_ssytrd_fone, wc, &k_ssytrd_one);
        }
        SSCAL(&im1, &tau[i - 2], wc, &k_ssytrd_one);
        const float alpha =
            -((tau[i - 2] * 0.5f) *
              sdot_dispatch(&im1, wc, &k_ssytrd_one, ssytrd_at(a, lda, 1, i), &k_ssytrd_one));
        saxpy_dispatch(&im1, &alpha, ssytrd_at(a, lda, 1, i), &k_ssytrd_one, wc, &k_ssytrd_one);
      }
    }
  } else {
    for (int64_t i = 1; i <= nb; ++i) {
      const int64_t im1 = i - 1;
      if (im1 > 0) {
        const int64_t rows = n - i + 1;
        sgemv_dispatch("No transpose", &rows, &im1, &k_ssytrd_fminus, ssytrd_at(a, lda, i, 1), lda_,
                       ssytrd_at(w, ldw, i, 1), ldw_, &k_ssytrd_fone, ssytrd_at(a, lda, i, i),
                       &k_ssytrd_one);
        sgemv_dispatch("No transpose", &rows, &im1, &k_ssytrd_fminus, ssytrd_at(w, ldw, i, 1), ldw_,
                       ssytrd_at(a, lda, i, 1), lda_, &k_ssytrd_fone, ssytrd_at(a, lda, i, i),
                       &k_ssytrd_one);
      }
      if (i < n) {
        const int64_t nmi = n - i;
        SLARFG(&nmi, ssytrd_at(a, lda, i + 1, i), ssytrd_at(a, lda, std::min(i + 2, n), i),
               &k_ssytrd_one, &tau[i - 1]);
        e[i - 1] = *ssytrd_at(a, lda, i + 1, i);
        *ssytrd_at(a, lda, i + 1, i) = 1.0f;
        float* wc = ssytrd_at(w, ldw, i + 1, i);
        float* v = ssytrd_at(a, lda, i + 1, i);
        ssymv_trd_dispatch("Lower", &nmi, &nmi, &k_ssytrd_fone, ssytrd_at(a, lda, i + 1, i + 1),
                           lda_, v, &k_ssytrd_one, &k_ssytrd_fzero, wc, &k_ssytrd_one, 5);
        if (im1 > 0) {
          float* wt = ssytrd_at(w, ldw, 1, i);
          sgemv_dispatch("Transpose", &nmi, &im1, &k_ssytrd_fone, ssytrd_at(w, ldw, i + 1, 1), ldw_,
                         v, &k_ssytrd_one, &k_ssytrd_fzero, wt, &k_ssytrd_one);
          sgemv_dispatch("No transpose", &nmi, &im1, &k_ssytrd_fminus, ssytrd_at(a, lda, i + 1, 1),
                         lda_, wt, &k_ssytrd_one, &k_ssytrd_fone, wc, &k_ssytrd_one);
          sgemv_dispatch("Transpose", &nmi, &im1, &k_ssytrd_fone, ssytrd_at(a, lda, i + 1, 1), lda_,
                         v, &k_ssytrd_one, &k_ssytrd_fzero, wt, &k_ssytrd_one);
          sgemv_dispatch("No transpose", &nmi, &im1, &k_ssytrd_fminus, ssytrd_at(w, ldw, i + 1, 1),
                         ldw_, wt, &k_ssytrd_one, &k_ssytrd_fone, wc, &k_ssytrd_one);
        }
        SSCAL(&nmi, &tau[i - 1], wc, &k_ssytrd_one);
        const float alpha =
            -((tau[i - 1] * 0.5f) * sdot_dispatch(&nmi, wc, &k_ssytrd_one, v, &k_ssytrd_one));
        saxpy_dispatch(&nmi, &alpha, v, &k_ssytrd_one, wc, &k_ssytrd_one);
      }
    }
  }
}

void slatrd_fwd(const char* uplo, const int64_t* n, const int64_t* nb, float* a,
                const int64_t* lda, float* e, float* tau, float* w, const int64_t* ldw) {
  SLATRD(uplo, n, nb, a, lda, e, tau, w, ldw, 1);
}

void SSYTRD(const char* uplo, const int64_t* n_, float* a, const int64_t* lda_, float* d, float* e,
            float* tau, float* work, const int64_t* lwork_, int64_t* info, int64_t) {
  const int64_t n = *n_, lda = *lda_, lwork = *lwork_;
  *info = 0;
  const bool upper = LSAME(uplo, "U");
  const bool lquery = lwork == -1;
  if (!upper && !LSAME(uplo, "L"))
    *info = -1;
  else if (n < 0)
    *info = -2;
  else if (lda < std::max<int64_t>(1, n))
    *info = -4;
  else if (lwork < 1 && !lquery)
    *info = -9;
  int64_t nb = 0, lwkopt = 0;
  const int64_t m1 = -1, ispec1 = 1, ispec2 = 2, ispec3 = 3;
  if (*info == 0) {
    nb = ILAENV(&ispec1, "SSYTRD", uplo, n_, &m1, &m1, &m1, 6, 1);
    lwkopt = n * nb;
    work[0] = lwork_to_float(&lwkopt);
  }
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("SSYTRD", &pos, 6);
    return;
  }
  if (lquery) return;
  if (n == 0) {
    work[0] = 1.0f;
    return;
  }
  int64_t nx = n, ldwork = n;
  if (nb > 1 && nb < n) {
    nx = std::max(nb, ILAENV(&ispec3, "SSYTRD", uplo, n_, &m1, &m1, &m1, 6, 1));
    if (nx < n) {
      if (lwork < ldwork * nb) {
        nb = std::max<int64_t>(lwork / ldwork, 1);
        const int64_t nbmin = ILAENV(&ispec2, "SSYTRD", uplo, n_, &m1, &m1, &m1, 6, 1);
        if (nb < nbmin) nx = n;
      }
    } else {
      nx = n;
    }
  } else {
    nb = 1;
  }
  const int64_t panels = (n - nx + nb - 1) / nb;
  int64_t iinfo = 0;
  if (upper) {
    const int64_t kk = n - panels * nb;
    for (int64_t i = n - nb + 1; i >= kk + 1; i -= nb) {
      const int64_t order = i + nb - 1, im1 = i - 1;
      slatrd_fwd(uplo, &order, &nb, a, lda_, e, tau, work, &ldwork);
      ssyr2k_entry(uplo, "No transpose", &im1, &nb, &k_ssytrd_fminus, ssytrd_at(a, lda, 1, i), lda_,
                   work, &ldwork, &k_ssytrd_fone, a, lda_, 1, 12);
      for (int64_t j = i; j <= i + nb - 1; ++j) {
        *ssytrd_at(a, lda, j - 1, j) = e[j - 2];
        d[j - 1] = *ssytrd_at(a, lda, j, j);
      }
    }
    SSYTD2(uplo, &kk, a, lda_, d, e, tau, &iinfo, 1);
  } else {
    int64_t i = 1;
    for (int64_t p = 0; p < panels; ++p, i += nb) {
      const int64_t order = n - i + 1, rest = n - i - nb + 1;
      slatrd_fwd(uplo, &order, &nb, ssytrd_at(a, lda, i, i), lda_, &e[i - 1], &tau[i - 1], work,
                 &ldwork);
      ssyr2k_entry(uplo, "No transpose", &rest, &nb, &k_ssytrd_fminus, ssytrd_at(a, lda, i + nb, i),
                   lda_, work + nb, &ldwork, &k_ssytrd_fone, ssytrd_at(a, lda, i + nb, i + nb),
                   lda_, 1, 12);
      for (int64_t j = i; j <= i + nb - 1; ++j) {
        *ssytrd_at(a, lda, j + 1, j) = e[j - 1];
        d[j - 1] = *ssytrd_at(a, lda, j, j);
      }
    }
    const int64_t order = n - i + 1;
    SSYTD2(uplo, &order, ssytrd_at(a, lda, i, i), lda_, &d[i - 1], &e[i - 1], &tau[i - 1], &iinfo,
           1);
  }
  work[0] = lwork_to_float(&lwkopt);
}

void ssytrd_entry(const char* uplo, const int64_t* n, float* a, const int64_t* lda, float* d,
                  float* e, float* tau, float* work, const int64_t* lwork, int64_t* info,
                  int64_t uplo_len) {
  SSYTRD(uplo, n, a, lda, d, e, tau, work, lwork, info, uplo_len);
}

}  // namespace qvn
