// CLAHQR: eigenvalues (and optionally the Schur form and Schur vectors) of
// the active block ILO..IHI of a single-complex upper Hessenberg matrix, by
// the implicit single-shift QR iteration with the Wilkinson shift, two
// exceptional shifts and the conservative small-subdiagonal deflation test.
//
// Arguments: WANTT, WANTZ (logicals as 64-bit integers), N, ILO, IHI, H,
// LDH, W, ILOZ, IHIZ, Z, LDZ, INFO, all by address. The block ILO..IHI is
// treated as isolated; rows ILOZ..IHIZ of Z receive the transformations when
// WANTZ. Nothing is checked.
//
// INFO: 0, or I > 0 when the eigenvalue at row I failed to converge within
// 30*max(10, IHI-ILO+1) + 1 iterations; W(I+1..IHI) are then final and H is
// left as the last iteration left it.
#include <algorithm>
#include <cstdint>

#include "blas1/level1_entry.h"
#include "lapack/eigen/nonsymmetric/hqr_private.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"

namespace qvn {

namespace {

void scal(int64_t n, hqr::cx a, float* x, int64_t inc) {
  if (n <= 0) return;
  const float s[2] = {a.r, a.i};
  CSCAL(&n, s, x, &inc);
}

hqr::cx csqrt1(hqr::cx a) {
  const float in[2] = {a.r, a.i};
  float out[2];
  csqrt_single(out, in);
  return hqr::cx{out[0], out[1]};
}

hqr::cx cladiv(hqr::cx x, hqr::cx y) {
  const float xs[2] = {x.r, x.i}, ys[2] = {y.r, y.i};
  float q[2];
  CLADIV(q, xs, ys);
  return hqr::cx{q[0], q[1]};
}

}  // namespace

void CLAHQR(const int64_t* wantt_, const int64_t* wantz_, const int64_t* n_, const int64_t* ilo_,
            const int64_t* ihi_, float* h, const int64_t* ldh_, float* w, const int64_t* iloz_,
            const int64_t* ihiz_, float* z, const int64_t* ldz_, int64_t* info) {
  // Declared here, not for the whole file: the folder's files are compiled
  // together in batches, and the later ones have helpers of these names.
  using hqr::at;
  using hqr::cabs1;
  using hqr::conj;
  using hqr::cx;
  using hqr::fmax2;
  using hqr::fmin2;
  using hqr::ld;
  using hqr::modulus;
  using hqr::st;
  const bool wantt = *wantt_ != 0, wantz = *wantz_ != 0;
  const int64_t n = *n_, ilo = *ilo_, ihi = *ihi_, ldh = *ldh_, iloz = *iloz_, ihiz = *ihiz_,
                ldz = *ldz_;
  *info = 0;
  if (n == 0) return;
  if (ilo == ihi) {
    st(w + 2 * (ilo - 1), ld(at(h, ldh, ilo, ilo)));
    return;
  }
  if (ilo > ihi) return;
  auto H = [&](int64_t i, int64_t j) { return at(h, ldh, i, j); };
  auto Z = [&](int64_t i, int64_t j) { return at(z, ldz, i, j); };
  const cx zero{0.0f, 0.0f};

  // Leftovers of an earlier bulge chase below the subdiagonal.
  for (int64_t j = ilo; j <= ihi - 3; ++j) {
    st(H(j + 2, j), zero);
    st(H(j + 3, j), zero);
  }
  if (ilo <= ihi - 2) st(H(ihi, ihi - 2), zero);

  const int64_t jlo = wantt ? 1 : ilo, jhi = wantt ? n : ihi;

  // A real subdiagonal lets the sweep use real second reflector components.
  for (int64_t i = ilo + 1; i <= ihi; ++i) {
    const cx hi = ld(H(i, i - 1));
    if (hi.i != 0.0f) {  // a NaN also takes this road
      cx sc = hi / cabs1(hi);
      sc = conj(sc) / modulus(sc);
      st(H(i, i - 1), cx{modulus(hi), 0.0f});
      scal(jhi - i + 1, sc, H(i, i), ldh);
      scal(std::min(jhi, i + 1) - jlo + 1, conj(sc), H(jlo, i), 1);
      if (wantz) scal(ihiz - iloz + 1, conj(sc), Z(iloz, i), 1);
    }
  }

  const int64_t nh = ihi - ilo + 1, nz = ihiz - iloz + 1;
  float safmin = SLAMCH("S"), safmax = 1.0f / safmin;
  SLABAD(&safmin, &safmax);
  const float ulp = SLAMCH("P");
  const float smlnum = safmin * (static_cast<float>(nh) / ulp);

  int64_t i1 = 1, i2 = n;
  const int64_t itmax = 30 * std::max<int64_t>(10, nh);

  int64_t i = ihi;
  while (i >= ilo) {
    int64_t l = ilo;
    bool converged = false;
    for (int64_t its = 0; its <= itmax; ++its) {
      // Look for a single small subdiagonal element.
      int64_t k;
      for (k = i; k > l; --k) {
        if (cabs1(ld(H(k, k - 1))) <= smlnum) break;
        float tst = cabs1(ld(H(k - 1, k - 1))) + cabs1(ld(H(k, k)));
        if (tst == 0.0f) {
          if (k - 2 >= ilo) tst += std::fabs(H(k - 1, k - 2)[0]);
          if (k + 1 <= ihi) tst += std::fabs(H(k + 1, k)[0]);
        }
        if (std::fabs(H(k, k - 1)[0]) <= ulp * tst) {
          const float hkk1 = cabs1(ld(H(k, k - 1))), hk1k = cabs1(ld(H(k - 1, k)));
          const float ab = fmax2(hkk1, hk1k), ba = fmin2(hkk1, hk1k);
          const float hkk = cabs1(ld(H(k, k)));
          const float hd = cabs1(ld(H(k - 1, k - 1)) - ld(H(k, k)));
          const float aa = fmax2(hkk, hd), bb = fmin2(hkk, hd);
          const float s = ab + aa;
          if (ba * (ab / s) <= fmax2(smlnum, ulp * (bb * (aa / s)))) break;
        }
      }
      l = k;
      if (l > ilo) st(H(l, l - 1), zero);
      if (l >= i) {
        converged = true;
        break;
      }
      if (!wantt) {
        i1 = l;
        i2 = i;
      }

      // The shift.
      cx t;
      if (its == 10) {
        t = ld(H(l, l));
        t.r += 0.75f * std::fabs(H(l + 1, l)[0]);
      } else if (its == 20) {
        t = ld(H(i, i));
        t.r += 0.75f * std::fabs(H(i, i - 1)[0]);
      } else {
        t = ld(H(i, i));
        const cx u = csqrt1(ld(H(i - 1, i))) * csqrt1(ld(H(i, i - 1)));
        float s = cabs1(u);
        if (s != 0.0f) {
          const cx x = 0.5f * (ld(H(i - 1, i - 1)) - t);
          const float sx = cabs1(x);
          s = fmax2(s, sx);
          const cx xs = x / s, us = u / s;
          cx y = s * csqrt1(xs * xs + us * us);
          if (sx > 0.0f) {
            const cx xn = x / sx;
            if (xn.r * y.r + xn.i * y.i < 0.0f) y = -y;
          }
          t = t - u * cladiv(u, x + y);
        }
      }

      // Two consecutive small subdiagonal elements.
      int64_t m;
      cx h11s{};
      float h21 = 0.0f;
      for (m = i - 1; m > l; --m) {
        const cx h11 = ld(H(m, m)), h22 = ld(H(m + 1, m + 1));
        h11s = h11 - t;
        h21 = H(m + 1, m)[0];
        const float s = cabs1(h11s) + std::fabs(h21);
        h11s = h11s / s;
        h21 = h21 / s;
        const float h10 = H(m, m - 1)[0];
        if (std::fabs(h10) * std::fabs(h21) <= ulp * (cabs1(h11s) * (cabs1(h11) + cabs1(h22))))
          break;
      }
      if (m == l) {
        h11s = ld(H(l, l)) - t;
        h21 = H(l + 1, l)[0];
        const float s = cabs1(h11s) + std::fabs(h21);
        h11s = h11s / s;
        h21 = h21 / s;
      }
      float v[4] = {h11s.r, h11s.i, h21, 0.0f};

      // Single-shift QR step.
      for (k = m; k <= i - 1; ++k) {
        if (k > m) {
          const int64_t two = 2, one = 1;
          ccopy_dispatch(&two, H(k, k - 1), &one, v, &one);
        }
        float t1s[2];
        {
          const int64_t two = 2, one = 1;
          CLARFG(&two, v, v + 2, &one, t1s);
        }
        if (k > m) {
          st(H(k, k - 1), ld(v));
          st(H(k + 1, k - 1), zero);
        }
        const cx v2 = ld(v + 2), t1{t1s[0], t1s[1]};
        const float t2 = t1.r * v2.r - t1.i * v2.i;
        const cx ct1 = conj(t1), cv2 = conj(v2);

        for (int64_t j = k; j <= i2; ++j) {
          const cx a = ld(H(k, j)), b = ld(H(k + 1, j));
          const cx sum = ct1 * a + t2 * b;
          st(H(k, j), a - sum);
          st(H(k + 1, j), b - sum * v2);
        }
        const int64_t jend = std::min(k + 2, i);
        for (int64_t j = i1; j <= jend; ++j) {
          const cx a = ld(H(j, k)), b = ld(H(j, k + 1));
          const cx sum = t1 * a + t2 * b;
          st(H(j, k), a - sum);
          st(H(j, k + 1), b - sum * cv2);
        }
        if (wantz) {
          for (int64_t j = iloz; j <= ihiz; ++j) {
            const cx a = ld(Z(j, k)), b = ld(Z(j, k + 1));
            const cx sum = t1 * a + t2 * b;
            st(Z(j, k), a - sum);
            st(Z(j, k + 1), b - sum * cv2);
          }
        }
        if (k == m && m > l) {
          // The sweep started below L: the rotation's phase left H(M, M-1)
          // real only up to a unimodular factor, taken out here by a
          // diagonal similarity.
          cx temp = cx{1.0f, 0.0f} - t1;
          temp = temp / modulus(temp);
          st(H(m + 1, m), ld(H(m + 1, m)) * conj(temp));
          if (m + 2 <= i) st(H(m + 2, m + 1), ld(H(m + 2, m + 1)) * temp);
          for (int64_t j = m; j <= i; ++j) {
            if (j == m + 1) continue;
            if (i2 > j) scal(i2 - j, temp, H(j, j + 1), ldh);
            scal(j - i1, conj(temp), H(i1, j), 1);
            if (wantz) scal(nz, conj(temp), Z(iloz, j), 1);
          }
        }
      }

      // Keep H(I, I-1) real.
      const cx hii1 = ld(H(i, i - 1));
      if (hii1.i != 0.0f) {
        const float rtemp = modulus(hii1);
        st(H(i, i - 1), cx{rtemp, 0.0f});
        const cx temp = hii1 / rtemp;
        if (i2 > i) scal(i2 - i, conj(temp), H(i, i + 1), ldh);
        scal(i - i1, temp, H(i1, i), 1);
        if (wantz) scal(nz, temp, Z(iloz, i), 1);
      }
    }
    if (!converged) {
      *info = i;
      return;
    }
    st(w + 2 * (i - 1), ld(H(i, i)));
    i = l - 1;
  }
}

}  // namespace qvn
