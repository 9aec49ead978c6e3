// Panels of the dense-to-band reduction: each factors one block column (QR,
// lower triangle) or block row seen as a column (QL, upper triangle) and
// hands back the reflectors twice, as V and as W = V*T, so that the
// two-sided update of the trailing block needs only level-3 products.
//
// spanel_factor_copy_unit runs the fused panel kernels (T is formed in the
// same sweep) and needs the caller's panel buffer; slarfg_panel_ql is the
// unblocked left-looking QL counterpart of slarfg_panel_uplo.
#include <algorithm>
#include <vector>

#include "blas2/level2.h"
#include "lapack/eigen/symmetric/sym2.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {

void spanel_factor_copy_unit(const char* uplo, const int64_t* m_, const int64_t* nb_, float* a,
                             const int64_t* lda, float* tau, float* v, const int64_t* ldv_,
                             float* w, const int64_t* ldw_, float* buf, int64_t) {
  const int64_t m = *m_, nb = *nb_, ldv = *ldv_, ldw = *ldw_;
  if (m < 1 || nb < 1) return;
  const float smallnum = SLAMCH("S") / SLAMCH("E");
  const float one = 1.0f;
  int64_t info = 0;
  if (LSAME(uplo, "L")) {
    sgeqr2_panel_entry(m_, nb_, a, lda, tau, buf, nb_, buf + nb * nb, &smallnum, &info);
    slacpy_entry("L", m_, nb_, a, lda, v, ldv_);
    slacpy_entry("L", m_, nb_, a, lda, w, ldw_);
    for (int64_t c = 0; c < nb; ++c) {
      for (int64_t r = 0; r < c; ++r) v[r + c * ldv] = w[r + c * ldw] = 0.0f;
      v[c + c * ldv] = w[c + c * ldw] = 1.0f;
    }
    strmm_entry("R", "U", "N", "N", m_, nb_, &one, buf, nb_, w, ldw_);
    return;
  }
  const int64_t p = std::max<int64_t>(1, thread_count_get());
  const int64_t lwork = nb * p;
  sgeql2_panel_entry(m_, nb_, a, lda, tau, buf, nb_, buf + nb * nb, &lwork, &info);
  slacpy_entry("A", m_, nb_, a, lda, v, ldv_);
  slacpy_entry("A", m_, nb_, a, lda, w, ldw_);
  for (int64_t c = 0; c < nb; ++c) {
    const int64_t unit = m - nb + c;  // 0-based row of the implied one
    v[unit + c * ldv] = w[unit + c * ldw] = 1.0f;
    for (int64_t r = unit + 1; r < m; ++r) v[r + c * ldv] = w[r + c * ldw] = 0.0f;
  }
  strmm_entry("R", "L", "N", "N", m_, nb_, &one, buf, nb_, w, ldw_);
}

void slarfg_panel_ql(const int64_t* m_, const int64_t* nb_, float* a, const int64_t* lda_,
                     float* tau, float* v, const int64_t* ldv_, float* w, const int64_t* ldw_) {
  const int64_t m = *m_, nb = *nb_, lda = *lda_, ldv = *ldv_, ldw = *ldw_;
  if (m < 1 || nb < 1) return;
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * lda; };
  auto V = [&](int64_t i, int64_t j) { return v + (i - 1) + (j - 1) * ldv; };
  auto W = [&](int64_t i, int64_t j) { return w + (i - 1) + (j - 1) * ldw; };
  const int64_t one = 1;
  const float fone = 1.0f, fzero = 0.0f, fminus = -1.0f;
  // The coefficients of the left-looking update of the next column: up to
  // NB of them, kept in storage of this call alone.
  std::vector<float> y(static_cast<size_t>(nb));
  for (int64_t k = 0; k < nb; ++k) {
    const int64_t c = nb - k, ur = m - k;
    if (k + 1 < m) {
      const int64_t len = m - k;
      SLARFG(&len, A(ur, c), A(1, c), &one, &tau[c - 1]);
      const float t = tau[c - 1];
      for (int64_t r = ur + 1; r <= m; ++r) *W(r, c) = 0.0f;
      *W(ur, c) = t;
      *V(ur, c) = 1.0f;
      for (int64_t r = 1; r < ur; ++r) {
        *V(r, c) = *A(r, c);
        *W(r, c) = t * *A(r, c);
      }
      if (k > 0) {
        // T(c+1:NB, c) = -tau*T(c+1:NB, c+1:NB)*V(:, c+1:NB)^T*v_c, folded
        // straight into W(:, c); V(ur+1:M, c) holds the products meanwhile.
        sgemv_dispatch("T", &ur, &k, &fone, V(1, c + 1), ldv_, W(1, c), &one, &fzero,
                       V(ur + 1, c), &one);
        sgemv_dispatch("N", m_, &k, &fminus, W(1, c + 1), ldw_, V(ur + 1, c), &one, &fone,
                       W(1, c), &one);
        for (int64_t r = ur + 1; r <= m; ++r) *V(r, c) = 0.0f;
      }
    } else {
      for (int64_t r = 1; r <= m; ++r) *V(r, c) = *W(r, c) = 0.0f;
    }
    if (c > 1) {
      const int64_t cnt = k + 1;
      sgemv_dispatch("T", m_, &cnt, &fone, W(1, c), ldw_, A(1, c - 1), &one, &fzero, y.data(),
                     &one);
      sgemv_dispatch("N", m_, &cnt, &fminus, V(1, c), ldv_, y.data(), &one, &fone, A(1, c - 1),
                     &one);
    }
  }
}

}  // namespace qvn
