// CLAQR5: one multishift QR sweep over the active block H(KTOP:KBOT,
// KTOP:KBOT) of a complex upper Hessenberg matrix. A tightly packed chain of
// 3 by 3 bulges, each carrying two shifts, is introduced at the top, chased
// down the diagonal a few columns per outer step and off the bottom; a
// 2 by 2 bulge takes the last pair where a 3 by 3 one no longer fits.
// During the chase negligible subdiagonal entries are set to zero and a
// collapsed bulge is refreshed from its shifts.
//
// Arguments (by address): WANTT (update the whole of H for the Schur form),
// WANTZ (update rows ILOZ..IHIZ of Z), KACC22 (0: no accumulation; 1: the
// reflectors of an outer step are gathered in U and applied to the rest of
// H and Z by matrix products; 2: as 1, using the 2 by 2 block structure of U
// where it holds; anything else acts as 0), N, KTOP, KBOT, NSHFTS and the
// shifts S (an odd last shift is ignored), H with LDH, ILOZ, IHIZ, Z with
// LDZ, and the workspaces V (3 by NSHFTS/2), U (KDU by KDU, KDU =
// 3*NSHFTS - 3), WV (NV by KDU) and WH (KDU by NH).
// INFO: none; nothing is checked.
//
// The right-hand multiplications by each bulge's reflector (of H, U and Z)
// run in the per-CPU reflector kernels; the left-hand ones, the deflation
// check and the fill-in of a bulge's last row are done here.
#include <algorithm>

#include "blas3/c/cgemm.h"
#include "lapack/eigen/kernels/laqr5_refl.h"
#include "lapack/eigen/nonsymmetric/laqr5_cx.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"

namespace qvn {

namespace {

const float k_zero[2] = {0.0f, 0.0f};
const float k_one[2] = {1.0f, 0.0f};
const int64_t k_inc1 = 1;

// Column-major 1-based addressing of a complex matrix.
struct mat {
  float* p;
  int64_t ld;
  float* at(int64_t i, int64_t j) const { return p + 2 * ((i - 1) + (j - 1) * ld); }
  laqr::cx operator()(int64_t i, int64_t j) const { return laqr::get(at(i, j)); }
  void set(int64_t i, int64_t j, laqr::cx a) const { laqr::put(at(i, j), a); }
};

// Products of the far-from-diagonal update in the 2 by 2 block structure of
// U, for one block of JLEN columns of H (horizontal) or JLEN rows of H or Z
// (vertical).
void block22_horizontal(const mat& H, const mat& U, const mat& WH, int64_t incol, int64_t jcol,
                        int64_t jlen, int64_t kdu, int64_t ns) {
  const int64_t i2 = (kdu + 1) / 2, i4 = kdu, j2 = i4 - i2, j4 = kdu;
  const int64_t kzs = (j4 - j2) - (ns + 1), knz = ns + 1;
  const int64_t ldh = H.ld, ldu = U.ld, ldwh = WH.ld;
  const int64_t i4mi2 = i4 - i2, j4mj2 = j4 - j2;
  clacpy_entry("ALL", &knz, &jlen, H.at(incol + 1 + j2, jcol), &ldh, WH.at(kzs + 1, 1), &ldwh, 3);
  claset_entry("ALL", &kzs, &jlen, k_zero, k_zero, WH.p, &ldwh, 3);
  ctrmm_entry("L", "U", "C", "N", &knz, &jlen, k_one, U.at(j2 + 1, 1 + kzs), &ldu,
              WH.at(kzs + 1, 1), &ldwh);
  CGEMM("C", "N", &i2, &jlen, &j2, k_one, U.p, &ldu, H.at(incol + 1, jcol), &ldh, k_one, WH.p,
        &ldwh);
  clacpy_entry("ALL", &j2, &jlen, H.at(incol + 1, jcol), &ldh, WH.at(i2 + 1, 1), &ldwh, 3);
  ctrmm_entry("L", "L", "C", "N", &j2, &jlen, k_one, U.at(1, i2 + 1), &ldu, WH.at(i2 + 1, 1),
              &ldwh);
  CGEMM("C", "N", &i4mi2, &jlen, &j4mj2, k_one, U.at(j2 + 1, i2 + 1), &ldu,
        H.at(incol + 1 + j2, jcol), &ldh, k_one, WH.at(i2 + 1, 1), &ldwh);
  clacpy_entry("ALL", &kdu, &jlen, WH.p, &ldwh, H.at(incol + 1, jcol), &ldh, 3);
}

// A(JROW.., INCOL+1..INCOL+KDU) := A(...)*U for JLEN rows of A (H or Z).
void block22_vertical(const mat& A, const mat& U, const mat& WV, int64_t incol, int64_t jrow,
                      int64_t jlen, int64_t kdu, int64_t ns) {
  const int64_t i2 = (kdu + 1) / 2, i4 = kdu, j2 = i4 - i2, j4 = kdu;
  const int64_t kzs = (j4 - j2) - (ns + 1), knz = ns + 1;
  const int64_t lda = A.ld, ldu = U.ld, ldwv = WV.ld;
  const int64_t i4mi2 = i4 - i2, j4mj2 = j4 - j2;
  clacpy_entry("ALL", &jlen, &knz, A.at(jrow, incol + 1 + j2), &lda, WV.at(1, 1 + kzs), &ldwv, 3);
  claset_entry("ALL", &jlen, &kzs, k_zero, k_zero, WV.p, &ldwv, 3);
  ctrmm_entry("R", "U", "N", "N", &jlen, &knz, k_one, U.at(j2 + 1, 1 + kzs), &ldu,
              WV.at(1, 1 + kzs), &ldwv);
  CGEMM("N", "N", &jlen, &i2, &j2, k_one, A.at(jrow, incol + 1), &lda, U.p, &ldu, k_one, WV.p,
        &ldwv);
  clacpy_entry("ALL", &jlen, &j2, A.at(jrow, incol + 1), &lda, WV.at(1, 1 + i2), &ldwv, 3);
  ctrmm_entry("R", "L", "N", "N", &jlen, &i4mi2, k_one, U.at(1, i2 + 1), &ldu, WV.at(1, 1 + i2),
              &ldwv);
  CGEMM("N", "N", &jlen, &i4mi2, &j4mj2, k_one, A.at(jrow, incol + 1 + j2), &lda,
        U.at(j2 + 1, i2 + 1), &ldu, k_one, WV.at(1, 1 + i2), &ldwv);
  clacpy_entry("ALL", &jlen, &kdu, WV.p, &ldwv, A.at(jrow, incol + 1), &lda, 3);
}

// Number of passes of a loop from first to last in steps of block.
int64_t passes(int64_t first, int64_t last, int64_t block) {
  const int64_t c = (block + last - first) / block;
  return c > 0 ? c : 0;
}

}  // namespace

void CLAQR5(const int64_t* wantt, const int64_t* wantz, const int64_t* kacc22, const int64_t* n,
            const int64_t* ktop, const int64_t* kbot, const int64_t* nshfts, float* s, float* h,
            const int64_t* ldh, const int64_t* iloz, const int64_t* ihiz, float* z,
            const int64_t* ldz, float* v, const int64_t* ldv, float* u, const int64_t* ldu,
            const int64_t* nv, float* wv, const int64_t* ldwv, const int64_t* nh, float* wh,
            const int64_t* ldwh) {
  using namespace laqr;
  const int64_t N = *n, KTOP = *ktop, KBOT = *kbot;
  if (*nshfts < 2 || KTOP >= KBOT) return;
  const bool WANTT = *wantt != 0, WANTZ = *wantz != 0;
  const int64_t ILOZ = *iloz, IHIZ = *ihiz, NV = *nv, NH = *nh;
  const mat H{h, *ldh}, Z{z, *ldz}, V{v, *ldv}, U{u, *ldu}, WV{wv, *ldwv}, WH{wh, *ldwh};
  auto S = [&](int64_t i) { return s + 2 * (i - 1); };

  const int64_t NS = *nshfts - *nshfts % 2;
  const int64_t NBMPS = NS / 2;
  const int64_t KDU = 6 * NBMPS - 3;
  float safmin = SLAMCH("SAFE MINIMUM");
  float safmax = 1.0f / safmin;
  SLABAD(&safmin, &safmax);
  const float ulp = SLAMCH("PRECISION");
  const float smlnum = safmin * (static_cast<float>(N) / ulp);
  const bool ACCUM = *kacc22 == 1 || *kacc22 == 2;
  const bool BLK22 = *kacc22 == 2 && NS > 2;

  if (KTOP + 2 <= KBOT) H.set(KTOP + 2, KTOP, {0, 0});

  const int64_t chase = 3 * NBMPS - 2;
  const int64_t first_incol = 3 * (1 - NBMPS) + KTOP - 1;
  const int64_t outer = passes(first_incol, KBOT - 2, chase);
  for (int64_t step = 0; step < outer; ++step) {
    const int64_t INCOL = first_incol + step * chase;
    const int64_t NDCOL = INCOL + KDU;
    if (ACCUM) {
      const int64_t kdu = KDU, ld = U.ld;
      claset_entry("ALL", &kdu, &kdu, k_zero, k_one, u, &ld, 3);
    }

    const int64_t krlast = std::min(INCOL + 3 * NBMPS - 3, KBOT - 2);
    for (int64_t KRCOL = INCOL; KRCOL <= krlast; ++KRCOL) {
      // a. The bulges active in this column.
      const int64_t MTOP = std::max<int64_t>(1, (KTOP - KRCOL + 1) / 3 + 1);
      const int64_t MBOT = std::min(NBMPS, (KBOT - KRCOL) / 3);
      const int64_t M22 = MBOT + 1;
      const bool BMP22 = MBOT < NBMPS && KRCOL + 3 * (M22 - 1) == KBOT - 2;

      // b. Reflectors of the 3 by 3 bulges.
      for (int64_t M = MTOP; M <= MBOT; ++M) {
        const int64_t K = KRCOL + 3 * (M - 1);
        const int64_t three = 3;
        if (K == KTOP - 1) {
          CLAQR1(&three, H.at(KTOP, KTOP), &H.ld, S(2 * M - 1), S(2 * M), V.at(1, M));
          float alpha[2] = {V.at(1, M)[0], V.at(1, M)[1]};
          CLARFG(&three, alpha, V.at(2, M), &k_inc1, V.at(1, M));
          continue;
        }
        const cx hk1 = H(K + 1, K), hk2 = H(K + 2, K), hk3 = H(K + 3, K);
        float beta[2] = {hk1.r, hk1.i};
        put(V.at(2, M), hk2);
        put(V.at(3, M), hk3);
        CLARFG(&three, beta, V.at(2, M), &k_inc1, V.at(1, M));
        bool keep_old = true;
        cx refsum{0, 0};
        float vt[6];
        if (!nonzero(hk3) && !nonzero(H(K + 3, K + 1)) && nonzero(H(K + 3, K + 2))) {
          // A collapsed bulge: try the reflector the shifts alone give.
          CLAQR1(&three, H.at(K + 1, K + 1), &H.ld, S(2 * M - 1), S(2 * M), vt);
          float alpha[2] = {vt[0], vt[1]};
          CLARFG(&three, alpha, vt + 2, &k_inc1, vt);
          const cx t1 = get(vt), t2 = get(vt + 2), t3 = get(vt + 4);
          refsum = conj(t1) * (hk1 + conj(t2) * hk2);
          const float fill = cabs1(hk2 - refsum * t2) + cabs1(refsum * t3);
          const float near = ulp * ((cabs1(H(K, K)) + cabs1(H(K + 1, K + 1))) +
                                     cabs1(H(K + 2, K + 2)));
          keep_old = fill > near;
        }
        if (keep_old) {
          H.set(K + 1, K, {beta[0], beta[1]});
        } else {
          H.set(K + 1, K, hk1 - refsum);
          for (int q = 0; q < 6; ++q) V.at(1, M)[q] = vt[q];
        }
        H.set(K + 2, K, {0, 0});
        H.set(K + 3, K, {0, 0});
      }

      // c. Reflector of the 2 by 2 bulge.
      if (BMP22) {
        const int64_t K = KRCOL + 3 * (M22 - 1), two = 2;
        if (K == KTOP - 1) {
          CLAQR1(&two, H.at(K + 1, K + 1), &H.ld, S(2 * M22 - 1), S(2 * M22), V.at(1, M22));
          float beta[2] = {V.at(1, M22)[0], V.at(1, M22)[1]};
          CLARFG(&two, beta, V.at(2, M22), &k_inc1, V.at(1, M22));
        } else {
          float beta[2] = {H.at(K + 1, K)[0], H.at(K + 1, K)[1]};
          put(V.at(2, M22), H(K + 2, K));
          CLARFG(&two, beta, V.at(2, M22), &k_inc1, V.at(1, M22));
          H.set(K + 1, K, {beta[0], beta[1]});
          H.set(K + 2, K, {0, 0});
        }
      }

      // d. Multiplication from the left.
      const int64_t JBOT = ACCUM ? std::min(NDCOL, KBOT) : WANTT ? N : KBOT;
      for (int64_t J = std::max(KTOP, KRCOL); J <= JBOT; ++J) {
        const int64_t mend = std::min(MBOT, (J - KRCOL + 2) / 3);
        for (int64_t M = MTOP; M <= mend; ++M) {
          const int64_t K = KRCOL + 3 * (M - 1);
          const cx v1 = V(1, M), v2 = V(2, M), v3 = V(3, M);
          const cx rs =
              conj(v1) * ((H(K + 1, J) + conj(v2) * H(K + 2, J)) + conj(v3) * H(K + 3, J));
          H.set(K + 1, J, H(K + 1, J) - rs);
          H.set(K + 2, J, H(K + 2, J) - rs * v2);
          H.set(K + 3, J, H(K + 3, J) - rs * v3);
        }
      }
      if (BMP22) {
        const int64_t K = KRCOL + 3 * (M22 - 1);
        const cx v1 = V(1, M22), v2 = V(2, M22);
        for (int64_t J = std::max(K + 1, KTOP); J <= JBOT; ++J) {
          const cx rs = conj(v1) * (H(K + 1, J) + conj(v2) * H(K + 2, J));
          H.set(K + 1, J, H(K + 1, J) - rs);
          H.set(K + 2, J, H(K + 2, J) - rs * v2);
        }
      }

      // e. Multiplication from the right, in the reflector kernels.
      const int64_t JTOP = ACCUM ? std::max(KTOP, INCOL) : WANTT ? 1 : KTOP;
      const int64_t J0 = std::max<int64_t>(1, KTOP - INCOL);
      for (int64_t M = MTOP; M <= MBOT; ++M) {
        if (!nonzero(V(1, M))) continue;
        const int64_t K = KRCOL + 3 * (M - 1);
        const int64_t len = std::min(KBOT, K + 3) - JTOP + 1;
        crefl3_apply_dispatch(&len, H.at(JTOP, K + 1), &k_inc1, H.at(JTOP, K + 2), &k_inc1,
                              H.at(JTOP, K + 3), &k_inc1, V.at(1, M), V.at(2, M), V.at(3, M));
        if (ACCUM) {
          const int64_t KMS = K - INCOL, ulen = KDU - J0 + 1;
          crefl3_apply_dispatch(&ulen, U.at(J0, KMS + 1), &k_inc1, U.at(J0, KMS + 2), &k_inc1,
                                U.at(J0, KMS + 3), &k_inc1, V.at(1, M), V.at(2, M), V.at(3, M));
        } else if (WANTZ) {
          const int64_t zlen = IHIZ - ILOZ + 1;
          crefl3_apply_dispatch(&zlen, Z.at(ILOZ, K + 1), &k_inc1, Z.at(ILOZ, K + 2), &k_inc1,
                                Z.at(ILOZ, K + 3), &k_inc1, V.at(1, M), V.at(2, M), V.at(3, M));
        }
      }
      if (BMP22 && nonzero(V(1, M22))) {
        const int64_t K = KRCOL + 3 * (M22 - 1);
        const int64_t len = std::min(KBOT, K + 3) - JTOP + 1;
        crefl2_apply_dispatch(&len, H.at(JTOP, K + 1), &k_inc1, H.at(JTOP, K + 2), &k_inc1,
                              V.at(1, M22), V.at(2, M22));
        if (ACCUM) {
          const int64_t KMS = K - INCOL, ulen = KDU - J0 + 1;
          crefl2_apply_dispatch(&ulen, U.at(J0, KMS + 1), &k_inc1, U.at(J0, KMS + 2), &k_inc1,
                                V.at(1, M22), V.at(2, M22));
        } else if (WANTZ) {
          const int64_t zlen = IHIZ - ILOZ + 1;
          crefl2_apply_dispatch(&zlen, Z.at(ILOZ, K + 1), &k_inc1, Z.at(ILOZ, K + 2), &k_inc1,
                                V.at(1, M22), V.at(2, M22));
        }
      }

      // f. Vigilant deflation check.
      int64_t mstart = MTOP;
      if (KRCOL + 3 * (MTOP - 1) < KTOP) ++mstart;
      int64_t mlast = MBOT;
      if (BMP22) ++mlast;
      if (KRCOL == KBOT - 2) ++mlast;
      for (int64_t M = mstart; M <= mlast; ++M) {
        const int64_t K = std::min(KBOT - 1, KRCOL + 3 * (M - 1));
        if (!nonzero(H(K + 1, K))) continue;
        float tst1 = cabs1(H(K, K)) + cabs1(H(K + 1, K + 1));
        if (tst1 == 0.0f) {
          if (K >= KTOP + 1) tst1 += cabs1(H(K, K - 1));
          if (K >= KTOP + 2) tst1 += cabs1(H(K, K - 2));
          if (K >= KTOP + 3) tst1 += cabs1(H(K, K - 3));
          if (K <= KBOT - 2) tst1 += cabs1(H(K + 2, K + 1));
          if (K <= KBOT - 3) tst1 += cabs1(H(K + 3, K + 1));
          if (K <= KBOT - 4) tst1 += cabs1(H(K + 4, K + 1));
        }
        const float sub = cabs1(H(K + 1, K));
        if (!(sub <= std::max(smlnum, ulp * tst1))) continue;
        const float sup = cabs1(H(K, K + 1));
        const float h12 = std::max(sub, sup), h21 = std::min(sub, sup);
        const float a = cabs1(H(K + 1, K + 1)), b = cabs1(H(K, K) - H(K + 1, K + 1));
        const float h11 = std::max(a, b), h22 = std::min(a, b);
        const float scl = h12 + h11;
        const float tst2 = h22 * (h11 / scl);
        if (tst2 == 0.0f || h21 * (h12 / scl) <= std::max(smlnum, ulp * tst2))
          H.set(K + 1, K, {0, 0});
      }

      // g. Fill-in of the last row of each bulge.
      const int64_t mfill = std::min(NBMPS, (KBOT - KRCOL - 1) / 3);
      for (int64_t M = MTOP; M <= mfill; ++M) {
        const int64_t K = KRCOL + 3 * (M - 1);
        const cx v1 = V(1, M), v2 = V(2, M), v3 = V(3, M);
        const cx rs = (v1 * v3) * H(K + 4, K + 3);
        H.set(K + 4, K + 1, -rs);
        H.set(K + 4, K + 2, -(rs * conj(v2)));
        H.set(K + 4, K + 3, H(K + 4, K + 3) - rs * conj(v3));
      }
    }

    if (!ACCUM) continue;
    // The far-from-diagonal parts: the accumulated U applied by products.
    const int64_t jtop = WANTT ? 1 : KTOP, jbot = WANTT ? N : KBOT;
    const int64_t left_end = std::max(KTOP, INCOL) - 1;
    if (!BLK22 || INCOL < KTOP || NDCOL > KBOT || NS <= 2) {
      const int64_t K1 = std::max<int64_t>(1, KTOP - INCOL);
      const int64_t NU = (KDU - std::max<int64_t>(0, NDCOL - KBOT)) - K1 + 1;
      const int64_t ldh = H.ld, ldu = U.ld, ldz = Z.ld, ldwh = WH.ld, ldwv = WV.ld;
      const int64_t jcol0 = std::min(NDCOL, KBOT) + 1;
      for (int64_t p = 0, np = passes(jcol0, jbot, NH); p < np; ++p) {
        const int64_t jcol = jcol0 + p * NH, jlen = std::min(NH, jbot - jcol + 1);
        CGEMM("C", "N", &NU, &jlen, &NU, k_one, U.at(K1, K1), &ldu, H.at(INCOL + K1, jcol), &ldh,
              k_zero, wh, &ldwh);
        clacpy_entry("ALL", &NU, &jlen, wh, &ldwh, H.at(INCOL + K1, jcol), &ldh, 3);
      }
      for (int64_t p = 0, np = passes(jtop, left_end, NV); p < np; ++p) {
        const int64_t jrow = jtop + p * NV, jlen = std::min(NV, left_end + 1 - jrow);
        CGEMM("N", "N", &jlen, &NU, &NU, k_one, H.at(jrow, INCOL + K1), &ldh, U.at(K1, K1), &ldu,
              k_zero, wv, &ldwv);
        clacpy_entry("ALL", &jlen, &NU, wv, &ldwv, H.at(jrow, INCOL + K1), &ldh, 3);
      }
      if (WANTZ) {
        for (int64_t p = 0, np = passes(ILOZ, IHIZ, NV); p < np; ++p) {
          const int64_t jrow = ILOZ + p * NV, jlen = std::min(NV, IHIZ - jrow + 1);
          CGEMM("N", "N", &jlen, &NU, &NU, k_one, Z.at(jrow, INCOL + K1), &ldz, U.at(K1, K1),
                &ldu, k_zero, wv, &ldwv);
          clacpy_entry("ALL", &jlen, &NU, wv, &ldwv, Z.at(jrow, INCOL + K1), &ldz, 3);
        }
      }
    } else {
      const int64_t jcol0 = NDCOL + 1;
      for (int64_t p = 0, np = passes(jcol0, jbot, NH); p < np; ++p) {
        const int64_t jcol = jcol0 + p * NH;
        block22_horizontal(H, U, WH, INCOL, jcol, std::min(NH, jbot - jcol + 1), KDU, NS);
      }
      for (int64_t p = 0, np = passes(jtop, INCOL - 1, NV); p < np; ++p) {
        const int64_t jrow = jtop + p * NV;
        block22_vertical(H, U, WV, INCOL, jrow, std::min(NV, INCOL - jrow), KDU, NS);
      }
      if (WANTZ) {
        for (int64_t p = 0, np = passes(ILOZ, IHIZ, NV); p < np; ++p) {
          const int64_t jrow = ILOZ + p * NV;
          block22_vertical(Z, U, WV, INCOL, jrow, std::min(NV, IHIZ - jrow + 1), KDU, NS);
        }
      }
    }
  }
}

}  // namespace qvn
