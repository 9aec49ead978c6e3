// CLARTG: the complex plane rotation with a real cosine that annihilates the
// second component of a single-complex pair:
//   [ CS        SN ] [ F ]   [ R ]
//   [ -conj(SN) CS ] [ G ] = [ 0 ]
//
// Arguments (by address): F, G (complex, read only), CS (real, out), SN, R
// (complex, out). INFO: none; nothing is checked.
//
// The pair is scaled by powers of two into a safe range first. An infinite
// component would keep the scaling loop from ever reaching that range, so
// both loops stop after the count a finite pair can need (a few passes);
// such a pair then goes on unscaled and gives NaN or infinite results
// instead of hanging.
#include <cmath>

#include "lapack/lapack.h"
#include "lapack/rotations/crot.h"

namespace qvn {
namespace {

// |re| or |im|, whichever is larger; a NaN real part gives |im|.
float abs1(float re, float im) {
  const float a = std::fabs(re), b = std::fabs(im);
  return a > b ? a : b;
}
// a when a > b, else b: a NaN a gives b, a NaN b gives NaN.
float max_nan_b(float a, float b) { return a > b ? a : b; }

// The scaling loops never need more passes than this for finite data
// (the range of a float spans under six factors of 2^51).
constexpr int k_scale_passes = 20;

}  // namespace

void CLARTG(const float* f, const float* g, float* cs, float* sn, float* r) {
  const float safmin = SLAMCH("S", 1), safmn2 = SLAMCH("F", 1), safmx2 = SLAMCH("X", 1);
  const float fr = f[0], fi = f[1], gr = g[0], gi = g[1];
  float scale = max_nan_b(abs1(fr, fi), abs1(gr, gi));
  float fsr = fr, fsi = fi, gsr = gr, gsi = gi;
  int count = 0;
  if (scale >= safmx2) {
    do {
      ++count;
      fsr *= safmn2;
      fsi *= safmn2;
      gsr *= safmn2;
      gsi *= safmn2;
      scale *= safmn2;
    } while (scale >= safmx2 && count < k_scale_passes);
  } else if (scale <= safmn2) {
    const double gd = std::sqrt(double(gr) * double(gr) + double(gi) * double(gi));
    const float gabs = static_cast<float>(gd);
    if ((gr == 0.0f && gi == 0.0f) || SISNAN(&gabs)) {
      *cs = 1;
      sn[0] = 0;
      sn[1] = 0;
      r[0] = fr;
      r[1] = fi;
      return;
    }
    do {
      --count;
      fsr *= safmx2;
      fsi *= safmx2;
      gsr *= safmx2;
      gsi *= safmx2;
      scale *= safmx2;
    } while (scale <= safmn2 && count > -k_scale_passes);
  }
  const float f2 = fsr * fsr + fsi * fsi;
  const float g2 = gsr * gsr + gsi * gsi;
  if (f2 <= max_nan_b(g2, 1.0f) * safmin) {
    // f is negligible against g.
    if (fr == 0.0f && fi == 0.0f) {
      *cs = 0;
      r[0] = SLAPY2(&gr, &gi);
      r[1] = 0;
      const float d = SLAPY2(&gsr, &gsi);
      sn[0] = gsr / d;
      sn[1] = -(gsi / d);
      return;
    }
    const float f2s = SLAPY2(&fsr, &fsi);
    const float g2s = std::sqrt(g2);
    const float c = f2s / g2s;
    *cs = c;
    float ffr, ffi;
    if (abs1(fr, fi) > 1.0f) {
      const float d = SLAPY2(&fr, &fi);
      ffr = fr / d;
      ffi = fi / d;
    } else {
      const float dr = safmx2 * fr, di = safmx2 * fi;
      const float d = SLAPY2(&dr, &di);
      ffr = dr / d;
      ffi = di / d;
    }
    const float hr = gsr / g2s, hi = -(gsi / g2s);
    const float snr = ffr * hr - ffi * hi, sni = ffr * hi + ffi * hr;
    sn[0] = snr;
    sn[1] = sni;
    // r = cs*f + sn*g from the unscaled f and g.
    r[0] = c * fr + (snr * gr - sni * gi);
    r[1] = c * fi + (snr * gi + sni * gr);
    return;
  }
  const float f2s = std::sqrt(1.0f + g2 / f2);
  float rr = f2s * fsr, ri = f2s * fsi;
  *cs = 1.0f / f2s;
  const float d = f2 + g2;
  const float tr = rr / d, ti = ri / d;
  // (tr + i*ti)*conj(gs)
  sn[0] = tr * gsr - ti * (-gsi);
  sn[1] = tr * (-gsi) + ti * gsr;
  if (count > 0) {
    for (int j = 0; j < count; ++j) {
      rr *= safmx2;
      ri *= safmx2;
    }
  } else if (count < 0) {
    for (int j = 0; j < -count; ++j) {
      rr *= safmn2;
      ri *= safmn2;
    }
  }
  r[0] = rr;
  r[1] = ri;
}

}  // namespace qvn
