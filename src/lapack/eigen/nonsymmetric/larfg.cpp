// CLARFG: generates a single-complex elementary reflector
// H = I - tau*v*v^H with v(1) = 1 such that H^H*(alpha, x) = (beta, 0),
// beta real, and H^H*H = I.
//
// Arguments (by address): N (order of H), ALPHA (in alpha, out beta with a
// zero imaginary part), X (N-1 elements, stride INCX > 0; out v(2:N)), INCX,
// TAU (out). INFO: none; nothing is checked.
//
// tau = 0 (H = I) when N <= 0, or when x is zero and alpha is real: a real
// negative alpha is then left as it is. beta carries the opposite sign of
// Re(alpha), so alpha - beta never cancels. A beta below the safe minimum
// is brought up by repeated scaling of alpha and x, so tau and v do not
// depend on the scale of the input; beta is scaled back at the end.
#include <cmath>

#include "blas1/level1_entry.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"

namespace qvn {

void CLARFG(const int64_t* n, float* alpha, float* x, const int64_t* incx, float* tau) {
  if (*n <= 0) {
    tau[0] = tau[1] = 0.0f;
    return;
  }
  const int64_t nm1 = *n - 1;
  float xnorm = scnrm2_generic(&nm1, x, incx);
  float alphr = alpha[0], alphi = alpha[1];
  // Ordered equality: a NaN norm or imaginary part is "not zero".
  if (xnorm == 0.0f && alphi == 0.0f) {
    tau[0] = tau[1] = 0.0f;
    return;
  }
  float mag = SLAPY3(&alphr, &alphi, &xnorm);
  float beta = -ssign_value(&mag, &alphr);
  const float safmin = SLAMCH("S") / SLAMCH("E");
  const float rsafmn = 1.0f / safmin;
  int64_t knt = 0;
  if (std::fabs(beta) < safmin) {
    do {
      ++knt;
      csscal_entry(&nm1, &rsafmn, x, incx);
      beta *= rsafmn;
      alphi *= rsafmn;
      alphr *= rsafmn;
    } while (std::fabs(beta) < safmin);
    xnorm = scnrm2_generic(&nm1, x, incx);
    alpha[0] = alphr;
    alpha[1] = alphi;
    mag = SLAPY3(&alphr, &alphi, &xnorm);
    beta = -ssign_value(&mag, &alphr);
  }
  tau[0] = (beta - alphr) / beta;
  tau[1] = -(alphi / beta);
  const float one[2] = {1.0f, 0.0f};
  const float diff[2] = {alpha[0] - beta, alpha[1]};
  float inv[2];
  CLADIV(inv, one, diff);
  alpha[0] = inv[0];
  alpha[1] = inv[1];
  CSCAL(&nm1, alpha, x, incx);
  for (int64_t j = 0; j < knt; ++j) beta *= safmin;
  alpha[0] = beta;
  alpha[1] = 0.0f;
}

}  // namespace qvn
