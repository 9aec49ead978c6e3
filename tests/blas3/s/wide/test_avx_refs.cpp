// Tests of the single-precision reference programs of the avx2 and avx512
// kernel sets: each against a long-double evaluation (the reference
// computes the right thing), and small fixtures whose values round
// differently under any other order or fusion than the one the reference
// fixes (the reference fixes the order it claims).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "blas3/s/wide/ref_avx_blocked.h"
#include "blas3/s/wide/ref_avx_gemm_ukr.h"
#include "blas3/s/wide/ref_avx_nopack.h"
#include "blas3/s/wide/ref_avx_pack.h"
#include "blas3/s/wide/ref_avx_trmm_small.h"
#include "blas3/s/wide/ref_avx_trmm_ukr.h"
#include "blas3/s/wide/ref_avx_trsm_recursive.h"
#include "blas3/s/wide/ref_avx_trsm_solve.h"
#include "blas3/s/wide/ref_avx_trsm_ukr.h"

namespace test_avx_refs {

namespace {

using namespace qvn_test::sref;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kU = std::ldexp(1.0f, -24);  // half an ulp of 1

struct lcg {
  uint64_t s;
  float next() {  // in [-1, 1)
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>(static_cast<int64_t>(s >> 40) - (1 << 23)) / (1 << 23);
  }
  std::vector<float> vec(size_t n) {
    std::vector<float> v(n);
    for (float& x : v) x = next();
    return v;
  }
};

// |got - exact| within `ulps` units of 2^-24 of the magnitude `mag`.
::testing::AssertionResult near(float got, long double exact, long double mag, double ulps) {
  const long double err = std::fabs(static_cast<long double>(got) - exact);
  if (err <= ulps * std::ldexp(1.0L, -24) * (mag + std::ldexp(1.0L, -100)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " vs " << static_cast<double>(exact)
                                       << " (magnitude " << static_cast<double>(mag) << ")";
}

struct named_form {
  const char* name;
  ukr_form f;
  bool avx2;
};
const named_form kForms[] = {{"avx2", form_avx2, true}, {"avx512", form_avx512, false}};

// ---------------------------------------------------------------------------
// Packed micro-kernels, SYRK-type diagonal blocks.

TEST(SrefAvxGemmUkr, MatchesLongDouble) {
  const struct {
    int64_t m, n, k;
  } shapes[] = {{23, 7, 5}, {24, 4, 4}, {49, 15, 9}, {30, 9, 1}, {1, 1, 3}, {71, 13, 17}};
  for (const named_form& nf : kForms)
    for (const auto& s : shapes)
      for (bool beta0 : {false, true}) {
        lcg g{static_cast<uint64_t>(s.m * 131 + s.n * 7 + s.k)};
        const std::vector<float> a = g.vec(s.m * s.k), b = g.vec(s.k * s.n);
        std::vector<float> ap(a.size()), bp(b.size());
        pack_a_ref(nf.f.mr, s.m, s.k, a.data(), s.m, false, 1.0f, ap.data());
        pack_b_ref(nf.f.nr, s.k, s.n, b.data(), s.k, false, 1.0f, bp.data());
        const int64_t ldc = s.m + 3;
        std::vector<float> c0 = g.vec(ldc * s.n), c = c0;
        if (beta0)
          for (int64_t j = 0; j < s.n; ++j)
            for (int64_t i = 0; i < s.m; ++i) c[i + j * ldc] = kNaN;
        sgemm_ukr_ref(nf.f, beta0, s.m, s.n, s.k, ap.data(), bp.data(), c.data(), ldc);
        for (int64_t j = 0; j < s.n; ++j)
          for (int64_t i = 0; i < ldc; ++i) {
            SCOPED_TRACE(::testing::Message() << nf.name << " m=" << s.m << " n=" << s.n
                                              << " k=" << s.k << " beta0=" << beta0 << " (" << i
                                              << "," << j << ")");
            if (i >= s.m) {
              EXPECT_EQ(c[i + j * ldc], c0[i + j * ldc]);  // outside the block
              continue;
            }
            long double sum = beta0 ? 0.0L : c0[i + j * ldc], mag = std::fabs(sum);
            for (int64_t p = 0; p < s.k; ++p) {
              const long double t = static_cast<long double>(a[i + p * s.m]) * b[p + j * s.k];
              sum += t;
              mag += std::fabs(t);
            }
            EXPECT_TRUE(near(c[i + j * ldc], sum, mag, s.k + 2.0));
          }
      }
}

TEST(SrefAvxGemmUkr, SyrkDiagTouchesOnlyItsTriangle) {
  const int64_t m = 54, n = 20, k = 6, ldc = 56;
  lcg g{7};
  const std::vector<float> ap = g.vec(m * k), bp = g.vec(k * n);
  for (const named_form& nf : kForms)
    for (bool upper : {false, true})
      for (bool beta0 : {false, true})
        for (int64_t off : {-60, -30, -2, 0, 3, 17, 40}) {
          std::vector<float> c0 = g.vec(ldc * n), c = c0, full = c0;
          sgemm_ukr_ref(nf.f, beta0, m, n, k, ap.data(), bp.data(), full.data(), ldc);
          ssyrk_diag_ref(nf.f, upper, beta0, m, n, k, ap.data(), bp.data(), c.data(), ldc, off);
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < ldc; ++i) {
              const bool inside = i < m && (upper ? i + off <= j : i + off >= j);
              const float want = inside ? full[i + j * ldc] : c0[i + j * ldc];
              ASSERT_EQ(std::memcmp(&c[i + j * ldc], &want, 4), 0)
                  << nf.name << " upper=" << upper << " off=" << off << " (" << i << "," << j << ")";
            }
        }
}

// The solve of a whole K block of order k in two calls (the piece solved
// first, `first` lines, then the rest with that offset), against a
// long-double substitution. op(A) has a dominant diagonal.
void check_trsm(const named_form& nf, bool left, bool upper, int64_t k, int64_t other,
                int64_t first) {
  SCOPED_TRACE(::testing::Message() << nf.name << " left=" << left << " upper=" << upper
                                    << " k=" << k << " other=" << other << " first=" << first);
  lcg g{static_cast<uint64_t>(k * 1000 + other * 10 + first)};
  std::vector<float> t(k * k, kNaN);  // op(A), column-major; NaN off its triangle
  for (int64_t c = 0; c < k; ++c)
    for (int64_t r = 0; r < k; ++r)
      if (r == c)
        t[r + c * k] = (2.0f + g.next()) * (g.next() < 0 ? -1.0f : 1.0f);
      else if (upper ? r < c : r > c)
        t[r + c * k] = g.next() / 2;
  const int64_t m = left ? k : other, n = left ? other : k;  // B is m x n
  const std::vector<float> rhs = g.vec(m * n);
  // Long-double substitution of op(A) X = B (left) or X op(A) = B (right).
  std::vector<long double> x(m * n);
  for (int64_t o = 0; o < other; ++o)
    for (int64_t s = 0; s < k; ++s) {
      const int64_t p = (left ? upper : !upper) ? k - 1 - s : s;
      long double v = left ? rhs[p + o * m] : rhs[o + p * m];
      for (int64_t q = 0; q < k; ++q) {
        if (q == p || (upper ? (left ? q < p : q > p) : (left ? q > p : q < p))) continue;
        v -= left ? static_cast<long double>(t[p + q * k]) * x[q + o * m]
                  : static_cast<long double>(t[q + p * k]) * x[o + q * m];
      }
      (left ? x[p + o * m] : x[o + p * m]) = v / t[p + p * k];
    }
  // The packed triangle of lines [l0, l0 + cnt): negated, multipliers on the
  // diagonal, NaN wherever the kernel must not look.
  auto pack_tri = [&](int64_t l0, int64_t cnt) {
    std::vector<float> p(static_cast<size_t>(k * cnt + 64), kNaN);
    for (int64_t l = 0; l < cnt; ++l)
      for (int64_t s = 0; s < k; ++s) {
        const float v = left ? t[(l0 + l) + s * k] : t[s + (l0 + l) * k];
        if (std::isnan(v)) continue;
        const int64_t at = left ? packed_a_index(nf.f.mr, cnt, k, l, s)
                                : packed_b_index(nf.f.nr, cnt, k, s, l);
        p[at] = s == l0 + l ? trsm_diag_ref(false, -1.0f * v) : -1.0f * v;
      }
    return p;
  };
  std::vector<float> solved(static_cast<size_t>(k * other + 64), kNaN);  // packed B (L) or X (R)
  std::vector<float> b = rhs;
  const int64_t pieces[2][2] = {{(left ? upper : !upper) ? k - first : 0, first},
                                {(left ? upper : !upper) ? 0 : first, k - first}};
  for (int call = 0; call < 2; ++call) {
    const int64_t l0 = pieces[call][0], cnt = pieces[call][1], off = call ? first : 0;
    if (cnt == 0) continue;
    std::vector<float> tri = pack_tri(l0, cnt);
    if (left)
      strsm_ukr_ref(nf.f, true, upper, cnt, n, k, tri.data(), solved.data(), b.data() + l0, m,
                    off);
    else
      strsm_ukr_ref(nf.f, false, upper, m, cnt, k, solved.data(), tri.data(), b.data() + l0 * m,
                    m, off);
  }
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      ASSERT_TRUE(near(b[i + j * m], x[i + j * m], std::fabs(x[i + j * m]) + 1, 16.0 * k))
          << "(" << i << "," << j << ")";
      // The solution also stands in the packed panel at its own step.
      const float kept = left ? solved[packed_b_index(nf.f.nr, n, k, i, j)]
                              : solved[packed_a_index(nf.f.mr, m, k, i, j)];
      ASSERT_EQ(std::memcmp(&kept, &b[i + j * m], 4), 0) << "(" << i << "," << j << ")";
    }
}

TEST(SrefAvxTrsmUkr, SolvesTheTriangle) {
  const struct {
    int64_t k, other, first;
  } shapes[] = {{23, 7, 0}, {24, 5, 8}, {53, 13, 5}, {100, 9, 49}, {9, 1, 4}};
  for (const named_form& nf : kForms)
    for (bool left : {true, false})
      for (bool upper : {true, false})
        for (const auto& s : shapes) check_trsm(nf, left, upper, s.k, s.other, s.first);
}

TEST(SrefAvxTrmmUkr, MatchesLongDouble) {
  const struct {
    int64_t m, n, k, offset;
  } shapes[] = {{23, 7, 30, 3}, {24, 4, 24, 0}, {50, 15, 60, 8}, {6, 9, 14, 4}, {1, 3, 7, 4}};
  for (const named_form& nf : kForms)
    for (bool left : {true, false})
      for (bool upper : {true, false})
        for (const auto& s : shapes) {
          SCOPED_TRACE(::testing::Message() << nf.name << " left=" << left << " upper=" << upper
                                            << " m=" << s.m << " n=" << s.n << " k=" << s.k);
          lcg g{static_cast<uint64_t>(s.m * 17 + s.n * 5 + s.k)};
          // Step range of line l: from its diagonal (left upper, right lower)
          // or up to it; NaN elsewhere in the triangle's panel.
          auto used = [&](int64_t l, int64_t st) {
            const int64_t dg = s.offset + l;
            return (left == upper) ? st >= dg : st <= dg;
          };
          std::vector<float> x(s.m * s.k), y(s.k * s.n);
          for (int64_t st = 0; st < s.k; ++st) {
            for (int64_t i = 0; i < s.m; ++i)
              x[i + st * s.m] = (!left || used(i, st)) ? g.next() : kNaN;
            for (int64_t j = 0; j < s.n; ++j)
              y[st + j * s.k] = (left || used(j, st)) ? g.next() : kNaN;
          }
          std::vector<float> xp(s.m * s.k + 96), yp(s.k * s.n + 8);
          pack_a_ref(nf.f.mr, s.m, s.k, x.data(), s.m, false, 1.0f, xp.data());
          pack_b_ref(nf.f.nr, s.k, s.n, y.data(), s.k, false, 1.0f, yp.data());
          std::vector<float> c(s.m * s.n, kNaN);
          strmm_ukr_ref(nf.f, nf.avx2, left, upper, s.m, s.n, s.k, xp.data(), yp.data(), c.data(),
                        s.m, s.offset);
          for (int64_t j = 0; j < s.n; ++j)
            for (int64_t i = 0; i < s.m; ++i) {
              long double sum = 0, mag = 0;
              for (int64_t st = 0; st < s.k; ++st) {
                if (!used(left ? i : j, st)) continue;
                const long double p = static_cast<long double>(x[i + st * s.m]) * y[st + j * s.k];
                sum += p;
                mag += std::fabs(p);
              }
              EXPECT_TRUE(near(c[i + j * s.m], sum, mag, s.k + 2.0)) << "(" << i << "," << j << ")";
            }
        }
}

// Fixtures: each builds tiny panels whose one interesting element rounds to
// `want` only under the stated order and fusion; the comment says what any
// other reading would give.
struct fixture {
  const char* what;
  std::function<float()> run;
  float want;
};

// Element (0, 0) of a GEMM micro-kernel block m x n over k steps whose row
// 0 of A and column 0 of B hold the given steps (everything else 0).
float gemm00(const ukr_form& f, int64_t m, int64_t n, const std::vector<float>& a0,
             const std::vector<float>& b0, float c00, bool beta0) {
  const int64_t k = static_cast<int64_t>(a0.size());
  std::vector<float> ap(m * k, 0.0f), bp(k * n, 0.0f), c(m * n, 0.0f);
  for (int64_t p = 0; p < k; ++p) {
    ap[packed_a_index(f.mr, m, k, 0, p)] = a0[p];
    bp[packed_b_index(f.nr, n, k, p, 0)] = b0[p];
  }
  c[0] = c00;
  sgemm_ukr_ref(f, beta0, m, n, k, ap.data(), bp.data(), c.data(), m);
  return c[0];
}

TEST(SrefAvxUkr, FixturesFixTheOrder) {
  const float e12 = 1.0f + std::ldexp(1.0f, -12);
  const fixture fixtures[] = {
      // Two partial sums in the avx2 8 x 4 tile: (1 + 0) + (u + u); one chain
      // gives 1 + u + 0 + u = 1.
      {"gemm avx2 8x4 two sums",
       [] { return gemm00(form_avx2, 8, 4, {1, kU, 0, kU}, {1, 1, 1, 1}, 0, true); },
       1.0f + 2 * kU},
      {"gemm avx2 24x4 one chain",
       [] { return gemm00(form_avx2, 24, 4, {1, kU, 0, kU}, {1, 1, 1, 1}, 0, true); }, 1.0f},
      {"gemm avx512 8x8 one chain",
       [] { return gemm00(form_avx512, 8, 8, {1, kU, 0, kU}, {1, 1, 1, 1}, 0, true); }, 1.0f},
      // The second product fused: -1 + e12*e12 keeps its 2^-24 bit.
      {"gemm fused step", [&] { return gemm00(form_avx512, 1, 1, {-1, e12}, {1, e12}, 0, true); },
       std::ldexp(1.0f, -11) + kU},
      // C joins once, after the sum: 1 + (u + u); as the chain's start it
      // would give 1.
      {"gemm C after the sum",
       [] { return gemm00(form_avx2, 24, 4, {kU, kU}, {1, 1}, 1.0f, false); }, 1.0f + 2 * kU},
      // TRSM, right upper, one column after two solved steps: C + (u + u).
      {"trsm C after the update",
       [] {
         std::vector<float> x = {kU, kU, 0}, tri = {1, 1, 1}, c = {1};
         strsm_ukr_ref(form_avx512, false, true, 1, 1, 3, x.data(), tri.data(), c.data(), 1, 2);
         return c[0];
       },
       1.0f + 2 * kU},
      // TRSM, left lower, avx2 8-row tile of one column: the update of row 0
      // over 4 solved steps keeps two sums.
      {"trsm avx2 8x1 update two sums",
       [] {
         const int64_t k = 12;
         std::vector<float> a(8 * k, 0.0f), b(k, 0.0f), c(8, 0.0f);
         const float row0[4] = {1, kU, 0, kU};
         for (int64_t p = 0; p < 4; ++p) a[p * 8] = row0[p], b[p] = 1;
         for (int64_t r = 0; r < 8; ++r) a[(4 + r) * 8 + r] = 1;  // multipliers
         strsm_ukr_ref(form_avx2, true, false, 8, 1, k, a.data(), b.data(), c.data(), 8, 4);
         return c[0];
       },
       1.0f + 2 * kU},
      // TRSM elimination fused: x1 = fma(x0, D01, C1) with x0 = D01 = e12.
      {"trsm elimination fused",
       [&] {
         std::vector<float> x(2, kNaN), tri = {1, e12, kNaN, 1}, c = {e12, -1};
         strsm_ukr_ref(form_avx2, false, true, 1, 2, 2, x.data(), tri.data(), c.data(), 1, 0);
         return c[1];
       },
       std::ldexp(1.0f, -11) + kU},
      // TRSM with nothing solved before: +0.0 + C turns a -0.0 into +0.0.
      {"trsm -0 right-hand side",
       [] {
         std::vector<float> a = {1}, b = {kNaN}, c = {-0.0f};
         strsm_ukr_ref(form_avx512, true, true, 1, 1, 1, a.data(), b.data(), c.data(), 1, 0);
         return c[0];
       },
       0.0f},
      // TRMM avx2 right lower: the diagonal term is a plain product (-0.0
      // stays); the avx512 chain and the avx2 left triangle start at +0.0.
      {"trmm avx2 right lower plain first product",
       [] {
         const float x = 1, y = -0.0f;
         float c = kNaN;
         strmm_ukr_ref(form_avx2, true, false, false, 1, 1, 1, &x, &y, &c, 1, 0);
         return c;
       },
       -0.0f},
      {"trmm avx512 right lower chain from +0",
       [] {
         const float x = 1, y = -0.0f;
         float c = kNaN;
         strmm_ukr_ref(form_avx512, false, false, false, 1, 1, 1, &x, &y, &c, 1, 0);
         return c;
       },
       0.0f},
      {"trmm avx2 left upper chain from +0",
       [] {
         const float x = 1, y = -0.0f;
         float c = kNaN;
         strmm_ukr_ref(form_avx2, true, true, true, 1, 1, 1, &x, &y, &c, 1, 0);
         return c;
       },
       0.0f},
      // TRMM avx2 left upper, 8 x 4 tile, row 7: the triangle's sum (1) seeds
      // the first partial sum of the rectangle: (1 + u + u) + (0 + 0) = 1;
      // the triangle added last would give 1 + 2u.
      {"trmm avx2 triangle seeds the rectangle",
       [] {
         const int64_t k = 12;
         std::vector<float> a(8 * k, 0.0f), b(4 * k, 0.0f), c(32, kNaN);
         a[7 * 8 + 7] = 1;
         a[8 * 8 + 7] = kU;
         a[10 * 8 + 7] = kU;
         for (int64_t p = 0; p < k; ++p) b[p * 4] = 1;
         strmm_ukr_ref(form_avx2, true, true, true, 8, 4, k, a.data(), b.data(), c.data(), 8, 0);
         return c[7];
       },
       1.0f},
  };
  for (const fixture& fx : fixtures) {
    const float got = fx.run();
    EXPECT_EQ(std::memcmp(&got, &fx.want, 4), 0) << fx.what << ": " << got << " vs " << fx.want;
  }
}

// ---------------------------------------------------------------------------
// Solves and products straight on the caller's arrays.

// A random triangle of order `order` (column-major, ld = order): the
// stored triangle random with a diagonal of magnitude 2 to 3, NaN in the
// other triangle (and on the diagonal when unit), which must never be read.
std::vector<float> random_triangle(lcg& g, int64_t order, bool upper, bool unit) {
  std::vector<float> a(order * order, kNaN);
  for (int64_t c = 0; c < order; ++c)
    for (int64_t r = 0; r < order; ++r)
      if (r == c)
        a[r + c * order] = unit ? kNaN : (2.5f + g.next() / 2) * (g.next() < 0 ? -1.0f : 1.0f);
      else if (upper ? r < c : r > c)
        a[r + c * order] = g.next() / 2;
  return a;
}

// op(A)(r, c) in long double, with the unit diagonal and the zero triangle.
long double op_ld(const std::vector<float>& a, int64_t order, const tri_case& tc, int64_t r,
                  int64_t c) {
  const int64_t sr = tc.trans ? c : r, sc = tc.trans ? r : c;
  if (sr == sc) return tc.unit ? 1.0L : a[sr + sc * order];
  return (tc.upper ? sr < sc : sr > sc) ? a[sr + sc * order] : 0.0L;
}

// X with op(A) X = alpha B (left) or X op(A) = alpha B, by substitution in
// long double; B is m x n with ld m.
std::vector<long double> solve_ld(const std::vector<float>& a, const tri_case& tc, int64_t m,
                                  int64_t n, float alpha, const std::vector<float>& b) {
  const int64_t order = tc.left ? m : n, other = tc.left ? n : m;
  const bool op_upper = tc.upper != tc.trans;
  std::vector<long double> x(m * n);
  for (int64_t o = 0; o < other; ++o)
    for (int64_t s = 0; s < order; ++s) {
      const int64_t p = (tc.left ? op_upper : !op_upper) ? order - 1 - s : s;
      long double v = static_cast<long double>(alpha) * (tc.left ? b[p + o * m] : b[o + p * m]);
      for (int64_t q = 0; q < order; ++q) {
        const bool solved = (tc.left ? op_upper : !op_upper) ? q > p : q < p;
        if (!solved) continue;
        v -= tc.left ? op_ld(a, order, tc, p, q) * x[q + o * m] : x[o + q * m] * op_ld(a, order, tc, q, p);
      }
      (tc.left ? x[p + o * m] : x[o + p * m]) = v / op_ld(a, order, tc, p, p);
    }
  return x;
}

// alpha op(A) B (left) or alpha B op(A), and the magnitude of each sum.
void trmm_ld(const std::vector<float>& a, const tri_case& tc, int64_t m, int64_t n, float alpha,
             const std::vector<float>& b, std::vector<long double>* y, std::vector<long double>* mag) {
  const int64_t order = tc.left ? m : n;
  y->assign(m * n, 0.0L);
  mag->assign(m * n, 0.0L);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i)
      for (int64_t k = 0; k < order; ++k) {
        const long double t = tc.left ? op_ld(a, order, tc, i, k) * b[k + j * m]
                                      : b[i + k * m] * op_ld(a, order, tc, k, j);
        (*y)[i + j * m] += alpha * t;
        (*mag)[i + j * m] += std::fabs(alpha * t);
      }
}

std::vector<tri_case> all_tri_cases() {
  std::vector<tri_case> v;
  for (bool left : {true, false})
    for (bool upper : {true, false})
      for (bool trans : {false, true})
        for (bool unit : {false, true}) v.push_back({left, upper, trans, unit});
  return v;
}

TEST(SrefAvxSolve, MatchesLongDouble) {
  const struct {
    int64_t m, n;
  } shapes[] = {{19, 7}, {40, 3}, {5, 37}, {70, 2}};
  for (bool avx2 : {true, false})
    for (const tri_case& tc : all_tri_cases())
      for (float alpha : {1.0f, -0.75f})
        for (const auto& s : shapes) {
          SCOPED_TRACE(::testing::Message() << "avx2=" << avx2 << " left=" << tc.left << " upper="
                                            << tc.upper << " trans=" << tc.trans << " unit="
                                            << tc.unit << " alpha=" << alpha << " m=" << s.m
                                            << " n=" << s.n);
          lcg g{static_cast<uint64_t>(s.m * 7 + s.n)};
          const int64_t order = tc.left ? s.m : s.n;
          const std::vector<float> a = random_triangle(g, order, tc.upper, tc.unit);
          const std::vector<float> b0 = g.vec(s.m * s.n);
          std::vector<float> b = b0;
          strsm_solve_ref(avx2, tc, s.m, s.n, alpha, a.data(), order, b.data(), s.m);
          const std::vector<long double> x = solve_ld(a, tc, s.m, s.n, alpha, b0);
          for (size_t e = 0; e < b.size(); ++e)
            ASSERT_TRUE(near(b[e], x[e], std::fabs(x[e]) + 1, 16.0 * order)) << e;
        }
}

bool same(float got, float want) { return bits_match(got, want); }

TEST(SrefAvxSolve, FixturesFixTheOrder) {
  const float e12 = 1.0f + std::ldexp(1.0f, -12);
  // Left, upper, transposed, unit, 17 rows: rows 0..15 keep B = 1; row 16
  // has 16 terms, the two nonzero ones (products -u) in lanes 0 and 8.
  auto sixteen_terms = [](bool avx2) {
    std::vector<float> a(17 * 17, 0.0f), b(17, 1.0f);
    a[0 + 16 * 17] = -kU;
    a[8 + 16 * 17] = -kU;
    strsm_solve_ref(avx2, {true, true, true, true}, 17, 1, 1.0f, a.data(), 17, b.data(), 17);
    return b[16];
  };
  const fixture fixtures[] = {
      // avx2: alpha*B sits in lane 0 of the first sum: (1 + u) + u, each
      // rounding to 1. avx512: the lanes from +0.0, 2u, then + 1.
      {"solve avx2 sixteen terms", [&] { return sixteen_terms(true); }, 1.0f},
      {"solve avx512 sixteen terms", [&] { return sixteen_terms(false); }, 1.0f + 2 * kU},
      // avx2 fewer than 16 terms: a rounded product and a rounded
      // subtraction, 1 - fl(e12*e12); fused it would keep -2^-24.
      {"solve avx2 short dot unfused",
       [&] {
         std::vector<float> a = {0, 0, e12, 0}, b = {e12, 1};
         strsm_solve_ref(true, {true, true, true, true}, 2, 1, 1.0f, a.data(), 2, b.data(), 2);
         return b[1];
       },
       -std::ldexp(1.0f, -11)},
      // A true division: 3/7 differs from 3*(1/7).
      {"solve divides",
       [] {
         float a = 7, b = 3;
         strsm_solve_ref(false, {true, true, false, false}, 1, 1, 1.0f, &a, 1, &b, 1);
         return b;
       },
       3.0f / 7.0f},
      // No zero multiplier is skipped: B(1) = 0 still carries A(0,1) = inf.
      {"solve no zero skip",
       [] {
         std::vector<float> a = {1, 0, std::numeric_limits<float>::infinity(), 1}, b = {1, 0};
         strsm_solve_ref(true, {true, true, false, false}, 2, 1, 1.0f, a.data(), 2, b.data(), 2);
         return b[0];
       },
       kNaN},
      {"solve alpha 0 clears NaN",
       [] {
         float a = kNaN, b = kNaN;
         strsm_solve_ref(false, {false, false, true, false}, 1, 1, -0.0f, &a, 1, &b, 1);
         return b;
       },
       0.0f},
  };
  for (const fixture& fx : fixtures) {
    const float got = fx.run();
    EXPECT_TRUE(same(got, fx.want)) << fx.what << ": " << got << " vs " << fx.want;
  }
}

TEST(SrefAvxNopack, TrmmMatchesLongDouble) {
  for (const tri_case& tc : all_tri_cases())
    for (float alpha : {1.0f, 0.5f})
      for (const auto& s : {std::pair<int64_t, int64_t>{37, 5}, {4, 33}}) {
        SCOPED_TRACE(::testing::Message() << "left=" << tc.left << " upper=" << tc.upper
                                          << " trans=" << tc.trans << " unit=" << tc.unit
                                          << " alpha=" << alpha << " m=" << s.first);
        lcg g{static_cast<uint64_t>(s.first + s.second)};
        const int64_t m = s.first, n = s.second, order = tc.left ? m : n;
        const std::vector<float> a = random_triangle(g, order, tc.upper, tc.unit);
        const std::vector<float> b0 = g.vec(m * n);
        std::vector<float> b = b0;
        strmm_nopack_ref(tc, m, n, alpha, a.data(), order, b.data(), m);
        std::vector<long double> y, mag;
        trmm_ld(a, tc, m, n, alpha, b0, &y, &mag);
        for (size_t e = 0; e < b.size(); ++e) ASSERT_TRUE(near(b[e], y[e], mag[e], order + 3.0)) << e;
      }
}

// C := alpha op(A) op(B) + beta C on the triangle (or everywhere), in long
// double, against a routine's result; the other triangle must keep c0.
void check_rank_k(const char* what, bool upper, bool full, int64_t n, int64_t k, float alpha,
                  float beta, const std::function<long double(int64_t, int64_t, int64_t)>& term,
                  const std::vector<float>& c0, const std::vector<float>& c, int64_t rows) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < rows; ++i) {
      const float got = c[i + j * rows], old = c0[i + j * rows];
      if (!full && (upper ? i > j : i < j)) {
        ASSERT_TRUE(same(got, old)) << what << " outside (" << i << "," << j << ")";
        continue;
      }
      long double sum = beta == 0.0f ? 0.0L : static_cast<long double>(beta) * old;
      long double mag = std::fabs(sum);
      for (int64_t l = 0; l < k; ++l) {
        const long double t = alpha * term(i, j, l);
        sum += t;
        mag += std::fabs(t);
      }
      ASSERT_TRUE(near(got, sum, mag, k + 4.0)) << what << " (" << i << "," << j << ")";
    }
}

TEST(SrefAvxNopack, RankKMatchesLongDouble) {
  const int64_t n = 19, k = 37;
  lcg g{11};
  const std::vector<float> a = g.vec(n * k), b = g.vec(n * k);
  for (bool upper : {true, false})
    for (float beta : {0.0f, 1.0f, 0.5f}) {
      std::vector<float> c0 = g.vec(n * n);
      for (bool trans : {false, true}) {
        const int64_t ld = trans ? k : n;  // A and B are n x k, or k x n
        auto el = [&](const std::vector<float>& x, int64_t i, int64_t l) {
          return static_cast<long double>(trans ? x[l + i * ld] : x[i + l * ld]);
        };
        std::vector<float> c = c0;
        ssyrk_nopack_ref(upper, trans, n, k, 0.75f, a.data(), ld, beta, c.data(), n);
        check_rank_k("ssyrk", upper, false, n, k, 0.75f, beta,
                     [&](int64_t i, int64_t j, int64_t l) { return el(a, i, l) * el(a, j, l); }, c0,
                     c, n);
        c = c0;
        ssyr2k_nopack_ref(upper, trans, n, k, 0.75f, a.data(), ld, b.data(), ld, beta, c.data(), n);
        check_rank_k("ssyr2k", upper, false, n, k, 0.75f, beta,
                     [&](int64_t i, int64_t j, int64_t l) {
                       return el(a, i, l) * el(b, j, l) + el(b, i, l) * el(a, j, l);
                     },
                     c0, c, n);
        for (bool transb : {false, true}) {
          const int64_t ldb = transb ? n : k;  // op(B) is k x n
          auto bel = [&](int64_t l, int64_t j) {
            return static_cast<long double>(transb ? b[j + l * ldb] : b[l + j * ldb]);
          };
          c = c0;
          sgemmt_nopack_ref(upper, trans, transb, n, k, 0.75f, a.data(), ld, b.data(), ldb, beta,
                            c.data(), n);
          check_rank_k("sgemmt", upper, false, n, k, 0.75f, beta,
                       [&](int64_t i, int64_t j, int64_t l) { return el(a, i, l) * bel(l, j); }, c0,
                       c, n);
        }
      }
      // SSYMM, both sides: C is m x n, A symmetric of the side's order.
      for (bool left : {true, false}) {
        const int64_t m = 13, nn = 9, order = left ? m : nn;
        const std::vector<float> s = random_triangle(g, order, upper, false), bb = g.vec(m * nn);
        const std::vector<float> cc0 = g.vec(m * nn);
        std::vector<float> cc = cc0;
        ssymm_nopack_ref(left, upper, m, nn, 0.75f, s.data(), order, bb.data(), m, beta, cc.data(),
                         m);
        auto sym = [&](int64_t r, int64_t q) {
          return static_cast<long double>((upper ? r <= q : r >= q) ? s[r + q * order]
                                                                    : s[q + r * order]);
        };
        check_rank_k("ssymm", upper, true, nn, order, 0.75f, beta,
                     [&](int64_t i, int64_t j, int64_t l) {
                       return left ? sym(i, l) * bb[l + j * m] : bb[i + l * m] * sym(l, j);
                     },
                     cc0, cc, m);
      }
    }
}

TEST(SrefAvxNopack, FixturesFixTheOrder) {
  const float e12 = 1.0f + std::ldexp(1.0f, -12), inf = std::numeric_limits<float>::infinity();
  // SGEMMT, transposed A, upper, column 1: rows 0 and 1 form a pair with
  // the same products -1 (term 0) and e12*e12 (term 16). The first row
  // adds two sums, -1 + fl(e12^2); the second fuses e12^2 onto -1.
  auto gemmt_pair = [&](int64_t row) {
    std::vector<float> a(32 * 2, 0.0f), b(32 * 2, 0.0f), c(4, kNaN);
    for (int col = 0; col < 2; ++col) a[0 + col * 32] = 1, a[16 + col * 32] = e12;
    b[0 + 32] = -1;
    b[16 + 32] = e12;
    sgemmt_nopack_ref(true, true, false, 2, 32, 1.0f, a.data(), 32, b.data(), 32, 0.0f, c.data(),
                      2);
    return c[row + 2];
  };
  // SSYR2K transposed, beta != 0: upper fma(C, beta, alpha*S), lower
  // fma(alpha, S, beta*C); S = 0.5 + 0.5, alpha = -1, C = beta = e12.
  auto syr2k = [&](bool upper) {
    const float a = 1, b = 0.5f;
    float c = e12;
    ssyr2k_nopack_ref(upper, true, 1, 1, -1.0f, &a, 1, &b, 1, e12, &c, 1);
    return c;
  };
  const fixture fixtures[] = {
      {"gemmt first row of a pair: two sums", [&] { return gemmt_pair(0); },
       std::ldexp(1.0f, -11)},
      {"gemmt second row of a pair: one sum", [&] { return gemmt_pair(1); },
       std::ldexp(1.0f, -11) + kU},
      {"syr2k upper rounds alpha*S", [&] { return syr2k(true); }, std::ldexp(1.0f, -11) + kU},
      {"syr2k lower rounds beta*C", [&] { return syr2k(false); }, std::ldexp(1.0f, -11)},
      // STRMM left, untransposed: a zero B(k, j) is skipped, so an infinite
      // A(0, 1) never meets it.
      {"trmm left skips a zero B",
       [&] {
         std::vector<float> a = {2, kNaN, inf, 3}, b = {1, 0};
         strmm_nopack_ref({true, true, false, false}, 2, 1, 1.0f, a.data(), 2, b.data(), 2);
         return b[0];
       },
       2.0f},
      // SSYRK untransposed: the lower triangle skips a term with A(j, l) = 0
      // (its infinite A(i, l) never enters); the upper one does not.
      {"syrk lower skips a zero A(j, l)",
       [&] {
         std::vector<float> a = {0, inf}, c = {5, 5, kNaN, 5};
         ssyrk_nopack_ref(false, false, 2, 1, 1.0f, a.data(), 2, 1.0f, c.data(), 2);
         return c[1];
       },
       5.0f},
      {"syrk upper applies it",
       [&] {
         std::vector<float> a = {inf, 0}, c = {5, kNaN, 5, 5};
         ssyrk_nopack_ref(true, false, 2, 1, 1.0f, a.data(), 2, 1.0f, c.data(), 2);
         return c[2];
       },
       kNaN},
      // The transposed left STRMM row with an empty dot keeps -0 * alpha.
      {"trmm empty dot keeps -0",
       [] {
         float a = 1, b = -0.0f;
         strmm_nopack_ref({true, true, true, false}, 1, 1, 2.0f, &a, 1, &b, 1);
         return b;
       },
       -0.0f},
      {"scale by -0 stores +0",
       [] {
         float c = -5;
         sl3_scale_ref(1, 1, -0.0f, &c, 1);
         return c;
       },
       0.0f},
  };
  for (const fixture& fx : fixtures) {
    const float got = fx.run();
    EXPECT_TRUE(same(got, fx.want)) << fx.what << ": " << got << " vs " << fx.want;
  }
}

// ---------------------------------------------------------------------------
// Blocked drivers, element by element over the K blocks.

TEST(SrefAvxBlocked, KBlocksAndLengths) {
  auto starts = [](const std::vector<sliver>& v) {
    std::vector<int64_t> r;
    for (const sliver& c : v) r.push_back(c.start), r.push_back(c.size);
    return r;
  };
  EXPECT_EQ(starts(k_blocks(100, 24, false)), (std::vector<int64_t>{0, 24, 24, 24, 48, 24, 72, 24, 96, 4}));
  EXPECT_EQ(starts(k_blocks(100, 24, true)), (std::vector<int64_t>{96, 4, 72, 24, 48, 24, 24, 24, 0, 24}));
  EXPECT_EQ(starts(k_blocks(48, 24, true)), (std::vector<int64_t>{24, 24, 0, 24}));
  const struct {
    int64_t got, want;
  } lengths[] = {
      {strmm_blocked_kb(true, true, 500, 1), 24},     // side L, n < 384: n rounded up to 24
      {strmm_blocked_kb(true, true, 500, 384), 192},  // the set-up's 192
      {strmm_blocked_kb(true, true, 300, 400), 168},  // 150 rounded up to 24
      {strmm_blocked_kb(true, false, 130, 130), 132},  // side R: 130 rounded up to 4
      {strmm_blocked_kb(true, false, 50, 50), 128},
      {strmm_blocked_kb(false, true, 700, 10), 48},  // avx512: n rounded up to 48
      {strmm_blocked_kb(false, true, 700, 500), 384},  // 350 rounded up to 48
      {strmm_blocked_kb(false, false, 1000, 1000), 384},
      {strsm_blocked_kb_avx2(true, 257), 144},  // 128 rounded up to 24
      {strsm_blocked_kb_avx2(false, 383), 192},  // 191 rounded up to 4
      {strsm_blocked_kb_avx2(true, 100), 144},
  };
  for (const auto& l : lengths) EXPECT_EQ(l.got, l.want);
}

TEST(SrefAvxBlocked, MatchLongDouble) {
  const struct {
    int64_t m, n, kb;
  } shapes[] = {{60, 5, 24}, {5, 70, 8}, {53, 9, 48}, {31, 31, 24}};
  for (const named_form& nf : kForms)
    for (const tri_case& tc : all_tri_cases())
      for (float alpha : {1.0f, -1.5f})
        for (const auto& s : shapes) {
          // A K block is a multiple of the register block on its side.
          const int64_t kb = round_up(s.kb, tc.left ? nf.f.mr : nf.f.nr);
          SCOPED_TRACE(::testing::Message() << nf.name << " left=" << tc.left << " upper=" << tc.upper
                                            << " trans=" << tc.trans << " unit=" << tc.unit
                                            << " m=" << s.m << " n=" << s.n << " kb=" << kb);
          lcg g{static_cast<uint64_t>(s.m * 3 + s.n)};
          const int64_t order = tc.left ? s.m : s.n, ldb = s.m + 2;
          const std::vector<float> a = random_triangle(g, order, tc.upper, tc.unit);
          const std::vector<float> b0 = g.vec(s.m * s.n);
          std::vector<float> b(ldb * s.n, kNaN);
          for (int64_t j = 0; j < s.n; ++j)
            for (int64_t i = 0; i < s.m; ++i) b[i + j * ldb] = b0[i + j * s.m];
          std::vector<float> x = b;
          strmm_blocked_ref(nf.f, nf.avx2, tc, s.m, s.n, alpha, a.data(), order, b.data(), ldb, kb);
          strsm_blocked_ref(nf.f, tc, s.m, s.n, alpha, a.data(), order, x.data(), ldb, kb);
          std::vector<long double> y, mag;
          trmm_ld(a, tc, s.m, s.n, alpha, b0, &y, &mag);
          const std::vector<long double> sol = solve_ld(a, tc, s.m, s.n, alpha, b0);
          for (int64_t j = 0; j < s.n; ++j) {
            for (int64_t i = 0; i < s.m; ++i) {
              const int64_t e = i + j * s.m;
              ASSERT_TRUE(near(b[i + j * ldb], y[e], mag[e], order + 3.0)) << "trmm " << e;
              ASSERT_TRUE(near(x[i + j * ldb], sol[e], std::fabs(sol[e]) + 1, 16.0 * order))
                  << "trsm " << e;
            }
            for (int64_t i = s.m; i < ldb; ++i)
              ASSERT_TRUE(std::isnan(b[i + j * ldb]) && std::isnan(x[i + j * ldb]));
          }
        }
}

// ---------------------------------------------------------------------------
// The avx2 recursive-solve leaves.

TEST(SrefAvxLeaf, PacksAndSolves) {
  for (bool left : {true, false})
    for (bool op_upper : {true, false})
      for (leaf_diag kind : {leaf_diag::reciprocal, leaf_diag::divide, leaf_diag::unit})
        for (int64_t order : left ? std::vector<int64_t>{8, 24} : std::vector<int64_t>{3, 7, 10}) {
          SCOPED_TRACE(::testing::Message() << "left=" << left << " upper=" << op_upper
                                            << " kind=" << static_cast<int>(kind)
                                            << " order=" << order);
          const leaf_case lc{left, op_upper, kind};
          const bool unit = kind == leaf_diag::unit;
          lcg g{static_cast<uint64_t>(order)};
          const std::vector<float> a = random_triangle(g, order, op_upper, unit);
          auto op = [&](int64_t r, int64_t c) { return a[r + c * order]; };
          // The stream length the layout fixes.
          const int64_t gsz = left ? 8 : 4, groups = order / gsz, e = unit ? 0 : 1;
          int64_t len = gsz * gsz * groups * (groups - 1) / 2 + (gsz * (gsz - 1) / 2 + e * gsz) * groups;
          for (int64_t s = gsz * groups; s < order; ++s) len += s + e;
          std::vector<float> packed(static_cast<size_t>(len) + 8, kNaN);
          strsm_leaf_pack_ref(lc, order, op, packed.data());
          for (int64_t i = 0; i < len; ++i) ASSERT_FALSE(std::isnan(packed[i])) << "gap at " << i;
          ASSERT_TRUE(std::isnan(packed[len])) << "written past the stream";
          const int64_t count = 16, m = left ? order : count, n = left ? count : order;
          const std::vector<float> b0 = g.vec(m * n);
          std::vector<float> b = b0;
          strsm_leaf_block_ref(lc, order, count, packed.data(), b.data(), m);
          const std::vector<long double> x =
              solve_ld(a, {left, op_upper, false, unit}, m, n, 1.0f, b0);
          for (size_t i = 0; i < b.size(); ++i)
            ASSERT_TRUE(near(b[i], x[i], std::fabs(x[i]) + 1, 16.0 * order)) << i;
        }
  // A reciprocal multiplies, a stored entry divides: 3*(1/7) against 3/7.
  for (leaf_diag kind : {leaf_diag::reciprocal, leaf_diag::divide}) {
    const leaf_case lc{false, true, kind};
    float packed = kNaN, b = 3;
    strsm_leaf_pack_ref(lc, 1, [](int64_t, int64_t) { return 7.0f; }, &packed);
    strsm_leaf_block_ref(lc, 1, 1, &packed, &b, 1);
    const float inv = 1.0f / 7.0f, want = kind == leaf_diag::divide ? 3.0f / 7.0f : 3.0f * inv;
    EXPECT_TRUE(same(b, want)) << static_cast<int>(kind);
  }
}

// A plain SGEMM with the BLAS argument list, standing in for the members
// the recursive solve calls (each element one FMA chain in increasing l).
void plain_gemm(char ta, char tb, int64_t m, int64_t n, int64_t k, float alpha, const float* a,
                int64_t lda, const float* b, int64_t ldb, float beta, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      float s = 0.0f;
      for (int64_t l = 0; l < k; ++l)
        s = fma(ta == 'N' ? a[i + l * lda] : a[l + i * lda], tb == 'N' ? b[l + j * ldb] : b[j + l * ldb], s);
      c[i + j * ldc] = fma(alpha, s, beta * c[i + j * ldc]);
    }
}

TEST(SrefAvxRecursive, MatchesLongDouble) {
  const struct {
    int64_t m, n;
  } shapes[] = {{13, 17}, {24, 9}, {29, 24}, {600, 3}, {5, 600}, {8, 7}, {96, 40}};
  for (const tri_case& tc : all_tri_cases())
    for (const auto& s : shapes) {
      SCOPED_TRACE(::testing::Message() << "left=" << tc.left << " upper=" << tc.upper << " trans="
                                        << tc.trans << " unit=" << tc.unit << " m=" << s.m
                                        << " n=" << s.n);
      lcg g{static_cast<uint64_t>(s.m + 7 * s.n)};
      const int64_t order = tc.left ? s.m : s.n;
      std::vector<float> a = random_triangle(g, order, tc.upper, tc.unit);
      for (int64_t e = 0; e < order * order; ++e)  // keep order 600 well conditioned
        if (e % (order + 1) != 0) a[e] *= 8.0f / order;
      const std::vector<float> b0 = g.vec(s.m * s.n);
      std::vector<float> b = b0;
      strsm_recursive_ref(tc, s.m, s.n, 0.5f, a.data(), order, b.data(), s.m, plain_gemm,
                          plain_gemm);
      const std::vector<long double> x = solve_ld(a, tc, s.m, s.n, 0.5f, b0);
      for (size_t e = 0; e < b.size(); ++e)
        ASSERT_TRUE(near(b[e], x[e], std::fabs(x[e]) + 1, 16.0 * order)) << e;
    }
  // A subnormal diagonal entry makes the leaf divide: 2^-140 / 2^-140 = 1,
  // where the reciprocal would be infinite.
  for (bool left : {true, false}) {
    std::vector<float> a(64, 0.0f), b(64, 1.0f);
    for (int i = 0; i < 8; ++i) a[i * 9] = 1;
    a[3 * 9] = std::ldexp(1.0f, -140);
    for (int j = 0; j < 8; ++j) (left ? b[3 + j * 8] : b[j + 3 * 8]) = std::ldexp(1.0f, -140);
    strsm_recursive_ref({left, true, false, false}, 8, 8, 1.0f, a.data(), 8, b.data(), 8,
                        plain_gemm, plain_gemm);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(left ? b[3 + j * 8] : b[j + 3 * 8], 1.0f) << left;
  }
}

// ---------------------------------------------------------------------------
// Panel layouts and the in-register small STRMM.

TEST(SrefAvxPack, BitsMatchTellsZeroSigns) {
  EXPECT_FALSE(bits_match(-0.0f, 0.0f));
  EXPECT_TRUE(bits_match(-0.0f, 0.0f, true));
  EXPECT_FALSE(bits_match(1.0f, std::nextafter(1.0f, 2.0f), true));
  EXPECT_TRUE(bits_match(kNaN, -kNaN));
}

TEST(SrefAvxPack, LayoutsPlaceTheStatedElements) {
  const struct {
    const char* what;
    int64_t got, want;
  } cases[] = {
      {"avx2 B n=6 k=3 (2, 5)", packed_b_index(4, 6, 3, 2, 5), 17},
      {"avx2 A m=40 k=5 (30, 2)", packed_a_index(24, 40, 5, 30, 2), 158},
      {"avx512 B n=13 k=5 col 8", packed_b_index(8, 13, 5, 0, 8), 40},
      {"avx512 B n=13 k=5 col 12", packed_b_index(8, 13, 5, 0, 12), 60},
      {"avx512 B n=13 k=5 last", packed_b_index(8, 13, 5, 4, 12), 64},
      {"avx512 A m=47: 32, 8, 4, 2, 1 (row 46 = the 1-row sliver)", packed_a_index(48, 47, 3, 46, 0),
       46 * 3},
      {"avx512 A m=49 row 48 after the 48-row sliver", packed_a_index(48, 49, 2, 48, 1), 97},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The diagonal slot: the stored -x becomes 1/x; -0.0 stored gives -inf.
  EXPECT_TRUE(same(trsm_diag_ref(false, -4.0f), 0.25f));
  EXPECT_TRUE(same(trsm_diag_ref(false, 0.0f), -std::numeric_limits<float>::infinity()));
  EXPECT_TRUE(same(trsm_diag_ref(true, kNaN), 1.0f));
}

// The triangle packers write every entry the triangular kernels use: line
// l (diagonal at d + l) needs its steps from the diagonal on (left upper,
// right lower) or up to it, and whole lines where the GEMM part uses them
// (above the triangle for left upper, past it for left lower, right of it
// for right upper, left of it for right lower); nothing past the block.
TEST(SrefAvxPack, TrianglePackersWriteWhatTheKernelsUse) {
  const struct {
    int64_t lines, K, d;
  } blocks[] = {{23, 23, 0}, {40, 30, 0}, {50, 24, -48}, {30, 20, 5}, {9, 16, 7}, {20, 12, -8}};
  for (int64_t P0 : {int64_t{24}, int64_t{48}})
    for (bool left : {true, false})
      for (bool upper : {true, false})
        for (const auto& bl : blocks) {
          const int64_t P = left ? P0 : P0 / 6;  // 24 / 4 or 48 / 8
          // The packers' preconditions on d; the drivers' negative offsets are
          // multiples of the panel size (the diagonal slot skips a panel that
          // starts left of or above the triangle).
          const bool d_first = left == upper;
          if (bl.d < 0 && -bl.d % P != 0) continue;
          const int64_t skip = bl.d <= -P ? std::min(bl.lines, -bl.d / P * P) : 0;
          if (d_first ? (bl.d < 0 && -bl.d % P != 0)
                      : ((bl.K - bl.d) % P != 0 && bl.lines - skip > bl.K - bl.d))
            continue;
          SCOPED_TRACE(::testing::Message() << "P=" << P << " left=" << left << " upper=" << upper
                                            << " lines=" << bl.lines << " K=" << bl.K
                                            << " d=" << bl.d);
          auto get = [](int64_t r, int64_t c) { return static_cast<float>(1 + r * 64 + c); };
          std::vector<float> dst(static_cast<size_t>(bl.lines * bl.K + 16), kNaN);
          trsm_pack_tri_ref(left, upper, P, bl.lines, bl.K, bl.d, get, -1.0f, dst.data());
          for (size_t e = bl.lines * bl.K; e < dst.size(); ++e) ASSERT_TRUE(std::isnan(dst[e]));
          for (int64_t l = 0; l < bl.lines; ++l) {
            const int64_t dg = bl.d + l;
            for (int64_t st = 0; st < bl.K; ++st) {
              bool need;
              if (dg < 0)  // line before the triangle
                need = d_first;
              else if (dg >= bl.K)  // line past it
                need = !d_first;
              else
                need = (left == upper) ? st >= dg : st <= dg;
              if (!need) continue;
              const int64_t at = left ? packed_a_index(P, bl.lines, bl.K, l, st)
                                      : packed_b_index(P, bl.lines, bl.K, st, l);
              const float want = -1.0f * (left ? get(l, st) : get(st, l));
              ASSERT_TRUE(same(dst[at], want)) << "line " << l << " step " << st;
            }
          }
          // The diagonal slot puts the reciprocal of every diagonal entry in
          // the triangle: -1/(-x) = 1/x.
          trsm_diag_slot_ref(left, false, P, bl.lines, bl.K, bl.d, dst.data());
          for (int64_t l = 0; l < bl.lines; ++l) {
            const int64_t dg = bl.d + l;
            if (dg < 0 || dg >= bl.K) continue;
            const int64_t at = left ? packed_a_index(P, bl.lines, bl.K, l, dg)
                                    : packed_b_index(P, bl.lines, bl.K, dg, l);
            const float x = left ? get(l, dg) : get(dg, l);
            ASSERT_TRUE(same(dst[at], -1.0f / (-1.0f * x))) << "diagonal of line " << l;
          }
        }
}

TEST(SrefAvxSmallTrmm, MatchesLongDouble) {
  for (bool avx512 : {true, false})
    for (bool left : {true, false})
      for (bool upper : {true, false})
        for (bool trans : {false, true})
          for (int family = 0; family < 3; ++family)  // diag N; U with alpha 0.5; U with 1
            for (int64_t order = 1; order <= 10; ++order)
              for (int64_t other : {11, 27}) {
                SCOPED_TRACE(::testing::Message()
                             << "avx512=" << avx512 << " left=" << left << " upper=" << upper
                             << " trans=" << trans << " family=" << family << " order=" << order
                             << " other=" << other);
                const bool unit = family > 0;
                const float alpha = family == 2 ? 1.0f : 0.5f;
                lcg g{static_cast<uint64_t>(order * 31 + other)};
                const std::vector<float> a = random_triangle(g, order, upper, unit);
                const int64_t m = left ? order : other, n = left ? other : order;
                const std::vector<float> b0 = g.vec(m * n);
                std::vector<float> b = b0;
                strmm_small_ref(avx512, {left, upper, trans, unit}, m, n, alpha, a.data(), order,
                                b.data(), m);
                std::vector<long double> y, mag;
                trmm_ld(a, {left, upper, trans, unit}, m, n, alpha, b0, &y, &mag);
                for (size_t e = 0; e < b.size(); ++e)
                  ASSERT_TRUE(near(b[e], y[e], mag[e], order + 2.0)) << e;
                // The unit family leaves its line with no off-diagonal term
                // untouched, bit for bit.
                if (family == 2 && order > 1) {
                  const bool op_lower = trans ? upper : !upper;
                  const int64_t still = (left ? op_lower : !op_lower) ? 0 : order - 1;
                  for (int64_t o = 0; o < other; ++o) {
                    const int64_t at = left ? still + o * m : o + still * m;
                    ASSERT_TRUE(same(b[at], b0[at]));
                  }
                }
              }
}

// The worked readings of the avx512 forms, written out as fused steps and
// compared bit for bit with the reference on random data.
TEST(SrefAvxSmallTrmm, WorkedReadingsOfTheAvx512Forms) {
  lcg g{5};
  const float alpha = 0.75f;
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<float> a = g.vec(100), b0 = g.vec(100);
    // Coefficient c(i, k) for 1-based i, k of op(A) = A (ld 10).
    auto cf = [&](int64_t i, int64_t k) { return alpha * a[(i - 1) + (k - 1) * 10]; };
    auto run = [&](bool left, bool upper, bool unit, int64_t order, int64_t other) {
      std::vector<float> b = b0;
      const int64_t m = left ? order : other, n = left ? other : order;
      strmm_small_ref(true, {left, upper, false, unit}, m, n, unit ? 1.0f : alpha, a.data(), 10,
                      b.data(), m);
      return b;
    };
    // Left side, column 1 of B (ld = order): B(k) = b0[k-1].
    auto B = [&](int64_t k) { return b0[k - 1]; };
    auto t = [&](int64_t i, int64_t k) { return cf(i, k) * B(k); };
    {  // order 10, general, op(A) upper, row 2.
      const float P = fma(cf(2, 2), B(2), t(2, 5)), Q = fma(cf(2, 4), B(4), t(2, 6));
      const float R = fma(cf(2, 3), B(3), P + Q);
      const float S1 = fma(cf(2, 7), B(7), t(2, 9)), S2 = fma(cf(2, 8), B(8), t(2, 10));
      EXPECT_TRUE(same(run(true, true, false, 10, 1)[1], R + (S1 + S2))) << "upper 10, row 2";
    }
    {  // order 6, general, op(A) upper, row 1: 2 -> 1 -> 3 -> 4 -> 5 -> 6.
      float v = fma(cf(1, 1), B(1), t(1, 2));
      for (int64_t k = 3; k <= 6; ++k) v = fma(cf(1, k), B(k), v);
      EXPECT_TRUE(same(run(true, true, false, 6, 1)[0], v)) << "upper 6, row 1";
    }
    {  // order 8, unit, op(A) upper, row 1 (coefficients as read).
      auto u = [&](int64_t i, int64_t k) { return a[(i - 1) + (k - 1) * 10]; };
      const float P = fma(u(1, 5), B(5), fma(u(1, 7), B(7), B(1)));
      const float Q = fma(u(1, 6), B(6), u(1, 8) * B(8));
      const float R = fma(u(1, 2), B(2), fma(u(1, 3), B(3), u(1, 4) * B(4)));
      EXPECT_TRUE(same(run(true, true, true, 8, 1)[0], (P + Q) + R)) << "unit upper 8, row 1";
    }
    {  // order 10, general, op(A) lower, row 9.
      const float P = fma(cf(9, 1), B(1), t(9, 4)), Q = fma(cf(9, 3), B(3), t(9, 5));
      const float R = fma(cf(9, 2), B(2), P + Q);
      const float S1 = fma(cf(9, 6), B(6), t(9, 8)), S2 = fma(cf(9, 7), B(7), t(9, 9));
      EXPECT_TRUE(same(run(true, false, false, 10, 1)[8], R + (S1 + S2))) << "lower 10, row 9";
    }
    {  // unit, op(A) lower, row 5: fl(B(5) + (t(2) -> 1 -> 3 -> 4)).
      auto u = [&](int64_t i, int64_t k) { return a[(i - 1) + (k - 1) * 10]; };
      float s = u(5, 2) * B(2);
      for (int64_t k : {1, 3, 4}) s = fma(u(5, k), B(k), s);
      EXPECT_TRUE(same(run(true, false, true, 6, 1)[4], B(5) + s)) << "unit lower, row 5";
    }
    {  // order 4, general, op(A) upper, row 1: single columns (n = 11) take
       // [2 -> 1 + 3 -> 0], a masked chunk (n = 12) the base order.
      const float single = fma(cf(1, 2), B(2), t(1, 3)) + fma(cf(1, 1), B(1), t(1, 4));
      const float base = fma(cf(1, 4), B(4), fma(cf(1, 3), B(3), fma(cf(1, 1), B(1), t(1, 2))));
      EXPECT_TRUE(same(run(true, true, false, 4, 11)[0], single)) << "order 4, n = 11";
      EXPECT_TRUE(same(run(true, true, false, 4, 12)[0], base)) << "order 4, n = 12";
    }
    {  // Order 3, unit, op(A) lower, row 3: B -> 2 -> 1 in odd columns, B -> 1 -> 2
       // in the even ones (the second body of a pair); ldb = 3.
      auto u = [&](int64_t k) { return a[2 + (k - 1) * 10]; };
      auto Bc = [&](int64_t k, int64_t col) { return b0[(k - 1) + (col - 1) * 3]; };
      const std::vector<float> r = run(true, false, true, 3, 2);
      EXPECT_TRUE(same(r[2], fma(u(1), Bc(1, 1), fma(u(2), Bc(2, 1), Bc(3, 1))))) << "order 3 col 1";
      EXPECT_TRUE(same(r[5], fma(u(2), Bc(2, 2), fma(u(1), Bc(1, 2), Bc(3, 2))))) << "order 3 col 2";
    }
    {  // Order 5, unit, op(A) lower, row 5: single columns (n = 11) take
       // [B -> 3 -> 1 + 4 -> 2], a masked chunk (n = 12) [B + 2 -> 1 -> 3 -> 4].
      auto u = [&](int64_t k) { return a[4 + (k - 1) * 10]; };
      const float single = fma(u(1), B(1), fma(u(3), B(3), B(5))) + fma(u(2), B(2), u(4) * B(4));
      const float chunk = B(5) + fma(u(4), B(4), fma(u(3), B(3), fma(u(1), B(1), u(2) * B(2))));
      EXPECT_TRUE(same(run(true, false, true, 5, 11)[4], single)) << "order 5 unit, n = 11";
      EXPECT_TRUE(same(run(true, false, true, 5, 12)[4], chunk)) << "order 5 unit, n = 12";
    }
    {  // Right side, order 10, general, op(A) lower, column 2, row 1:
       // c(j, k) = alpha*A(k, j), B(r, k) at b0[(k-1)*m] with m = 1.
      auto c = [&](int64_t j, int64_t k) { return alpha * a[(k - 1) + (j - 1) * 10]; };
      auto x = [&](int64_t k) { return b0[k - 1]; };
      auto tr = [&](int64_t k) { return c(2, k) * x(k); };
      const float P = fma(c(2, 2), x(2), tr(5)), Q = fma(c(2, 4), x(4), tr(6));
      const float R = fma(c(2, 3), x(3), P + Q);
      const float S1 = fma(c(2, 7), x(7), tr(9)), S2 = fma(c(2, 8), x(8), tr(10));
      EXPECT_TRUE(same(run(false, false, false, 10, 1)[1], R + (S1 + S2))) << "right lower 10";
    }
  }
}

}  // namespace

}  // namespace test_avx_refs
