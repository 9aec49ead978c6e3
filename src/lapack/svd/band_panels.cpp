// The panels of the dense-to-band reduction and the moves between dense and
// band storage.
//
// xgesvd_band_panel(UPLO, NR, K, A, LDA, TAU, V, LDV, Y, LDY, BUF, BUFSIZE):
//   "L": QR of the NR by K block column at A; any other letter: LQ of the
//   K by NR block row. A gets the reflectors in their LAPACK places, TAU
//   their K scalars; V the reflectors with explicit unit diagonal and zeros
//   on the other side ("L": NR by K; rows: K by NR); Y the product V*T ("L")
//   or T*V^T (rows), T the upper triangular factor of H(1)*...*H(K). With a
//   buffer of K*(nt + K) elements (plus NR for rows) the fused panels form T
//   in the same sweep as the reflectors; without it, or for the short last
//   panels, the classic routines run. Nothing is reported.
//
// xlarfg_panel_uplo(UPLO, NR, K, A, LDA, TAU, V, LDV, Y, LDY): the
//   left-looking QR panel without a buffer ("L"; other letters do nothing):
//   column j is updated by the reflectors before it just before it is
//   factored, and column j of Y = V*T follows from
//   (V*T)(:, j) = tau_j*v_j - (V*T)(:, 1:j-1)*(V(:, 1:j-1)^T*tau_j*v_j).
//   Columns at or past row NR get no reflector: their V and Y columns are
//   zero and their TAU entry is left alone.
//
// xgesvd_band_trapezoid_move(FLAG, M, N, KD, A, LDA, AB, LDAB): FLAG 0
//   copies the band (both bandwidths KD) of A into LAPACK band storage
//   (positions left of the matrix zeroed, those below it not written);
//   FLAG 1 writes the transpose of the band in AB into A as a
//   min(M + KD, N) by M matrix with leading dimension LDA, zero outside the
//   band (for wide matrices).
#include <algorithm>

#include "lapack/qr/qr_real.h"
#include "lapack/svd/band.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {
namespace {

template <class T>
struct panel_prec;
template <>
struct panel_prec<double> : qr::real_prec<double> {
  static void lacpy(const char* u, int64_t m, int64_t n, const T* a, int64_t lda, T* b,
                    int64_t ldb) {
    dlacpy_entry(u, &m, &n, a, &lda, b, &ldb, 1);
  }
  static void geqr2_panel(int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* t, int64_t ldt,
                          T* w, const T* ratio) {
    int64_t info = 0;
    dgeqr2_panel_entry(&m, &n, a, &lda, tau, t, &ldt, w, ratio, &info);
  }
  static void gelq2_panel(int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* t, int64_t ldt,
                          T* w, int64_t lw) {
    int64_t info = 0;
    dgelq2_panel_entry(&m, &n, a, &lda, tau, t, &ldt, w, &lw, &info);
  }
  static void gelq2(int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* w) {
    int64_t info = 0;
    DGELQ2(&m, &n, a, &lda, tau, w, &info);
  }
  static void larft_rows(int64_t n, int64_t k, const T* v, int64_t ldv, const T* tau, T* t,
                         int64_t ldt) {
    DLARFT("Forward", "Rowwise", &n, &k, v, &ldv, tau, t, &ldt, 7, 7);
  }
  static void panel_uplo(int64_t nr, int64_t k, T* a, int64_t lda, T* tau, T* v, int64_t ldv,
                         T* y, int64_t ldy) {
    dlarfg_panel_uplo("L", &nr, &k, a, &lda, tau, v, &ldv, y, &ldy, 1);
  }
};
template <>
struct panel_prec<float> : qr::real_prec<float> {
  static void lacpy(const char* u, int64_t m, int64_t n, const T* a, int64_t lda, T* b,
                    int64_t ldb) {
    slacpy_entry(u, &m, &n, a, &lda, b, &ldb, 1);
  }
  static void geqr2_panel(int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* t, int64_t ldt,
                          T* w, const T* ratio) {
    int64_t info = 0;
    sgeqr2_panel_entry(&m, &n, a, &lda, tau, t, &ldt, w, ratio, &info);
  }
  static void gelq2_panel(int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* t, int64_t ldt,
                          T* w, int64_t lw) {
    int64_t info = 0;
    sgelq2_panel_entry(&m, &n, a, &lda, tau, t, &ldt, w, &lw, &info);
  }
  static void gelq2(int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* w) {
    int64_t info = 0;
    SGELQ2(&m, &n, a, &lda, tau, w, &info);
  }
  static void larft_rows(int64_t n, int64_t k, const T* v, int64_t ldv, const T* tau, T* t,
                         int64_t ldt) {
    SLARFT("Forward", "Rowwise", &n, &k, v, &ldv, tau, t, &ldt, 7, 7);
  }
  static void panel_uplo(int64_t nr, int64_t k, T* a, int64_t lda, T* tau, T* v, int64_t ldv,
                         T* y, int64_t ldy) {
    slarfg_panel_uplo("L", &nr, &k, a, &lda, tau, v, &ldv, y, &ldy, 1);
  }
};

// Unit diagonal and zeros above it in the first k columns of the nr by k
// block X (the "L" V- and Y-blocks).
template <class T>
void unit_upper_zero(int64_t k, T* x, int64_t ldx) {
  for (int64_t j = 0; j < k; ++j) {
    for (int64_t i = 0; i < j; ++i) x[i + j * ldx] = T(0);
    x[j + j * ldx] = T(1);
  }
}
// Unit diagonal and zeros below it in the k by nr block X (row blocks).
template <class T>
void unit_lower_zero(int64_t k, T* x, int64_t ldx) {
  for (int64_t i = 0; i < k; ++i) {
    x[i + i * ldx] = T(1);
    for (int64_t r = i + 1; r < k; ++r) x[r + i * ldx] = T(0);
  }
}

template <class T>
void band_panel(const char* uplo, int64_t nr, int64_t k, T* a, int64_t lda, T* tau, T* v,
                int64_t ldv, T* y, int64_t ldy, T* buf, int64_t bufsize) {
  using P = panel_prec<T>;
  if (nr <= 0 || k <= 0) return;
  const T ratio = P::lamch("S") / P::lamch("E");
  const int64_t nt = std::max<int32_t>(1, thread_count_get());
  const T one = T(1);
  if (LSAME(uplo, "L", 1, 1)) {
    if (buf != nullptr && bufsize >= k * (nt + k) && k + 1 < nr) {
      P::geqr2_panel(nr, k, a, lda, tau, buf, k, v, &ratio);
      P::lacpy("L", nr, k, a, lda, v, ldv);
      P::lacpy("L", nr, k, a, lda, y, ldy);
      unit_upper_zero(k, v, ldv);
      unit_upper_zero(k, y, ldy);
      P::trmm("R", "U", "N", "N", &nr, &k, &one, buf, &k, y, &ldy);
    } else {
      P::panel_uplo(nr, k, a, lda, tau, v, ldv, y, ldy);
    }
    return;
  }
  if (buf == nullptr || k >= nr || bufsize < k * (nt + k) + nr) {
    P::gelq2(k, nr, a, lda, tau, v);  // V serves as its work (K elements)
    P::larft_rows(nr, k, a, lda, tau, v, ldv);
    P::lacpy("U", k, nr, a, lda, y, ldy);
    unit_lower_zero(k, y, ldy);
    P::trmm("L", "U", "N", "N", &k, &nr, &one, v, &ldv, y, &ldy);
    P::lacpy("U", k, nr, a, lda, v, ldv);  // overwrites T
    unit_lower_zero(k, v, ldv);
  } else {
    P::gelq2_panel(k, nr, a, lda, tau, buf, k, buf + k * k, bufsize);
    P::lacpy("U", k, nr, a, lda, v, ldv);
    P::lacpy("U", k, nr, v, ldv, y, ldy);
    unit_lower_zero(k, v, ldv);
    unit_lower_zero(k, y, ldy);
    P::trmm("L", "U", "N", "N", &k, &nr, &one, buf, &k, y, &ldy);
  }
}

template <class T>
void larfg_panel_uplo(const char* uplo, int64_t nr, int64_t k, T* a, int64_t lda, T* tau, T* v,
                      int64_t ldv, T* y, int64_t ldy) {
  using P = panel_prec<T>;
  if (!LSAME(uplo, "L", 1, 1) || nr < 1 || k <= 0) return;
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * lda; };
  auto V = [&](int64_t i, int64_t j) { return v + (i - 1) + (j - 1) * ldv; };
  auto Y = [&](int64_t i, int64_t j) { return y + (i - 1) + (j - 1) * ldy; };
  const T one = T(1), zero = T(0), mone = T(-1);
  const int64_t inc = 1;
  for (int64_t j = 1; j <= k; ++j) {
    if (j < nr) {
      const int64_t len = nr - j + 1;
      P::larfg(&len, A(j, j), A(std::min(j + 1, nr), j), &inc, &tau[j - 1]);
      const T t = tau[j - 1];
      for (int64_t i = 1; i < j; ++i) *Y(i, j) = zero;
      *V(j, j) = one;
      *Y(j, j) = t;
      for (int64_t i = j + 1; i <= nr; ++i) {
        *V(i, j) = *A(i, j);
        *Y(i, j) = *A(i, j) * t;
      }
      if (j > 1) {
        const int64_t jm = j - 1;
        // w := V(j:NR, 1:j-1)^T * Y(j:NR, j), kept in V(1:j-1, j).
        P::gemv("Transpose", &len, &jm, &one, V(j, 1), &ldv, Y(j, j), &inc, &zero, V(1, j), &inc);
        P::gemv("No transpose", &nr, &jm, &mone, y, &ldy, V(1, j), &inc, &one, Y(1, j), &inc);
        for (int64_t i = 1; i < j; ++i) *V(i, j) = zero;
      }
    } else {
      for (int64_t i = 1; i <= nr; ++i) {
        *V(i, j) = zero;
        *Y(i, j) = zero;
      }
    }
    if (j < k) {
      // Column j + 1 := H^T * column j + 1 for the reflectors 1..j. Those from
      // NR on are identities with zero columns in V and Y, so at most NR
      // columns take part and the product fits the NR rows of Y's column.
      const int64_t jr = std::min(j, nr);
      P::gemv("Transpose", &nr, &jr, &one, y, &ldy, A(1, j + 1), &inc, &zero, Y(1, j + 1), &inc);
      P::gemv("No transpose", &nr, &jr, &mone, v, &ldv, Y(1, j + 1), &inc, &one, A(1, j + 1),
              &inc);
    }
  }
}

template <class T>
void trapezoid_move(int64_t flag, int64_t m, int64_t n, int64_t kd, T* a, int64_t lda, T* ab,
                    int64_t ldab) {
  const int64_t mn = std::min(m, n);
  auto A = [&](int64_t i, int64_t j) -> T& { return a[(i - 1) + (j - 1) * lda]; };
  auto AB = [&](int64_t i, int64_t j) -> T& { return ab[(i - 1) + (j - 1) * ldab]; };
  // Band entry (i, j) moved one way or the other.
  auto move = [&](int64_t i, int64_t j) {
    if (flag == 0)
      AB(kd + 1 + i - j, j) = A(i, j);
    else
      A(j, i) = AB(kd + 1 + i - j, j);
  };
  for (int64_t d = kd; d >= 1; --d) {
    if (flag == 0)
      for (int64_t j = 1; j <= std::min(d, n); ++j) AB(kd + 1 - d, j) = T(0);
    const int64_t e = m >= n ? mn : std::min(m + d, n);
    for (int64_t i = 1; i <= e - d; ++i) move(i, i + d);
  }
  for (int64_t j = 1; j <= mn; ++j) move(j, j);
  for (int64_t s = 1; s <= kd; ++s) {
    const int64_t cnt = m == n ? mn - s : std::min(m - s, mn);
    for (int64_t j = 1; j <= cnt; ++j) move(j + s, j);
  }
  if (flag == 0) return;
  const int64_t r = std::min(m + kd, n);
  for (int64_t c = 1; c <= m; ++c) {
    for (int64_t i = 1; i <= std::min(c - 1 - kd, n); ++i) A(i, c) = T(0);
    for (int64_t i = c + kd + 1; i <= r; ++i) A(i, c) = T(0);
  }
}

}  // namespace

void dgesvd_band_panel(const char* uplo, const int64_t* nr, const int64_t* k, double* a,
                       const int64_t* lda, double* tau, double* v, const int64_t* ldv, double* y,
                       const int64_t* ldy, double* buf, const int64_t* bufsize, int64_t) {
  band_panel(uplo, *nr, *k, a, *lda, tau, v, *ldv, y, *ldy, buf, *bufsize);
}
void sgesvd_band_panel(const char* uplo, const int64_t* nr, const int64_t* k, float* a,
                       const int64_t* lda, float* tau, float* v, const int64_t* ldv, float* y,
                       const int64_t* ldy, float* buf, const int64_t* bufsize, int64_t) {
  band_panel(uplo, *nr, *k, a, *lda, tau, v, *ldv, y, *ldy, buf, *bufsize);
}
void dlarfg_panel_uplo(const char* uplo, const int64_t* nr, const int64_t* k, double* a,
                       const int64_t* lda, double* tau, double* v, const int64_t* ldv, double* y,
                       const int64_t* ldy, int64_t) {
  larfg_panel_uplo(uplo, *nr, *k, a, *lda, tau, v, *ldv, y, *ldy);
}
void slarfg_panel_uplo(const char* uplo, const int64_t* nr, const int64_t* k, float* a,
                       const int64_t* lda, float* tau, float* v, const int64_t* ldv, float* y,
                       const int64_t* ldy, int64_t) {
  larfg_panel_uplo(uplo, *nr, *k, a, *lda, tau, v, *ldv, y, *ldy);
}
void dgesvd_band_trapezoid_move(const int64_t* flag, const int64_t* m, const int64_t* n,
                                const int64_t* kd, double* a, const int64_t* lda, double* ab,
                                const int64_t* ldab) {
  trapezoid_move(*flag, *m, *n, *kd, a, *lda, ab, *ldab);
}
void sgesvd_band_trapezoid_move(const int64_t* flag, const int64_t* m, const int64_t* n,
                                const int64_t* kd, float* a, const int64_t* lda, float* ab,
                                const int64_t* ldab) {
  trapezoid_move(*flag, *m, *n, *kd, a, *lda, ab, *ldab);
}

}  // namespace qvn
