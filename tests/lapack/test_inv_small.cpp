// Small-matrix inverse kernels (DGETRI, SGETRI, CGETRI, orders 1 to 15):
// every member against the reference program of its rounding rule, bit for
// bit, over random factors of every order; the inverse against the factored
// matrix in long double; and the documented values: signed zeros, NaN and
// infinity spreading, zero pivots, the workspace query, untouched memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lapack/inverse/getri_small.h"
#include "lapack/inv_small_reference.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_inv_small {

using namespace qvn;
using qvn_test::target;

namespace {

struct member {
  const char* name;
  target t;
  bool fused;  // the rounding group of the target
  dgetri_small_fn* d;
  sgetri_small_fn* s;
  cgetri_small_fn* c;
};

#define QVN_MEMBER(tg, fused) \
  { #tg, target::tg, fused, tg::dgetri_small_##tg, tg::sgetri_small_##tg, tg::cgetri_small_##tg }
const member k_members[] = {
    QVN_MEMBER(def, false),   QVN_MEMBER(mc, false),     QVN_MEMBER(mc3, false),
    QVN_MEMBER(avx, false),   QVN_MEMBER(avx2, true),    QVN_MEMBER(avx512, true),
    QVN_MEMBER(avx512_tkr, true),
};
#undef QVN_MEMBER

bool runnable(const member& m) { return qvn_test::can_run_case(m.t, "getri_small member", m.name); }

template <class T>
bool same_bits(T x, T y) {
  if (std::isnan(x) && std::isnan(y)) return true;
  return std::memcmp(&x, &y, sizeof(T)) == 0;
}

const float fnan = std::numeric_limits<float>::quiet_NaN();
const float finf = std::numeric_limits<float>::infinity();

// Random LU factors of order n in an lda-by-n array (width 1 real, 2
// complex; the rows below n hold a sentinel): multipliers in (-1, 1), U
// with diagonal magnitudes in [0.5, 2] and off-diagonal entries in (-1, 1),
// pivots as a factorisation leaves them with IPIV(N) out of range (it is
// never read).
template <class T>
void random_factors(int64_t n, int64_t lda, int width, uint32_t seed, std::vector<T>& a,
                    std::vector<int64_t>& ipiv) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0), mag(0.5, 2.0);
  a.assign(static_cast<size_t>(lda * n * width), T(-7.25));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i)
      for (int w = 0; w < width; ++w) {
        double v = u(gen);
        if (i == j && w == 0) v = (v < 0 ? -1 : 1) * mag(gen);
        a[static_cast<size_t>((i + j * lda) * width + w)] = static_cast<T>(v);
      }
  ipiv.assign(static_cast<size_t>(n), 0);
  for (int64_t k = 0; k < n; ++k)
    ipiv[static_cast<size_t>(k)] = k + 1 + static_cast<int64_t>(gen() % static_cast<uint32_t>(n - k));
  ipiv[static_cast<size_t>(n - 1)] = 999;
}

// The factored matrix P*L*U in long double (width 1 or 2), n-by-n packed.
template <class T>
std::vector<long double> factored(int64_t n, int64_t lda, int width, const std::vector<T>& f,
                                  const std::vector<int64_t>& ipiv) {
  auto F = [&](int64_t i, int64_t j, int w) -> long double {
    return f[static_cast<size_t>((i + j * lda) * width + w)];
  };
  std::vector<long double> m(static_cast<size_t>(n * n * width), 0.0L);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i)
      for (int64_t k = 0; k <= std::min(i, j); ++k) {
        long double lr = k == i ? 1.0L : F(i, k, 0), li = (k == i || width == 1) ? 0.0L : F(i, k, 1);
        long double ur = F(k, j, 0), ui = width == 1 ? 0.0L : F(k, j, 1);
        m[static_cast<size_t>((i + j * n) * width)] += lr * ur - li * ui;
        if (width == 2) m[static_cast<size_t>((i + j * n) * width + 1)] += lr * ui + li * ur;
      }
  for (int64_t k = n - 2; k >= 0; --k) {
    const int64_t p = ipiv[static_cast<size_t>(k)] - 1;
    for (int64_t j = 0; j < n; ++j)
      for (int w = 0; w < width; ++w)
        std::swap(m[static_cast<size_t>((k + j * n) * width + w)],
                  m[static_cast<size_t>((p + j * n) * width + w)]);
  }
  return m;
}

// max |M*X - I| / (n * eps * max|M| * max|X| * n), X the result in a.
template <class T>
double residual(int64_t n, int64_t lda, int width, const std::vector<long double>& m,
                const std::vector<T>& x) {
  long double worst = 0, mm = 0, xm = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      long double re = i == j ? -1.0L : 0.0L, im = 0;
      for (int64_t k = 0; k < n; ++k) {
        const long double ar = m[static_cast<size_t>((i + k * n) * width)];
        const long double ai = width == 2 ? m[static_cast<size_t>((i + k * n) * width + 1)] : 0.0L;
        const long double br = x[static_cast<size_t>((k + j * lda) * width)];
        const long double bi = width == 2 ? x[static_cast<size_t>((k + j * lda) * width + 1)] : 0.0L;
        re += ar * br - ai * bi;
        im += ar * bi + ai * br;
        mm = std::max(mm, std::fabs(ar) + std::fabs(ai));
        xm = std::max(xm, std::fabs(br) + std::fabs(bi));
      }
      worst = std::max(worst, std::fabs(re) + std::fabs(im));
    }
  const long double eps = std::numeric_limits<T>::epsilon();
  return static_cast<double>(worst / (mm * xm * n * n * eps));
}

// One member of one precision on one case against its reference program:
// A, INFO and WORK bit for bit, WORK(2..N) untouched for orders up to 6,
// rows below N and WORK beyond N untouched.
template <class T, class Fn, class Ref>
void check_against_reference(const char* what, Fn* fn, Ref ref, int width, int64_t n, int64_t lda,
                             uint32_t seed, double* resid) {
  std::vector<T> a, ra;
  std::vector<int64_t> ipiv;
  random_factors<T>(n, lda, width, seed, a, ipiv);
  ra = a;
  const std::vector<T> entry = a;
  const size_t wlen = static_cast<size_t>((n + 2) * width);
  std::vector<T> work(wlen, T(-3.5)), rwork(wlen, T(-3.5));
  int64_t info = 0, rinfo = 0;
  const int64_t lwork = n;
  fn(&n, a.data(), &lda, ipiv.data(), work.data(), &lwork, &info);
  ref(n, ra.data(), lda, ipiv.data(), rwork.data(), lwork, &rinfo);
  SCOPED_TRACE(std::string(what) + " n=" + std::to_string(n) + " lda=" + std::to_string(lda));
  EXPECT_EQ(info, rinfo);
  for (size_t e = 0; e < a.size(); ++e) {
    const int64_t row = static_cast<int64_t>(e / width) % lda;
    if (row >= n)
      ASSERT_TRUE(same_bits(a[e], entry[e])) << "row below N written, element " << e;
    else
      ASSERT_TRUE(same_bits(a[e], ra[e])) << "element " << e << ": " << a[e] << " vs " << ra[e];
  }
  for (size_t e = 0; e < wlen; ++e) {
    const int64_t pos = static_cast<int64_t>(e) / width;
    const T want = pos == 0 ? rwork[e] : (pos < n && n >= 7) ? rwork[e] : T(-3.5);
    ASSERT_TRUE(same_bits(work[e], want)) << "WORK element " << e;
    // The general path leaves the first column's multipliers there.
    if (n >= 7 && pos >= 1 && pos < n) {
      ASSERT_TRUE(same_bits(work[e], entry[e])) << "WORK " << e;
    }
  }
  if (resid) *resid = std::max(*resid, residual<T>(n, lda, width, factored<T>(n, lda, width, entry, ipiv), a));
}

// ---- every member against its reference, every order --------------------------------------

TEST(InvSmall, MembersMatchReferenceBitwise) {
  const int64_t extra[] = {0, 3};
  for (const member& m : k_members) {
    if (!runnable(m)) continue;
    double rd = 0, rs = 0, rc = 0;
    for (int64_t n = 1; n <= 15; ++n)
      for (int64_t x : extra) {
        const uint32_t seed = static_cast<uint32_t>(100 * n + x);
        check_against_reference<double>(m.name, m.d,
            [&](int64_t nn, double* a, int64_t lda, const int64_t* p, double* w, int64_t lw, int64_t* i) {
              inv_ref::real_getri<double>(m.fused, nn, a, lda, p, w, lw, i);
            }, 1, n, n + x, seed, &rd);
        check_against_reference<float>(m.name, m.s,
            [&](int64_t nn, float* a, int64_t lda, const int64_t* p, float* w, int64_t lw, int64_t* i) {
              inv_ref::real_getri<float>(m.fused, nn, a, lda, p, w, lw, i);
            }, 1, n, n + x, seed, &rs);
        check_against_reference<float>(m.name, m.c,
            [&](int64_t nn, float* a, int64_t lda, const int64_t* p, float* w, int64_t lw, int64_t* i) {
              inv_ref::cplx_getri(m.fused, nn, a, lda, p, w, lw, i);
            }, 2, n, n + x, seed, &rc);
        if (HasFatalFailure()) return;
      }
    // Accuracy of the inverse against the factored matrix.
    EXPECT_LT(rd, 4.0) << m.name << " double";
    EXPECT_LT(rs, 4.0) << m.name << " single";
    EXPECT_LT(rc, 4.0) << m.name << " complex";
  }
}

// The random inputs above must tell the two rounding groups apart, or the
// bitwise comparison would not see a member in the wrong group.
TEST(InvSmall, RandomInputsSeparateTheRoundingGroups) {
  int differ_d = 0, differ_s = 0, differ_c = 0;
  for (int64_t n = 2; n <= 15; ++n) {
    std::vector<double> a;
    std::vector<float> s, c;
    std::vector<int64_t> ipiv;
    random_factors<double>(n, n, 1, 100 * n, a, ipiv);
    random_factors<float>(n, n, 1, 100 * n, s, ipiv);
    random_factors<float>(n, n, 2, 100 * n, c, ipiv);
    std::vector<double> a2 = a, wd(n + 1);
    std::vector<float> s2 = s, c2 = c, ws(2 * n + 2);
    int64_t info = 0;
    inv_ref::real_getri<double>(false, n, a.data(), n, ipiv.data(), wd.data(), n, &info);
    inv_ref::real_getri<double>(true, n, a2.data(), n, ipiv.data(), wd.data(), n, &info);
    inv_ref::real_getri<float>(false, n, s.data(), n, ipiv.data(), ws.data(), n, &info);
    inv_ref::real_getri<float>(true, n, s2.data(), n, ipiv.data(), ws.data(), n, &info);
    inv_ref::cplx_getri(false, n, c.data(), n, ipiv.data(), ws.data(), n, &info);
    inv_ref::cplx_getri(true, n, c2.data(), n, ipiv.data(), ws.data(), n, &info);
    differ_d += a != a2;
    differ_s += s != s2;
    differ_c += c != c2;
  }
  EXPECT_GE(differ_d, 10);
  EXPECT_GE(differ_s, 10);
  EXPECT_GE(differ_c, 12);
}

// ---- documented values ---------------------------------------------------------------------

// Identity factors of order n (width 1 or 2), lda = n, IPIV(i) = i.
template <class T>
std::vector<T> identity(int64_t n, int width) {
  std::vector<T> a(static_cast<size_t>(n * n * width), T(0));
  for (int64_t i = 0; i < n; ++i) a[static_cast<size_t>((i + i * n) * width)] = T(1);
  return a;
}
std::vector<int64_t> no_pivots(int64_t n) {
  std::vector<int64_t> p(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) p[static_cast<size_t>(i)] = i + 1;
  return p;
}

template <class T, class Fn>
int64_t run(Fn* fn, int64_t n, std::vector<T>& a, const int64_t* ipiv, std::vector<T>& work,
            int64_t lwork, int64_t info = 0) {
  const int64_t lda = n;
  fn(&n, a.data(), &lda, ipiv, work.data(), &lwork, &info);
  return info;
}

TEST(InvSmall, WorkspaceQueryWritesOnlyWorkOne) {
  for (const member& m : k_members) {
    if (!runnable(m)) continue;
    for (int64_t n : {4, 9, 15}) {
      // A singular factor: the query must not even scan it.
      std::vector<double> d(static_cast<size_t>(n * n), 0.0), d0 = d, wd(n + 1, -3.5);
      std::vector<float> s(static_cast<size_t>(n * n), 0.0f), s0 = s, ws(n + 1, -3.5f);
      std::vector<float> c(static_cast<size_t>(2 * n * n), 0.0f), c0 = c, wc(2 * n + 2, -3.5f);
      EXPECT_EQ(run(m.d, n, d, nullptr, wd, -1, 77), 77) << m.name;
      EXPECT_EQ(run(m.s, n, s, nullptr, ws, -1, 77), 77) << m.name;
      EXPECT_EQ(run(m.c, n, c, nullptr, wc, -1, 77), 77) << m.name;
      EXPECT_EQ(d, d0);
      EXPECT_EQ(s, s0);
      EXPECT_EQ(c, c0);
      EXPECT_EQ(wd[0], double(n));
      EXPECT_EQ(ws[0], float(n));
      EXPECT_EQ(wc[0], float(n));
      EXPECT_TRUE(same_bits(wc[1], 0.0f));
      EXPECT_EQ(wd[1], -3.5);
      EXPECT_EQ(ws[1], -3.5f);
      EXPECT_EQ(wc[2], -3.5f);
    }
  }
}

// Zero pivots: INFO is the first zero on the diagonal in the order 1..N, A
// and IPIV are not touched (IPIV is null here: reading it would fault),
// WORK(1) = N and WORK(2..) stay as they were.
struct zero_case {
  int64_t n;
  std::vector<std::pair<int64_t, std::pair<float, float>>> diag;  // 1-based position, value
  int64_t info;
};

TEST(InvSmall, ZeroPivotReportsFirstAndLeavesEverything) {
  const float mz = -0.0f, tiny = std::numeric_limits<float>::denorm_min();
  const zero_case cases[] = {
      {1, {{1, {mz, 0.0f}}}, 1},
      {3, {{2, {0.0f, 0.0f}}, {3, {mz, mz}}}, 2},
      {4, {{2, {0.0f, mz}}, {3, {0.0f, 0.0f}}}, 2},
      {9, {{3, {mz, 0.0f}}}, 3},
      {8, {{2, {fnan, 0.0f}}, {5, {0.0f, 0.0f}}}, 5},
      {8, {{4, {0.0f, 0.0f}}, {2, {0.0f, 0.0f}}}, 2},
      {15, {{15, {mz, 0.0f}}}, 15},
      // Not zeros: a NaN or subnormal part (complex only; the real part
      // alone decides for the real kernels, so these rows are complex-only).
      {3, {{2, {0.0f, fnan}}, {3, {0.0f, tiny}}}, 0},
      {7, {{2, {0.0f, fnan}}, {5, {0.0f, tiny}}}, 0},
      {12, {{1, {0.0f, 1.0f}}, {12, {0.0f, tiny}}}, 0},
  };
  for (const member& m : k_members) {
    if (!runnable(m)) continue;
    for (const zero_case& zc : cases) {
      const int64_t n = zc.n;
      SCOPED_TRACE(std::string(m.name) + " n=" + std::to_string(n));
      std::vector<float> c = identity<float>(n, 2);
      for (auto& [pos, v] : zc.diag) {
        c[static_cast<size_t>(2 * ((pos - 1) * (n + 1)))] = v.first;
        c[static_cast<size_t>(2 * ((pos - 1) * (n + 1)) + 1)] = v.second;
      }
      std::vector<float> wc(2 * n + 2, -3.5f), c0 = c;
      const std::vector<int64_t> piv = no_pivots(n);
      const int64_t info = run(m.c, n, c, zc.info ? nullptr : piv.data(), wc, n);
      EXPECT_EQ(info, zc.info);
      EXPECT_EQ(wc[0], float(n));
      EXPECT_TRUE(same_bits(wc[1], 0.0f));
      if (zc.info == 0) continue;
      EXPECT_EQ(0, std::memcmp(c.data(), c0.data(), c.size() * sizeof(float)));
      for (size_t e = 2; e < wc.size(); ++e) EXPECT_EQ(wc[e], -3.5f);
      // The real kernels on the real parts.
      std::vector<double> d(static_cast<size_t>(n * n)), wd(n + 1, -3.5);
      std::vector<float> s(static_cast<size_t>(n * n)), ws(n + 1, -3.5f);
      for (size_t e = 0; e < d.size(); ++e) d[e] = s[e] = c[2 * e];
      const std::vector<double> d0 = d;
      const std::vector<float> s0 = s;
      EXPECT_EQ(run(m.d, n, d, nullptr, wd, n), zc.info);
      EXPECT_EQ(run(m.s, n, s, nullptr, ws, n), zc.info);
      EXPECT_EQ(0, std::memcmp(d.data(), d0.data(), d.size() * sizeof(double)));
      EXPECT_EQ(0, std::memcmp(s.data(), s0.data(), s.size() * sizeof(float)));
      EXPECT_EQ(wd[0], double(n));
      EXPECT_EQ(ws[0], float(n));
      for (int64_t e = 1; e <= n; ++e) {
        EXPECT_EQ(wd[e], -3.5);
        EXPECT_EQ(ws[e], -3.5f);
      }
    }
  }
}

// Order 2 with A(1,1) = A(1,2) = 0.1, A(2,1) = 5, A(2,2) = 1.5: only A(1,1)
// tells the groups apart.
TEST(InvSmall, RealOrderTwoValuesPerRoundingGroup) {
  for (const member& m : k_members) {
    if (!runnable(m)) continue;
    SCOPED_TRACE(m.name);
    const int64_t piv[] = {1, 2};
    std::vector<double> d = {0.1, 5, 0.1, 1.5}, wd(2);
    std::vector<float> s = {0.1f, 5, 0.1f, 1.5f}, ws(2);
    ASSERT_EQ(run(m.d, 2, d, piv, wd, 2), 0);
    ASSERT_EQ(run(m.s, 2, s, piv, ws, 2), 0);
    EXPECT_EQ(d[0], m.fused ? 13.333333333333334 : 13.333333333333332);
    EXPECT_EQ(d[1], -3.333333333333333);
    EXPECT_EQ(d[2], -0.6666666666666666);
    EXPECT_EQ(d[3], 0.6666666666666666);
    EXPECT_EQ(s[0], m.fused ? 13.333333f : 13.333334f);
    EXPECT_EQ(s[1], -3.3333335f);
    EXPECT_EQ(s[2], -0.6666667f);
    EXPECT_EQ(s[3], 0.6666667f);
    // L(2,1) = +0, U(2,2) = 2: the only product for A(2,1) is -0, the
    // start value +0 makes it +0. IPIV(1) = 2 exchanges the columns.
    std::vector<double> e = {1, 0.0, 3, 2};
    const int64_t swap_piv[] = {2, 2};
    ASSERT_EQ(run(m.d, 2, e, swap_piv, wd, 2), 0);
    EXPECT_TRUE(same_bits(e[3], 0.0));
    EXPECT_EQ(e[2], 1.0);
    EXPECT_EQ(e[0], -1.5);
    EXPECT_EQ(e[1], 0.5);
  }
}

// Zero factors are not skipped: an infinite or NaN entry of U spreads.
TEST(InvSmall, InfinityAndNaNSpreadThroughZeroMultipliers) {
  for (const member& m : k_members) {
    if (!runnable(m)) continue;
    SCOPED_TRACE(m.name);
    // Order 7, L = I, U = I except U(1,3) = +inf: row 1 all NaN, rows 2..7
    // the identity up to signs of zeros.
    const int64_t n = 7;
    const std::vector<int64_t> piv = no_pivots(n);
    std::vector<double> d = identity<double>(n, 1), wd(n);
    std::vector<float> c = identity<float>(n, 2), wc(2 * n);
    d[2 * n] = INFINITY;
    c[2 * 2 * n] = finf;
    ASSERT_EQ(run(m.d, n, d, piv.data(), wd, n), 0);
    ASSERT_EQ(run(m.c, n, c, piv.data(), wc, n), 0);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        const size_t e = static_cast<size_t>(i + j * n);
        if (i == 0) {
          EXPECT_TRUE(std::isnan(d[e]) && std::isnan(c[2 * e]) && std::isnan(c[2 * e + 1])) << i << "," << j;
        } else {
          EXPECT_EQ(d[e], i == j ? 1.0 : 0.0);
          EXPECT_EQ(c[2 * e], i == j ? 1.0f : 0.0f);
          EXPECT_EQ(c[2 * e + 1], 0.0f);
        }
      }
    // Order 4 with U(4,4) = NaN: every element NaN.
    std::vector<double> q = identity<double>(4, 1), wq(4);
    std::vector<float> qs = identity<float>(4, 1), wqs(4);
    q[15] = NAN;
    qs[15] = fnan;
    ASSERT_EQ(run(m.d, 4, q, piv.data(), wq, 4), 0);
    ASSERT_EQ(run(m.s, 4, qs, piv.data(), wqs, 4), 0);
    for (int e = 0; e < 16; ++e) EXPECT_TRUE(std::isnan(q[e]) && std::isnan(qs[e])) << e;
  }
}

// Order 1: the complex reciprocal, Smith's method with its branch rule,
// literal numerators and (per group) the fused denominator.
struct recip_case {
  float re, im;
  float want_re, want_im;        // the unfused group
  float fused_re, fused_im;      // the fused group
};

TEST(InvSmall, ComplexReciprocalValues) {
  const float t = std::numeric_limits<float>::denorm_min();
  const recip_case cases[] = {
      {2, 0, 0.5f, 0.0f, 0.5f, 0.0f},
      {-2, 0, -0.5f, -0.0f, -0.5f, -0.0f},
      {0, 2, 0.0f, -0.5f, 0.0f, -0.5f},
      {0, -2, -0.0f, 0.5f, -0.0f, 0.5f},
      {3, -0.0f, 1.0f / 3.0f, 0.0f, 1.0f / 3.0f, 0.0f},
      {1, 1, 0.5f, -0.5f, 0.5f, -0.5f},
      {-1, 1, -0.5f, -0.5f, -0.5f, -0.5f},
      {3, 4, 0.12f, -0.16f, 0.12f, -0.16f},
      {finf, 1, 0.0f, 0.0f, 0.0f, 0.0f},
      {1, fnan, fnan, fnan, fnan, fnan},
      {t, 0, finf, 0.0f, finf, 0.0f},
      {6, 5, 0.0983606651f, -0.0819672197f, 0.0983606502f, -0.0819672123f},
      {5, 6, 0.0819672197f, -0.0983606651f, 0.0819672123f, -0.0983606502f},
  };
  for (const member& m : k_members) {
    if (!runnable(m)) continue;
    for (const recip_case& rc : cases) {
      std::vector<float> c = {rc.re, rc.im}, w(2, -3.5f);
      ASSERT_EQ(run(m.c, 1, c, nullptr, w, 1), 0);
      const float wr = m.fused ? rc.fused_re : rc.want_re, wi = m.fused ? rc.fused_im : rc.want_im;
      EXPECT_TRUE(same_bits(c[0], wr) && same_bits(c[1], wi))
          << m.name << " 1/(" << rc.re << "," << rc.im << ") gave (" << c[0] << "," << c[1] << ")";
      EXPECT_EQ(w[0], 1.0f);
    }
  }
}

TEST(InvSmall, ComplexSignedZerosAndFusedPartialProducts) {
  const float e26 = std::ldexp(1.0f, -26);
  for (const member& m : k_members) {
    if (!runnable(m)) continue;
    SCOPED_TRACE(m.name);
    // Order 2: U = [4 2; . 2], L(2,1) = 0.5, real.
    {
      const int64_t piv[] = {1, 2}, swp[] = {2, 2};
      const std::vector<float> f = {4, 0, 0.5f, 0, 2, 0, 2, 0};
      std::vector<float> c = f, w(4);
      ASSERT_EQ(run(m.c, 2, c, piv, w, 2), 0);
      const float want[] = {0.375f, 0.0f, -0.25f, 0.0f, -0.25f, -0.0f, 0.5f, 0.0f};
      for (int e = 0; e < 8; ++e) EXPECT_TRUE(same_bits(c[e], want[e])) << e << ": " << c[e];
      std::vector<float> x = f;
      ASSERT_EQ(run(m.c, 2, x, swp, w, 2), 0);
      for (int e = 0; e < 8; ++e) EXPECT_TRUE(same_bits(x[e], want[(e + 4) % 8])) << e;
    }
    // Order 7, identity factors except U(2,2) = (1, -1): A(2,2) = (0.5, 0.5),
    // rows 1..6 of column 7 are (+0, -0) (scaled by (-1, -0), nothing added
    // later), every other zero is (+0, +0).
    {
      const int64_t n = 7;
      const std::vector<int64_t> piv = no_pivots(n);
      std::vector<float> c = identity<float>(n, 2), w(2 * n);
      c[2 * (1 + n) + 1] = -1.0f;
      ASSERT_EQ(run(m.c, n, c, piv.data(), w, n), 0);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i) {
          const size_t e = static_cast<size_t>(2 * (i + j * n));
          float re = i == j ? 1.0f : 0.0f, im = (j == n - 1 && i < j) ? -0.0f : 0.0f;
          if (i == 1 && j == 1) re = im = 0.5f;
          EXPECT_TRUE(same_bits(c[e], re) && same_bits(c[e + 1], im)) << i << "," << j;
        }
    }
    // U(6,7) = U(7,7) = (3, 3) at order 7, and U(1,2) = U(2,2) = (3, 3) at
    // order 2: the scaling by s forms A(i,j) = (3,3) * (-1/6, 1/6); only
    // fusing the partial products with f.re leaves 2^-26 in the imaginary part.
    for (int64_t n : {2, 7}) {
      const std::vector<int64_t> piv = no_pivots(n);
      std::vector<float> c = identity<float>(n, 2), w(2 * n);
      const size_t d7 = static_cast<size_t>(2 * ((n - 1) * (n + 1)));
      const size_t u67 = static_cast<size_t>(2 * ((n - 2) + (n - 1) * n));
      c[d7] = c[d7 + 1] = c[u67] = c[u67 + 1] = 3.0f;
      ASSERT_EQ(run(m.c, n, c, piv.data(), w, n), 0);
      EXPECT_TRUE(same_bits(c[u67], -1.0f)) << n;
      EXPECT_TRUE(same_bits(c[u67 + 1], m.fused ? e26 : 0.0f)) << n << ": " << c[u67 + 1];
      EXPECT_TRUE(same_bits(c[d7], 0.166666672f) && same_bits(c[d7 + 1], -0.166666672f));
    }
  }
}

// Operands flush against an inaccessible page: A (lda = N), WORK of exactly
// N elements and IPIV of N - 1 entries (IPIV(N) is never read), for an
// unrolled order and for the general path.
template <class T, class Fn>
void run_guarded(Fn* fn, int64_t n, int width, const char* what) {
  std::vector<T> a;
  std::vector<int64_t> ipiv;
  random_factors<T>(n, n, width, 7u * static_cast<uint32_t>(n), a, ipiv);
  std::vector<T> ra = a, rw(static_cast<size_t>(n * width));
  const size_t acount = a.size(), wcount = static_cast<size_t>(n * width);
  qvn_test::guard_pages ga(acount * sizeof(T)), gw(wcount * sizeof(T)),
      gp(static_cast<size_t>(n - 1) * sizeof(int64_t) + 1);
  ASSERT_TRUE(ga.map && gw.map && gp.map);
  T* pa = ga.ending<T>(acount);
  T* pw = gw.ending<T>(wcount);
  int64_t* pp = gp.ending<int64_t>(static_cast<size_t>(n - 1));
  std::memcpy(pa, a.data(), acount * sizeof(T));
  std::memcpy(pp, ipiv.data(), static_cast<size_t>(n - 1) * sizeof(int64_t));
  int64_t info = 0;
  const int64_t lda = n, lwork = n;
  fn(&n, pa, &lda, pp, pw, &lwork, &info);
  EXPECT_EQ(info, 0) << what;
  // The same call on ordinary memory gives the same bits.
  int64_t rinfo = 0;
  fn(&n, ra.data(), &lda, ipiv.data(), rw.data(), &lwork, &rinfo);
  EXPECT_EQ(0, std::memcmp(pa, ra.data(), acount * sizeof(T))) << what << " n=" << n;
}

TEST(InvSmall, OperandsAgainstGuardPages) {
  for (const member& m : k_members) {
    if (!runnable(m)) continue;
    for (int64_t n : {5, 8, 15}) {
      run_guarded<double>(m.d, n, 1, m.name);
      run_guarded<float>(m.s, n, 1, m.name);
      run_guarded<float>(m.c, n, 2, m.name);
    }
  }
}

// Orders the driver never passes: N = 0 only answers WORK(1) = 1; a
// negative N also clears INFO. A is not touched either way.
TEST(InvSmall, EmptyAndNegativeOrders) {
  for (const member& m : k_members) {
    if (!runnable(m)) continue;
    for (int64_t n : {0, -1}) {
      double d = 5.0, wd[2] = {-3.5, -3.5};
      float s = 5.0f, ws[2] = {-3.5f, -3.5f}, c[2] = {5.0f, 6.0f}, wc[4] = {-3.5f, -3.5f, -3.5f, -3.5f};
      const int64_t lda = 1, lwork = 1;
      int64_t id = 77, is = 77, ic = 77;
      m.d(&n, &d, &lda, nullptr, wd, &lwork, &id);
      m.s(&n, &s, &lda, nullptr, ws, &lwork, &is);
      m.c(&n, c, &lda, nullptr, wc, &lwork, &ic);
      const int64_t want = n == 0 ? 77 : 0;
      EXPECT_EQ(id, want) << m.name << " n=" << n;
      EXPECT_EQ(is, want) << m.name << " n=" << n;
      EXPECT_EQ(ic, want) << m.name << " n=" << n;
      EXPECT_TRUE(d == 5.0 && s == 5.0f && c[0] == 5.0f && c[1] == 6.0f);
      EXPECT_TRUE(wd[0] == 1.0 && ws[0] == 1.0f && wc[0] == 1.0f && same_bits(wc[1], 0.0f));
      EXPECT_TRUE(wd[1] == -3.5 && ws[1] == -3.5f && wc[2] == -3.5f);
    }
  }
}

}  // namespace

}  // namespace test_inv_small
