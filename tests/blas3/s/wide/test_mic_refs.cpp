// Tests of the scalar reference programs of the avx512_tkr single-precision
// kernel sets: the packed layouts against the positions the kernels read,
// each program against a long-double evaluation of the
// same packed data, and small fixtures whose result only the stated order
// and fusion of the operations produces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas3/s/wide/ref_mic_gemm_ukr.h"
#include "blas3/s/wide/ref_mic_layout.h"
#include "blas3/s/wide/ref_mic_syrk_diag.h"
#include "blas3/s/wide/ref_mic_trmm_blocked.h"
#include "blas3/s/wide/ref_mic_trmm_small.h"
#include "blas3/s/wide/ref_mic_trmm_ukr.h"
#include "blas3/s/wide/ref_mic_trsm_ukr.h"

namespace test_mic_refs {

namespace {

using qvn_test::sref::bform;
using qvn_test::sref::grouped_pos;
namespace sref = qvn_test::sref;

std::vector<float> rnd(int64_t len, uint32_t seed, float lo = -1.0f, float hi = 1.0f) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(lo, hi);
  std::vector<float> v(static_cast<size_t>(len > 0 ? len : 0));
  for (float& x : v) x = u(g);
  return v;
}

bool same_bits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// |got - want| within a bound of (terms + 2) roundings of the magnitudes.
void expect_close(float got, long double want, long double mag, int64_t terms, const char* what) {
  const long double tol = (terms + 2) * std::ldexp(1.0L, -23) * mag + 1e-30L;
  EXPECT_LE(std::fabs(static_cast<long double>(got) - want), tol) << what << " want " << (double)want;
}

const bform kForms[] = {bform::set1, bform::set2};
const char* form_name(bform f) { return f == bform::set1 ? "set1" : "set2"; }

// Packed right operand of a triangle piece as the right-side set-1 kernels
// read it, written out position by position (independently of grouped_pos):
// groups of 4 from `anchor`, then a pair, then a single.
int64_t listed_pos(int64_t anchor, int64_t len, int64_t w, int64_t p, int64_t t) {
  const int64_t s = p - anchor, g4 = 4 * (len / 4);
  if (s < g4) return w * anchor + 4 * w * (s / 4) + 4 * t + s % 4;
  if (s < g4 + 2 && (len & 2)) return w * anchor + g4 * w + 2 * t + (s - g4);
  return w * anchor + g4 * w + 2 * w * ((len & 2) ? 1 : 0) + t;
}

}  // namespace

// ---------------------------------------------------------------- layouts

TEST(MicRefLayout, PiecesAndGroupsFollowTheCut) {
  auto sizes = [](int64_t count, int64_t full) {
    std::vector<int64_t> v;
    for (const auto& p : sref::cut(count, full)) v.push_back(p.size);
    return v;
  };
  EXPECT_EQ(sizes(45, 16), (std::vector<int64_t>{16, 16, 8, 4, 1}));
  EXPECT_EQ(sizes(31, 16), (std::vector<int64_t>{16, 8, 4, 2, 1}));
  EXPECT_EQ(sizes(59, 28), (std::vector<int64_t>{28, 28, 2, 1}));
  EXPECT_EQ(sizes(27, 28), (std::vector<int64_t>{16, 8, 2, 1}));
  EXPECT_EQ(sizes(29, 28), (std::vector<int64_t>{28, 1}));
  // 23 depths of a 28-wide set-1 panel: four 4-groups, one 4-group, a pair
  // (depths 20, 21 at 2j) and a single (depth 22 at j).
  EXPECT_EQ(grouped_pos(0, 23, 28, 17, 3), 28 * 16 + 4 * 3 + 1);
  EXPECT_EQ(grouped_pos(0, 23, 28, 21, 5), 28 * 20 + 2 * 5 + 1);
  EXPECT_EQ(grouped_pos(0, 23, 28, 22, 27), 28 * 22 + 27);
  // A 1-wide panel holds depth p at float p whatever the grouping.
  for (int64_t p = 0; p < 11; ++p) EXPECT_EQ(grouped_pos(0, 11, 1, p, 0), p);
}

// The floats named for the right-side set-1 STRMM kernels with offset 1,
// k = 40, n = 30 (pieces 28 and 2): upper reads depth 0 as a single, then
// depths 1 .. 28 as 4-groups from depth 1; lower reads the diagonal block
// grouped from d, the rest from d + w.
TEST(MicRefLayout, RightTrianglePositions) {
  // upper, 28-column piece, d = 1
  EXPECT_EQ(listed_pos(0, 1, 28, 0, 5), 5);
  EXPECT_EQ(listed_pos(1, 28, 28, 1 + 6, 9), 28 + 112 * 1 + 4 * 9 + 2);
  // upper, 2-column piece (starts at float 1120), d = 29: seven 4-groups,
  // the single depth 28 at 1176 + t, diagonal pair from 1178.
  EXPECT_EQ(1120 + listed_pos(0, 29, 2, 28, 1), 1177);
  EXPECT_EQ(1120 + listed_pos(29, 2, 2, 29, 0), 1178);
  EXPECT_EQ(1120 + listed_pos(29, 2, 2, 30, 1), 1181);
  // lower, 28-column piece, d = 1: rectangle of 11 depths from 12 (float
  // 28 + 784 = 812): two 4-groups, a pair at 1036, depth 39 at 1092 + t.
  EXPECT_EQ(listed_pos(29, 11, 28, 29, 0), 812);
  EXPECT_EQ(listed_pos(29, 11, 28, 37, 0), 1036);
  EXPECT_EQ(listed_pos(29, 11, 28, 39, 0), 1092);
  // lower, 2-column piece, d = 29: diagonal pair 1178 .. 1181, two 4-groups
  // from 1182, depth 39 at 1198 + t.
  EXPECT_EQ(1120 + listed_pos(31, 9, 2, 31, 0), 1182);
  EXPECT_EQ(1120 + listed_pos(31, 9, 2, 39, 1), 1199);
  // grouped_pos agrees with every position of such runs.
  for (int64_t w : {28, 16, 8, 4, 2, 1})
    for (int64_t anchor : {0, 1, 3, 29})
      for (int64_t len : {1, 2, 3, 5, 6, 7, 11, 28})
        for (int64_t p = anchor; p < anchor + len; ++p)
          for (int64_t t = 0; t < w; ++t)
            ASSERT_EQ(grouped_pos(anchor, len, w, p, t), listed_pos(anchor, len, w, p, t))
                << w << " " << anchor << " " << len << " " << p << " " << t;
}

TEST(MicRefLayout, PackersScaleOnceAndAgreeForBothSources) {
  const int64_t k = 13, n = 31, m = 21;
  const std::vector<float> src = rnd(k * n + m * k, 3);
  const float alpha = 0.3f;
  for (bform f : kForms) {
    std::vector<float> bn(k * n), bt(k * n);
    std::vector<float> tr(n * k);  // the stored transpose of B (k x n)
    for (int64_t p = 0; p < k; ++p)
      for (int64_t j = 0; j < n; ++j) tr[j + p * n] = src[p + j * k];
    sref::pack_b(f, k, n, src.data(), k, false, alpha, bn.data());
    sref::pack_b(f, k, n, tr.data(), n, true, alpha, bt.data());
    EXPECT_EQ(0, std::memcmp(bn.data(), bt.data(), bn.size() * sizeof(float))) << form_name(f);
    for (int64_t p = 0; p < k; ++p)
      for (int64_t j = 0; j < n; ++j)
        ASSERT_TRUE(same_bits(bn[sref::b_pos(f, n, k, p, j)], alpha * src[p + j * k]));
  }
  std::vector<float> a(m * k);
  sref::pack_a(k, m, src.data(), m, false, -1.0f, a.data());
  for (int64_t i = 0; i < m; ++i)
    for (int64_t p = 0; p < k; ++p) ASSERT_EQ(a[sref::a_pos(m, k, i, p)], -src[i + p * m]);
}

// Unit-diagonal fix-ups: which floats of a piece become 1.0.
TEST(MicRefLayout, UnitDiagonalFixups) {
  {
    std::vector<float> a(13 * 13, 5.0f);
    sref::diag_left_unit(a.data(), 13, 13, 0);
    std::vector<int64_t> ones;
    for (int64_t i = 0; i < 8; ++i) ones.push_back(9 * i);
    for (int64_t i = 0; i < 4; ++i) ones.push_back(104 + (8 + i) * 4 + i);
    ones.push_back(104 + 52 + 12);
    for (int64_t x = 0; x < 169; ++x) {
      const bool one = std::find(ones.begin(), ones.end(), x) != ones.end();
      ASSERT_EQ(a[x], one ? 1.0f : 5.0f) << x;
    }
  }
  {  // b = -16: a 16-row piece gets nothing, a 32-row piece its second panel.
    std::vector<float> a(32 * 20, 5.0f);
    sref::diag_left_unit(a.data(), 16, 20, -16);
    EXPECT_EQ(std::count(a.begin(), a.end(), 1.0f), 0);
    sref::diag_left_unit(a.data(), 32, 20, -16);
    EXPECT_EQ(std::count(a.begin(), a.end(), 1.0f), 16);
    for (int64_t i = 0; i < 16; ++i) EXPECT_EQ(a[16 * 20 + i * 16 + i], 1.0f);
  }
  {
    std::vector<float> b(57 * 57, 5.0f);
    sref::diag_right_unit_set2(b.data(), 57, 57, 0);
    EXPECT_EQ(std::count(b.begin(), b.end(), 1.0f), 57);
    for (int64_t j = 0; j < 28; ++j) EXPECT_EQ(b[j * 28 + j], 1.0f);
    for (int64_t j = 0; j < 28; ++j) EXPECT_EQ(b[57 * 28 + (28 + j) * 28 + j], 1.0f);
    EXPECT_EQ(b[57 * 56 + 56], 1.0f);
  }
}

// ------------------------------------------------- accuracy (long double)

TEST(MicRefAccuracy, GemmMicroKernels) {
  for (bform f : kForms)
    for (const auto& s : {std::vector<int64_t>{45, 59, 23}, {13, 27, 8}, {1, 1, 1}, {31, 29, 0}})
      for (bool beta0 : {false, true}) {
        const int64_t m = s[0], n = s[1], k = s[2], ldc = m + 3;
        const std::vector<float> a = rnd(m * k, 11), b = rnd(k * n, 12), c0 = rnd(ldc * n, 13);
        std::vector<float> c = c0;
        sref::sgemm_ukr(f, beta0, m, n, k, a.data(), b.data(), c.data(), ldc);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < ldc; ++i) {
            if (i >= m) {
              ASSERT_TRUE(same_bits(c[i + j * ldc], c0[i + j * ldc]));
              continue;
            }
            long double want = beta0 ? 0.0L : c0[i + j * ldc], mag = std::fabs(want);
            for (int64_t p = 0; p < k; ++p) {
              const long double t = (long double)a[sref::a_pos(m, k, i, p)] *
                                    b[sref::b_pos(f, n, k, p, j)];
              want += t, mag += std::fabs(t);
            }
            expect_close(c[i + j * ldc], want, mag, k, form_name(f));
          }
      }
}

// Left and right STRSM: the solution of the packed system (off-diagonal
// entries negated, factors on the diagonal), solved in long double from
// the logical matrices; offset > 0 with the solved part already in the
// panels in the kernels' layout.
TEST(MicRefAccuracy, TrsmKernels) {
  for (bform f : kForms)
    for (bool upper : {false, true})
      for (bool left : {true, false}) {
        // Offsets as the drivers pass them: the set-1 left kernels read the
        // solved rows as 4-groups from the update range's start, so a call of
        // 31 rows has offset 0 in the upper twin (its 1-, 2-, 4- and 8-row
        // pieces come first, at the bottom) and a multiple of 16 in the lower.
        const int64_t tri = 31, off = left && upper ? 0 : 16, kk = tri + off, other = 30;
        const int64_t m = left ? tri : other, n = left ? other : tri, ldc = m + 2;
        // Logical operands: T (kk x kk, depth by depth), the factor on its
        // diagonal; Y the solved part; C the right-hand sides.
        std::vector<float> t = rnd(kk * kk, 21, -0.05f, 0.05f), y = rnd(kk * other, 22);
        for (int64_t q = 0; q < kk; ++q) t[q + q * kk] = 1.0f / (1.5f + 0.01f * q);
        const std::vector<float> c0 = rnd(ldc * n, 23);
        std::vector<float> c = c0;
        // The call's depths: [first, first + tri); the solved ones the rest.
        const bool back = left == upper;  // solved depths lie after the call's
        const int64_t first = back ? 0 : off;
        auto solved = [&](int64_t q) { return back ? q >= first + tri : q < first; };
        std::vector<long double> x(y.begin(), y.end());  // solved part: Y
        // Long double substitution: x(q) = (c(q) + sum_solved T(q, s) x(s)) * f(q).
        for (int64_t st = 0; st < tri; ++st) {
          const int64_t q = back ? first + tri - 1 - st : first + st;
          for (int64_t o = 0; o < other; ++o) {
            long double acc = left ? c0[(q - first) + o * ldc] : c0[o + (q - first) * ldc];
            for (int64_t s = 0; s < kk; ++s)
              if (s != q && (back ? s > q : s < q)) acc += (long double)t[q + s * kk] * x[s + o * kk];
            x[q + o * kk] = acc * t[q + q * kk];
          }
        }
        std::vector<float> a(std::max(m, n) * kk + 64, NAN), b(std::max(m, n) * kk + 64, NAN);
        if (left) {  // packed A: rows of the call (q), depth s: T(q, s); packed B: Y rows
          for (int64_t i = 0; i < m; ++i)
            for (int64_t s = 0; s < kk; ++s) a[sref::a_pos(m, kk, i, s)] = t[(first + i) + s * kk];
          for (int64_t j = 0; j < n; ++j) {
            const auto cs = sref::piece_of(j, n, sref::mic_nr);
            const int64_t lo = back ? first + tri : 0;
            for (int64_t s = lo; s < lo + off; ++s)
              b[cs.start * kk + (f == bform::set2 ? s * cs.size + (j - cs.start)
                                                   : grouped_pos(lo, off, cs.size, s, j - cs.start))] =
                  y[s + j * kk];
          }
          sref::strsm_left(f, upper, m, n, kk, a.data(), b.data(), c.data(), ldc, off);
        } else {  // packed A: X rows (solved depths), packed B: T(s, q) by call column q
          for (int64_t i = 0; i < m; ++i)
            for (int64_t s = 0; s < kk; ++s)
              if (solved(s)) a[sref::a_pos(m, kk, i, s)] = y[s + i * kk];
          for (const auto& cs : sref::cut(n, sref::mic_nr)) {
            const int64_t w = cs.size, d = first + cs.start;
            for (int64_t tt = 0; tt < w; ++tt)
              for (int64_t s = 0; s < kk; ++s) {
                const bool in_blk = s >= d && s < d + w;
                int64_t pos;
                if (f == bform::set2) pos = s * w + tt;
                else if (in_blk) pos = grouped_pos(d, w, w, s, tt);
                else if (upper && s < d) pos = grouped_pos(0, d, w, s, tt);
                else if (!upper && s >= d + w) pos = grouped_pos(d + w, kk - d - w, w, s, tt);
                else continue;
                b[cs.start * kk + pos] = t[(d + tt) + s * kk];
              }
          }
          sref::strsm_right(f, upper, m, n, kk, a.data(), b.data(), c.data(), ldc, off);
        }
        for (int64_t q = 0; q < tri; ++q)
          for (int64_t o = 0; o < other; ++o) {
            const long double want = x[(first + q) + o * kk];
            const float got = left ? c[q + o * ldc] : c[o + q * ldc];
            expect_close(got, want, 4 + std::fabs(want), 4 * kk, (std::string(left ? "left " : "right ") + form_name(f) + (upper ? " upper" : " lower")).c_str());
          }
      }
}

TEST(MicRefAccuracy, TrmmKernelsAndSyrkDiagonalBlocks) {
  const int64_t m = 23, n = 31, kk = 47, off = 5, ldc = 25;
  for (bform f : kForms) {
    const std::vector<float> a = rnd(m * kk + 64, 31), b = rnd(kk * n + 64, 32);
    for (bool upper : {false, true}) {
      for (bool left : {true, false}) {
        std::vector<float> c(ldc * n, NAN);
        if (left) {
          // set-1 left is called with offset + m = K when m is no multiple of 4
          const int64_t o = kk - m;
          sref::strmm_left(f, upper, f == bform::set1, m, n, kk, a.data(), b.data(), c.data(), ldc, o);
          for (int64_t i = 0; i < m; ++i)
            for (int64_t j = 0; j < n; ++j) {
              long double want = 0, mag = 0;
              for (int64_t p = upper ? o + i : 0; p < (upper ? kk : o + i + 1); ++p) {
                const long double tv = (long double)a[sref::a_pos(m, kk, i, p)] * b[sref::b_pos(f, n, kk, p, j)];
                want += tv, mag += std::fabs(tv);
              }
              expect_close(c[i + j * ldc], want, mag, kk, "left");
            }
        } else {
          sref::strmm_right(f, upper, m, n, kk, a.data(), b.data(), c.data(), ldc, off);
          for (const auto& cs : sref::cut(n, sref::mic_nr))
            for (int64_t tt = 0; tt < cs.size; ++tt)
              for (int64_t i = 0; i < m; ++i) {
                const int64_t j = cs.start + tt, d = off + cs.start, w = cs.size;
                long double want = 0, mag = 0;
                for (int64_t p = upper ? 0 : off + j; p < (upper ? off + j + 1 : kk); ++p) {
                  int64_t pos = p * w + tt;
                  if (f == bform::set1)
                    pos = (p >= d && p < d + w) ? grouped_pos(d, w, w, p, tt)
                          : upper               ? grouped_pos(0, d, w, p, tt)
                                                : grouped_pos(d + w, kk - d - w, w, p, tt);
                  const long double tv = (long double)a[sref::a_pos(m, kk, i, p)] * b[cs.start * kk + pos];
                  want += tv, mag += std::fabs(tv);
                }
                expect_close(c[i + j * ldc], want, mag, kk, "right");
              }
        }
      }
      // SYRK-type diagonal block: the micro-kernel's value on the triangle,
      // the other triangle untouched.
      for (bool beta0 : {false, true})
        for (int64_t offset : {-20, 0, 7, 40}) {
          std::vector<float> c0 = rnd(ldc * n, 33), c = c0, g = c0;
          sref::ssyrk_diag(f, upper, beta0, m, n, kk, a.data(), b.data(), c.data(), ldc, offset);
          sref::sgemm_ukr(f, beta0, m, n, kk, a.data(), b.data(), g.data(), ldc);
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < ldc; ++i) {
              const bool in = i < m && (upper ? i + offset <= j : i + offset >= j);
              ASSERT_TRUE(same_bits(c[i + j * ldc], in ? g[i + j * ldc] : c0[i + j * ldc]))
                  << i << " " << j << " " << offset;
            }
        }
    }
  }
}

TEST(MicRefAccuracy, SmallTrmmAllCases) {
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T'})
        for (char diag : {'N', 'U'})
          for (float alpha : {1.0f, -0.75f})
            for (int64_t ord = 1; ord <= 10; ++ord) {
              const int64_t other = 21, m = side == 'L' ? ord : other, n = side == 'L' ? other : ord;
              const int64_t lda = ord + 1, ldb = m + 2;
              const std::vector<float> a = rnd(lda * ord, 41 + ord), b0 = rnd(ldb * n, 51 + ord);
              std::vector<float> b = b0;
              sref::strmm_small(side, uplo, trans, diag, m, n, alpha, a.data(), lda, b.data(), ldb);
              const bool lower = (trans == 'N') == (uplo == 'L');
              auto opa = [&](int64_t r, int64_t s) -> long double {
                if (r == s && diag == 'U') return 1.0L;
                if (lower ? s > r : s < r) return 0.0L;
                return trans == 'N' ? a[r + s * lda] : a[s + r * lda];
              };
              for (int64_t j = 0; j < n; ++j)
                for (int64_t i = 0; i < ldb; ++i) {
                  if (i >= m) {
                    ASSERT_TRUE(same_bits(b[i + j * ldb], b0[i + j * ldb]));
                    continue;
                  }
                  long double want = 0, mag = 0;
                  for (int64_t q = 0; q < ord; ++q) {
                    const long double tv = side == 'L' ? opa(i, q) * b0[q + j * ldb] : b0[i + q * ldb] * opa(q, j);
                    want += tv, mag += std::fabs(tv);
                  }
                  want *= alpha;
                  expect_close(b[i + j * ldb], want, std::fabs(alpha) * mag, ord + 2, "small");
                }
            }
  // alpha = -0.0 clears to +0.0 without reading A; NaN alpha gives NaN.
  std::vector<float> b(12, NAN);
  sref::strmm_small('r', 'u', 'c', 'n', 4, 3, -0.0f, nullptr, 3, b.data(), 4);
  for (float v : b) EXPECT_TRUE(same_bits(v, 0.0f));
  const std::vector<float> a(9, 1.0f);
  std::vector<float> b2(12, 1.0f);
  sref::strmm_small('L', 'L', 'N', 'U', 3, 4, NAN, a.data(), 3, b2.data(), 3);
  for (float v : b2) EXPECT_TRUE(std::isnan(v));
}

// The blocked STRMM drivers: every element against the long-double product,
// and with a single k block the triangular kernel's chain alone.
TEST(MicRefAccuracy, BlockedTrmmDrivers) {
  const int64_t m = 45, n = 61;
  for (bool left : {true, false})
    for (bool upper : {true, false})
      for (bool trans : {false, true})
        for (bool unit : {false, true}) {
          const int64_t ord = left ? m : n, lda = ord + 1, ldb = m + 3;
          const std::vector<float> a = rnd(lda * ord, 71), b0 = rnd(ldb * n, 72);
          const float alpha = 0.625f;
          for (int64_t kb : {left ? int64_t{16} : int64_t{28}, int64_t{64}}) {
            std::vector<float> b = b0;
            sref::strmm_blocked(left, upper, trans, unit, m, n, alpha, a.data(), lda, b.data(), ldb, kb);
            auto opa = [&](int64_t r, int64_t c) -> long double {
              if (r == c && unit) return 1.0L;
              if (upper ? c < r : c > r) return 0.0L;
              return trans ? a[c + r * lda] : a[r + c * lda];
            };
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < ldb; ++i) {
                if (i >= m) {
                  ASSERT_TRUE(same_bits(b[i + j * ldb], b0[i + j * ldb]));
                  continue;
                }
                long double want = 0, mag = 0;
                for (int64_t p = 0; p < ord; ++p) {
                  const long double sb = (long double)(alpha * (left ? b0[p + j * ldb] : b0[i + p * ldb]));
                  const long double tv = left ? opa(i, p) * sb : sb * opa(p, j);
                  want += tv, mag += std::fabs(tv);
                }
                expect_close(b[i + j * ldb], want, mag, ord, "blocked trmm");
              }
          }
        }
  // One k block: the left upper kernel's chain from the row's diagonal on.
  const int64_t k = 20;
  const std::vector<float> a = rnd(k * k, 73), b0 = rnd(k * 3, 74);
  std::vector<float> b = b0, pa(k * k + 64), pb(k * 3), c(k * 3);
  sref::strmm_blocked(true, true, false, false, k, 3, 1.0f, a.data(), k, b.data(), k, 32);
  sref::pack_a(k, k, a.data(), k, false, 1.0f, pa.data());
  sref::pack_b(bform::set1, k, 3, b0.data(), k, false, 1.0f, pb.data());
  sref::strmm_left(bform::set1, true, true, k, 3, k, pa.data(), pb.data(), c.data(), k, 0);
  EXPECT_EQ(0, std::memcmp(b.data(), c.data(), c.size() * sizeof(float)));
}

// ------------------------------------- fixtures that fix order and fusion

// Each case gives one value that only the documented sequence of roundings
// yields: ascending-depth fused chains from +0.0 (a descending or unfused
// chain gives another value), C added after the update, the substitution in
// its stated order with fused steps, the overwrite chain starting at +0.0,
// the zero lanes of the set-1 left STRMM, the small STRMM's bracketing and
// its order-5 scalar departure.
TEST(MicRefOrder, FixturesOnlyTheStatedOrderGives) {
  const float e12 = std::ldexp(1.0f, -12), e24 = std::ldexp(1.0f, -24), e23 = std::ldexp(1.0f, -23);
  const float e11 = std::ldexp(1.0f, -11);
  struct fixture {
    const char* what;
    std::function<float()> run;
    float want;
  };
  const std::vector<fixture> cases = {
      // -1 first, then (1 + 2^-12)^2 fused: 2^-11 + 2^-24 (unfused or
      // reversed: 2^-11).
      {"gemm ascending fused chain",
       [&] {
         const float a[2] = {-1.0f, 1 + e12}, b[2] = {1.0f, 1 + e12};
         float c = 7.0f;
         sref::sgemm_ukr(bform::set1, true, 1, 1, 2, a, b, &c, 1);
         return c;
       },
       e11 + e24},
      // The sum 2^-23 of two 2^-24 products, then C = 1: 1 + 2^-23 (C as
      // the first accumulator: 1).
      {"gemm adds C after the sum",
       [&] {
         const float a[2] = {e24, e24}, b[2] = {1.0f, 1.0f};
         float c = 1.0f;
         sref::sgemm_ukr(bform::set2, false, 1, 1, 2, a, b, &c, 1);
         return c;
       },
       1 + e23},
      {"left trsm adds C after the update",
       [&] {
         // one row, K = 3, offset 2: p = (2^-24, 2^-24, factor 1), solved 1, 1
         const float a[3] = {e24, e24, 1.0f};
         float b[3] = {1.0f, 1.0f, 0.0f}, c = 1.0f;
         sref::strsm_left(bform::set1, false, 1, 1, 3, a, b, &c, 1, 2);
         return same_bits(b[2], c) ? c : NAN;
       },
       1 + e23},
      {"left lower trsm eliminates in ascending rows",
       [&] {
         // one 4-row piece, no update: x0 = 1, x1 = 2^-24, x2 = 0; row 3 =
         // 2^-24 + x0 + x1 taken x0 first: 1 (x1 first: 1 + 2^-23).
         float a[16] = {};  // depth k: factor of row k, then -a(i, k) below it
         a[0] = 1.0f, a[3] = 1.0f;  // depth 0: factor, -a(3,0)
         a[5] = 1.0f, a[7] = 1.0f;  // depth 1: factor, -a(3,1)
         a[10] = 1.0f, a[15] = 1.0f;
         float b[4] = {}, c[4] = {1.0f, e24, 0.0f, e24};
         sref::strsm_left(bform::set2, false, 4, 1, 4, a, b, c, 4, 0);
         return c[3];
       },
       1.0f},
      {"right upper trsm eliminates by fused steps",
       [&] {
         // columns 0, 1, no update: x0 = 1 + 2^-12, x1 = -1 + x0 (1 + 2^-12)
         const float t[4] = {1.0f, 1 + e12, 0.0f, 1.0f};  // depth rows: (f0, -u01), (-, f1)
         float x[2] = {}, c[2] = {1 + e12, -1.0f};
         sref::strsm_right(bform::set2, true, 1, 2, 2, x, t, c, 1, 0);
         return c[1];
       },
       e11 + e24},
      {"trmm chain starts at +0.0",
       [&] {
         const float a[1] = {-1.0f}, b[1] = {0.0f};
         float c = 5.0f;
         sref::strmm_left(bform::set1, true, true, 1, 1, 1, a, b, &c, 1, 0);
         return std::signbit(c) ? NAN : c;
       },
       0.0f},
      {"set-1 left upper trmm multiplies masked lanes by B",
       [&] {
         // two rows, K = 2: row 1 starts at depth 1 but takes 0 * B'(0) = NaN
         const float a[4] = {1.0f, 0.0f, 1.0f, 1.0f}, b[2] = {INFINITY, 1.0f};
         float c[2], d[2];
         sref::strmm_left(bform::set1, true, true, 2, 1, 2, a, b, c, 2, 0);
         sref::strmm_left(bform::set2, true, false, 2, 1, 2, a, b, d, 2, 0);
         return std::isnan(c[1]) && std::isinf(c[0]) && d[1] == 1.0f ? 1.0f : NAN;
       },
       1.0f},
      {"small trmm, two terms: F0(P1)",
       [&] {
         // side R upper, column 1: x0 c01 fused onto the rounded x1 d1
         const float a[4] = {9.0f, 0.0f, 1.0f, 1 + e12};
         float b[2] = {-1.0f, 1 + e12};
         sref::strmm_small('R', 'U', 'N', 'N', 1, 2, 1.0f, a, 2, b, 1);
         return b[1];
       },
       e11},
      // Unit path: the strict terms nearest the diagonal join u first,
      // whichever side of it they lie on (the other way round: 1).
      {"small trmm, unit diagonal after the terms: F0(F1(u))",
       [&] {
         const float a[9] = {0, 0, 0, 0.0f, 0, 0, 1.0f, 1.0f, 0};  // A(0,2), A(1,2)
         float b[3] = {1.0f, e24, e24};
         sref::strmm_small('R', 'U', 'N', 'U', 1, 3, 1.0f, a, 3, b, 1);
         return b[2];
       },
       1 + e23},
      {"small trmm, unit diagonal before the terms: F1(F0(u))",
       [&] {
         const float a[9] = {0, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0};  // A(1,0), A(2,0)
         float b[3] = {e24, e24, 1.0f};
         sref::strmm_small('R', 'L', 'N', 'U', 1, 3, 1.0f, a, 3, b, 1);
         return b[0];
       },
       1 + e23},
      {"small trmm, side L order 5 scalar column: S(F0(P2), F1(P3))",
       [&] {
         std::vector<float> a(25, 0.0f);
         for (int64_t q = 0; q < 5; ++q) a[3 + q * 5] = 1.0f, a[q + q * 5] = 1.0f;
         float b[5] = {1.0f, e24, e24, e24, 0.0f};
         sref::strmm_small('L', 'L', 'N', 'N', 5, 1, 1.0f, a.data(), 5, b, 5);
         return b[3];
       },
       1 + e23},
      {"small trmm, side L order 5 masked block: F3(F2(F0(P1)))",
       [&] {
         std::vector<float> a(25, 0.0f);
         for (int64_t q = 0; q < 5; ++q) a[3 + q * 5] = 1.0f, a[q + q * 5] = 1.0f;
         std::vector<float> b(25);
         for (int64_t j = 0; j < 5; ++j) {
           const float col[5] = {1.0f, e24, e24, e24, 0.0f};
           std::copy(col, col + 5, b.begin() + 5 * j);
         }
         sref::strmm_small('L', 'L', 'N', 'N', 5, 5, 1.0f, a.data(), 5, b.data(), 5);
         return b[3];
       },
       1.0f},
  };
  for (const fixture& fx : cases) EXPECT_TRUE(same_bits(fx.run(), fx.want)) << fx.what << ": " << fx.run();
}

// One call over a whole triangle block and the same block in two calls (the
// second with the offset of the first) give the same bits, C and panel.
TEST(MicRefOrder, TrsmSplitAtBlockBoundariesKeepsTheBits) {
  for (bform f : kForms)
    for (bool upper : {false, true}) {
      const int64_t kk = 32, n = 37;
      std::vector<float> a = rnd(kk * kk + 64, 61, -0.1f, 0.1f);
      for (int64_t q = 0; q < kk; ++q) a[sref::a_pos(kk, kk, q, q)] = 0.75f;
      const std::vector<float> c0 = rnd(kk * n, 62);
      std::vector<float> c1 = c0, c2 = c0, b1(kk * n, NAN), b2(kk * n, NAN);
      sref::strsm_left(f, upper, kk, n, kk, a.data(), b1.data(), c1.data(), kk, 0);
      // Rows 16 .. 31 first for upper (their panel is the second), 0 .. 15 for lower.
      const int64_t r1 = upper ? 16 : 0, r2 = upper ? 0 : 16;
      sref::strsm_left(f, upper, 16, n, kk, a.data() + r1 * kk, b2.data(), c2.data() + r1, kk, 0);
      sref::strsm_left(f, upper, 16, n, kk, a.data() + r2 * kk, b2.data(), c2.data() + r2, kk, 16);
      EXPECT_EQ(0, std::memcmp(c1.data(), c2.data(), c1.size() * sizeof(float))) << upper;
      EXPECT_EQ(0, std::memcmp(b1.data(), b2.data(), b1.size() * sizeof(float))) << upper;
      // The panel holds the solution in the packers' layout of K depths.
      for (int64_t q = 0; q < kk; ++q)
        for (int64_t j = 0; j < n; ++j) ASSERT_TRUE(same_bits(b1[sref::b_pos(f, n, kk, q, j)], c1[q + j * kk]));
    }
}

}  // namespace test_mic_refs
