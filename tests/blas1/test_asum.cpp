// SASUM and SCASUM members of every target against their reference
// programs, bit for bit, and against the exact sum.
#include "blas1/level1.h"
#include "blas1/ref/dot_ref.h"
#include "l1_util.h"

namespace test_asum {

namespace {

using namespace l1t;
namespace ref = qvn::ref;

using asum_ref = float (*)(int64_t, const float*, int64_t);
struct asum_case {
  const char* name;
  target t;
  qvn::sasum_fn* fn;
  asum_ref ref;
  bool complex;
};
void PrintTo(const asum_case& c, std::ostream* os) { *os << c.name; }

float sasum_def_ref(int64_t n, const float* x, int64_t inc) { return ref::sasum_sse2(n, x, inc, true, false); }
float sasum_cbwr_ref(int64_t n, const float* x, int64_t inc) { return ref::sasum_sse2(n, x, inc, false, false); }
float sasum_mc_ref(int64_t n, const float* x, int64_t inc) { return ref::sasum_sse2(n, x, inc, true, true); }
float sasum_512_ref(int64_t n, const float* x, int64_t inc) { return ref::sasum_avx512(n, x, inc, false); }
float sasum_tkr_ref(int64_t n, const float* x, int64_t inc) { return ref::sasum_avx512(n, x, inc, true); }

template <ref::scasum_form F, asum_ref Body>
float scasum_ref(int64_t n, const float* x, int64_t inc) {
  return ref::scasum(F, n, x, inc, Body);
}
using F = ref::scasum_form;

const asum_case kAsum[] = {
    {"sasum_def", target::def, qvn::def::sasum_def, sasum_def_ref, false},
    {"sasum_cbwr", target::cbwr, qvn::cbwr::sasum_cbwr, sasum_cbwr_ref, false},
    {"sasum_mc", target::mc, qvn::mc::sasum_mc, sasum_mc_ref, false},
    {"sasum_mc3", target::mc3, qvn::mc3::sasum_mc3, ref::sasum_mc3, false},
    {"sasum_avx", target::avx, qvn::avx::sasum_avx, ref::sasum_mc3, false},
    {"sasum_avx2", target::avx2, qvn::avx2::sasum_avx2, ref::sasum_avx2, false},
    {"sasum_avx512", target::avx512, qvn::avx512::sasum_avx512, sasum_512_ref, false},
    {"sasum_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::sasum_avx512_tkr, sasum_tkr_ref, false},
    {"scasum_def", target::def, qvn::def::scasum_def, scasum_ref<F::pairs, sasum_def_ref>, true},
    {"scasum_cbwr", target::cbwr, qvn::cbwr::scasum_cbwr, scasum_ref<F::pairs, sasum_cbwr_ref>, true},
    {"scasum_mc", target::mc, qvn::mc::scasum_mc, scasum_ref<F::pairs, sasum_mc_ref>, true},
    {"scasum_mc3", target::mc3, qvn::mc3::scasum_mc3, scasum_ref<F::lanes4, ref::sasum_mc3>, true},
    {"scasum_avx", target::avx, qvn::avx::scasum_avx, scasum_ref<F::lanes8, ref::sasum_mc3>, true},
    {"scasum_avx2", target::avx2, qvn::avx2::scasum_avx2, scasum_ref<F::lanes4, ref::sasum_avx2>, true},
    {"scasum_avx512", target::avx512, qvn::avx512::scasum_avx512,
     scasum_ref<F::lanes16, sasum_512_ref>, true},
    {"scasum_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::scasum_avx512_tkr,
     scasum_ref<F::lanes16_tkr, sasum_tkr_ref>, true},
};

class Asum : public testing::TestWithParam<asum_case> {};

TEST_P(Asum, MatchesReferenceBitwise) {
  const asum_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  const int64_t e = c.complex ? 2 : 1;
  std::mt19937 g(21);
  for (int64_t n : lengths())
    for (int64_t inc : {1, -1, 2, -3, 0, 5})
      for (offset_pair o : (inc == 1 || inc == -1) ? offsets_unit() : offsets_strided()) {
        placed px(span(n, inc) * 4 * e, o.x);
        fill(px.as<float>(), span(n, inc) * e, g);
        const float got = c.fn(&n, px.as<float>(), &inc);
        const float want = c.ref(n, px.as<float>(), inc);
        ASSERT_TRUE(same(got, want)) << where(n, inc, 0, o.x, 0) << " got " << got << " want "
                                     << want;
      }
}

TEST_P(Asum, CloseToExactSum) {
  const asum_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  const int64_t e = c.complex ? 2 : 1;
  std::mt19937 g(23);
  for (int64_t n : {1, 33, 1000, 4097})
    for (int64_t inc : {1, 3}) {
      placed px(span(n, inc) * 4 * e, 4);
      fill(px.as<float>(), span(n, inc) * e, g);
      long double exact = 0;
      for (int64_t i = 0; i < n; ++i)
        for (int64_t k = 0; k < e; ++k) exact += std::fabs(get(px.as<float>(), i * inc * e + k));
      EXPECT_LE(std::fabs(c.fn(&n, px.as<float>(), &inc) - exact), (n * e + 1) * 0x1p-24L * exact);
    }
}

TEST_P(Asum, EdgeValues) {
  const asum_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  const int64_t one = 1;
  for (int64_t n : {0, -1, -3})
    for (int64_t inc : {1, 2}) EXPECT_TRUE(same(c.fn(&n, nullptr, &inc), 0.0f));
  if (!c.complex) {
    const float v[5] = {1, -2, 3, -4, 5};
    const int64_t five = 5;
    EXPECT_EQ(c.fn(&five, v, &one), 15.0f);
    float w[40];
    for (int i = 0; i < 40; ++i) w[i] = i % 2 ? -1.0f : 2.0f;
    const int64_t forty = 40;
    w[17] = -INFINITY;
    EXPECT_EQ(c.fn(&forty, w, &one), INFINITY);
    w[23] = NAN;
    EXPECT_TRUE(std::isnan(c.fn(&forty, w, &one)));
    return;
  }
  const float z[2] = {-3, 4};
  EXPECT_EQ(c.fn(&one, z, &one), 7.0f);
  const float r[2] = {1, -2};
  const int64_t five = 5, zero = 0;
  EXPECT_EQ(c.fn(&five, r, &zero), 15.0f);
  const float t[6] = {1, 1, 2, 2, 3, 3};
  const int64_t three = 3, minus_one = -1;
  EXPECT_EQ(c.fn(&three, t, &minus_one), 12.0f);
  EXPECT_EQ(c.fn(&three, t, &one), 12.0f);
}

// The vector against PROT_NONE pages, for every tail length.
TEST_P(Asum, GuardPages) {
  const asum_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  const int64_t e = c.complex ? 2 : 1;
  guard_slot gx;
  ASSERT_TRUE(gx.g.base);
  std::mt19937 g(75);
  for (int64_t n : guard_lengths())
    for (bool at_end : {true, false})
      for (int64_t inc : {1, -1}) {
        float* x = gx.place<float>(n * 4 * e, at_end);
        fill(x, n * e, g);
        ASSERT_TRUE(same(c.fn(&n, x, &inc), c.ref(n, x, inc))) << "n=" << n;
      }
}

INSTANTIATE_TEST_SUITE_P(Members, Asum, testing::ValuesIn(kAsum), case_name<asum_case>);

TEST(AsumAddresses, ReproducibleMemberIgnoresOffsets) {
  std::mt19937 g(2);
  std::vector<float> xs(300);
  fill(xs.data(), 300, g);
  const int64_t one = 1;
  for (int64_t n : {7, 17, 65, 300}) {
    float first = 0;
    for (int off : {0, 4, 8, 12, 44}) {
      placed px(n * 4, off);
      std::memcpy(px.as<float>(), xs.data(), n * 4);
      const float r = qvn::cbwr::sasum_cbwr(&n, px.as<float>(), &one);
      if (off == 0) first = r;
      EXPECT_TRUE(same(r, first)) << "n=" << n << " offset=" << off;
    }
  }
}

}  // namespace

}  // namespace test_asum
