// Householder band reduction in full storage (XDGBBRDM/XSGBBRDM, the
// checking fronts DGBBRDM/SGBBRDM and the blocked factor application):
// factors and bidiagonal against the definition for both orientations,
// singular values against the reference LAPACK where no factor is formed,
// the argument checks with the rejected shapes, and the no-memory return.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lapack/svd/band.h"
#include "lapack/svd/band_ref.h"
#include "runtime/mem.h"

namespace test_gbbrdm {

namespace {

using band_test::mat;

template <class T>
mat<T> identity(int64_t n) {
  mat<T> x(n, n);
  for (int64_t i = 0; i < n; ++i) x(i, i) = T(1);
  return x;
}

struct run_result {
  std::vector<double> d, e;
  int64_t info;
};

// One reduction of a through the front; q (m by m) and pt (n by n) are
// updated in place.
template <class T>
run_result reduce(const char* vect, int64_t orient, const mat<T>& a, int64_t kl, int64_t ku,
                  mat<T>& q, mat<T>& pt) {
  mat<T> ab = a;
  const int64_t m = a.m, n = a.n, nq = m, one = 1;
  std::vector<T> work(size_t(2 * (kl + ku + std::max(m, n))), T(-3));
  const int64_t lwork = int64_t(work.size());
  T c = 0;
  run_result r;
  int64_t ldq = std::max<int64_t>(q.ld, 1), ldpt = std::max<int64_t>(pt.ld, 1);
  if constexpr (sizeof(T) == 8)
    qvn::DGBBRDM(vect, &orient, &m, &n, &nq, &kl, &ku, ab.p(), &ab.ld, q.p(), &ldq, pt.p(),
                 &ldpt, &c, &one, work.data(), &lwork, &r.info);
  else
    qvn::SGBBRDM(vect, &orient, &m, &n, &nq, &kl, &ku, ab.p(), &ab.ld, q.p(), &ldq, pt.p(),
                 &ldpt, &c, &one, work.data(), &lwork, &r.info);
  for (int64_t i = 0; i < n; ++i) r.d.push_back(double(work[size_t(i)]));
  for (int64_t i = 0; i + 1 < n; ++i) r.e.push_back(double(work[size_t(n + i)]));
  return r;
}

struct shape {
  int64_t m, n, kl, ku;
};
// Square and tall, equal bandwidths as the two-stage reduction passes them
// and unequal ones; enough steps for several factor groups (3*KU left,
// 2*KL right) and bulges that run off the bottom; a tall matrix whose band
// ends above its last rows.
const shape k_shapes[] = {{12, 12, 3, 3}, {30, 30, 2, 2}, {9, 9, 1, 1}, {20, 14, 2, 2},
                          {16, 10, 2, 3}, {13, 13, 3, 1}, {25, 8, 3, 3}, {2, 2, 1, 1},
                          {3, 3, 1, 1},   {1, 1, 1, 1}};

TEST(Gbbrdm, FactorsAndBidiagonalBothOrientations) {
  std::mt19937_64 g(8);
  for (const shape& s : k_shapes) {
    const mat<double> a = band_test::random_band<double>(g, s.m, s.n, s.kl, s.ku, s.m + 1);
    const auto tag = ::testing::Message() << s.m << "x" << s.n << " kl " << s.kl << " ku " << s.ku;
    mat<double> q = identity<double>(s.m), pt = identity<double>(s.n);
    const run_result r = reduce("B", 1, a, s.kl, s.ku, q, pt);
    ASSERT_EQ(r.info, 0) << tag;
    EXPECT_LT(band_test::orth_error(q), 1e-14) << tag;
    EXPECT_LT(band_test::orth_error(pt), 1e-14) << tag;
    EXPECT_LT(band_test::bidiag_residual(a, q, pt, r.d.data(), r.e.data()), 2e-14) << tag;
    // Orientation <= 0 gives the transposed factors, and the same bidiagonal.
    mat<double> qt = identity<double>(s.m), p = identity<double>(s.n);
    const run_result rt = reduce("b", 0, a, s.kl, s.ku, qt, p);
    ASSERT_EQ(rt.info, 0) << tag;
    EXPECT_EQ(rt.d, r.d) << tag;
    EXPECT_EQ(rt.e, r.e) << tag;
    double worst = 0;
    for (int64_t i = 0; i < s.m; ++i)
      for (int64_t j = 0; j < s.m; ++j) worst = std::max(worst, std::fabs(qt(i, j) - q(j, i)));
    for (int64_t i = 0; i < s.n; ++i)
      for (int64_t j = 0; j < s.n; ++j) worst = std::max(worst, std::fabs(p(i, j) - pt(j, i)));
    EXPECT_LT(worst, 1e-14) << tag;
    // Without factors: the same bidiagonal bit for bit (no buffers taken).
    mat<double> none(1, 1);
    const run_result rn = reduce("N", 1, a, s.kl, s.ku, none, none);
    EXPECT_EQ(rn.d, r.d) << tag;
    EXPECT_EQ(rn.e, r.e) << tag;
  }
}

// Bands whose squared norms underflow the fast path's threshold, or whose
// segments are already zero, take the careful reflector road (rescaling,
// a second product): the reduction must stay exact relative to the scale.
TEST(Gbbrdm, TinyAndZeroSegmentsTakeTheCarefulRoad) {
  std::mt19937_64 g(15);
  for (double scale : {1e-160, 1e-300, 1.0}) {
    mat<double> a = band_test::random_band<double>(g, 15, 12, 2, 2);
    for (double& v : a.a) v *= scale;
    if (scale == 1.0)  // a column and a row whose band segments vanish
      for (int64_t i = 4; i < 8; ++i) {
        a(i, 4) = 0;
        a(4, i) = 0;
      }
    mat<double> q = identity<double>(15), pt = identity<double>(12);
    const run_result r = reduce("B", 1, a, 2, 2, q, pt);
    ASSERT_EQ(r.info, 0);
    std::vector<double> d = r.d, e = r.e;
    for (double& v : d) v /= scale;
    for (double& v : e) v /= scale;
    mat<double> as = a;
    for (double& v : as.a) v /= scale;
    EXPECT_LT(band_test::orth_error(q), 1e-14) << scale;
    EXPECT_LT(band_test::orth_error(pt), 1e-14) << scale;
    EXPECT_LT(band_test::bidiag_residual(as, q, pt, d.data(), e.data()), 2e-14) << scale;
  }
}

// The factors are applied on top of what Q and P^T hold.
TEST(Gbbrdm, FactorsAccumulateOntoTheGivenMatrices) {
  std::mt19937_64 g(9);
  const shape s{14, 11, 2, 2};
  const mat<double> a = band_test::random_band<double>(g, s.m, s.n, s.kl, s.ku);
  mat<double> q = identity<double>(s.m), pt = identity<double>(s.n);
  reduce("B", 1, a, s.kl, s.ku, q, pt);
  mat<double> q0(s.m, s.m), q1;
  std::uniform_real_distribution<double> u(-1, 1);
  for (double& v : q0.a) v = u(g);
  q1 = q0;
  mat<double> pt1 = identity<double>(s.n);
  reduce("Q", 1, a, s.kl, s.ku, q1, pt1);
  for (int64_t i = 0; i < s.m; ++i)
    for (int64_t j = 0; j < s.m; ++j) {
      long double t = 0;
      for (int64_t k = 0; k < s.m; ++k) t += (long double)q0(i, k) * q(k, j);
      EXPECT_NEAR(q1(i, j), double(t), 1e-14);
    }
}

TEST(Gbbrdm, SingleFactorsAndBidiagonal) {
  std::mt19937_64 g(10);
  for (const shape& s : {shape{18, 18, 3, 3}, shape{21, 12, 2, 2}}) {
    const mat<float> a = band_test::random_band<float>(g, s.m, s.n, s.kl, s.ku);
    mat<float> q = identity<float>(s.m), pt = identity<float>(s.n);
    const run_result r = reduce("B", 1, a, s.kl, s.ku, q, pt);
    ASSERT_EQ(r.info, 0);
    std::vector<float> d(r.d.begin(), r.d.end()), e(r.e.begin(), r.e.end());
    EXPECT_LT(band_test::orth_error(q), 3e-6);
    EXPECT_LT(band_test::orth_error(pt), 3e-6);
    EXPECT_LT(band_test::bidiag_residual(a, q, pt, d.data(), e.data()), 5e-6);
  }
}

// One zero bandwidth is taken where no factor group needs it; the singular
// values of the result must be those of the band.
TEST(Gbbrdm, OneSidedBandsKeepTheSingularValues) {
  std::string why;
  std::mt19937_64 g(12);
  struct row {
    shape s;
    const char* vect;
  };
  for (const row& rw : {row{{11, 9, 0, 3}, "Q"}, row{{10, 10, 2, 0}, "P"}, row{{12, 8, 0, 2}, "N"}}) {
    const mat<double> a = band_test::random_band<double>(g, rw.s.m, rw.s.n, rw.s.kl, rw.s.ku);
    mat<double> q = identity<double>(rw.s.m), pt = identity<double>(rw.s.n);
    const run_result r = reduce(rw.vect, 1, a, rw.s.kl, rw.s.ku, q, pt);
    ASSERT_EQ(r.info, 0) << rw.vect;
    const std::vector<double> want = band_test::ref_singular_values(a, &why);
    if (want.empty()) {
      std::printf("singular value check left out: %s\n", why.c_str());
      return;
    }
    const std::vector<double> got =
        band_test::ref_singular_values(band_test::bidiag_matrix(r.d.data(), r.e.data(), rw.s.n), &why);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-13) << rw.vect << " " << i;
  }
}

// Checks, in order, through the front and the reduction itself (positions
// count the arguments without MODE/ORIENT). The rejected shapes would
// otherwise divide by zero or read past the band.
TEST(Gbbrdm, ArgumentChecksAndRejectedShapes) {
  struct row {
    const char* vect;
    int64_t m, n, nq, kl, ku, ldab, ldq, ldpt, ldc, lwork, want;
  };
  const row rows[] = {
      {"X", 6, 6, 6, 1, 1, 6, 6, 6, 1, 99, -1},  {"B", -1, 6, 6, 1, 1, 6, 6, 6, 1, 99, -2},
      {"B", 6, -1, 6, 1, 1, 6, 6, 6, 1, 99, -3}, {"N", 5, 6, 6, 1, 1, 6, 1, 1, 1, 99, -3},
      {"B", 6, 6, -1, 1, 1, 6, 6, 6, 1, 99, -4}, {"B", 6, 6, 6, -1, 1, 6, 6, 6, 1, 99, -5},
      {"N", 6, 6, 6, 0, 0, 6, 1, 1, 1, 99, -5},  {"P", 6, 6, 6, 0, 2, 6, 1, 6, 1, 99, -5},
      {"B", 6, 6, 6, 1, -1, 6, 6, 6, 1, 99, -6}, {"Q", 6, 6, 6, 2, 0, 6, 6, 1, 1, 99, -6},
      {"B", 6, 6, 6, 1, 1, 5, 6, 6, 1, 99, -8},  {"Q", 6, 6, 6, 1, 1, 6, 5, 1, 1, 99, -10},
      {"N", 6, 6, 6, 1, 1, 6, 0, 1, 1, 99, -10}, {"P", 6, 6, 6, 1, 1, 6, 1, 5, 1, 99, -12},
      {"N", 6, 6, 6, 1, 1, 6, 1, 1, 0, 99, -14}, {"N", 6, 6, 6, 1, 1, 6, 1, 1, 1, 15, -16},
  };
  for (const row& r : rows) {
    std::vector<double> ab(64, 2), q(64, 5), pt(64, 5), w(99, 4);
    double c = 0;
    const int64_t mode = 1;
    int64_t info = 0;
    qvn::DGBBRDM(r.vect, &mode, &r.m, &r.n, &r.nq, &r.kl, &r.ku, ab.data(), &r.ldab, q.data(),
                 &r.ldq, pt.data(), &r.ldpt, &c, &r.ldc, w.data(), &r.lwork, &info);
    EXPECT_EQ(info, r.want) << "front, row " << &r - rows;
    if (r.want == -16) continue;  // the reduction has no LWORK
    info = 0;
    qvn::XDGBBRDM(r.vect, &mode, &r.m, &r.n, &r.nq, &r.kl, &r.ku, ab.data(), &r.ldab, q.data(),
                  &r.ldq, pt.data(), &r.ldpt, &c, &r.ldc, w.data(), &info);
    EXPECT_EQ(info, r.want) << "reduction, row " << &r - rows;
    EXPECT_TRUE(ab[0] == 2 && q[0] == 5 && pt[0] == 5 && w[0] == 4) << "row " << &r - rows;
  }
  // The single front reports under its own name the same way.
  std::vector<float> ab(64), q(64), pt(64), w(99);
  float c = 0;
  const int64_t m = 5, n = 6, nq = 6, kl = 1, ku = 1, ld = 6, ldc = 1, lwork = 99, mode = 1;
  int64_t info = 0;
  qvn::SGBBRDM("N", &mode, &m, &n, &nq, &kl, &ku, ab.data(), &ld, q.data(), &ld, pt.data(), &ld,
               &c, &ldc, w.data(), &lwork, &info);
  EXPECT_EQ(info, -3);
}

TEST(Gbbrdm, WorkspaceQueryAndEmptyMatrix) {
  const int64_t m = 10, n = 8, nq = 10, kl = 2, ku = 3, ldab = 10, ldc = 1, q1 = -1, mode = 1;
  double w[2] = {0, 0}, ab = 0, q = 0, c = 0;
  int64_t info = 5;
  qvn::DGBBRDM("B", &mode, &m, &n, &nq, &kl, &ku, &ab, &ldab, &q, &ldab, &q, &ldab, &c, &ldc, w,
               &q1, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(w[0], 31.0);
  const int64_t zero = 0;
  w[0] = 7;
  qvn::DGBBRDM("B", &mode, &zero, &n, &nq, &kl, &ku, &ab, &ldab, &q, &ldab, &q, &ldab, &c, &ldc, w,
               &q1, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(w[0], 7.0);
}

// The explicit blocks against products of the reflectors built one by one:
// columns (H1*H2*...) and rows (G_R*...*G1), factors from TAU (leading
// elements kept) or from the leading elements (left at 1); a zero factor
// is the identity.
TEST(Gbbrdm, FormBlockMatchesTheReflectorProduct) {
  std::mt19937_64 g(14);
  std::uniform_real_distribution<double> u(-1, 1);
  const int64_t order = 7, count = 4, w = 4, ldv = 9, ldw = 8;
  for (int64_t kind : {0, 1})
    for (int64_t first : {0, 1}) {
      // Reflector t (0-based) starts at (t, t) and runs w long (cut at
      // the order) down its column (kind 0) or along its row (kind 1).
      std::vector<double> v(size_t(ldv * ldv)), tau(count);
      for (double& x : v) x = u(g);
      auto at = [&](int64_t t, int64_t i) -> double& {
        return kind == 0 ? v[size_t(t + i + t * ldv)] : v[size_t(t + (t + i) * ldv)];
      };
      for (int64_t t = 0; t < count; ++t) {
        tau[size_t(t)] = t == 2 ? 0.0 : 1 + 0.5 * u(g);
        at(t, 0) = first ? 9.0 + t : tau[size_t(t)];
      }
      const std::vector<double> v0 = v;
      // Reference: start from I, multiply by each reflector in turn.
      std::vector<long double> p(size_t(order * order), 0);
      for (int64_t i = 0; i < order; ++i) p[size_t(i + i * order)] = 1;
      for (int64_t t = 0; t < count; ++t) {
        const int64_t len = std::min(w, order - t);
        std::vector<long double> vec(size_t(order), 0);
        vec[size_t(t)] = 1;
        for (int64_t i = 1; i < len; ++i) vec[size_t(t + i)] = at(t, i);
        const long double tt = tau[size_t(t)];
        if (kind == 0) {  // P := P*(I - tau v v^T)
          for (int64_t i = 0; i < order; ++i) {
            long double dot = 0;
            for (int64_t k = 0; k < order; ++k) dot += p[size_t(i + k * order)] * vec[size_t(k)];
            for (int64_t k = 0; k < order; ++k) p[size_t(i + k * order)] -= tt * dot * vec[size_t(k)];
          }
        } else {  // P := (I - tau v v^T)*P
          for (int64_t j = 0; j < order; ++j) {
            long double dot = 0;
            for (int64_t k = 0; k < order; ++k) dot += vec[size_t(k)] * p[size_t(k + j * order)];
            for (int64_t k = 0; k < order; ++k) p[size_t(k + j * order)] -= tt * dot * vec[size_t(k)];
          }
        }
      }
      std::vector<double> w1(static_cast<size_t>(ldw * ldw), 7.0), w2(static_cast<size_t>(order));
      const int64_t r = kind == 0 ? order : count, sz = kind == 0 ? count : order;
      qvn::xdgbbrdm_form_block(&kind, &first, &r, &sz, &w, tau.data(), v.data(), &ldv, w1.data(),
                               &ldw, w2.data());
      for (int64_t j = 0; j < order; ++j)
        for (int64_t i = 0; i < order; ++i)
          EXPECT_NEAR(w1[size_t(i + j * ldw)], double(p[size_t(i + j * order)]), 1e-15)
              << "kind " << kind << " first " << first << " (" << i << "," << j << ")";
      for (int64_t t = 0; t < count; ++t)
        EXPECT_EQ(at(t, 0), first ? v0[size_t(t + t * ldv)] : 1.0) << kind << first << t;
    }
}

// No memory for the factor blocks: INFO = -100, nothing computed.
TEST(Gbbrdm, NoWorkMemory) {
  std::mt19937_64 g(13);
  const mat<double> a = band_test::random_band<double>(g, 8, 8, 2, 2);
  mat<double> ab = a, q = identity<double>(8), pt = identity<double>(8);
  std::vector<double> w(64, 3);
  const int64_t m = 8, kl = 2, one = 1, ldc = 1;
  double c = 0;
  int64_t info = 0;
  qvn::mem_test_fail_after(1);
  qvn::XDGBBRDM("B", &one, &m, &m, &m, &kl, &kl, ab.p(), &ab.ld, q.p(), &q.ld, pt.p(), &pt.ld, &c,
                &ldc, w.data(), &info);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(info, -100);
  EXPECT_EQ(ab.a, a.a);
  EXPECT_EQ(w[0], 3.0);
}

}  // namespace

}  // namespace test_gbbrdm
