// DLARFT, SLARFT: the K by K triangular factor T of the block reflector of
// order N made of K elementary reflectors, H = I - V*T*V^T, formed block by
// block with level-3 products. dlarft_panel, slarft_panel: the same factor
// by the column-by-column recurrence over the full reflectors, for the
// recursive QR panel.
//
// Arguments (by address): DIRECT ("F": H = H(1)*...*H(K), T upper; any other
// letter: H = H(K)*...*H(1), T lower), STOREV ("C": reflector i is column i
// of V, N by K; any other letter: row i of V, K by N), N, K (<= N), V, LDV,
// TAU (K scalars), T (out), LDT, then the two option lengths (not read).
// INFO: none; nothing is checked. N = 0 or K = 0 returns with T untouched.
//
// Reflector i has its unit at position p(i) = i (forward) or N-K+i
// (backward); the unit and the zeros on the other side of it are never
// read. Only the triangle named by DIRECT is written.
//
// The blocked form: per block of nb reflectors (nb from the tuning query),
// one GEMM gives the inner products of the earlier reflectors with the
// block over the positions past the block, level-2 steps add the rest and
// the block's own couplings, and one triangular multiply applies the
// factor of the earlier blocks.
#include "lapack/qr/qr_real.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
struct vview {  // reflector r (1-based) at position pos (1-based)
  const T* v;
  int64_t ldv;
  bool cols;
  const T* at(int64_t r, int64_t pos) const {
    return cols ? v + (pos - 1) + (r - 1) * ldv : v + (r - 1) + (pos - 1) * ldv;
  }
  // Stride between consecutive positions of one reflector, and between the
  // same position of consecutive reflectors.
  int64_t along() const { return cols ? 1 : ldv; }
  int64_t across() const { return cols ? ldv : 1; }
};

template <class T>
void larft_blocked(const char* name, const char* direct, const char* storev, const int64_t* n_,
                   const int64_t* k_, const T* v, const int64_t* ldv, const T* tau, T* t,
                   const int64_t* ldt) {
  using P = qr::real_prec<T>;
  const int64_t n = *n_, k = *k_, lt = *ldt;
  if (n == 0 || k == 0) return;
  const int64_t ispec = 1, m1 = -1;
  int64_t nb = ILAENV(&ispec, name, " ", n_, k_, &m1, &m1, 6, 1);
  if (nb < 1) nb = 1;  // a non-positive answer would make no progress
  const bool fwd = LSAME(direct, "F") != 0;
  const bool cols = LSAME(storev, "C") != 0;
  const vview<T> V{v, *ldv, cols};
  const char* tr_p = cols ? "Transpose" : "No transpose";  // products over positions
  const T one = 1, zero = 0;
  const int64_t ione = 1, along = V.along(), across = V.across();
  auto TT = [&](int64_t i, int64_t j) { return t + (i - 1) + (j - 1) * lt; };
  // W(P, i) := alpha*Vs(R, P)^T*Vs(R, i) + beta*W over the positions R
  // starting at pos, count len: the level-2 product of either storage.
  auto prod = [&](int64_t len, int64_t r0, int64_t nr, int64_t i, int64_t pos, const T* alpha,
                  const T* beta, T* y) {
    if (cols)
      P::gemv(tr_p, &len, &nr, alpha, V.at(r0, pos), ldv, V.at(i, pos), &along, beta, y, &ione);
    else
      P::gemv(tr_p, &nr, &len, alpha, V.at(r0, pos), ldv, V.at(i, pos), &along, beta, y, &ione);
  };
  if (fwd) {
    for (int64_t j0 = 0; j0 < k; j0 += nb) {
      const int64_t kb = nb < k - j0 ? nb : k - j0;
      const int64_t np = j0, last = j0 + kb;
      const int64_t nfar = n - last;
      if (np > 0) {
        if (cols)
          P::gemm("Transpose", "No transpose", &np, &kb, &nfar, &one, V.at(1, last + 1), ldv,
                  V.at(j0 + 1, last + 1), ldv, &zero, TT(1, j0 + 1), ldt);
        else
          P::gemm("No transpose", "Transpose", &np, &kb, &nfar, &one, V.at(1, last + 1), ldv,
                  V.at(j0 + 1, last + 1), ldv, &zero, TT(1, j0 + 1), ldt);
      }
      for (int64_t i = j0 + 1; i <= last; ++i) {
        const T mt = -tau[i - 1];
        if (np > 0) {
          const int64_t nn = last - i;
          if (nn > 0)
            prod(nn, 1, np, i, i + 1, &mt, &mt, TT(1, i));
          else
            P::scal(&np, &mt, TT(1, i), &ione);
          P::axpy(&np, &mt, V.at(1, i), &across, TT(1, i), &ione);
        }
        const int64_t nc = i - 1 - j0;
        if (nc > 0) {
          const int64_t own = n - i;
          if (own > 0)
            prod(own, j0 + 1, nc, i, i + 1, &mt, &zero, TT(j0 + 1, i));
          else
            for (int64_t r = 0; r < nc; ++r) *TT(j0 + 1 + r, i) = 0;
          P::axpy(&nc, &mt, V.at(j0 + 1, i), &across, TT(j0 + 1, i), &ione);
        }
      }
      if (np > 0)
        P::trmm("Left", "Upper", "No transpose", "Non-unit", &np, &kb, &one, t, ldt,
                TT(1, j0 + 1), ldt);
      for (int64_t i = j0 + 1; i <= last; ++i) {
        const int64_t nc = i - 1 - j0;
        if (!(tau[i - 1] == 0) && nc > 0) {
          if (np > 0)
            P::gemv("No transpose", &np, &nc, &one, TT(1, j0 + 1), ldt, TT(j0 + 1, i), &ione,
                    &one, TT(1, i), &ione);
          P::trmv("Upper", "No transpose", "Non-unit", &nc, TT(j0 + 1, j0 + 1), ldt,
                  TT(j0 + 1, i), &ione);
        }
        *TT(i, i) = tau[i - 1];
      }
    }
    return;
  }
  // Backward: blocks from the end, a short block (if any) last.
  for (int64_t g = k; g > 0; g -= nb) {
    const int64_t kb = nb < g ? nb : g;
    const int64_t first = g - kb + 1, np = k - g;
    const int64_t nfar = n - k + g - kb;  // positions 1 .. nfar
    if (np > 0) {
      if (cols)
        P::gemm("Transpose", "No transpose", &np, &kb, &nfar, &one, V.at(g + 1, 1), ldv,
                V.at(first, 1), ldv, &zero, TT(g + 1, first), ldt);
      else
        P::gemm("No transpose", "Transpose", &np, &kb, &nfar, &one, V.at(g + 1, 1), ldv,
                V.at(first, 1), ldv, &zero, TT(g + 1, first), ldt);
    }
    for (int64_t i = g; i >= first; --i) {
      const T mt = -tau[i - 1];
      const int64_t p = n - k + i;
      if (np > 0) {
        const int64_t nn = p - 1 - nfar;
        if (nn > 0)
          prod(nn, g + 1, np, i, nfar + 1, &mt, &mt, TT(g + 1, i));
        else
          P::scal(&np, &mt, TT(g + 1, i), &ione);
        P::axpy(&np, &mt, V.at(g + 1, p), &across, TT(g + 1, i), &ione);
      }
      const int64_t nc = g - i;
      if (nc > 0) {
        const int64_t own = p - 1;
        if (own > 0)
          prod(own, i + 1, nc, i, 1, &mt, &zero, TT(i + 1, i));
        else
          for (int64_t r = 0; r < nc; ++r) *TT(i + 1 + r, i) = 0;
        P::axpy(&nc, &mt, V.at(i + 1, p), &across, TT(i + 1, i), &ione);
      }
    }
    if (np > 0)
      P::trmm("Left", "Lower", "No transpose", "Non-unit", &np, &kb, &one, TT(g + 1, g + 1), ldt,
              TT(g + 1, first), ldt);
    for (int64_t i = g; i >= first; --i) {
      const int64_t nc = g - i;
      if (!(tau[i - 1] == 0) && nc > 0) {
        if (np > 0)
          P::gemv("No transpose", &np, &nc, &one, TT(g + 1, i + 1), ldt, TT(i + 1, i), &ione,
                  &one, TT(g + 1, i), &ione);
        P::trmv("Lower", "No transpose", "Non-unit", &nc, TT(i + 1, i + 1), ldt, TT(i + 1, i),
                &ione);
      }
      *TT(i, i) = tau[i - 1];
    }
  }
}

// The published recurrence over the full length of every reflector.
template <class T>
void larft_recurrence(const char* direct, const char* storev, const int64_t* n_, const int64_t* k_,
                      const T* v, const int64_t* ldv, const T* tau, T* t, const int64_t* ldt) {
  using P = qr::real_prec<T>;
  const int64_t n = *n_, k = *k_, lt = *ldt, lv = *ldv;
  if (n == 0) return;
  const bool cols = LSAME(storev, "C") != 0;
  T* vm = const_cast<T*>(v);  // the unit slot is set to 1 and restored
  auto VV = [&](int64_t i, int64_t j) { return vm + (i - 1) + (j - 1) * lv; };
  auto TT = [&](int64_t i, int64_t j) { return t + (i - 1) + (j - 1) * lt; };
  const T zero = 0;
  const int64_t ione = 1;
  if (LSAME(direct, "F")) {
    for (int64_t i = 1; i <= k; ++i) {
      if (tau[i - 1] == 0) {
        for (int64_t r = 1; r <= i; ++r) *TT(r, i) = 0;
        continue;
      }
      const T mt = -tau[i - 1];
      const T keep = *VV(i, i);
      *VV(i, i) = 1;
      const int64_t im1 = i - 1, len = n - i + 1;
      if (cols)
        P::gemv("Transpose", &len, &im1, &mt, VV(i, 1), ldv, VV(i, i), &ione, &zero, TT(1, i),
                &ione);
      else
        P::gemv("No transpose", &im1, &len, &mt, VV(1, i), ldv, VV(i, i), ldv, &zero, TT(1, i),
                &ione);
      *VV(i, i) = keep;
      P::trmv("Upper", "No transpose", "Non-unit", &im1, t, ldt, TT(1, i), &ione);
      *TT(i, i) = tau[i - 1];
    }
    return;
  }
  for (int64_t i = k; i >= 1; --i) {
    if (tau[i - 1] == 0) {
      for (int64_t r = i; r <= k; ++r) *TT(r, i) = 0;
      continue;
    }
    if (i < k) {
      const T mt = -tau[i - 1];
      const int64_t p = n - k + i, rest = k - i;
      T* unit = cols ? VV(p, i) : VV(i, p);
      const T keep = *unit;
      *unit = 1;
      if (cols)
        P::gemv("Transpose", &p, &rest, &mt, VV(1, i + 1), ldv, VV(1, i), &ione, &zero,
                TT(i + 1, i), &ione);
      else
        P::gemv("No transpose", &rest, &p, &mt, VV(i + 1, 1), ldv, VV(i, 1), ldv, &zero,
                TT(i + 1, i), &ione);
      *unit = keep;
      P::trmv("Lower", "No transpose", "Non-unit", &rest, TT(i + 1, i + 1), ldt, TT(i + 1, i),
              &ione);
    }
    *TT(i, i) = tau[i - 1];
  }
}

}  // namespace

void DLARFT(const char* direct, const char* storev, const int64_t* n, const int64_t* k,
            const double* v, const int64_t* ldv, const double* tau, double* t, const int64_t* ldt,
            int64_t, int64_t) {
  larft_blocked("DLARFT", direct, storev, n, k, v, ldv, tau, t, ldt);
}
void SLARFT(const char* direct, const char* storev, const int64_t* n, const int64_t* k,
            const float* v, const int64_t* ldv, const float* tau, float* t, const int64_t* ldt,
            int64_t, int64_t) {
  larft_blocked("SLARFT", direct, storev, n, k, v, ldv, tau, t, ldt);
}
void dlarft_panel(const char* direct, const char* storev, const int64_t* n, const int64_t* k,
                  const double* v, const int64_t* ldv, const double* tau, double* t,
                  const int64_t* ldt, int64_t, int64_t) {
  larft_recurrence(direct, storev, n, k, v, ldv, tau, t, ldt);
}
void slarft_panel(const char* direct, const char* storev, const int64_t* n, const int64_t* k,
                  const float* v, const int64_t* ldv, const float* tau, float* t,
                  const int64_t* ldt, int64_t, int64_t) {
  larft_recurrence(direct, storev, n, k, v, ldv, tau, t, ldt);
}

}  // namespace qvn
