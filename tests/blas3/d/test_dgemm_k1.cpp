// The DGEMM rank-1 (K = 1) members: each equals the scalar reference of its
// arithmetic form bit for bit (inputs on which the other form rounds
// differently), never reads or writes past row M-1 of C or element M-1 of
// x, honours the alpha and beta cases, and the dispatcher picks the member
// of each processor type.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/framework/level3.h"
#include "blas3/d/dgemm.h"
#include "blas3/framework/rank1_ref.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace qvn {
extern std::atomic<decltype(&def::dgemm_k1_def)> dgemm_k1_slot;
}

namespace test_dgemm_k1 {

namespace {

using qvn::ref::k1_form;
using qvn_test::target;

struct member {
  const char* name;
  target tgt;
  k1_form form;
  qvn::gemm_k1_sig<double>* fn;
};

const member k_members[] = {
    {"def", target::def, k1_form::unfused, &qvn::def::dgemm_k1_def},
    {"cbwr", target::cbwr, k1_form::unfused, &qvn::cbwr::dgemm_k1_cbwr},
    {"mc", target::mc, k1_form::unfused, &qvn::mc::dgemm_k1_mc},
    {"mc3", target::mc3, k1_form::unfused, &qvn::mc3::dgemm_k1_mc3},
    {"avx", target::avx, k1_form::unfused, &qvn::avx::dgemm_k1_avx},
    {"avx2", target::avx2, k1_form::fused, &qvn::avx2::dgemm_k1_avx2},
    {"avx512", target::avx512, k1_form::fused, &qvn::avx512::dgemm_k1_avx512},
    {"avx512_tkr", target::avx512_tkr, k1_form::fused, &qvn::avx512_tkr::dgemm_k1_avx512_tkr},
};

void reference(k1_form f, int64_t m, int64_t n, double alpha, const double* x, int64_t incx,
               const double* y, int64_t incy, double beta, double* c, int64_t ldc) {
  if (f == k1_form::fused)
    qvn::ref::dgemm_k1_ref<k1_form::fused>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
  else
    qvn::ref::dgemm_k1_ref<k1_form::unfused>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
}

void call(const member& mb, int64_t m, int64_t n, double alpha, const double* x, int64_t incx,
          const double* y, int64_t incy, double beta, double* c, int64_t ldc) {
  mb.fn("N", "N", &m, &n, &alpha, x, &incx, y, &incy, &beta, c, &ldc);
}

// Values spread over binades, with full mantissas, so that a product rounded
// before the addition and one kept exact inside a fused step give different
// sums in most elements.
std::vector<double> spread(size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> e(-6, 6);
  std::vector<double> v(count);
  for (double& d : v) d = std::ldexp(1 + u(rng), e(rng)) * (u(rng) < 0 ? -1 : 1);
  return v;
}

constexpr double kSentinel = -1234.5;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct layout {
  int64_t c_shift;  // doubles before C in its buffer (C's alignment)
  int64_t ldc_extra;
};

// Runs one case on the member and on its reference (on identical copies of
// C, rows M..ldc-1 and the tail filled with a sentinel) and compares every
// byte of the buffers. C may start on any 8-byte position; byte_off moves it
// off the 8-byte grid (compared byte-wise through a shadow).
::testing::AssertionResult same_as_reference(const member& mb, int64_t m, int64_t n,
                                             int64_t incx, int64_t incy, double alpha,
                                             double beta, layout lay, bool nan_c = false,
                                             int byte_off = 0) {
  const int64_t ldc = m + lay.ldc_extra;
  const std::vector<double> x = spread(size_t((m - 1) * incx + 1), 7 + m);
  const std::vector<double> y = spread(size_t((n - 1) * incy + 1), 11 + n);
  std::vector<double> c0 = spread(size_t(ldc * n), 13 + m * n);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < ldc; ++i)
      if (i >= m)
        c0[size_t(i + j * ldc)] = kSentinel;
      else if (nan_c && (i + j) % 3 == 0)
        c0[size_t(i + j * ldc)] = (i % 2) ? kNaN : std::numeric_limits<double>::infinity();
  std::vector<double> want = c0;
  reference(mb.form, m, n, alpha, x.data(), incx, y.data(), incy, beta, want.data(), ldc);

  const size_t bytes = c0.size() * sizeof(double);
  std::vector<unsigned char> raw(bytes + size_t(lay.c_shift + 4) * 8);
  unsigned char* cp = raw.data() + lay.c_shift * 8 + byte_off;
  // Align the base of the buffer to 16 bytes so that c_shift decides.
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw.data());
  cp += (16 - base % 16) % 16;
  std::memcpy(cp, c0.data(), bytes);
  call(mb, m, n, alpha, x.data(), incx, y.data(), incy, beta, reinterpret_cast<double*>(cp), ldc);
  if (std::memcmp(cp, want.data(), bytes) == 0) return ::testing::AssertionSuccess();
  for (size_t e = 0; e < c0.size(); ++e) {
    double got;
    std::memcpy(&got, cp + e * 8, 8);
    if (std::memcmp(&got, &want[e], 8) != 0)
      return ::testing::AssertionFailure()
             << mb.name << " m=" << m << " n=" << n << " incx=" << incx << " incy=" << incy
             << " alpha=" << alpha << " beta=" << beta << ": element " << e << " (row "
             << int64_t(e) % ldc << ") is " << got << ", reference " << want[e];
  }
  return ::testing::AssertionFailure();
}

const int64_t k_rows[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15, 16, 17, 20, 24, 31, 32, 33, 47, 64, 65};

void PrintTo(const member& m, std::ostream* os) { *os << m.name; }

class Members : public ::testing::TestWithParam<member> {};

TEST_P(Members, EqualTheirReferenceBitForBit) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const double betas[] = {0.0, 1.0, 0.7, -0.0};
  for (int64_t m : k_rows)
    for (int64_t incx : {1, 3})
      for (int64_t incy : {1, 2})
        for (double beta : betas) {
          EXPECT_TRUE(same_as_reference(mb, m, 3, incx, incy, 1.3, beta, {0, 3}));
          EXPECT_TRUE(same_as_reference(mb, m, 2, incx, incy, 0.0, beta, {1, 1}));
        }
}

// C on a 16-byte boundary, on an 8-byte one only (one peeled row), with an
// odd ldc (the peel alternates between columns), and off the 8-byte grid
// (whole columns one row at a time): the same values everywhere.
TEST_P(Members, AlignmentOfCChangesNoValue) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t m : {9, 16, 17, 33})
    for (int64_t incx : {1, 2})
      for (double beta : {0.0, 1.0, -2.5}) {
        EXPECT_TRUE(same_as_reference(mb, m, 4, incx, 1, -0.9, beta, {0, 0}));
        EXPECT_TRUE(same_as_reference(mb, m, 4, incx, 1, -0.9, beta, {1, 0}));
        EXPECT_TRUE(same_as_reference(mb, m, 4, incx, 1, -0.9, beta, {0, 1}));
        EXPECT_TRUE(same_as_reference(mb, m, 4, incx, 1, -0.9, beta, {1, 1}, false, 4));
      }
}

// beta == 0 never reads C: NaN and infinity in C do not reach the result,
// with alpha zero (the zero fill, +0.0) or not.
TEST_P(Members, ZeroBetaIgnoresC) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t m : {3, 4, 12, 13, 17, 40})
    for (double alpha : {0.0, -0.0, 2.0})
      for (int64_t incx : {1, 3})
        EXPECT_TRUE(same_as_reference(mb, m, 3, incx, 1, alpha, 0.0, {0, 2}, true));
}

// The cases' special values: alpha == 0 with beta == 1 leaves C bitwise (NaN
// included) and reads no x or y; a NaN alpha or beta fills the block with
// NaN; M or N not positive touches nothing.
TEST_P(Members, SpecialScalars) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const int64_t m = 19, n = 3, ldc = 21;
  std::vector<double> c(size_t(ldc * n), 2.0);
  c[4] = kNaN;
  const std::vector<double> c0 = c;
  const double* bad = reinterpret_cast<const double*>(uintptr_t(8));  // unreadable
  call(mb, m, n, 0.0, bad, 1, bad, 1, 1.0, c.data(), ldc);
  EXPECT_EQ(std::memcmp(c.data(), c0.data(), c.size() * 8), 0);
  call(mb, 0, n, 1.0, bad, 1, bad, 1, 0.0, c.data(), ldc);
  call(mb, m, -1, 1.0, bad, 1, bad, 1, 0.0, c.data(), ldc);
  EXPECT_EQ(std::memcmp(c.data(), c0.data(), c.size() * 8), 0);

  const std::vector<double> x(m, 1.5), y(n, -2.0);
  for (double alpha : {kNaN, 1.0})
    for (double beta : {0.0, 1.0, 0.5, kNaN}) {
      if (!std::isnan(alpha) && !std::isnan(beta)) continue;
      std::vector<double> cc(size_t(ldc * n), 1.0);
      call(mb, m, n, alpha, x.data(), 1, y.data(), 1, beta, cc.data(), ldc);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < ldc; ++i) {
          if (i < m)
            EXPECT_TRUE(std::isnan(cc[size_t(i + j * ldc)])) << alpha << " " << beta;
          else
            EXPECT_EQ(cc[size_t(i + j * ldc)], 1.0);
        }
    }
  std::vector<double> cc(size_t(ldc * n), 1.0);
  call(mb, m, n, 0.0, bad, 1, bad, 1, kNaN, cc.data(), ldc);
  EXPECT_TRUE(std::isnan(cc[0]) && std::isnan(cc[size_t(m - 1 + 2 * ldc)]));
}

// The worked values: t = fl(y*alpha) comes first, and the two forms round
// the update and the general case as their tables say.
TEST_P(Members, WorkedRoundings) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const bool fused = mb.form == k1_form::fused;
  const int64_t m = 21, n = 2;
  {
    std::vector<double> x(m, 7.0), y(n, 3.0), c(m * n, kNaN);
    call(mb, m, n, 0.1, x.data(), 1, y.data(), 1, 0.0, c.data(), m);
    for (double v : c) EXPECT_EQ(v, 2.1000000000000005);
  }
  {
    const double e = 1 + std::ldexp(1.0, -30);
    std::vector<double> x(m, e), y(n, e), c(m * n, -(1 + std::ldexp(1.0, -29)));
    call(mb, m, n, 1.0, x.data(), 1, y.data(), 1, 1.0, c.data(), m);
    for (double v : c) EXPECT_EQ(v, fused ? std::ldexp(1.0, -60) : 0.0);
  }
  {
    std::vector<double> x(m, 1 + std::ldexp(1.0, -29)), y(n, -1.0);
    std::vector<double> c(m * n, 1 + std::ldexp(1.0, -30));
    call(mb, m, n, 1.0, x.data(), 1, y.data(), 1, 1 + std::ldexp(1.0, -30), c.data(), m);
    for (double v : c) EXPECT_EQ(v, fused ? std::ldexp(1.0, -60) : 0.0);
  }
}

// One readable region between inaccessible pages: operands placed to end
// exactly at the upper guard, so a read or write one element too far faults.
struct guarded : qvn_test::guard_pages {
  using guard_pages::guard_pages;
  double* ending(size_t count) const { return guard_pages::ending<double>(count); }
};

TEST_P(Members, StayWithinXAndTheRowsOfC) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t m : k_rows)
    for (int64_t incx : {1, 3})
      for (double alpha : {0.0, 1.5})
        for (double beta : {0.0, 1.0, 0.25}) {
          const int64_t n = 2;
          const size_t nx = size_t((m - 1) * incx + 1);
          guarded gx(nx * 8), gc(size_t(m) * 8), gc2(size_t(m) * 8);
          ASSERT_NE(gx.map, nullptr);
          double* x = gx.ending(nx);
          for (size_t i = 0; i < nx; ++i) x[i] = 1.0 + double(i);
          const double y[2] = {2.0, -1.0};
          // Each column of C ends at its own guard (ldc spans the gap).
          double* c0 = gc.ending(size_t(m));
          double* c1 = gc2.ending(size_t(m));
          for (int64_t i = 0; i < m; ++i) c0[i] = c1[i] = 0.5;
          const int64_t ldc = c1 - c0;
          call(mb, m, n, alpha, x, incx, y, 1, beta, c0, ldc);
          const double t = alpha == 0.0 ? 0.0 : -1.5;
          EXPECT_EQ(c1[m - 1], alpha == 0.0 ? (beta == 0.0 ? 0.0 : 0.5 * beta)
                                            : x[(m - 1) * incx] * t + 0.5 * beta);
        }
}

// Strided x with an increment beyond 2^28 elements (a byte stride that does
// not fit in 32 bits): every element is read from its own address. Only the
// few touched pages of the large reserved span are ever backed.
TEST_P(Members, IncrementBeyondThirtyTwoBitByteOffsets) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const int64_t incx = (int64_t(1) << 28) + 3;
  for (int64_t m : {5, 17}) {
    const size_t bytes = size_t((m - 1) * incx + 1) * 8;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) GTEST_SKIP() << "cannot reserve " << bytes << " bytes of address space";
    double* x = static_cast<double*>(p);
    for (int64_t i = 0; i < m; ++i) x[i * incx] = double(i + 1);
    const double y[2] = {1.0, 2.0};
    std::vector<double> c(size_t(m * 2), 0.0), want(c);
    std::vector<double> xs(static_cast<size_t>(m));
    for (int64_t i = 0; i < m; ++i) xs[size_t(i)] = x[i * incx];
    call(mb, m, 2, 1.0, x, incx, y, 1, 1.0, c.data(), m);
    reference(mb.form, m, 2, 1.0, xs.data(), 1, y, 1, 1.0, want.data(), m);
    munmap(p, bytes);
    EXPECT_EQ(c, want) << "m=" << m;
  }
}

INSTANTIATE_TEST_SUITE_P(DgemmK1, Members, ::testing::ValuesIn(k_members),
                         [](const ::testing::TestParamInfo<member>& i) {
                           return std::string(i.param.name);
                         });

// The witnesses above have power: on them the two forms' references differ.
TEST(DgemmK1Reference, FormsDifferOnTheTestData) {
  for (double beta : {1.0, 0.7}) {
    const int64_t m = 64, n = 3, ldc = m;
    const std::vector<double> x = spread(m, 7 + m), y = spread(n, 11 + n);
    std::vector<double> a = spread(size_t(m * n), 5), b = a;
    qvn::ref::dgemm_k1_ref<k1_form::fused>(m, n, 1.3, x.data(), 1, y.data(), 1, beta, a.data(), ldc);
    qvn::ref::dgemm_k1_ref<k1_form::unfused>(m, n, 1.3, x.data(), 1, y.data(), 1, beta, b.data(),
                                             ldc);
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    EXPECT_GT(differ, int(a.size()) / 8) << "beta " << beta;
  }
}

// The dispatcher's choice per processor type (and the reproducible member on
// the def and mc types when the mode is not OFF), reached through the front
// end's forwarder with every argument passed on.
TEST(DgemmK1Dispatch, EachCpuTypeGetsItsMember) {
  struct pick {
    const char* level;
    const char* cbwr;
    const member* want;
  };
  const pick picks[] = {{"0", nullptr, &k_members[0]},      {"0", "COMPATIBLE", &k_members[1]},
                        {"2", nullptr, &k_members[2]},      {"2", "COMPATIBLE", &k_members[1]},
                        {"3", nullptr, &k_members[3]},      {"3", "COMPATIBLE", &k_members[3]},
                        {"4", nullptr, &k_members[4]},      {"5", nullptr, &k_members[5]},
                        {"7", nullptr, &k_members[6]},      {"8", nullptr, &k_members[7]}};
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.want->tgt, "level", p.level)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.level}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          const int64_t m = 3, n = 2, incx = 2, incy = 1, ldc = 4;
          const double x[5] = {1, 0, 2, 0, 3}, y[2] = {10, 20}, alpha = 1, beta = 0;
          double c[8] = {9, 9, 9, 9, 9, 9, 9, 9};
          qvn::dgemm_k1_call("T", "N", &m, &n, &alpha, x, &incx, y, &incy, &beta, c, &ldc);
          const bool right = qvn::dgemm_k1_slot.load() == p.want->fn && c[0] == 10 &&
                             c[2] == 30 && c[3] == 9 && c[6] == 60 && c[7] == 9;
          std::exit(right ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "level " << p.level << " cbwr " << (p.cbwr ? p.cbwr : "-")
                              << r.out;
  }
}

TEST(DgemmK1Dispatch, UnsupportedCpuEndsTheProcess) {
  const auto r = qvn_test::run_in_child(
      [] {
        const int64_t m = 2, one = 1;
        const double v[2] = {1, 1}, s = 1;
        double c[4] = {};
        qvn::dgemm_k1_dispatch("N", "N", &m, &m, &s, v, &one, v, &one, &s, c, &m);
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("CPU 1 is not supported."), std::string::npos) << r.out;
}

}  // namespace

}  // namespace test_dgemm_k1
