// DGEQRF, SGEQRF: blocked Householder QR factorisation A = Q*R of an M by N
// matrix. geqrf_cpu_class_dispatch: the CPU-class query the QR fronts make.
//
// Arguments (by address): M, N, A (column-major, leading dimension LDA; out:
// R on and above the diagonal, v(2:) of each reflector below it), LDA, TAU
// (min(M, N) scalars), WORK, LWORK (-1: workspace query; otherwise at least
// N is expected), INFO.
// INFO: 0; -1002 when the progress hook asked to stop (the panels factored
// so far are in A, the last without its trailing update); -7 when LWORK is
// below N and no work buffer could be had (nothing is touched). No other
// argument is checked.
//
// Each panel of NB columns is factored by the recursive panel, which returns
// its T, then applied to the trailing columns as one block reflector; block
// size and crossover are asked again for what is left, so the loop hands
// over to the unblocked code early. WORK(1) receives
// threads*N + NB*(N + 1) for the first NB.
//
// Two inputs the blocked loop cannot take are settled here: an LWORK below N
// (not enough for even one column of T) runs the unblocked factorisation on
// a work buffer of N elements, and a non-positive block size from the
// tuning query counts as 1, so every pass makes progress.
#include <atomic>

#include "entry/diag.h"
#include "lapack/lu/lu.h"
#include "lapack/qr/qr_real.h"
#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

template <class T>
struct geqrf_prec;
template <>
struct geqrf_prec<double> {
  static constexpr const char* name = "DGEQRF";
  static void laqrf(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                    double* tau, double* t, const int64_t* ldt, double* work,
                    const int64_t* lwork) {
    DLAQRF(m, n, a, lda, tau, t, ldt, work, lwork);
  }
  static void larfb(const int64_t* m, const int64_t* n, const int64_t* k, const double* v,
                    const int64_t* ldv, const double* t, const int64_t* ldt, double* c,
                    const int64_t* ldc, double* w, const int64_t* ldw) {
    DLARFB("Left", "Conjugate", "Forward", "Columnwise", m, n, k, v, ldv, t, ldt, c, ldc, w, ldw,
           4, 9, 7, 10);
  }
  static void geqr2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                    double* tau, double* work, int64_t* info) {
    DGEQR2(m, n, a, lda, tau, work, info);
  }
};
template <>
struct geqrf_prec<float> {
  static constexpr const char* name = "SGEQRF";
  static void laqrf(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                    float* t, const int64_t* ldt, float* work, const int64_t* lwork) {
    SLAQRF(m, n, a, lda, tau, t, ldt, work, lwork);
  }
  static void larfb(const int64_t* m, const int64_t* n, const int64_t* k, const float* v,
                    const int64_t* ldv, const float* t, const int64_t* ldt, float* c,
                    const int64_t* ldc, float* w, const int64_t* ldw) {
    SLARFB("Left", "Conjugate", "Forward", "Columnwise", m, n, k, v, ldv, t, ldt, c, ldc, w, ldw,
           4, 9, 7, 10);
  }
  static void geqr2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                    float* work, int64_t* info) {
    SGEQR2(m, n, a, lda, tau, work, info);
  }
};

int64_t ask(int64_t ispec, const char* name, int64_t n1, int64_t n2) {
  const int64_t m1 = -1;
  return ILAENV(&ispec, name, " ", &n1, &n2, &m1, &m1, 6, 1);
}

// The remainder that the blocked loop leaves, from column i on: a tall one
// (N < M, at least 65 rows, one WORK entry per column) goes to the
// two-column routine, anything else to the unblocked QR.
template <class T>
void unblocked_rest(int64_t m, int64_t n, int64_t i, int64_t lwork, T* a, const int64_t* lda,
                    T* tau, T* work) {
  const int64_t mr = m - i + 1, nr = n - i + 1;
  if (n < m && n - i < lwork && m - i >= 64) {
    if constexpr (sizeof(T) == 8)
      dgeqr2_two_column(&mr, &nr, a, lda, tau, work);
    else
      sgeqr2_two_column(&mr, &nr, a, lda, tau, work, &lwork);
    return;
  }
  int64_t status = 0;
  geqrf_prec<T>::geqr2(&mr, &nr, a, lda, tau, work, &status);
}

// The final progress report (a stop: INFO = -1002, WORK(1) left alone),
// then WORK(1) := the optimal size when WORK has room for it.
template <class T>
void finish(int64_t k, int64_t lwork, const int64_t* lwkopt, T* work, int64_t* info) {
  const int32_t thread = 0, step = static_cast<int32_t>(k);
  if (progress_notify(&thread, &step, geqrf_prec<T>::name, 6) != 0) {
    *info = -1002;
    return;
  }
  if (lwork >= 1) work[0] = qr::real_prec<T>::lwork(lwkopt);
}

template <class T>
void geqrf(const int64_t* m_, const int64_t* n_, T* a, const int64_t* lda, T* tau, T* work,
           const int64_t* lwork_, int64_t* info) {
  using P = qr::real_prec<T>;
  using G = geqrf_prec<T>;
  const int64_t m = *m_, n = *n_, la = *lda, lwork = *lwork_;
  const int64_t k = m < n ? m : n;
  *info = 0;
  int64_t nb = 1;
  if (k > 10 || m > 50) {
    nb = ask(1, G::name, m, k);
    if (nb <= 0) nb = 1;
  }
  const int64_t threads = thread_count_get() > 1 ? thread_count_get() : 1;
  const int64_t lwkopt = threads * n + nb * (n + 1);
  if (lwork == -1) {
    work[0] = P::lwork(&lwkopt);
    return;
  }
  if (k == 0) return;
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * la; };
  if (lwork < n) {
    T* buf = static_cast<T*>(mem_buffer_alloc(static_cast<uint64_t>(n) * sizeof(T), 128));
    if (!buf) {
      const int64_t code = 1000;
      XERBLA(G::name, &code, 6);
      *info = -7;
      return;
    }
    unblocked_rest<T>(m, n, 1, 0, a, lda, tau, buf);  // always the unblocked QR
    mem_buffer_free(buf);
    finish<T>(k, lwork, &lwkopt, work, info);
    return;
  }
  int64_t nx = 1;
  if (nb < k) {
    const int64_t cross = ask(3, G::name, m, k);
    nx = nb > cross ? nb : cross;
    if (nx < k && lwork < nb * n) nb = lwork / n;  // >= 1, as lwork >= n
  }
  int64_t i = 1;
  if (nb < k && nx < k) {
    while (i <= k && k - i >= nx) {
      const int64_t ib = k - i + 1 < nb ? k - i + 1 : nb;
      const int64_t rows = m - i + 1, rest = n - i - ib + 1;
      const int64_t panel_lwork = lwork - n * ib;
      G::laqrf(&rows, &ib, A(i, i), lda, &tau[i - 1], work, n_, work + n * ib, &panel_lwork);
      const int32_t thread = 0, step = static_cast<int32_t>(i + ib - 1);
      if (progress_notify(&thread, &step, G::name, 6) != 0) {
        *info = -1002;
        return;
      }
      G::larfb(&rows, &rest, &ib, A(i, i), lda, work, n_, A(i, i + ib), lda, work + ib, n_);
      i += ib;
      nx = ask(3, G::name, m - i + 1, k - i + 1);
      if (k - i < nx) break;
      const int64_t again = ask(1, G::name, m - i + 1, k - i + 1);
      if (again < nb) nb = again > 0 ? again : 1;
    }
  }
  if (i <= k) unblocked_rest<T>(m, n, i, lwork, A(i, i), lda, &tau[i - 1], work);
  finish<T>(k, lwork, &lwkopt, work, info);
}

int64_t class_one() { return 1; }
int64_t class_two() { return 2; }
std::atomic<int64_t (*)()> g_class_slot{nullptr};

}  // namespace

void DGEQRF(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
            double* work, const int64_t* lwork, int64_t* info) {
  geqrf(m, n, a, lda, tau, work, lwork, info);
}
void SGEQRF(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
            float* work, const int64_t* lwork, int64_t* info) {
  geqrf(m, n, a, lda, tau, work, lwork, info);
}

int64_t geqrf_cpu_class_dispatch() {
  int64_t (*f)() = g_class_slot.load(std::memory_order_acquire);
  if (!f) {
    const int32_t code = cpu_type_get();
    switch (code) {
      case 0:
      case 2:
      case 3:
      case 4:
        f = class_one;
        break;
      case 5:
      case 6:
      case 7:
        f = class_two;
        break;
      default:
        msg_print(0, 1213, 1, code);
        fatal_exit(1);
    }
    g_class_slot.store(f, std::memory_order_release);
  }
  return f();
}

}  // namespace qvn
