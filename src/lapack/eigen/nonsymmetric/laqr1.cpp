// CLAQR1: a multiple of the first column of (H - s1*I)*(H - s2*I) for a
// 2 by 2 or 3 by 3 complex matrix H, scaled against overflow; the multishift
// sweep starts a bulge from it.
//
// Arguments (by address): N (2 or 3; any other order returns without
// writing V), H with LDH, the shifts S1 and S2, V (N complex elements, out).
// INFO: none; nothing is checked.
//
// When the scale (the CABS1 sum of the first column of H - s2*I) is exactly
// zero, V is the zero vector; a NaN scale takes the computing branch.
#include "lapack/eigen/nonsymmetric/laqr5_cx.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"

namespace qvn {

void CLAQR1(const int64_t* n, const float* h, const int64_t* ldh, const float* s1,
            const float* s2, float* v) {
  using namespace laqr;
  const int64_t ld = *ldh;
  auto H = [&](int64_t i, int64_t j) { return get(h + 2 * ((i - 1) + (j - 1) * ld)); };
  const cx S1 = get(s1), S2 = get(s2);
  if (*n == 2) {
    const float s = cabs1(H(1, 1) - S2) + cabs1(H(2, 1));
    if (s == 0.0f) {
      put(v, {0, 0}), put(v + 2, {0, 0});
      return;
    }
    const cx h21s = H(2, 1) / s;
    put(v, h21s * H(1, 2) + (H(1, 1) - S1) * ((H(1, 1) - S2) / s));
    put(v + 2, h21s * (((H(1, 1) + H(2, 2)) - S1) - S2));
  } else if (*n == 3) {
    const float s = (cabs1(H(1, 1) - S2) + cabs1(H(2, 1))) + cabs1(H(3, 1));
    if (s == 0.0f) {
      put(v, {0, 0}), put(v + 2, {0, 0}), put(v + 4, {0, 0});
      return;
    }
    const cx h21s = H(2, 1) / s, h31s = H(3, 1) / s;
    put(v, ((H(1, 1) - S1) * ((H(1, 1) - S2) / s) + H(1, 2) * h21s) + H(1, 3) * h31s);
    put(v + 2, h21s * (((H(1, 1) + H(2, 2)) - S1) - S2) + H(2, 3) * h31s);
    put(v + 4, h31s * (((H(1, 1) + H(3, 3)) - S1) - S2) + h21s * H(3, 2));
  }
}

}  // namespace qvn
