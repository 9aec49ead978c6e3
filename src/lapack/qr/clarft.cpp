// CLARFT: the K by K triangular factor T of the single-complex block
// reflector H = I - V*T*V^H of order N made of K elementary reflectors,
// formed block by block with level-3 products.
//
// Arguments (by address): DIRECT ("F": H = H(1)*...*H(K), T upper; any other
// letter: backward, T lower), STOREV ("C": reflectors as columns of V, N by
// K; any other letter: as rows, K by N, H = I - V^H*T*V), N, K (<= N), V,
// LDV, TAU (K complex scalars), T (out), LDT, then the two option lengths
// (not read). Complex data are float pairs, real part first.
// INFO: none; nothing is checked. N = 0 or K = 0 returns with T untouched.
//
// Each reflector is copied with its unit element into a work vector of N
// elements from the memory manager, so each inner product over a range that
// holds the unit is one matrix-vector product. When no work vector can be
// had, T is formed by the column-by-column recurrence instead, which needs
// no memory: T must never be left stale, since the caller goes on to apply
// it.
#include "blas1/level1_entry.h"
#include "blas2/level2_complex.h"
#include "blas3/c/cgemm.h"
#include "blas3/c/ctrmm.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "runtime/core.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

struct cview {  // reflector r (1-based) at position pos (1-based), complex elements
  const float* v;
  int64_t ldv;
  bool cols;
  const float* at(int64_t r, int64_t pos) const {
    return v + 2 * (cols ? (pos - 1) + (r - 1) * ldv : (r - 1) + (pos - 1) * ldv);
  }
};

// -tau*x for complex tau, x.
inline void neg_mul(const float* tau, const float* x, bool conj_x, float* out) {
  const float xr = x[0], xi = conj_x ? -x[1] : x[1];
  out[0] = -(tau[0] * xr - tau[1] * xi);
  out[1] = -(tau[0] * xi + tau[1] * xr);
}

// The published recurrence, one reflector at a time, without a work vector.
void clarft_recurrence(bool fwd, bool cols, int64_t n, int64_t k, const float* v,
                       const int64_t* ldv, const float* tau, float* t, const int64_t* ldt) {
  const cview V{v, *ldv, cols};
  const int64_t lt = *ldt, ione = 1;
  const float one[2] = {1, 0};
  auto TT = [&](int64_t i, int64_t j) { return t + 2 * ((i - 1) + (j - 1) * lt); };
  for (int64_t s = 0; s < k; ++s) {
    const int64_t i = fwd ? s + 1 : k - s;
    const float* ti = tau + 2 * (i - 1);
    const bool zero_tau = ti[0] == 0.0f && ti[1] == 0.0f;
    const int64_t r0 = fwd ? 1 : i + 1, nr = fwd ? i - 1 : k - i;
    const int64_t p = fwd ? i : n - k + i;
    if (zero_tau) {
      for (int64_t r = fwd ? 1 : i; r <= (fwd ? i : k); ++r) TT(r, i)[0] = TT(r, i)[1] = 0;
      continue;
    }
    if (nr > 0) {
      const float mt[2] = {-ti[0], -ti[1]};
      // The unit of reflector i against the other reflectors' elements at p.
      for (int64_t r = 0; r < nr; ++r) neg_mul(ti, V.at(r0 + r, p), cols, TT(r0 + r, i));
      // The stored elements: after p (forward) or before p (backward).
      const int64_t pos = fwd ? p + 1 : 1, len = fwd ? n - p : p - 1;
      if (cols)
        cgemv_dispatch("Conjugate transpose", &len, &nr, mt, V.at(r0, pos), ldv, V.at(i, pos),
                       &ione, one, TT(r0, i), &ione);
      else
        CGEMM("No transpose", "Conjugate transpose", &nr, &ione, &len, mt, V.at(r0, pos), ldv,
              V.at(i, pos), ldv, one, TT(r0, i), ldt);
      ctrmv_dispatch(fwd ? "Upper" : "Lower", "No transpose", "Non-unit", &nr, TT(r0, r0), ldt,
                     TT(r0, i), &ione, 1, 1, 1);
    }
    TT(i, i)[0] = ti[0];
    TT(i, i)[1] = ti[1];
  }
}

}  // namespace

void CLARFT(const char* direct, const char* storev, const int64_t* n_, const int64_t* k_,
            const float* v, const int64_t* ldv, const float* tau, float* t, const int64_t* ldt,
            int64_t, int64_t) {
  const int64_t n = *n_, k = *k_, lt = *ldt;
  if (n == 0 || k == 0) return;
  const bool fwd = LSAME(direct, "F") != 0;
  const bool cols = LSAME(storev, "C") != 0;
  float* u = static_cast<float*>(mem_buffer_alloc(static_cast<uint64_t>(n) * 8, 128));
  if (!u) {
    clarft_recurrence(fwd, cols, n, k, v, ldv, tau, t, ldt);
    return;
  }
  const int64_t ispec = 1, m1 = -1;
  int64_t nb = ILAENV(&ispec, "CLARFT", " ", n_, k_, &m1, &m1, 6, 1);
  if (nb < 1) nb = 1;
  const cview V{v, *ldv, cols};
  const float one[2] = {1, 0}, zero[2] = {0, 0};
  const int64_t ione = 1;
  auto TT = [&](int64_t i, int64_t j) { return t + 2 * ((i - 1) + (j - 1) * lt); };
  // u(pos..) := reflector i from position pos, count len (conjugated when
  // stored as rows, so that both storages multiply u unchanged).
  auto load_u = [&](int64_t i, int64_t pos, int64_t len, float* dst) {
    if (len <= 0) return;
    if (cols) {
      ccopy_dispatch(&len, V.at(i, pos), &ione, dst, &ione);
    } else {
      for (int64_t r = 0; r < len; ++r) {
        const float* e = V.at(i, pos + r);
        dst[2 * r] = e[0];
        dst[2 * r + 1] = -e[1];
      }
    }
  };
  // y := alpha*Vs(R, refl r0..)^H*u + beta*y over positions R = pos..pos+len-1.
  auto prod = [&](int64_t len, int64_t r0, int64_t nr, int64_t pos, const float* uu,
                  const float* alpha, const float* beta, float* y) {
    if (len <= 0 || nr <= 0) return;
    if (cols)
      cgemv_dispatch("Conjugate transpose", &len, &nr, alpha, V.at(r0, pos), ldv, uu, &ione, beta,
                     y, &ione);
    else
      cgemv_dispatch("No transpose", &nr, &len, alpha, V.at(r0, pos), ldv, uu, &ione, beta, y,
                     &ione);
  };
  const char* ga = cols ? "Conjugate transpose" : "No transpose";
  const char* gb = cols ? "No transpose" : "Conjugate transpose";
  if (fwd) {
    u[0] = 1;
    u[1] = 0;
    for (int64_t j0 = 0; j0 < k; j0 += nb) {
      const int64_t kb = nb < k - j0 ? nb : k - j0;
      const int64_t np = j0, last = j0 + kb, nfar = n - last;
      if (np > 0)
        CGEMM(ga, gb, &np, &kb, &nfar, one, V.at(1, last + 1), ldv, V.at(j0 + 1, last + 1), ldv,
              zero, TT(1, j0 + 1), ldt);
      for (int64_t i = j0 + 1; i <= last; ++i) {
        const float mt[2] = {-tau[2 * (i - 1)], -tau[2 * (i - 1) + 1]};
        load_u(i, i + 1, n - i, u + 2);  // u(k) holds position i + k - 1
        prod(last - i + 1, 1, np, i, u, mt, mt, TT(1, i));
        prod(n - i + 1, j0 + 1, i - 1 - j0, i, u, mt, zero, TT(j0 + 1, i));
      }
      if (np > 0)
        ctrmm_entry("Left", "Upper", "No transpose", "Non-unit", &np, &kb, one, t, ldt,
                    TT(1, j0 + 1), ldt);
      for (int64_t i = j0 + 1; i <= last; ++i) {
        const float* ti = tau + 2 * (i - 1);
        const int64_t nc = i - 1 - j0;
        if (!(ti[0] == 0.0f && ti[1] == 0.0f) && nc > 0) {
          if (np > 0)
            cgemv_dispatch("No transpose", &np, &nc, one, TT(1, j0 + 1), ldt, TT(j0 + 1, i),
                           &ione, one, TT(1, i), &ione);
          ctrmv_dispatch("Upper", "No transpose", "Non-unit", &nc, TT(j0 + 1, j0 + 1), ldt,
                         TT(j0 + 1, i), &ione, 1, 1, 1);
        }
        TT(i, i)[0] = ti[0];
        TT(i, i)[1] = ti[1];
      }
    }
  } else {
    for (int64_t g = k; g > 0; g -= nb) {
      const int64_t kb = nb < g ? nb : g;
      const int64_t first = g - kb + 1, np = k - g, nfar = n - k + g - kb;
      if (np > 0)
        CGEMM(ga, gb, &np, &kb, &nfar, one, V.at(g + 1, 1), ldv, V.at(first, 1), ldv, zero,
              TT(g + 1, first), ldt);
      for (int64_t i = g; i >= first; --i) {
        const float mt[2] = {-tau[2 * (i - 1)], -tau[2 * (i - 1) + 1]};
        const int64_t p = n - k + i;
        load_u(i, 1, p - 1, u);  // u(k) holds position k
        u[2 * (p - 1)] = 1;
        u[2 * (p - 1) + 1] = 0;
        prod(p - nfar, g + 1, np, nfar + 1, u + 2 * nfar, mt, mt, TT(g + 1, i));
        prod(p, i + 1, g - i, 1, u, mt, zero, TT(i + 1, i));
      }
      if (np > 0)
        ctrmm_entry("Left", "Lower", "No transpose", "Non-unit", &np, &kb, one, TT(g + 1, g + 1),
                    ldt, TT(g + 1, first), ldt);
      for (int64_t i = g; i >= first; --i) {
        const float* ti = tau + 2 * (i - 1);
        const int64_t nc = g - i;
        if (!(ti[0] == 0.0f && ti[1] == 0.0f) && nc > 0) {
          if (np > 0)
            cgemv_dispatch("No transpose", &np, &nc, one, TT(g + 1, i + 1), ldt, TT(i + 1, i),
                           &ione, one, TT(g + 1, i), &ione);
          ctrmv_dispatch("Lower", "No transpose", "Non-unit", &nc, TT(i + 1, i + 1), ldt,
                         TT(i + 1, i), &ione, 1, 1, 1);
        }
        TT(i, i)[0] = ti[0];
        TT(i, i)[1] = ti[1];
      }
    }
  }
  mem_buffer_free(u);
}

}  // namespace qvn
