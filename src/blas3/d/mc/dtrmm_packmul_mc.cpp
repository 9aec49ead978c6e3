// The leaf triangle of the left-side mc DTRMM: its packed format and the two
// pack-and-multiply kernels that read it.
//
// Packed format. The order-n triangle (n a multiple of 4) is stored as one
// upper triangular U: op(A) itself when op(A) is upper, op(A) reversed in
// rows and columns when it is lower, so that both kernels multiply by an
// upper triangle and differ only in the direction in which they walk B.
// Rows 4p..4p+3 of U form panel p (starting at word 4p(n-2p+1)): its 4 by 4
// diagonal block as twelve words (each column padded to a pair: u00 0 u01
// u11 u02 u12 u22 0 u03 u13 u23 u33), then the four rows of each further
// column. Every value a two-lane multiply needs is then one aligned pair.
//
// Kernels. For each group of four columns the entries of B are first copied,
// each duplicated into both lanes, into the duplicate buffer (all rows
// before any result is stored, which makes the in-place update safe). Each
// 4 by 4 block of results keeps two accumulators per column: rows (a0, a1)
// and (a2, a3) of the row group. The first and third rows start from their
// diagonal product (or the B entry itself on a unit diagonal); the second
// and fourth start at +0.0 and add their diagonal product (the packed 1.0 on
// a unit diagonal). Every further term is added in increasing column of U.
#include <cstdint>

#include "blas3/d/mc/dtrmm_mc.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

template <bool Upper>  // Upper: the kernel of op(A) upper (rows walked downward)
void packmul(const int64_t* m, const int64_t* n, const double* packed, double* dup, double* b,
             const int64_t* ldb, const int64_t* unit_flag) {
  const int64_t M = *m, LDB = *ldb;
  int64_t N = *n;
  const bool unit = *unit_flag != 0;
  const int64_t step = Upper ? 1 : -1;  // local row l lies at b + step*l
  const int64_t G = M / 4;
  for (; N >= 4; N -= 4, b += 4 * LDB) {
    // Copy: local row q, column c at dup[8q + 2c], both lanes.
    for (int64_t q = 0; q < M; ++q)
      for (int c = 0; c < 4; ++c)
        simd::store(dup + 8 * q + 2 * c, simd::broadcast<f64x2>(b[step * q + c * LDB]));
    const double* pan = packed;
    for (int64_t g = 0; g < G; ++g) {
      const double* x = dup + 32 * g;  // local rows 4g..4g+3
      f64x2 P[4], Q[4];
      for (int c = 0; c < 4; ++c) {
        const double x0 = x[2 * c], x2 = x[16 + 2 * c];
        P[c] = simd::broadcast_pair<f64x2>(unit ? x0 : pan[0] * x0, 0.0);
        Q[c] = simd::broadcast_pair<f64x2>(unit ? x2 : pan[6] * x2, 0.0);
      }
      const f64x2 w23 = simd::load<f64x2>(pan + 2), w45 = simd::load<f64x2>(pan + 4);
      const f64x2 w89 = simd::load<f64x2>(pan + 8), w1011 = simd::load<f64x2>(pan + 10);
      for (int c = 0; c < 4; ++c) {
        const f64x2 x1 = simd::load<f64x2>(x + 8 + 2 * c);
        const f64x2 x2 = simd::load<f64x2>(x + 16 + 2 * c);
        const f64x2 x3 = simd::load<f64x2>(x + 24 + 2 * c);
        P[c] = simd::add(P[c], simd::mul(w23, x1));
        P[c] = simd::add(P[c], simd::mul(w45, x2));
        P[c] = simd::add(P[c], simd::mul(w89, x3));
        Q[c] = simd::add(Q[c], simd::mul(w1011, x3));
      }
      const double* col = pan + 12;
      for (int64_t s = 4 * g + 4; s < M; ++s, col += 4) {
        const f64x2 up = simd::load<f64x2>(col), lo = simd::load<f64x2>(col + 2);
        const double* xs = dup + 8 * s;
        for (int c = 0; c < 4; ++c) {
          const f64x2 xv = simd::load<f64x2>(xs + 2 * c);
          P[c] = simd::add(P[c], simd::mul(up, xv));
          Q[c] = simd::add(Q[c], simd::mul(lo, xv));
        }
      }
      double* const out = b + step * 4 * g;
      for (int c = 0; c < 4; ++c) {
        double l[4];
        simd::storeu(l, P[c]);
        simd::storeu(l + 2, Q[c]);
        for (int r = 0; r < 4; ++r) out[step * r + c * LDB] = l[r];
      }
      pan = col;
    }
  }
}

}  // namespace

void dtrmm_packmul_upper_mc(const int64_t* m, const int64_t* n, const double* packed, double* dup,
                            double* b, const int64_t* ldb, const int64_t* unit) {
  packmul<true>(m, n, packed, dup, b, ldb, unit);
}
void dtrmm_packmul_lower_mc(const int64_t* m, const int64_t* n, const double* packed, double* dup,
                            double* b, const int64_t* ldb, const int64_t* unit) {
  packmul<false>(m, n, packed, dup, b, ldb, unit);
}

void dtrmm_pack_tri_mc(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                       const double* a, const int64_t* lda, double* dst, int64_t, int64_t,
                       int64_t) {
  const int64_t N = *n, LDA = *lda;
  if (N < 4) return;
  const bool lower = (*uplo & ~0x20) == 'L';
  const bool notrans = (*trans & ~0x20) == 'N';
  const bool unit = (*diag & ~0x20) == 'U';
  const bool reversed = lower == notrans;  // op(A) lower: U is op(A) turned round
  // U(r, c), r < c: the stored entry it stands for.
  auto u = [=](int64_t r, int64_t c) {
    int64_t i = r, j = c;                       // op(A)(i, j)
    if (reversed) i = N - 1 - r, j = N - 1 - c;
    return notrans ? a[i + j * LDA] : a[j + i * LDA];
  };
  auto d = [=](int64_t k) {
    const int64_t i = reversed ? N - 1 - k : k;
    return unit ? 1.0 : a[i + i * LDA];
  };
  const int64_t G = N / 4;
  double* w = dst;
  for (int64_t p = 0; p < G; ++p) {
    const int64_t b = 4 * p;
    w[0] = d(b), w[1] = 0.0;
    w[2] = u(b, b + 1), w[3] = d(b + 1);
    w[4] = u(b, b + 2), w[5] = u(b + 1, b + 2);
    w[6] = d(b + 2), w[7] = 0.0;
    w[8] = u(b, b + 3), w[9] = u(b + 1, b + 3);
    w[10] = u(b + 2, b + 3), w[11] = d(b + 3);
    w += 12;
    for (int64_t c = b + 4; c < N; ++c, w += 4)
      for (int r = 0; r < 4; ++r) w[r] = u(b + r, c);
  }
}

QVN_TARGET_NS_END
