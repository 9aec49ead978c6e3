// LQ factorisation A = L*Q of a real M by N matrix.
//
// DGELQ2, SGELQ2: unblocked, one reflector per row applied at once to the
// rows below it. INFO: 0; -1 for M < 0, -2 for N < 0, -4 for
// LDA < max(1, M), checked in that order and reported once through XERBLA
// before anything is touched. WORK: M elements.
//
// DGELQF, SGELQF: blocked cores (no argument checks; callers pass M, N >= 0,
// LDA >= max(1, M) and LWORK = -1 or a WORK of at least max(1, M)
// elements). Two roads:
//   - transposed, for wide matrices the tuning query marks ("T" answer):
//     A^T is copied into a buffer, factored by the QR front and copied back,
//     which leaves the same representation (v(i) in row i right of the
//     diagonal);
//   - blocked, panels of NB rows factored by the fused panel (which returns
//     T as it goes) when a panel buffer is at hand, else by the unblocked
//     routine and DLARFT, each followed by a block-reflector update of the
//     rows below.
// A short LWORK lowers NB to LWORK / M; below NBMIN everything goes to the
// unblocked routine. The progress hook is told after every panel and at the
// end; a non-zero answer ends the call with INFO = -1002 (WORK(1) then keeps
// the optimal size).
#include "entry/diag.h"
#include "lapack/lu/lu.h"
#include "lapack/qr/qr_real.h"
#include "lapack/qr/transpose/mat_transpose.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

template <class T>
void gelq2(const char* name, const int64_t* m, const int64_t* n, T* a, const int64_t* lda,
           T* tau, T* work, int64_t* info) {
  using P = qr::real_prec<T>;
  const int64_t mm = *m, nn = *n, ld = *lda;
  if (qr::mn_lda_rejected(name, mm, nn, ld, info)) return;
  const int64_t k = mm < nn ? mm : nn;
  for (int64_t i = 0; i < k; ++i) {
    const int64_t len = nn - i;
    T* d = qr::at(a, ld, i, i);
    T* right = qr::at(a, ld, i, (i + 1 < nn ? i + 1 : nn - 1));
    P::larfg(&len, d, right, lda, &tau[i]);
    if (i + 1 < mm) {
      const T keep = *d;
      *d = 1;
      const int64_t rows = mm - i - 1;
      P::larf("Right", &rows, &len, d, lda, &tau[i], qr::at(a, ld, i + 1, i), lda, work);
      *d = keep;
    }
  }
}

// What differs between the two precisions of the blocked driver.
template <class T>
struct lq_prec;
template <>
struct lq_prec<double> {
  static constexpr const char* name = "DGELQF";
  static void gelq2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                    double* tau, double* work, int64_t* info) {
    DGELQ2(m, n, a, lda, tau, work, info);
  }
  static void panel(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                    double* tau, double* t, const int64_t* ldt, double* work,
                    const int64_t* lwork, int64_t* info) {
    dgelq2_panel_entry(m, n, a, lda, tau, t, ldt, work, lwork, info);
  }
  static void larft(const int64_t* n, const int64_t* k, const double* v, const int64_t* ldv,
                    const double* tau, double* t, const int64_t* ldt) {
    DLARFT("Forward", "Rowwise", n, k, v, ldv, tau, t, ldt, 7, 7);
  }
  static void larfb(const int64_t* m, const int64_t* n, const int64_t* k, const double* v,
                    const int64_t* ldv, const double* t, const int64_t* ldt, double* c,
                    const int64_t* ldc, double* work, const int64_t* ldwork) {
    DLARFB("Right", "No transpose", "Forward", "Rowwise", m, n, k, v, ldv, t, ldt, c, ldc, work,
           ldwork, 5, 12, 7, 7);
  }
  static void copy(uint64_t rows, uint64_t cols, const double* a, uint64_t lda, double* b,
                   uint64_t ldb) {
    dmat_copy_dispatch('C', 'C', rows, cols, 1.0, a, lda, b, ldb, 1, 1);
  }
  static void qr(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
                 double* work, const int64_t* lwork, int64_t* info) {
    dgeqrf_front(m, n, a, lda, tau, work, lwork, info);
  }
};
template <>
struct lq_prec<float> {
  static constexpr const char* name = "SGELQF";
  static void gelq2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                    float* work, int64_t* info) {
    SGELQ2(m, n, a, lda, tau, work, info);
  }
  static void panel(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                    float* tau, float* t, const int64_t* ldt, float* work,
                    const int64_t* lwork, int64_t* info) {
    sgelq2_panel_entry(m, n, a, lda, tau, t, ldt, work, lwork, info);
  }
  static void larft(const int64_t* n, const int64_t* k, const float* v, const int64_t* ldv,
                    const float* tau, float* t, const int64_t* ldt) {
    SLARFT("Forward", "Rowwise", n, k, v, ldv, tau, t, ldt, 7, 7);
  }
  static void larfb(const int64_t* m, const int64_t* n, const int64_t* k, const float* v,
                    const int64_t* ldv, const float* t, const int64_t* ldt, float* c,
                    const int64_t* ldc, float* work, const int64_t* ldwork) {
    SLARFB("Right", "No transpose", "Forward", "Rowwise", m, n, k, v, ldv, t, ldt, c, ldc, work,
           ldwork, 5, 12, 7, 7);
  }
  static void copy(uint64_t rows, uint64_t cols, const float* a, uint64_t lda, float* b,
                   uint64_t ldb) {
    smat_copy_dispatch('C', 'C', rows, cols, 1.0f, a, lda, b, ldb, 1, 1);
  }
  static void qr(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                 float* work, const int64_t* lwork, int64_t* info) {
    sgeqrf_front(m, n, a, lda, tau, work, lwork, info);
  }
};

bool stop_asked(int64_t step, const char* name) {
  const int32_t thread = 0;
  const int32_t s = static_cast<int32_t>(step);
  return progress_notify(&thread, &s, name, 6) != 0;
}

template <class T>
void gelqf(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, T* tau, T* work,
           const int64_t* lwork, int64_t* info) {
  using P = qr::real_prec<T>;
  using L = lq_prec<T>;
  const int64_t mm = *m, nn = *n, ld = *lda;
  const int64_t none = -1, one = 1, two = 2, three = 3;
  *info = 0;
  int64_t nb = ILAENV(&one, L::name, " ", m, n, &none, &none, 6, 1);
  const int64_t lwkopt = mm * nb;
  const T w = P::lwork(&lwkopt);
  if (*lwork == -1) {
    work[0] = w;
    return;
  }
  const int64_t k = mm < nn ? mm : nn;
  if (k == 0) {
    work[0] = 1;
    return;
  }
  work[0] = w;

  // Transposed road: the QR driver's panels serve the wide matrix.
  if (mm < nn && ILAENV(&three, L::name, "T", m, n, &none, &none, 6, 1) != 0) {
    if (stop_asked(mm < nb ? mm : nb, L::name)) {
      *info = -1002;
      return;
    }
    const uint64_t elems = static_cast<uint64_t>(mm) * static_cast<uint64_t>(nn);
    // A size whose byte count would wrap cannot be had: take the blocked road.
    T* buf = elems <= UINT64_MAX / sizeof(T)
                ? static_cast<T*>(mem_buffer_alloc(elems * sizeof(T), 128))
                : nullptr;
    if (buf != nullptr) {
      L::copy(static_cast<uint64_t>(mm), static_cast<uint64_t>(nn), a, static_cast<uint64_t>(ld),
              buf, static_cast<uint64_t>(nn));
      L::qr(n, m, buf, n, tau, work, lwork, info);
      // Back whatever the QR driver answered: a stopped run leaves its
      // partial factorisation, as the blocked road does.
      L::copy(static_cast<uint64_t>(nn), static_cast<uint64_t>(mm), buf, static_cast<uint64_t>(nn),
              a, static_cast<uint64_t>(ld));
      mem_buffer_free(buf);
      return;
    }
  }

  int64_t nbmin = 2, nx = 0, iws = mm, ldwork = mm;
  if (nb > 1 && nb < k) {
    nx = ILAENV(&three, L::name, " ", m, n, &none, &none, 6, 1);
    if (nx < 0) nx = 0;
    if (nx < k) {
      ldwork = mm;
      iws = mm * nb;
      if (*lwork < iws) {
        nb = *lwork / mm;
        const int64_t q = ILAENV(&two, L::name, " ", m, n, &none, &none, 6, 1);
        nbmin = q > 2 ? q : 2;
      }
    }
  }

  int64_t i = 0;  // first row not yet factored (0-based)
  int64_t iinfo = 0;
  if (nb >= nbmin && nb < k && nx < k) {
    const int64_t th = thread_count_get() > 1 ? thread_count_get() : 1;
    int64_t parts = th;
    if (nb * th > nn) parts = nn / (2 * nb) > 1 ? nn / (2 * nb) : 1;
    if (parts > 60) parts = 60;
    const int64_t plen = nn + nb * parts;
    T* pbuf = static_cast<T*>(mem_buffer_alloc(static_cast<uint64_t>(plen) * sizeof(T), 128));
    for (; i < k - nx; i += nb) {
      const int64_t ib = k - i < nb ? k - i : nb;
      const int64_t cols = nn - i;
      T* aii = qr::at(a, ld, i, i);
      const bool below = i + ib < mm;
      if (pbuf != nullptr && below && cols > 2 * ib) {
        L::panel(&ib, &cols, aii, lda, tau + i, work, &ldwork, pbuf, &plen, &iinfo);
      } else {
        L::gelq2(&ib, &cols, aii, lda, tau + i, work, &iinfo);
        if (below) L::larft(&cols, &ib, aii, lda, tau + i, work, &ldwork);
      }
      if (stop_asked(i + ib, L::name)) {
        if (pbuf != nullptr) mem_buffer_free(pbuf);
        work[0] = w;  // the panel's T overwrote it
        *info = -1002;
        return;
      }
      if (below) {
        const int64_t rows = mm - i - ib;
        L::larfb(&rows, &cols, &ib, aii, lda, work, &ldwork, qr::at(a, ld, i + ib, i), lda,
                 work + ib, &ldwork);
      }
    }
    if (pbuf != nullptr) mem_buffer_free(pbuf);
  }
  if (i < k) {
    const int64_t rows = mm - i, cols = nn - i;
    L::gelq2(&rows, &cols, qr::at(a, ld, i, i), lda, tau + i, work, &iinfo);
  }
  if (stop_asked(k, L::name)) {
    work[0] = w;
    *info = -1002;
    return;
  }
  work[0] = P::lwork(&iws);
}

}  // namespace

void DGELQ2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
            double* work, int64_t* info) {
  gelq2("DGELQ2", m, n, a, lda, tau, work, info);
}
void SGELQ2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
            float* work, int64_t* info) {
  gelq2("SGELQ2", m, n, a, lda, tau, work, info);
}
void DGELQF(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
            double* work, const int64_t* lwork, int64_t* info) {
  gelqf(m, n, a, lda, tau, work, lwork, info);
}
void SGELQF(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
            float* work, const int64_t* lwork, int64_t* info) {
  gelqf(m, n, a, lda, tau, work, lwork, info);
}
void dgelqf_entry(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                  double* tau, double* work, const int64_t* lwork, int64_t* info) {
  DGELQF(m, n, a, lda, tau, work, lwork, info);
}
void sgelqf_entry(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                  float* work, const int64_t* lwork, int64_t* info) {
  SGELQF(m, n, a, lda, tau, work, lwork, info);
}

}  // namespace qvn
