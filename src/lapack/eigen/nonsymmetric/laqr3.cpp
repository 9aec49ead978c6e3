// CLAQR3: one aggressive early deflation on the active block KTOP..KBOT of a
// single-complex upper Hessenberg matrix. The trailing window of NW rows (or
// the whole block) is brought to Schur form; its eigenvalues whose spike
// entry (the window's coupling column in the Schur basis) is negligible
// deflate, the others come back as shifts, sorted by decreasing magnitude
// when anything deflated. The window is then returned to Hessenberg form and
// its unitary transformation applied to the rest of H and to Z by matrix
// products in slabs.
//
// This file also holds the body CLAQR2 shares (laqr2.cpp), which always takes
// the window's Schur form from CLAHQR.
//
// Arguments: WANTT, WANTZ (logicals), N, KTOP, KBOT, NW, H, LDH, ILOZ, IHIZ,
// Z, LDZ, NS (out: shifts), ND (out: deflations), SH (eigenvalues and shifts
// at KBOT-ND-NS+1..KBOT), V, LDV (JW by JW work), NH, T, LDT (horizontal
// work, JW rows by max(JW, NH)), NV, WV, LDWV (vertical work, NV by JW),
// WORK, LWORK (-1: query), all by address. Nothing is checked.
#include <algorithm>
#include <cstdint>

#include "blas1/level1_entry.h"
#include "blas3/c/cgemm.h"
#include "lapack/eigen/nonsymmetric/hqr_private.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"

namespace qvn {
namespace hqr {

namespace {
// Fortran MAX(A, B) as the deflation test needs it: B unless A is the
// greater, so a NaN B wins and the test that follows fails.
inline float max_nan_last(float a, float b) { return a > b ? a : b; }
}  // namespace

template <bool top>
void laqr_aed(const int64_t* wantt_, const int64_t* wantz_, const int64_t* n_,
              const int64_t* ktop_, const int64_t* kbot_, const int64_t* nw_, float* h,
              const int64_t* ldh_, const int64_t* iloz_, const int64_t* ihiz_, float* z,
              const int64_t* ldz_, int64_t* ns_, int64_t* nd_, float* sh, float* v,
              const int64_t* ldv_, const int64_t* nh_, float* t, const int64_t* ldt_,
              const int64_t* nv_, float* wv, const int64_t* ldwv_, float* work,
              const int64_t* lwork_) {
  const int64_t n = *n_, ktop = *ktop_, kbot = *kbot_, nw = *nw_, ldh = *ldh_, iloz = *iloz_,
                ihiz = *ihiz_, ldz = *ldz_, ldv = *ldv_, nh = *nh_, ldt = *ldt_, nv = *nv_;
  const int64_t lwork = *lwork_;
  const bool wantt = *wantt_ != 0, wantz = *wantz_ != 0;
  auto H = [&](int64_t i, int64_t j) { return at(h, ldh, i, j); };
  auto T = [&](int64_t i, int64_t j) { return at(t, ldt, i, j); };
  auto V = [&](int64_t i, int64_t j) { return at(v, ldv, i, j); };
  const float czero[2] = {0.0f, 0.0f}, cone[2] = {1.0f, 0.0f};
  const int64_t one = 1, query = -1;

  int64_t jw = std::min(nw, kbot - ktop + 1);
  int64_t lwkopt = 1;
  if (jw > 2) {
    int64_t info = 0;
    const int64_t jwm1 = jw - 1;
    CGEHRD(&jw, &one, &jwm1, t, ldt_, work, work, &query, &info);
    const int64_t lwk1 = static_cast<int64_t>(work[0]);
    CUNMHR("R", "N", &jw, &jw, &one, &jwm1, t, ldt_, work, v, ldv_, work, &query, &info);
    const int64_t lwk2 = static_cast<int64_t>(work[0]);
    lwkopt = jw + std::max(lwk1, lwk2);
    if (top) {
      const int64_t tr = 1;
      CLAQR4(&tr, &tr, &jw, &one, &jw, t, ldt_, sh, &one, &jw, v, ldv_, work, &query, &info);
      lwkopt = std::max(lwkopt, static_cast<int64_t>(work[0]));
    }
  }
  if (lwork == -1) {
    work[0] = lwork_to_float(&lwkopt);
    work[1] = 0.0f;
    return;
  }

  *ns_ = 0;
  *nd_ = 0;
  work[0] = 1.0f;
  work[1] = 0.0f;
  if (ktop > kbot || nw < 1) return;

  float safmin = SLAMCH("S"), safmax = 1.0f / safmin;
  SLABAD(&safmin, &safmax);
  const float ulp = SLAMCH("P");
  const float smlnum = safmin * (static_cast<float>(n) / ulp);

  jw = std::min(nw, kbot - ktop + 1);
  const int64_t kwtop = kbot - jw + 1;
  cx s = kwtop == ktop ? cx{0.0f, 0.0f} : ld(H(kwtop, kwtop - 1));
  auto SH = [&](int64_t i) { return sh + 2 * (i - 1); };

  if (kbot == kwtop) {
    // One-row window.
    const cx hkk = ld(H(kwtop, kwtop));
    st(SH(kwtop), hkk);
    *ns_ = 1;
    *nd_ = 0;
    if (cabs1(s) <= max_nan_last(smlnum, ulp * cabs1(hkk))) {
      *ns_ = 0;
      *nd_ = 1;
      if (kwtop > ktop) st(H(kwtop, kwtop - 1), cx{0.0f, 0.0f});
    }
    work[0] = 1.0f;
    work[1] = 0.0f;
    return;
  }

  // The window to T (upper triangle and subdiagonal), V = I.
  clacpy_entry("U", &jw, &jw, H(kwtop, kwtop), ldh_, t, ldt_);
  {
    const int64_t cnt = jw - 1, inch = ldh + 1, inct = ldt + 1;
    ccopy_dispatch(&cnt, H(kwtop + 1, kwtop), &inch, T(2, 1), &inct);
  }
  claset_entry("A", &jw, &jw, czero, cone, v, ldv_);

  int64_t infqr = 0;
  {
    const int64_t tr = 1;
    int64_t nmin = 0;
    if (top) {
      const int64_t ispec = 12;
      nmin = ILAENV(&ispec, "CLAQR3", "SV", &jw, &one, &jw, lwork_, 6, 2);
    }
    if (top && jw > nmin)
      CLAQR4(&tr, &tr, &jw, &one, &jw, t, ldt_, SH(kwtop), &one, &jw, v, ldv_, work, lwork_,
             &infqr);
    else
      CLAHQR(&tr, &tr, &jw, &one, &jw, t, ldt_, SH(kwtop), &one, &jw, v, ldv_, &infqr);
  }

  // Deflation detection: test the last undecided eigenvalue, deflate it or
  // move it to the top of the undecided part.
  int64_t ns = jw;
  int64_t ilst = infqr + 1;
  for (int64_t knt = infqr + 1; knt <= jw; ++knt) {
    float r = cabs1(ld(T(ns, ns)));
    if (r == 0.0f) r = cabs1(s);
    if (cabs1(s) * cabs1(ld(V(1, ns))) <= max_nan_last(smlnum, ulp * r)) {
      --ns;
    } else {
      const int64_t ifst = ns;
      int64_t info = 0;
      CTREXC("V", &jw, t, ldt_, v, ldv_, &ifst, &ilst, &info);
      ++ilst;
    }
  }
  if (ns == 0) s = cx{0.0f, 0.0f};

  if (ns < jw) {
    // Undeflatable eigenvalues by decreasing magnitude (selection sort by
    // reordering; ties keep the earlier one).
    for (int64_t i = infqr + 1; i <= ns; ++i) {
      int64_t ifst = i;
      for (int64_t j = i + 1; j <= ns; ++j)
        if (cabs1(ld(T(j, j))) > cabs1(ld(T(ifst, ifst)))) ifst = j;
      const int64_t il = i;
      if (ifst != il) {
        int64_t info = 0;
        CTREXC("V", &jw, t, ldt_, v, ldv_, &ifst, &il, &info);
      }
    }
  }
  for (int64_t i = infqr + 1; i <= jw; ++i) st(SH(kwtop + i - 1), ld(T(i, i)));

  const bool s_nonzero = s.r != 0.0f || s.i != 0.0f;
  if (ns < jw || !s_nonzero) {
    if (ns > 1 && s_nonzero) {
      // Reflect the spike back to a multiple of e1, then restore the
      // Hessenberg form of the leading NS rows and columns.
      ccopy_dispatch(&ns, v, ldv_, work, &one);
      for (int64_t i = 0; i < ns; ++i) work[2 * i + 1] = -work[2 * i + 1];
      float beta[2] = {work[0], work[1]};
      float tau[2];
      CLARFG(&ns, beta, work + 2, &one, tau);
      work[0] = 1.0f;
      work[1] = 0.0f;
      const int64_t jwm2 = jw - 2;
      claset_entry("L", &jwm2, &jwm2, czero, czero, T(3, 1), ldt_);
      const float ctau[2] = {tau[0], -tau[1]};
      CLARF("L", &ns, &jw, work, &one, ctau, t, ldt_, work + 2 * jw);
      CLARF("R", &ns, &ns, work, &one, tau, t, ldt_, work + 2 * jw);
      CLARF("R", &jw, &ns, work, &one, tau, v, ldv_, work + 2 * jw);
      int64_t info = 0;
      const int64_t lrest = lwork - jw;
      CGEHRD(&jw, &one, &ns, t, ldt_, work, work + 2 * jw, &lrest, &info);
    }

    if (kwtop > 1) st(H(kwtop, kwtop - 1), s * conj(ld(V(1, 1))));
    clacpy_entry("U", &jw, &jw, t, ldt_, H(kwtop, kwtop), ldh_);
    {
      const int64_t cnt = jw - 1, inct = ldt + 1, inch = ldh + 1;
      ccopy_dispatch(&cnt, T(2, 1), &inct, H(kwtop + 1, kwtop), &inch);
    }

    if (ns > 1 && s_nonzero) {
      int64_t info = 0;
      const int64_t lrest = lwork - jw;
      CUNMHR("R", "N", &jw, &ns, &one, &ns, t, ldt_, work, v, ldv_, work + 2 * jw, &lrest, &info);
    }

    // The window's transformation on the rest of H and on Z.
    const int64_t ltop = wantt ? 1 : ktop;
    for (int64_t krow = ltop; krow <= kwtop - 1; krow += nv) {
      const int64_t kln = std::min(nv, kwtop - krow);
      CGEMM("N", "N", &kln, &jw, &jw, cone, H(krow, kwtop), ldh_, v, ldv_, czero, wv, ldwv_);
      clacpy_entry("A", &kln, &jw, wv, ldwv_, H(krow, kwtop), ldh_);
    }
    if (wantt) {
      for (int64_t kcol = kbot + 1; kcol <= n; kcol += nh) {
        const int64_t kln = std::min(nh, n - kcol + 1);
        CGEMM("C", "N", &jw, &kln, &jw, cone, v, ldv_, H(kwtop, kcol), ldh_, czero, t, ldt_);
        clacpy_entry("A", &jw, &kln, t, ldt_, H(kwtop, kcol), ldh_);
      }
    }
    if (wantz) {
      for (int64_t krow = iloz; krow <= ihiz; krow += nv) {
        const int64_t kln = std::min(nv, ihiz - krow + 1);
        CGEMM("N", "N", &kln, &jw, &jw, cone, at(z, ldz, krow, kwtop), ldz_, v, ldv_, czero, wv,
              ldwv_);
        clacpy_entry("A", &kln, &jw, wv, ldwv_, at(z, ldz, krow, kwtop), ldz_);
      }
    }
  }

  *nd_ = jw - ns;
  *ns_ = ns - infqr;
  work[0] = lwork_to_float(&lwkopt);
  work[1] = 0.0f;
}

template void laqr_aed<true>(const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                             const int64_t*, const int64_t*, float*, const int64_t*,
                             const int64_t*, const int64_t*, float*, const int64_t*, int64_t*,
                             int64_t*, float*, float*, const int64_t*, const int64_t*, float*,
                             const int64_t*, const int64_t*, float*, const int64_t*, float*,
                             const int64_t*);
template void laqr_aed<false>(const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                              const int64_t*, const int64_t*, float*, const int64_t*,
                              const int64_t*, const int64_t*, float*, const int64_t*, int64_t*,
                              int64_t*, float*, float*, const int64_t*, const int64_t*, float*,
                              const int64_t*, const int64_t*, float*, const int64_t*, float*,
                              const int64_t*);

}  // namespace hqr

void CLAQR3(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ktop,
            const int64_t* kbot, const int64_t* nw, float* h, const int64_t* ldh,
            const int64_t* iloz, const int64_t* ihiz, float* z, const int64_t* ldz, int64_t* ns,
            int64_t* nd, float* sh, float* v, const int64_t* ldv, const int64_t* nh, float* t,
            const int64_t* ldt, const int64_t* nv, float* wv, const int64_t* ldwv, float* work,
            const int64_t* lwork) {
  hqr::laqr_aed<true>(wantt, wantz, n, ktop, kbot, nw, h, ldh, iloz, ihiz, z, ldz, ns, nd, sh,
                      v, ldv, nh, t, ldt, nv, wv, ldwv, work, lwork);
}

}  // namespace qvn
