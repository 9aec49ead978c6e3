// The dispatcher machinery, shown on test-only families: selection per
// CPU-type code and reproducibility mode, the def stand-in for unbuilt
// variants, families without a reproducible variant, the unsupported code,
// the slot's single write, and the forwarders.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "runtime/cpu.h"
#include "runtime/dispatch.h"
#include "support/fake_cpu.h"

// ---- test-only families ---------------------------------------------------------
// Each variant returns an identifier of its target plus the argument, so a
// call shows both which variant ran and that the argument came through.
enum : int64_t { id_avx512 = 700, id_avx512_tkr = 600, id_avx2 = 500, id_avx = 400, id_mc3 = 300, id_mc = 200,
                 id_def = 0, id_cbwr = 900 };

#define TEST_VARIANT(family, t) \
  namespace qvn {               \
  namespace t {                 \
  int64_t family##_##t(const int64_t* n) { return id_##t + *n; } \
  }                             \
  }

// probe: every variant built.
TEST_VARIANT(probe, avx512)
TEST_VARIANT(probe, avx512_tkr)
TEST_VARIANT(probe, avx2)
TEST_VARIANT(probe, avx)
TEST_VARIANT(probe, mc3)
TEST_VARIANT(probe, mc)
TEST_VARIANT(probe, def)
TEST_VARIANT(probe, cbwr)
#define QVN_DISPATCH_BUILT_probe (1, 1, 1, 1, 1, 1, 1)

// partial: only avx2 and mc3 (and def) exist; the others are not even
// declared, and the reproducible variant is not built yet.
TEST_VARIANT(partial, avx2)
TEST_VARIANT(partial, mc3)
TEST_VARIANT(partial, def)
#define QVN_DISPATCH_BUILT_partial (0, 0, 1, 0, 1, 0, 0)

// plain: no reproducible variant in its design.
TEST_VARIANT(plain, avx512)
TEST_VARIANT(plain, avx512_tkr)
TEST_VARIANT(plain, avx2)
TEST_VARIANT(plain, avx)
TEST_VARIANT(plain, mc3)
TEST_VARIANT(plain, mc)
TEST_VARIANT(plain, def)
#define QVN_DISPATCH_BUILT_plain (1, 1, 1, 1, 1, 1, N)

// fill: a routine without result, with a forwarder that skips n <= 0.
#define TEST_FILL_VARIANT(t) \
  namespace qvn {            \
  namespace t {              \
  void fill_##t(const int64_t* n, int64_t* out) { *out = id_##t + *n; } \
  }                          \
  }
TEST_FILL_VARIANT(avx512)
TEST_FILL_VARIANT(avx512_tkr)
TEST_FILL_VARIANT(avx2)
TEST_FILL_VARIANT(avx)
TEST_FILL_VARIANT(mc3)
TEST_FILL_VARIANT(mc)
TEST_FILL_VARIANT(def)
TEST_FILL_VARIANT(cbwr)
#define QVN_DISPATCH_BUILT_fill (1, 1, 1, 1, 1, 1, 1)

namespace qvn {
QVN_DISPATCHER(probe, int64_t, (const int64_t* n), (n))
QVN_DISPATCHER(partial, int64_t, (const int64_t* n), (n))
QVN_DISPATCHER(plain, int64_t, (const int64_t* n), (n))
QVN_DISPATCHER(fill, void, (const int64_t* n, int64_t* out), (n, out))
QVN_DISPATCH_FORWARDER(fill, *n > 0, (const int64_t* n, int64_t* out), (n, out))
}  // namespace qvn

namespace test_dispatch {

namespace {

using qvn_test::env_list;
using qvn_test::fake_cpu;
using qvn_test::orvex_level;

// ---- the selection rule ------------------------------------------------------------
std::atomic<int> g_mode_reads{0};
int32_t g_mode = 1;
int32_t counting_mode(int32_t selector) {
  EXPECT_EQ(selector, 1);
  ++g_mode_reads;
  return g_mode;
}

struct select_case {
  int32_t code;
  bool has_cbwr;
  int32_t mode;
  int32_t target;
  int mode_reads;
};

const select_case k_select[] = {
    {7, true, 2, qvn::dt_avx512, 0},   {6, true, 2, qvn::dt_avx512_tkr, 0}, {5, true, 2, qvn::dt_avx2, 0},
    {4, true, 2, qvn::dt_avx, 0},      {3, true, 2, qvn::dt_mc3, 0},
    {2, true, 1, qvn::dt_mc, 1},       {2, true, 2, qvn::dt_cbwr, 1},       {2, true, 7, qvn::dt_cbwr, 1},
    {0, true, 1, qvn::dt_def, 1},      {0, true, 2, qvn::dt_cbwr, 1},       {0, true, 3, qvn::dt_cbwr, 1},
    {2, false, 2, qvn::dt_mc, 0},      {0, false, 2, qvn::dt_def, 0},       {0, false, 1, qvn::dt_def, 0},
    {1, true, 1, -1, 0},               {1, false, 1, -1, 0},                {8, true, 1, -1, 0},
    {-1, true, 1, -1, 0},
};

TEST(DispatchSelect, TargetPerCodeAndModeReadOnlyWhenItMatters) {
  for (const select_case& c : k_select) {
    g_mode_reads = 0;
    g_mode = c.mode;
    EXPECT_EQ(qvn::dispatch_target_select(c.code, c.has_cbwr, counting_mode), c.target)
        << "code " << c.code << " cbwr " << c.has_cbwr << " mode " << c.mode;
    EXPECT_EQ(g_mode_reads.load(), c.mode_reads) << "code " << c.code << " cbwr " << c.has_cbwr;
  }
}

TEST(DispatchTable, UnbuiltTargetsTakeTheDefVariant) {
  const qvn::partial_slot_fn expected[qvn::dt_count] = {
      &qvn::def::partial_def, &qvn::def::partial_def, &qvn::avx2::partial_avx2, &qvn::def::partial_def,
      &qvn::mc3::partial_mc3, &qvn::def::partial_def, &qvn::def::partial_def,   &qvn::def::partial_def};
  for (int t = 0; t < qvn::dt_count; ++t) EXPECT_EQ(qvn::partial_variants[t], expected[t]) << t;
  EXPECT_EQ(qvn::plain_variants[qvn::dt_cbwr], nullptr);
  EXPECT_EQ(qvn::probe_variants[qvn::dt_cbwr], &qvn::cbwr::probe_cbwr);
  EXPECT_EQ(qvn::probe_variants[qvn::dt_avx512_tkr], &qvn::avx512_tkr::probe_avx512_tkr);
}

// ---- whole dispatchers, one process per scenario ---------------------------------------
struct dispatch_case {
  const char* name;
  qvn_test::cpu_maker make;
  env_list env;
  const char* out;  // probe partial plain fill, each called with n = 1
};

constexpr qvn_test::cpu_maker sse2 = qvn_test::orvex<orvex_level::sse2>;
constexpr qvn_test::cpu_maker ssse3_sse41 = qvn_test::orvex<orvex_level::ssse3_sse41>;
constexpr qvn_test::cpu_maker avx2 = qvn_test::orvex<orvex_level::avx2>;
constexpr qvn_test::cpu_maker avx512 = qvn_test::orvex<orvex_level::avx512>;

const dispatch_case k_dispatch[] = {
    {"code0_off", sse2, {}, "1 1 1 1"},
    {"code0_auto_takes_cbwr", sse2, {{"QVN_CBWR", "AUTO"}}, "901 1 1 901"},
    {"code0_compatible_takes_cbwr", avx2, {{"QVN_CBWR", "COMPATIBLE"}}, "901 1 1 901"},
    {"code2_off", sse2, {{"QVN_DEBUG_CPU_TYPE", "2"}}, "201 1 201 201"},
    {"code2_sse4_1_branch_takes_cbwr", ssse3_sse41, {{"QVN_CBWR", "SSE4_1"}}, "901 1 201 901"},
    {"code3", sse2, {{"QVN_DEBUG_CPU_TYPE", "3"}}, "301 301 301 301"},
    {"code4", sse2, {{"QVN_DEBUG_CPU_TYPE", "4"}}, "401 1 401 401"},
    {"code5", sse2, {{"QVN_DEBUG_CPU_TYPE", "5"}}, "501 501 501 501"},
    {"code5_auto_detected", avx2, {{"QVN_CBWR", "AUTO"}}, "501 501 501 501"},
    {"code6", sse2, {{"QVN_DEBUG_CPU_TYPE", "8"}}, "601 1 601 601"},
    {"code7", sse2, {{"QVN_DEBUG_CPU_TYPE", "7"}}, "701 1 701 701"},
    {"code7_detected", avx512, {}, "701 1 701 701"},
    {"this_machine", nullptr, {}, "1 1 1 1"},
};

class Dispatch : public ::testing::TestWithParam<dispatch_case> {};

TEST_P(Dispatch, EachDispatcherTakesTheVariantOfTheProcess) {
  const dispatch_case& tc = GetParam();
  auto r = qvn_test::run_on_cpu(tc.make, [] {
    const int64_t n = 1;
    int64_t filled = -1;
    qvn::fill_dispatch(&n, &filled);
    std::printf("%lld %lld %lld %lld", static_cast<long long>(qvn::probe_dispatch(&n)),
                static_cast<long long>(qvn::partial_dispatch(&n)), static_cast<long long>(qvn::plain_dispatch(&n)),
                static_cast<long long>(filled));
  }, tc.env);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, tc.out);
}

INSTANTIATE_TEST_SUITE_P(Processes, Dispatch, ::testing::ValuesIn(k_dispatch), qvn_test::case_name());

TEST(Dispatch, CodeOneEndsTheProcessAtTheFirstDispatchedCall) {
  fake_cpu c = avx2();
  for (int family = 0; family < 2; ++family) {
    auto r = qvn_test::run_on_cpu(&c, [family] {
      std::printf("code %d\n", qvn::cpu_type_get());  // computed without error
      const int64_t n = 1;
      if (family == 0) qvn::probe_dispatch(&n);
      else qvn::plain_dispatch(&n);
      std::printf("still running\n");
    }, {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "code 1\nOrvex QVN ERROR: CPU 1 is not supported.\n");
  }
}

int64_t sentinel(const int64_t* n) { return -*n; }

TEST(Dispatch, SlotIsFilledOnceAndThenUsedAsIs) {
  fake_cpu c = avx2();
  auto r = qvn_test::run_on_cpu(&c, [] {
    const int64_t n = 5;
    std::printf("%d ", qvn::probe_slot.load() == nullptr);
    std::printf("%lld ", static_cast<long long>(qvn::probe_dispatch(&n)));
    std::printf("%d ", qvn::probe_slot.load() == &qvn::avx2::probe_avx2);
    // Later calls jump through the slot without selecting again.
    qvn::probe_slot.store(&sentinel);
    std::printf("%lld", static_cast<long long>(qvn::probe_dispatch(&n)));
  });
  EXPECT_EQ(r.out, "1 505 1 -5");
}

TEST(Dispatch, RacingFirstCallsAllStoreTheSameVariant) {
  fake_cpu c = avx512();
  auto r = qvn_test::run_on_cpu(&c, [] {
    std::atomic<int> go{0};
    std::vector<int64_t> results(8, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([&, i] {
        while (!go.load()) {
        }
        const int64_t n = i;
        results[i] = qvn::probe_dispatch(&n);
      });
    go = 1;
    for (auto& t : threads) t.join();
    int ok = qvn::probe_slot.load() == &qvn::avx512::probe_avx512;
    for (int i = 0; i < 8; ++i) ok &= results[i] == id_avx512 + i;
    std::printf("%d", ok);
  });
  EXPECT_EQ(r.out, "1");
}

TEST(DispatchForwarder, SkipsTheDispatcherForNonPositiveCounts) {
  fake_cpu c = avx2();
  auto r = qvn_test::run_on_cpu(&c, [] {
    int64_t out = -7;
    for (int64_t n : {int64_t{0}, int64_t{-3}}) qvn::fill_call(&n, &out);
    std::printf("%lld %d ", static_cast<long long>(out), qvn::fill_slot.load() == nullptr);
    const int64_t n = 2;
    qvn::fill_call(&n, &out);
    std::printf("%lld %d", static_cast<long long>(out), qvn::fill_slot.load() == &qvn::avx2::fill_avx2);
  });
  EXPECT_EQ(r.out, "-7 1 502 1");
}

}  // namespace

#undef TEST_VARIANT
#undef QVN_DISPATCH_BUILT_probe
#undef QVN_DISPATCH_BUILT_partial
#undef QVN_DISPATCH_BUILT_plain
#undef TEST_FILL_VARIANT
#undef QVN_DISPATCH_BUILT_fill

}  // namespace test_dispatch
