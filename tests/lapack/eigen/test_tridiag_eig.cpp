// Eigenvalues and eigenvectors of symmetric tridiagonal matrices: SSTERF
// (root-free QL/QR), SSTEQR (implicit QL/QR with the rotations of several
// sweeps stored and applied together), the 2 by 2 solvers SLAE2 and SLAEV2,
// the norm SLANST and the tuning of the rotation store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "entry/diag.h"
#include "eig_check.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_tridiag_eig {

namespace {

constexpr long double k_eps = 5.96046448e-8L;

struct tridiag {
  const char* what;
  std::vector<float> d, e;
};

// Cases that take the block splitting, the scaling, both directions and
// the 2 by 2 deflations.
std::vector<tridiag> cases() {
  std::vector<tridiag> out;
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  auto random = [&](const char* what, int n, float scale) {
    tridiag t{what, {}, {}};
    for (int i = 0; i < n; ++i) t.d.push_back(scale * u(gen));
    for (int i = 0; i + 1 < n; ++i) t.e.push_back(scale * u(gen));
    return t;
  };
  out.push_back(random("random 2", 2, 1));
  out.push_back(random("random 3", 3, 1));
  out.push_back(random("random 77", 77, 1));
  out.push_back(random("random 150", 150, 1));
  out.push_back(random("huge entries", 40, 1e37f));
  out.push_back(random("tiny entries", 40, 1e-30f));
  tridiag split = random("zero off-diagonals split blocks", 60, 1);
  for (int i : {0, 5, 6, 20, 58}) split.e[i] = 0;
  for (int i = 30; i < 40; ++i) split.d[i] = split.e[i] = 0;  // an all-zero block
  out.push_back(split);
  tridiag graded{"graded (bottom-up)", {}, {}};
  for (int i = 0; i < 30; ++i) graded.d.push_back(std::ldexp(1.0f, 20 - i));
  for (int i = 0; i < 29; ++i) graded.e.push_back(std::ldexp(1.0f, 19 - i));
  out.push_back(graded);
  tridiag wilk{"Wilkinson 21", {}, std::vector<float>(20, 1.0f)};
  for (int i = 0; i < 21; ++i) wilk.d.push_back(std::fabs(10.0f - i));
  out.push_back(wilk);
  tridiag diag{"diagonal", {3, -1, 2, 2, 0, -7}, std::vector<float>(5, 0.0f)};
  out.push_back(diag);
  return out;
}

long double scale_of(const std::vector<float>& v) {
  long double s = std::numeric_limits<float>::min();
  for (float x : v) s = std::max(s, (long double)std::fabs(x));
  return s;
}

// Eigenvalues against the reference's ssterf_ (bit for bit for SSTERF on
// unscaled blocks), for SSTERF and for SSTEQR with each COMPZ; with
// vectors, T Z = Z diag(D) and Z^T Z = I.
TEST(TridiagEig, ValuesAndVectorsAgainstTheReference) {
  const auto& ref = eig_test::ref_eig_get();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  for (const tridiag& t : cases()) {
    const int n = static_cast<int>(t.d.size());
    std::vector<float> want = t.d, we = t.e;
    we.push_back(0);
    int rinfo = 0;
    ref.ssterf(&n, want.data(), we.data(), &rinfo);
    ASSERT_EQ(rinfo, 0) << t.what;
    const long double scale = std::max(scale_of(t.d), scale_of(t.e));
    for (const char* how : {"SSTERF", "N", "I", "V"}) {
      std::vector<float> d = t.d, e = t.e, z(static_cast<size_t>(n * n), 0.0f),
                         work(static_cast<size_t>(2 * n));
      e.push_back(0);
      int64_t n64 = n, info = -1;
      if (*how == 'V')
        for (int i = 0; i < n; ++i) z[i + i * n] = 1.0f;  // Z = I given
      if (*how == 'S')
        qvn::SSTERF(&n64, d.data(), e.data(), &info);
      else
        qvn::SSTEQR(how, &n64, d.data(), e.data(), z.data(), &n64, work.data(), &info, 1);
      ASSERT_EQ(info, 0) << t.what << " " << how;
      long double worst = 0;
      for (int i = 0; i < n; ++i) {
        worst = std::max(worst, (long double)std::fabs(d[i] - want[i]));
        if (i > 0) { EXPECT_LE(d[i - 1], d[i]) << t.what; }
      }
      EXPECT_LE(worst / scale, 8.0L * n * k_eps) << t.what << " " << how;
      // SSTERF takes the published steps: where no scaling enters, its bits
      // are the reference's.
      if (*how == 'S' && scale > 1e-20L && scale < 1e20L) {
        EXPECT_EQ(std::memcmp(d.data(), want.data(), sizeof(float) * n), 0) << t.what;
      }
      if (*how == 'I' || *how == 'V') {
        EXPECT_LE(eig_test::orthogonality(z.data(), n, n), 8.0L * n * k_eps) << t.what << how;
        long double res = 0;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) {
            long double s = ((long double)t.d[i] - d[j]) * z[i + j * n];
            if (i > 0) s += (long double)t.e[i - 1] * z[i - 1 + j * n];
            if (i + 1 < n) s += (long double)t.e[i] * z[i + 1 + j * n];
            res = std::max(res, std::fabs(s));
          }
        EXPECT_LE(res / scale, 8.0L * n * k_eps) << t.what << " " << how;
      }
    }
  }
}

// Without the rotation buffer every sweep goes to Z at once; the result
// agrees with the stored road up to rounding.
TEST(TridiagEig, SsteqrWithoutItsBufferAgrees) {
  const int64_t n = 90;
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> d0(n), e0(n);
  for (auto& x : d0) x = u(gen);
  for (auto& x : e0) x = u(gen);
  std::vector<float> d1 = d0, e1 = e0, z1(n * n), w1(2 * n);
  int64_t info = -1, ldz = n;
  qvn::SSTEQR("I", &n, d1.data(), e1.data(), z1.data(), &ldz, w1.data(), &info, 1);
  ASSERT_EQ(info, 0);
  const auto run = qvn_test::run_in_child([&] {
    std::vector<float> d2 = d0, e2 = e0, z2(n * n), w2(2 * n);
    int64_t info2 = -1;
    qvn::mem_test_fail_after(0);
    qvn::SSTEQR("I", &n, d2.data(), e2.data(), z2.data(), &ldz, w2.data(), &info2, 1);
    qvn::mem_test_fail_after(-1);
    float dd = 0, dz = 0;
    for (int64_t i = 0; i < n; ++i) dd = std::max(dd, std::fabs(d2[i] - d1[i]));
    // Columns may differ in sign.
    for (int64_t j = 0; j < n; ++j) {
      float dot = 0;
      for (int64_t i = 0; i < n; ++i) dot += z2[i + j * n] * z1[i + j * n];
      const float sg = dot < 0 ? -1.0f : 1.0f;
      for (int64_t i = 0; i < n; ++i) dz = std::max(dz, std::fabs(sg * z2[i + j * n] - z1[i + j * n]));
    }
    std::printf("info=%lld %s", static_cast<long long>(info2),
                dd < 1e-5f && dz < 1e-3f ? "close" : "far");
  });
  EXPECT_EQ(run.out, "info=0 close");
}

// Equal eigenvalues: the selection sort takes the first of equal minima and
// moves only the columns whose value moves, so for D = (2, 2, 1) the two
// columns of 2 end in reverse order. N = 1 and COMPZ "I" sets Z = 1.
TEST(TridiagEig, SelectionSortAndSmallOrders) {
  int64_t n = 3, ldz = 3, info = -1;
  float d[3] = {2, 2, 1}, e[2] = {0, 0}, work[4];
  float z[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  qvn::SSTEQR("V", &n, d, e, z, &ldz, work, &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(d[0], 1.0f);
  EXPECT_EQ(d[2], 2.0f);
  const float want[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(z[i], want[i]) << i;
  n = 1;
  float d1 = 4, z1 = 7;
  qvn::SSTEQR("I", &n, &d1, e, &z1, &ldz, work, &info, 1);
  EXPECT_EQ(z1, 1.0f);
  EXPECT_EQ(d1, 4.0f);
  z1 = 7;
  qvn::SSTEQR("v", &n, &d1, e, &z1, &ldz, work, &info, 1);
  EXPECT_EQ(z1, 7.0f);
  n = 0;
  qvn::SSTERF(&n, &d1, e, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(d1, 4.0f);
}

// A NaN never lets a block split or converge: after 30N sweeps INFO counts
// the off-diagonal entries not yet zero (5 here, as the reference gives),
// through the drivers as well.
TEST(TridiagEig, NanStopsAfterTheSweepBudget) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int64_t n = 6;
  for (const char* how : {"SSTERF", "N", "I"}) {
    std::vector<float> d = {1, 2, nan, 4, 5, 6}, e = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0};
    std::vector<float> z(n * n), work(2 * n);
    int64_t info = -1;
    if (*how == 'S')
      qvn::SSTERF(&n, d.data(), e.data(), &info);
    else
      qvn::SSTEQR(how, &n, d.data(), e.data(), z.data(), &n, work.data(), &info, 1);
    EXPECT_EQ(info, 5) << how;
  }
  std::vector<float> a(n * n, 0.25f), w(n), work(200);
  a[7] = nan;
  for (const char* jobz : {"N", "V"}) {
    std::vector<float> b = a;
    int64_t info = -1, lwork = 200;
    qvn::SSYEV(jobz, "L", &n, b.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
    EXPECT_GT(info, 0) << jobz;
  }
}

TEST(TridiagEig, ArgumentErrors) {
  struct bad {
    const char* name;
    const char* compz;
    int64_t n, ldz, pos;
  };
  for (const bad& b : {bad{"SSTEQR", "x", 2, 2, 1}, bad{"SSTEQR", "N", -1, 2, 2},
                       bad{"SSTEQR", "N", 2, 0, 6}, bad{"SSTEQR", "I", 3, 2, 6},
                       bad{"SSTERF", "", -1, 1, 1}}) {
    const auto run = qvn_test::run_in_child([&] {
      qvn::xerbla_install_default(qvn::xerbla_default_call);
      float v[9];
      for (float& x : v) x = 2;
      int64_t info = 0;
      if (b.name[4] == 'Q')
        qvn::SSTEQR(b.compz, &b.n, v, v, v, &b.ldz, v, &info, 1);
      else
        qvn::SSTERF(&b.n, v, v, &info);
      bool same = true;
      for (float x : v) same = same && x == 2;
      std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
    });
    EXPECT_EQ(run.out, qvn_test::xerbla_rejected(b.name, b.pos)) << b.name << " " << b.compz;
  }
  // LDZ = 1 is enough without vectors, whatever N.
  int64_t n = 4, ldz = 1, info = -1;
  float d[4] = {4, 3, 2, 1}, e[3] = {0, 0, 0};
  qvn::SSTEQR("N", &n, d, e, nullptr, &ldz, nullptr, &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(d[0], 1.0f);
}

// The 2 by 2 solvers take the published steps: bit for bit the reference's,
// on random and edge inputs.
TEST(TridiagEig, TwoByTwoSolversMatchTheReferenceBitwise) {
  const auto& ref = eig_test::ref_eig_get();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  std::vector<float> v = {0, -0.0f, 1, -1, 2, 3, 1e-30f, 1e30f, -5, 0.5f};
  std::mt19937 gen(9);
  std::uniform_real_distribution<float> u(-4.0f, 4.0f);
  for (int i = 0; i < 20; ++i) v.push_back(u(gen));
  int bad = 0;
  for (float a : v)
    for (float b : v)
      for (float c : {a, -a, 1.0f, v[(static_cast<size_t>(std::fabs(b) * 7)) % v.size()]}) {
        float r[4], s[4], t[2], q[2];
        qvn::SLAEV2(&a, &b, &c, &r[0], &r[1], &r[2], &r[3]);
        ref.slaev2(&a, &b, &c, &s[0], &s[1], &s[2], &s[3]);
        qvn::SLAE2(&a, &b, &c, &t[0], &t[1]);
        ref.slae2(&a, &b, &c, &q[0], &q[1]);
        bad += std::memcmp(r, s, sizeof r) != 0 || std::memcmp(t, q, sizeof t) != 0;
      }
  EXPECT_EQ(bad, 0);
  // Documented edges: B = 0 and A = -C takes the SM = 0 branch; B = 0 and
  // A != C gives an axis vector.
  float rt1, rt2, cs, sn;
  const float a = 3, b = 0, c = -3, c2 = 1;
  qvn::SLAE2(&a, &b, &c, &rt1, &rt2);
  EXPECT_EQ(rt1, 3.0f);
  EXPECT_EQ(rt2, -3.0f);
  qvn::SLAEV2(&a, &b, &c2, &rt1, &rt2, &cs, &sn);
  EXPECT_EQ(rt1, 3.0f);
  EXPECT_EQ(rt2, 1.0f);
  EXPECT_EQ(std::fabs(cs), 1.0f);
  EXPECT_EQ(sn, 0.0f);
}

TEST(TridiagEig, Slanst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float d[4] = {1, -5, 2, 3}, e[3] = {-2, 4, 0.5f};
  const float dn[3] = {1, nan, 2}, en[2] = {1, 1};
  struct n_case {
    const char* norm;
    const float *d, *e;
    int64_t n;
    float want;  // NaN: expect NaN
  };
  for (const n_case& c : {n_case{"M", d, e, 4, 5}, n_case{"m", d, e, 1, 1},
                          n_case{"O", d, e, 4, 11}, n_case{"1", d, e, 4, 11},
                          n_case{"I", d, e, 2, 7}, n_case{"F", d, e, 1, 1},
                          n_case{"E", d, e, 2, std::sqrt(34.0f)}, n_case{"M", dn, en, 3, nan},
                          n_case{"O", dn, en, 3, nan}, n_case{"M", d, e, 0, 0},
                          n_case{"x", d, e, 4, 0}}) {
    const float got = qvn::SLANST(c.norm, &c.n, c.d, c.e, 1);
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(got)) << c.norm;
    else
      EXPECT_FLOAT_EQ(got, c.want) << c.norm << " n " << c.n;
  }
}

TEST(TridiagEig, RotationBlockTuning) {
  struct t_case {
    int32_t cpu;
    char first;
    int64_t n, threads, want;
  };
  for (const t_case& c :
       {t_case{7, 'S', 999, 1, 32}, t_case{0, 'S', 5000, 1, 32}, t_case{0, 'D', 5000, 1, 120},
        t_case{7, 'S', 3000, 1, 24}, t_case{7, 'S', 3001, 1, 32}, t_case{5, 's', 4500, 1, 24},
        t_case{5, 'S', 5500, 1, 16}, t_case{5, 'C', 6001, 1, 24}, t_case{7, 'S', 7000, 16, 32},
        t_case{7, 'S', 7001, 16, 40}, t_case{7, 'S', 12000, 40, 40}, t_case{7, 'D', 1000, 1, 48},
        t_case{7, 'D', 3000, 33, 40}, t_case{7, 'Z', 9500, 1, 160}, t_case{7, 'X', 5000, 1, 1}}) {
    EXPECT_EQ(qvn::steqr_rot_block_for(c.cpu, c.first, c.n, c.threads), c.want)
        << c.first << " n " << c.n << " threads " << c.threads;
  }
  const int64_t n = 10, t = 1, m1 = -1;
  for (const auto& [ispec, name, want] :
       {std::tuple<int64_t, const char*, int64_t>{1, "ssteqr", 32}, {2, "SSTEQR", 2},
        {2, "?", 1}, {1, "?", 1}, {4, "SSTEQR", 1}, {5, "SSTEQR", 1}, {9, "SSTEQR", -1}}) {
    EXPECT_EQ(qvn::steqr_rot_block_tuning(&ispec, name, " ", &n, &t, &m1, &m1, 6, 1), want)
        << ispec << name;
  }
}

}  // namespace

}  // namespace test_tridiag_eig
