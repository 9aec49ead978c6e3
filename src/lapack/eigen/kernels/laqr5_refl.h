// The reflector kernels of the multishift QR sweep: a 3-element or 2-element
// complex elementary reflector I - tau*w*w^H, w = (1, w2, w3) or (1, w2),
// applied from the right to a run of n matrix rows held in two or three
// contiguous column segments x, y, z:
//
//   t = (x[i] + w2*y[i]) + w3*z[i];  s = tau*t;
//   x[i] -= s;  y[i] -= s*conj(w2);  z[i] -= s*conj(w3);
//
// Every argument by address; complex values as the address of their real
// part. The increments are accepted and never read (the vectors are always
// contiguous). n <= 0 touches nothing. One member per CPU target, chosen by
// crefl3_apply_dispatch / crefl2_apply_dispatch on their first call.
//
// Arithmetic forms (fixed per member and per path, tested bitwise):
//   separate  every product and sum rounded on its own (def, mc, mc3, avx)
//   fused, vector paths:  re = fma(dr, cr, -rnd(di*ci)), im = fma(dr, ci, rnd(di*cr))
//   fused, single path:   re = fma(cr, dr, -rnd(ci*di)), im = fma(cr, di, rnd(ci*dr))
// where d is the data (y, z, t or s) and c the coefficient (w2, w3, tau,
// conj(w2), conj(w3)).
#pragma once

#include <atomic>
#include <cstdint>

namespace qvn {

#define QVN_CREFL3_ARGS                                                                   \
  const int64_t *n, float *x, const int64_t *incx, float *y, const int64_t *incy, float *z, \
      const int64_t *incz, const float *tau, const float *w2, const float *w3
#define QVN_CREFL2_ARGS                                                                   \
  const int64_t *n, float *x, const int64_t *incx, float *y, const int64_t *incy,           \
      const float *tau, const float *w2

using crefl3_fn = void(QVN_CREFL3_ARGS);
using crefl2_fn = void(QVN_CREFL2_ARGS);

#define QVN_CREFL_MEMBERS(t)                   \
  namespace t {                                \
  void claqr5_refl3_##t(QVN_CREFL3_ARGS);      \
  void claqr5_refl2_##t(QVN_CREFL2_ARGS);      \
  }
QVN_CREFL_MEMBERS(avx512)
QVN_CREFL_MEMBERS(avx512_tkr)
QVN_CREFL_MEMBERS(avx2)
QVN_CREFL_MEMBERS(avx)
QVN_CREFL_MEMBERS(mc3)
QVN_CREFL_MEMBERS(mc)
QVN_CREFL_MEMBERS(def)
#undef QVN_CREFL_MEMBERS

// The dispatchers: the member of the CPU-type code, chosen on the first call
// and kept in a slot each; the reproducibility mode plays no part.
void crefl3_apply_dispatch(QVN_CREFL3_ARGS);
void crefl2_apply_dispatch(QVN_CREFL2_ARGS);
extern std::atomic<crefl3_fn *> crefl3_apply_slot;
extern std::atomic<crefl2_fn *> crefl2_apply_slot;

}  // namespace qvn
