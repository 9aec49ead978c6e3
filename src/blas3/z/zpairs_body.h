// Two-row and two-column panels of double-complex data, shared by the
// kernel-object rows of the mc target and the AMD family-10h road: the
// packs (alpha*op(A) in row pairs, op(B) in column pairs, odd partners and
// padded depth zero) and the 2 x 2 block over four real sums per result
// (Re a*Re b, Im a*Re b in one pair of lanes; Re a*Im b, Im a*Im b in the
// other), combined once after the last step and added to C.
//
// Included by target files: it opens the including target's namespace.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace zpairs {

using namespace simd;

struct opx {
  const double* x;
  int64_t ld;
  bool as_stored, conj;
  QVN_SIMD_INLINE f64x2 at(int64_t r, int64_t q) const {
    const f64x2 v = loadu<f64x2>(x + 2 * (as_stored ? r + q * ld : q + r * ld));
    return conj ? flip_im(v) : v;
  }
};

inline int64_t pad(int64_t k, int64_t unit) { return (k + unit - 1) / unit * unit; }

// alpha*op(A) in two-row panels (panel p at p*stride; per step row 2p's
// element then row 2p+1's, zero past the last row), depth padded to Unit.
template <char L, int64_t Unit>
void pack_a(QVN_L3_PACK_PARAMS(double)) {
  const int64_t mm = *rows, kk = *cols, kr = pad(kk, Unit), st = *stride;
  const opx A{src, *ld, L == 'N', L == 'C'};
  const f64x2 al = loadu<f64x2>(alpha);
  for (int64_t p = 0; 2 * p < mm; ++p) {
    double* d = dst + 2 * p * st;
    const bool two = 2 * p + 1 < mm;
    for (int64_t l = 0; l < kk; ++l) {
      storeu(d + 4 * l, cmul_sep(al, A.at(2 * p, l)));
      storeu(d + 4 * l + 2, two ? cmul_sep(al, A.at(2 * p + 1, l)) : zero<f64x2>());
    }
    for (int64_t l = kk; l < kr; ++l) storeu(d + 4 * l, zero<f64x2>()), storeu(d + 4 * l + 2, zero<f64x2>());
  }
}

// op(B) in column pairs (pair q at q*stride; per step b(l,2q), b(l,2q+1));
// an odd last column one wide, or (WideLast) two wide with a zero partner.
template <char L, int64_t Unit, bool WideLast>
void pack_b(QVN_L3_PACK_PARAMS(double)) {
  (void)alpha;
  const int64_t kk = *rows, nn = *cols, kr = pad(kk, Unit), st = *stride;
  const opx B{src, *ld, L == 'N', L == 'C'};
  for (int64_t q = 0; 2 * q < nn; ++q) {
    const bool pair = 2 * q + 1 < nn;
    const int64_t w = (pair || WideLast) ? 2 : 1;
    double* d = dst + 2 * q * st;
    for (int64_t l = 0; l < kr; ++l) {
      storeu(d + 2 * w * l, l < kk ? B.at(l, 2 * q) : zero<f64x2>());
      if (w == 2) storeu(d + 2 * w * l + 2, (l < kk && pair) ? B.at(l, 2 * q + 1) : zero<f64x2>());
    }
  }
}

// One two-row panel against one panel of W (1 or 2) columns of width PW
// (1 or 2) elements per step; the first Rows (1 or 2) rows are written.
template <int W, int PW, int Rows>
QVN_SIMD_INLINE void pair_block(const double* a, const double* b, int64_t kr, double* c, int64_t ldc) {
  f64x2 x[2][W], y[2][W];
  for (int r = 0; r < 2; ++r)
    for (int q = 0; q < W; ++q) x[r][q] = zero<f64x2>(), y[r][q] = zero<f64x2>();
  for (int64_t l = 0; l < kr; ++l) {
    const f64x2 a0 = loadu<f64x2>(a + 4 * l), a1 = loadu<f64x2>(a + 4 * l + 2);
    for (int q = 0; q < W; ++q) {
      const double* bp = b + 2 * (PW * l + q);
      const f64x2 br = broadcast<f64x2>(bp[0]), bi = broadcast<f64x2>(bp[1]);
      x[0][q] = add(x[0][q], mul(a0, br));  // (Re a Re b, Im a Re b)
      y[0][q] = add(y[0][q], mul(a0, bi));  // (Re a Im b, Im a Im b)
      x[1][q] = add(x[1][q], mul(a1, br));
      y[1][q] = add(y[1][q], mul(a1, bi));
    }
  }
  for (int q = 0; q < W; ++q)
    for (int r = 0; r < Rows; ++r) {
      // (X.lo - Y.hi, X.hi + Y.lo) by one lane swap and one add-subtract
      const f64x2 t = addsub(x[r][q], swap_pairs(y[r][q]));
      double* cp = c + 2 * (r + q * ldc);
      storeu(cp, add(loadu<f64x2>(cp), t));
    }
}

}  // namespace zpairs
QVN_TARGET_NS_END
