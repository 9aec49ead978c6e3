// dgeqr2_panel, sgeqr2_panel: Householder QR of an M by N panel together
// with the upper triangular factor T of its block reflector, one pass over
// the panel per column. dgeqr2_panel_coeffs / _update: two of its steps,
// shared with the two-column QR. dgeqr2_panel_entry / sgeqr2_panel_entry:
// the entries the recursive panel calls.
//
// Arguments (by address): M, N, A (column-major, leading dimension LDA; out:
// R and the reflectors as the unblocked QR leaves them), LDA, TAU (min(M, N)
// scalars), T (LDT by min(M, N), LDT >= N; out: the factor in its upper
// triangle, scratch below), LDT, THRESH (the screening threshold).
// INFO: none (the entries set it to 0); nothing is checked.
//
// Per column one product A(c+1:M, :)^T * A(c+1:M, c) yields at once the
// squared norm of the part to annihilate, its products with the later
// columns (for the update) and with the earlier reflectors (for T). The
// reflector then comes from that squared norm, and the products are
// corrected with the top row instead of being formed again. When one of
// these numbers is NaN, infinite or below the threshold, the column takes
// the careful road: the full generator and a second product.
#include "lapack/qr/qr_real.h"

namespace qvn {
namespace {

template <class T>
void panel_coeffs(const int64_t* n, T* w, const T* r, const int64_t* ldr, const T* scale,
                  const T* tau) {
  const int64_t nn = *n, ld = *ldr;
  for (int64_t j = 0; j < nn; ++j) w[j] = w[j] * *scale + r[j * ld];
  const T mt = -*tau;
  for (int64_t j = 0; j < nn; ++j) w[j] = w[j] * mt;
}

template <class T>
void panel_update(const int64_t* flag, const int64_t* j, T* v, const int64_t* n,
                  const int64_t* ldv, const T* w, const int64_t* jref, const int64_t* len) {
  using P = qr::real_prec<T>;
  const int64_t one = 1;
  if (*flag == 0) {
    if (*j == *jref) {
      const int64_t tail = *len - 1;
      P::scal(&tail, &w[0], v + 1, &one);
    } else {
      P::scal(len, &w[0], v, &one);
    }
  }
  for (int64_t i = 1; i <= *n - *j; ++i) P::axpy(len, &w[i], v, &one, v + i * *ldv, &one);
}

template <class T>
void vector_needs_scaling(const int64_t* count, const T* values, const T* threshold,
                          int64_t* flag) {
  if constexpr (sizeof(T) == 8)
    dvector_needs_scaling(count, values, threshold, flag);
  else
    svector_needs_scaling(count, values, threshold, flag);
}

template <class T>
void panel_larfg_from_norm2(const int64_t* n, T* alpha, T* x, const int64_t* incx, T* norm2, T* tau,
                            const int64_t* flag) {
  if constexpr (sizeof(T) == 8)
    dlarfg_from_norm2(n, alpha, x, incx, norm2, tau, flag);
  else
    slarfg_from_norm2(n, alpha, x, incx, norm2, tau, flag);
}

template <class T>
void geqr2_panel(const int64_t* m_, const int64_t* n_, T* a, const int64_t* lda, T* tau, T* t,
                 const int64_t* ldt, const T* thresh) {
  using P = qr::real_prec<T>;
  const int64_t m = *m_, n = *n_, la = *lda, lt = *ldt;
  const int64_t k = m < n ? m : n;
  if (k == 0) return;
  const T zero = 0, one = 1;
  const int64_t ione = 1;
  // The last column of the factor starts at zero: a last column with nothing
  // below its diagonal keeps TAU = 0 and this zero column.
  if constexpr (sizeof(T) == 8)
    dlaset_entry("A", &k, &ione, &zero, &zero, t + (k - 1) * lt, &k, 1);
  else
    slaset_entry("A", &k, &ione, &zero, &zero, t + (k - 1) * lt, &k, 1);
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * la; };
  auto TT = [&](int64_t i, int64_t j) { return t + (i - 1) + (j - 1) * lt; };
  for (int64_t c = 1; c <= k; ++c) {
    tau[c - 1] = 0;
    if (c >= m) continue;
    const int64_t below = m - c, len = m - c + 1, cnt = n - c + 1;
    P::gemv("C", &below, n_, &one, A(c + 1, 1), lda, A(c + 1, c), &ione, &zero, TT(1, c), &ione);
    int64_t flag = 0;
    vector_needs_scaling(&cnt, TT(c, c), thresh, &flag);
    panel_larfg_from_norm2(&len, A(c, c), A(c + 1, c), &ione, TT(c, c), &tau[c - 1], &flag);
    const T scale = *TT(c, c);
    const T beta = *A(c, c);
    *A(c, c) = 1;
    if (flag == 0) {
      panel_coeffs(n_, TT(1, c), A(c, 1), lda, &scale, &tau[c - 1]);
    } else {
      const T mt = -tau[c - 1];
      P::gemv("C", &len, n_, &one, A(c, 1), lda, A(c, c), &ione, &zero, TT(1, c), &ione);
      P::scal(n_, &mt, TT(1, c), &ione);
    }
    *TT(c, c) = scale;
    panel_update(&flag, &c, A(c, c), n_, lda, TT(c, c), &c, &len);
    *TT(c, c) = tau[c - 1];
    *A(c, c) = beta;
    if (c > 1) {
      const int64_t cm1 = c - 1;
      P::trmv("U", "N", "N", &cm1, t, ldt, TT(1, c), &ione);
    }
  }
}

}  // namespace

void dgeqr2_panel_coeffs(const int64_t* n, double* w, const double* r, const int64_t* ldr,
                         const double* scale, const double* tau) {
  panel_coeffs(n, w, r, ldr, scale, tau);
}
void sgeqr2_panel_coeffs(const int64_t* n, float* w, const float* r, const int64_t* ldr,
                         const float* scale, const float* tau) {
  panel_coeffs(n, w, r, ldr, scale, tau);
}
void dgeqr2_panel_update(const int64_t* flag, const int64_t* j, double* v, const int64_t* n,
                         const int64_t* ldv, const double* w, const int64_t* jref,
                         const int64_t* len) {
  panel_update(flag, j, v, n, ldv, w, jref, len);
}
void sgeqr2_panel_update(const int64_t* flag, const int64_t* j, float* v, const int64_t* n,
                         const int64_t* ldv, const float* w, const int64_t* jref,
                         const int64_t* len) {
  panel_update(flag, j, v, n, ldv, w, jref, len);
}
void dgeqr2_panel(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
                  double* t, const int64_t* ldt, const double* thresh) {
  geqr2_panel(m, n, a, lda, tau, t, ldt, thresh);
}
void sgeqr2_panel(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                  float* t, const int64_t* ldt, const float* thresh) {
  geqr2_panel(m, n, a, lda, tau, t, ldt, thresh);
}

void dgeqr2_panel_entry(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                        double* tau, double* t, const int64_t* ldt, double*,
                        const double* thresh, int64_t* info) {
  const int64_t mm = *m, nn = *n, la = *lda, lt = *ldt;
  if (mm == 0 || nn == 0) return;
  *info = 0;
  dgeqr2_panel(&mm, &nn, a, &la, tau, t, &lt, thresh);
}
void sgeqr2_panel_entry(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                        float* tau, float* t, const int64_t* ldt, float*, const float* thresh,
                        int64_t* info) {
  const int64_t mm = *m, nn = *n, la = *lda, lt = *ldt;
  if (mm == 0 || nn == 0) return;
  *info = 0;
  sgeqr2_panel(&mm, &nn, a, &la, tau, t, &lt, thresh);
}

}  // namespace qvn
