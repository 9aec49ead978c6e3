// Index-of-maximum searches of every target against the reference program
// of their plan, with ties, NaNs and the thresholds of each plan.
#include "blas1/l1b_util.h"

namespace test_iamax {

namespace {

using namespace l1b_test;
namespace R = qvn::ref;

template <class T>
using iamax_fn = int64_t (*)(const int64_t*, const T*, const int64_t*);

template <R::iamax_kind K>
struct iamax_member {
  const char* name;
  target tgt;
  iamax_fn<typename R::iamax_traits<K>::in> fn;
  R::iamax_tgt plan;
};

using S = iamax_member<R::iamax_kind::s>;
using C = iamax_member<R::iamax_kind::c>;
using D = iamax_member<R::iamax_kind::d>;
#define IAMAX_ROWS(pfx)                                                                        \
  {#pfx "_def", target::def, qvn::def::pfx##_def, R::iamax_tgt::def},                         \
      {#pfx "_cbwr", target::cbwr, qvn::cbwr::pfx##_cbwr, R::iamax_tgt::def},                 \
      {#pfx "_mc", target::mc, qvn::mc::pfx##_mc, R::iamax_tgt::def},                         \
      {#pfx "_mc3", target::mc3, qvn::mc3::pfx##_mc3, R::iamax_tgt::def},                     \
      {#pfx "_avx", target::avx, qvn::avx::pfx##_avx, R::iamax_tgt::def},                     \
      {#pfx "_avx2", target::avx2, qvn::avx2::pfx##_avx2, R::iamax_tgt::avx2},                \
      {#pfx "_avx512", target::avx512, qvn::avx512::pfx##_avx512, R::iamax_tgt::avx512},      \
  {                                                                                            \
#pfx "_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::pfx##_avx512_tkr, R::iamax_tgt::tkr \
  }
const S kIsamax[] = {IAMAX_ROWS(isamax)};
const C kIcamax[] = {IAMAX_ROWS(icamax)};
const D kIdamax[] = {IAMAX_ROWS(idamax)};

// Data with repeated magnitudes (ties across lanes and stages), optionally
// with NaNs sprinkled in.
template <class T>
void fill(std::vector<T>& v, std::mt19937_64& rng, bool nans) {
  std::uniform_int_distribution<int> d(0, 40);
  for (auto& e : v) {
    int k = d(rng);
    e = T(k % 2 ? k : -k);
    if (nans && k == 40) e = std::numeric_limits<T>::quiet_NaN();
  }
}

template <R::iamax_kind K>
void check_plan(const iamax_member<K>& m) {
  using T = typename R::iamax_traits<K>::in;
  const int per = R::iamax_traits<K>::per;
  std::mt19937_64 rng(7);
  std::vector<int64_t> ns = lengths(80);
  // around every plan's size threshold
  for (int64_t t : {213, 269, 365, 441, 681, 1200, 1393, 2065})
    for (int64_t d : {-1, 0, 1, 2, 17}) ns.push_back(t + d);
  for (bool nans : {false, true})
    for (int64_t n : ns)
      for (int64_t inc : {1, 2, 3, 0, -1})
        for (int64_t off : {0, 4, 8, 16, 24, 56, 1, 2}) {
          if ((inc != 1 && off > 8) || (n > 300 && off % 8 && off > 2)) continue;
          arena<T> a(size_t(span(n, inc) * per) * sizeof(T) + 64);
          T* x = a.at(size_t(off));
          std::vector<T> v(size_t(span(n, inc) * per));
          fill(v, rng, nans);
          std::memcpy(x, v.data(), v.size() * sizeof(T));
          const int64_t got = m.fn(&n, x, &inc), want = R::ref_iamax<K>(n, x, inc, m.plan);
          ASSERT_EQ(got, want) << "n " << n << " inc " << inc << " off " << off << " nans " << nans;
          if (n > 0 && inc > 0) {
            ASSERT_GE(got, 1);
            ASSERT_LE(got, n);
          }
        }
}

// Without NaNs every plan returns the first element of largest magnitude.
template <R::iamax_kind K>
void check_first_max(const iamax_member<K>& m) {
  using T = typename R::iamax_traits<K>::in;
  const int per = R::iamax_traits<K>::per;
  for (int64_t off : {0, 8, 24, 56}) {
    const int64_t n = 1000;
    arena<T> a(size_t(n * per) * sizeof(T) + 64);
    T* x = a.at(size_t(off));
    for (int64_t i = 0; i < n * per; ++i) x[i] = T((i * 7) % 5);
    for (int64_t i : {599, 600, 998}) {  // 1-based 600, 601, 999
      x[i * per] = T(-9);
      if (per == 2) x[i * per + 1] = T(0);
    }
    int64_t inc = 1;
    EXPECT_EQ(m.fn(&n, x, &inc), 600) << off;
    for (int64_t i = 0; i < n * per; ++i) x[i] = T(3);
    EXPECT_EQ(m.fn(&n, x, &inc), 1) << off;
  }
}

template <R::iamax_kind K>
void check_frame(const iamax_member<K>& m) {
  using T = typename R::iamax_traits<K>::in;
  const T x[4] = {T(1), T(2), T(3), T(4)};
  const int64_t cases[][3] = {{0, 1, 0}, {-1, 1, 0}, {3, 0, 0}, {3, -1, 0}, {1, 0, 0}, {1, 1, 1}};
  for (auto c : cases) EXPECT_EQ(m.fn(&c[0], x, &c[1]), c[2]) << c[0] << " " << c[1];
  int64_t n = 1, inc = 1;
  EXPECT_EQ(m.fn(&n, nullptr, &inc), 1);  // x is not read
}

class Isamax : public ::testing::TestWithParam<S> {};
class Icamax : public ::testing::TestWithParam<C> {};
class Idamax : public ::testing::TestWithParam<D> {};
#define IAMAX_TESTS(Suite)                    \
  TEST_P(Suite, MatchesPlanReference) {       \
    QVN_REQUIRE_TARGET(GetParam().tgt);       \
    check_plan(GetParam());                   \
  }                                           \
  TEST_P(Suite, FirstOfLargestMagnitude) {    \
    QVN_REQUIRE_TARGET(GetParam().tgt);       \
    check_first_max(GetParam());              \
  }                                           \
  TEST_P(Suite, InvalidCallsAndSingleElement) { \
    QVN_REQUIRE_TARGET(GetParam().tgt);       \
    check_frame(GetParam());                  \
  }
IAMAX_TESTS(Isamax)
IAMAX_TESTS(Icamax)
IAMAX_TESTS(Idamax)
auto member_name = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Members, Isamax, ::testing::ValuesIn(kIsamax), member_name);
INSTANTIATE_TEST_SUITE_P(Members, Icamax, ::testing::ValuesIn(kIcamax), member_name);
INSTANTIATE_TEST_SUITE_P(Members, Idamax, ::testing::ValuesIn(kIdamax), member_name);

// Documented outcomes, NaN cases included (they follow from each plan).
TEST(IndexSearch, DocumentedValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int64_t n = 4, inc = 1, inc2 = 2;
  for (const S& m : kIsamax) {
    if (!qvn_test::can_run(m.tgt)) continue;
    const bool wide = m.plan == R::iamax_tgt::avx512 || m.plan == R::iamax_tgt::tkr;
    const float a[4] = {3, -5, 5, 1};
    EXPECT_EQ(m.fn(&n, a, &inc), 2) << m.name;
    int64_t n3 = 3;
    const float b[3] = {1, nan, 0.5f};
    EXPECT_EQ(m.fn(&n3, b, &inc), wide ? 2 : 3) << m.name;
    const float b2[6] = {1, 0, nan, 0, 0.5f, 0};
    EXPECT_EQ(m.fn(&n3, b2, &inc2), wide ? 2 : 3) << m.name;
    const float c[3] = {nan, 2, 3};
    EXPECT_EQ(m.fn(&n3, c, &inc), wide ? 1 : 3) << m.name;
  }
  for (const C& m : kIcamax) {
    if (!qvn_test::can_run(m.tgt)) continue;
    int64_t n3 = 3, n2 = 2;
    const float a[6] = {3, 4, -5, 1, 0, -7};
    EXPECT_EQ(m.fn(&n3, a, &inc), 1) << m.name;
    const float b[4] = {1, 0, 3e38f, 3e38f};
    EXPECT_EQ(m.fn(&n2, b, &inc), 2) << m.name;
  }
  for (const D& m : kIdamax) {
    if (!qvn_test::can_run(m.tgt)) continue;
    const double a[4] = {1, -3, 3, -3};
    EXPECT_EQ(m.fn(&n, a, &inc), 2) << m.name;
    const double inf = std::numeric_limits<double>::infinity();
    const double b[4] = {-0.0, 0.0, -inf, inf};
    EXPECT_EQ(m.fn(&n, b, &inc), 3) << m.name;
    int64_t n9 = 9, inc3 = 3;
    double c[25] = {};
    c[15] = -4, c[16] = 100;  // c[16] is not visited
    EXPECT_EQ(m.fn(&n9, c, &inc3), 6) << m.name;
  }
}

}  // namespace

#undef IAMAX_ROWS
#undef IAMAX_TESTS

}  // namespace test_iamax
