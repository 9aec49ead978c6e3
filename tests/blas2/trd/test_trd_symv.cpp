// The symmetric matrix-vector kernels of the tridiagonal reduction: every
// member bit for bit against the reference program of its accumulation
// scheme, accuracy against long double, the unstored triangle never read,
// y's pre-scaling and quick returns, and operands against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "blas2/trd/trd_cases.h"
#include "support/guard_pages.h"

namespace test_trd_symv {

namespace {

using namespace trd_test;

struct call {
  char uplo;
  int64_t n, k, lda;
  float alpha, beta;
  int shift;  // floats by which a, x and y sit past a 64-byte boundary
};

// The row ranges of these orders take every length up to 69, across each
// member's step boundaries (7, 8, 15, 16, 17, 23, 24, 31, 32, 33, 48 ...).
std::vector<call> calls() {
  std::vector<call> c;
  int s = 0;
  for (char u : {'U', 'L', 'u', 'x'})
    for (int64_t n : {1, 2, 9, 17, 33, 49, 70})
      for (float beta : {0.0f, 1.0f, -0.75f, -0.0f}) {
        c.push_back({u, n, n, n + 3, 0.625f, beta, s++ % 4});
        if (n > 3) c.push_back({u, n, n - 3, n, -1.375f, beta, s++ % 4});
      }
  return c;
}

struct run {
  std::vector<float> a, x, y;
  const float *pa, *px;
  float* py;
  run(const call& c, uint64_t seed) {
    rng g(seed);
    std::vector<float> m = matrix(c.uplo, c.n, c.lda, g);
    a.assign(m.size() + 16, 0.0f), x.assign(c.n + 16, 0.0f), y.assign(c.n + 16, 0.0f);
    float *ba = align(a), *bx = align(x), *by = align(y);
    std::copy(m.begin(), m.end(), ba);
    g.fill(bx, c.n), g.fill(by, c.n);
    // Non-finite y must not survive beta = 0.
    if (c.beta == 0.0f && c.n > 1) by[0] = std::nanf(""), by[1] = -INFINITY;
    pa = ba, px = bx, py = by;
    (void)c;
  }
  float* align(std::vector<float>& v) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(v.data());
    return v.data() + ((64 - p % 64) % 64) / 4;
  }
  void invoke(qvn::ssymv_trd_fn f, const call& c, int shift) {
    // Same data, placed `shift` floats later.
    std::vector<float> ca(pa, pa + c.lda * c.n), cx(px, px + c.n), cy(py, py + c.n);
    float* sa = const_cast<float*>(pa) + shift;
    float* sx = const_cast<float*>(px) + shift;
    py += shift;
    std::copy(ca.begin(), ca.end(), sa), std::copy(cx.begin(), cx.end(), sx);
    std::copy(cy.begin(), cy.end(), py);
    pa = sa, px = sx;
    const int64_t inc = 1;
    f(&c.uplo, &c.n, &c.k, &c.alpha, pa, &c.lda, px, &inc, &c.beta, py, &inc, 1);
  }
};

TEST(TrdSymv, EveryMemberMatchesItsSchemeBitForBit) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.isa, "ssymv_trd member", m.name)) continue;
    int bad = 0, seed = 0;
    for (const call& c : calls()) {
      for (qvn::ssymv_trd_fn f : {m.symv, m.symv_sweep}) {
        // (The entries of the four-column members take that road here, with
        // the mode off; they are checked below.)
        if (f == m.symv && m.pairs) continue;
        run want(c, ++seed), got(c, seed);
        qvn::ref::ssymv_trd_sweep_ref(m.scheme, c.uplo, c.n, c.k, c.alpha, want.pa, c.lda, want.px,
                                      c.beta, want.py);
        got.invoke(f, c, c.shift);
        if (!same_bits(want.py, got.py, c.n) && ++bad <= 3)
          ADD_FAILURE() << m.name << (f == m.symv ? "" : " sweep") << " uplo " << c.uplo << " n "
                        << c.n << " k " << c.k << " beta " << c.beta << " shift " << c.shift;
      }
    }
    EXPECT_EQ(bad, 0) << m.name;
  }
}

// The inputs above are sharp enough to tell the five schemes apart.
TEST(TrdSymv, CasesTellTheSchemesApart) {
  using qvn::ref::trd_sum;
  const trd_sum all[] = {trd_sum::four_lane, trd_sum::eight_lane, trd_sum::eight_fused,
                         trd_sum::tkr16, trd_sum::wide16};
  const call c{'L', 70, 70, 70, 0.625f, 0.0f, 0};
  std::vector<std::vector<float>> out;
  for (trd_sum s : all) {
    run r(c, 7);
    qvn::ref::ssymv_trd_sweep_ref(s, c.uplo, c.n, c.k, c.alpha, r.pa, c.lda, r.px, c.beta, r.py);
    out.emplace_back(r.py, r.py + c.n);
  }
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t j = i + 1; j < out.size(); ++j)
      EXPECT_FALSE(same_bits(out[i].data(), out[j].data(), c.n)) << i << " vs " << j;
}

// Against the full symmetric product in long double.
TEST(TrdSymv, AccurateAgainstLongDouble) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.isa, "ssymv_trd member", m.name)) continue;
    for (char u : {'U', 'L'})
      for (int64_t n : {5, 64, 203}) {
        const call c{u, n, n, n + 1, 0.8125f, 0.5f, 0};
        run r(c, 11 + n);
        std::vector<long double> want(n), mag(n);
        for (int64_t i = 0; i < n; ++i) {
          want[i] = 0.5L * r.py[i], mag[i] = std::fabs(want[i]);
          for (int64_t j = 0; j < n; ++j) {
            const float aij = stored(u, i, j) ? r.pa[i + j * c.lda] : r.pa[j + i * c.lda];
            const long double t = 0.8125L * aij * r.px[j];
            want[i] += t, mag[i] += std::fabs(t);
          }
        }
        const int64_t one = 1;
        m.symv(&c.uplo, &c.n, &c.k, &c.alpha, r.pa, &c.lda, r.px, &one, &c.beta, r.py, &one, 1);
        for (int64_t i = 0; i < n; ++i)
          EXPECT_LE(std::fabs(r.py[i] - want[i]), 2.0L * (n + 2) * 0x1p-24L * mag[i])
              << m.name << " " << u << " n " << n << " row " << i;
      }
  }
}

// n < 1 or k < 1 touches nothing, whatever beta; beta = 1 keeps NaN in y,
// beta = NaN turns every element NaN.
TEST(TrdSymv, QuickReturnsAndBetaEdges) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.isa, "ssymv_trd member", m.name)) continue;
    const float* none = static_cast<const float*>(qvn_test::no_access_page());
    const int64_t one = 1, zero = 0, three = 3, lda = 3;
    const float alpha = 1.0f, nan = std::nanf("");
    float y[3] = {1.0f, 2.0f, 3.0f};
    m.symv("U", &zero, &three, &alpha, none, &lda, none, &one, &nan, const_cast<float*>(none), &one,
           1);
    m.symv("L", &three, &zero, &alpha, none, &lda, none, &one, &nan, y, &one, 1);
    EXPECT_EQ(y[1], 2.0f) << m.name;
    const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, x[3] = {1, 1, 1}, b1 = 1.0f;
    y[0] = nan;
    m.symv("L", &three, &three, &alpha, a, &lda, x, &one, &b1, y, &one, 1);
    EXPECT_TRUE(std::isnan(y[0]) && !std::isnan(y[1])) << m.name;
    float z[3] = {1.0f, 2.0f, 3.0f};
    m.symv("U", &three, &three, &alpha, a, &lda, x, &one, &nan, z, &one, 1);
    EXPECT_TRUE(std::isnan(z[0]) && std::isnan(z[1]) && std::isnan(z[2])) << m.name;
  }
}

// The class the four-column road must find for these operands.
int expected_class(int64_t lda, const float* a, const float* x, const float* y) {
  const uintptr_t pa = reinterpret_cast<uintptr_t>(a) % 16;
  if (lda % 4 != 0 || pa % 4 != 0 || pa != reinterpret_cast<uintptr_t>(x) % 16 ||
      pa != reinterpret_cast<uintptr_t>(y) % 16)
    return -1;
  return static_cast<int>((16 - pa) % 16 / 4);
}

// x and y flush against a guard at either end, and A's last column ending
// at one: the masked and single-row tails read and write nothing beyond.
TEST(TrdSymv, OperandsAgainstGuardPages) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.isa, "ssymv_trd member", m.name)) continue;
    for (bool at_end : {true, false})
      for (char u : {'U', 'L'})
        for (int64_t n : {1, 3, 7, 15, 17, 31, 33, 47}) {
          const int64_t lda = n, one = 1;
          qvn_test::guarded_array<float> ga(n * lda, at_end), gx(n, at_end), gy(n, at_end);
          rng g(n);
          std::vector<float> a = matrix(u, n, lda, g);
          std::copy(a.begin(), a.end(), ga.data);
          g.fill(gx.data, n), g.fill(gy.data, n);
          std::vector<float> want(gy.data, gy.data + n);
          const float alpha = 0.5f, beta = 0.25f;
          if (m.pairs)
            qvn::ref::ssymv_trd_fourcol_ref(m.scheme,
                                            expected_class(lda, ga.data, gx.data, gy.data), u, n, n,
                                            alpha, ga.data, lda, gx.data, beta, want.data());
          else
            qvn::ref::ssymv_trd_sweep_ref(m.scheme, u, n, n, alpha, ga.data, lda, gx.data, beta,
                                          want.data());
          m.symv(&u, &n, &n, &alpha, ga.data, &lda, gx.data, &one, &beta, gy.data, &one, 1);
          EXPECT_TRUE(same_bits(want.data(), gy.data, n)) << m.name << " " << u << " n " << n;
        }
  }
}

// ---- the four-column road of the mode off -----------------------------------

struct fourcol {
  const char* name;
  target isa;
  qvn::ssymv_trd_fn road, entry;
  qvn::ref::trd_sum scheme;
};
const fourcol fourcol_members[] = {
    {"mc", target::mc, &qvn::mc::ssymv_trd_fourcol_mc, &qvn::mc::ssymv_trd_mc,
     qvn::ref::trd_sum::four_lane},
    {"mc3", target::mc3, &qvn::mc3::ssymv_trd_fourcol_mc3, &qvn::mc3::ssymv_trd_mc3,
     qvn::ref::trd_sum::four_lane},
    {"avx", target::avx, &qvn::avx::ssymv_trd_fourcol_avx, &qvn::avx::ssymv_trd_avx,
     qvn::ref::trd_sum::eight_lane},
    {"avx2", target::avx2, &qvn::avx2::ssymv_trd_fourcol_avx2, &qvn::avx2::ssymv_trd_avx2,
     qvn::ref::trd_sum::eight_fused},
};

// Placements (floats past a 64-byte boundary for A, x, y), the lda added
// to a multiple of 4, and the class they make.
struct placement {
  int sa, sx, sy;
  int64_t lda_extra;
  int cls;
};
const placement placements[] = {
    {0, 0, 0, 0, 0},  {1, 1, 1, 0, 3},  {2, 2, 2, 4, 2},  {3, 3, 3, 0, 1},
    {0, 0, 0, 1, -1}, {1, 0, 1, 0, -1}, {3, 3, 2, 0, -1}, {2, 2, 2, 3, -1},
};

struct placed {
  std::vector<float> a, x, y;
  float *pa, *px, *py;
  placed(char u, int64_t n, int64_t lda, const placement& pl, uint64_t seed, float beta) {
    rng g(seed);
    const std::vector<float> m = matrix(u, n, lda, g);
    a.assign(m.size() + 32, 0.0f), x.assign(n + 32, 0.0f), y.assign(n + 32, 0.0f);
    pa = at(a, pl.sa), px = at(x, pl.sx), py = at(y, pl.sy);
    std::copy(m.begin(), m.end(), pa);
    g.fill(px, n), g.fill(py, n);
    if (beta == 0.0f) py[0] = std::nanf("");
  }
  static float* at(std::vector<float>& v, int shift) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(v.data());
    return v.data() + ((64 - p % 64) % 64) / 4 + shift;
  }
};

// Blocks and single columns, peeled rows, vector steps and left-over rows,
// in both triangles, for every class.
TEST(TrdSymvFourColumns, EveryMemberMatchesItsRoadForEachClass) {
  for (const fourcol& m : fourcol_members) {
    if (!qvn_test::can_run_case(m.isa, "ssymv_trd member", m.name)) continue;
    int bad = 0, seed = 300;
    for (char u : {'U', 'L'})
      for (int64_t n : {1, 3, 4, 5, 8, 11, 21, 38, 45})
        for (int64_t k : {n, n - 1, n - 2})
          for (const placement& pl : placements) {
            if (k < 1) continue;
            const int64_t lda = (n + 3) / 4 * 4 + pl.lda_extra, one = 1;
            const float alpha = 0.7f, beta = k == n ? 0.0f : 1.5f;
            placed want(u, n, lda, pl, ++seed, beta);
            qvn::ref::ssymv_trd_fourcol_ref(m.scheme, pl.cls, u, n, k, alpha, want.pa, lda, want.px,
                                            beta, want.py);
            for (qvn::ssymv_trd_fn f : {m.road, m.entry}) {
              placed got(u, n, lda, pl, seed, beta);
              f(&u, &n, &k, &alpha, got.pa, &lda, got.px, &one, &beta, got.py, &one, 1);
              if (!same_bits(want.py, got.py, n) && ++bad <= 3)
                ADD_FAILURE() << m.name << (f == m.entry ? "" : " road") << " uplo " << u << " n "
                              << n << " k " << k << " class " << pl.cls;
            }
          }
    EXPECT_EQ(bad, 0) << m.name;
  }
}

// The class changes the bits on these inputs, and the road differs from
// the column sweep: the test above sees a wrong class or a wrong road.
TEST(TrdSymvFourColumns, ClassesGiveDifferentBits) {
  using qvn::ref::trd_sum;
  for (trd_sum s : {trd_sum::four_lane, trd_sum::eight_lane, trd_sum::eight_fused})
    for (char u : {'U', 'L'}) {
      const int64_t n = 45, lda = 48;
      std::vector<float> out[3];
      for (int v = 0; v < 3; ++v) {
        placed p(u, n, lda, placements[0], 17, 0.5f);
        if (v < 2)
          qvn::ref::ssymv_trd_fourcol_ref(s, v == 0 ? -1 : 1, u, n, n, 0.7f, p.pa, lda, p.px, 0.5f,
                                          p.py);
        else
          qvn::ref::ssymv_trd_sweep_ref(s, u, n, n, 0.7f, p.pa, lda, p.px, 0.5f, p.py);
        out[v].assign(p.py, p.py + n);
      }
      EXPECT_FALSE(same_bits(out[0].data(), out[1].data(), n)) << int(s) << u;
      EXPECT_FALSE(same_bits(out[0].data(), out[2].data(), n)) << int(s) << u;
      EXPECT_FALSE(same_bits(out[1].data(), out[2].data(), n)) << int(s) << u;
    }
}

}  // namespace

namespace {

using namespace trd_test;

// Operands that are not even 4-byte aligned (a caller's packed buffer):
// the mixed class, computed correctly.
TEST(TrdSymvFourColumns, OperandsOffFourByteBoundaries) {
  for (const fourcol& m : fourcol_members) {
    if (!qvn_test::can_run_case(m.isa, "ssymv_trd member", m.name)) continue;
    for (char u : {'U', 'L'}) {
      const int64_t n = 23, lda = 24, one = 1;
      const float alpha = 0.7f, beta = 0.5f;
      placed want(u, n, lda, placements[0], 41, beta);
      std::vector<char> ba(lda * n * 4 + 8), bx(n * 4 + 8), by(n * 4 + 8);
      std::memcpy(ba.data() + 1, want.pa, lda * n * 4);
      std::memcpy(bx.data() + 2, want.px, n * 4);
      std::memcpy(by.data() + 1, want.py, n * 4);
      qvn::ref::ssymv_trd_fourcol_ref(m.scheme, -1, u, n, n, alpha, want.pa, lda, want.px, beta,
                                      want.py);
      m.entry(&u, &n, &n, &alpha, reinterpret_cast<const float*>(ba.data() + 1), &lda,
              reinterpret_cast<const float*>(bx.data() + 2), &one, &beta,
              reinterpret_cast<float*>(by.data() + 1), &one, 1);
      EXPECT_EQ(std::memcmp(want.py, by.data() + 1, n * 4), 0) << m.name << " " << u;
    }
  }
}

}  // namespace

}  // namespace test_trd_symv
