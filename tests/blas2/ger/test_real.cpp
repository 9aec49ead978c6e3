// Every SGER and DGER member against its reference program, bit for bit,
// over shapes, increments and addresses; the skipping and non-skipping
// members on zero columns, infinities and NaN; bounds at guard pages; and
// accuracy against long double.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas2/ger/ger.h"
#include "blas2/ger/ger_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_real {

namespace {

using qvn_test::target;

template <class T>
struct member {
  const char* name;
  target tg;
  void (*fn)(QVN_GER_PARAMS(T));
  bool fused;
  bool skips;  // zero y(j) or t leaves the column alone
};

const member<float> smembers[] = {
    {"sger_def", target::def, &qvn::def::sger_def, false, true},
    {"sger_cbwr", target::cbwr, &qvn::cbwr::sger_cbwr, false, true},
    {"sger_mc", target::mc, &qvn::mc::sger_mc, false, true},
    {"sger_mc3", target::mc3, &qvn::mc3::sger_mc3, false, true},
    {"sger_avx", target::avx, &qvn::avx::sger_avx, false, true},
    {"sger_avx2", target::avx2, &qvn::avx2::sger_avx2, true, true},
    {"sger_avx512_tkr", target::avx512_tkr, &qvn::avx512_tkr::sger_avx512_tkr, true, true},
    {"sger_avx512", target::avx512, &qvn::avx512::sger_avx512, true, true},
};
const member<double> dmembers[] = {
    {"dger_def", target::def, &qvn::def::dger_def, false, true},
    {"dger_cbwr", target::cbwr, &qvn::cbwr::dger_cbwr, false, true},
    {"dger_mc", target::mc, &qvn::mc::dger_mc, false, false},
    {"dger_mc3", target::mc3, &qvn::mc3::dger_mc3, false, false},
    {"dger_avx", target::avx, &qvn::avx::dger_avx, false, false},
    {"dger_avx2", target::avx2, &qvn::avx2::dger_avx2, true, false},
    {"dger_avx512_tkr", target::avx512_tkr, &qvn::avx512_tkr::dger_avx512_tkr, true, false},
    {"dger_avx512", target::avx512, &qvn::avx512::dger_avx512, true, false},
};

template <class T>
const member<T>* members_of();
template <>
const member<float>* members_of<float>() {
  return smembers;
}
template <>
const member<double>* members_of<double>() {
  return dmembers;
}

int64_t span(int64_t len, int64_t inc) { return len <= 0 ? 1 : 1 + (len - 1) * std::abs(inc); }

// One call: A with lda = m + pad, x and y as stored; A placed `shift`
// elements past a 64-byte boundary.
template <class T>
struct problem {
  int64_t m, n, incx, incy, pad;
  T alpha;
  std::vector<T> a, x, y;

  void fill(std::mt19937_64& rng) {
    a = ger_ref::spread<T>(static_cast<size_t>((m + pad) * (n + 1)), rng);
    x = ger_ref::spread<T>(static_cast<size_t>(span(m, incx)), rng);
    y = ger_ref::spread<T>(static_cast<size_t>(span(n, incy)), rng);
  }
  std::vector<T> expect(bool fused, bool skips) const {
    std::vector<T> r = a;
    ger_ref::ger(fused, skips, m, n, alpha, x.data(), incx, y.data(), incy, r.data(), m + pad);
    return r;
  }
  std::vector<T> run(void (*fn)(QVN_GER_PARAMS(T)), int shift) const {
    std::vector<T> store(a.size() + 16);
    const uintptr_t base = reinterpret_cast<uintptr_t>(store.data());
    T* pa = reinterpret_cast<T*>((base + 63) & ~uintptr_t(63)) + shift;
    std::memcpy(pa, a.data(), a.size() * sizeof(T));
    const int64_t lda = m + pad;
    fn(&m, &n, &alpha, x.data(), &incx, y.data(), &incy, pa, &lda);
    return std::vector<T>(pa, pa + a.size());
  }
};

template <class T>
void check_shapes() {
  std::mt19937_64 rng(7);
  const int64_t ms[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 100, 512, 513, 1100};
  const int64_t ns[] = {1, 2, 3, 4, 5, 7, 9};
  const int64_t incs[][2] = {{1, 1}, {2, 1}, {-1, -2}, {0, 3}, {1, 0}, {-3, 1}};
  for (int k = 0; k < 8; ++k) {
    const member<T>& mb = members_of<T>()[k];
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    int bad = 0;
    for (int64_t m : ms)
      for (int64_t n : ns)
        for (const auto& inc : incs) {
          problem<T> p{m, n, inc[0], inc[1], (m * n) % 3, T(0.75), {}, {}, {}};
          p.fill(rng);
          // zero y elements: the skipping members leave the column, the others
          // add zero products
          if (n >= 3 && m % 2 == 1) p.y[ger_ref::pos(n - 2, n, inc[1])] = T(0);
          const int shift = static_cast<int>((m + n) % 3);
          const std::vector<T> want = p.expect(mb.fused, mb.skips);
          const std::vector<T> got = p.run(mb.fn, shift);
          const int64_t d = ger_ref::first_difference(got, want);
          if (d >= 0 && ++bad <= 3)
            ADD_FAILURE() << mb.name << " m=" << m << " n=" << n << " incx=" << inc[0] << " incy=" << inc[1]
                          << ": first difference at element " << d;
        }
    EXPECT_EQ(bad, 0) << mb.name;
  }
}

TEST(GerReal, SingleMembersMatchTheirReferenceBitwise) { check_shapes<float>(); }
TEST(GerReal, DoubleMembersMatchTheirReferenceBitwise) { check_shapes<double>(); }

// The data tell the fused and unfused forms apart (else the bitwise tests
// could not catch a member that fuses when it must not, or the reverse).
TEST(GerReal, FusedAndUnfusedReferencesDiffer) {
  std::mt19937_64 rng(7);
  problem<float> p{33, 5, 1, 1, 0, 0.75f, {}, {}, {}};
  p.fill(rng);
  EXPECT_GE(ger_ref::first_difference(p.expect(true, true), p.expect(false, true)), 0);
}

// Special values: zero columns, infinite x, NaN alpha, signed zero alpha,
// empty and negative sizes. Arrays that must not be read are passed as null.
template <class T>
void check_specials() {
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  const T tiny = std::numeric_limits<T>::denorm_min();
  struct special {
    const char* what;
    int64_t m, n;
    T alpha;
    std::vector<T> x, y;
    bool null_xy;
  };
  const special cases[] = {
      {"alpha +0", 4, 3, T(0), {}, {}, true},
      {"alpha -0", 4, 3, -T(0), {}, {}, true},
      {"m = 0", 0, 3, T(1), {}, {}, true},
      {"n = 0", 4, 0, T(1), {}, {}, true},
      {"m < 0", -2, 3, T(1), {1, 2, 3}, {1, 2, 3}, false},
      {"n < 0", 3, -1, T(1), {1, 2, 3}, {1, 2, 3}, false},
      {"y(j) = 0 with infinite x", 3, 3, T(2), {1, inf, 3}, {1, 0, -T(0)}, false},
      {"alpha NaN", 3, 3, nan, {1, 2, 3}, {1, 0, 2}, false},
      {"t underflows to zero", 3, 2, tiny, {1, -2, 3}, {T(0.25), 1}, false},
      {"NaN in y", 3, 2, T(1), {1, 2, 3}, {nan, 1}, false},
  };
  for (int k = 0; k < 8; ++k) {
    const member<T>& mb = members_of<T>()[k];
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    for (const special& c : cases) {
      const int64_t lda = 4, incx = 1, incy = 1;
      std::vector<T> a(16);
      for (size_t i = 0; i < a.size(); ++i) a[i] = (i % 2 ? T(-1) : T(1)) * T(i + 1) / T(8);
      a[5] = -T(0);
      std::vector<T> want = a;
      const T* px = c.null_xy ? nullptr : c.x.data();
      const T* py = c.null_xy ? nullptr : c.y.data();
      if (!c.null_xy)
        ger_ref::ger(mb.fused, mb.skips, c.m, c.n, c.alpha, px, incx, py, incy, want.data(), lda);
      mb.fn(&c.m, &c.n, &c.alpha, px, &incx, py, &incy, a.data(), &lda);
      EXPECT_EQ(ger_ref::first_difference(a, want), -1) << mb.name << ": " << c.what;
    }
  }
}

TEST(GerReal, SpecialValuesSingle) { check_specials<float>(); }
TEST(GerReal, SpecialValuesDouble) { check_specials<double>(); }

// A, x and y flush against guard pages, for row counts around every vector
// width and step, unit and strided x, forward and backward.
template <class T>
void check_bounds() {
  std::mt19937_64 rng(3);
  for (int k = 0; k < 8; ++k) {
    const member<T>& mb = members_of<T>()[k];
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    for (int64_t m : {1, 3, 5, 7, 9, 15, 17, 31, 33, 47})
      for (int64_t incx : {1, -1, 2}) {
        const int64_t n = 5, lda = m, incy = 1;
        const T alpha = T(0.5);
        const size_t na = static_cast<size_t>(lda * n), nx = static_cast<size_t>(span(m, incx));
        qvn_test::guard_pages ga(na * sizeof(T)), gx(nx * sizeof(T)), gy(n * sizeof(T));
        ASSERT_TRUE(ga.map && gx.map && gy.map);
        T* a = ga.ending<T>(na);
        T* x = gx.ending<T>(nx);
        T* y = gy.ending<T>(n);
        const std::vector<T> va = ger_ref::spread<T>(na, rng), vx = ger_ref::spread<T>(nx, rng),
                             vy = ger_ref::spread<T>(n, rng);
        std::memcpy(a, va.data(), na * sizeof(T));
        std::memcpy(x, vx.data(), nx * sizeof(T));
        std::memcpy(y, vy.data(), n * sizeof(T));
        std::vector<T> want = va;
        ger_ref::ger(mb.fused, mb.skips, m, n, alpha, vx.data(), incx, vy.data(), incy, want.data(), lda);
        mb.fn(&m, &n, &alpha, x, &incx, y, &incy, a, &lda);
        EXPECT_EQ(ger_ref::first_difference(std::vector<T>(a, a + na), want), -1)
            << mb.name << " m=" << m << " incx=" << incx;
      }
  }
}

TEST(GerReal, GuardPagesSingle) { check_bounds<float>(); }
TEST(GerReal, GuardPagesDouble) { check_bounds<double>(); }

// Each element gets one correctly rounded update (fused) or two roundings
// (unfused): within 2 units of the working precision of the exact value.
TEST(GerReal, AccurateAgainstLongDouble) {
  std::mt19937_64 rng(11);
  const int64_t m = 37, n = 6, lda = 37, inc = 1;
  for (const member<double>& mb : dmembers) {
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    std::vector<double> a = ger_ref::spread<double>(m * n, rng), x = ger_ref::spread<double>(m, rng),
                        y = ger_ref::spread<double>(n, rng);
    const std::vector<double> a0 = a;
    const double alpha = -1.375;
    mb.fn(&m, &n, &alpha, x.data(), &inc, y.data(), &inc, a.data(), &lda);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        const double t = alpha * y[j];
        const long double exact = (long double)a0[i + j * lda] + (long double)x[i] * t;
        const long double scale = std::fabs((long double)a0[i + j * lda]) + std::fabs((long double)x[i] * t);
        EXPECT_LE(std::fabs(a[i + j * lda] - exact), 2 * DBL_EPSILON * scale) << mb.name;
      }
  }
}

}  // namespace

}  // namespace test_real
