// Euclidean norms of every target against their reference programs (bit for
// bit), against a long-double sum (accuracy), and at huge, tiny, infinite and
// NaN inputs.
#include "blas1/l1b_util.h"

namespace {

using namespace l1b_test;
namespace R = qvn::ref;

template <class Res, class T>
using nrm2_fn = Res (*)(const int64_t*, const T*, const int64_t*);

template <class Res, class T>
struct nrm2_member {
  const char* name;
  target tgt;
  nrm2_fn<Res, T> fn;
  Res (*ref)(int64_t, const T*, int64_t);
};

const nrm2_member<double, double> kDnrm2[] = {
    {"dnrm2_def", target::def, qvn::def::dnrm2_def, R::dnrm2_scaled},
    {"dnrm2_cbwr", target::cbwr, qvn::cbwr::dnrm2_cbwr, R::dnrm2_scaled},
    {"dnrm2_mc", target::mc, qvn::mc::dnrm2_mc, R::dnrm2_scaled},
    {"dnrm2_mc3", target::mc3, qvn::mc3::dnrm2_mc3, R::dnrm2_scaled},
    {"dnrm2_avx", target::avx, qvn::avx::dnrm2_avx, R::dnrm2_extended},
    {"dnrm2_avx2", target::avx2, qvn::avx2::dnrm2_avx2, R::dnrm2_extended},
    {"dnrm2_avx512", target::avx512, qvn::avx512::dnrm2_avx512, R::dnrm2_extended},
    {"dnrm2_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::dnrm2_avx512_tkr, R::dnrm2_extended},
};
const nrm2_member<float, float> kSnrm2[] = {
    {"snrm2_def", target::def, qvn::def::snrm2_def, R::ref_snrm2_sse2},
    {"snrm2_cbwr", target::cbwr, qvn::cbwr::snrm2_cbwr, R::ref_snrm2_sse2},
    {"snrm2_mc", target::mc, qvn::mc::snrm2_mc, R::ref_snrm2_sse2},
    {"snrm2_mc3", target::mc3, qvn::mc3::snrm2_mc3, R::ref_snrm2_sse2},
    {"snrm2_avx", target::avx, qvn::avx::snrm2_avx, R::ref_snrm2_wide<4>},
    {"snrm2_avx2", target::avx2, qvn::avx2::snrm2_avx2, R::ref_snrm2_wide<4>},
    {"snrm2_avx512", target::avx512, qvn::avx512::snrm2_avx512, R::ref_snrm2_wide<8>},
    {"snrm2_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::snrm2_avx512_tkr, R::ref_snrm2_wide<8>},
};
const nrm2_member<float, float> kScnrm2[] = {
    {"scnrm2_def", target::def, qvn::def::scnrm2_def, R::ref_scnrm2_sse2},
    {"scnrm2_cbwr", target::cbwr, qvn::cbwr::scnrm2_cbwr, R::ref_scnrm2_sse2},
    {"scnrm2_mc", target::mc, qvn::mc::scnrm2_mc, R::ref_scnrm2_sse2},
    {"scnrm2_mc3", target::mc3, qvn::mc3::scnrm2_mc3, R::ref_scnrm2_sse2},
    {"scnrm2_avx", target::avx, qvn::avx::scnrm2_avx, R::ref_scnrm2_wide<4>},
    {"scnrm2_avx2", target::avx2, qvn::avx2::scnrm2_avx2, R::ref_scnrm2_wide<4>},
    {"scnrm2_avx512", target::avx512, qvn::avx512::scnrm2_avx512, R::ref_scnrm2_wide<8>},
    {"scnrm2_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::scnrm2_avx512_tkr, R::ref_scnrm2_wide<8>},
};

// Every length, increment and start offset; G values of T per element.
template <int G, class Res, class T>
void check_bitwise(const nrm2_member<Res, T>& m) {
  gen<T> g;
  for (int64_t n : lengths(80))
    for (int64_t inc : {1, -1, 2, -3, 0})
      for (int64_t off : {0, 4, 8, 12, 16, 24, 40, 56, 1, 2, 3}) {
        if (off % int64_t(sizeof(T)) != 0 && (off > 3 || n > 40)) continue;
        arena<T> a(size_t(span(n, inc) * G) * sizeof(T) + 64);
        T* x = a.at(size_t(off));
        for (int64_t i = 0; i < span(n, inc) * G; ++i) {
          T v = g();
          std::memcpy(reinterpret_cast<char*>(x) + i * int64_t(sizeof(T)), &v, sizeof(T));
        }
        Res got = m.fn(&n, x, &inc), want = m.ref(n, x, inc);
        ASSERT_TRUE(same(got, want)) << "n " << n << " inc " << inc << " off " << off << ": " << got
                                     << " vs " << want;
      }
}

// Accuracy against a long-double sum of squares, within a few units in the
// last place of the result.
template <int G, class Res, class T>
void check_accuracy(const nrm2_member<Res, T>& m) {
  gen<T> g;
  for (int64_t n : {1, 7, 33, 100, 1000}) {
    std::vector<T> x(size_t(n * G));
    long double s = 0;
    for (auto& v : x) v = g(), s += (long double)v * v;
    const long double want = std::sqrt(s);
    int64_t inc = 1;
    const Res got = m.fn(&n, x.data(), &inc);
    EXPECT_LE(std::fabs((long double)got - want) / want, 4 * std::numeric_limits<Res>::epsilon())
        << "n " << n;
  }
}

class Dnrm2 : public ::testing::TestWithParam<nrm2_member<double, double>> {};
class Snrm2 : public ::testing::TestWithParam<nrm2_member<float, float>> {};
class Scnrm2 : public ::testing::TestWithParam<nrm2_member<float, float>> {};
TEST_P(Dnrm2, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_bitwise<1>(GetParam());
}
TEST_P(Snrm2, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_bitwise<1>(GetParam());
}
TEST_P(Scnrm2, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_bitwise<2>(GetParam());
}
TEST_P(Dnrm2, Accuracy) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_accuracy<1>(GetParam());
}
TEST_P(Snrm2, Accuracy) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_accuracy<1>(GetParam());
}
TEST_P(Scnrm2, Accuracy) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_accuracy<2>(GetParam());
}

// Values whose squares leave the working range, infinities and NaNs; each row
// lists the result of the scaled and of the extended DNRM2.
TEST_P(Dnrm2, EdgeValues) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  const bool scaled = GetParam().ref == R::dnrm2_scaled;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  auto nrm = [&](std::vector<double> v, int64_t inc = 1) {
    int64_t n = int64_t(v.size());
    return GetParam().fn(&n, v.data(), &inc);
  };
  EXPECT_NEAR(nrm({1e200, 1e200}) / 1e200, std::sqrt(2.0), 4e-16);
  EXPECT_NEAR(nrm({1e-200, 1e-200}) / 1e-200, std::sqrt(2.0), 4e-16);
  EXPECT_EQ(nrm({inf, 1}), inf);
  if (scaled)
    EXPECT_TRUE(std::isnan(nrm({inf, inf})));
  else
    EXPECT_EQ(nrm({inf, inf}), inf);
  EXPECT_TRUE(std::isnan(nrm({nan, 0, 5})));
  EXPECT_EQ(nrm({0, -0.0, 0}), 0.0);
  EXPECT_EQ(nrm({-7.5}), 7.5);
  EXPECT_EQ(nrm({3, 1, 1, 1}, 0), 6.0);  // four visits of 3
  int64_t n = 0, inc = 1;
  EXPECT_EQ(GetParam().fn(&n, nullptr, &inc), 0.0);
  n = -1;
  EXPECT_EQ(GetParam().fn(&n, nullptr, &inc), 0.0);
}

TEST_P(Snrm2, EdgeValues) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  auto nrm = [&](std::vector<float> v, int64_t inc = 1) {
    int64_t n = int64_t(v.size());
    return GetParam().fn(&n, v.data(), &inc);
  };
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(nrm({3e38f, 3e38f}), inf);
  EXPECT_EQ(nrm({std::ldexp(3.0f, 70), std::ldexp(4.0f, 70)}), std::ldexp(5.0f, 70));
  EXPECT_EQ(nrm({std::ldexp(3.0f, -80), std::ldexp(4.0f, -80)}), std::ldexp(5.0f, -80));
  EXPECT_EQ(nrm({3, 9, 9, 9}, 0), 6.0f);
  std::vector<float> v(33, 1.0f);
  v[32] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(nrm(v)));
  v[32] = inf;
  EXPECT_EQ(nrm(v), inf);
}

TEST_P(Scnrm2, EdgeValues) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  arena<float> a(64);
  for (int off : {0, 8, 4}) {  // 16-byte boundary, 8 past, 4 past
    float* x = a.at(size_t(off));
    x[0] = 3, x[1] = 4;
    int64_t n = 1, inc = 1;
    EXPECT_EQ(GetParam().fn(&n, x, &inc), 5.0f) << off;
    x[0] = 3e38f, x[1] = 3e38f;
    EXPECT_EQ(GetParam().fn(&n, x, &inc), std::numeric_limits<float>::infinity());
    x[1] = 0;
    EXPECT_EQ(GetParam().fn(&n, x, &inc), 3e38f);
  }
}

auto member_name = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Members, Dnrm2, ::testing::ValuesIn(kDnrm2), member_name);
INSTANTIATE_TEST_SUITE_P(Members, Snrm2, ::testing::ValuesIn(kSnrm2), member_name);
INSTANTIATE_TEST_SUITE_P(Members, Scnrm2, ::testing::ValuesIn(kScnrm2), member_name);

// The extended sum keeps a 64-bit significand even when the caller's x87
// precision control asks for 53 bits, and restores the caller's setting.
TEST(Dnrm2Extended, ForcesExtendedPrecisionAndRestores) {
  QVN_REQUIRE_TARGET(target::avx);
  // 1 + 2^-24 rounds to 1 at 24 bits; its root 1 + 2^-25 survives in double
  std::vector<double> x = {1.0, std::ldexp(1.0, -12)};
  int64_t n = 2, inc = 1;
  const double want = R::dnrm2_extended(n, x.data(), inc);
  const uint16_t saved = R::x87_control_word();
  R::x87_control_word_set(uint16_t(saved & ~0x300));  // 24-bit precision
  const double got = qvn::avx::dnrm2_avx(&n, x.data(), &inc);
  const uint16_t after = R::x87_control_word();
  R::x87_control_word_set(saved);
  EXPECT_EQ(got, want);
  EXPECT_GT(got, 1.0);
  EXPECT_EQ(after, uint16_t(saved & ~0x300));
}

}  // namespace
