// dlasr_multi_blocked, slasr_multi_blocked: apply K stored sweeps of pivot-V
// plane rotations to a matrix in one call; dbdsqr_core_entry and
// sbdsqr_core_entry, their forwarding entries; dlasr_multi_window_r and
// slasr_multi_window_r, the fronts of the window kernels.
//
// Arguments (by address): SIDE, PIVOT, DIRECT, M, N, K, ROT, LDROT, A, LDA,
// WORK, LWORK, INFO, then three option lengths (LWORK, INFO and the lengths
// are not read). INFO: none; nothing is checked (see multi_sweep.h for the
// limits the callers keep).
//
// Short vectors (no longer than the tuning query's crossover) take the
// rotations one at a time: on the right side with the level-1 rotation on
// whole columns, ordered in groups of K diagonals so that the at most 2K
// columns a group touches stay in cache while every sweep passes over them;
// on the left side sweep by sweep with xLASR on column panels of about
// 32768/N columns. Long vectors group the rotations into diagonal bands of
// the K sweeps (by i + j for "F", by j - i for "B"): a band touches at most
// 2K consecutive lines and applying one band before the next keeps the order
// of every two rotations that share a line. Each band is multiplied into a
// small orthogonal matrix W (2K by 2K at most, only its possibly nonzero
// rows rotated), which is then applied with general and triangular products;
// the K lines the next band still changes ride along in T. The left side is
// the right side transposed statement by statement, W accumulated on rows.
#include "lapack/rotations/multi_sweep.h"

#include "blas1/level1_entry.h"
#include "blas3/framework/gemm_front.h"
#include "blas3/s/sgemm.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "lapack/svd/svd.h"

namespace qvn {
namespace {

template <class T>
struct prec;
template <>
struct prec<double> {
  static constexpr const char* steqr = "DSTEQR";
  static constexpr const char* bdsqr = "DBDSQR";
  static void rot(int64_t n, double* x, int64_t incx, double* y, int64_t incy, double c,
                  double s) {
    drot_dispatch(&n, x, &incx, y, &incy, &c, &s);
  }
  static void lasr(const char* side, const char* pivot, const char* direct, int64_t m, int64_t n,
                   const double* c, const double* s, double* a, int64_t lda) {
    DLASR(side, pivot, direct, &m, &n, c, s, a, &lda);
  }
  static void laset(int64_t n, double* a, int64_t lda) {
    const double zero = 0.0, one = 1.0;
    dlaset_entry("All", &n, &n, &zero, &one, a, &lda);
  }
  static void lacpy(int64_t m, int64_t n, const double* a, int64_t lda, double* b, int64_t ldb) {
    dlacpy_entry("All", &m, &n, a, &lda, b, &ldb);
  }
  static void gemm(int64_t m, int64_t n, int64_t k, const double* a, int64_t lda, const double* b,
                   int64_t ldb, double beta, double* c, int64_t ldc) {
    const double one = 1.0;
    DGEMM("N", "N", &m, &n, &k, &one, a, &lda, b, &ldb, &beta, c, &ldc);
  }
  static void trmm(const char* side, const char* uplo, int64_t m, int64_t n, const double* a,
                   int64_t lda, double* b, int64_t ldb) {
    const double one = 1.0;
    dtrmm_entry(side, uplo, "N", "N", &m, &n, &one, a, &lda, b, &ldb);
  }
};
template <>
struct prec<float> {
  static constexpr const char* steqr = "SSTEQR";
  static constexpr const char* bdsqr = "SBDSQR";
  static void rot(int64_t n, float* x, int64_t incx, float* y, int64_t incy, float c, float s) {
    srot_dispatch(&n, x, &incx, y, &incy, &c, &s);
  }
  static void lasr(const char* side, const char* pivot, const char* direct, int64_t m, int64_t n,
                   const float* c, const float* s, float* a, int64_t lda) {
    SLASR(side, pivot, direct, &m, &n, c, s, a, &lda);
  }
  static void laset(int64_t n, float* a, int64_t lda) {
    const float zero = 0.0f, one = 1.0f;
    slaset_entry("All", &n, &n, &zero, &one, a, &lda);
  }
  static void lacpy(int64_t m, int64_t n, const float* a, int64_t lda, float* b, int64_t ldb) {
    slacpy_entry("All", &m, &n, a, &lda, b, &ldb);
  }
  static void gemm(int64_t m, int64_t n, int64_t k, const float* a, int64_t lda, const float* b,
                   int64_t ldb, float beta, float* c, int64_t ldc) {
    const float one = 1.0f;
    SGEMM("N", "N", &m, &n, &k, &one, a, &lda, b, &ldb, &beta, c, &ldc);
  }
  static void trmm(const char* side, const char* uplo, int64_t m, int64_t n, const float* a,
                   int64_t lda, float* b, int64_t ldb) {
    const float one = 1.0f;
    strmm_entry(side, uplo, "N", "N", &m, &n, &one, a, &lda, b, &ldb);
  }
};

inline int64_t crossover(const char* name) {
  const int64_t three = 3, two = 2, none = -1;
  return ILAENV(&three, name, " ", &two, &none, &none, &none, 6, 1);
}

// Rotation j of sweep i.
template <class T>
struct sweeps {
  const T* rot;
  int64_t ld;
  T c(int64_t i, int64_t j) const { return rot[(j - 1) + (2 * i - 2) * ld]; }
  T s(int64_t i, int64_t j) const { return rot[(j - 1) + (2 * i - 1) * ld]; }
};

template <class T>
inline bool identity(T c, T s) {
  return c == T(1) && s == T(0);
}

// ---- short vectors, right side ---------------------------------------------------------------
template <class T>
void short_right(bool fwd, int64_t m, int64_t n, int64_t K, const sweeps<T>& sw, T* a,
                 int64_t lda) {
  using P = prec<T>;
  auto apply = [&](int64_t i, int64_t j, bool skip) {
    const T c = sw.c(i, j), s = sw.s(i, j);
    if (skip && identity(c, s)) return;
    P::rot(m, a + (j - 1) * lda, 1, a + j * lda, 1, c, s);
  };
  if (n <= 2 * K) {
    for (int64_t i = 1; i <= K; ++i) {
      if (fwd)
        for (int64_t j = 1; j <= n - 1; ++j) apply(i, j, true);
      else
        for (int64_t j = n - 1; j >= 1; --j) apply(i, j, true);
    }
    return;
  }
  const int64_t nb = (n - 1) / K;
  if (fwd) {
    for (int64_t i = 1; i <= K - 1; ++i)
      for (int64_t j = 1; j <= K - i; ++j) apply(i, j, false);
    for (int64_t g = 1; g <= nb - 1; ++g)
      for (int64_t i = 1; i <= K; ++i)
        for (int64_t j = g * K - i + 1; j <= (g + 1) * K - i; ++j) apply(i, j, false);
    for (int64_t i = 1; i <= K; ++i)
      for (int64_t j = nb * K - i + 1; j <= n - 1; ++j) apply(i, j, true);
  } else {
    for (int64_t i = 1; i <= K; ++i)
      for (int64_t j = n - 1; j >= (nb - 1) * K + i; --j) apply(i, j, false);
    for (int64_t g = nb - 1; g >= 1; --g)
      for (int64_t i = 1; i <= K; ++i)
        for (int64_t j = g * K + i - 1; j >= (g - 1) * K + i; --j) apply(i, j, false);
    for (int64_t i = 2; i <= K; ++i)
      for (int64_t j = i - 1; j >= 1; --j) apply(i, j, true);
  }
}

// ---- short vectors, left side ------------------------------------------------------------------
template <class T>
void short_left(const char* side, const char* pivot, const char* direct, int64_t m, int64_t n,
                int64_t K, const sweeps<T>& sw, T* a, int64_t lda) {
  const int64_t u = 32768 / n;
  const int64_t width = 8 * (u / 8) > 8 ? 8 * (u / 8) : 8;
  for (int64_t c0 = 0; c0 < n; c0 += width) {
    const int64_t w = n - c0 < width ? n - c0 : width;
    for (int64_t i = 1; i <= K; ++i)
      prec<T>::lasr(side, pivot, direct, m, w, &sw.rot[(2 * i - 2) * sw.ld],
                    &sw.rot[(2 * i - 1) * sw.ld], a + c0 * lda, lda);
  }
}

// ---- long vectors --------------------------------------------------------------------------------
// The statements are written for the right side: "lines" are columns of A
// (and of T), products are X := Y*W(a.., c..). On the left side a line is a
// row, W is stored transposed and each product is X := W^T(c.., a..)*Y; the
// helpers below hide the difference.
template <class T>
struct long_path {
  bool left;
  int64_t m;   // vector length
  int64_t K;
  T* a;
  int64_t lda;
  T* w;        // 2K by 2K, leading dimension 2K
  T* t;        // K lines of length m
  int64_t ldt;
  sweeps<T> sw;

  int64_t ldw() const { return 2 * K; }
  // Line j (1-based) of a matrix stored at base with leading dimension ld.
  T* line(T* base, int64_t ld, int64_t j) const { return left ? base + (j - 1) : base + (j - 1) * ld; }
  T* A(int64_t j) const { return line(a, lda, j); }
  T* Tl(int64_t j) const { return line(t, ldt, j); }
  // Element (r, c) of the right-side W.
  T* W(int64_t r, int64_t c) const {
    return left ? w + (c - 1) + (r - 1) * ldw() : w + (r - 1) + (c - 1) * ldw();
  }

  // X(lines 1..cols) := Y(lines 1..kk)*W(wa.., wc..) (+ X when acc).
  void mm(T* x, int64_t ldx, const T* y, int64_t ldy, int64_t kk, int64_t wa, int64_t wc,
          int64_t cols, bool acc) const {
    const T beta = acc ? T(1) : T(0);
    if (left)
      prec<T>::gemm(cols, m, kk, W(wa, wc), ldw(), y, ldy, beta, x, ldx);
    else
      prec<T>::gemm(m, cols, kk, y, ldy, W(wa, wc), ldw(), beta, x, ldx);
  }
  // X := X*upper(W(wa.., wc..)) (or lower), order cols.
  void tr(T* x, int64_t ldx, int64_t cols, int64_t wa, int64_t wc, bool upper) const {
    if (left)
      prec<T>::trmm("L", upper ? "L" : "U", cols, m, W(wa, wc), ldw(), x, ldx);
    else
      prec<T>::trmm("R", upper ? "U" : "L", m, cols, W(wa, wc), ldw(), x, ldx);
  }
  void cp(T* dst, int64_t ldd, const T* src, int64_t lds, int64_t cols) const {
    if (left)
      prec<T>::lacpy(cols, m, src, lds, dst, ldd);
    else
      prec<T>::lacpy(m, cols, src, lds, dst, ldd);
  }
  // Shorthands on A and T lines.
  void mmAA(int64_t x, int64_t y, int64_t kk, int64_t wa, int64_t wc, int64_t cols, bool acc) const {
    mm(A(x), lda, A(y), lda, kk, wa, wc, cols, acc);
  }
  void mmAT(int64_t x, int64_t kk, int64_t wa, int64_t wc, int64_t cols, bool acc) const {
    mm(A(x), lda, t, ldt, kk, wa, wc, cols, acc);
  }
  void mmTA(int64_t y, int64_t kk, int64_t wa, int64_t wc, int64_t cols, bool acc) const {
    mm(t, ldt, A(y), lda, kk, wa, wc, cols, acc);
  }
  void trA(int64_t x, int64_t cols, int64_t wa, int64_t wc, bool upper) const {
    tr(A(x), lda, cols, wa, wc, upper);
  }
  void trT(int64_t cols, int64_t wa, int64_t wc, bool upper) const {
    tr(t, ldt, cols, wa, wc, upper);
  }
  void cpAA(int64_t dst, int64_t src, int64_t cols) const { cp(A(dst), lda, A(src), lda, cols); }
  void cpAT(int64_t dst, int64_t cols) const { cp(A(dst), lda, t, ldt, cols); }

  // Rotate columns k, k+1 of the right-side W over rows r0..r1.
  void wrot(int64_t k, int64_t r0, int64_t r1, T c, T s) const {
    const int64_t inc = left ? ldw() : 1;
    prec<T>::rot(r1 - r0 + 1, W(r0, k), inc, W(r0, k + 1), inc, c, s);
  }
};

enum class blk { one, first, middle, last };

inline int64_t min64(int64_t x, int64_t y) { return x < y ? x : y; }
inline int64_t max64(int64_t x, int64_t y) { return x > y ? x : y; }

// W := the product of the rotations of one block (window offset p, width w).
template <class T>
void form_block(const long_path<T>& lp, bool fwd, blk kind, int64_t p, int64_t w, bool skip) {
  const int64_t K = lp.K;
  prec<T>::laset(w, lp.w, lp.ldw());
  for (int64_t i = 1; i <= K; ++i) {
    auto apply = [&](int64_t k, int64_t r0, int64_t r1) {
      const T c = lp.sw.c(i, p + k), s = lp.sw.s(i, p + k);
      if (skip && identity(c, s)) return;
      lp.wrot(k, r0, r1, c, s);
    };
    if (fwd) {
      switch (kind) {
        case blk::one:
          for (int64_t k = 1; k <= w - 1; ++k) apply(k, 1, min64(w, k + i));
          break;
        case blk::first:
          for (int64_t k = 1; k <= 2 * K - i; ++k) apply(k, 1, k + i);
          break;
        case blk::middle:
          for (int64_t k = K + 1 - i; k <= 2 * K - i; ++k) apply(k, K + 1 - i, k + i);
          break;
        case blk::last:
          for (int64_t k = K + 1 - i; k <= w - 1; ++k) apply(k, K + 1 - i, min64(w, k + i));
          break;
      }
    } else {
      switch (kind) {
        case blk::one:
          for (int64_t k = w - 1; k >= 1; --k) apply(k, max64(1, k - i + 1), w);
          break;
        case blk::last:
          for (int64_t k = w - 1; k >= i; --k) apply(k, k - i + 1, w);
          break;
        case blk::middle:
          for (int64_t k = K + i - 1; k >= i; --k) apply(k, k - i + 1, K + i);
          break;
        case blk::first:
          for (int64_t k = K + i - 1; k >= 1; --k) apply(k, max64(1, k - i + 1), K + i);
          break;
      }
    }
  }
}

template <class T>
void long_vectors(const long_path<T>& lp, bool fwd, int64_t n) {
  const int64_t K = lp.K;
  if (n <= 2 * K) {
    form_block(lp, fwd, blk::one, 0, n, true);
    if (n <= K) {
      lp.mmTA(1, n, 1, 1, n, false);
      lp.cpAT(1, n);
      return;
    }
    const int64_t q = n - K;
    if (fwd) {
      lp.mmTA(1, K, 1, q + 1, K, false);
      lp.mmTA(K + 1, q, K + 1, q + 1, K, true);
      lp.trA(K + 1, q, K + 1, 1, true);
      lp.mmAA(K + 1, 1, K, 1, 1, q, true);
      lp.cpAA(1, K + 1, q);
      lp.cpAT(q + 1, K);
    } else {
      lp.mmTA(q + 1, K, q + 1, 1, K, false);
      lp.mmTA(1, q, 1, 1, K, true);
      lp.trA(1, q, 1, K + 1, false);
      lp.mmAA(1, q + 1, K, q + 1, K + 1, q, true);
      lp.cpAA(K + 1, 1, q);
      lp.cpAT(1, K);
    }
    return;
  }
  const int64_t nb = (n - 1) / K;
  const int64_t plast = (nb - 1) * K, L = n - plast, q = L - K;
  if (fwd) {
    form_block(lp, fwd, blk::first, 0, 2 * K, false);
    lp.mmTA(1, K, 1, K + 1, K, false);
    lp.mmTA(K + 1, K, K + 1, K + 1, K, true);
    lp.trA(K + 1, K, K + 1, 1, true);
    lp.mmAA(K + 1, 1, K, 1, 1, K, true);
    lp.cpAA(1, K + 1, K);
    for (int64_t tb = 1; tb <= nb - 2; ++tb) {
      const int64_t p = tb * K;
      form_block(lp, fwd, blk::middle, p, 2 * K, false);
      lp.cpAA(p + 1, p + K + 1, K);
      lp.trA(p + 1, K, K + 1, 1, true);
      lp.mmAT(p + 1, K, 1, 1, K, true);
      lp.trT(K, 1, K + 1, false);
      lp.mmTA(p + K + 1, K, K + 1, K + 1, K, true);
    }
    const int64_t p = plast;
    form_block(lp, fwd, blk::last, p, L, true);
    lp.cpAA(p + 1, p + K + 1, q);
    lp.mmAA(n - K + 1, p + 1, q, K + 1, q + 1, K, false);
    lp.mmAT(n - K + 1, K, 1, q + 1, K, true);
    lp.trA(p + 1, q, K + 1, 1, true);
    lp.mmAT(p + 1, K, 1, 1, q, true);
  } else {
    int64_t p = plast;
    form_block(lp, fwd, blk::last, p, L, false);
    lp.mmTA(n - K + 1, K, q + 1, 1, K, false);
    lp.mmTA(p + 1, q, 1, 1, K, true);
    lp.trA(p + 1, q, 1, K + 1, false);
    lp.mmAA(p + 1, n - K + 1, K, q + 1, K + 1, q, true);
    lp.cpAA(p + K + 1, p + 1, q);
    for (int64_t tb = nb - 2; tb >= 1; --tb) {
      p = tb * K;
      form_block(lp, fwd, blk::middle, p, 2 * K, false);
      lp.cpAA(p + K + 1, p + 1, K);
      lp.trA(p + K + 1, K, 1, K + 1, false);
      lp.mmAT(p + K + 1, K, K + 1, K + 1, K, true);
      lp.trT(K, K + 1, 1, true);
      lp.mmTA(p + 1, K, 1, 1, K, true);
    }
    form_block(lp, fwd, blk::first, 0, 2 * K, true);
    lp.cpAA(K + 1, 1, K);
    lp.mmAT(1, K, K + 1, 1, K, false);
    lp.mmAA(1, K + 1, K, 1, 1, K, true);
    lp.trA(K + 1, K, 1, K + 1, false);
    lp.mmAT(K + 1, K, K + 1, K + 1, K, true);
  }
}

template <class T>
void multi_blocked(const char* side, const char* pivot, const char* direct, const int64_t* m_,
                   const int64_t* n_, const int64_t* k_, const T* rot, const int64_t* ldrot, T* a,
                   const int64_t* lda_, T* work) {
  const int64_t M = *m_, N = *n_, K = *k_, lda = *lda_;
  const bool left = *side == 'L';
  const sweeps<T> sw{rot, *ldrot};
  const bool fd = *direct == 'F', bd = *direct == 'B';
  const int64_t nx1 = crossover(prec<T>::steqr);
  if (left || nx1 >= M) {
    // Short vectors unless the left side's rows are longer than the crossover.
    const int64_t nx2 = crossover(prec<T>::bdsqr);
    if (!left) {
      if (*pivot != 'V' || !(fd || bd)) return;
      short_right(fd, M, N, K, sw, a, lda);
      return;
    }
    if (nx2 >= N) {
      if (*pivot != 'V') return;
      short_left(side, pivot, direct, M, N, K, sw, a, lda);
      return;
    }
  }
  if (*pivot != 'V' || !(fd || bd)) return;
  const int64_t n = left ? M : N, m = left ? N : M;
  long_path<T> lp{};
  lp.left = left;
  lp.m = m;
  lp.K = K;
  lp.a = a;
  lp.lda = lda;
  lp.w = work;
  lp.t = work + 4 * K * K;
  lp.ldt = left ? (n <= K ? n : K) : m;
  lp.sw = sw;
  long_vectors(lp, fd, n);
}

}  // namespace

void dlasr_multi_blocked(const char* side, const char* pivot, const char* direct,
                         const int64_t* m, const int64_t* n, const int64_t* k, const double* rot,
                         const int64_t* ldrot, double* a, const int64_t* lda, double* work,
                         const int64_t*, int64_t*, int64_t, int64_t, int64_t) {
  multi_blocked(side, pivot, direct, m, n, k, rot, ldrot, a, lda, work);
}
void slasr_multi_blocked(const char* side, const char* pivot, const char* direct,
                         const int64_t* m, const int64_t* n, const int64_t* k, const float* rot,
                         const int64_t* ldrot, float* a, const int64_t* lda, float* work,
                         const int64_t*, int64_t*, int64_t, int64_t, int64_t) {
  multi_blocked(side, pivot, direct, m, n, k, rot, ldrot, a, lda, work);
}

void dbdsqr_core_entry(const char* side, const char* pivot, const char* direct, const int64_t* m,
                       const int64_t* n, const int64_t* k, const double* rot,
                       const int64_t* ldrot, double* a, const int64_t* lda, double* work,
                       const int64_t* lwork, int64_t* info, int64_t, int64_t, int64_t) {
  dlasr_multi_blocked(side, pivot, direct, m, n, k, rot, ldrot, a, lda, work, lwork, info, 1, 1,
                      1);
}
void sbdsqr_core_entry(const char* side, const char* pivot, const char* direct, const int64_t* m,
                       const int64_t* n, const int64_t* k, const float* rot, const int64_t* ldrot,
                       float* a, const int64_t* lda, float* work, const int64_t* lwork,
                       int64_t* info, int64_t, int64_t, int64_t) {
  slasr_multi_blocked(side, pivot, direct, m, n, k, rot, ldrot, a, lda, work, lwork, info, 1, 1,
                      1);
}

void dlasr_multi_window_r(const char* side, const char* pivot, const char* direct,
                          const int64_t* m, const int64_t* unused, const int64_t* k,
                          const double* rot, const int64_t* ldrot, double* a,
                          const int64_t* lda) {
  def::dlasr_multi_window_r_def(side, pivot, direct, m, unused, k, rot, ldrot, a, lda);
}
void slasr_multi_window_r(const char* side, const char* pivot, const char* direct,
                          const int64_t* m, const int64_t* unused, const int64_t* k,
                          const float* rot, const int64_t* ldrot, float* a, const int64_t* lda) {
  def::slasr_multi_window_r_def(side, pivot, direct, m, unused, k, rot, ldrot, a, lda);
}

}  // namespace qvn
