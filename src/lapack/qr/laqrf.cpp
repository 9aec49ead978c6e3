// DLAQRF, SLAQRF: Householder QR of a panel together with the upper
// triangular factor T of its block reflector H = H(1)*...*H(k), so that the
// blocked QR can apply H to the trailing matrix at once.
//
// Arguments (by address): M, N (both >= 1), A (column-major, leading
// dimension LDA; out: R and the reflectors as the unblocked QR leaves
// them), LDA, TAU (min(M, N) scalars), T (LDT by min(M, N); out: the factor
// in its upper triangle, scratch below), LDT (>= N), WORK, LWORK (spare
// workspace; only its size is read, to choose the leaf).
// INFO: none; nothing is checked.
//
// A panel wider than the tuned block size (at most 256) is split into
// column blocks factored by recursive calls, each applied to the rest of
// the panel as a block reflector (its workspace is the free lower part of
// T), and the coupling blocks of T are built from the stored reflectors. A
// leaf is factored by the one-pass fused panel when it is tall, otherwise by
// the unblocked QR followed by the column-by-column T.
#include "lapack/qr/qr_real.h"
#include "runtime/cpu.h"

namespace qvn {
namespace {

template <class T>
struct laqrf_prec;
template <>
struct laqrf_prec<double> {
  static constexpr const char* name = "DLAQRF";
  static void geqr2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                    double* tau, double* work, int64_t* info) {
    DGEQR2(m, n, a, lda, tau, work, info);
  }
  static void larft(const int64_t* n, const int64_t* k, const double* v, const int64_t* ldv,
                    const double* tau, double* t, const int64_t* ldt) {
    dlarft_panel("Forward", "Columnwise", n, k, v, ldv, tau, t, ldt, 7, 10);
  }
  static void panel(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                    double* tau, double* t, const int64_t* ldt, double* work,
                    const double* thresh, int64_t* info) {
    dgeqr2_panel_entry(m, n, a, lda, tau, t, ldt, work, thresh, info);
  }
  static void larfb(const int64_t* m, const int64_t* n, const int64_t* k, const double* v,
                    const int64_t* ldv, const double* t, const int64_t* ldt, double* c,
                    const int64_t* ldc, double* w, const int64_t* ldw) {
    DLARFB("Left", "Conjugate", "Forward", "Columnwise", m, n, k, v, ldv, t, ldt, c, ldc, w, ldw,
           4, 9, 7, 10);
  }
  static void recurse(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                      double* tau, double* t, const int64_t* ldt, double* work,
                      const int64_t* lwork) {
    DLAQRF(m, n, a, lda, tau, t, ldt, work, lwork);
  }
};
template <>
struct laqrf_prec<float> {
  static constexpr const char* name = "SLAQRF";
  static void geqr2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                    float* work, int64_t* info) {
    SGEQR2(m, n, a, lda, tau, work, info);
  }
  static void larft(const int64_t* n, const int64_t* k, const float* v, const int64_t* ldv,
                    const float* tau, float* t, const int64_t* ldt) {
    SLARFT("Forward", "Columnwise", n, k, v, ldv, tau, t, ldt, 7, 10);
  }
  static void panel(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                    float* tau, float* t, const int64_t* ldt, float* work, const float* thresh,
                    int64_t* info) {
    sgeqr2_panel_entry(m, n, a, lda, tau, t, ldt, work, thresh, info);
  }
  static void larfb(const int64_t* m, const int64_t* n, const int64_t* k, const float* v,
                    const int64_t* ldv, const float* t, const int64_t* ldt, float* c,
                    const int64_t* ldc, float* w, const int64_t* ldw) {
    SLARFB("Left", "Conjugate", "Forward", "Columnwise", m, n, k, v, ldv, t, ldt, c, ldc, w, ldw,
           4, 9, 7, 10);
  }
  static void recurse(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                      float* tau, float* t, const int64_t* ldt, float* work,
                      const int64_t* lwork) {
    SLAQRF(m, n, a, lda, tau, t, ldt, work, lwork);
  }
};

template <class T>
void laqrf(const int64_t* m_, const int64_t* n_, T* a, const int64_t* lda, T* tau, T* t,
           const int64_t* ldt, T* work, const int64_t* lwork) {
  using P = qr::real_prec<T>;
  using L = laqrf_prec<T>;
  const int64_t m = *m_, n = *n_, la = *lda, lt = *ldt;
  const int64_t ispec = 1, m1 = -1;
  int64_t nb = ILAENV(&ispec, L::name, " ", m_, n_, &m1, &m1, 6, 1);
  if (nb > 256) nb = 256;
  if (nb < 1) nb = 1;  // a non-positive answer would split into empty blocks
  if (n <= nb) {
    const int64_t threads = thread_count_get();
    const T safmin = P::lamch("S") / P::lamch("E");
    int64_t status = 0;
    if ((threads - 1) * n > *lwork || n >= m) {
      T local[256];
      const int64_t k = m < n ? m : n;
      L::geqr2(m_, n_, a, lda, tau, local, &status);
      L::larft(m_, &k, a, lda, tau, t, ldt);
    } else {
      L::panel(m_, n_, a, lda, tau, t, ldt, work, &safmin, &status);
    }
    return;
  }
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * la; };
  auto TT = [&](int64_t i, int64_t j) { return t + (i - 1) + (j - 1) * lt; };
  const int64_t k = m < n ? m : n;
  const T one = 1, mone = -1;
  for (int64_t p = 0; p < k; p += nb) {
    const int64_t jb = nb < k - p ? nb : k - p;
    const int64_t rows = m - p, rest = n - p - jb;
    L::recurse(&rows, &jb, A(p + 1, p + 1), lda, &tau[p], TT(p + 1, p + 1), ldt, work, lwork);
    L::larfb(&rows, &rest, &jb, A(p + 1, p + 1), lda, TT(p + 1, p + 1), ldt,
             A(p + 1, p + jb + 1), lda, TT(p + jb + 1, p + 1), ldt);
    if (p == 0) continue;
    // T12 = -T11 * (V1^T * V2) * T22 for the reflectors before the block.
    for (int64_t l = 1; l <= jb; ++l)
      for (int64_t i = 1; i <= p; ++i) *TT(i, p + l) = *A(p + l, i);
    const int64_t below = m - p - jb;
    P::trmm("Right", "Lower", "No transpose", "Unit", &p, &jb, &one, A(p + 1, p + 1), lda,
            TT(1, p + 1), ldt);
    P::gemm("Conjugate", "No transpose", &p, &jb, &below, &one, A(p + jb + 1, 1), lda,
            A(p + jb + 1, p + 1), lda, &one, TT(1, p + 1), ldt);
    P::trmm("Left", "Upper", "No transpose", "Non-unit", &p, &jb, &one, t, ldt, TT(1, p + 1),
            ldt);
    P::trmm("Right", "Upper", "No transpose", "Non-unit", &p, &jb, &mone, TT(p + 1, p + 1), ldt,
            TT(1, p + 1), ldt);
  }
}

}  // namespace

void DLAQRF(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
            double* t, const int64_t* ldt, double* work, const int64_t* lwork) {
  laqrf(m, n, a, lda, tau, t, ldt, work, lwork);
}
void SLAQRF(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
            float* t, const int64_t* ldt, float* work, const int64_t* lwork) {
  laqrf(m, n, a, lda, tau, t, ldt, work, lwork);
}

}  // namespace qvn
