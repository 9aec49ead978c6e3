// CLAQR0: eigenvalues and, on request, the Schur form T = Q^H*H*Q and Z*Q of
// a single-complex upper Hessenberg matrix by the small-bulge multishift QR
// algorithm with aggressive early deflation. Each pass finds the active
// block, runs one early deflation on a trailing window of it and, unless
// that deflated enough, one multishift sweep with the shifts the deflation
// left. Orders up to 11 go to CLAHQR.
//
// This file also holds the body CLAQR4 shares (laqr4.cpp): CLAQR4 names
// itself "CLAQR4" to the tuning query, deflates with CLAQR2 and takes the
// eigenvalues of a trailing submatrix from CLAHQR alone, so the nesting
// CLAQR0 -> CLAQR3 -> CLAQR4 -> CLAQR2 ends there.
//
// Arguments: WANTT, WANTZ (logicals), N, ILO, IHI, H, LDH, W, ILOZ, IHIZ, Z,
// LDZ, WORK, LWORK (-1: query), INFO, all by address. Nothing is checked; the
// caller gives at least N entries of WORK. The deflation's and the sweep's
// work arrays are laid out in H below its first subdiagonal, so nothing is
// allocated.
//
// INFO: 0, or KBOT > 0 when the iteration limit was reached (rows and columns
// ILO..INFO unfinished, W(INFO+1..IHI) final).
#include <algorithm>
#include <cstdint>

#include "lapack/eigen/nonsymmetric/hqr_private.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"

namespace qvn {
namespace hqr {

namespace {
constexpr int64_t k_laqr0_ntiny = 11;  // orders up to this go to CLAHQR
constexpr int64_t k_exnw = 5;     // passes without deflation before the window grows
constexpr int64_t k_exsh = 6;     // period of the exceptional shifts
constexpr float k_wilk1 = 0.75f;  // exceptional-shift factor

int64_t tune(int64_t ispec, const char* name, const char* opts, const int64_t* n,
             const int64_t* ilo, const int64_t* ihi, const int64_t* lwork) {
  return ILAENV(&ispec, name, opts, n, ilo, ihi, lwork, 6, 2);
}
}  // namespace

template <bool top>
void laqr_driver(const int64_t* wantt_, const int64_t* wantz_, const int64_t* n_,
                 const int64_t* ilo_, const int64_t* ihi_, float* h, const int64_t* ldh_,
                 float* w, const int64_t* iloz, const int64_t* ihiz, float* z,
                 const int64_t* ldz, float* work, const int64_t* lwork_, int64_t* info) {
  const int64_t n = *n_, ilo = *ilo_, ihi = *ihi_, ldh = *ldh_, lwork = *lwork_;
  const char* name = top ? "CLAQR0" : "CLAQR4";
  auto H = [&](int64_t i, int64_t j) { return at(h, ldh, i, j); };
  auto W = [&](int64_t i) { return w + 2 * (i - 1); };

  *info = 0;
  if (n == 0) {
    work[0] = 1.0f;
    work[1] = 0.0f;
    return;
  }
  int64_t lwkopt = 1;
  if (n <= k_laqr0_ntiny) {
    if (lwork != -1) CLAHQR(wantt_, wantz_, n_, ilo_, ihi_, h, ldh_, w, iloz, ihiz, z, ldz, info);
    work[0] = lwork_to_float(&lwkopt);
    work[1] = 0.0f;
    return;
  }

  const char opts[2] = {*wantt_ ? 'S' : 'E', *wantz_ ? 'V' : 'N'};
  int64_t nwr = std::max<int64_t>(2, tune(13, name, opts, n_, ilo_, ihi_, lwork_));
  nwr = std::min(std::min(ihi - ilo + 1, (n - 1) / 3), nwr);
  int64_t nsr = tune(15, name, opts, n_, ilo_, ihi_, lwork_);
  nsr = std::min(std::min(nsr, (n + 6) / 9), ihi - ilo);
  nsr = std::max<int64_t>(2, nsr - nsr % 2);

  // Workspace: the deflation's answer for a window one larger than NWR, and
  // the sweep's 3 by NSR/2 reflector array.
  int64_t ls = 0, ldf = 0;
  {
    const int64_t nw1 = nwr + 1, query = -1;
    if (top)
      CLAQR3(wantt_, wantz_, n_, ilo_, ihi_, &nw1, h, ldh_, iloz, ihiz, z, ldz, &ls, &ldf, w, h,
             ldh_, n_, h, ldh_, n_, h, ldh_, work, &query);
    else
      CLAQR2(wantt_, wantz_, n_, ilo_, ihi_, &nw1, h, ldh_, iloz, ihiz, z, ldz, &ls, &ldf, w, h,
             ldh_, n_, h, ldh_, n_, h, ldh_, work, &query);
    lwkopt = std::max<int64_t>(3 * nsr / 2, static_cast<int64_t>(work[0]));
  }
  if (lwork == -1) {
    work[0] = lwork_to_float(&lwkopt);
    work[1] = 0.0f;
    return;
  }

  const int64_t nmin = std::max(k_laqr0_ntiny, tune(12, name, opts, n_, ilo_, ihi_, lwork_));
  const int64_t nibble = std::max<int64_t>(0, tune(14, name, opts, n_, ilo_, ihi_, lwork_));
  const int64_t kacc22 =
      std::min<int64_t>(2, std::max<int64_t>(0, tune(16, name, opts, n_, ilo_, ihi_, lwork_)));
  const int64_t nwmax = std::min((n - 1) / 3, lwork / 2);
  int64_t nw = nwmax;
  int64_t nsmax = std::min((n + 6) / 9, 2 * lwork / 3);
  nsmax -= nsmax % 2;
  int64_t ndfl = 1;
  const int64_t itmax = 30 * std::max<int64_t>(10, ihi - ilo + 1);
  int64_t kbot = ihi;
  int64_t ndec = -1;
  const int64_t one = 1;

  bool done = false;
  for (int64_t it = 1; it <= itmax; ++it) {
    if (kbot < ilo) {
      done = true;
      break;
    }
    // The active block starts below the last exactly zero subdiagonal.
    int64_t ktop = ilo;
    for (int64_t k = kbot; k >= ilo + 1; --k) {
      const float* e = H(k, k - 1);
      if (e[0] == 0.0f && e[1] == 0.0f) {
        ktop = k;
        break;
      }
    }

    // Window size: NWR while deflation goes well, growing after KEXNW
    // fruitless passes.
    const int64_t nh = kbot - ktop + 1;
    const int64_t nwupbd = std::min(nh, nwmax);
    if (ndfl < k_exnw)
      nw = std::min(nwupbd, nwr);
    else
      nw = std::min(nwupbd, 2 * nw);
    if (nw < nwmax) {
      if (nw >= nh - 1) {
        nw = nh;
      } else {
        const int64_t kwtop = kbot - nw + 1;
        if (cabs1(ld(H(kwtop, kwtop - 1))) > cabs1(ld(H(kwtop - 1, kwtop - 2)))) ++nw;
      }
    }
    if (ndfl < k_exnw) {
      ndec = -1;
    } else if (ndec >= 0 || nw >= nwupbd) {
      ++ndec;
      if (nw - ndec < 2) ndec = 0;
      nw -= ndec;
    }

    // Early deflation, its V in the bottom-left NW by NW corner of H, its T
    // in the bottom NW rows from column NW+1, its WV below the subdiagonal.
    const int64_t kv = n - nw + 1, kt = nw + 1, nho = (n - nw - 1) - kt + 1, kwv = nw + 2,
                  nve = (n - nw) - kwv + 1;
    const int64_t ktop_c = ktop, kbot_c = kbot;
    if (top)
      CLAQR3(wantt_, wantz_, n_, &ktop_c, &kbot_c, &nw, h, ldh_, iloz, ihiz, z, ldz, &ls, &ldf,
             w, H(kv, 1), ldh_, &nho, H(kv, kt), ldh_, &nve, H(kwv, 1), ldh_, work, lwork_);
    else
      CLAQR2(wantt_, wantz_, n_, &ktop_c, &kbot_c, &nw, h, ldh_, iloz, ihiz, z, ldz, &ls, &ldf,
             w, H(kv, 1), ldh_, &nho, H(kv, kt), ldh_, &nve, H(kwv, 1), ldh_, work, lwork_);
    kbot -= ldf;
    int64_t ks = kbot - ls + 1;

    // Sweep unless the deflation did (nearly) all the work.
    if (ldf == 0 || (100 * ldf <= nw * nibble && kbot - ktop + 1 > std::min(nmin, nwmax))) {
      int64_t ns = std::min(std::min(nsmax, nsr), std::max<int64_t>(2, kbot - ktop));
      ns -= ns % 2;

      if (ndfl % k_exsh == 0) {
        ks = kbot - ns + 1;
        for (int64_t i = kbot; i >= ks + 1; i -= 2) {
          cx s = ld(H(i, i));
          s.r += k_wilk1 * cabs1(ld(H(i, i - 1)));
          st(W(i), s);
          st(W(i - 1), s);
        }
      } else {
        // Too few shifts from the deflation: the eigenvalues of the trailing
        // NS by NS submatrix, computed on a copy in the bottom-left of H.
        if (kbot - ks + 1 <= ns / 2) {
          ks = kbot - ns + 1;
          const int64_t kt2 = n - ns + 1;
          clacpy_entry("A", &ns, &ns, H(ks, ks), ldh_, H(kt2, 1), ldh_);
          const int64_t f = 0;
          float zdum[2] = {0.0f, 0.0f};
          int64_t inf = 0;
          if (top && ns > nmin)
            CLAQR4(&f, &f, &ns, &one, &ns, H(kt2, 1), ldh_, W(ks), &one, &one, zdum, &one, work,
                   lwork_, &inf);
          else
            CLAHQR(&f, &f, &ns, &one, &ns, H(kt2, 1), ldh_, W(ks), &one, &one, zdum, &one, &inf);
          ks += inf;
          if (ks >= kbot) {
            // Nothing usable came out: the eigenvalues of the trailing 2 by 2.
            const cx a = ld(H(kbot - 1, kbot - 1)), c = ld(H(kbot, kbot - 1)),
                     b = ld(H(kbot - 1, kbot)), d = ld(H(kbot, kbot));
            const float sc = cabs1(a) + cabs1(c) + cabs1(b) + cabs1(d);
            const cx aa = a / sc, cc = c / sc, bb = b / sc, dd = d / sc;
            const cx tr2 = (aa + dd) / 2.0f;
            const cx det = (aa - tr2) * (dd - tr2) - bb * cc;
            const cx nd = -det;
            const float in[2] = {nd.r, nd.i};
            float out[2];
            csqrt_single(out, in);
            const cx rtdisc{out[0], out[1]};
            st(W(kbot - 1), sc * (tr2 + rtdisc));
            st(W(kbot), sc * (tr2 - rtdisc));
            ks = kbot - 1;
          }
        }
        if (kbot - ks + 1 > ns) {
          // Largest first, so that the sweep takes the smallest.
          bool sorted = false;
          for (int64_t k = kbot; k >= ks + 1 && !sorted; --k) {
            sorted = true;
            for (int64_t i = ks; i <= k - 1; ++i) {
              const cx wi = ld(W(i)), wi1 = ld(W(i + 1));
              if (cabs1(wi) < cabs1(wi1)) {
                sorted = false;
                st(W(i), wi1);
                st(W(i + 1), wi);
              }
            }
          }
        }
      }

      // Two shifts: the one nearer H(KBOT, KBOT), twice.
      if (kbot - ks + 1 == 2) {
        const cx hb = ld(H(kbot, kbot));
        if (cabs1(ld(W(kbot)) - hb) < cabs1(ld(W(kbot - 1)) - hb))
          st(W(kbot - 1), ld(W(kbot)));
        else
          st(W(kbot), ld(W(kbot - 1)));
      }

      ns = std::min(ns, kbot - ks + 1);
      ns -= ns % 2;
      ks = kbot - ns + 1;

      // Sweep work arrays, again below the subdiagonal of H.
      const int64_t kdu = 3 * ns - 3, ku = n - kdu + 1, kwh = kdu + 1,
                    nho2 = (n - kdu + 1 - 4) - (kdu + 1) + 1, kwv2 = kdu + 4,
                    nve2 = n - kdu - kwv2 + 1;
      const int64_t three = 3;
      CLAQR5(wantt_, wantz_, &kacc22, n_, &ktop_c, &kbot, &ns, W(ks), h, ldh_, iloz, ihiz, z, ldz,
             work, &three, H(ku, 1), ldh_, &nve2, H(kwv2, 1), ldh_, &nho2, H(ku, kwh), ldh_);
    }
    ndfl = ldf > 0 ? 1 : ndfl + 1;
  }
  if (!done && kbot >= ilo) *info = kbot;
  work[0] = lwork_to_float(&lwkopt);
  work[1] = 0.0f;
}

template void laqr_driver<true>(const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                                const int64_t*, float*, const int64_t*, float*, const int64_t*,
                                const int64_t*, float*, const int64_t*, float*, const int64_t*,
                                int64_t*);
template void laqr_driver<false>(const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                                 const int64_t*, float*, const int64_t*, float*, const int64_t*,
                                 const int64_t*, float*, const int64_t*, float*, const int64_t*,
                                 int64_t*);

}  // namespace hqr

void CLAQR0(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ilo,
            const int64_t* ihi, float* h, const int64_t* ldh, float* w, const int64_t* iloz,
            const int64_t* ihiz, float* z, const int64_t* ldz, float* work, const int64_t* lwork,
            int64_t* info) {
  hqr::laqr_driver<true>(wantt, wantz, n, ilo, ihi, h, ldh, w, iloz, ihiz, z, ldz, work, lwork,
                         info);
}

}  // namespace qvn
