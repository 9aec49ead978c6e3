// CTRSM and CTRMM of every target against a double-precision reference, end
// to end through each target's variant: every side, triangle, op (N, T, C)
// and diagonal, at orders around the block edges of all the targets' block
// levels (1, 7-9, 31-33, 63-65, 127-129, 255-257, 300), and a wide B of
// 2500 columns. The sizes rotate over the cases so that each case meets
// several edges without the whole product of the lists. Bitwise checks of
// each kernel live with the kernels; this is the accuracy net over the
// roads that join them.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "blas3/c/ctrmm.h"
#include "blas3/c/ctrsm.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_ctrxm_sizes {

namespace {

using qvn_test::target;
using cd = std::complex<double>;

struct member {
  const char* name;
  target tgt;
  qvn::ctrsm_sig* trsm;
  qvn::ctrmm_sig* trmm;
};

const member k_members[] = {
    {"def", target::def, &qvn::def::ctrsm_def, &qvn::def::ctrmm_def},
    {"cbwr", target::cbwr, &qvn::cbwr::ctrsm_cbwr, &qvn::cbwr::ctrmm_cbwr},
    {"mc", target::mc, &qvn::mc::ctrsm_mc, &qvn::mc::ctrmm_mc},
    {"mc3", target::mc3, &qvn::mc3::ctrsm_mc3, &qvn::mc3::ctrmm_mc3},
    {"avx", target::avx, &qvn::avx::ctrsm_avx, &qvn::avx::ctrmm_avx},
};

const int64_t k_orders[] = {1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257, 300};
constexpr int k_norders = sizeof(k_orders) / sizeof(k_orders[0]);

uint32_t g_seed = 1;
float rnd() { return static_cast<float>((g_seed = g_seed * 1664525u + 1013904223u) / 4294967296.0 - 0.5); }

struct problem {
  char side, uplo, trans, diag;
  int64_t m, n;
};

// op(A)[i][k] for the triangle as stored (the other triangle is NaN in
// memory and never read here).
cd op_a(const std::vector<float>& a, int64_t lda, const problem& p, int64_t i, int64_t k) {
  const bool upper = p.uplo == 'U';
  int64_t r = i, c = k;
  if (p.trans != 'N') std::swap(r, c);
  if (r == c && p.diag == 'U') return 1.0;
  if (upper ? r > c : r < c) return 0.0;
  cd v(a[2 * (r + c * lda)], a[2 * (r + c * lda) + 1]);
  return p.trans == 'C' ? std::conj(v) : v;
}

double l1(cd v) { return std::fabs(v.real()) + std::fabs(v.imag()); }
// The plain product (std::complex's operator* takes a slow path to sort
// out infinities, which these operands never hold).
cd mulc(cd x, cd y) {
  return {x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real()};
}

// The largest gap between op(A)*X (side L) or X*op(A) (side R) and Y,
// relative to |op(A)| |X| + |Y| entry by entry (|z| as |re| + |im|).
double worst(const std::vector<float>& a, int64_t lda, const problem& p, const std::vector<float>& x,
             const std::vector<cd>& y) {
  const int64_t na = p.side == 'L' ? p.m : p.n;
  // op(A) once, dense, column-major.
  std::vector<cd> oa(na * na);
  for (int64_t k = 0; k < na; ++k)
    for (int64_t i = 0; i < na; ++i) oa[i + k * na] = op_a(a, lda, p, i, k);
  double bad = 0.0;
  for (int64_t j = 0; j < p.n; ++j)
    for (int64_t i = 0; i < p.m; ++i) {
      if (!qvn_test::check_entry(i, j, p.m, p.n, p.m * p.n * na)) continue;
      cd s = 0.0;
      double mag = l1(y[i + j * p.m]);
      for (int64_t k = 0; k < na; ++k) {
        const cd xa = p.side == 'L' ? cd(x[2 * (k + j * p.m)], x[2 * (k + j * p.m) + 1])
                                    : cd(x[2 * (i + k * p.m)], x[2 * (i + k * p.m) + 1]);
        const cd t = p.side == 'L' ? mulc(oa[i + k * na], xa) : mulc(xa, oa[k + j * na]);
        s += t;
        mag += l1(t);
      }
      const double e = l1(s - y[i + j * p.m]) / (mag + 1e-30);
      if (!(e <= bad)) bad = e;  // NaN sticks
    }
  return bad;
}

void run_case(const member& mb, const problem& p, bool solve) {
  const int64_t na = p.side == 'L' ? p.m : p.n, lda = na + 3, ldb = p.m;
  std::vector<float> a(2 * lda * na, std::nanf(""));
  for (int64_t c = 0; c < na; ++c)
    for (int64_t r = 0; r < na; ++r) {
      if (p.uplo == 'U' ? r > c : r < c) continue;
      // Small off-diagonal entries and a diagonal near 1 keep the solves
      // well conditioned at every order.
      const float scale = 1.0f / static_cast<float>(na);
      a[2 * (r + c * lda)] = r == c ? 1.0f + 0.5f * rnd() : scale * rnd();
      a[2 * (r + c * lda) + 1] = r == c ? 0.5f * rnd() : scale * rnd();
    }
  std::vector<float> b(2 * ldb * p.n);
  for (float& v : b) v = rnd();
  const float alpha[2] = {0.75f, -0.5f};
  const cd al(alpha[0], alpha[1]);
  const char s[2] = {p.side, 0}, u[2] = {p.uplo, 0}, t[2] = {p.trans, 0}, d[2] = {p.diag, 0};
  std::vector<float> out = b;
  (solve ? mb.trsm : mb.trmm)(s, u, t, d, &p.m, &p.n, alpha, a.data(), &lda, out.data(), &ldb, 1,
                              1, 1, 1);
  // trsm: op(A) X = alpha B with X = out. trmm: out = alpha op(A) B, so
  // op(A) B = out / alpha.
  std::vector<cd> y(p.m * p.n);
  for (int64_t e = 0; e < p.m * p.n; ++e) {
    const cd bv(b[2 * e], b[2 * e + 1]), ov(out[2 * e], out[2 * e + 1]);
    y[e] = solve ? al * bv : ov / al;
  }
  const double err = worst(a, lda, p, solve ? out : b, y);
  const int64_t k = na;
  EXPECT_LE(err, 4e-7 * static_cast<double>(k + 4))
      << mb.name << (solve ? " ctrsm " : " ctrmm ") << p.side << p.uplo << p.trans << p.diag
      << " m=" << p.m << " n=" << p.n;
}

void sweep(bool solve) {
  int rot = 0;
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, solve ? "ctrsm" : "ctrmm", mb.name)) continue;
    for (char side : {'L', 'R'})
      for (char uplo : {'U', 'L'})
        for (char trans : {'N', 'T', 'C'})
          for (char diag : {'N', 'U'}) {
            // The triangle's order walks the edge list; the other extent
            // takes a small or a middling value.
            const int64_t order = k_orders[rot % k_norders];
            const int64_t other = (rot % 3 == 0) ? 5 : k_orders[(rot * 7 + 3) % k_norders] % 70 + 1;
            ++rot;
            const problem p{side, uplo, trans, diag, side == 'L' ? order : other,
                            side == 'L' ? other : order};
            run_case(mb, p, solve);
          }
    // A wide B: the column chunks and the wide-problem block sizes.
    run_case(mb, {'L', 'L', 'N', 'N', 65, 2500}, solve);
    run_case(mb, {'L', 'U', 'C', 'U', 33, 2500}, solve);
  }
}

TEST(CtrxmSizes, CtrsmEveryTargetEveryCase) { sweep(true); }
TEST(CtrxmSizes, CtrmmEveryTargetEveryCase) { sweep(false); }

}  // namespace

}  // namespace test_ctrxm_sizes
