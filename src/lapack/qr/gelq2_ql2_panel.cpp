// dgelq2_panel, sgelq2_panel: LQ of an M by N panel row by row, with the
// upper triangular factor T of its block reflector (reflectors stored as
// rows, forward). dgeql2_panel, sgeql2_panel: the QL-type sweep, column by
// column from the right, each reflector annihilating the top of its column,
// with the lower triangular T (stored as columns, backward). Their entries
// check the sizes and answer workspace queries.
//
// Arguments (by address): M, N, A (column-major, leading dimension LDA;
// out: as the published unblocked LQ / QL routines leave it), LDA, TAU (M
// scalars for LQ, N for QL), T (LDT >= M for LQ, >= N for QL; the factor in
// its triangle, scratch in the opposite one for QL), LDT, then WORK (LQ: M
// scalars of scratch) or INFO (QL: set to 0).
// Entries: M, N, A, LDA, TAU, T, LDT, WORK, LWORK, INFO. INFO: -1 (M < 0),
// -2 (N < 0), -4 (LDA < max(1, M)), no handler called; else 0. An empty
// panel returns; LWORK = -1 stores M (LQ) or N (QL) times the thread count
// in WORK(1).
//
// As in the QR panel, one matrix-vector product per reflector gives the
// squared norm and every product the update and T need; the screening test
// sends a row or column whose numbers are not safe down the careful road.
// A reflector skipped for having fewer than two elements writes no column
// of T.
#include "lapack/qr/qr_real.h"
#include "runtime/cpu.h"

namespace qvn {
namespace {

template <class T>
void screen(const int64_t* count, const T* values, const T* thr, int64_t* flag) {
  if constexpr (sizeof(T) == 8)
    dvector_needs_scaling(count, values, thr, flag);
  else
    svector_needs_scaling(count, values, thr, flag);
}
template <class T>
void from_norm2(const int64_t* n, T* alpha, T* x, const int64_t* incx, T* norm2, T* tau,
                const int64_t* flag) {
  if constexpr (sizeof(T) == 8)
    dlarfg_from_norm2(n, alpha, x, incx, norm2, tau, flag);
  else
    slarfg_from_norm2(n, alpha, x, incx, norm2, tau, flag);
}

template <class T>
void gelq2_panel(const int64_t* m_, const int64_t* n_, T* a, const int64_t* lda, T* tau, T* t,
                 const int64_t* ldt, T* work) {
  using P = qr::real_prec<T>;
  const T safmin = P::lamch("S") / P::lamch("E");
  const int64_t m = *m_, n = *n_, la = *lda, lt = *ldt, ione = 1;
  if (m <= 0) return;
  const T one = 1, zero = 0;
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * la; };
  for (int64_t r = 1; r <= m; ++r) {
    tau[r - 1] = 0;
    if (r >= n) continue;
    const int64_t tail = n - r, len = n - r + 1, cnt = m - r + 1, below = m - r;
    P::gemv("N", m_, &tail, &one, A(1, r + 1), lda, A(r, r + 1), lda, &zero, work, &ione);
    int64_t flag = 0;
    screen(&cnt, &work[r - 1], &safmin, &flag);
    from_norm2(&len, A(r, r), A(r, r + 1), lda, &work[r - 1], &tau[r - 1], &flag);
    const T beta = *A(r, r), scale = work[r - 1];
    *A(r, r) = 1;
    const T mt = -tau[r - 1];
    if (flag == 0) {
      for (int64_t j = 1; j <= m; ++j) work[j - 1] = (work[j - 1] * scale + *A(j, r)) * mt;
    } else {
      P::gemv("N", m_, &len, &one, A(1, r), lda, A(r, r), lda, &zero, work, &ione);
      P::scal(m_, &mt, work, &ione);
    }
    work[r - 1] = scale;
    if (flag == 0) P::scal(&tail, &scale, A(r, r + 1), lda);
    P::ger(&below, &len, &one, &work[r], &ione, A(r, r), lda, A(r + 1, r), lda);
    *A(r, r) = beta;
    work[r - 1] = tau[r - 1];
    if (r > 1) {
      const int64_t rm1 = r - 1;
      P::trmv("U", "N", "N", &rm1, t, ldt, work, &ione);
    }
    P::copy(&r, work, &ione, t + (r - 1) * lt, &ione);
  }
}

template <class T>
void geql2_panel(const int64_t* m_, const int64_t* n_, T* a, const int64_t* lda, T* tau, T* t,
                 const int64_t* ldt, int64_t* info) {
  using P = qr::real_prec<T>;
  const T safmin = P::lamch("S") / P::lamch("E");
  const int64_t m = *m_, n = *n_, la = *lda, lt = *ldt, ione = 1;
  *info = 0;
  if (n <= 0) return;
  const T one = 1, zero = 0;
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * la; };
  auto TT = [&](int64_t i, int64_t j) { return t + (i - 1) + (j - 1) * lt; };
  for (int64_t j = n; j >= 1; --j) {
    tau[j - 1] = 0;
    const int64_t f = m - n + j;
    if (f <= 1) continue;
    const int64_t above = f - 1, left = j - 1;
    P::gemv("C", &above, n_, &one, a, lda, A(1, j), &ione, &zero, TT(1, j), &ione);
    int64_t flag = 0;
    screen(&j, TT(1, j), &safmin, &flag);
    from_norm2(&f, A(f, j), A(1, j), &ione, TT(j, j), &tau[j - 1], &flag);
    const T beta = *A(f, j);
    *A(f, j) = 1;
    if (flag == 0) {
      const T scale = *TT(j, j);
      P::scal(n_, &scale, TT(1, j), &ione);
      P::axpy(n_, &one, A(f, 1), lda, TT(1, j), &ione);
      P::scal(&above, &scale, A(1, j), &ione);
    } else {
      P::gemv("C", &f, n_, &one, a, lda, A(1, j), &ione, &zero, TT(1, j), &ione);
    }
    const T mt = -tau[j - 1];
    P::ger(&f, &left, &mt, A(1, j), &ione, TT(1, j), &ione, a, lda);
    *A(f, j) = beta;
    *TT(j, j) = tau[j - 1];
    if (j < n) {
      const int64_t rest = n - j;
      P::scal(&rest, &mt, TT(j + 1, j), &ione);
      P::trmv("L", "N", "N", &rest, TT(j + 1, j + 1), ldt, TT(j + 1, j), &ione);
    }
  }
}

// The entries' checks; returns false when the panel is not to run.
template <class T>
bool entry_checks(const int64_t* m, const int64_t* n, const int64_t* lda, T* work,
                  const int64_t* lwork, int64_t* info, int64_t per_thread) {
  if (*m < 0) {
    *info = -1;
    return false;
  }
  if (*n < 0) {
    *info = -2;
    return false;
  }
  if (*lda < (*m > 1 ? *m : 1)) {
    *info = -4;
    return false;
  }
  *info = 0;
  if (*m == 0 || *n == 0) return false;
  if (*lwork == -1) {
    const int64_t threads = thread_count_get() > 1 ? thread_count_get() : 1;
    const int64_t need = per_thread * threads;
    work[0] = qr::real_prec<T>::lwork(&need);
    return false;
  }
  return true;
}

}  // namespace

void dgelq2_panel(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                  double* tau, double* t, const int64_t* ldt, double* work) {
  gelq2_panel(m, n, a, lda, tau, t, ldt, work);
}
void sgelq2_panel(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                  float* t, const int64_t* ldt, float* work) {
  gelq2_panel(m, n, a, lda, tau, t, ldt, work);
}
void dgeql2_panel(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                  double* tau, double* t, const int64_t* ldt, int64_t* info) {
  geql2_panel(m, n, a, lda, tau, t, ldt, info);
}
void sgeql2_panel(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                  float* t, const int64_t* ldt, int64_t* info) {
  geql2_panel(m, n, a, lda, tau, t, ldt, info);
}

#define QVN_LQ_QL_ENTRY(entry, panel, R, extra, per)                                           \
  void entry(const int64_t* m, const int64_t* n, R* a, const int64_t* lda, R* tau, R* t,       \
             const int64_t* ldt, R* work, const int64_t* lwork, int64_t* info) {              \
    if (entry_checks(m, n, lda, work, lwork, info, per)) panel(m, n, a, lda, tau, t, ldt, extra); \
  }
QVN_LQ_QL_ENTRY(dgelq2_panel_entry, dgelq2_panel, double, work, *m)
QVN_LQ_QL_ENTRY(sgelq2_panel_entry, sgelq2_panel, float, work, *m)
QVN_LQ_QL_ENTRY(dgeql2_panel_entry, dgeql2_panel, double, info, *n)
QVN_LQ_QL_ENTRY(sgeql2_panel_entry, sgeql2_panel, float, info, *n)
#undef QVN_LQ_QL_ENTRY

}  // namespace qvn
