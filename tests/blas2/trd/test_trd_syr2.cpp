// The symmetric rank-2 update kernels of the tridiagonal reduction: every
// member (and its reproducible road) bit for bit against the x-first
// reference, fused or not; accuracy; the other triangle and the rows past m
// never read or written; placement that does not change the bits of the
// reproducible road; the paired road of the mode off, piece by piece for
// each alignment class; guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "blas2/trd/trd_cases.h"
#include "support/guard_pages.h"

namespace test_trd_syr2 {

namespace {

using namespace trd_test;

struct call {
  char uplo;
  int64_t m, n, lda;
  float alpha;
};

std::vector<call> calls() {
  std::vector<call> c;
  for (char u : {'U', 'L', 'u', 'l', ' '})
    for (int64_t m : {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 47, 50})
      for (float alpha : {-1.0f, 0.3125f}) {
        c.push_back({u, m, m, m + (m % 3), alpha});
        if (m > 2) c.push_back({u, m, m - 2, m, alpha});
      }
  return c;
}

// A, x and y placed `shift` floats past a 64-byte boundary.
struct data {
  std::vector<float> a, x, y;
  float *pa, *px, *py;
  data(const call& c, uint64_t seed, int sa, int sx, int sy) {
    rng g(seed);
    const std::vector<float> m = matrix(c.uplo, c.m, c.lda, g);
    a.assign(m.size() + 32, 0.0f), x.assign(c.m + 32, 0.0f), y.assign(c.m + 32, 0.0f);
    pa = at(a, sa), px = at(x, sx), py = at(y, sy);
    std::copy(m.begin(), m.end(), pa);
    g.fill(px, c.m), g.fill(py, c.m);
  }
  static float* at(std::vector<float>& v, int shift) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(v.data());
    return v.data() + ((64 - p % 64) % 64) / 4 + shift;
  }
  void apply(qvn::ssyr2_trd_fn f, const call& c) {
    const int64_t one = 1;
    f(&c.uplo, &c.m, &c.n, &c.alpha, px, &one, py, &one, pa, &c.lda, 1);
  }
  int64_t size(const call& c) const { return c.lda * c.m; }
};

TEST(TrdSyr2, EveryMemberMatchesTheXFirstGroupingBitForBit) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.isa, "ssyr2_trd member", m.name)) continue;
    int bad = 0, seed = 0;
    for (const call& c : calls())
      for (int shift : {0, 1, 2, 3})
        for (qvn::ssyr2_trd_fn f : {m.syr2, m.syr2_cbwr}) {
          // (The pairing members' own entries take the paired road here,
          // with the mode off; they are checked below.)
          if (f == m.syr2 && m.pairs) continue;
          data want(c, ++seed, 0, 0, 0), got(c, seed, shift, shift, (shift * 3) % 4);
          qvn::ref::ssyr2_trd_xfirst_ref(m.fused, c.uplo, c.m, c.n, c.alpha, want.px, want.py,
                                         want.pa, c.lda);
          got.apply(f, c);
          // The NaN of the other triangle and of the rows past m compare by
          // their bits: they must come back untouched.
          if (!same_bits(want.pa, got.pa, want.size(c)) && ++bad <= 3)
            ADD_FAILURE() << m.name << (f == m.syr2 ? "" : " cbwr road") << " uplo '" << c.uplo
                          << "' m " << c.m << " n " << c.n << " lda " << c.lda << " shift "
                          << shift;
        }
    EXPECT_EQ(bad, 0) << m.name;
  }
}

// The two groupings differ on these inputs, so the test above tells a fused
// member from an unfused one.
TEST(TrdSyr2, FusedAndUnfusedGroupingsDiffer) {
  const call c{'L', 33, 33, 33, 0.3125f};
  data f(c, 5, 0, 0, 0), u(c, 5, 0, 0, 0);
  qvn::ref::ssyr2_trd_xfirst_ref(true, c.uplo, c.m, c.n, c.alpha, f.px, f.py, f.pa, c.lda);
  qvn::ref::ssyr2_trd_xfirst_ref(false, c.uplo, c.m, c.n, c.alpha, u.px, u.py, u.pa, c.lda);
  EXPECT_FALSE(same_bits(f.pa, u.pa, f.size(c)));
}

TEST(TrdSyr2, AccurateAgainstLongDouble) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.isa, "ssyr2_trd member", m.name)) continue;
    for (char u : {'U', 'L'}) {
      const call c{u, 77, 77, 80, -1.0f};
      data d(c, 3, 0, 1, 2);
      const std::vector<float> a0(d.pa, d.pa + d.size(c));
      d.apply(m.syr2, c);
      for (int64_t j = 0; j < c.m; ++j)
        for (int64_t i = 0; i < c.m; ++i) {
          if (!stored(u, i, j)) continue;
          const long double p = (long double)c.alpha * d.px[i] * d.py[j],
                            q = (long double)c.alpha * d.py[i] * d.px[j];
          const long double want = a0[i + j * c.lda] + p + q;
          const long double mag =
              std::fabs((long double)a0[i + j * c.lda]) + std::fabs(p) + std::fabs(q);
          ASSERT_LE(std::fabs(d.pa[i + j * c.lda] - want), 4 * 0x1p-24L * mag)
              << m.name << " " << u << " (" << i << ", " << j << ")";
        }
    }
  }
}

// m < 1 or n < 1 touches nothing; alpha = 0 is no shortcut (an infinite x
// makes its row and column NaN).
TEST(TrdSyr2, QuickReturnsAndZeroAlpha) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.isa, "ssyr2_trd member", m.name)) continue;
    float* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
    const int64_t zero = 0, one = 1, two = 2;
    const float alpha = 1.0f, zalpha = 0.0f;
    m.syr2("U", &zero, &one, &alpha, none, &one, none, &one, none, &one, 1);
    m.syr2("L", &two, &zero, &alpha, none, &one, none, &one, none, &two, 1);
    float a[4] = {1, 2, 3, 4};
    const float x[2] = {INFINITY, 1}, y[2] = {1, 1};
    m.syr2("L", &two, &two, &zalpha, x, &one, y, &one, a, &two, 1);
    EXPECT_TRUE(std::isnan(a[0]) && std::isnan(a[1]) && a[3] == 4.0f && a[2] == 3.0f) << m.name;
  }
}

// The class the paired road must find for these operands.
int expected_class(int64_t lda, const float* a, const float* x, const float* y) {
  const uintptr_t pa = reinterpret_cast<uintptr_t>(a) % 16;
  if (lda % 4 != 0 || pa % 4 != 0 || pa != reinterpret_cast<uintptr_t>(x) % 16 ||
      pa != reinterpret_cast<uintptr_t>(y) % 16)
    return -1;
  return static_cast<int>((16 - pa) % 16 / 4);
}

TEST(TrdSyr2, OperandsAgainstGuardPages) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.isa, "ssyr2_trd member", m.name)) continue;
    for (bool at_end : {true, false})
      for (char u : {'U', 'L'})
        for (int64_t n : {1, 3, 7, 15, 17, 31, 33, 47}) {
          const int64_t lda = n, one = 1;
          qvn_test::guarded_array<float> ga(n * lda, at_end), gx(n, at_end), gy(n, at_end);
          rng g(n);
          const std::vector<float> a = matrix(u, n, lda, g);
          std::copy(a.begin(), a.end(), ga.data);
          g.fill(gx.data, n), g.fill(gy.data, n);
          std::vector<float> want(a);
          const float alpha = -1.0f;
          if (m.pairs)
            qvn::ref::ssyr2_trd_pairs_ref(m.fused,
                                          m.fused || std::strcmp(m.name, "avx") == 0 ? 8 : 4,
                                          expected_class(lda, ga.data, gx.data, gy.data), u, n, n,
                                          alpha, gx.data, gy.data, want.data(), lda);
          else
            qvn::ref::ssyr2_trd_xfirst_ref(m.fused, u, n, n, alpha, gx.data, gy.data, want.data(),
                                           lda);
          m.syr2(&u, &n, &n, &alpha, gx.data, &one, gy.data, &one, ga.data, &lda, 1);
          EXPECT_TRUE(same_bits(want.data(), ga.data, n * lda)) << m.name << " " << u << " " << n;
        }
  }
}

// ---- the paired road of the mode off --------------------------------------

struct paired {
  const char* name;
  target isa;
  qvn::ssyr2_trd_fn pairs, entry, cbwr;
  bool fused;
  int width;
};
const paired paired_members[] = {
    {"mc", target::mc, &qvn::mc::ssyr2_trd_pairs_mc, &qvn::mc::ssyr2_trd_mc,
     &qvn::mc::ssyr2_trd_cbwr_path_mc, false, 4},
    {"mc3", target::mc3, &qvn::mc3::ssyr2_trd_pairs_mc3, &qvn::mc3::ssyr2_trd_mc3,
     &qvn::mc3::ssyr2_trd_cbwr_path_mc3, false, 4},
    {"avx", target::avx, &qvn::avx::ssyr2_trd_pairs_avx, &qvn::avx::ssyr2_trd_avx,
     &qvn::avx::ssyr2_trd_cbwr_path_avx, false, 8},
    {"avx2", target::avx2, &qvn::avx2::ssyr2_trd_pairs_avx2, &qvn::avx2::ssyr2_trd_avx2,
     &qvn::avx2::ssyr2_trd_cbwr_path_avx2, true, 8},
};

// Placements (floats past a 64-byte boundary) and the class they make: the
// common alignment code when lda is a multiple of 4 and A, x and y share
// their offset, mixed (-1) otherwise.
struct placement {
  int sa, sx, sy;
  int64_t lda_extra;
  int cls;
};
const placement placements[] = {
    {0, 0, 0, 0, 0},  {1, 1, 1, 0, 3},  {2, 2, 2, 4, 2},  {3, 3, 3, 0, 1},
    {0, 0, 0, 1, -1}, {0, 1, 0, 0, -1}, {2, 2, 3, 0, -1}, {1, 1, 1, 2, -1},
};

TEST(TrdSyr2Pairs, EveryPieceInItsGroupingForEachClass) {
  for (const paired& m : paired_members) {
    if (!qvn_test::can_run_case(m.isa, "ssyr2_trd member", m.name)) continue;
    int bad = 0, seed = 100;
    for (char u : {'U', 'L'})
      for (int64_t mm : {1, 2, 3, 4, 5, 6, 9, 12, 17, 22, 35})
        for (int64_t nn : {mm, mm - 1})
          for (const placement& pl : placements) {
            if (nn < 1) continue;
            const call c{u, mm, nn, (mm + 3) / 4 * 4 + pl.lda_extra, -1.0f};
            data want(c, ++seed, 0, 0, 0), got(c, seed, pl.sa, pl.sx, pl.sy);
            qvn::ref::ssyr2_trd_pairs_ref(m.fused, m.width, pl.cls, u, mm, nn, c.alpha, want.px,
                                          want.py, want.pa, c.lda);
            for (qvn::ssyr2_trd_fn f : {m.pairs, m.entry}) {
              data run(c, seed, pl.sa, pl.sx, pl.sy);
              run.apply(f, c);
              if (!same_bits(want.pa, run.pa, want.size(c)) && ++bad <= 3)
                ADD_FAILURE() << m.name << (f == m.entry ? "" : " pairs") << " uplo " << u << " m "
                              << mm << " n " << nn << " class " << pl.cls;
            }
            (void)got;
          }
    EXPECT_EQ(bad, 0) << m.name;
  }
}

// The class and the piece change the bits on these inputs, so the test
// above sees a wrong class or grouping.
TEST(TrdSyr2Pairs, ClassesGiveDifferentBits) {
  for (bool fused : {false, true})
    for (char u : {'U', 'L'}) {
      const call c{u, 22, 22, 24, 0.7f};
      data mixed(c, 9, 0, 0, 0), aligned(c, 9, 0, 0, 0), cols(c, 9, 0, 0, 0);
      qvn::ref::ssyr2_trd_pairs_ref(fused, 8, -1, u, c.m, c.n, c.alpha, mixed.px, mixed.py,
                                    mixed.pa, c.lda);
      qvn::ref::ssyr2_trd_pairs_ref(fused, 8, 1, u, c.m, c.n, c.alpha, aligned.px, aligned.py,
                                    aligned.pa, c.lda);
      qvn::ref::ssyr2_trd_xfirst_ref(fused, u, c.m, c.n, c.alpha, cols.px, cols.py, cols.pa, c.lda);
      // (Fused, the lower triangle groups every piece alike in both classes.)
      if (!fused || u == 'U') {
        EXPECT_FALSE(same_bits(mixed.pa, aligned.pa, mixed.size(c))) << fused << u;
      }
      EXPECT_FALSE(same_bits(aligned.pa, cols.pa, cols.size(c))) << fused << u;
    }
}

}  // namespace

}  // namespace test_trd_syr2
