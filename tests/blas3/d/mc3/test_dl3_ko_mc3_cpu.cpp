// The mc3 kernel object on presented processors: which row the fill takes
// and the M block the cache table gives. Every case runs in a fresh child
// process, and nothing in this program queries the processor itself, so the
// once-per-process choices are made for the fake processor.
#include <gtest/gtest.h>

#include <cstdio>

#include "blas3/d/mc3/kobj_mc3.h"
#include "support/fake_cpu.h"

namespace test_dl3_ko_mc3_cpu {

namespace {

using namespace qvn::mc3;
using qvn::l3_kobj;
using qvn_test::orvex_level;

struct row_case {
  const char* name;
  qvn_test::cpu_maker make;
  const char* cbwr;
  const char* expect;  // "row kernel-is-alt blocks-untouched"
};
const row_case k_rows[] = {
    {"aes_mode_off", qvn_test::orvex<orvex_level::sse42_aes>, "", "1 1 0 0"},
    {"aes_mode_auto", qvn_test::orvex<orvex_level::sse42_aes>, "AUTO", "0 0 0 0"},
    {"aes_sse4_2_branch", qvn_test::orvex<orvex_level::sse42_aes>, "SSE4_2", "0 0 0 0"},
    {"no_aes", qvn_test::orvex<orvex_level::sse42>, "", "0 0 0 0"},
    {"other_vendor", qvn_test::fake_amd, "", "0 0 0 0"},
};
class KobjMc3RowChoice : public testing::TestWithParam<row_case> {};
TEST_P(KobjMc3RowChoice, FillTakesTheRowOfTheProcessor) {
  auto r = qvn_test::run_on_cpu(GetParam().make, [] {
    l3_kobj<double> o{};
    qvn::l3_kobj_clear(&o);
    o.mb = 0;
    dl3_kobj_init_mc3(&o);
    std::printf("%d %d %lld %d", o.row_index, o.kernel == &dl3_ko_kernel_alt_mc3 ? 1 : 0,
                static_cast<long long>(o.mb + o.nb + o.kb), o.strategy);
  }, {{"QVN_CBWR", GetParam().cbwr}});
  EXPECT_EQ(r.out, GetParam().expect);
}
INSTANTIATE_TEST_SUITE_P(Processors, KobjMc3RowChoice, testing::ValuesIn(k_rows), qvn_test::case_name());

// A processor with the given last cache level (sizes in sets of 64-byte
// lines, 16 ways) or none at all.
qvn_test::fake_cpu with_caches(int levels, uint32_t l3_sets) {
  qvn_test::fake_cpu c = qvn_test::fake_orvex(orvex_level::sse42);
  if (levels >= 1) qvn_test::fake_add_cache(&c, 1, 1, 8, 1, 64, 64);
  if (levels >= 2) qvn_test::fake_add_cache(&c, 3, 2, 8, 1, 64, 512);
  if (levels >= 3) qvn_test::fake_add_cache(&c, 3, 3, 16, 1, 64, l3_sets);
  return c;
}
qvn_test::fake_cpu no_caches() { return with_caches(0, 0); }
qvn_test::fake_cpu two_levels() { return with_caches(2, 0); }
qvn_test::fake_cpu l3_4mib() { return with_caches(3, 4096); }
qvn_test::fake_cpu l3_above_4mib() { return with_caches(3, 4097); }
qvn_test::fake_cpu amd() { return qvn_test::fake_amd(); }

struct mb_case {
  const char* name;
  qvn_test::cpu_maker make;
  const char* cbwr;
  const char* expect;  // "mb nb kb"
};
const mb_case k_mb[] = {
    {"no_cache_sizes", no_caches, "", "640 8 128"},
    {"other_vendor_reports_none", amd, "", "640 8 128"},
    {"two_levels", two_levels, "", "384 8 128"},
    {"third_level_4mib", l3_4mib, "", "384 8 128"},
    {"third_level_above_4mib", l3_above_4mib, "", "640 8 128"},
    {"reproducible_branch_fixes_the_table", l3_above_4mib, "SSE4_2", "384 8 128"},
    {"reproducible_branch_without_caches", no_caches, "SSE4_2", "384 8 128"},
};
class KobjMc3CacheBlock : public testing::TestWithParam<mb_case> {};
TEST_P(KobjMc3CacheBlock, MBlockFromTheLastLevel) {
  auto r = qvn_test::run_on_cpu(GetParam().make, [] {
    l3_kobj<double> o{};
    qvn::l3_kobj_clear(&o);
    dl3_kobj_init_mc3(&o);
    const int64_t m = 1, n = 1, k = 1;
    o.blocking(&m, &n, &k, &o);
    std::printf("%lld %lld %lld", static_cast<long long>(o.mb), static_cast<long long>(o.nb),
                static_cast<long long>(o.kb));
  }, {{"QVN_CBWR", GetParam().cbwr}});
  EXPECT_EQ(r.out, GetParam().expect);
}
INSTANTIATE_TEST_SUITE_P(Caches, KobjMc3CacheBlock, testing::ValuesIn(k_mb), qvn_test::case_name());

// An object whose units were never loaded still gets positive blocks that
// are multiples of the mc3 units.
TEST(KobjMc3Blocking, NeverAZeroBlock) {
  auto r = qvn_test::run_on_cpu(no_caches, [] {
    l3_kobj<double> o{};
    const int64_t m = 0, n = 0, k = 0;
    dl3_ko_blocking_mc3(&m, &n, &k, &o);
    std::printf("%lld %lld %lld", static_cast<long long>(o.mb), static_cast<long long>(o.nb),
                static_cast<long long>(o.kb));
  });
  EXPECT_EQ(r.out, "640 8 128");
}

}  // namespace

}  // namespace test_dl3_ko_mc3_cpu
