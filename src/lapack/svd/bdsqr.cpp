// DBDSQR, SBDSQR: singular value decomposition B = Q*S*P^T of an N by N
// upper or lower bidiagonal matrix by implicit QR sweeps, optionally
// returning U*Q, P^T*VT and Q^T*C.
//
// Arguments (by address): UPLO ("U" or "L", either case), N, NCVT, NRU, NCC,
// D (N; out: the singular values, decreasing), E (N-1; out: zero, or the
// unconverged off-diagonal), VT (N by NCVT), LDVT, U (NRU by N), LDU, C (N by
// NCC), LDC, WORK (4N), INFO, then the length of UPLO (not read).
// INFO: 0 success; -i argument i wrong (1, 2, 3, 4, 5, 9, 11 or 13, reported
// through XERBLA); > 0 the iteration budget (6N sweeps' worth) ran out and
// INFO off-diagonal entries are still nonzero; without vectors the dqds
// driver's INFO is returned unless it asks for the QR iteration (2).
//
// The iteration is the classical one with the relative-accuracy tolerance:
// unreduced blocks, 2 by 2 blocks finished directly, zero-shift sweeps where
// a shift would spoil the small singular values, chasing from the larger end
// of the block. How the rotations reach the vectors differs:
//  - with a rotation buffer (size from the tuning query), the two sequences
//    of up to NB consecutive sweeps are stored side by side and applied to
//    each of VT, U and C in one blocked call, so each matrix is streamed once
//    per NB sweeps instead of once per sweep. Every stored sweep is padded
//    with identity rotations to the common span LOW .. HIGH so one call
//    covers them all. Pending sweeps are applied before anything else touches
//    the vectors (2 by 2 blocks, a new block, the end).
//  - without a buffer, each sweep goes to the vectors at once through xLASR;
//    the results agree up to rounding.
// A square VT (NCVT = N) or C (NCC = N) is transposed in place for the call,
// so that every update of its rows runs on contiguous columns; it is
// transposed back before every return, the failure return included.
#include <cmath>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/rotations/multi_sweep.h"
#include "lapack/svd/bdsqr.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

template <class T>
struct bq;
template <>
struct bq<double> {
  static constexpr const char* name = "DBDSQR";
  static double lamch(const char* c) { return DLAMCH(c, 1); }
  static void rot(const double* f, const double* g, double* c, double* s, double* r) {
    DLARTG(f, g, c, s, r);
  }
  static void lasv2(const double* f, const double* g, const double* h, double* mn, double* mx,
                    double* snr, double* csr, double* snl, double* csl) {
    DLASV2(f, g, h, mn, mx, snr, csr, snl, csl);
  }
  static void las2(const double* f, const double* g, const double* h, double* mn, double* mx) {
    DLAS2(f, g, h, mn, mx);
  }
  static void lasr(const char* side, const char* direct, int64_t m, int64_t n, const double* c,
                   const double* s, double* a, int64_t lda) {
    DLASR(side, "V", direct, &m, &n, c, s, a, &lda);
  }
  static void lasq1(const int64_t* n, double* d, double* e, double* w, int64_t* info) {
    DLASQ1(n, d, e, w, info);
  }
  static void multi(const char* side, const char* dir, int64_t m, int64_t n, int64_t k,
                    const double* rot, int64_t ldrot, double* a, int64_t lda, double* w) {
    int64_t lwork = -1, info = 0;
    dbdsqr_core_entry(side, "V", dir, &m, &n, &k, rot, &ldrot, a, &lda, w, &lwork, &info, 1, 1,
                      1);
  }
  static void transpose(int64_t n, double* a, int64_t lda) {
    dtranspose_rec("T", &n, &n, a, &lda, a, &lda);
  }
  static void vrot(int64_t n, double* x, int64_t incx, double* y, int64_t incy, double c,
                   double s) {
    drot_dispatch(&n, x, &incx, y, &incy, &c, &s);
  }
  static void negate(int64_t n, double* x, int64_t incx) {
    const double m1 = -1.0;
    DSCAL(&n, &m1, x, &incx);
  }
  static void swap(int64_t n, double* x, int64_t incx, double* y, int64_t incy) {
    dswap_dispatch(&n, x, &incx, y, &incy);
  }
  // SMINOA / sqrt(N) in the working precision.
  static double scaled_min(double sminoa, int64_t n) {
    return sminoa / std::sqrt(static_cast<double>(n));
  }
  static void sweep_shift_down(int64_t cnt, double* d, double* e, double sh, double* cs,
                               int64_t ld, int64_t st) {
    dbdsqr_sweep_shift_down(&cnt, d, e, &sh, cs, &ld, &st);
  }
  static void sweep_shift_up(int64_t cnt, double* d, double* e, double sh, double* cs, int64_t ld,
                             int64_t st) {
    dbdsqr_sweep_shift_up(&cnt, d, e, &sh, cs, &ld, &st);
  }
  static void sweep_zero_down(int64_t cnt, double* d, double* e, double* cs, int64_t ld,
                              int64_t st) {
    dbdsqr_sweep_zero_down(&cnt, d, e, cs, &ld, &st);
  }
  static void sweep_zero_up(int64_t cnt, double* d, double* e, double* cs, int64_t ld,
                            int64_t st) {
    dbdsqr_sweep_zero_up(&cnt, d, e, cs, &ld, &st);
  }
};
template <>
struct bq<float> {
  static constexpr const char* name = "SBDSQR";
  static float lamch(const char* c) { return SLAMCH(c, 1); }
  static void rot(const float* f, const float* g, float* c, float* s, float* r) {
    SLARTG(f, g, c, s, r);
  }
  static void lasv2(const float* f, const float* g, const float* h, float* mn, float* mx,
                    float* snr, float* csr, float* snl, float* csl) {
    SLASV2(f, g, h, mn, mx, snr, csr, snl, csl);
  }
  static void las2(const float* f, const float* g, const float* h, float* mn, float* mx) {
    SLAS2(f, g, h, mn, mx);
  }
  static void lasr(const char* side, const char* direct, int64_t m, int64_t n, const float* c,
                   const float* s, float* a, int64_t lda) {
    SLASR(side, "V", direct, &m, &n, c, s, a, &lda);
  }
  static void lasq1(const int64_t* n, float* d, float* e, float* w, int64_t* info) {
    SLASQ1(n, d, e, w, info);
  }
  static void multi(const char* side, const char* dir, int64_t m, int64_t n, int64_t k,
                    const float* rot, int64_t ldrot, float* a, int64_t lda, float* w) {
    int64_t lwork = -1, info = 0;
    sbdsqr_core_entry(side, "V", dir, &m, &n, &k, rot, &ldrot, a, &lda, w, &lwork, &info, 1, 1,
                      1);
  }
  static void transpose(int64_t n, float* a, int64_t lda) {
    stranspose_rec("T", &n, &n, a, &lda, a, &lda);
  }
  static void vrot(int64_t n, float* x, int64_t incx, float* y, int64_t incy, float c, float s) {
    srot_dispatch(&n, x, &incx, y, &incy, &c, &s);
  }
  static void negate(int64_t n, float* x, int64_t incx) {
    const float m1 = -1.0f;
    SSCAL(&n, &m1, x, &incx);
  }
  static void swap(int64_t n, float* x, int64_t incx, float* y, int64_t incy) {
    sswap_dispatch(&n, x, &incx, y, &incy);
  }
  // Taken in double precision, then rounded: sqrt of a float N loses digits
  // for large N.
  static float scaled_min(float sminoa, int64_t n) {
    return static_cast<float>(static_cast<double>(sminoa) / std::sqrt(static_cast<double>(n)));
  }
  static void sweep_shift_down(int64_t cnt, float* d, float* e, float sh, float* cs, int64_t ld,
                               int64_t st) {
    sbdsqr_sweep_shift_down(&cnt, d, e, &sh, cs, &ld, &st);
  }
  static void sweep_shift_up(int64_t cnt, float* d, float* e, float sh, float* cs, int64_t ld,
                             int64_t st) {
    sbdsqr_sweep_shift_up(&cnt, d, e, &sh, cs, &ld, &st);
  }
  static void sweep_zero_down(int64_t cnt, float* d, float* e, float* cs, int64_t ld,
                              int64_t st) {
    sbdsqr_sweep_zero_down(&cnt, d, e, cs, &ld, &st);
  }
  static void sweep_zero_up(int64_t cnt, float* d, float* e, float* cs, int64_t ld, int64_t st) {
    sbdsqr_sweep_zero_up(&cnt, d, e, cs, &ld, &st);
  }
};

template <class T>
inline T max3(T a, T b, T c) {
  T m = a > b ? a : b;
  return m > c ? m : c;
}

template <class T>
struct iteration {
  using P = bq<T>;
  int64_t n, ncvt, nru, ncc;
  T* d;  // 1-based views: d[i], e[i]
  T* e;
  T *vt, *u, *c;
  int64_t ldvt, ldu, ldc;
  T* work;  // 1-based
  bool vt_t = false, c_t = false;  // transposed in place
  // Blocked mode.
  T* buf = nullptr;
  int64_t nb = 0, k = 0, low = 0, high = 0;
  char dir = 'F';

  T* rot1() const { return buf; }
  T* rot2() const { return buf + 2 * (n - 1) * nb; }
  T* workb() const { return buf + 4 * n * nb; }

  // Pending stored sweeps to the vectors.
  void flush() {
    if (!buf || k == 0) return;
    const int64_t r = high - low + 1, nm1 = n - 1;
    const char dir_letter[2] = {dir, 0};
    if (ncvt > 0) {
      if (vt_t)
        P::multi("R", dir_letter, ncvt, r, k, rot2() + (low - 1), nm1, vt + (low - 1) * ldvt, ldvt,
                 workb());
      else
        P::multi("L", dir_letter, r, ncvt, k, rot2() + (low - 1), nm1, vt + (low - 1), ldvt,
                 workb());
    }
    if (nru > 0)
      P::multi("R", dir_letter, nru, r, k, rot1() + (low - 1), nm1, u + (low - 1) * ldu, ldu,
               workb());
    if (ncc > 0) {
      if (c_t)
        P::multi("R", dir_letter, ncc, r, k, rot1() + (low - 1), nm1, c + (low - 1) * ldc, ldc,
                 workb());
      else
        P::multi("L", dir_letter, r, ncc, k, rot1() + (low - 1), nm1, c + (low - 1), ldc, workb());
    }
    k = 0;
    high = 1;
    low = n;
  }

  // Identity rotations at rotations r0 .. r1 of the 2*ncols columns from
  // column first (0-based) in both arrays.
  void fill_identity(int64_t col0, int64_t ncols, int64_t r0, int64_t r1) {
    const int64_t nm1 = n - 1;
    T* bases[2] = {rot1(), rot2()};
    for (T* base : bases)
      for (int64_t col = col0; col < col0 + 2 * ncols; col += 2)
        for (int64_t j = r0; j <= r1; ++j) {
          base[(j - 1) + col * nm1] = T(1);
          base[(j - 1) + (col + 1) * nm1] = T(0);
        }
  }

  // Sweep on rows ll .. m with the given shift and direction; its rotations
  // are stored (blocked) or applied at once.
  void sweep(int64_t ll, int64_t m, T shift, int idir) {
    const int64_t nm1 = n - 1;
    T* cs;
    int64_t stride;
    if (buf) {
      cs = (idir == 1 ? rot2() : rot1()) + 2 * k * nm1 + (ll - 1);
      stride = idir == 1 ? -nb : nb;
    } else {
      cs = work + 1;
      stride = 1;
    }
    T* dl = d + ll;
    T* el = e + ll;
    if (shift == T(0)) {
      if (idir == 1)
        P::sweep_zero_down(m - ll, dl, el, cs, nm1, stride);
      else
        P::sweep_zero_up(m - ll + 1, dl, el, cs, nm1, stride);
    } else {
      if (idir == 1)
        P::sweep_shift_down(m - ll, dl, el, shift, cs, nm1, stride);
      else
        P::sweep_shift_up(m - ll + 1, dl, el, shift, cs, nm1, stride);
    }
    if (buf) {
      if (low < ll)
        fill_identity(2 * k, 1, low, ll - 1);
      else if (ll < low && k > 0)
        fill_identity(0, k, ll, low - 1);
      low = low < ll ? low : ll;
      if (m < high)
        fill_identity(2 * k, 1, m, high - 1);
      else if (high < m && k > 0)
        fill_identity(0, k, high, m - 1);
      high = high > m ? high : m;
      ++k;
      if (k == nb) flush();
      return;
    }
    // Unblocked: first sequence at WORK(1), WORK(N); second at WORK(NM12+1),
    // WORK(NM13+1). From the top the first is VT's; from the bottom U's and C's.
    const int64_t cnt = m - ll + 1;
    const T* first_c = work + 1;
    const T* first_s = work + n;
    const T* second_c = work + 2 * nm1 + 1;
    const T* second_s = work + 3 * nm1 + 1;
    const char* dr = idir == 1 ? "F" : "B";
    const T* vc = idir == 1 ? first_c : second_c;
    const T* vs = idir == 1 ? first_s : second_s;
    const T* uc = idir == 1 ? second_c : first_c;
    const T* us = idir == 1 ? second_s : first_s;
    if (ncvt > 0) {
      if (vt_t)
        P::lasr("R", dr, ncvt, cnt, vc, vs, vt + (ll - 1) * ldvt, ldvt);
      else
        P::lasr("L", dr, cnt, ncvt, vc, vs, vt + (ll - 1), ldvt);
    }
    if (nru > 0) P::lasr("R", dr, nru, cnt, uc, us, u + (ll - 1) * ldu, ldu);
    if (ncc > 0) {
      if (c_t)
        P::lasr("R", dr, ncc, cnt, uc, us, c + (ll - 1) * ldc, ldc);
      else
        P::lasr("L", dr, cnt, ncc, uc, us, c + (ll - 1), ldc);
    }
  }

  // Rows i and j (1-based) of VT or C, or the columns of the transpose.
  T* line_of(T* a, int64_t lda, bool transposed, int64_t i) const {
    return transposed ? a + (i - 1) * lda : a + (i - 1);
  }
  int64_t step_of(int64_t lda, bool transposed) const { return transposed ? 1 : lda; }

  void rotate_pair(int64_t m, T cosr, T sinr, T cosl, T sinl) {
    if (ncvt > 0)
      P::vrot(ncvt, line_of(vt, ldvt, vt_t, m - 1), step_of(ldvt, vt_t),
              line_of(vt, ldvt, vt_t, m), step_of(ldvt, vt_t), cosr, sinr);
    if (nru > 0) P::vrot(nru, u + (m - 2) * ldu, 1, u + (m - 1) * ldu, 1, cosl, sinl);
    if (ncc > 0)
      P::vrot(ncc, line_of(c, ldc, c_t, m - 1), step_of(ldc, c_t), line_of(c, ldc, c_t, m),
              step_of(ldc, c_t), cosl, sinl);
  }

  void signs_and_order() {
    for (int64_t i = 1; i <= n; ++i)
      if (d[i] < T(0)) {
        d[i] = -d[i];
        if (ncvt > 0) P::negate(ncvt, line_of(vt, ldvt, vt_t, i), step_of(ldvt, vt_t));
      }
    for (int64_t i = 1; i <= n - 1; ++i) {
      int64_t isub = 1;
      T smin = d[1];
      for (int64_t j = 2; j <= n + 1 - i; ++j)
        if (d[j] <= smin) {
          isub = j;
          smin = d[j];
        }
      const int64_t last = n + 1 - i;
      if (isub == last) continue;
      d[isub] = d[last];
      d[last] = smin;
      if (ncvt > 0)
        P::swap(ncvt, line_of(vt, ldvt, vt_t, isub), step_of(ldvt, vt_t),
                line_of(vt, ldvt, vt_t, last), step_of(ldvt, vt_t));
      if (nru > 0) P::swap(nru, u + (isub - 1) * ldu, 1, u + (last - 1) * ldu, 1);
      if (ncc > 0)
        P::swap(ncc, line_of(c, ldc, c_t, isub), step_of(ldc, c_t), line_of(c, ldc, c_t, last),
                step_of(ldc, c_t));
    }
  }

  void finish() {
    if (buf) mem_buffer_free(buf);
    buf = nullptr;
    if (vt_t) P::transpose(n, vt, ldvt);
    if (c_t) P::transpose(n, c, ldc);
    vt_t = c_t = false;
  }
};

template <class T>
void bdsqr(const char* uplo, const int64_t* n_, const int64_t* ncvt_, const int64_t* nru_,
           const int64_t* ncc_, T* d0, T* e0, T* vt, const int64_t* ldvt_, T* u,
           const int64_t* ldu_, T* c, const int64_t* ldc_, T* work0, int64_t* info) {
  using P = bq<T>;
  const int64_t n = *n_, ncvt = *ncvt_, nru = *nru_, ncc = *ncc_;
  const int64_t ldvt = *ldvt_, ldu = *ldu_, ldc = *ldc_;
  const int64_t n1 = n > 1 ? n : 1;
  *info = 0;
  const bool lower = LSAME(uplo, "L") != 0;
  if (!LSAME(uplo, "U") && !lower)
    *info = -1;
  else if (n < 0)
    *info = -2;
  else if (ncvt < 0)
    *info = -3;
  else if (nru < 0)
    *info = -4;
  else if (ncc < 0)
    *info = -5;
  else if ((ncvt == 0 && ldvt < 1) || (ncvt > 0 && ldvt < n1))
    *info = -9;
  else if (ldu < (nru > 1 ? nru : 1))
    *info = -11;
  else if ((ncc == 0 && ldc < 1) || (ncc > 0 && ldc < n1))
    *info = -13;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA(P::name, &pos, 6);
    return;
  }
  if (n == 0) return;

  iteration<T> it;
  it.n = n;
  it.ncvt = ncvt;
  it.nru = nru;
  it.ncc = ncc;
  it.d = d0 - 1;
  it.e = e0 - 1;
  it.vt = vt;
  it.u = u;
  it.c = c;
  it.ldvt = ldvt;
  it.ldu = ldu;
  it.ldc = ldc;
  it.work = work0 - 1;
  T* d = it.d;
  T* e = it.e;
  T* work = it.work;
  if (n == 1) {
    it.signs_and_order();
    return;
  }
  if (ncvt == 0 && nru == 0 && ncc == 0) {
    P::lasq1(n_, d0, e0, work0, info);
    if (*info != 2) return;
    *info = 0;
  }
  const int64_t nm1 = n - 1;
  const T eps = P::lamch("Epsilon");
  const T unfl = P::lamch("Safe minimum");
  if (lower) {
    for (int64_t i = 1; i <= n - 1; ++i) {
      T cs, sn, r;
      P::rot(&d[i], &e[i], &cs, &sn, &r);
      d[i] = r;
      e[i] = sn * d[i + 1];
      d[i + 1] = cs * d[i + 1];
      work[i] = cs;
      work[nm1 + i] = sn;
    }
    if (nru > 0) P::lasr("R", "F", nru, n, work + 1, work + n, u, ldu);
    if (ncc > 0) P::lasr("L", "F", n, ncc, work + 1, work + n, c, ldc);
  }

  const T tolerance = P::lamch("Tolerance");
  const T tolmul = tolerance > T(10) ? tolerance : T(10);
  const T tol = tolmul * eps;
  const T hndrth = T(0.01);
  constexpr int64_t maxitr = 6;
  T sminoa = std::fabs(d[1]);
  if (sminoa != T(0)) {
    T mu = sminoa;
    for (int64_t i = 2; i <= n; ++i) {
      mu = std::fabs(d[i]) * (mu / (mu + std::fabs(e[i - 1])));
      sminoa = sminoa < mu ? sminoa : mu;
      if (sminoa == T(0)) break;
    }
  }
  const T nf = static_cast<T>(n);
  const T thresh_rel = P::scaled_min(sminoa, n) * tol;
  const T thresh_abs = ((unfl * nf) * nf) * static_cast<T>(maxitr);
  const T thresh = thresh_rel > thresh_abs ? thresh_rel : thresh_abs;

  const int64_t maxitdivn = maxitr * n;
  int64_t iterdivn = 0, iter = -1, oldll = -1, oldm = -1, m = n;
  int idir = 0;

  {
    const int64_t one = 1, none = -1, threads = thread_count_get();
    it.nb = ILAENV(&one, P::name, " ", &n, &threads, &none, &none, 6, 1);
    if (it.nb >= 1) {
      const int64_t mx = ncvt > nru ? (ncvt > ncc ? ncvt : ncc) : (nru > ncc ? nru : ncc);
      const int64_t elems = it.nb * (mx + 4 * n + 4 * it.nb);
      it.buf = static_cast<T*>(mem_buffer_alloc(static_cast<uint64_t>(elems) * sizeof(T), 128));
    }
    it.k = 0;
    it.high = 1;
    it.low = n;
  }
  if (n == ncvt) {
    P::transpose(n, vt, ldvt);
    it.vt_t = true;
  }
  if (n == ncc) {
    P::transpose(n, c, ldc);
    it.c_t = true;
  }

  bool converged = false;
  for (;;) {
    if (m <= 1) {
      converged = true;
      break;
    }
    if (iter >= n) {
      iter -= n;
      ++iterdivn;
      if (iterdivn >= maxitdivn) break;
    }
    // The unreduced block ll .. m at the bottom.
    T smax = std::fabs(d[m]);
    int64_t ll = 0;
    bool split = false;
    for (int64_t lll = 1; lll <= m - 1; ++lll) {
      ll = m - lll;
      const T abss = std::fabs(d[ll]), abse = std::fabs(e[ll]);
      if (abse <= thresh) {
        split = true;
        break;
      }
      smax = max3(smax, abss, abse);
    }
    if (split) {
      e[ll] = T(0);
      if (ll == m - 1) {
        m -= 1;
        continue;
      }
    } else {
      ll = 0;
    }
    ll += 1;

    if (ll == m - 1) {
      it.flush();
      T sigmn, sigmx, sinr, cosr, sinl, cosl;
      P::lasv2(&d[m - 1], &e[m - 1], &d[m], &sigmn, &sigmx, &sinr, &cosr, &sinl, &cosl);
      d[m - 1] = sigmx;
      e[m - 1] = T(0);
      d[m] = sigmn;
      it.rotate_pair(m, cosr, sinr, cosl, sinl);
      m -= 2;
      continue;
    }

    if (ll > oldm || m < oldll) {
      it.flush();
      if (std::fabs(d[ll]) >= std::fabs(d[m])) {
        idir = 1;
        it.dir = 'F';
      } else {
        idir = 2;
        it.dir = 'B';
      }
    }

    T sminl;
    bool restart = false;
    if (idir == 1) {
      if (std::fabs(e[m - 1]) <= tol * std::fabs(d[m])) {
        e[m - 1] = T(0);
        continue;
      }
      T mu = std::fabs(d[ll]);
      sminl = mu;
      for (int64_t lll = ll; lll <= m - 1; ++lll) {
        if (std::fabs(e[lll]) <= tol * mu) {
          e[lll] = T(0);
          restart = true;
          break;
        }
        mu = std::fabs(d[lll + 1]) * (mu / (mu + std::fabs(e[lll])));
        sminl = sminl < mu ? sminl : mu;
      }
    } else {
      if (std::fabs(e[ll]) <= tol * std::fabs(d[ll])) {
        e[ll] = T(0);
        continue;
      }
      T mu = std::fabs(d[m]);
      sminl = mu;
      for (int64_t lll = m - 1; lll >= ll; --lll) {
        if (std::fabs(e[lll]) <= tol * mu) {
          e[lll] = T(0);
          restart = true;
          break;
        }
        mu = std::fabs(d[lll]) * (mu / (mu + std::fabs(e[lll])));
        sminl = sminl < mu ? sminl : mu;
      }
    }
    if (restart) continue;
    oldll = ll;
    oldm = m;

    T shift, r;
    const T floor_ = eps > hndrth * tol ? eps : hndrth * tol;
    if ((nf * tol) * (sminl / smax) <= floor_) {
      shift = T(0);
    } else {
      T sll;
      if (idir == 1) {
        sll = std::fabs(d[ll]);
        P::las2(&d[m - 1], &e[m - 1], &d[m], &shift, &r);
      } else {
        sll = std::fabs(d[m]);
        P::las2(&d[ll], &e[ll], &d[ll + 1], &shift, &r);
      }
      if (sll > T(0)) {
        const T q = shift / sll;
        if (q * q < eps) shift = T(0);
      }
    }
    iter += m - ll;
    it.sweep(ll, m, shift, idir);
    if (idir == 1) {
      if (std::fabs(e[m - 1]) <= thresh) e[m - 1] = T(0);
    } else {
      if (std::fabs(e[ll]) <= thresh) e[ll] = T(0);
    }
  }

  it.flush();
  if (converged) {
    it.signs_and_order();
    it.finish();
    return;
  }
  int64_t left = 0;
  for (int64_t i = 1; i <= n - 1; ++i)
    if (e[i] != T(0)) ++left;
  *info = left;
  it.finish();
}

}  // namespace

void DBDSQR(const char* uplo, const int64_t* n, const int64_t* ncvt, const int64_t* nru,
            const int64_t* ncc, double* d, double* e, double* vt, const int64_t* ldvt, double* u,
            const int64_t* ldu, double* c, const int64_t* ldc, double* work, int64_t* info,
            int64_t) {
  bdsqr(uplo, n, ncvt, nru, ncc, d, e, vt, ldvt, u, ldu, c, ldc, work, info);
}
void SBDSQR(const char* uplo, const int64_t* n, const int64_t* ncvt, const int64_t* nru,
            const int64_t* ncc, float* d, float* e, float* vt, const int64_t* ldvt, float* u,
            const int64_t* ldu, float* c, const int64_t* ldc, float* work, int64_t* info,
            int64_t) {
  bdsqr(uplo, n, ncvt, nru, ncc, d, e, vt, ldvt, u, ldu, c, ldc, work, info);
}

}  // namespace qvn
