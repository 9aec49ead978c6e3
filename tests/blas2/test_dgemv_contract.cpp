// What every DGEMV variant does around its product: quick returns, the beta
// stage, option letters, negative increments; and the dispatcher's choice.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include "blas2/level2.h"
#include "dgemv_cases.h"
#include "runtime/cpu.h"
#include "support/child.h"
#include "support/targets.h"

namespace qvn {
using dgemv_fn = decltype(&::qvn::def::dgemv_def);
extern std::atomic<dgemv_fn> dgemv_slot;
}  // namespace qvn

namespace test_dgemv_contract {

namespace {

using namespace dgemv_test;
const double nan_v = std::numeric_limits<double>::quiet_NaN();
const double inf_v = std::numeric_limits<double>::infinity();

class DgemvContract : public testing::TestWithParam<variant> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// Returns that leave y alone, and alpha = 0 paths that must not read A or x:
// A and x lie on pages with no access at all.
TEST_P(DgemvContract, QuickReturnsAndAlphaZeroNeverReadAOrX) {
  const fn f = GetParam().run;
  guarded a(64, false), x(64, false);
  a.lock();
  x.lock();
  struct row {
    int64_t m, n;
    double alpha, beta;
    char tr;
    int64_t incy;
    double expect;  // NaN: y unchanged
  };
  const row rows[] = {
      {0, 5, 1.0, 0.0, 'N', 1, nan_v},   {5, 0, 1.0, 0.0, 'T', 1, nan_v},
      {0, 0, 2.0, 0.0, 'N', -2, nan_v},  {7, 5, 0.0, 1.0, 'N', 1, nan_v},
      {7, 5, 0.0, 1.0, 'T', 3, nan_v},   {7, 13, 0.0, 0.0, 'N', 1, 0.0},
      {13, 7, 0.0, 0.0, 'T', -2, 0.0},   {40, 3, 0.0, 0.0, 'N', 1, 0.0},
      {40, 3, 0.0, 2.0, 'N', 1, 2.0},    {3, 21, 0.0, 2.0, 'T', -3, 2.0},
  };
  for (const row& r : rows) {
    const int64_t leny = r.tr == 'N' ? r.m : r.n;
    const int64_t len = leny > 0 ? span(leny, r.incy) : 4;
    std::vector<double> y(static_cast<size_t>(len), 1.0);
    y[0] = nan_v;
    if (len > 1) y[1] = inf_v;
    std::vector<double> before = y;
    call(f, r.tr, r.m, r.n, r.alpha, a.data, r.m > 0 ? r.m : 1, x.data, 1, r.beta, y.data(), r.incy);
    if (std::isnan(r.expect)) {
      EXPECT_TRUE(same_bits(y.data(), before.data(), len)) << r.m << "x" << r.n << " " << r.tr;
      continue;
    }
    const int64_t step = r.incy < 0 ? -r.incy : r.incy;
    for (int64_t k = 0; k < leny; ++k) {
      const double v = y[static_cast<size_t>(k * step)];
      const double want = r.expect == 0.0 ? 0.0 : before[static_cast<size_t>(k * step)] * r.expect;
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(v));
      } else {
        EXPECT_EQ(v, want) << r.m << "x" << r.n << " " << r.tr << " k=" << k;
        EXPECT_FALSE(std::signbit(v));
      }
    }
  }
}

// beta = 0 clears NaN and infinity by a store: y then holds the product
// alone, as if it had held zeros; NaN beta or alpha reaches every element.
TEST_P(DgemvContract, BetaZeroClearsAndNanPropagates) {
  const fn f = GetParam().run;
  for (char tr : {'N', 'T'}) {
    const int64_t m = 23, n = 9, leny = tr == 'N' ? m : n, lenx = tr == 'N' ? n : m;
    std::vector<double> a(m * n), x(lenx), y0(leny, 0.0), y1(leny, nan_v);
    fill(a, 1);
    fill(x, 2);
    y1[1] = -inf_v;
    call(f, tr, m, n, 1.5, a.data(), m, x.data(), 1, 0.0, y0.data(), 1);
    call(f, tr, m, n, 1.5, a.data(), m, x.data(), 1, 0.0, y1.data(), 1);
    EXPECT_TRUE(same_bits(y0.data(), y1.data(), leny)) << tr;

    std::vector<double> yb(leny, 1.0), ya(leny, 1.0);
    call(f, tr, m, n, 1.0, a.data(), m, x.data(), 1, nan_v, yb.data(), 1);
    call(f, tr, m, n, nan_v, a.data(), m, x.data(), 1, 1.0, ya.data(), 1);
    for (int64_t k = 0; k < leny; ++k) {
      EXPECT_TRUE(std::isnan(yb[k])) << tr << k;
      EXPECT_TRUE(std::isnan(ya[k])) << tr << k;
    }
  }
}

// "N" and "n" are the plain product, every other letter the transposed one.
TEST_P(DgemvContract, OptionLetters) {
  const fn f = GetParam().run;
  const int64_t m = 11, n = 11;
  std::vector<double> a(m * n), x(n);
  fill(a, 3);
  fill(x, 4);
  std::vector<double> yn(n, 0.5), yt(n, 0.5);
  call(f, 'N', m, n, 0.75, a.data(), m, x.data(), 1, 0.25, yn.data(), 1);
  call(f, 'T', m, n, 0.75, a.data(), m, x.data(), 1, 0.25, yt.data(), 1);
  EXPECT_FALSE(same_bits(yn.data(), yt.data(), n));
  for (char c : {'n', 't', 'C', 'c', 'x', '1'}) {
    std::vector<double> y(n, 0.5);
    call(f, c, m, n, 0.75, a.data(), m, x.data(), 1, 0.25, y.data(), 1);
    EXPECT_TRUE(same_bits(y.data(), c == 'n' ? yn.data() : yt.data(), n)) << c;
  }
}

// A negative increment walks the stored vector backwards: the result is that
// of the reversed vectors with the positive increment, bit for bit.
TEST_P(DgemvContract, NegativeIncrementsWalkBackwards) {
  const fn f = GetParam().run;
  for (char tr : {'N', 'T'})
    for (int64_t m : {9, 1100}) {
      const int64_t n = 140, lenx = tr == 'N' ? n : m, leny = tr == 'N' ? m : n;
      const int64_t ix = 2, iy = 3;
      std::vector<double> a(m * n), x(span(lenx, ix)), y(span(leny, iy));
      fill(a, 5);
      fill(x, 6);
      fill(y, 7);
      std::vector<double> xr(x.size()), yr(y.size());
      for (int64_t k = 0; k < lenx; ++k) xr[k * ix] = x[(lenx - 1 - k) * ix];
      for (int64_t k = 0; k < leny; ++k) yr[k * iy] = y[(leny - 1 - k) * iy];
      call(f, tr, m, n, 0.6, a.data(), m, x.data(), -ix, 1.7, y.data(), -iy);
      call(f, tr, m, n, 0.6, a.data(), m, xr.data(), ix, 1.7, yr.data(), iy);
      for (int64_t k = 0; k < leny; ++k)
        ASSERT_EQ(std::memcmp(&y[(leny - 1 - k) * iy], &yr[k * iy], 8), 0) << tr << m << " " << k;
    }
}

// incy = 0: y[0] is multiplied by the power of beta in the variant's own
// grouping (the reference programs share the plans; the worked values below
// pin the plans themselves).
TEST_P(DgemvContract, ZeroIncrementBetaPower) {
  const variant& v = GetParam();
  const double a[1] = {0.0}, x[1] = {0.0};
  for (int64_t len : {1, 5, 9, 16, 19, 40, 77})
    for (double beta : {0.9, 0.0, -1.1}) {
      double y = 1.3, yr = 1.3;
      call(v.run, 'N', len, 1, 0.0, a, len, x, 1, beta, &y, 0);
      call(v.ref, 'N', len, 1, 0.0, a, len, x, 1, beta, &yr, 0);
      EXPECT_EQ(std::memcmp(&y, &yr, 8), 0) << len << " " << beta;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, DgemvContract, testing::ValuesIn(variants), variant_name);

// The groupings of the power of beta, written out.
TEST(DgemvBetaPower, WorkedGroupings) {
  const double b = 0.9, e = 1.3;
  // def, mc, mc3, cbwr; length 9: ((e*b^4) * (1*b^4)) * b.
  {
    const double l0 = e * b * b * b * b, l1 = 1.0 * b * b * b * b;
    EXPECT_EQ(qvn::ref::dgemv_pow_sse2::apply(e, b, 9), (l0 * l1) * b);
    EXPECT_EQ(qvn::ref::dgemv_pow_sse2::apply(3.0, 3.0, 9), ((3.0 * 81.0) * 81.0) * 3.0);
  }
  // avx2; length 40: lanes (e, 1, 1, 1) times b^8, (l0*l2)*(l1*l3), then b^8
  // one factor at a time.
  {
    double l[4] = {e, 1, 1, 1};
    for (int r = 0; r < 8; ++r)
      for (double& v : l) v = v * b;
    double p = (l[0] * l[2]) * (l[1] * l[3]);
    for (int r = 0; r < 8; ++r) p = p * b;
    EXPECT_EQ(qvn::ref::dgemv_pow_avx2::apply(e, b, 40), p);
  }
  // avx512; length 40: one step of 32 (four factors per lane), then one
  // factor in each lane, ((l0*l4)*(l2*l6))*((l1*l5)*(l3*l7)), times e.
  {
    const double lane = 1.0 * b * b * b * b * b;
    const double p = ((lane * lane) * (lane * lane)) * ((lane * lane) * (lane * lane));
    EXPECT_EQ(qvn::ref::dgemv_pow_avx512::apply(e, b, 40), e * p);
  }
  // avx; length 23: a stage of 16, a stage of 4, then three single factors.
  {
    double l[4] = {e, 1, 1, 1};
    for (int r = 0; r < 4; ++r)
      for (double& v : l) v = v * b;
    double w[4] = {(l[0] * l[2]) * (l[1] * l[3]), 1, 1, 1};
    for (double& v : w) v = v * b;
    const double p = (((w[0] * w[2]) * (w[1] * w[3])) * b) * b * b;
    EXPECT_EQ(qvn::ref::dgemv_pow_avx::apply(e, b, 23), p);
  }
}

// ---- dispatcher ------------------------------------------------------------------------------

// The variant of each CPU-type code with the reproducibility mode OFF.
qvn::dgemv_fn variant_of_code(int32_t code) {
  switch (code) {
    case 7: return qvn::avx512::dgemv_avx512;
    case 6: return qvn::avx512_tkr::dgemv_avx512_tkr;
    case 5: return qvn::avx2::dgemv_avx2;
    case 4: return qvn::avx::dgemv_avx;
    case 3: return qvn::mc3::dgemv_mc3;
    case 2: return qvn::mc::dgemv_mc;
    default: return qvn::def::dgemv_def;
  }
}

// The slot holds the variant of the requested code, or dgemv_cbwr on def
// and mc when the reproducibility mode is on. The override is not checked
// against the processor, so a code whose instructions are missing here is
// left out, and said so.
TEST(DgemvDispatch, SlotTakesTheVariantOfTheProcessor) {
  using qvn_test::target;
  struct pick {
    const char* cpu;
    const char* cbwr;
    target needs;
  };
  const pick picks[] = {{"7", nullptr, target::avx512}, {"6", nullptr, target::avx2},
                        {"5", nullptr, target::avx2},   {"4", nullptr, target::avx},
                        {"3", nullptr, target::mc3},    {"2", nullptr, target::mc},
                        {"0", nullptr, target::def},    {"0", "AUTO", target::def},
                        {"2", "AUTO", target::mc},      {"4", "AUTO", target::avx}};
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.needs, "code", p.cpu)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.cpu}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          const int64_t m = 3, n = 2, lda = 3, inc = 1;
          const double a[6] = {1, 2, 3, 4, 5, 6}, x[2] = {1, 1}, al = 1, be = 0;
          double y[3] = {0, 0, 0};
          qvn::dgemv_call("N", &m, &n, &al, a, &lda, x, &inc, &be, y, &inc);
          const int32_t code = qvn::cpu_type_get();
          const bool repro = (code == 0 || code == 2) && p.cbwr != nullptr;
          const qvn::dgemv_fn want = repro ? qvn::cbwr::dgemv_cbwr : variant_of_code(code);
          const bool right = qvn::dgemv_slot.load() == want && y[0] == 5 && y[2] == 9;
          std::exit(right ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "cpu " << p.cpu << " cbwr " << (p.cbwr ? p.cbwr : "-");
  }
}

TEST(DgemvDispatch, UnsupportedCpuEndsTheProcess) {
  const auto r = qvn_test::run_in_child(
      [] {
        const int64_t m = 1, inc = 1;
        const double a = 1, x = 1, al = 1, be = 0;
        double y = 0;
        qvn::dgemv_dispatch("N", &m, &m, &al, &a, &m, &x, &inc, &be, &y, &inc);
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("CPU 1 is not supported."), std::string::npos) << r.out;
}

}  // namespace

}  // namespace test_dgemv_contract
