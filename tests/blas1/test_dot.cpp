// SDOT, CDOTC and CDOTU members of every target against their reference
// programs, bit for bit, and against the exact sum.
#include "blas1/level1.h"
#include "blas1/ref/dot_ref.h"
#include "l1_util.h"

namespace test_dot {

namespace {

using namespace l1t;
namespace ref = qvn::ref;

// ---- SDOT -------------------------------------------------------------------

using sdot_ref = float (*)(int64_t, const float*, int64_t, const float*, int64_t);
struct sdot_case {
  const char* name;
  target t;
  qvn::sdot_fn* fn;
  sdot_ref ref;
};

const sdot_case kSdot[] = {
    {"sdot_def", target::def, qvn::def::sdot_def,
     [](int64_t n, const float* x, int64_t ix, const float* y, int64_t iy) {
       return ref::sdot_sse2(n, x, ix, y, iy, true);
     }},
    {"sdot_cbwr", target::cbwr, qvn::cbwr::sdot_cbwr,
     [](int64_t n, const float* x, int64_t ix, const float* y, int64_t iy) {
       return ref::sdot_sse2(n, x, ix, y, iy, false);
     }},
    {"sdot_mc", target::mc, qvn::mc::sdot_mc, ref::sdot_mc},
    {"sdot_mc3", target::mc3, qvn::mc3::sdot_mc3, ref::sdot_mc3},
    {"sdot_avx", target::avx, qvn::avx::sdot_avx, ref::sdot_mc3},
    {"sdot_avx2", target::avx2, qvn::avx2::sdot_avx2, ref::sdot_avx2},
    {"sdot_avx512", target::avx512, qvn::avx512::sdot_avx512, ref::sdot_avx512},
    {"sdot_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::sdot_avx512_tkr, ref::sdot_avx512},
};

void PrintTo(const sdot_case& c, std::ostream* os) { *os << c.name; }
class Sdot : public testing::TestWithParam<sdot_case> {};

TEST_P(Sdot, MatchesReferenceBitwise) {
  const sdot_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  std::mt19937 g(11);
  for (int64_t n : lengths())
    for (stride_pair s : stride_pairs()) {
      const bool unit = (s.x == 1 && s.y == 1) || (s.x == -1 && s.y == -1);
      for (offset_pair o : unit ? offsets_unit() : offsets_strided()) {
        placed px(span(n, s.x) * 4, o.x), py(span(n, s.y) * 4, o.y);
        fill(px.as<float>(), span(n, s.x), g);
        fill(py.as<float>(), span(n, s.y), g);
        const float got = c.fn(&n, px.as<float>(), &s.x, py.as<float>(), &s.y);
        const float want = c.ref(n, px.as<float>(), s.x, py.as<float>(), s.y);
        ASSERT_TRUE(same(got, want)) << where(n, s.x, s.y, o.x, o.y) << " got " << got
                                     << " want " << want;
      }
    }
}

TEST_P(Sdot, CloseToExactSum) {
  const sdot_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  std::mt19937 g(5);
  for (int64_t n : {1, 17, 100, 1000, 4097})
    for (int64_t inc : {1, -2}) {
      placed px(span(n, inc) * 4, 0), py(span(n, inc) * 4, 8);
      fill(px.as<float>(), span(n, inc), g);
      fill(py.as<float>(), span(n, inc), g);
      long double exact = 0, mag = 0;
      for (int64_t i = 0; i < n; ++i) {
        const long double p = static_cast<long double>(ref::elem(px.as<float>(), n, inc, i)) *
                              ref::elem(py.as<float>(), n, inc, i);
        exact += p;
        mag += std::fabs(p);
      }
      const float got = c.fn(&n, px.as<float>(), &inc, py.as<float>(), &inc);
      EXPECT_LE(std::fabs(got - exact), (n + 1) * 0x1p-24L * mag) << "n=" << n;
    }
}

TEST_P(Sdot, EdgeValues) {
  const sdot_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  // Nothing is read for n <= 0.
  for (int64_t n : {0, -1, -7}) {
    const int64_t one = 1;
    const float r = c.fn(&n, nullptr, &one, nullptr, &one);
    EXPECT_TRUE(same(r, 0.0f));
  }
  // Partial sums start at +0.
  const float x[1] = {-0.0f}, y[1] = {1.0f};
  const int64_t n = 1, one = 1;
  EXPECT_TRUE(same(c.fn(&n, x, &one, y, &one), 0.0f));
  // A zero increment reuses the first stored element.
  const float v[5] = {1, 2, 3, 4, 5}, w[1] = {2};
  const int64_t five = 5, zero = 0;
  EXPECT_EQ(c.fn(&five, v, &one, w, &zero), 30.0f);
}

// Vectors against PROT_NONE pages, for every tail length: a read past
// either end faults.
TEST_P(Sdot, GuardPages) {
  const sdot_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  guard_slot gx, gy;
  ASSERT_TRUE(gx.g.base && gy.g.base);
  std::mt19937 g(71);
  for (int64_t n : guard_lengths())
    for (bool at_end : {true, false})
      for (int64_t inc : {1, -1}) {
        float* x = gx.place<float>(n * 4, at_end);
        float* y = gy.place<float>(n * 4, at_end);
        fill(x, n, g);
        fill(y, n, g);
        ASSERT_TRUE(same(c.fn(&n, x, &inc, y, &inc), c.ref(n, x, inc, y, inc))) << "n=" << n;
      }
}

INSTANTIATE_TEST_SUITE_P(Members, Sdot, testing::ValuesIn(kSdot), case_name<sdot_case>);

// The reproducible members give the same bits wherever the data lie; the mc
// member too, as long as both vectors sit on 4-byte boundaries.
TEST(SdotAddresses, ReproducibleAndMcIgnoreOffsets) {
  std::mt19937 g(3);
  std::vector<float> xs(300), ys(300);
  fill(xs.data(), 300, g);
  fill(ys.data(), 300, g);
  for (int64_t n : {3, 29, 64, 133, 300}) {
    const int64_t one = 1;
    float first_cbwr = 0, first_mc = 0;
    bool have = false;
    for (offset_pair o : {offset_pair{0, 0}, {4, 4}, {8, 12}, {12, 0}, {40, 20}}) {
      placed px(n * 4, o.x), py(n * 4, o.y);
      std::memcpy(px.as<float>(), xs.data(), n * 4);
      std::memcpy(py.as<float>(), ys.data(), n * 4);
      const float rc = qvn::cbwr::sdot_cbwr(&n, px.as<float>(), &one, py.as<float>(), &one);
      const float rm = qvn::mc::sdot_mc(&n, px.as<float>(), &one, py.as<float>(), &one);
      if (!have) {
        first_cbwr = rc;
        first_mc = rm;
        have = true;
      }
      EXPECT_TRUE(same(rc, first_cbwr)) << "n=" << n;
      EXPECT_TRUE(same(rm, first_mc)) << "n=" << n;
    }
  }
}

// The test data must tell the summation orders apart, or the bitwise tests
// would prove little.
TEST(SdotData, OrdersRoundDifferently) {
  std::mt19937 g(9);
  int differ = 0;
  for (int rep = 0; rep < 20; ++rep) {
    float x[200], y[200];
    fill(x, 200, g);
    fill(y, 200, g);
    const float a = ref::sdot_avx2(200, x, 1, y, 1), b = ref::sdot_avx512(200, x, 1, y, 1);
    const float c = ref::sdot_mc3(200, x, 1, y, 1), d = ref::sdot_seq(200, x, 1, y, 1);
    differ += !same(a, b) + !same(b, c) + !same(c, d);
  }
  EXPECT_GT(differ, 20);
}

// ---- CDOTC / CDOTU --------------------------------------------------------

using cdot_ref = void (*)(float*, int64_t, const float*, int64_t, const float*, int64_t);
struct cdot_case {
  const char* name;
  target t;
  qvn::cdot_fn* fn;
  cdot_ref ref;
};

#define QVN_CDOT_PAIR(name_c, name_u, tgt, fc, fu, body)                                        \
  {name_c, target::tgt, fc,                                                                     \
   [](float* r, int64_t n, const float* x, int64_t ix, const float* y, int64_t iy) {          \
     const bool conj = true;                                                                    \
     body;                                                                                      \
   }},                                                                                          \
      {name_u, target::tgt, fu,                                                                 \
       [](float* r, int64_t n, const float* x, int64_t ix, const float* y, int64_t iy) {      \
         const bool conj = false;                                                               \
         body;                                                                                  \
       }}

const cdot_case kCdot[] = {
    QVN_CDOT_PAIR("cdotc_def", "cdotu_def", def, qvn::def::cdotc_def, qvn::def::cdotu_def,
                  ref::cdot_sse2(conj, r, n, x, ix, y, iy, true)),
    QVN_CDOT_PAIR("cdotc_cbwr", "cdotu_cbwr", cbwr, qvn::cbwr::cdotc_cbwr, qvn::cbwr::cdotu_cbwr,
                  ref::cdot_sse2(conj, r, n, x, ix, y, iy, false)),
    QVN_CDOT_PAIR("cdotc_kernel_mc", "cdotu_kernel_mc", mc, qvn::mc::cdotc_kernel_mc,
                  qvn::mc::cdotu_kernel_mc, ref::cdot_kernel_mc(conj, r, n, x, ix, y, iy)),
    QVN_CDOT_PAIR("cdotc_mc", "cdotu_mc", mc, qvn::mc::cdotc_mc, qvn::mc::cdotu_mc,
                  ref::cdot_kernel_mc(conj, r, n, x, ix, y, iy)),
    QVN_CDOT_PAIR("cdotc_mc3", "cdotu_mc3", mc3, qvn::mc3::cdotc_mc3, qvn::mc3::cdotu_mc3,
                  ref::cdot_mc3(conj, r, n, x, ix, y, iy)),
    QVN_CDOT_PAIR("cdotc_avx", "cdotu_avx", avx, qvn::avx::cdotc_avx, qvn::avx::cdotu_avx,
                  ref::cdot_avx(conj, false, r, n, x, ix, y, iy)),
    QVN_CDOT_PAIR("cdotc_avx2", "cdotu_avx2", avx2, qvn::avx2::cdotc_avx2, qvn::avx2::cdotu_avx2,
                  ref::cdot_avx(conj, true, r, n, x, ix, y, iy)),
    QVN_CDOT_PAIR("cdotc_avx512", "cdotu_avx512", avx512, qvn::avx512::cdotc_avx512,
                  qvn::avx512::cdotu_avx512, ref::cdot_avx512(conj, false, r, n, x, ix, y, iy)),
    QVN_CDOT_PAIR("cdotc_avx512_tkr", "cdotu_avx512_tkr", avx512_tkr,
                  qvn::avx512_tkr::cdotc_avx512_tkr, qvn::avx512_tkr::cdotu_avx512_tkr,
                  ref::cdot_avx512(conj, true, r, n, x, ix, y, iy)),
};
#undef QVN_CDOT_PAIR

void PrintTo(const cdot_case& c, std::ostream* os) { *os << c.name; }
class Cdot : public testing::TestWithParam<cdot_case> {};

TEST_P(Cdot, MatchesReferenceBitwise) {
  const cdot_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  std::mt19937 g(13);
  for (int64_t n : lengths())
    for (stride_pair s : stride_pairs()) {
      const bool unit = (s.x == 1 && s.y == 1) || (s.x == -1 && s.y == -1);
      for (offset_pair o : unit ? offsets_unit() : offsets_strided()) {
        placed px(span(n, s.x) * 8, o.x), py(span(n, s.y) * 8, o.y);
        fill(px.as<float>(), 2 * span(n, s.x), g);
        fill(py.as<float>(), 2 * span(n, s.y), g);
        float got[2] = {7, 7}, want[2] = {9, 9};
        c.fn(got, &n, px.as<float>(), &s.x, py.as<float>(), &s.y);
        c.ref(want, n, px.as<float>(), s.x, py.as<float>(), s.y);
        ASSERT_TRUE(same(got[0], want[0]) && same(got[1], want[1]))
            << where(n, s.x, s.y, o.x, o.y) << " got " << got[0] << "," << got[1] << " want "
            << want[0] << "," << want[1];
      }
    }
}

TEST_P(Cdot, CloseToExactSum) {
  const cdot_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  const bool conj = std::string(c.name).rfind("cdotc", 0) == 0;
  std::mt19937 g(17);
  for (int64_t n : {1, 9, 100, 1000})
    for (int64_t inc : {1, -3}) {
      placed px(span(n, inc) * 8, 0), py(span(n, inc) * 8, 8);
      fill(px.as<float>(), 2 * span(n, inc), g);
      fill(py.as<float>(), 2 * span(n, inc), g);
      long double re = 0, im = 0, mag = 0;
      for (int64_t i = 0; i < n; ++i) {
        const ref::cpx u = ref::celem(px.as<float>(), n, inc, i);
        const ref::cpx v = ref::celem(py.as<float>(), n, inc, i);
        const long double s = conj ? -1 : 1;
        re += (long double)u.re * v.re - s * (long double)u.im * v.im;
        im += (long double)u.re * v.im + s * (long double)u.im * v.re;
        mag += std::fabs((long double)u.re) * (std::fabs((long double)v.re) + std::fabs((long double)v.im)) +
               std::fabs((long double)u.im) * (std::fabs((long double)v.re) + std::fabs((long double)v.im));
      }
      float r[2];
      c.fn(r, &n, px.as<float>(), &inc, py.as<float>(), &inc);
      EXPECT_LE(std::fabs(r[0] - re), (n + 2) * 0x1p-23L * mag) << "n=" << n;
      EXPECT_LE(std::fabs(r[1] - im), (n + 2) * 0x1p-23L * mag) << "n=" << n;
    }
}

TEST_P(Cdot, EdgeValues) {
  const cdot_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  const bool conj = std::string(c.name).rfind("cdotc", 0) == 0;
  const int64_t one = 1;
  // n <= 0 stores 0 + 0i and reads nothing.
  for (int64_t n : {0, -5}) {
    float r[2] = {3, 3};
    c.fn(r, &n, nullptr, &one, nullptr, &one);
    EXPECT_TRUE(same(r[0], 0.0f) && same(r[1], 0.0f));
  }
  // (1 + 2i) and (3 + 4i): 11 - 2i conjugated, -5 + 10i plain, exactly.
  const float x[2] = {1, 2}, y[2] = {3, 4};
  for (int64_t inc : {1, -1, 2}) {
    float r[2];
    c.fn(r, &one, x, &inc, y, &inc);
    EXPECT_EQ(r[0], conj ? 11.0f : -5.0f);
    EXPECT_EQ(r[1], conj ? -2.0f : 10.0f);
  }
  // x = y with unit increments: the conjugated imaginary part is exactly +0.
  if (conj) {
    std::mt19937 g(1);
    for (int64_t n : {1, 2, 7, 33, 130}) {
      std::vector<float> v(2 * n);
      fill(v.data(), 2 * n, g);
      float r[2];
      c.fn(r, &n, v.data(), &one, v.data(), &one);
      EXPECT_TRUE(same(r[1], 0.0f)) << "n=" << n << " im=" << r[1];
    }
  }
}

TEST_P(Cdot, GuardPages) {
  const cdot_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  guard_slot gx, gy;
  ASSERT_TRUE(gx.g.base && gy.g.base);
  std::mt19937 g(73);
  for (int64_t n : guard_lengths())
    for (bool at_end : {true, false})
      for (int64_t inc : {1, -1}) {
        float* x = gx.place<float>(n * 8, at_end);
        float* y = gy.place<float>(n * 8, at_end);
        fill(x, 2 * n, g);
        fill(y, 2 * n, g);
        float got[2], want[2];
        c.fn(got, &n, x, &inc, y, &inc);
        c.ref(want, n, x, inc, y, inc);
        ASSERT_TRUE(same_array(got, want, 2)) << "n=" << n;
      }
}

INSTANTIATE_TEST_SUITE_P(Members, Cdot, testing::ValuesIn(kCdot), case_name<cdot_case>);

TEST(CdotAddresses, ReproducibleMembersIgnoreOffsets) {
  std::mt19937 g(4);
  std::vector<float> xs(400), ys(400);
  fill(xs.data(), 400, g);
  fill(ys.data(), 400, g);
  for (int64_t n : {5, 31, 200}) {
    const int64_t one = 1;
    float first[2][2] = {};
    bool have = false;
    for (offset_pair o : {offset_pair{0, 0}, {8, 8}, {4, 12}, {0, 8}, {36, 4}}) {
      placed px(n * 8, o.x), py(n * 8, o.y);
      std::memcpy(px.as<float>(), xs.data(), n * 8);
      std::memcpy(py.as<float>(), ys.data(), n * 8);
      float rc[2], ru[2];
      qvn::cbwr::cdotc_cbwr(rc, &n, px.as<float>(), &one, py.as<float>(), &one);
      qvn::cbwr::cdotu_cbwr(ru, &n, px.as<float>(), &one, py.as<float>(), &one);
      if (!have) {
        std::memcpy(first[0], rc, 8);
        std::memcpy(first[1], ru, 8);
        have = true;
      }
      EXPECT_TRUE(same_array(rc, first[0], 2) && same_array(ru, first[1], 2)) << "n=" << n;
    }
  }
}

}  // namespace

}  // namespace test_dot
