// dgesvd_2stage_bidiag / sgesvd_2stage_bidiag: reduction of a general M by N
// matrix to bidiagonal form B = Q^T*A*P in two stages, for the SVD driver.
//
// Arguments: JOBU, JOBVT ("A": form that factor; "O" or "N": not); M, N;
// KD (band width of stage 1, 1 <= KD <= min(M, N) - 2); A, LDA (destroyed);
// S (min(M, N) diagonal entries), E (the off-diagonal: superdiagonal for
// M >= N; for M < N that of a lower bidiagonal, same singular values);
// TAUQ, TAUP (stage-1 reflector scalars); U, LDU (M by M) and VT, LDVT (N by
// N) when wanted; WORK, LWORK (-1: workspace query); INFO: 0 or minus the
// position of a bad argument, silently.
//
// Stage 1: panel by panel, a QR panel clears a block column below the band
// and an LQ panel a block row right of it, each block reflector applied to
// the rest of the matrix by two matrix products. Stage 2: the band, held in
// A itself (transposed for a wide matrix), goes to the Householder band
// reduction; if that fails, the band is moved to band storage and reduced by
// plane rotations instead. Wanted factors of stage 1 are formed into U and
// VT first and stage 2 applies its own on top of them.
//
// Beyond the published argument rules: KD = 0 is rejected at -5 (the panel
// count divides by KD), and "S" is rejected at -1 / -2 (it would set a full
// identity in a min(M, N)-column factor). The workspace answer also covers
// the rotation fallback (band storage plus its work). The transposed band of
// a wide matrix takes the factor letter with Q and P exchanged, as its
// factor matrices are, and the fallback with factors applies its rotations
// on top of the stage-1 factors in U and VT instead of starting them from
// the identity.
#include <algorithm>

#include "lapack/bidiag/gbbrdm_prec.h"
#include "lapack/qr/org_orm.h"
#include "lapack/svd/band.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

template <class T>
struct stage_prec;
template <>
struct stage_prec<double> {
  using T = double;
  static constexpr auto gbbrdm = DGBBRDM;
  static constexpr auto gbbrd = dgbbrd_accumulate;
  static constexpr auto panel = dgesvd_band_panel;
  static constexpr auto move = dgesvd_band_trapezoid_move;
  static constexpr auto ormqr = dormqr_entry;
  static constexpr auto ormlq = dormlq_entry;
};
template <>
struct stage_prec<float> {
  using T = float;
  static constexpr auto gbbrdm = SGBBRDM;
  static constexpr auto gbbrd = sgbbrd_accumulate;
  static constexpr auto panel = sgesvd_band_panel;
  static constexpr auto move = sgesvd_band_trapezoid_move;
  static constexpr auto ormqr = sormqr_entry;
  static constexpr auto ormlq = sormlq_entry;
};

template <class T>
void two_stage(const char* jobu, const char* jobvt, int64_t m, int64_t n, int64_t kd, T* a,
               int64_t lda, T* s, T* e, T* tauq, T* taup, T* u, int64_t ldu, T* vt, int64_t ldvt,
               T* work, int64_t lwork, int64_t* info) {
  using P = stage_prec<T>;
  using B = gbbrdm::prec<T>;
  if (m < 1 || n < 1) return;
  const int64_t mn = std::min(m, n), mx = std::max(m, n);
  const bool ua = LSAME(jobu, "A", 1, 1), uo = LSAME(jobu, "O", 1, 1), un = LSAME(jobu, "N", 1, 1);
  const bool va = LSAME(jobvt, "A", 1, 1), vo = LSAME(jobvt, "O", 1, 1),
             vn = LSAME(jobvt, "N", 1, 1);
  int64_t bad = 0;
  if (!(ua || uo || un))
    bad = 1;
  else if (!(va || vo || vn) || (uo && vo))
    bad = 2;
  else if (kd < 1 || kd >= mn - 1)
    bad = 5;
  else if (lda < std::max<int64_t>(1, m))
    bad = 7;
  else if (ldu < 1 || (ua && ldu < m))
    bad = 13;
  else if (ldvt < 1 || (va && ldvt < n))
    bad = 15;
  if (bad != 0) {
    *info = -bad;
    return;
  }
  const bool wantu = ua, wantvt = va;
  const char* vect = wantu && wantvt ? "B" : wantu ? "Q" : wantvt ? "P" : "N";
  // The transposed band of a wide matrix exchanges the factors.
  const char* vect_t = wantu && wantvt ? "B" : wantu ? "P" : wantvt ? "Q" : "N";
  const int64_t nt = std::max<int32_t>(1, thread_count_get());
  const int64_t ldab = 2 * kd + 1;
  const int64_t r = m < n ? std::min(m + kd, n) : std::min(m, n + kd);
  const int64_t one = 1;
  T cword = T(0);

  if (lwork == -1) {
    T w = T(0);
    int64_t qinfo = 0;
    const int64_t q1 = -1, orient0 = 0;
    if (m < n)
      P::gbbrdm(vect_t, &orient0, &r, &m, &n, &kd, &kd, a, &r, vt, &ldvt, u, &ldu, &w, &lda, &w,
                &q1, &qinfo, 1);
    else
      P::gbbrdm(vect, &one, &r, &n, &m, &kd, &kd, a, &lda, u, &ldu, vt, &ldvt, &w, &lda, &w, &q1,
                &qinfo, 1);
    // The panels take at most 3*KD*max(M, N); the rotation fallback the
    // band storage and its own 2*max(M, N).
    const int64_t need = std::max(3 * kd * mx, ldab * (m < n ? r : n) + 2 * mx);
    work[0] = std::max(w, B::lwork(&need));
    return;
  }

  int64_t bufsize = mx + (nt + kd) * kd;
  T* buf = static_cast<T*>(mem_buffer_alloc(uint64_t(bufsize) * sizeof(T), 128));
  if (buf == nullptr) bufsize = 0;
  *info = 0;
  if (wantu) B::laset("Full", m, m, T(0), T(1), u, ldu);
  if (wantvt) B::laset("Full", n, n, T(0), T(1), vt, ldvt);

  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * lda; };
  const T mone = T(-1), unit = T(1), zero = T(0);
  const int64_t c = m == n ? mn - kd - 1 : mn;
  const int64_t lim = m == n ? n - kd : mn;
  const int64_t steps = c > 0 ? (c + kd - 1) / kd : 0;
  for (int64_t i = 0; i < steps; ++i) {
    const int64_t o = i * kd;
    int64_t nb = std::min(lim - o, kd);
    if (nb >= 1) {
      // QR half: block column o+1 .. o+nb below the band.
      const int64_t l = m - nb - o, rows = m - kd - o, cols = n - nb - o;
      T* v = work;
      T* y = work + nb * l;
      T* z = work + 2 * nb * l;
      P::panel("L", &rows, &nb, A(o + kd + 1, o + 1), &lda, tauq + o, v, &l, y, &l, buf, &bufsize,
               1);
      if (o + kd + 1 <= m && o + nb + 1 <= n) {
        B::gemm("C", "N", &nb, &cols, &rows, &mone, y, &l, A(o + kd + 1, o + nb + 1), &lda, &zero,
                z, &nb);
        B::gemm("N", "N", &rows, &cols, &nb, &unit, v, &l, z, &nb, &unit, A(o + kd + 1, o + nb + 1),
                &lda);
      }
    }
    // LQ half: block row o+1 .. o+nb right of the band.
    const int64_t cp = n - kd - o;
    nb = m >= n ? std::min(kd, cp) : std::min(std::min(m - o, cp), kd);
    if (nb >= 1) {
      const int64_t rr = m - nb - o;
      T* v = work;
      T* y = work + nb * cp;
      T* z = work + 2 * nb * cp;
      P::panel("U", &cp, &nb, A(o + 1, o + kd + 1), &lda, taup + o, v, &nb, y, &nb, buf, &bufsize,
               1);
      if (o + 1 + nb <= m && o + 1 + kd <= n) {
        B::gemm("N", "C", &rr, &nb, &cp, &unit, A(o + nb + 1, o + kd + 1), &lda, v, &nb, &zero, z,
                &rr);
        B::gemm("N", "N", &rr, &cp, &nb, &mone, z, &rr, y, &nb, &unit, A(o + nb + 1, o + kd + 1),
                &lda);
      }
    }
  }
  if (buf) mem_buffer_free(buf);

  int64_t oinfo = 0;
  if (wantu) {
    const int64_t rm = m - kd, k = std::min(m - kd - 1, n);
    P::ormqr("R", "N", &rm, &rm, &k, A(kd + 1, 1), &lda, tauq, u + kd + kd * ldu, &ldu, work,
             &lwork, &oinfo, 1, 1);
  }
  if (wantvt) {
    const int64_t rn = n - kd, k = std::min(n - kd - 1, m);
    P::ormlq("L", "N", &rn, &rn, &k, A(1, kd + 1), &lda, taup, vt + kd + kd * ldvt, &ldvt, work,
             &lwork, &oinfo, 1, 1);
  }

  const int64_t flag0 = 0, flag1 = 1;
  if (m < n) {
    P::move(&flag0, &m, &n, &kd, a, &lda, work, &ldab);
    P::move(&flag1, &m, &n, &kd, a, &r, work, &ldab);
    const int64_t orient = 0;
    P::gbbrdm(vect_t, &orient, &r, &m, &n, &kd, &kd, a, &r, vt, &ldvt, u, &ldu, &cword, &lda,
              work, &lwork, info, 1);
  } else {
    B::laset("L", r - kd - 1, std::min(r - kd - 1, n), T(0), T(0), A(kd + 2, 1), lda);
    B::laset("U", n - kd - 1, n - kd - 1, T(0), T(0), A(1, kd + 2), lda);
    P::gbbrdm(vect, &one, &r, &n, &m, &kd, &kd, a, &lda, u, &ldu, vt, &ldvt, &cword, &lda, work,
              &lwork, info, 1);
  }

  if (*info != 0) {
    // Plane rotations on band storage, their factors applied on top of the
    // stage-1 ones already in U and VT.
    if (m >= n) P::move(&flag0, &m, &n, &kd, a, &lda, work, &ldab);
    const int64_t q = m < n ? r : n, ncc = 0;
    P::gbbrd(vect, &m, &n, &ncc, &kd, &kd, work, &ldab, s, e, u, &ldu, vt, &ldvt, &cword, &lda,
             work + ldab * q, info, 1);
    return;
  }
  for (int64_t i = 0; i + 1 < mn; ++i) e[i] = work[mn + i];
  for (int64_t i = 0; i < mn; ++i) s[i] = work[i];
}

}  // namespace

void dgesvd_2stage_bidiag(const char* jobu, const char* jobvt, const int64_t* m,
                          const int64_t* n, const int64_t* kd, double* a, const int64_t* lda,
                          double* s, double* e, double* tauq, double* taup, double* u,
                          const int64_t* ldu, double* vt, const int64_t* ldvt, double* work,
                          const int64_t* lwork, int64_t* info, int64_t, int64_t) {
  two_stage(jobu, jobvt, *m, *n, *kd, a, *lda, s, e, tauq, taup, u, *ldu, vt, *ldvt, work, *lwork,
            info);
}
void sgesvd_2stage_bidiag(const char* jobu, const char* jobvt, const int64_t* m,
                          const int64_t* n, const int64_t* kd, float* a, const int64_t* lda,
                          float* s, float* e, float* tauq, float* taup, float* u,
                          const int64_t* ldu, float* vt, const int64_t* ldvt, float* work,
                          const int64_t* lwork, int64_t* info, int64_t, int64_t) {
  two_stage(jobu, jobvt, *m, *n, *kd, a, *lda, s, e, tauq, taup, u, *ldu, vt, *ldvt, work, *lwork,
            info);
}

}  // namespace qvn
