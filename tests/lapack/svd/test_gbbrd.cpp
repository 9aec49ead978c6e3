// Band to bidiagonal by plane rotations (DGBBRD/SGBBRD): the factors and
// the bidiagonal against the definition, |d| and |e| against the reference
// LAPACK's dgbbrd_, and the argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "lapack/svd/band.h"
#include "lapack/svd/band_ref.h"

namespace test_gbbrd {

namespace {

using band_test::mat;

// Dense band -> LAPACK band storage (LDAB rows, KU + 1 + i - j, 1-based).
template <class T>
std::vector<T> to_band(const mat<T>& a, int64_t kl, int64_t ku, int64_t ldab) {
  std::vector<T> ab(size_t(ldab * a.n), T(-99));
  for (int64_t j = 0; j < a.n; ++j)
    for (int64_t i = std::max<int64_t>(0, j - ku); i <= std::min(a.m - 1, j + kl); ++i)
      ab[size_t(ku + i - j + j * ldab)] = a(i, j);
  return ab;
}

struct shape {
  int64_t m, n, kl, ku, ncc;
  const char* vect;
};
// Square, tall and wide; both bandwidths, upper only, lower only (the
// lower-bidiagonal finish), bidiagonal and diagonal bands (no chase); a
// wide band whose last step works on row M + 1 of P^T.
const shape k_shapes[] = {
    {9, 9, 2, 3, 2, "B"}, {12, 7, 3, 2, 0, "B"}, {6, 11, 1, 2, 3, "B"}, {10, 10, 0, 3, 0, "Q"},
    {9, 6, 3, 0, 2, "B"}, {7, 7, 1, 0, 1, "B"},  {8, 8, 0, 1, 0, "P"},  {5, 8, 0, 0, 0, "B"},
    {20, 20, 4, 4, 0, "B"}, {1, 1, 2, 2, 0, "B"}, {5, 9, 3, 3, 0, "n"},
};

using dgbbrd_ref_fn = void (*)(const char*, const int*, const int*, const int*, const int*,
                               const int*, double*, const int*, double*, double*, double*,
                               const int*, double*, const int*, double*, const int*, double*,
                               int*, size_t);

TEST(Gbbrd, DoubleFactorsBidiagonalAndReference) {
  std::string why;
  auto ref = reinterpret_cast<dgbbrd_ref_fn>(band_test::ref_symbol("dgbbrd_", &why));
  if (!ref) std::printf("reference comparison left out: %s\n", why.c_str());
  std::mt19937_64 g(3);
  for (const shape& s : k_shapes) {
    const int64_t m = s.m, n = s.n, mn = std::min(m, n), ldab = s.kl + s.ku + 2;
    const mat<double> a = band_test::random_band<double>(g, m, n, s.kl, s.ku);
    std::vector<double> ab = to_band(a, s.kl, s.ku, ldab), ab0 = ab;
    mat<double> q(m, m), pt(n, n), c0(m, std::max<int64_t>(s.ncc, 1)), c(m, std::max<int64_t>(s.ncc, 1));
    std::uniform_real_distribution<double> u(-1, 1);
    for (double& v : c0.a) v = u(g);
    c = c0;
    std::vector<double> d(mn), e(std::max<int64_t>(mn, 1)), work(2 * std::max(m, n));
    int64_t info = 7;
    qvn::DGBBRD(s.vect, &m, &n, &s.ncc, &s.kl, &s.ku, ab.data(), &ldab, d.data(), e.data(),
                q.p(), &q.ld, pt.p(), &pt.ld, c.p(), &c.ld, work.data(), &info);
    ASSERT_EQ(info, 0);
    const bool wq = s.vect[0] == 'B' || s.vect[0] == 'Q';
    const bool wp = s.vect[0] == 'B' || s.vect[0] == 'P';
    const char* tag = s.vect;
    if (wq && wp) {
      EXPECT_LT(band_test::orth_error(q), 1e-14) << m << "x" << n << " " << tag;
      EXPECT_LT(band_test::orth_error(pt), 1e-14) << m << "x" << n;
      EXPECT_LT(band_test::bidiag_residual(a, q, pt, d.data(), e.data()), 1e-14)
          << m << "x" << n << " kl " << s.kl << " ku " << s.ku;
    }
    if (wq && s.ncc > 0)  // C := Q^T*C0
      for (int64_t j = 0; j < s.ncc; ++j)
        for (int64_t i = 0; i < m; ++i) {
          long double t = 0;
          for (int64_t k = 0; k < m; ++k) t += (long double)q(k, i) * c0(k, j);
          EXPECT_NEAR(c(i, j), double(t), 1e-14) << i << " " << j;
        }
    if (!ref) continue;
    std::vector<double> rab = ab0, rd(mn), re(std::max<int64_t>(mn, 1)), rw(2 * std::max(m, n));
    mat<double> rq(m, m), rpt(n, n), rc = c0;
    const int im = int(m), in = int(n), incc = int(s.ncc), ikl = int(s.kl), iku = int(s.ku),
              ildab = int(ldab), ildq = int(rq.ld), ildpt = int(rpt.ld), ildc = int(rc.ld);
    int rinfo = 7;
    ref(s.vect, &im, &in, &incc, &ikl, &iku, rab.data(), &ildab, rd.data(), re.data(), rq.p(),
        &ildq, rpt.p(), &ildpt, rc.p(), &ildc, rw.data(), &rinfo, 1);
    ASSERT_EQ(rinfo, 0);
    for (int64_t i = 0; i < mn; ++i) EXPECT_NEAR(std::fabs(d[i]), std::fabs(rd[i]), 1e-13) << i;
    for (int64_t i = 0; i + 1 < mn; ++i) EXPECT_NEAR(std::fabs(e[i]), std::fabs(re[i]), 1e-13) << i;
  }
}

TEST(Gbbrd, SingleFactorsAndBidiagonal) {
  std::mt19937_64 g(4);
  for (const shape& s : {shape{11, 11, 3, 2, 0, "B"}, shape{7, 12, 2, 2, 0, "B"}, shape{9, 6, 2, 0, 0, "B"}}) {
    const int64_t m = s.m, n = s.n, mn = std::min(m, n), ldab = s.kl + s.ku + 1, one = 1;
    const mat<float> a = band_test::random_band<float>(g, m, n, s.kl, s.ku);
    std::vector<float> ab = to_band(a, s.kl, s.ku, ldab);
    mat<float> q(m, m), pt(n, n);
    std::vector<float> d(mn), e(mn), work(2 * std::max(m, n)), c(1);
    int64_t info = 7;
    qvn::SGBBRD("B", &m, &n, &s.ncc, &s.kl, &s.ku, ab.data(), &ldab, d.data(), e.data(), q.p(),
                &q.ld, pt.p(), &pt.ld, c.data(), &one, work.data(), &info);
    ASSERT_EQ(info, 0);
    EXPECT_LT(band_test::orth_error(q), 2e-6);
    EXPECT_LT(band_test::orth_error(pt), 2e-6);
    EXPECT_LT(band_test::bidiag_residual(a, q, pt, d.data(), e.data()), 4e-6) << m << "x" << n;
  }
}

// The first bad argument, in the published order; nothing is computed and
// the factors are left alone.
TEST(Gbbrd, ArgumentChecks) {
  struct row {
    const char* vect;
    int64_t m, n, ncc, kl, ku, ldab, ldq, ldpt, ldc, want;
  };
  const row rows[] = {
      {"X", 4, 4, 0, 1, 1, 3, 4, 4, 1, -1}, {"B", -1, 4, 0, 1, 1, 3, 4, 4, 1, -2},
      {"B", 4, -1, 0, 1, 1, 3, 4, 4, 1, -3}, {"B", 4, 4, -1, 1, 1, 3, 4, 4, 1, -4},
      {"B", 4, 4, 0, -1, 1, 3, 4, 4, 1, -5}, {"B", 4, 4, 0, 1, -1, 3, 4, 4, 1, -6},
      {"B", 4, 4, 0, 1, 1, 2, 4, 4, 1, -8},  {"Q", 4, 4, 0, 1, 1, 3, 3, 1, 1, -12},
      {"N", 4, 4, 0, 1, 1, 3, 0, 1, 1, -12}, {"P", 4, 4, 0, 1, 1, 3, 1, 3, 1, -14},
      {"B", 4, 4, 2, 1, 1, 3, 4, 4, 3, -16}, {"N", 4, 4, 0, 1, 1, 3, 1, 1, 0, -16},
  };
  for (const row& r : rows) {
    std::vector<double> ab(64, 1), q(64, 5), pt(64, 5), c(64), d(8), e(8), w(16);
    int64_t info = 0;
    qvn::DGBBRD(r.vect, &r.m, &r.n, &r.ncc, &r.kl, &r.ku, ab.data(), &r.ldab, d.data(),
                e.data(), q.data(), &r.ldq, pt.data(), &r.ldpt, c.data(), &r.ldc, w.data(),
                &info);
    EXPECT_EQ(info, r.want) << r.vect << " row " << &r - rows;
    EXPECT_EQ(q[0], 5);
    EXPECT_EQ(pt[0], 5);
  }
}

// An empty matrix still gets the identities of its sizes.
TEST(Gbbrd, EmptyMatrixSetsTheFactors) {
  const int64_t m = 0, n = 3, ncc = 0, kl = 1, ku = 1, ldab = 3, ldq = 1, ldpt = 3, ldc = 1;
  std::vector<double> pt(9, 7), q(1, 7), ab(9), c(1), d(1), e(1), w(6);
  int64_t info = 7;
  qvn::DGBBRD("B", &m, &n, &ncc, &kl, &ku, ab.data(), &ldab, d.data(), e.data(), q.data(), &ldq,
              pt.data(), &ldpt, c.data(), &ldc, w.data(), &info);
  EXPECT_EQ(info, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(pt[i], i % 4 == 0 ? 1.0 : 0.0) << i;
}

}  // namespace

}  // namespace test_gbbrd
