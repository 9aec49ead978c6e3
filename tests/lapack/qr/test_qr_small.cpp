// Small-matrix QR kernels, both precisions: every member bitwise against the
// reference program of its arithmetic form (square orders, general loop,
// rescaled columns), the long-double residuals ||A - QR|| and ||Q'Q - I||
// with Q formed here from the stored reflectors, the fixed orders against
// the general loop, the documented edge values, nothing touched past the
// operands, and the dispatchers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lapack/qr/qr_small_ref.h"
#include "lapack/qr/qr.h"
#include "lapack/qr/small/geqrf_small.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_qr_small {

using namespace qvn;
using qvn_test::target;

namespace {

template <class T>
using member_fn = void(const int64_t*, const int64_t*, T*, const int64_t*, T*, T*, const int64_t*,
                       int64_t*);

template <class T>
struct member {
  target t;
  const char* name;
  member_fn<T>* fn;
  qr_ref::form form;
  const char* level;  // QVN_DEBUG_CPU_TYPE level that selects it
};

constexpr qr_ref::dot_form seq_plain{0, 0, false, 0, false, false, false};
constexpr qr_ref::dot_form seq_fused{0, 0, false, 0, false, true, false};
constexpr qr_ref::dot_form seq_odd_last{0, 0, false, 0, false, false, true};

const qr_ref::form d_avx512{true, false, {8, 4, true, 2, true, true, false}, seq_fused};
const qr_ref::form d_tkr{true, true, {8, 2, true, 2, true, true, false}, seq_fused};
const qr_ref::form d_avx2{true, false, {4, 4, true, 1, false, false, false}, seq_fused};
const qr_ref::form d_avx{false, false, {4, 4, false, 0, false, false, false}, seq_plain};
const qr_ref::form d_sse{false, false, {2, 4, false, 0, false, false, false}, seq_plain};
const qr_ref::form s_fused{true, false, seq_fused, seq_fused};
const qr_ref::form s_avx2{true, false, seq_odd_last, seq_odd_last};
const qr_ref::form s_plain{false, false, seq_plain, seq_plain};

const member<double> d_members[] = {
    {target::avx512, "dgeqrf_small_avx512", avx512::dgeqrf_small_avx512, d_avx512, "7"},
    {target::avx512_tkr, "dgeqrf_small_avx512_tkr", avx512_tkr::dgeqrf_small_avx512_tkr, d_tkr,
     "8"},
    {target::avx2, "dgeqrf_small_avx2", avx2::dgeqrf_small_avx2, d_avx2, "5"},
    {target::avx, "dgeqrf_small_avx", avx::dgeqrf_small_avx, d_avx, "4"},
    {target::mc3, "dgeqrf_small_mc3", mc3::dgeqrf_small_mc3, d_sse, "3"},
    {target::mc, "dgeqrf_small_mc", mc::dgeqrf_small_mc, d_sse, "2"},
    {target::def, "dgeqrf_small_def", def::dgeqrf_small_def, d_sse, "0"},
};
const member<float> s_members[] = {
    {target::avx512, "sgeqrf_small_avx512", avx512::sgeqrf_small_avx512, s_fused, "7"},
    {target::avx512_tkr, "sgeqrf_small_avx512_tkr", avx512_tkr::sgeqrf_small_avx512_tkr, s_fused,
     "8"},
    {target::avx2, "sgeqrf_small_avx2", avx2::sgeqrf_small_avx2, s_avx2, "5"},
    {target::avx, "sgeqrf_small_avx", avx::sgeqrf_small_avx, s_plain, "4"},
    {target::mc3, "sgeqrf_small_mc3", mc3::sgeqrf_small_mc3, s_plain, "3"},
    {target::mc, "sgeqrf_small_mc", mc::sgeqrf_small_mc, s_plain, "2"},
    {target::def, "sgeqrf_small_def", def::sgeqrf_small_def, s_plain, "0"},
};

template <class T>
struct prec;
template <>
struct prec<double> {
  static const member<double>* begin() { return std::begin(d_members); }
  static const member<double>* end() { return std::end(d_members); }
  static constexpr int tiny_exp = -1000;  // below 2^-969: the columns are rescaled
  static member_fn<double>* dispatch() { return dgeqrf_small_dispatch; }
};
template <>
struct prec<float> {
  static const member<float>* begin() { return std::begin(s_members); }
  static const member<float>* end() { return std::end(s_members); }
  static constexpr int tiny_exp = -112;  // below 2^-102
  static member_fn<float>* dispatch() { return sgeqrf_small_dispatch; }
};

template <class T>
bool runnable(const member<T>& mb) {
  return qvn_test::can_run_case(mb.t, "QR kernel", mb.name);
}

template <class T>
bool same(T a, T b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(T)) == 0;
}

const double sentinel = -777.25;

// Mixed signs over a few binades (sums of products then round differently
// under other groupings and with fused steps), times `scale`.
template <class T>
std::vector<T> random_matrix(int64_t m, int64_t n, int64_t lda, uint32_t seed, T scale) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-3, 3);
  std::vector<T> a(static_cast<size_t>(lda * std::max<int64_t>(n, 1) + 3), T(sentinel));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i)
      a[i + j * lda] = static_cast<T>(std::ldexp(u(gen), e(gen))) * scale;
  return a;
}

template <class T>
struct run {
  std::vector<T> a, tau, work;
  int64_t info = -5;
};

template <class T>
run<T> call(member_fn<T>* fn, int64_t m, int64_t n, int64_t lda, const std::vector<T>& a0,
            int64_t lwork = 32) {
  run<T> r{a0, std::vector<T>(24, T(sentinel)), std::vector<T>(24, T(sentinel))};
  fn(&m, &n, r.a.data(), &lda, r.tau.data(), r.work.data(), &lwork, &r.info);
  return r;
}
template <class T>
run<T> call_ref(const qr_ref::form& f, int64_t m, int64_t n, int64_t lda, const std::vector<T>& a0) {
  run<T> r{a0, std::vector<T>(24, T(sentinel)), std::vector<T>(24, T(sentinel))};
  qr_ref::geqrf(f, m, n, r.a.data(), lda, r.tau.data(), r.work.data(), 32, &r.info);
  return r;
}

// A, TAU and WORK(1) in every bit; padding rows, the array's tail and TAU
// past min(M, N) as they were.
template <class T>
void expect_same(const run<T>& got, const run<T>& want, const std::string& what) {
  EXPECT_EQ(got.info, want.info) << what;
  ASSERT_TRUE(same(got.work[0], want.work[0])) << what << " WORK(1)";
  for (size_t i = 0; i < got.tau.size(); ++i)
    ASSERT_TRUE(same(got.tau[i], want.tau[i])) << what << " TAU " << i;
  for (size_t i = 0; i < got.a.size(); ++i)
    ASSERT_TRUE(same(got.a[i], want.a[i]))
        << what << " element " << i << ": " << got.a[i] << " vs " << want.a[i];
}

struct shape {
  int64_t m, n;
};
const shape bit_shapes[] = {{1, 1}, {2, 2},  {3, 3},  {4, 4},   {5, 5},  {6, 6}, {20, 20},
                            {20, 3}, {3, 20}, {7, 13}, {13, 7}, {17, 9}, {1, 5}, {5, 1}};

std::string label(const char* name, int64_t m, int64_t n, double scale) {
  char s[96];
  std::snprintf(s, sizeof s, "%s %lldx%lld scale %g", name, static_cast<long long>(m),
                static_cast<long long>(n), scale);
  return s;
}

template <class T>
void members_match_reference() {
  for (const member<T>* mb = prec<T>::begin(); mb != prec<T>::end(); ++mb) {
    if (!runnable(*mb)) continue;
    uint32_t seed = 5;
    for (const shape& s : bit_shapes) {
      for (T scale : {T(1), static_cast<T>(std::ldexp(1.0, prec<T>::tiny_exp))}) {
        const int64_t lda = s.m + 1;
        const auto a0 = random_matrix<T>(s.m, s.n, lda, seed++, scale);
        expect_same(call(mb->fn, s.m, s.n, lda, a0), call_ref(mb->form, s.m, s.n, lda, a0),
                    label(mb->name, s.m, s.n, double(scale)));
      }
    }
  }
}

// The inputs must tell the arithmetic forms apart, or the bitwise table
// proves little: the references of all forms differ pairwise on one matrix.
template <class T>
void forms_part_ways(std::vector<qr_ref::form> forms) {
  const auto a0 = random_matrix<T>(20, 20, 20, 99, T(1));
  std::vector<run<T>> runs;
  for (const auto& f : forms) runs.push_back(call_ref<T>(f, 20, 20, 20, a0));
  for (size_t p = 0; p < runs.size(); ++p)
    for (size_t q = p + 1; q < runs.size(); ++q) {
      bool differ = false;
      for (size_t i = 0; i < runs[p].a.size(); ++i) differ = differ || !same(runs[p].a[i], runs[q].a[i]);
      EXPECT_TRUE(differ) << "forms " << p << " and " << q;
    }
}

TEST(QrSmall, MembersMatchTheirReferenceBitwise) {
  members_match_reference<double>();
  members_match_reference<float>();
  forms_part_ways<double>({d_avx512, d_tkr, d_avx2, d_avx, d_sse});
  forms_part_ways<float>({s_fused, s_avx2, s_plain});
}

// ||A - QR|| and ||Q'Q - I|| in long double, Q = H(1)...H(k) built here from
// the stored reflectors.
template <class T>
void residuals() {
  const shape shapes[] = {{1, 1}, {2, 2}, {5, 5}, {6, 6}, {20, 3}, {3, 20}, {20, 20}, {7, 13}};
  const long double eps = std::numeric_limits<T>::epsilon();
  for (const member<T>* mb = prec<T>::begin(); mb != prec<T>::end(); ++mb) {
    if (!runnable(*mb)) continue;
    for (const shape& s : shapes) {
      const int64_t m = s.m, n = s.n, lda = m, k = std::min(m, n);
      const auto a0 = random_matrix<T>(m, n, lda, 321 + uint32_t(m * n), T(1));
      const run<T> r = call(mb->fn, m, n, lda, a0);
      ASSERT_EQ(r.info, 0);
      std::vector<long double> q(static_cast<size_t>(m * m), 0.0L);
      for (int64_t i = 0; i < m; ++i) q[i + i * m] = 1.0L;
      for (int64_t h = k - 1; h >= 0; --h) {  // Q := H(h) * Q, last reflector first
        std::vector<long double> v(static_cast<size_t>(m), 0.0L);
        v[h] = 1.0L;
        for (int64_t i = h + 1; i < m; ++i) v[i] = r.a[i + h * lda];
        const long double tau = r.tau[h];
        for (int64_t j = 0; j < m; ++j) {
          long double d = 0;
          for (int64_t i = h; i < m; ++i) d += v[i] * q[i + j * m];
          for (int64_t i = h; i < m; ++i) q[i + j * m] -= tau * v[i] * d;
        }
      }
      long double res = 0, norm = 0, orth = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          long double qr = 0;
          for (int64_t l = 0; l <= std::min(j, m - 1); ++l) qr += q[i + l * m] * r.a[l + j * lda];
          res = std::max(res, std::fabs(qr - a0[i + j * lda]));
          norm = std::max(norm, std::fabs(static_cast<long double>(a0[i + j * lda])));
        }
      for (int64_t j = 0; j < m; ++j)
        for (int64_t i = 0; i < m; ++i) {
          long double d = 0;
          for (int64_t l = 0; l < m; ++l) d += q[l + i * m] * q[l + j * m];
          orth = std::max(orth, std::fabs(d - (i == j ? 1.0L : 0.0L)));
        }
      const long double size = std::max(m, n);
      EXPECT_LT(res / (norm * size * eps), 2.0L) << mb->name << " " << m << "x" << n;
      EXPECT_LT(orth / (size * eps), 2.0L) << mb->name << " " << m << "x" << n;
    }
  }
}

TEST(QrSmall, FactorsReproduceTheMatrix) {
  residuals<double>();
  residuals<float>();
}

// The fixed orders 2 to 5 against the general loop: factoring M x (M+1)
// treats the first M columns exactly as the order-M matrix would be treated
// by the general loop. Bit for bit where the two share their arithmetic
// (double on def, mc and mc3; single on every member but avx512_tkr's
// double-only differences), to rounding elsewhere.
template <class T>
void fixed_orders_match_general_loop() {
  for (const member<T>* mb = prec<T>::begin(); mb != prec<T>::end(); ++mb) {
    if (!runnable(*mb)) continue;
    const bool exact = sizeof(T) == 4 || mb->form.dot.lanes == 2;
    for (int64_t n = 2; n <= 5; ++n) {
      const auto wide = random_matrix<T>(n, n + 1, n, 40 + uint32_t(n), T(1));
      const auto sq = std::vector<T>(wide.begin(), wide.begin() + n * n);
      const run<T> g = call(mb->fn, n, n + 1, n, wide);
      const run<T> f = call(mb->fn, n, n, n, sq);
      EXPECT_EQ(f.work[0], T(n));
      for (int64_t i = 0; i < n * n; ++i) {
        if (exact) {
          ASSERT_TRUE(same(f.a[i], g.a[i])) << mb->name << " order " << n << " element " << i;
        } else {
          EXPECT_NEAR(f.a[i], g.a[i], 64 * std::numeric_limits<T>::epsilon())
              << mb->name << " order " << n << " element " << i;
        }
      }
      for (int64_t i = 0; i < n - 1; ++i) {
        if (exact) {
          ASSERT_TRUE(same(f.tau[i], g.tau[i])) << mb->name << " order " << n;
        } else {
          EXPECT_NEAR(f.tau[i], g.tau[i], 64 * std::numeric_limits<T>::epsilon());
        }
      }
    }
  }
}

TEST(QrSmall, FixedOrdersAgreeWithTheGeneralLoop) {
  fixed_orders_match_general_loop<double>();
  fixed_orders_match_general_loop<float>();
}

const double inf_ = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();

// Workspace query, WORK(1) per path, and the sizes that factor nothing:
// INFO = 0 always, and A and TAU untouched where nothing is factored.
template <class T>
void workspace_and_sizes() {
  struct size_case {
    int64_t m, n, lwork;
    double work1;  // the sentinel when WORK(1) must stay as it was
    bool touches_a;
  };
  const size_case cases[] = {
      {12, 7, -1, 7, false}, {3, 3, -1, 3, false}, {0, 0, -1, 1, false}, {-2, -2, -1, 1, false},
      {3, 5, 8, 5, true},    {5, 3, 8, 3, true},   {1, 1, 8, 1, false},  {4, 4, 8, 4, true},
      {-3, -3, 8, sentinel, false}, {0, 0, 8, sentinel, false}, {0, 4, 8, 4, false},
      {4, 0, 8, 1, false},   {-1, 5, 8, 5, false}, {3, -2, 8, 1, false}};
  for (const member<T>* mb = prec<T>::begin(); mb != prec<T>::end(); ++mb) {
    if (!runnable(*mb)) continue;
    for (const size_case& c : cases) {
      const int64_t lda = 12;
      const auto a0 = random_matrix<T>(12, 7, lda, 7, T(1));
      const run<T> r = call(mb->fn, c.m, c.n, lda, a0, c.lwork);
      const std::string what = label(mb->name, c.m, c.n, double(c.lwork));
      EXPECT_EQ(r.info, 0) << what;
      EXPECT_EQ(r.work[0], T(c.work1)) << what;
      for (size_t i = 1; i < r.work.size() && !c.touches_a; ++i) EXPECT_EQ(r.work[i], T(sentinel)) << what;
      if (c.touches_a) continue;
      EXPECT_EQ(std::memcmp(r.a.data(), a0.data(), a0.size() * sizeof(T)), 0) << what;
      const size_t tau_written = c.m == 1 && c.n == 1 && c.lwork != -1 ? 1 : 0;
      if (tau_written) {
        EXPECT_EQ(r.tau[0], T(0)) << what;
      }
      for (size_t i = tau_written; i < r.tau.size(); ++i) EXPECT_EQ(r.tau[i], T(sentinel)) << what;
    }
  }
}

TEST(QrSmall, WorkspaceQueryAndEmptySizes) {
  workspace_and_sizes<double>();
  workspace_and_sizes<float>();
}

// Documented values that every member must give, written from the
// factorisation's rules.
template <class T>
void edge_values() {
  const T tiny_norm = static_cast<T>(std::ldexp(1.0, prec<T>::tiny_exp));
  for (const member<T>* mb = prec<T>::begin(); mb != prec<T>::end(); ++mb) {
    if (!runnable(*mb)) continue;
    const std::string nm = mb->name;
    {  // order 1, a negative value: TAU = 0, A as it was
      const run<T> r = call<T>(mb->fn, 1, 1, 1, {T(-3)});
      EXPECT_EQ(r.a[0], T(-3)) << nm;
      EXPECT_EQ(r.tau[0], T(0)) << nm;
    }
    for (int64_t m : {3, 6}) {  // a column zero below the diagonal: nothing changes
      std::vector<T> a(static_cast<size_t>(m * 2), T(0));
      a[0] = T(-2.5);
      for (int64_t i = 0; i < m; ++i) a[m + i] = T(1.25) * T(i + 1);
      const run<T> r = call<T>(mb->fn, m, 2, m, a);
      EXPECT_EQ(r.tau[0], T(0)) << nm << " m " << m;
      EXPECT_EQ(r.a[0], T(-2.5)) << nm;
      for (int64_t i = 1; i < m; ++i) EXPECT_EQ(r.a[i], T(0)) << nm;
      EXPECT_EQ(r.a[m], T(1.25)) << nm << " m " << m;  // the update with tau = 0 keeps it
    }
    // The sign of R(1,1): minus for alpha >= 0 (negative zero too), plus for alpha < 0.
    for (T alpha : {T(0), T(-0.0), T(2), T(-2)}) {
      const run<T> r = call<T>(mb->fn, 3, 1, 3, {alpha, T(3), T(4)});
      const T h = std::sqrt(alpha * alpha + T(25));
      EXPECT_NEAR(r.a[0], alpha < 0 ? h : -h, 4 * h * std::numeric_limits<T>::epsilon())
          << nm << " alpha " << alpha;
    }
    {  // M < N: TAU(M) = 0, and row M of the later columns still passes
       // through the update with tau = 0: a finite value stays, an
       // infinity becomes NaN
      const run<T> r = call<T>(mb->fn, 1, 3, 1, {T(1), T(4), T(inf_)});
      EXPECT_EQ(r.tau[0], T(0)) << nm;
      EXPECT_EQ(r.a[1], T(4)) << nm;
      EXPECT_TRUE(std::isnan(r.a[2])) << nm;
    }
    {  // an infinity in a trailing column while TAU(1) = 0: rows 1..M NaN
      std::vector<T> a = {T(2), T(0), T(0), T(1), T(inf_), T(3)};
      const run<T> r = call<T>(mb->fn, 3, 2, 3, a);
      EXPECT_EQ(r.tau[0], T(0)) << nm;
      for (int i = 3; i < 6; ++i) EXPECT_TRUE(std::isnan(r.a[i])) << nm << " " << i;
    }
    {  // a NaN below the diagonal spreads into TAU and the trailing column
      std::vector<T> a = {T(1), T(nan_), T(2), T(1), T(1), T(1)};
      const run<T> r = call<T>(mb->fn, 3, 2, 3, a);
      EXPECT_TRUE(std::isnan(r.tau[0])) << nm;
      EXPECT_TRUE(std::isnan(r.a[4])) << nm;
    }
    {  // a norm under the rescaling bound: x = (0.6, 0.8) t, alpha = 0, with t
       // tiny: TAU = 1, v = (0.6, 0.8), R = -t, all to rounding
      const T t = tiny_norm * T(5);
      const run<T> r = call<T>(mb->fn, 3, 1, 3, {T(0), T(0.6) * t, T(0.8) * t});
      const T e = 4 * std::numeric_limits<T>::epsilon();
      EXPECT_NEAR(r.tau[0], T(1), e) << nm;
      EXPECT_NEAR(r.a[1], T(0.6), e) << nm;
      EXPECT_NEAR(r.a[2], T(0.8), e) << nm;
      EXPECT_NEAR(r.a[0] / t, T(-1), e) << nm;
      EXPECT_LT(r.a[0], T(0)) << nm;
    }
    if (sizeof(T) == 8) {  // the witness 3 x 1 (0, 3e-300, 4e-300)
      const run<T> r = call<T>(mb->fn, 3, 1, 3, {T(0), T(3e-300), T(4e-300)});
      const T e = 4 * std::numeric_limits<T>::epsilon();
      EXPECT_EQ(r.tau[0], T(1)) << nm;
      EXPECT_NEAR(r.a[1], T(0.6), e) << nm;
      EXPECT_NEAR(r.a[2], T(0.8), e) << nm;
      EXPECT_NEAR(r.a[0] / T(-5e-300), T(1), e) << nm;
    }
  }
}

TEST(QrSmall, EdgeValues) {
  edge_values<double>();
  edge_values<float>();
}

// Columns flush against a guard page (A, TAU and WORK): tails and masked
// groups read and write nothing past the operands.
template <class T>
void bounds() {
  for (const member<T>* mb = prec<T>::begin(); mb != prec<T>::end(); ++mb) {
    if (!runnable(*mb)) continue;
    for (const shape& s : {shape{20, 3}, shape{13, 7}, shape{3, 20}, shape{9, 9}, shape{5, 5}}) {
      const int64_t m = s.m, n = s.n, k = std::min(m, n);
      const auto a0 = random_matrix<T>(m, n, m, 17, T(1));
      qvn_test::guard_pages ga(sizeof(T) * size_t(m * n)), gt(sizeof(T) * size_t(k)),
          gw(sizeof(T) * size_t(n));
      ASSERT_TRUE(ga.map && gt.map && gw.map);
      T* a = ga.ending<T>(size_t(m * n));
      std::memcpy(a, a0.data(), sizeof(T) * size_t(m * n));
      int64_t info = -1;
      const int64_t lwork = n;
      mb->fn(&m, &n, a, &m, gt.ending<T>(size_t(k)), gw.ending<T>(size_t(n)), &lwork, &info);
      EXPECT_EQ(info, 0);
      // The same again with the operands starting right after a guard.
      T* b = ga.starting<T>();
      std::memcpy(b, a0.data(), sizeof(T) * size_t(m * n));
      mb->fn(&m, &n, b, &m, gt.starting<T>(), gw.starting<T>(), &lwork, &info);
      EXPECT_EQ(info, 0);
    }
  }
}

TEST(QrSmall, NothingTouchedPastTheOperands) {
  bounds<double>();
  bounds<float>();
}

// The bits of one 20 x 20 and one 5 x 5 factorisation per precision, as text.
std::string fingerprint(member_fn<double>* d, member_fn<float>* s) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t bytes) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (int64_t n : {20, 5}) {
    const run<double> rd = call(d, n, n, n, random_matrix<double>(n, n, n, 8, 1.0));
    const run<float> rs = call(s, n, n, n, random_matrix<float>(n, n, n, 8, 1.0f));
    mix(rd.a.data(), rd.a.size() * sizeof(double));
    mix(rs.a.data(), rs.a.size() * sizeof(float));
  }
  char line[32];
  std::snprintf(line, sizeof line, "%016llx", static_cast<unsigned long long>(h));
  return line;
}

TEST(QrSmall, DispatchersTakeTheMemberOfTheCpuCode) {
  for (size_t c = 0; c < std::size(d_members); ++c) {
    const member<double>& d = d_members[c];
    if (!qvn_test::can_run_case(d.t, "CPU code", d.level)) continue;
    const auto run = qvn_test::run_in_child(
        [&] {
          const std::string want = fingerprint(d.fn, s_members[c].fn);
          const std::string got = fingerprint(dgeqrf_small_dispatch, sgeqrf_small_dispatch);
          std::printf("%s|%s", want.c_str(), got.c_str());
        },
        {{"QVN_DEBUG_CPU_TYPE", d.level}});
    ASSERT_EQ(run.exit_code, 0) << d.level;
    const size_t bar = run.out.find('|');
    ASSERT_NE(bar, std::string::npos);
    EXPECT_EQ(run.out.substr(bar + 1), run.out.substr(0, bar)) << "CPU level " << d.level;
  }
  // A code without a member: the message, exit code 1, before anything is read.
  for (int which = 0; which < 2; ++which) {
    const auto bad = qvn_test::run_in_child(
        [&] {
          if (which == 0)
            dgeqrf_small_dispatch(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr);
          else
            sgeqrf_small_dispatch(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr);
          std::printf("returned");
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
  }
}

// The QR fronts send max(M, N) <= 20 to these kernels: the front's result is
// the dispatcher's, bit for bit.
TEST(QrSmall, FrontsTakeTheSmallKernelsUpToTwenty) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int64_t shapes[][2] = {{1, 1}, {8, 8}, {20, 3}, {3, 20}, {20, 20}};
  for (const auto& sh : shapes) {
    const int64_t m = sh[0], n = sh[1], lda = m + 1, lwork = 64;
    std::vector<double> a0(static_cast<size_t>(lda * n));
    for (double& v : a0) v = u(gen);
    std::vector<double> a1 = a0, a2 = a0, t1(20), t2(20), w1(64), w2(64);
    std::vector<float> s0(a0.begin(), a0.end()), s1 = s0, s2 = s0, st1(20), st2(20), sw1(64),
        sw2(64);
    int64_t i1 = -7, i2 = -7;
    qvn::dgeqrf_front(&m, &n, a1.data(), &lda, t1.data(), w1.data(), &lwork, &i1);
    qvn::dgeqrf_small_dispatch(&m, &n, a2.data(), &lda, t2.data(), w2.data(), &lwork, &i2);
    EXPECT_EQ(i1, i2);
    EXPECT_EQ(0, std::memcmp(a1.data(), a2.data(), a1.size() * sizeof(double))) << m << "x" << n;
    EXPECT_EQ(0, std::memcmp(t1.data(), t2.data(), t1.size() * sizeof(double))) << m << "x" << n;
    qvn::sgeqrf_front(&m, &n, s1.data(), &lda, st1.data(), sw1.data(), &lwork, &i1);
    qvn::sgeqrf_small_dispatch(&m, &n, s2.data(), &lda, st2.data(), sw2.data(), &lwork, &i2);
    EXPECT_EQ(0, std::memcmp(s1.data(), s2.data(), s1.size() * sizeof(float))) << m << "x" << n;
  }
}

}  // namespace

}  // namespace test_qr_small
