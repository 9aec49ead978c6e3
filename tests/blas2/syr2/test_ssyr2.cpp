// Every SSYR2 member and reproducible road against the reference program, bit
// for bit: both triangles, unit and other strides, inactive columns, orders
// around every step width and the avx2 peel threshold, A at several
// alignments. The worked n = 1 example, special values, the choice of road
// by the reproducibility mode, address independence of the reproducible
// roads, guard pages, accuracy. (The choice of road by the mode is tested
// with the dispatcher, in processes of their own.)
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include "blas2/syr2/syr2.h"
#include "blas2/syr2/syr2_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ssyr2 {

namespace {

using qvn_test::target;
using syr2_ref::dform;
using syr2_ref::form;
using syr2_ref::grouping;
using syr2_ref::road;

const road unfused_x = {form::prod_first, form::prod_first, form::a_first,     form::a_first,
                        form::prod_first, form::prod_first, dform::dbl_x_prod, grouping::same};
const road unfused_alpha = {form::prod_first, form::prod_first, form::a_first,         form::a_first,
                            form::prod_first, form::prod_first, dform::dbl_alpha_prod, grouping::same};
const road avx2_normal = {form::y_first, form::x_first, form::x_first,    form::x_first,
                          form::y_first, form::x_first, dform::dbl_alpha, grouping::avx2_normal};
const road avx2_cbwr = {form::y_first, form::x_first, form::x_first, form::x_first,
                        form::y_first, form::x_first, dform::dbl_x,  grouping::avx2_cbwr};
const road avx512 = {form::y_first, form::y_first, form::x_first, form::x_first,
                     form::x_first, form::x_first, dform::dbl_x,  grouping::same};
const road avx512_tkr = {form::y_first, form::y_first, form::x_first, form::x_first,
                         form::y_first, form::y_first, dform::dbl_x,  grouping::same};

struct member {
  const char* name;
  target tg;
  qvn::ssyr2_fn* fn;
  const road* rd;
};

// The avx2, avx and mc3 members run their normal roads here: the tests run
// with the reproducibility mode OFF.
const member members[] = {
    {"ssyr2_def", target::def, &qvn::def::ssyr2_def, &unfused_x},
    {"ssyr2_cbwr", target::cbwr, &qvn::cbwr::ssyr2_cbwr, &unfused_x},
    {"ssyr2_mc", target::mc, &qvn::mc::ssyr2_mc, &unfused_x},
    {"ssyr2_mc3", target::mc3, &qvn::mc3::ssyr2_mc3, &unfused_alpha},
    {"ssyr2_cbwr_path_mc3", target::mc3, &qvn::mc3::ssyr2_cbwr_path_mc3, &unfused_x},
    {"ssyr2_avx", target::avx, &qvn::avx::ssyr2_avx, &unfused_alpha},
    {"ssyr2_cbwr_path_avx", target::avx, &qvn::avx::ssyr2_cbwr_path_avx, &unfused_x},
    {"ssyr2_avx2", target::avx2, &qvn::avx2::ssyr2_avx2, &avx2_normal},
    {"ssyr2_cbwr_path_avx2", target::avx2, &qvn::avx2::ssyr2_cbwr_path_avx2, &avx2_cbwr},
    {"ssyr2_avx512_tkr", target::avx512_tkr, &qvn::avx512_tkr::ssyr2_avx512_tkr, &avx512_tkr},
    {"ssyr2_avx512", target::avx512, &qvn::avx512::ssyr2_avx512, &avx512},
};

int64_t span(int64_t len, int64_t inc) { return len <= 0 ? 1 : 1 + (len - 1) * std::abs(inc); }

std::vector<float> spread(size_t count, std::mt19937_64& rng) {
  std::uniform_real_distribution<float> u(-1, 1);
  std::uniform_int_distribution<int> e(-10, 10);
  std::vector<float> v(count);
  for (float& s : v) s = std::ldexp(u(rng), e(rng));
  return v;
}

bool same(float p, float q) {
  if (std::isnan(p) && std::isnan(q)) return true;
  return std::memcmp(&p, &q, sizeof p) == 0;
}

int64_t first_difference(const float* p, const float* q, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!same(p[i], q[i])) return static_cast<int64_t>(i);
  return -1;
}

// A problem: x and y with some inactive columns (both zero), some with one
// of the two zero, A with lda = n + pad.
struct problem {
  char uplo;
  int64_t n, incx, incy, lda;
  float alpha;
  std::vector<float> a, x, y;

  problem(char u, int64_t n_, int64_t ix, int64_t iy, int64_t pad, std::mt19937_64& rng)
      : uplo(u), n(n_), incx(ix), incy(iy), lda(n_ + pad), alpha(-0.6875f) {
    a = spread(static_cast<size_t>(lda * (n > 0 ? n : 1)), rng);
    x = spread(static_cast<size_t>(span(n, incx)), rng);
    y = spread(static_cast<size_t>(span(n, incy)), rng);
    for (int64_t j = 0; j < n; ++j) {
      float& xj = x[syr2_ref::pos(j, n, incx)];
      float& yj = y[syr2_ref::pos(j, n, incy)];
      if (j % 5 == 3) xj = 0.0f, yj = -0.0f;  // inactive
      if (j % 7 == 2) xj = 0.0f;              // active through y alone
      if (j % 11 == 6) yj = 0.0f;             // active through x alone
    }
  }

  // Runs fn on a copy of A placed `shift` floats past a 64-byte boundary and
  // compares with the reference on the same alignment.
  int64_t check(const member& mb, int shift) const {
    std::vector<float> store(a.size() + 32);
    const uintptr_t b = reinterpret_cast<uintptr_t>(store.data());
    float* pa = reinterpret_cast<float*>((b + 63) & ~uintptr_t(63)) + shift;
    std::memcpy(pa, a.data(), a.size() * sizeof(float));
    std::vector<float> want = a;
    syr2_ref::ssyr2(*mb.rd, uplo, n, alpha, x.data(), incx, y.data(), incy, want.data(), lda,
                    reinterpret_cast<uintptr_t>(pa));
    const char u[2] = {uplo, 0};
    mb.fn(u, &n, &alpha, x.data(), &incx, y.data(), &incy, pa, &lda, 1);
    return first_difference(pa, want.data(), a.size());
  }
};

TEST(Ssyr2, MembersMatchTheReferenceBitwise) {
  std::mt19937_64 rng(21);
  const int64_t orders[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 31, 32, 33, 34, 40, 65, 67};
  const int64_t incs[][2] = {{1, 1}, {1, 2}, {-1, 1}, {2, -3}, {0, 1}, {1, 0}};
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    int bad = 0;
    for (char uplo : {'U', 'u', 'L', 'l', 'X'})
      for (int64_t n : orders)
        for (const auto& inc : incs) {
          const problem p(uplo, n, inc[0], inc[1], n % 3, rng);
          const int shift = static_cast<int>(n % 4);
          const int64_t d = p.check(mb, shift);
          if (d >= 0 && ++bad <= 3)
            ADD_FAILURE() << mb.name << " uplo=" << uplo << " n=" << n << " incx=" << inc[0]
                          << " incy=" << inc[1] << ": first difference at " << d;
        }
    EXPECT_EQ(bad, 0) << mb.name;
  }
}

// Long pair passes (the avx2 normal road peels from 630 shared rows on) and
// long strided columns, with A at every 4-byte offset of a 32-byte line.
TEST(Ssyr2, LongSegmentsAtEveryAlignment) {
  std::mt19937_64 rng(22);
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    for (char uplo : {'U', 'L'})
      for (const auto& inc : {std::pair<int64_t, int64_t>{1, 1}, {1, -1}}) {
        const int64_t n = inc.first == inc.second ? 633 : 80;
        const problem p(uplo, n, inc.first, inc.second, 1, rng);
        for (int shift = 0; shift < 8; ++shift)
          EXPECT_EQ(p.check(mb, shift), -1)
              << mb.name << " uplo=" << uplo << " n=" << n << " incy=" << inc.second << " shift=" << shift;
      }
  }
}

// The data and alignments above do tell the groupings apart: the avx2 normal
// road peels strided columns by the address of A, so the same matrix 4 bytes
// further on gives other bits; its reproducible road gives the same ones.
TEST(Ssyr2, Avx2NormalRoadDependsOnTheAddress) {
  QVN_REQUIRE_TARGET(target::avx2);
  std::mt19937_64 rng(23);
  const problem p('L', 120, 1, -1, 0, rng);
  std::vector<float> store(p.a.size() + 32);
  const uintptr_t b = reinterpret_cast<uintptr_t>(store.data());
  float* base = reinterpret_cast<float*>((b + 63) & ~uintptr_t(63));
  std::vector<std::vector<float>> out;
  for (int shift : {0, 1}) {
    for (auto* fn : {&qvn::avx2::ssyr2_avx2, &qvn::avx2::ssyr2_cbwr_path_avx2}) {
      std::memcpy(base + shift, p.a.data(), p.a.size() * sizeof(float));
      fn("L", &p.n, &p.alpha, p.x.data(), &p.incx, p.y.data(), &p.incy, base + shift, &p.lda, 1);
      out.emplace_back(base + shift, base + shift + p.a.size());
    }
  }
  EXPECT_GE(first_difference(out[0].data(), out[2].data(), p.a.size()), 0);   // normal road
  EXPECT_EQ(first_difference(out[1].data(), out[3].data(), p.a.size()), -1);  // reproducible
}

// n = 1 with alpha = 0.1, x = 0.9, y = 3.1, A = -1: the doubled-alpha result
// lies one unit in the last place further from zero than the x-first one,
// the doubled-x result one unit closer.
TEST(Ssyr2, WorkedOrderOne) {
  QVN_REQUIRE_TARGET(target::avx2);
  const int64_t n = 1, inc = 1, lda = 1;
  const float alpha = 0.1f, x = 0.9f, y = 3.1f;
  float up = -1, lo_normal = -1, lo_cbwr = -1;
  qvn::avx2::ssyr2_avx2("U", &n, &alpha, &x, &inc, &y, &inc, &up, &lda, 1);
  qvn::avx2::ssyr2_avx2("L", &n, &alpha, &x, &inc, &y, &inc, &lo_normal, &lda, 1);
  qvn::avx2::ssyr2_cbwr_path_avx2("L", &n, &alpha, &x, &inc, &y, &inc, &lo_cbwr, &lda, 1);
  const float t1 = alpha * y, t2 = alpha * x;
  EXPECT_EQ(up, std::fma(y, t2, std::fma(x, t1, -1.0f)));
  EXPECT_EQ(lo_normal, std::nextafter(up, -INFINITY));
  EXPECT_EQ(lo_cbwr, std::nextafter(up, INFINITY));
}

// Zero alpha of either sign and n = 0 read neither x nor y (null here); a NaN
// alpha spoils exactly the active columns; -0 and +0 make a column inactive,
// a NaN in y makes it active.
TEST(Ssyr2, SpecialValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    for (char uplo : {'U', 'L'}) {
      const int64_t n = 4, lda = 4, inc = 1, zero = 0, neg = -3;
      std::vector<float> a(16);
      for (int i = 0; i < 16; ++i) a[i] = static_cast<float>(i + 1) / 8;
      std::vector<float> a0 = a;
      const char u[2] = {uplo, 0};
      for (float al : {0.0f, -0.0f}) mb.fn(u, &n, &al, nullptr, &inc, nullptr, &inc, a.data(), &lda, 1);
      const float one = 1;
      mb.fn(u, &zero, &one, nullptr, &inc, nullptr, &inc, a.data(), &lda, 1);
      mb.fn(u, &neg, &one, nullptr, &inc, nullptr, &inc, a.data(), &lda, 1);
      EXPECT_EQ(first_difference(a.data(), a0.data(), 16), -1) << mb.name;

      // column 1 inactive (-0, +0), column 2 active through a NaN y, x(0)
      // infinite
      const float x[4] = {inf, -0.0f, 0.0f, 1.0f}, y[4] = {1.0f, 0.0f, nan, 2.0f};
      std::vector<float> want = a;
      syr2_ref::ssyr2(*mb.rd, uplo, n, nan, x, 1, y, 1, want.data(), lda,
                      reinterpret_cast<uintptr_t>(a.data()));
      mb.fn(u, &n, &nan, x, &inc, y, &inc, a.data(), &lda, 1);
      EXPECT_EQ(first_difference(a.data(), want.data(), 16), -1) << mb.name << " uplo " << uplo;
      for (int64_t i = 0; i < n; ++i) EXPECT_EQ(a[i + lda], a0[i + lda]) << mb.name << " column 1";
    }
  }
}

// The many-core member gathers x with 32-bit byte offsets while fifteen
// strides fit them (|incx| up to 35,791,394) and with 64-bit ones beyond:
// both sides of the limit, both signs, against the reference. x lives in a
// reserved mapping of which only the addressed pages are ever touched.
TEST(Ssyr2, ManyCoreGathersAroundTheOffsetLimit) {
  QVN_REQUIRE_TARGET(target::avx512_tkr);
#ifdef _WIN32
  GTEST_SKIP() << "the sparse mapping of x is set up for POSIX systems only";
#else
  const int64_t n = 20, lda = 21, incy = 1;
  for (int64_t incx : {35791394, 35791395, -35791394, -35791395}) {
    const size_t span_x = static_cast<size_t>(1 + (n - 1) * std::abs(incx));
    void* map =
        mmap(nullptr, span_x * 4, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    float* x = static_cast<float*>(map);
    std::mt19937_64 rng(26);
    const std::vector<float> xv = spread(n, rng), y = spread(n, rng), a0 = spread(lda * n, rng);
    for (int64_t i = 0; i < n; ++i) x[syr2_ref::pos(i, n, incx)] = xv[i];
    for (char uplo : {'U', 'L'}) {
      std::vector<float> a = a0, want = a0;
      const float alpha = 0.8125f;
      syr2_ref::ssyr2(avx512_tkr, uplo, n, alpha, x, incx, y.data(), incy, want.data(), lda,
                      reinterpret_cast<uintptr_t>(a.data()));
      const char u[2] = {uplo, 0};
      qvn::avx512_tkr::ssyr2_avx512_tkr(u, &n, &alpha, x, &incx, y.data(), &incy, a.data(), &lda, 1);
      EXPECT_EQ(first_difference(a.data(), want.data(), a.size()), -1) << "incx=" << incx << " " << uplo;
    }
    munmap(map, span_x * 4);
  }
#endif
}

// A and the vectors flush against guard pages, both triangles, unit and
// negative strides.
TEST(Ssyr2, GuardPages) {
  std::mt19937_64 rng(24);
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    for (int64_t n : {1, 3, 7, 9, 17, 23, 35})
      for (char uplo : {'U', 'L'})
        for (int64_t inc : {1, -2}) {
          const int64_t lda = n;
          const size_t na = static_cast<size_t>(n * n), nv = static_cast<size_t>(span(n, inc));
          qvn_test::guard_pages ga(na * 4), gx(nv * 4), gy(nv * 4);
          ASSERT_TRUE(ga.map && gx.map && gy.map);
          float* a = ga.ending<float>(na);
          float* x = gx.ending<float>(nv);
          float* y = gy.ending<float>(nv);
          const std::vector<float> va = spread(na, rng), vx = spread(nv, rng), vy = spread(nv, rng);
          std::memcpy(a, va.data(), na * 4);
          std::memcpy(x, vx.data(), nv * 4);
          std::memcpy(y, vy.data(), nv * 4);
          const float alpha = 0.75f;
          std::vector<float> want = va;
          syr2_ref::ssyr2(*mb.rd, uplo, n, alpha, vx.data(), inc, vy.data(), inc, want.data(), lda,
                          reinterpret_cast<uintptr_t>(a));
          const char u[2] = {uplo, 0};
          mb.fn(u, &n, &alpha, x, &inc, y, &inc, a, &lda, 1);
          EXPECT_EQ(first_difference(a, want.data(), na), -1)
              << mb.name << " n=" << n << " " << uplo << " inc=" << inc;
        }
  }
}

// Against a long-double evaluation: every element within a few units of
// single precision of alpha*(x(i)y(j) + y(i)x(j)) + A(i,j).
TEST(Ssyr2, AccurateAgainstLongDouble) {
  std::mt19937_64 rng(25);
  const int64_t n = 29, lda = 29, inc = 1;
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    for (char uplo : {'U', 'L'}) {
      std::vector<float> a = spread(n * n, rng), x = spread(n, rng), y = spread(n, rng);
      const std::vector<float> a0 = a;
      const float alpha = 1.3125f;
      const char u[2] = {uplo, 0};
      mb.fn(u, &n, &alpha, x.data(), &inc, y.data(), &inc, a.data(), &lda, 1);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i) {
          const bool in = uplo == 'U' ? i <= j : i >= j;
          const long double e =
              a0[i + j * n] + (long double)alpha * ((long double)x[i] * y[j] + (long double)y[i] * x[j]);
          const long double scale = std::fabs((long double)a0[i + j * n]) +
                                    std::fabs((long double)alpha) * (std::fabs((long double)x[i] * y[j]) +
                                                                     std::fabs((long double)y[i] * x[j]));
          if (in)
            EXPECT_LE(std::fabs(a[i + j * n] - e), 4 * FLT_EPSILON * scale) << mb.name;
          else
            EXPECT_EQ(a[i + j * n], a0[i + j * n]) << mb.name;
        }
    }
  }
}

}  // namespace

}  // namespace test_ssyr2
