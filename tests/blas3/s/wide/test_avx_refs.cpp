// Tests of the single-precision reference programs of the avx2 and avx512
// kernel sets: each against a long-double evaluation (the reference
// computes the right thing), and small fixtures whose values round
// differently under any other order or fusion than the one the reference
// fixes (the reference fixes the order it claims).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "blas3/s/wide/ref_avx_gemm_ukr.h"
#include "blas3/s/wide/ref_avx_pack.h"
#include "blas3/s/wide/ref_avx_trmm_ukr.h"
#include "blas3/s/wide/ref_avx_trsm_ukr.h"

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

}  // namespace
