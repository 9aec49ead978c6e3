// DLARTG, SLARTG: generate a plane rotation (CS, SN) with
//   [ CS  SN ] [ F ]   [ R ]
//   [-SN  CS ] [ G ] = [ 0 ].
//
// Arguments (by address): F, G (in); CS, SN, R (out).
// INFO: none; nothing is checked.
//
// G = 0 gives (1, 0, F) and F = 0 gives (0, 1, G), by exact comparisons, so
// a NaN counts as non-zero and reaches R. Otherwise a pair whose larger
// magnitude lies at or beyond the thresholds SAFMX2 / SAFMN2 (xLAMCH "X" and
// "F") is scaled by the opposite threshold until it lies inside, R is formed
// from the scaled pair and scaled back the same number of times. When
// |F| > |G| the cosine comes out positive and R carries the sign of F;
// otherwise R is positive.
//
// An infinite F or G would never scale inside: it takes the rotation of the
// limit direction instead (R infinite, the cosine and sine of the direction
// with the infinities taken as +-1 and a finite partner as 0), and the
// scaling loops also stop after a bounded number of passes, which finite
// arguments never reach (two or three passes cover the whole exponent range),
// so a NaN paired with an infinity ends with NaNs rather than spinning.
#include <cmath>

#include "lapack/svd/gen_prec.h"
#include "lapack/svd/svd.h"

namespace qvn {
namespace {

// More passes than any finite argument needs in either precision.
constexpr int k_max_scalings = 20;

template <class T>
void lartg(const T* f, const T* g, T* cs, T* sn, T* r) {
  const T fv = *f;
  const T gv = *g;
  if (gv == T(0)) {
    *cs = T(1);
    *sn = T(0);
    *r = fv;
    return;
  }
  if (fv == T(0)) {
    *cs = T(0);
    *sn = T(1);
    *r = gv;
    return;
  }
  const bool f_inf = std::isinf(fv);
  const bool g_inf = std::isinf(gv);
  if ((f_inf || g_inf) && !std::isnan(fv) && !std::isnan(gv)) {
    const T inf = std::fabs(f_inf ? fv : gv);
    if (f_inf && g_inf) {
      const T h = std::sqrt(T(0.5));
      *cs = std::copysign(h, fv);
      *sn = std::copysign(h, gv);
      *r = inf;
    } else if (f_inf) {
      *cs = T(1);
      *sn = T(0);
      *r = fv;
    } else {
      *cs = std::copysign(T(0), fv);
      *sn = std::copysign(T(1), gv);
      *r = inf;
    }
    return;
  }
  const T safmn2 = gen::lamch<T>("F");
  const T safmx2 = gen::lamch<T>("X");
  T f1 = fv;
  T g1 = gv;
  T scale = gen::max_of(std::fabs(f1), std::fabs(g1));
  T c, s, rr;
  if (scale >= safmx2) {
    int count = 0;
    do {
      ++count;
      f1 *= safmn2;
      g1 *= safmn2;
      scale = gen::max_of(std::fabs(f1), std::fabs(g1));
    } while (scale >= safmx2 && count < k_max_scalings);
    rr = std::sqrt(f1 * f1 + g1 * g1);
    c = f1 / rr;
    s = g1 / rr;
    for (int i = 0; i < count; ++i) rr *= safmx2;
  } else if (scale <= safmn2) {
    int count = 0;
    do {
      ++count;
      f1 *= safmx2;
      g1 *= safmx2;
      scale = gen::max_of(std::fabs(f1), std::fabs(g1));
    } while (scale <= safmn2 && count < k_max_scalings);
    rr = std::sqrt(f1 * f1 + g1 * g1);
    c = f1 / rr;
    s = g1 / rr;
    for (int i = 0; i < count; ++i) rr *= safmn2;
  } else {
    rr = std::sqrt(f1 * f1 + g1 * g1);
    c = f1 / rr;
    s = g1 / rr;
  }
  if (std::fabs(fv) > std::fabs(gv) && c < T(0)) {
    c = -c;
    s = -s;
    rr = -rr;
  }
  *cs = c;
  *sn = s;
  *r = rr;
}

}  // namespace

void DLARTG(const double* f, const double* g, double* cs, double* sn, double* r) {
  lartg(f, g, cs, sn, r);
}
void SLARTG(const float* f, const float* g, float* cs, float* sn, float* r) {
  lartg(f, g, cs, sn, r);
}

}  // namespace qvn
