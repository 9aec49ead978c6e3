// DGBBRD / SGBBRD: reduction of an M by N band matrix (KL subdiagonals, KU
// superdiagonals, LAPACK band storage) to upper bidiagonal form
// B = Q^T*A*P by plane rotations.
//
// Arguments: VECT ("Q" form Q, "P" form P^T, "B" both, "N" neither); M, N;
// NCC (columns of C, updated to Q^T*C when positive); KL, KU; AB, LDAB
// (>= KL + KU + 1; destroyed); D (min(M, N)), E (min(M, N) - 1); Q, LDQ;
// PT, LDPT; C, LDC; WORK (2*max(M, N)); INFO: 0, or minus the position of
// the first bad argument, reported once through XERBLA.
//
// The published band algorithm, step for step: each sweep position
// generates the rotations of every bulge at once (xLARGV) and applies them
// down the band as vectors (xLARTV through the per-target dispatcher), with
// single rotations (xLARTG, xROT) inside the band. Sines live in
// WORK(1..mn), cosines in WORK(mn+1..2*mn).
#include <algorithm>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/qr/qr.h"
#include "lapack/svd/band.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
struct gbbrd_prec;
template <>
struct gbbrd_prec<double> {
  static constexpr const char* name = "DGBBRD";
  static void lartg(const double* f, const double* g, double* c, double* s, double* r) {
    DLARTG(f, g, c, s, r);
  }
  static void largv(const int64_t* n, double* x, const int64_t* ix, double* y, const int64_t* iy,
                    double* c, const int64_t* ic) {
    DLARGV(n, x, ix, y, iy, c, ic);
  }
  static void lartv(const int64_t* n, double* x, const int64_t* ix, double* y, const int64_t* iy,
                    const double* c, const double* s, const int64_t* ic) {
    dlartv_dispatch(n, x, ix, y, iy, c, s, ic);
  }
  static void rot(const int64_t* n, double* x, const int64_t* ix, double* y, const int64_t* iy,
                  const double* c, const double* s) {
    drot_dispatch(n, x, ix, y, iy, c, s);
  }
  static void laset(const int64_t* m, const int64_t* n, double* a, const int64_t* lda) {
    const double zero = 0, one = 1;
    dlaset_entry("Full", m, n, &zero, &one, a, lda, 4);
  }
};
template <>
struct gbbrd_prec<float> {
  static constexpr const char* name = "SGBBRD";
  static void lartg(const float* f, const float* g, float* c, float* s, float* r) {
    SLARTG(f, g, c, s, r);
  }
  static void largv(const int64_t* n, float* x, const int64_t* ix, float* y, const int64_t* iy,
                    float* c, const int64_t* ic) {
    SLARGV(n, x, ix, y, iy, c, ic);
  }
  static void lartv(const int64_t* n, float* x, const int64_t* ix, float* y, const int64_t* iy,
                    const float* c, const float* s, const int64_t* ic) {
    slartv_dispatch(n, x, ix, y, iy, c, s, ic);
  }
  static void rot(const int64_t* n, float* x, const int64_t* ix, float* y, const int64_t* iy,
                  const float* c, const float* s) {
    srot_dispatch(n, x, ix, y, iy, c, s);
  }
  static void laset(const int64_t* m, const int64_t* n, float* a, const int64_t* lda) {
    const float zero = 0, one = 1;
    slaset_entry("Full", m, n, &zero, &one, a, lda, 4);
  }
};

template <class T>
void gbbrd(const char* vect, int64_t m, int64_t n, int64_t ncc, int64_t kl, int64_t ku, T* ab,
           int64_t ldab, T* d, T* e, T* q, int64_t ldq, T* pt, int64_t ldpt, T* c, int64_t ldc,
           T* work, int64_t* info, bool reset) {
  using P = gbbrd_prec<T>;
  // 1-based views of the Fortran arrays.
  auto AB = [&](int64_t i, int64_t j) { return ab + (i - 1) + (j - 1) * ldab; };
  auto Q = [&](int64_t i, int64_t j) { return q + (i - 1) + (j - 1) * ldq; };
  auto PT = [&](int64_t i, int64_t j) { return pt + (i - 1) + (j - 1) * ldpt; };
  auto C = [&](int64_t i, int64_t j) { return c + (i - 1) + (j - 1) * ldc; };
  auto W = [&](int64_t i) { return work + (i - 1); };

  const bool wantb = LSAME(vect, "B", 1, 1);
  const bool wantq = wantb || LSAME(vect, "Q", 1, 1);
  const bool wantpt = wantb || LSAME(vect, "P", 1, 1);
  const bool wantc = ncc > 0;
  const int64_t klu1 = kl + ku + 1;
  int64_t bad = 0;
  if (!wantq && !wantpt && !LSAME(vect, "N", 1, 1))
    bad = 1;
  else if (m < 0)
    bad = 2;
  else if (n < 0)
    bad = 3;
  else if (ncc < 0)
    bad = 4;
  else if (kl < 0)
    bad = 5;
  else if (ku < 0)
    bad = 6;
  else if (ldab < klu1)
    bad = 8;
  else if (ldq < 1 || (wantq && ldq < std::max<int64_t>(1, m)))
    bad = 12;
  else if (ldpt < 1 || (wantpt && ldpt < std::max<int64_t>(1, n)))
    bad = 14;
  else if (ldc < 1 || (wantc && ldc < std::max<int64_t>(1, m)))
    bad = 16;
  *info = -bad;
  if (bad != 0) {
    XERBLA(P::name, &bad, 6);
    return;
  }

  if (wantq && reset) P::laset(&m, &m, q, &ldq);
  if (wantpt && reset) P::laset(&n, &n, pt, &ldpt);
  if (m == 0 || n == 0) return;
  const int64_t minmn = std::min(m, n);
  const int64_t one = 1;

  if (kl + ku > 1) {
    int64_t ml0, mu0;
    if (ku > 0) {
      ml0 = 1;
      mu0 = 2;
    } else {
      ml0 = 2;
      mu0 = 1;
    }
    const int64_t mn = std::max(m, n);
    const int64_t klm = std::min(m - 1, kl);
    const int64_t kun = std::min(n - 1, ku);
    const int64_t kb = klm + kun;
    const int64_t kb1 = kb + 1;
    const int64_t inca = kb1 * ldab;
    const int64_t ldab1 = ldab - 1;
    int64_t nr = 0;
    int64_t j1 = klm + 2;
    int64_t j2 = 1 - kun;

    for (int64_t i = 1; i <= minmn; ++i) {
      int64_t ml = klm + 1;
      int64_t mu = kun + 1;
      for (int64_t kk = 1; kk <= kb; ++kk) {
        j1 += kb;
        j2 += kb;
        // Annihilate the entries created below the band.
        if (nr > 0) P::largv(&nr, AB(klu1, j1 - klm - 1), &inca, W(j1), &kb1, W(mn + j1), &kb1);
        // Apply those rotations from the left.
        for (int64_t l = 1; l <= kb; ++l) {
          const int64_t nrt = (j2 - klm + l - 1 > n) ? nr - 1 : nr;
          if (nrt > 0)
            P::lartv(&nrt, AB(klu1 - l, j1 - klm + l - 1), &inca, AB(klu1 - l + 1, j1 - klm + l - 1),
                     &inca, W(mn + j1), W(j1), &kb1);
        }
        if (ml > ml0) {
          if (ml <= m - i + 1) {
            // A new rotation to annihilate A(i + ml - 1, i) within the band.
            T ra;
            P::lartg(AB(ku + ml - 1, i), AB(ku + ml, i), W(mn + i + ml - 1), W(i + ml - 1), &ra);
            *AB(ku + ml - 1, i) = ra;
            if (i < n) {
              const int64_t cnt = std::min(ku + ml - 2, n - i);
              P::rot(&cnt, AB(ku + ml - 2, i + 1), &ldab1, AB(ku + ml - 1, i + 1), &ldab1,
                     W(mn + i + ml - 1), W(i + ml - 1));
            }
          }
          ++nr;
          j1 -= kb1;
        }
        if (wantq)
          for (int64_t j = j1; j <= j2; j += kb1) P::rot(&m, Q(1, j - 1), &one, Q(1, j), &one, W(mn + j), W(j));
        if (wantc)
          for (int64_t j = j1; j <= j2; j += kb1)
            P::rot(&ncc, C(j - 1, 1), &ldc, C(j, 1), &ldc, W(mn + j), W(j));
        if (j2 + kun > n) {
          --nr;
          j2 -= kb1;
        }
        // The entries created above the band.
        for (int64_t j = j1; j <= j2; j += kb1) {
          *W(j + kun) = *W(j) * *AB(1, j + kun);
          *AB(1, j + kun) = *W(mn + j) * *AB(1, j + kun);
        }
        // Annihilate them and apply the rotations from the right.
        if (nr > 0) P::largv(&nr, AB(1, j1 + kun - 1), &inca, W(j1 + kun), &kb1, W(mn + j1 + kun), &kb1);
        for (int64_t l = 1; l <= kb; ++l) {
          const int64_t nrt = (j2 + l - 1 > m) ? nr - 1 : nr;
          if (nrt > 0)
            P::lartv(&nrt, AB(l + 1, j1 + kun - 1), &inca, AB(l, j1 + kun), &inca,
                     W(mn + j1 + kun), W(j1 + kun), &kb1);
        }
        if (ml == ml0 && mu > mu0) {
          if (mu <= n - i + 1) {
            // A new rotation to annihilate A(i, i + mu - 1) within the band.
            T ra;
            P::lartg(AB(ku - mu + 3, i + mu - 2), AB(ku - mu + 2, i + mu - 1), W(mn + i + mu - 1),
                     W(i + mu - 1), &ra);
            *AB(ku - mu + 3, i + mu - 2) = ra;
            const int64_t cnt = std::min(kl + mu - 2, m - i);
            P::rot(&cnt, AB(ku - mu + 4, i + mu - 2), &one, AB(ku - mu + 3, i + mu - 1), &one,
                   W(mn + i + mu - 1), W(i + mu - 1));
          }
          ++nr;
          j1 -= kb1;
        }
        if (wantpt)
          for (int64_t j = j1; j <= j2; j += kb1)
            P::rot(&n, PT(j + kun - 1, 1), &ldpt, PT(j + kun, 1), &ldpt, W(mn + j + kun), W(j + kun));
        if (j2 + kb > m) {
          --nr;
          j2 -= kb1;
        }
        // The entries created below the band, for the next position.
        for (int64_t j = j1; j <= j2; j += kb1) {
          *W(j + kb) = *W(j + kun) * *AB(klu1, j + kun);
          *AB(klu1, j + kun) = *W(mn + j + kun) * *AB(klu1, j + kun);
        }
        if (ml > ml0)
          --ml;
        else
          --mu;
      }
    }
  }

  if (ku == 0 && kl > 0) {
    // Lower bidiagonal: one sweep of rotations from the left makes it upper.
    for (int64_t i = 1; i <= std::min(m - 1, n); ++i) {
      T rc, rs, ra;
      P::lartg(AB(1, i), AB(2, i), &rc, &rs, &ra);
      d[i - 1] = ra;
      if (i < n) {
        e[i - 1] = rs * *AB(1, i + 1);
        *AB(1, i + 1) = rc * *AB(1, i + 1);
      }
      if (wantq) P::rot(&m, Q(1, i), &one, Q(1, i + 1), &one, &rc, &rs);
      if (wantc) P::rot(&ncc, C(i, 1), &ldc, C(i + 1, 1), &ldc, &rc, &rs);
    }
    if (m <= n) d[m - 1] = *AB(1, m);
  } else if (ku > 0) {
    if (m < n) {
      // Upper bidiagonal with the entry (M, M + 1) left: chase it out
      // from the right, bottom to top.
      T rb = *AB(ku, m + 1);
      for (int64_t i = m; i >= 1; --i) {
        T rc, rs, ra;
        P::lartg(AB(ku + 1, i), &rb, &rc, &rs, &ra);
        d[i - 1] = ra;
        if (i > 1) {
          rb = -rs * *AB(ku, i);
          e[i - 2] = rc * *AB(ku, i);
        }
        if (wantpt) P::rot(&n, PT(i, 1), &ldpt, PT(m + 1, 1), &ldpt, &rc, &rs);
      }
    } else {
      for (int64_t i = 1; i <= minmn - 1; ++i) e[i - 1] = *AB(ku, i + 1);
      for (int64_t i = 1; i <= minmn; ++i) d[i - 1] = *AB(ku + 1, i);
    }
  } else {
    for (int64_t i = 1; i <= minmn - 1; ++i) e[i - 1] = T(0);
    for (int64_t i = 1; i <= minmn; ++i) d[i - 1] = *AB(1, i);
  }
}

}  // namespace

void DGBBRD(const char* vect, const int64_t* m, const int64_t* n, const int64_t* ncc,
            const int64_t* kl, const int64_t* ku, double* ab, const int64_t* ldab, double* d,
            double* e, double* q, const int64_t* ldq, double* pt, const int64_t* ldpt, double* c,
            const int64_t* ldc, double* work, int64_t* info, int64_t) {
  gbbrd(vect, *m, *n, *ncc, *kl, *ku, ab, *ldab, d, e, q, *ldq, pt, *ldpt, c, *ldc, work, info,
        true);
}
void SGBBRD(const char* vect, const int64_t* m, const int64_t* n, const int64_t* ncc,
            const int64_t* kl, const int64_t* ku, float* ab, const int64_t* ldab, float* d,
            float* e, float* q, const int64_t* ldq, float* pt, const int64_t* ldpt, float* c,
            const int64_t* ldc, float* work, int64_t* info, int64_t) {
  gbbrd(vect, *m, *n, *ncc, *kl, *ku, ab, *ldab, d, e, q, *ldq, pt, *ldpt, c, *ldc, work, info,
        true);
}
void dgbbrd_accumulate(const char* vect, const int64_t* m, const int64_t* n, const int64_t* ncc,
                       const int64_t* kl, const int64_t* ku, double* ab, const int64_t* ldab,
                       double* d, double* e, double* q, const int64_t* ldq, double* pt,
                       const int64_t* ldpt, double* c, const int64_t* ldc, double* work,
                       int64_t* info, int64_t) {
  gbbrd(vect, *m, *n, *ncc, *kl, *ku, ab, *ldab, d, e, q, *ldq, pt, *ldpt, c, *ldc, work, info,
        false);
}
void sgbbrd_accumulate(const char* vect, const int64_t* m, const int64_t* n, const int64_t* ncc,
                       const int64_t* kl, const int64_t* ku, float* ab, const int64_t* ldab,
                       float* d, float* e, float* q, const int64_t* ldq, float* pt,
                       const int64_t* ldpt, float* c, const int64_t* ldc, float* work,
                       int64_t* info, int64_t) {
  gbbrd(vect, *m, *n, *ncc, *kl, *ku, ab, *ldab, d, e, q, *ldq, pt, *ldpt, c, *ldc, work, info,
        false);
}

}  // namespace qvn
