// The second stage of the two-stage reduction, SSBRDB, and the blocked
// application of its reflectors, SLAEH2: eigenvalues kept and Q*T*Q^T = B
// for both storages, one-at-a-time and blocked Q updates alike, the
// half-widths 0 and 1, the argument checks; SLAEH2's two paths against a
// plain one-reflector-at-a-time product, and a non-positive K.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lapack/eigen/symmetric/sym2.h"
#include "runtime/mem.h"
#include "sym2_check.h"

namespace test_sym2_band {

namespace {

constexpr float k_eps = 5.96046448e-8f;

// A random symmetric band matrix of half-width kd in full storage.
std::vector<float> band_matrix(int64_t n, int64_t kd, uint32_t seed) {
  auto a = eig_test::symmetric(n, n, seed);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i)
      if (std::abs(i - j) > kd) a[i + j * n] = 0.0f;
  return a;
}

// Band storage with LDAB rows: lower B(i, j) at AB(1+i-j, j), upper at
// AB(2*KD+i-j, j) (row 1 for KD = 0); -9 elsewhere to show stray reads.
std::vector<float> to_band(const std::vector<float>& a, int64_t n, int64_t kd, bool upper,
                           int64_t ldab) {
  std::vector<float> ab(static_cast<size_t>(ldab * n), -9.0f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (std::abs(i - j) > kd) continue;
      if (!upper && i >= j) ab[(i - j) + j * ldab] = a[i + j * n];
      if (upper && i <= j) ab[(kd == 0 ? 0 : 2 * kd - 1 + i - j) + j * ldab] = a[i + j * n];
    }
  return ab;
}

struct band_out {
  std::vector<float> d, e, q;
  int64_t info = -99;
};

band_out run_sbrdb(const char* jobz, const char* uplo, const std::vector<float>& a, int64_t n,
                   int64_t kd, int64_t lwork, int64_t ldab = -1) {
  band_out r;
  if (ldab < 0) ldab = 2 * kd + 1;
  auto ab = to_band(a, n, kd, uplo[0] == 'U', ldab);
  r.d.assign(static_cast<size_t>(n + 1), -7.0f);
  r.e.assign(static_cast<size_t>(n + 1), -7.0f);
  const int64_t ldq = std::max<int64_t>(1, n);
  r.q.assign(static_cast<size_t>(ldq * std::max<int64_t>(n, 1)), 5.0f);
  std::vector<float> work(static_cast<size_t>(std::max<int64_t>(lwork, 1)));
  qvn::SSBRDB(jobz, uplo, &n, &kd, ab.data(), &ldab, r.d.data(), r.e.data(), r.q.data(), &ldq,
              work.data(), &lwork, &r.info);
  return r;
}

// Half-widths 2 to 7 over orders with full, partial and no chase steps;
// both storages give the same tridiagonal, and the blocked Q update
// (LWORK = N*(KD+2)) the same Q as one reflector at a time (LWORK = N).
TEST(Sbrdb, TridiagonalOfABandWithItsQ) {
  const auto& ref = eig_test::ref_eig_get();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  const int64_t shapes[][2] = {{3, 2}, {9, 2}, {10, 3}, {31, 4}, {40, 7}, {6, 7}, {50, 5}};
  for (const auto& s : shapes) {
    const int64_t n = s[0], kd = s[1];
    SCOPED_TRACE("n " + std::to_string(n) + " kd " + std::to_string(kd));
    const auto a = band_matrix(n, kd, 40 + static_cast<uint32_t>(n));
    const auto want = sym2_test::reference_values(a, n, n);
    const band_out lo = run_sbrdb("V", "L", a, n, kd, n * (kd + 2));
    const band_out one = run_sbrdb("V", "L", a, n, kd, n);
    const band_out up = run_sbrdb("V", "U", a, n, kd, n * (kd + 2));
    const band_out nv = run_sbrdb("N", "L", a, n, kd, kd);
    for (const band_out* r : {&lo, &one, &up, &nv}) ASSERT_EQ(r->info, 0);
    EXPECT_LE(sym2_test::max_abs_diff(sym2_test::tridiagonal_values(lo.d.data(), lo.e.data(), n),
                                      want),
              30.0f * n * k_eps);
    EXPECT_LE(sym2_test::similarity_residual(a, n, lo.q.data(), n, lo.d.data(), lo.e.data(), n),
              20.0L * n * k_eps);
    EXPECT_LE(eig_test::orthogonality(lo.q.data(), n, n), 20.0L * n * k_eps);
    for (int64_t i = 0; i < n; ++i) {
      // The chase is the same whatever happens to Q, and in either storage.
      ASSERT_EQ(one.d[i], lo.d[i]);
      ASSERT_EQ(up.d[i], lo.d[i]);
      ASSERT_EQ(nv.d[i], lo.d[i]);
      if (i + 1 < n) {
        ASSERT_EQ(up.e[i], lo.e[i]);
        ASSERT_EQ(nv.e[i], lo.e[i]);
      }
    }
    EXPECT_LE(sym2_test::max_abs_diff(one.q, lo.q), 20.0f * n * k_eps);
    EXPECT_EQ(up.q, lo.q);
  }
}

// JOBZ "U" multiplies Q2 into the Q given (here twice the identity).
TEST(Sbrdb, UpdateScalesWithTheGivenQ) {
  const int64_t n = 17, kd = 3, ldab = 2 * kd + 1, lwork = n * (kd + 2);
  const auto a = band_matrix(n, kd, 5);
  const band_out v = run_sbrdb("V", "L", a, n, kd, lwork);
  auto ab = to_band(a, n, kd, false, ldab);
  std::vector<float> d(n), e(n), q(n * n, 0.0f), work(lwork);
  for (int64_t i = 0; i < n; ++i) q[i + i * n] = 2.0f;
  int64_t info = -9;
  qvn::SSBRDB("U", "L", &n, &kd, ab.data(), &ldab, d.data(), e.data(), q.data(), &n, work.data(),
              &lwork, &info);
  ASSERT_EQ(info, 0);
  for (int64_t i = 0; i < n * n; ++i) ASSERT_FLOAT_EQ(q[i], 2.0f * v.q[i]) << i;
}

// KD = 0 and 1: the band is copied out (E = 0 for KD = 0). Upper storage
// with KD = 0 has no row 2*KD: the diagonal is read from row 1 (LDAB = 1).
TEST(Sbrdb, HalfWidthsZeroAndOne) {
  const int64_t n = 6;
  for (int64_t kd : {0, 1})
    for (const char* uplo : {"L", "U"}) {
      SCOPED_TRACE(std::string(uplo) + " kd " + std::to_string(kd));
      const auto a = band_matrix(n, kd, 9);
      const int64_t ldab = std::max<int64_t>(1, 2 * kd);
      const band_out r = run_sbrdb("V", uplo, a, n, kd, n, ldab);
      ASSERT_EQ(r.info, 0);
      for (int64_t i = 0; i < n; ++i) {
        EXPECT_EQ(r.d[i], a[i + i * n]);
        if (i + 1 < n) {
          EXPECT_EQ(r.e[i], a[i + 1 + i * n]);
        }
        for (int64_t j = 0; j < n; ++j) EXPECT_EQ(r.q[i + j * n], i == j ? 1.0f : 0.0f);
      }
      EXPECT_EQ(r.e[n - 1], -7.0f);  // E has N-1 entries
    }
}

TEST(Sbrdb, ArgumentChecksAndQuery) {
  const int64_t n = 8, kd = 3;
  const auto a = band_matrix(n, kd, 2);
  struct bad {
    const char *jobz, *uplo;
    int64_t n, kd, ldab, ldq, lwork, info;
  };
  const bad cases[] = {
      {"X", "L", n, kd, 7, n, 100, -1},  {"V", "X", n, kd, 7, n, 100, -2},
      {"V", "L", -1, kd, 7, n, 100, -3}, {"V", "L", n, -1, 7, n, 100, -4},
      {"V", "L", n, kd, 5, n, 100, -6},  {"U", "L", n, kd, 6, n - 1, 100, -10},
      {"V", "L", n, kd, 6, n, n - 1, -12}, {"N", "L", n, kd, 6, 0, kd - 1, -12},
      {"N", "L", n, kd, 6, 0, kd, 0},    {"V", "L", n, kd, 6, n, n, 0},
      {"V", "U", 0, kd, 6, 1, 1, 0}};
  for (const bad& c : cases) {
    SCOPED_TRACE(std::string(c.jobz) + c.uplo + " expect " + std::to_string(c.info));
    std::vector<float> ab(static_cast<size_t>(std::max<int64_t>(c.ldab, 1) * n), 0.0f);
    std::vector<float> d(n, -7.0f), e(n), q(n * n), work(200, -3.0f);
    int64_t info = -99;
    qvn::SSBRDB(c.jobz, c.uplo, &c.n, &c.kd, ab.data(), &c.ldab, d.data(), e.data(), q.data(),
                &c.ldq, work.data(), &c.lwork, &info);
    EXPECT_EQ(info, c.info);
    if (c.info != 0) {
      EXPECT_EQ(d[0], -7.0f);
      EXPECT_EQ(work[0], -3.0f);
    }
  }
  for (const char* jobz : {"N", "V"}) {
    std::vector<float> ab(7 * n), d(n), e(n), q(n * n), work(1);
    const int64_t ldab = 7, lwork = -1;
    int64_t info = -99;
    qvn::SSBRDB(jobz, "L", &n, &kd, ab.data(), &ldab, d.data(), e.data(), q.data(), &n,
                work.data(), &lwork, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(work[0], jobz[0] == 'N' ? kd : n * (kd + 2));
  }
}

// The staircase of one block of K sweeps over N columns, with random
// vectors (unit first entry) and factors.
struct staircase {
  std::vector<float> tau, v;
  int64_t ldv;
};
staircase make_staircase(int64_t n, int64_t k, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  staircase s;
  s.ldv = n + 1;
  s.tau.assign(static_cast<size_t>(n + 1), 0.0f);
  s.v.assign(static_cast<size_t>(s.ldv * k), 0.0f);
  for (int64_t t = 1; t <= n; ++t) {
    const int64_t c = (t - 1) % k, len = std::min(k, n - t + 1);
    s.tau[t - 1] = 1.0f + 0.5f * u(gen);
    s.v[(t - 1) + c * s.ldv] = 1.0f;
    for (int64_t i = 1; i < len; ++i) s.v[(t - 1 + i) + c * s.ldv] = u(gen);
  }
  return s;
}

// C*H(1)*H(2)*... in the generation order (groups deepest first, sweeps
// increasing), in long double.
std::vector<float> staircase_product(const std::vector<float>& c0, int64_t m, int64_t n,
                                     int64_t k, const staircase& s) {
  std::vector<long double> c(c0.begin(), c0.end());
  for (int64_t g = (n - 2) / k; g >= 0; --g)
    for (int64_t cc = 0; cc < std::min(n - 1, k); ++cc) {
      const int64_t t = g * k + cc + 1, len = std::min(k, n - t + 1);
      if (len <= 1) continue;
      const float* v = &s.v[(t - 1) + cc * s.ldv];
      for (int64_t i = 0; i < m; ++i) {
        long double y = 0;
        for (int64_t r = 0; r < len; ++r) y += c[i + (t - 1 + r) * m] * v[r];
        for (int64_t r = 0; r < len; ++r) c[i + (t - 1 + r) * m] -= s.tau[t - 1] * y * v[r];
      }
    }
  return std::vector<float>(c.begin(), c.end());
}

// Both paths (the blocked one from more rows than the tuned 1024, and the
// unblocked one again when its work space cannot be had) against the plain
// product, with full and partial deepest groups; N <= 1, K = 1 and a
// non-positive K leave C as it is.
TEST(Laeh2, BothPathsApplyTheStaircaseInOrder) {
  const int64_t shapes[][2] = {{10, 3}, {9, 4}, {2, 3}, {17, 5}, {1, 3}, {6, 1}, {6, 0}, {6, -2}};
  for (int64_t rows : {7, 1100, -1100})
    for (const auto& sh : shapes) {
      const bool starve = rows < 0;  // no blocked work space to be had
      int64_t m = std::abs(rows);
      const int64_t n = sh[0], k = sh[1];
      SCOPED_TRACE(std::string(starve ? "starved " : "") + "m " + std::to_string(m) + " n " + std::to_string(n) + " k " +
                   std::to_string(k));
      const staircase s = make_staircase(n, std::max<int64_t>(k, 1), 3 + static_cast<uint32_t>(n));
      std::mt19937 gen(11);
      std::uniform_real_distribution<float> u(-1.0f, 1.0f);
      std::vector<float> c0(static_cast<size_t>(m * n));
      for (float& x : c0) x = u(gen);
      const auto want = k >= 1 ? staircase_product(c0, m, n, k, s) : c0;
      auto c = c0;
      std::vector<float> work(static_cast<size_t>(m));
      if (starve) qvn::mem_test_fail_after(0);
      qvn::SLAEH2(&m, &n, &k, s.tau.data(), s.v.data(), &s.ldv, c.data(), &m, work.data());
      if (starve) qvn::mem_test_fail_after(-1);
      if (n <= 1 || k <= 1) {
        EXPECT_EQ(c, c0);
      } else {
        EXPECT_LE(sym2_test::max_abs_diff(c, want), 50.0f * k_eps * static_cast<float>(n));
      }
    }
}

}  // namespace

}  // namespace test_sym2_band
