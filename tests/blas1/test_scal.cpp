// Scale members of every target: every element multiplied (also by 0 and 1),
// the complex product in the member's form, the sequential order for a zero
// increment, nothing touched outside the vector.
#include "blas1/level1.h"
#include "blas1/ref/stream_ref.h"
#include "l1_util.h"

namespace test_scal {

namespace {

using namespace l1t;
namespace ref = qvn::ref;

enum class kind { real_s, real_d, complex_fused, complex_unfused, complex_real };

// A member behind a uniform call on raw bytes; alpha points at one scalar of
// the member's type (two floats for CSCAL).
using scaler = void (*)(const int64_t*, const void*, void*, const int64_t*);
struct scal_case {
  const char* name;
  target t;
  scaler fn;
  kind k;
  bool skips_one;  // returns at once for alpha == 1
};
void PrintTo(const scal_case& c, std::ostream* os) { *os << c.name; }

#define QVN_SCAL(fn, E) [](const int64_t* n, const void* a, void* x, const int64_t* i) { \
    fn(n, static_cast<const E*>(a), static_cast<E*>(x), i); }
#define QVN_SCALS(t, cfused, dskip)                                                     \
  {"sscal_" #t, target::t, QVN_SCAL(qvn::t::sscal_##t, float), kind::real_s, false},    \
      {"dscal_" #t, target::t, QVN_SCAL(qvn::t::dscal_##t, double), kind::real_d, dskip}, \
      {"cscal_" #t, target::t, QVN_SCAL(qvn::t::cscal_##t, float),                        \
       cfused ? kind::complex_fused : kind::complex_unfused, false},                      \
      {"csscal_" #t, target::t, QVN_SCAL(qvn::t::csscal_##t, float), kind::complex_real, false}

const scal_case kScal[] = {
    QVN_SCALS(def, false, false),
    QVN_SCALS(cbwr, false, false),
    QVN_SCALS(mc, false, true),
    {"cscal_kernel_mc", target::mc, QVN_SCAL(qvn::mc::cscal_kernel_mc, float), kind::complex_unfused, false},
    QVN_SCALS(mc3, false, true),
    QVN_SCALS(avx, false, true),
    QVN_SCALS(avx2, true, false),
    QVN_SCALS(avx512, true, false),
    QVN_SCALS(avx512_tkr, true, false),
};
#undef QVN_SCALS
#undef QVN_SCAL

int esz(kind k) { return k == kind::real_s ? 4 : 8; }

// The expected outcome, by the sequential walk.
void expect_scal(const scal_case& c, int64_t n, const void* alpha, unsigned char* x, int64_t inc) {
  switch (c.k) {
    case kind::real_s:
      return ref::scal(n, get(static_cast<const float*>(alpha), 0), (float*)x, inc);
    case kind::real_d:
      if (c.skips_one && get(static_cast<const double*>(alpha), 0) == 1.0) return;
      return ref::scal(n, get(static_cast<const double*>(alpha), 0), (double*)x, inc);
    case kind::complex_fused:
    case kind::complex_unfused:
      return ref::cscal(n, static_cast<const float*>(alpha), (float*)x, inc, c.k == kind::complex_fused);
    case kind::complex_real:
      return ref::csscal(n, get(static_cast<const float*>(alpha), 0), (float*)x, inc);
  }
}

void fill_kind(kind k, unsigned char* p, int64_t count, std::mt19937& g) {
  if (k == kind::real_d)
    fill(reinterpret_cast<double*>(p), count, g);
  else
    fill(reinterpret_cast<float*>(p), count * (esz(k) / 4), g);
}

class Scal : public testing::TestWithParam<scal_case> {};

TEST_P(Scal, MatchesSequentialProducts) {
  const scal_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  std::mt19937 g(51);
  const float fa[][2] = {{1.3125f, -0.71875f}, {-2.5f, 0.3f}, {1.0f, 0.0f}, {0.0f, -0.0f}};
  const double da[] = {1.3125 / 3, -2.5, 1.0, -0.0};
  for (int64_t n : lengths())
    for (int64_t inc : {1, -1, 2, -3, 0})
      for (offset_pair o : (inc == 1 || inc == -1) ? offsets_unit() : offsets_strided())
        for (int a = 0; a < 4; ++a) {
          if (n > 140 && a > 0) break;
          const void* alpha = c.k == kind::real_d ? static_cast<const void*>(&da[a]) : fa[a];
          const size_t bytes = span(n, inc) * esz(c.k);
          placed px(bytes, o.x);
          fill_kind(c.k, px.as<unsigned char>(), span(n, inc), g);
          std::vector<unsigned char> e(px.as<unsigned char>(), px.as<unsigned char>() + bytes);
          expect_scal(c, n, alpha, e.data(), inc);
          c.fn(&n, alpha, px.as<void>(), &inc);
          const bool ok = c.k == kind::real_d
                              ? same_array((const double*)e.data(), px.as<double>(), bytes / 8)
                              : same_array((const float*)e.data(), px.as<float>(), bytes / 4);
          ASSERT_TRUE(ok) << where(n, inc, 0, o.x, 0) << " alpha #" << a;
          ASSERT_TRUE(px.surroundings_intact()) << where(n, inc, 0, o.x, 0);
        }
}

TEST_P(Scal, EdgeValues) {
  const scal_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  const int64_t one = 1;
  for (int64_t n : {0, -1, -4}) c.fn(&n, nullptr, nullptr, &one);  // touches nothing
  const bool dbl = c.k == kind::real_d;
  // alpha = +0 and -0: Inf and NaN become NaN, finite values signed zeros;
  // nothing is stored without multiplying.
  for (float zero : {0.0f, -0.0f}) {
    const float in[8] = {INFINITY, -INFINITY, NAN, -3.0f, 2.0f, 0.0f, -0.0f, 5.0f};
    const int64_t n = dbl ? 8 : (c.k == kind::real_s ? 8 : 4);
    float xf[8];
    double xd[8];
    std::memcpy(xf, in, sizeof xf);
    for (int i = 0; i < 8; ++i) xd[i] = in[i];
    const float af[2] = {zero, 0.0f};
    const double ad = zero;
    c.fn(&n, dbl ? static_cast<const void*>(&ad) : af, dbl ? static_cast<void*>(xd) : xf, &one);
    if (c.k == kind::real_s || dbl) {
      for (int i = 0; i < 8; ++i) {
        const double v = dbl ? xd[i] : xf[i];
        if (i < 3) {
          EXPECT_TRUE(std::isnan(v)) << c.name << " element " << i;
        } else {
          EXPECT_EQ(v, 0.0);
          EXPECT_EQ(std::signbit(v), std::signbit(in[i]) != std::signbit(zero)) << i;
        }
      }
    } else {
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(xf[i])) << i;
      for (int i = 4; i < 8; ++i) EXPECT_EQ(xf[i], 0.0f) << i;
    }
  }
  // alpha = 1 still multiplies: a signalling NaN comes back quiet, except in
  // the double members that return at once for alpha == 1.
  {
    const uint64_t snan_d = 0x7ff0000000000001ull;
    const uint32_t snan_f = 0x7f800001u;
    float xf[2];
    double xd[1];
    std::memcpy(xd, &snan_d, 8);
    std::memcpy(&xf[0], &snan_f, 4);
    std::memcpy(&xf[1], &snan_f, 4);
    const float af[2] = {1.0f, 0.0f};
    const double ad = 1.0;
    c.fn(&one, dbl ? static_cast<const void*>(&ad) : af, dbl ? static_cast<void*>(xd) : xf, &one);
    if (dbl) {
      uint64_t bits;
      std::memcpy(&bits, xd, 8);
      if (c.skips_one)
        EXPECT_EQ(bits, snan_d);
      else
        EXPECT_TRUE(std::isnan(xd[0]) && (bits & 0x0008000000000000ull));
    } else {
      uint32_t bits;
      std::memcpy(&bits, xf, 4);
      EXPECT_TRUE(std::isnan(xf[0]) && (bits & 0x00400000u)) << c.name;
    }
  }
  if (c.k == kind::complex_fused || c.k == kind::complex_unfused) {
    const float a1[2] = {1.0f, 0.0f}, ai[2] = {0.0f, 1.0f};
    float v[4] = {1.0f, INFINITY, 3.0f, 4.0f};
    const int64_t two = 2;
    c.fn(&two, a1, v, &one);  // 0 * Inf enters the real part
    EXPECT_TRUE(std::isnan(v[0]));
    EXPECT_EQ(v[1], INFINITY);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(v[3], 4.0f);
    c.fn(&one, ai, v + 2, &one);
    EXPECT_EQ(v[2], -4.0f);
    EXPECT_EQ(v[3], 3.0f);
  }
  // A zero increment scales element 0 n times and nothing else.
  if (c.k == kind::real_s || dbl) {
    float xf[2] = {3.0f, 7.0f};
    double xd[2] = {3.0, 7.0};
    const float af[1] = {2.0f};
    const double ad = 2.0;
    const int64_t three = 3, zero = 0;
    c.fn(&three, dbl ? static_cast<const void*>(&ad) : af, dbl ? static_cast<void*>(xd) : xf, &zero);
    EXPECT_EQ(dbl ? xd[0] : xf[0], 24.0);
    EXPECT_EQ(dbl ? xd[1] : xf[1], 7.0);
  }
}

TEST_P(Scal, GuardPages) {
  const scal_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  guard_slot gx;
  ASSERT_TRUE(gx.g.base);
  std::mt19937 g(61);
  const float fa[2] = {-1.75f, 0.5f};
  const double da = -1.75;
  const void* alpha = c.k == kind::real_d ? static_cast<const void*>(&da) : fa;
  for (int64_t n : guard_lengths())
    for (bool at_end : {true, false}) {
      const int64_t inc = 1;
      const size_t bytes = n * esz(c.k);
      unsigned char* x = gx.place<unsigned char>(bytes, at_end);
      fill_kind(c.k, x, n, g);
      std::vector<unsigned char> e(x, x + bytes);
      expect_scal(c, n, alpha, e.data(), inc);
      c.fn(&n, alpha, x, &inc);
      ASSERT_TRUE(bytes == 0 || std::memcmp(e.data(), x, bytes) == 0) << "n=" << n;
      ASSERT_TRUE(gx.intact()) << "n=" << n << " at_end=" << at_end;
    }
}

INSTANTIATE_TEST_SUITE_P(Members, Scal, testing::ValuesIn(kScal), case_name<scal_case>);

}  // namespace

}  // namespace test_scal
