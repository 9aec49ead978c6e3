// The level-1 internal entries and dispatchers: quick returns, which slot a
// call fills, and which member each CPU type and reproducibility mode gets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <string>

#include "blas1/level1_entry.h"
#include "entry/child_capture.h"
#include "support/targets.h"

namespace qvn {
// The dispatchers' slots, as the dispatcher file defines them.
#define QVN_TEST_SLOT(name) extern std::atomic<decltype(&def::name##_def)> name##_slot;
QVN_TEST_SLOT(scopy)
QVN_TEST_SLOT(dcopy)
QVN_TEST_SLOT(ccopy)
QVN_TEST_SLOT(zcopy)
QVN_TEST_SLOT(sswap)
QVN_TEST_SLOT(dswap)
QVN_TEST_SLOT(cswap)
QVN_TEST_SLOT(sscal)
QVN_TEST_SLOT(dscal)
QVN_TEST_SLOT(cscal)
QVN_TEST_SLOT(csscal)
QVN_TEST_SLOT(sdot)
QVN_TEST_SLOT(cdotc)
QVN_TEST_SLOT(cdotu)
QVN_TEST_SLOT(scasum)
QVN_TEST_SLOT(saxpy)
QVN_TEST_SLOT(daxpy)
QVN_TEST_SLOT(caxpy)
QVN_TEST_SLOT(srot)
QVN_TEST_SLOT(drot)
QVN_TEST_SLOT(dnrm2)
QVN_TEST_SLOT(snrm2)
QVN_TEST_SLOT(scnrm2)
QVN_TEST_SLOT(isamax)
QVN_TEST_SLOT(icamax)
QVN_TEST_SLOT(idamax)
#undef QVN_TEST_SLOT
}  // namespace qvn

namespace test_dispatch_l1 {

namespace {

// ---- entries ---------------------------------------------------------------------------
TEST(Level1Entries, EmptyVectorsReturnWithoutFillingTheSlot) {
  std::string out = child_out([] {
    float x[2] = {3, 4};
    double d[1] = {5};
    const float fa = 2;
    const double da = 2;
    for (int64_t n : {0, -3}) {
      const int64_t inc = 1;
      float r = qvn::SDOT(&n, x, &inc, x, &inc);
      uint32_t bits;
      std::memcpy(&bits, &r, 4);
      std::printf("sdot %08x\n", bits);
      qvn::SCOPY(&n, x, &inc, x + 1, &inc);
      qvn::CCOPY(&n, x, &inc, x, &inc);
      qvn::SSCAL(&n, &fa, x, &inc);
      qvn::DSCAL(&n, &da, d, &inc);
      qvn::CSCAL(&n, x, x, &inc);
    }
    std::printf("x %g %g d %g\n", x[0], x[1], d[0]);
    std::printf("slots %d%d%d%d%d%d\n", qvn::sdot_slot.load() != nullptr,
                qvn::scopy_slot.load() != nullptr, qvn::ccopy_slot.load() != nullptr,
                qvn::sscal_slot.load() != nullptr, qvn::dscal_slot.load() != nullptr,
                qvn::cscal_slot.load() != nullptr);
  });
  EXPECT_EQ(out, "sdot 00000000\nsdot 00000000\nx 3 4 d 5\nslots 000000\n");
}

TEST(Level1Entries, ComplexDotsStoreZeroAndStillFillTheirSlot) {
  std::string out = child_out([] {
    const int64_t n = 0, inc = 1;
    float x[2] = {1, 2}, r[2] = {7, 7}, u[2] = {7, 7};
    qvn::CDOTC(r, &n, x, &inc, x, &inc);
    qvn::CDOTU(u, &n, x, &inc, x, &inc);
    std::printf("%g %g %g %g %d%d\n", r[0], r[1], u[0], u[1], qvn::cdotc_slot.load() != nullptr,
                qvn::cdotu_slot.load() != nullptr);
  });
  EXPECT_EQ(out, "0 0 0 0 11\n");
}

TEST(Level1Entries, UnsupportedCpuTypeEndsTheProcessOnlyWhenADispatcherRuns) {
  const qvn_test::env_list cpu1 = {{"QVN_DEBUG_CPU_TYPE", "1"}};
  // SDOT of an empty vector never reaches its dispatcher.
  EXPECT_EQ(child_out(
                [] {
                  const int64_t n = 0, inc = 1;
                  float x = 1;
                  std::printf("%g", qvn::SDOT(&n, &x, &inc, &x, &inc));
                },
                cpu1),
            "0");
  // CDOTC of an empty vector does.
  EXPECT_EQ(child_out(
                [] {
                  const int64_t n = 0, inc = 1;
                  float x[2] = {1, 2}, r[2];
                  qvn::CDOTC(r, &n, x, &inc, x, &inc);
                  std::printf("returned");
                },
                cpu1, 1),
            "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

TEST(Level1Entries, CopyOfOneElementHonoursAnyIncrements) {
  const int64_t one = 1;
  for (int64_t incx : {-5, 0, 1, 3}) {
    for (int64_t incy : {-2, 0, 1, 7}) {
      float x[2] = {1.5f, -2.5f}, y[4] = {9, 9, 9, 9};
      qvn::CCOPY(&one, x, &incx, y, &incy);
      EXPECT_EQ(y[0], 1.5f);
      EXPECT_EQ(y[1], -2.5f);
      EXPECT_EQ(y[2], 9.0f);
    }
  }
}

TEST(Level1Entries, CopyForwardersSkipEmptyVectors) {
  std::string out = child_out([] {
    const int64_t zero = 0, neg = -1, two = 2, inc = 1;
    double x[4] = {1, 2, 3, 4}, y[4] = {};
    qvn::dcopy_call(&zero, x, &inc, y, &inc);
    qvn::zcopy_call(&neg, x, &inc, y, &inc);
    std::printf("%d%d ", qvn::dcopy_slot.load() != nullptr, qvn::zcopy_slot.load() != nullptr);
    qvn::dcopy_call(&two, x, &inc, y, &inc);
    qvn::zcopy_call(&two, x, &inc, y, &inc);
    std::printf("%d%d %g %g", qvn::dcopy_slot.load() != nullptr,
                qvn::zcopy_slot.load() != nullptr, y[0], y[3]);
  });
  EXPECT_EQ(out, "00 11 1 4");
}

// ---- member selection ---------------------------------------------------------------------
// The member addresses of a family, in the order avx512, avx512_tkr, avx2,
// avx, mc3, mc, def, cbwr.
#define QVN_TEST_MEMBERS(name)                                                              \
  {                                                                                         \
    (const void*)&qvn::avx512::name##_avx512, (const void*)&qvn::avx512_tkr::name##_avx512_tkr, \
        (const void*)&qvn::avx2::name##_avx2, (const void*)&qvn::avx::name##_avx,          \
        (const void*)&qvn::mc3::name##_mc3, (const void*)&qvn::mc::name##_mc,              \
        (const void*)&qvn::def::name##_def, (const void*)&qvn::cbwr::name##_cbwr           \
  }

struct family {
  const char* name;
  void (*fill)();  // one empty call through the dispatcher
  const void* (*slot)();
  const void* members[8];
};

#define QVN_TEST_FAMILY(name, call) \
  { #name, [] { call; }, [] { return (const void*)qvn::name##_slot.load(); }, QVN_TEST_MEMBERS(name) }

const int64_t k_zero = 0, k_inc = 1;
float g_f[4];
double g_d[4];

const family k_families[] = {
    QVN_TEST_FAMILY(scopy, qvn::scopy_dispatch(&k_zero, g_f, &k_inc, g_f, &k_inc)),
    QVN_TEST_FAMILY(dcopy, qvn::dcopy_dispatch(&k_zero, g_d, &k_inc, g_d, &k_inc)),
    QVN_TEST_FAMILY(ccopy, qvn::ccopy_dispatch(&k_zero, g_f, &k_inc, g_f, &k_inc)),
    QVN_TEST_FAMILY(zcopy, qvn::zcopy_dispatch(&k_zero, g_d, &k_inc, g_d, &k_inc)),
    QVN_TEST_FAMILY(sswap, qvn::sswap_dispatch(&k_zero, g_f, &k_inc, g_f, &k_inc)),
    QVN_TEST_FAMILY(dswap, qvn::dswap_dispatch(&k_zero, g_d, &k_inc, g_d, &k_inc)),
    QVN_TEST_FAMILY(cswap, qvn::cswap_dispatch(&k_zero, g_f, &k_inc, g_f, &k_inc)),
    QVN_TEST_FAMILY(sscal, qvn::sscal_dispatch(&k_zero, g_f, g_f, &k_inc)),
    QVN_TEST_FAMILY(dscal, qvn::dscal_dispatch(&k_zero, g_d, g_d, &k_inc)),
    QVN_TEST_FAMILY(cscal, qvn::cscal_dispatch(&k_zero, g_f, g_f, &k_inc)),
    QVN_TEST_FAMILY(csscal, qvn::csscal_dispatch(&k_zero, g_f, g_f, &k_inc)),
    QVN_TEST_FAMILY(sdot, qvn::sdot_dispatch(&k_zero, g_f, &k_inc, g_f, &k_inc)),
    QVN_TEST_FAMILY(cdotc, qvn::cdotc_dispatch(g_f, &k_zero, g_f, &k_inc, g_f, &k_inc)),
    QVN_TEST_FAMILY(cdotu, qvn::cdotu_dispatch(g_f, &k_zero, g_f, &k_inc, g_f, &k_inc)),
    QVN_TEST_FAMILY(scasum, qvn::scasum_dispatch(&k_zero, g_f, &k_inc)),
    QVN_TEST_FAMILY(saxpy, qvn::saxpy_dispatch(&k_zero, g_f, g_f, &k_inc, g_f, &k_inc)),
    QVN_TEST_FAMILY(daxpy, qvn::daxpy_dispatch(&k_zero, g_d, g_d, &k_inc, g_d, &k_inc)),
    QVN_TEST_FAMILY(caxpy, qvn::caxpy_dispatch(&k_zero, g_f, g_f, &k_inc, g_f, &k_inc)),
    QVN_TEST_FAMILY(srot, qvn::srot_dispatch(&k_zero, g_f, &k_inc, g_f, &k_inc, g_f, g_f)),
    QVN_TEST_FAMILY(drot, qvn::drot_dispatch(&k_zero, g_d, &k_inc, g_d, &k_inc, g_d, g_d)),
    QVN_TEST_FAMILY(dnrm2, qvn::dnrm2_dispatch(&k_zero, g_d, &k_inc)),
    QVN_TEST_FAMILY(snrm2, qvn::snrm2_dispatch(&k_zero, g_f, &k_inc)),
    QVN_TEST_FAMILY(scnrm2, qvn::scnrm2_dispatch(&k_zero, g_f, &k_inc)),
    QVN_TEST_FAMILY(isamax, qvn::isamax_dispatch(&k_zero, g_f, &k_inc)),
    QVN_TEST_FAMILY(icamax, qvn::icamax_dispatch(&k_zero, g_f, &k_inc)),
    QVN_TEST_FAMILY(idamax, qvn::idamax_dispatch(&k_zero, g_d, &k_inc)),
};

// Debugging-override levels, the target whose member runs, and its place in
// a family's member list.
const struct {
  const char* level;
  const char* cbwr;
  qvn_test::target target;
  int member;
} k_choices[] = {
    {"7", "", qvn_test::target::avx512, 0},
    {"8", "", qvn_test::target::avx512_tkr, 1},
    {"6", "", qvn_test::target::avx2, 2},
    {"4", "", qvn_test::target::avx, 3},
    {"3", "", qvn_test::target::mc3, 4},
    {"2", "", qvn_test::target::mc, 5},
    {"0", "", qvn_test::target::def, 6},
    {"2", "AUTO", qvn_test::target::cbwr, 7},
    {"0", "AUTO", qvn_test::target::cbwr, 7},
    {"7", "AUTO", qvn_test::target::avx512, 0},  // the mode matters for def and mc only
};

class Level1Dispatch : public ::testing::TestWithParam<int> {};

TEST_P(Level1Dispatch, EveryFamilyStoresTheMemberOfTheCpuType) {
  const auto& c = k_choices[GetParam()];
  QVN_REQUIRE_TARGET(c.target);
  qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", c.level}};
  if (*c.cbwr) env.push_back({"QVN_CBWR", c.cbwr});
  std::string out = child_out(
      [&] {
        for (const family& f : k_families) {
          f.fill();
          if (f.slot() != f.members[c.member]) std::printf("%s ", f.name);
        }
        std::printf("done");
      },
      env);
  EXPECT_EQ(out, "done") << "families with another member: level " << c.level << " " << c.cbwr;
}

INSTANTIATE_TEST_SUITE_P(PerChoice, Level1Dispatch, ::testing::Range(0, 10));

TEST(Level1Dispatch, UnsupportedCpuTypeEndsTheFirstCallOfEveryFamily) {
  for (const family& f : k_families) {
    std::string out = child_out(
        [&] {
          f.fill();
          std::printf("returned");
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}}, 1);
    EXPECT_EQ(out, "Orvex QVN ERROR: CPU 1 is not supported.\n") << f.name;
  }
}

// ---- AXPY fronts --------------------------------------------------------------------------
// On CPU type 1 every dispatcher ends the process, so a front that returns
// has not reached its dispatcher.
const qvn_test::env_list k_cpu1 = {{"QVN_DEBUG_CPU_TYPE", "1"}};

// Calls the three fronts with alpha (ar) for the real ones and (ar, ai) for
// the complex one; x holds NaN and infinity, which must stay out of y.
void call_fronts(int64_t n, float ar, float ai, float* ys, double* yd, float* yc) {
  const float nan = NAN, inf = INFINITY;
  const float xs[4] = {nan, inf, nan, inf};
  const double xd[2] = {nan, inf};
  const float ac[2] = {ar, ai};
  const double ad = ar;
  const int64_t inc = 1;
  qvn::saxpy_front(&n, &ar, xs, &inc, ys, &inc);
  qvn::daxpy_front(&n, &ad, xd, &inc, yd, &inc);
  qvn::caxpy_front(&n, ac, xs, &inc, yc, &inc);
}

TEST(AxpyFronts, EmptyOrZeroUpdatesReturnBeforeTheDispatcher) {
  const struct {
    int64_t n;
    float ar, ai;
  } cases[] = {{0, 1, 1}, {-2, 1, 1}, {2, 0.0f, 0.0f}, {2, -0.0f, 0.0f}, {2, 0.0f, -0.0f}, {2, -0.0f, -0.0f}};
  for (const auto& c : cases) {
    std::string out = child_out(
        [&] {
          float ys[2] = {1, 2}, yc[4] = {3, 4, 5, 6};
          double yd[2] = {7, 8};
          call_fronts(c.n, c.ar, c.ai, ys, yd, yc);
          std::printf("%g %g %g %g %g %g %g %g", ys[0], ys[1], yd[0], yd[1], yc[0], yc[1], yc[2], yc[3]);
        },
        k_cpu1);
    EXPECT_EQ(out, "1 2 7 8 3 4 5 6") << "n " << c.n << " alpha " << c.ar << " " << c.ai;
  }
}

TEST(AxpyFronts, NonzeroOrNaNAlphaReachesTheDispatcher) {
  const float nan = NAN;
  const std::function<void()> reach[] = {
      [=] {
        const int64_t n = 1, inc = 1;
        float x = 1, y = 1;
        qvn::saxpy_front(&n, &nan, &x, &inc, &y, &inc);
      },
      [=] {
        const int64_t n = 1, inc = 1;
        const double a = nan;
        double x = 1, y = 1;
        qvn::daxpy_front(&n, &a, &x, &inc, &y, &inc);
      },
      [=] {
        const int64_t n = 1, inc = 1;
        const float a[2] = {0, nan};
        float x[2] = {1, 1}, y[2] = {1, 1};
        qvn::caxpy_front(&n, a, x, &inc, y, &inc);
      },
      [=] {
        const int64_t n = 1, inc = 1;
        const float a[2] = {0, -1};  // a zero real part alone is not a zero alpha
        float x[2] = {1, 1}, y[2] = {1, 1};
        qvn::caxpy_front(&n, a, x, &inc, y, &inc);
      },
  };
  int i = 0;
  for (const auto& fn : reach)
    EXPECT_EQ(child_out(fn, k_cpu1, 1), "Orvex QVN ERROR: CPU 1 is not supported.\n") << "case " << i++;
}

TEST(AxpyFronts, PassTheirArgumentsToTheDispatchedMember) {
  std::string out = child_out([] {
    // y walks backwards, x forwards with a stride: every argument matters.
    const int64_t n = 3, incx = 2, incy = -1;
    const float xs[6] = {1, 9, 2, 9, 3, 9}, as = 2;
    float ys[3] = {10, 20, 30};
    qvn::saxpy_front(&n, &as, xs, &incx, ys, &incy);
    const double xd[6] = {1, 9, 2, 9, 3, 9}, ad = -1;
    double yd[3] = {10, 20, 30};
    qvn::daxpy_front(&n, &ad, xd, &incx, yd, &incy);
    // (0, 1) * (1 + 2i) = -2 + i
    const float ac[2] = {0, 1}, xc[2] = {1, 2};
    float yc[2] = {5, 5};
    const int64_t one = 1;
    qvn::caxpy_front(&one, ac, xc, &one, yc, &one);
    std::printf("%g %g %g | %g %g %g | %g %g | %d%d%d", ys[0], ys[1], ys[2], yd[0], yd[1], yd[2], yc[0],
                yc[1], qvn::saxpy_slot.load() != nullptr, qvn::daxpy_slot.load() != nullptr,
                qvn::caxpy_slot.load() != nullptr);
  });
  EXPECT_EQ(out, "16 24 32 | 7 18 29 | 3 6 | 111");
}

}  // namespace

#undef QVN_TEST_MEMBERS
#undef QVN_TEST_FAMILY

}  // namespace test_dispatch_l1
