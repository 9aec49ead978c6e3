// DLASV2, SLASV2: singular value decomposition of the 2x2 upper triangle
//   [ F  G ]
//   [ 0  H ]:
//   [ CSL SNL ] [ F G ] [ CSR -SNR ]   [ SSMAX   0   ]
//   [-SNL CSL ] [ 0 H ] [ SNR  CSR ] = [   0   SSMIN ].
// DLAS2, SLAS2: the two singular values alone, both non-negative.
//
// Arguments (by address): F, G, H (in); xLASV2: SSMIN, SSMAX, SNR, CSR, SNL,
// CSL (out); xLAS2: SSMIN, SSMAX (out).
// INFO: none; nothing is checked.
//
// xLASV2 returns signed values (|SSMAX| >= |SSMIN|) whose signs make the
// identity above hold; both routines keep full relative accuracy barring
// over/underflow and never form F*F, G*G or H*H directly.
#include <cmath>

#include "lapack/svd/gen_prec.h"
#include "lapack/svd/svd.h"

namespace qvn {
namespace {

template <class T>
void las2(const T* f, const T* g, const T* h, T* ssmin, T* ssmax) {
  const T fa = std::fabs(*f);
  const T ga = std::fabs(*g);
  const T ha = std::fabs(*h);
  const T fhmn = gen::min_of(fa, ha);
  const T fhmx = gen::max_of(fa, ha);
  if (fhmn == T(0)) {
    *ssmin = T(0);
    if (fhmx == T(0)) {
      *ssmax = ga;
    } else {
      const T big = gen::max_of(fhmx, ga);
      const T q = gen::min_of(fhmx, ga) / big;
      *ssmax = big * std::sqrt(T(1) + q * q);
    }
    return;
  }
  if (ga < fhmx) {
    const T as = T(1) + fhmn / fhmx;
    const T at = (fhmx - fhmn) / fhmx;
    const T q = ga / fhmx;
    const T au = q * q;
    const T c = T(2) / (std::sqrt(as * as + au) + std::sqrt(at * at + au));
    *ssmin = fhmn * c;
    *ssmax = fhmx / c;
    return;
  }
  const T au = fhmx / ga;
  if (au == T(0)) {
    // fhmx/ga underflowed: the formulas below would lose ssmin entirely.
    *ssmin = (fhmn * fhmx) / ga;
    *ssmax = ga;
    return;
  }
  const T as = T(1) + fhmn / fhmx;
  const T at = (fhmx - fhmn) / fhmx;
  const T p = as * au;
  const T q = at * au;
  const T c = T(1) / (std::sqrt(T(1) + p * p) + std::sqrt(T(1) + q * q));
  const T half_min = (fhmn * c) * au;
  *ssmin = half_min + half_min;
  *ssmax = ga / (c + c);
}

template <class T>
void lasv2(const T* f, const T* g, const T* h, T* ssmin, T* ssmax, T* snr, T* csr, T* snl,
           T* csl) {
  T ft = *f;
  T fa = std::fabs(ft);
  T ht = *h;
  T ha = std::fabs(ht);
  // pmax: which entry has the largest magnitude (1 = F, 2 = G, 3 = H).
  int pmax = 1;
  const bool swap = ha > fa;
  if (swap) {
    pmax = 3;
    T t = ft;
    ft = ht;
    ht = t;
    t = fa;
    fa = ha;
    ha = t;
  }
  const T gt = *g;
  const T ga = std::fabs(gt);
  T clt, crt, slt, srt, smin, smax;
  if (ga == T(0)) {
    smin = ha;
    smax = fa;
    clt = T(1);
    crt = T(1);
    slt = T(0);
    srt = T(0);
  } else {
    bool ga_small = true;
    if (ga > fa) {
      pmax = 2;
      if (fa / ga < gen::lamch<T>("EPS")) {
        // G so large that the other entries only perturb the rotations.
        ga_small = false;
        smax = ga;
        smin = ha > T(1) ? fa / (ga / ha) : (fa / ga) * ha;
        clt = T(1);
        slt = ht / gt;
        srt = T(1);
        crt = ft / gt;
      }
    }
    if (ga_small) {
      const T d = fa - ha;
      // d == fa also covers an infinite F or H.
      T l = d == fa ? T(1) : d / fa;
      const T m = gt / ft;
      T t = T(2) - l;
      const T mm = m * m;
      const T tt = t * t;
      const T s = std::sqrt(tt + mm);
      const T r = l == T(0) ? std::fabs(m) : std::sqrt(l * l + mm);
      const T a = T(0.5) * (s + r);
      smin = ha / a;
      smax = fa * a;
      if (mm == T(0)) {
        // m is tiny.
        if (l == T(0))
          t = gen::sign_of(T(2), ft) * gen::sign_of(T(1), gt);
        else
          t = gt / gen::sign_of(d, ft) + m / t;
      } else {
        t = (m / (s + t) + m / (r + l)) * (T(1) + a);
      }
      l = std::sqrt(t * t + T(4));
      crt = T(2) / l;
      srt = t / l;
      clt = (crt + srt * m) / a;
      slt = (ht / ft) * srt / a;
    }
  }
  if (swap) {
    *csl = srt;
    *snl = crt;
    *csr = slt;
    *snr = clt;
  } else {
    *csl = clt;
    *snl = slt;
    *csr = crt;
    *snr = srt;
  }
  const T one = T(1);
  T tsign;
  if (pmax == 1)
    tsign = gen::sign_of(one, *csr) * gen::sign_of(one, *csl) * gen::sign_of(one, *f);
  else if (pmax == 2)
    tsign = gen::sign_of(one, *snr) * gen::sign_of(one, *csl) * gen::sign_of(one, *g);
  else
    tsign = gen::sign_of(one, *snr) * gen::sign_of(one, *snl) * gen::sign_of(one, *h);
  *ssmax = gen::sign_of(smax, tsign);
  *ssmin = gen::sign_of(smin, tsign * gen::sign_of(one, *f) * gen::sign_of(one, *h));
}

}  // namespace

void DLAS2(const double* f, const double* g, const double* h, double* ssmin, double* ssmax) {
  las2(f, g, h, ssmin, ssmax);
}
void SLAS2(const float* f, const float* g, const float* h, float* ssmin, float* ssmax) {
  las2(f, g, h, ssmin, ssmax);
}
void DLASV2(const double* f, const double* g, const double* h, double* ssmin, double* ssmax,
            double* snr, double* csr, double* snl, double* csl) {
  lasv2(f, g, h, ssmin, ssmax, snr, csr, snl, csl);
}
void SLASV2(const float* f, const float* g, const float* h, float* ssmin, float* ssmax,
            float* snr, float* csr, float* snl, float* csl) {
  lasv2(f, g, h, ssmin, ssmax, snr, csr, snl, csl);
}

}  // namespace qvn
