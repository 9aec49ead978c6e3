// Euclidean norms of every target against their reference programs (bit for
// bit), against a long-double sum (accuracy), and at huge, tiny, infinite and
// NaN inputs. The reference programs (nrm2_reference.h) are written apart
// from the kernels.
#include "blas1/l1b_util.h"
#include "blas1/nrm2_reference.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace test_nrm2 {

namespace {

using namespace l1b_test;
namespace F = nrm2_ref;

template <class Res, class T>
using nrm2_fn = Res (*)(const int64_t*, const T*, const int64_t*);

template <class Res, class T>
struct nrm2_member {
  const char* name;
  target tgt;
  nrm2_fn<Res, T> fn;
  Res (*ref)(int64_t, const T*, int64_t);
};
template <class Res, class T>
void PrintTo(const nrm2_member<Res, T>& m, std::ostream* os) {
  *os << m.name;
}

const nrm2_member<double, double> kDnrm2[] = {
    {"dnrm2_def", target::def, qvn::def::dnrm2_def, F::dnrm2_scaled},
    {"dnrm2_cbwr", target::cbwr, qvn::cbwr::dnrm2_cbwr, F::dnrm2_scaled},
    {"dnrm2_mc", target::mc, qvn::mc::dnrm2_mc, F::dnrm2_scaled},
    {"dnrm2_mc3", target::mc3, qvn::mc3::dnrm2_mc3, F::dnrm2_scaled},
    {"dnrm2_avx", target::avx, qvn::avx::dnrm2_avx, F::dnrm2_extended},
    {"dnrm2_avx2", target::avx2, qvn::avx2::dnrm2_avx2, F::dnrm2_extended},
    {"dnrm2_avx512", target::avx512, qvn::avx512::dnrm2_avx512, F::dnrm2_extended},
    {"dnrm2_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::dnrm2_avx512_tkr, F::dnrm2_extended},
};
const nrm2_member<float, float> kSnrm2[] = {
    {"snrm2_def", target::def, qvn::def::snrm2_def, F::snrm2_sse2},
    {"snrm2_cbwr", target::cbwr, qvn::cbwr::snrm2_cbwr, F::snrm2_sse2},
    {"snrm2_mc", target::mc, qvn::mc::snrm2_mc, F::snrm2_sse2},
    {"snrm2_mc3", target::mc3, qvn::mc3::snrm2_mc3, F::snrm2_sse2},
    {"snrm2_avx", target::avx, qvn::avx::snrm2_avx, F::snrm2_avx},
    {"snrm2_avx2", target::avx2, qvn::avx2::snrm2_avx2, F::snrm2_avx},
    {"snrm2_avx512", target::avx512, qvn::avx512::snrm2_avx512, F::snrm2_avx512},
    {"snrm2_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::snrm2_avx512_tkr, F::snrm2_avx512},
};
const nrm2_member<float, float> kScnrm2[] = {
    {"scnrm2_def", target::def, qvn::def::scnrm2_def, F::scnrm2_sse2},
    {"scnrm2_cbwr", target::cbwr, qvn::cbwr::scnrm2_cbwr, F::scnrm2_sse2},
    {"scnrm2_mc", target::mc, qvn::mc::scnrm2_mc, F::scnrm2_sse2},
    {"scnrm2_mc3", target::mc3, qvn::mc3::scnrm2_mc3, F::scnrm2_sse2},
    {"scnrm2_avx", target::avx, qvn::avx::scnrm2_avx, F::scnrm2_avx},
    {"scnrm2_avx2", target::avx2, qvn::avx2::scnrm2_avx2, F::scnrm2_avx},
    {"scnrm2_avx512", target::avx512, qvn::avx512::scnrm2_avx512, F::scnrm2_avx512},
    {"scnrm2_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::scnrm2_avx512_tkr, F::scnrm2_avx512},
};

// Stores v as element i of x (x may lie off the element size).
template <class T>
void put(T* x, int64_t i, T v) {
  std::memcpy(reinterpret_cast<char*>(x) + i * int64_t(sizeof(T)), &v, sizeof(T));
}

// Every length, increment and start offset; G values of T per element. The
// visited values come from fill (n * G of them, G for increment 0); the
// elements between them hold NaN, which no kernel may read.
template <int G, class Res, class T, class Fill>
void check_bitwise(const nrm2_member<Res, T>& m, Fill fill, const char* what) {
  const T gap = std::numeric_limits<T>::quiet_NaN();
  for (int64_t n : lengths(80))
    for (int64_t inc : {1, -1, 2, -2, -3, 0})
      for (int64_t off : {0, 4, 8, 12, 16, 24, 40, 56, 1, 2, 3}) {
        if (off % int64_t(sizeof(T)) != 0 && (off > 3 || n > 40)) continue;
        const int64_t slots = span(n, inc) * G, s = inc < 0 ? -inc : inc;
        arena<T> a(size_t(slots) * sizeof(T) + 64);
        T* x = a.at(size_t(off));
        for (int64_t i = 0; i < slots; ++i) put(x, i, gap);
        const int64_t elems = n <= 0 ? 0 : inc == 0 ? 1 : n;
        std::vector<T> v(size_t(elems * G));
        fill(v);
        for (int64_t k = 0; k < elems; ++k)
          for (int64_t j = 0; j < G; ++j) put(x, k * s * G + j, v[size_t(k * G + j)]);
        const Res got = m.fn(&n, x, &inc), want = m.ref(n, x, inc);
        ASSERT_TRUE(same(got, want)) << what << ": n " << n << " inc " << inc << " off " << off << ": "
                                     << got << " vs " << want;
      }
}

// ---- inputs that tell summation orders apart --------------------------------
//
// Single precision (SNRM2, SCNRM2). The big values (one 1, four 1/2 or
// sixteen 1/4) and 2^-12, 2^-12, 2^-24 have squares summing, exactly in any
// order, to m^2 with m = 1 + 2^-24, the midpoint of the floats 1 and
// 1 + 2^-23, which rounds to 1 (ties to even). Tiny values (2^-27, 2^-28,
// 2^-29) add T more: their squares sum exactly among themselves but vanish
// one by one against a sum holding a big square. With T >= 2^-51 the result
// is 1 + 2^-23 when at least 2^-51 of T survives and 1 otherwise: which
// squares meet in which accumulator, and when, decides its last bit. The
// vector has `room` values; the tiny values fill what the others leave.
inline std::vector<float> tie_parts_float(std::mt19937_64& rng, size_t room) {
  const int choice[] = {1, 4, 16};
  int bigs = choice[rng() % 3];
  if (room < size_t(bigs) + 3 + 48) bigs = 1;
  std::vector<float> p(size_t(bigs), bigs == 1 ? 1.0f : bigs == 4 ? 0.5f : 0.25f);
  for (int e : {-12, -12, -24}) p.push_back(std::ldexp(1.0f, e));
  const size_t left = room > p.size() ? room - p.size() : 0;
  if (left >= 48) {  // 48 to 80 of 2^-28 and 2^-29 (T from 2^-52.4 to 2^-50)
    const size_t c = 48 + rng() % (std::min<size_t>(left, 80) - 48 + 1);
    for (size_t k = 0; k < c; ++k) p.push_back(std::ldexp(1.0f, rng() % 10 < 7 ? -29 : -28));
  } else {  // up to 2^-27 * left
    const size_t c = left - rng() % (left / 2 + 1);
    for (size_t k = 0; k < c; ++k) p.push_back(std::ldexp(1.0f, -27));
  }
  return p;
}
// Extended-form DNRM2: 1, 2^-26 and 32 tiny values 2^-33, whose squares
// 2^-66 vanish one by one against a sum near 1 at 64 significand bits. The
// root lies above the midpoint 1 + 2^-53 of two doubles (result 1 + 2^-52)
// when at least 2^-62 of the tiny squares survive, on it otherwise (result 1).
inline std::vector<double> tie_parts_double(std::mt19937_64&, size_t) {
  std::vector<double> p = {1.0, std::ldexp(1.0, -26)};
  for (int k = 0; k < 32; ++k) p.push_back(std::ldexp(1.0, -33));
  return p;
}

// Fills v with zeros and the parts at random places (as many as fit), random
// signs, all scaled by one random power of two (which keeps every sum exact).
template <class T>
struct tie_fill {
  std::vector<T> (*parts)(std::mt19937_64&, size_t);
  int max_shift;
  std::mt19937_64 rng{2024};
  void operator()(std::vector<T>& v) {
    std::fill(v.begin(), v.end(), T(0));
    std::vector<size_t> where(v.size());
    for (size_t i = 0; i < where.size(); ++i) where[i] = i;
    std::shuffle(where.begin(), where.end(), rng);
    std::vector<T> p = parts(rng, v.size());
    std::shuffle(p.begin(), p.end(), rng);
    const int shift = std::uniform_int_distribution<int>(-max_shift, max_shift)(rng);
    for (size_t k = 0; k < p.size() && k < where.size(); ++k)
      v[where[k]] = std::ldexp((rng() & 1) ? -p[k] : p[k], shift);
  }
};
inline tie_fill<float> tie_fill_float() { return {tie_parts_float, 20}; }
inline tie_fill<double> tie_fill_double() { return {tie_parts_double, 400}; }

// Random values over many binades (sums of their squares round differently
// in other orders, visibly so in a double result).
template <class T>
struct random_fill {
  gen<T> g;
  void operator()(std::vector<T>& v) {
    for (auto& e : v) e = g();
  }
};

// Zeros of both signs, infinities, NaNs, values near the top and the bottom
// of the range (subnormals included) among ordinary ones, mostly sparse
// enough that a vector holds only finite values or a single special one.
template <class T>
struct special_fill {
  gen<T> g;
  std::mt19937_64 rng{777};
  void operator()(std::vector<T>& v) {
    using L = std::numeric_limits<T>;
    std::uniform_real_distribution<double> u(0.5, 1.0);
    for (auto& e : v) {
      const int pick = int(rng() % 64);
      switch (pick) {
        case 0: e = L::infinity(); break;
        case 1: e = -L::infinity(); break;
        case 2: e = L::quiet_NaN(); break;
        case 3: case 4: e = T(0); break;
        case 5: case 6: e = -T(0); break;
        case 7: case 8: case 9: e = T(L::max() * u(rng)); break;                 // huge
        case 10: case 11: e = -T(std::sqrt(L::max()) * u(rng)); break;           // square near max
        case 12: case 13: case 14: e = T(L::min() * u(rng) * 4); break;          // tiny normal
        case 15: case 16: e = T(L::denorm_min() * double(1 + rng() % 1000)); break;  // subnormal
        case 17: e = -T(std::sqrt(L::min()) * u(rng)); break;                    // square near min
        default: e = g();
      }
    }
  }
};

template <int G, class Res, class T>
void check_bitwise_all(const nrm2_member<Res, T>& m, tie_fill<T> tie) {
  random_fill<T> r;
  check_bitwise<G>(m, r, "random values");
  check_bitwise<G>(m, tie, "order-sensitive values");
  special_fill<T> sp;
  check_bitwise<G>(m, sp, "special values");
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
  check_bitwise_all<1>(GetParam(), tie_fill_double());
}
TEST_P(Snrm2, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_bitwise_all<1>(GetParam(), tie_fill_float());
}
TEST_P(Scnrm2, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_bitwise_all<2>(GetParam(), tie_fill_float());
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
  const bool scaled = GetParam().ref == F::dnrm2_scaled;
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
  if (scaled) {  // n = 1: |x[0]| without reading incx
    const double v = -2.5;
    n = 1;
    EXPECT_EQ(GetParam().fn(&n, &v, nullptr), 2.5);
  }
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
  for (int64_t n : {0, -1, -100})  // neither incx nor x is read
    EXPECT_TRUE(same(GetParam().fn(&n, nullptr, nullptr), 0.0f)) << n;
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
  if (GetParam().ref == F::scnrm2_sse2) {  // the SSE2 form reads neither incx nor x here
    for (int64_t n : {0, -1, -100}) EXPECT_TRUE(same(GetParam().fn(&n, nullptr, nullptr), 0.0f)) << n;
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
  const double want = F::dnrm2_extended(n, x.data(), inc);
  const uint16_t saved = F::x87_control_word();
  F::x87_control_word_set(uint16_t(saved & ~0x300));  // 24-bit precision
  const double got = qvn::avx::dnrm2_avx(&n, x.data(), &inc);
  const uint16_t after = F::x87_control_word();
  F::x87_control_word_set(saved);
  EXPECT_EQ(got, want);
  EXPECT_GT(got, 1.0);
  EXPECT_EQ(after, uint16_t(saved & ~0x300));
}

// The order-sensitive inputs do tell orders apart: on the contiguous path the
// reference programs of different forms, and a plain sum in visit order,
// disagree with each other on some of them. (Target-independent: only the
// reference programs run.)
namespace order_check {

// One double sum in visit order over m floats.
float plain_float(int64_t m, const float* x) {
  double s = 0.0;
  for (int64_t i = 0; i < m; ++i) s = s + double(x[i]) * double(x[i]);
  return float(std::sqrt(s));
}

// Sequential extended sum: the extended form's one-accumulator path (stride 2).
double plain_extended(int64_t n, const double* x) {
  std::vector<double> y(size_t(2 * n), 0.0);
  for (int64_t i = 0; i < n; ++i) y[size_t(2 * i)] = x[i];
  return F::dnrm2_extended(n, y.data(), 2);
}

// Scaled form over the same elements visited last to first.
double reversed_scaled(int64_t n, const double* x) {
  std::vector<double> y(x, x + n);
  std::reverse(y.begin(), y.end());
  return F::dnrm2_scaled(n, y.data(), 1);
}

template <class T, class Fill, class Fn>
int count_differences(int g, Fill fill, Fn differs) {
  int count = 0;
  for (int64_t n = 16; n <= 257; ++n) {
    std::vector<T> v(size_t(n * g));
    fill(v);
    if (differs(n, v.data())) ++count;
  }
  return count;
}

TEST(Nrm2References, TieInputsRoundByOrder) {
  // the construction itself: tiny squares first (summed exactly, then added
  // to the rest) against the 1 first (each tiny square lost)
  std::vector<float> p = {1.0f, std::ldexp(1.0f, -12), std::ldexp(1.0f, -12), std::ldexp(1.0f, -24)};
  for (int k = 0; k < 16; ++k) p.push_back(std::ldexp(1.0f, -27));  // T = 2^-50
  std::vector<float> tiny_first(p.rbegin(), p.rend());
  EXPECT_EQ(plain_float(int64_t(p.size()), tiny_first.data()), 1.0f + std::ldexp(1.0f, -23));
  EXPECT_EQ(plain_float(int64_t(p.size()), p.data()), 1.0f);
  std::mt19937_64 unused;
  std::vector<double> d = tie_parts_double(unused, 0);
  std::vector<double> dtiny_first(d.rbegin(), d.rend());
  EXPECT_EQ(plain_extended(int64_t(d.size()), dtiny_first.data()), 1.0 + std::ldexp(1.0, -52));
  EXPECT_EQ(plain_extended(int64_t(d.size()), d.data()), 1.0);
}

// Counts, over n = 16 to 257 (one filled vector each), the vectors on which
// two programs differ; requires at least `least` of the 242.
template <class T, class Fill, class P1, class P2>
void expect_apart(const char* what, int g, Fill fill, P1 p1, P2 p2, int least) {
  const int c = count_differences<T>(g, fill, [&](int64_t n, const T* x) { return !same(p1(n, x), p2(n, x)); });
  EXPECT_GE(c, least) << what;
  std::printf("  %-40s differ on %3d of 242\n", what, c);
}

TEST(Nrm2References, OrderSensitiveInputsTellFormsApart) {
  using fp = float (*)(int64_t, const float*);
  const fp s_sse2 = [](int64_t n, const float* x) { return F::snrm2_sse2(n, x, 1); };
  const fp s_avx = [](int64_t n, const float* x) { return F::snrm2_avx(n, x, 1); };
  const fp s_avx512 = [](int64_t n, const float* x) { return F::snrm2_avx512(n, x, 1); };
  const fp s_plain = [](int64_t n, const float* x) { return plain_float(n, x); };
  const fp c_sse2 = [](int64_t n, const float* x) { return F::scnrm2_sse2(n, x, 1); };
  const fp c_avx = [](int64_t n, const float* x) { return F::scnrm2_avx(n, x, 1); };
  const fp c_avx512 = [](int64_t n, const float* x) { return F::scnrm2_avx512(n, x, 1); };
  const fp c_plain = [](int64_t n, const float* x) { return F::scnrm2_forward_sum(n, x, 1); };
  const struct {
    const char* what;
    int g;
    fp p1, p2;
  } pairs[] = {
      {"SNRM2 sse2 / avx", 1, s_sse2, s_avx},        {"SNRM2 sse2 / avx512", 1, s_sse2, s_avx512},
      {"SNRM2 avx / avx512", 1, s_avx, s_avx512},     {"SNRM2 sse2 / visit order", 1, s_sse2, s_plain},
      {"SNRM2 avx / visit order", 1, s_avx, s_plain}, {"SNRM2 avx512 / visit order", 1, s_avx512, s_plain},
      {"SCNRM2 sse2 / avx", 2, c_sse2, c_avx},        {"SCNRM2 sse2 / avx512", 2, c_sse2, c_avx512},
      {"SCNRM2 avx / avx512", 2, c_avx, c_avx512},     {"SCNRM2 sse2 / visit order", 2, c_sse2, c_plain},
      {"SCNRM2 avx / visit order", 2, c_avx, c_plain}, {"SCNRM2 avx512 / visit order", 2, c_avx512, c_plain},
  };
  for (const auto& p : pairs) expect_apart<float>(p.what, p.g, tie_fill_float(), p.p1, p.p2, 5);
  expect_apart<double>(
      "DNRM2 extended / visit order", 1, tie_fill_double(),
      [](int64_t n, const double* x) { return F::dnrm2_extended(n, x, 1); }, plain_extended, 10);
  expect_apart<double>(
      "DNRM2 scaled / reversed order", 1, random_fill<double>(),
      [](int64_t n, const double* x) { return F::dnrm2_scaled(n, x, 1); }, reversed_scaled, 10);
}

}  // namespace order_check

}  // namespace

}  // namespace test_nrm2
