// The SGEMM rank-1 (K = 1) members: each equals the scalar reference of its
// arithmetic form bit for bit (inputs on which the other form rounds
// differently), never reads or writes past row M-1 of C or element M-1 of
// x, honours the alpha and beta cases, gathers a strided x from every
// address on both sides of the 32-bit offset limit, and the dispatcher
// picks the member of each processor type.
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
#include "blas3/s/sgemm.h"
#include "blas3/framework/rank1_ref.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace qvn {
extern std::atomic<decltype(&def::sgemm_k1_def)> sgemm_k1_slot;
}

namespace test_sgemm_k1 {

namespace {

using qvn::ref::k1_form;
using qvn_test::target;

struct member {
  const char* name;
  target tgt;
  k1_form form;
  qvn::gemm_k1_sig<float>* fn;
};

const member k_members[] = {
    {"def", target::def, k1_form::unfused, &qvn::def::sgemm_k1_def},
    {"cbwr", target::cbwr, k1_form::unfused, &qvn::cbwr::sgemm_k1_cbwr},
    {"mc", target::mc, k1_form::unfused, &qvn::mc::sgemm_k1_mc},
    {"mc3", target::mc3, k1_form::unfused, &qvn::mc3::sgemm_k1_mc3},
    {"avx", target::avx, k1_form::unfused, &qvn::avx::sgemm_k1_avx},
    {"avx2", target::avx2, k1_form::fused, &qvn::avx2::sgemm_k1_avx2},
    {"avx512", target::avx512, k1_form::fused, &qvn::avx512::sgemm_k1_avx512},
    {"avx512_tkr", target::avx512_tkr, k1_form::fused, &qvn::avx512_tkr::sgemm_k1_avx512_tkr},
};

void reference(k1_form f, int64_t m, int64_t n, float alpha, const float* x, int64_t incx,
               const float* y, int64_t incy, float beta, float* c, int64_t ldc) {
  if (f == k1_form::fused)
    qvn::ref::gemm_k1_ref<k1_form::fused, float>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
  else
    qvn::ref::gemm_k1_ref<k1_form::unfused, float>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
}

void call(const member& mb, int64_t m, int64_t n, float alpha, const float* x, int64_t incx,
          const float* y, int64_t incy, float beta, float* c, int64_t ldc) {
  mb.fn("N", "N", &m, &n, &alpha, x, &incx, y, &incy, &beta, c, &ldc);
}

// Values spread over binades, with full mantissas, so that a product rounded
// before the addition and one kept exact inside a fused step give different
// sums in most elements.
std::vector<float> spread(size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::uniform_int_distribution<int> e(-6, 6);
  std::vector<float> v(count);
  for (float& d : v) d = std::ldexp(1 + u(rng), e(rng)) * (u(rng) < 0 ? -1.0f : 1.0f);
  return v;
}

constexpr float kSentinel = -1234.5;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct layout {
  int64_t c_shift;  // floats before C in its buffer (C's alignment)
  int64_t ldc_extra;
};

// Runs one case on the member and on its reference (on identical copies of
// C, rows M..ldc-1 and the tail filled with a sentinel) and compares every
// byte of the buffers. C may start on any 4-byte position; byte_off moves it
// off the 4-byte grid (compared byte-wise through a shadow).
::testing::AssertionResult same_as_reference(const member& mb, int64_t m, int64_t n,
                                             int64_t incx, int64_t incy, float alpha,
                                             float beta, layout lay, bool nan_c = false,
                                             int byte_off = 0) {
  const int64_t ldc = m + lay.ldc_extra;
  const std::vector<float> x = spread(size_t((m - 1) * incx + 1), 7 + m);
  const std::vector<float> y = spread(size_t((n - 1) * incy + 1), 11 + n);
  std::vector<float> c0 = spread(size_t(ldc * n), 13 + m * n);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < ldc; ++i)
      if (i >= m)
        c0[size_t(i + j * ldc)] = kSentinel;
      else if (nan_c && (i + j) % 3 == 0)
        c0[size_t(i + j * ldc)] = (i % 2) ? kNaN : std::numeric_limits<float>::infinity();
  std::vector<float> want = c0;
  reference(mb.form, m, n, alpha, x.data(), incx, y.data(), incy, beta, want.data(), ldc);

  const size_t bytes = c0.size() * sizeof(float);
  std::vector<unsigned char> raw(bytes + size_t(lay.c_shift + 4) * 4);
  unsigned char* cp = raw.data() + lay.c_shift * 4 + byte_off;
  // Align the base of the buffer to 16 bytes so that c_shift decides.
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw.data());
  cp += (16 - base % 16) % 16;
  std::memcpy(cp, c0.data(), bytes);
  call(mb, m, n, alpha, x.data(), incx, y.data(), incy, beta, reinterpret_cast<float*>(cp), ldc);
  if (std::memcmp(cp, want.data(), bytes) == 0) return ::testing::AssertionSuccess();
  for (size_t e = 0; e < c0.size(); ++e) {
    float got;
    std::memcpy(&got, cp + e * 4, 4);
    if (std::memcmp(&got, &want[e], 4) != 0)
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
  const float betas[] = {0.0f, 1.0f, 0.7f, -0.0f};
  for (int64_t m : k_rows)
    for (int64_t incx : {1, 3})
      for (int64_t incy : {1, 2})
        for (float beta : betas) {
          EXPECT_TRUE(same_as_reference(mb, m, 3, incx, incy, 1.3f, beta, {0, 3}));
          EXPECT_TRUE(same_as_reference(mb, m, 2, incx, incy, 0.0, beta, {1, 1}));
        }
}

// C on a 16-byte boundary, one to three floats past one (peeled rows), with
// an odd ldc (the peel changes between columns), and off the 4-byte grid
// (whole columns one row at a time): the same values everywhere.
TEST_P(Members, AlignmentOfCChangesNoValue) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t m : {9, 16, 17, 33})
    for (int64_t incx : {1, 2})
      for (float beta : {0.0f, 1.0f, -2.5f}) {
        for (int64_t shift = 0; shift < 4; ++shift) {
          EXPECT_TRUE(same_as_reference(mb, m, 4, incx, 1, -0.9f, beta, {shift, 0}));
          EXPECT_TRUE(same_as_reference(mb, m, 4, incx, 1, -0.9f, beta, {shift, 1}));
        }
        EXPECT_TRUE(same_as_reference(mb, m, 4, incx, 1, -0.9f, beta, {1, 1}, false, 2));
      }
}

// beta == 0 never reads C: NaN and infinity in C do not reach the result,
// with alpha zero (the zero fill, +0.0) or not.
TEST_P(Members, ZeroBetaIgnoresC) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t m : {3, 4, 12, 13, 17, 40})
    for (float alpha : {0.0, -0.0, 2.0})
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
  std::vector<float> c(size_t(ldc * n), 2.0);
  c[4] = kNaN;
  const std::vector<float> c0 = c;
  const float* bad = reinterpret_cast<const float*>(uintptr_t(8));  // unreadable
  call(mb, m, n, 0.0, bad, 1, bad, 1, 1.0, c.data(), ldc);
  EXPECT_EQ(std::memcmp(c.data(), c0.data(), c.size() * 4), 0);
  call(mb, 0, n, 1.0, bad, 1, bad, 1, 0.0, c.data(), ldc);
  call(mb, m, -1, 1.0, bad, 1, bad, 1, 0.0, c.data(), ldc);
  EXPECT_EQ(std::memcmp(c.data(), c0.data(), c.size() * 4), 0);

  const std::vector<float> x(m, 1.5), y(n, -2.0);
  for (float alpha : {kNaN, 1.0f})
    for (float beta : {0.0f, 1.0f, 0.5f, kNaN}) {
      if (!std::isnan(alpha) && !std::isnan(beta)) continue;
      std::vector<float> cc(size_t(ldc * n), 1.0);
      call(mb, m, n, alpha, x.data(), 1, y.data(), 1, beta, cc.data(), ldc);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < ldc; ++i) {
          if (i < m)
            EXPECT_TRUE(std::isnan(cc[size_t(i + j * ldc)])) << alpha << " " << beta;
          else
            EXPECT_EQ(cc[size_t(i + j * ldc)], 1.0);
        }
    }
  std::vector<float> cc(size_t(ldc * n), 1.0);
  call(mb, m, n, 0.0, bad, 1, bad, 1, kNaN, cc.data(), ldc);
  EXPECT_TRUE(std::isnan(cc[0]) && std::isnan(cc[size_t(m - 1 + 2 * ldc)]));
}

// The worked values: t = fl(y*alpha) comes first, and the two forms round
// the update and the general case as their tables say.
TEST_P(Members, WorkedRoundings) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const bool fused = mb.form == k1_form::fused;
  const int64_t m = 41, n = 2;
  {
    // t = fl(3 * 0.1) first; multiplying x by alpha first would round apart.
    const float tv = 3.0f * 0.1f, want = 7.0f * tv;
    ASSERT_NE(want, (7.0f * 0.1f) * 3.0f);
    std::vector<float> x(m, 7.0f), y(n, 3.0f), c(m * n, kNaN);
    call(mb, m, n, 0.1f, x.data(), 1, y.data(), 1, 0.0f, c.data(), m);
    for (float v : c) EXPECT_EQ(v, want);
  }
  {
    const float e = 1 + std::ldexp(1.0f, -12);
    std::vector<float> x(m, e), y(n, e), c(m * n, -(1 + std::ldexp(1.0f, -11)));
    call(mb, m, n, 1.0f, x.data(), 1, y.data(), 1, 1.0f, c.data(), m);
    for (float v : c) EXPECT_EQ(v, fused ? std::ldexp(1.0f, -24) : 0.0f);
  }
  {
    // The fused members round beta*C + fl(t*x) once.
    std::vector<float> x(m, 1 + std::ldexp(1.0f, -11)), y(n, -1.0f);
    std::vector<float> c(m * n, 1 + std::ldexp(1.0f, -12));
    call(mb, m, n, 1.0f, x.data(), 1, y.data(), 1, 1 + std::ldexp(1.0f, -12), c.data(), m);
    for (float v : c) EXPECT_EQ(v, fused ? std::ldexp(1.0f, -24) : 0.0f);
  }
  {
    // The column factor overflows before x_i multiplies it.
    const float big = std::ldexp(1.0f, 100);
    std::vector<float> x(m, std::ldexp(1.0f, -100)), y(n, big), c(m * n, 1.0f);
    call(mb, m, n, big, x.data(), 1, y.data(), 1, 0.0f, c.data(), m);
    for (float v : c) EXPECT_EQ(v, std::numeric_limits<float>::infinity());
  }
}

// One readable region between inaccessible pages: operands placed to end
// exactly at the upper guard, so a read or write one element too far faults.
struct guarded : qvn_test::guard_pages {
  using guard_pages::guard_pages;
  float* ending(size_t count) const { return guard_pages::ending<float>(count); }
};

TEST_P(Members, StayWithinXAndTheRowsOfC) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t m : k_rows)
    for (int64_t incx : {1, 3})
      for (float alpha : {0.0, 1.5})
        for (float beta : {0.0, 1.0, 0.25}) {
          const int64_t n = 2;
          const size_t nx = size_t((m - 1) * incx + 1);
          guarded gx(nx * 4), gc(size_t(m) * 4), gc2(size_t(m) * 4);
          ASSERT_NE(gx.map, nullptr);
          float* x = gx.ending(nx);
          for (size_t i = 0; i < nx; ++i) x[i] = 1.0 + float(i);
          const float y[2] = {2.0, -1.0};
          // Each column of C ends at its own guard (ldc spans the gap).
          float* c0 = gc.ending(size_t(m));
          float* c1 = gc2.ending(size_t(m));
          for (int64_t i = 0; i < m; ++i) c0[i] = c1[i] = 0.5;
          const int64_t ldc = c1 - c0;
          call(mb, m, n, alpha, x, incx, y, 1, beta, c0, ldc);
          const float t = alpha == 0.0f ? 0.0f : -1.5f;
          EXPECT_EQ(c1[m - 1], alpha == 0.0f ? (beta == 0.0f ? 0.0f : 0.5f * beta)
                                             : x[(m - 1) * incx] * t + 0.5f * beta);
        }
}

// Strided x with a byte stride 4*incx at the 32-bit gather-offset limit
// (143165576) and just past it, and beyond 2^28 elements: every element is
// read from its own address. Only the few touched pages of the large
// reserved span are ever backed.
TEST_P(Members, StridesAroundThirtyTwoBitByteOffsets) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t incx : {int64_t{35791394}, int64_t{35791395}, (int64_t(1) << 28) + 3})
    for (int64_t m : {5, 17, 33}) {
      const size_t bytes = size_t((m - 1) * incx + 1) * 4;
      void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p == MAP_FAILED) GTEST_SKIP() << "cannot reserve " << bytes << " bytes of address space";
      float* x = static_cast<float*>(p);
      for (int64_t i = 0; i < m; ++i) x[i * incx] = float(i + 1);
      const float y[2] = {1.0f, 2.0f};
      for (float beta : {0.0f, 1.0f, 0.5f}) {
        std::vector<float> c(size_t(m * 2), 0.25f), want(c);
        std::vector<float> xs(static_cast<size_t>(m));
        for (int64_t i = 0; i < m; ++i) xs[size_t(i)] = x[i * incx];
        call(mb, m, 2, 1.0f, x, incx, y, 1, beta, c.data(), m);
        reference(mb.form, m, 2, 1.0f, xs.data(), 1, y, 1, beta, want.data(), m);
        EXPECT_EQ(c, want) << "m=" << m << " incx=" << incx << " beta=" << beta;
      }
      munmap(p, bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(SgemmK1, Members, ::testing::ValuesIn(k_members),
                         [](const ::testing::TestParamInfo<member>& i) {
                           return std::string(i.param.name);
                         });

// The witnesses above have power: on them the two forms' references differ.
TEST(SgemmK1Reference, FormsDifferOnTheTestData) {
  for (float beta : {1.0f, 0.7f}) {
    const int64_t m = 64, n = 3, ldc = m;
    const std::vector<float> x = spread(m, 7 + m), y = spread(n, 11 + n);
    std::vector<float> a = spread(size_t(m * n), 5), b = a;
    qvn::ref::gemm_k1_ref<k1_form::fused, float>(m, n, 1.3f, x.data(), 1, y.data(), 1, beta, a.data(), ldc);
    qvn::ref::gemm_k1_ref<k1_form::unfused, float>(m, n, 1.3f, x.data(), 1, y.data(), 1, beta, b.data(), ldc);
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    EXPECT_GT(differ, int(a.size()) / 8) << "beta " << beta;
  }
}

// The dispatcher's choice per processor type (and the reproducible member on
// the def and mc types when the mode is not OFF), reached through the front
// end's forwarder with every argument passed on.
TEST(SgemmK1Dispatch, EachCpuTypeGetsItsMember) {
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
          const float x[5] = {1, 0, 2, 0, 3}, y[2] = {10, 20}, alpha = 1, beta = 0;
          float c[8] = {9, 9, 9, 9, 9, 9, 9, 9};
          qvn::sgemm_k1_call("T", "N", &m, &n, &alpha, x, &incx, y, &incy, &beta, c, &ldc);
          const bool right = qvn::sgemm_k1_slot.load() == p.want->fn && c[0] == 10 &&
                             c[2] == 30 && c[3] == 9 && c[6] == 60 && c[7] == 9;
          std::exit(right ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "level " << p.level << " cbwr " << (p.cbwr ? p.cbwr : "-")
                              << r.out;
  }
}

TEST(SgemmK1Dispatch, UnsupportedCpuEndsTheProcess) {
  const auto r = qvn_test::run_in_child(
      [] {
        const int64_t m = 2, one = 1;
        const float v[2] = {1, 1}, s = 1;
        float c[4] = {};
        qvn::sgemm_k1_dispatch("N", "N", &m, &m, &s, v, &one, v, &one, &s, c, &m);
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("CPU 1 is not supported."), std::string::npos) << r.out;
}

}  // namespace

}  // namespace test_sgemm_k1
