// The cache-size table: measured from leaf 4 when the reproducibility mode
// is OFF, fixed sizes under any branch.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/cpu.h"
#include "support/fake_cpu.h"

namespace test_cache_table {

namespace {

using qvn_test::env_list;
using qvn_test::fake_cpu;
using qvn_test::orvex_level;

fake_cpu with_caches(orvex_level level) {
  fake_cpu c = qvn_test::fake_orvex(level);
  qvn_test::fake_add_standard_caches(&c);
  return c;
}
fake_cpu avx2_caches() { return with_caches(orvex_level::avx2); }
fake_cpu avx_caches() { return with_caches(orvex_level::avx); }
fake_cpu ssse3_caches() { return with_caches(orvex_level::ssse3); }
fake_cpu sse2_caches() { return with_caches(orvex_level::sse2); }
fake_cpu no_caches() { return qvn_test::fake_orvex(orvex_level::avx2); }
fake_cpu amd_no_caches() { return qvn_test::fake_amd(); }
fake_cpu six_caches() {
  fake_cpu c = qvn_test::fake_orvex(orvex_level::avx2);
  for (uint32_t i = 1; i <= 6; ++i) qvn_test::fake_add_cache(&c, 3, i, 1, 1, 64, 16 * i);
  return c;
}
fake_cpu only_instruction_caches() {
  fake_cpu c = qvn_test::fake_orvex(orvex_level::avx2);
  for (int i = 0; i < 8; ++i) qvn_test::fake_add_cache(&c, 2, 1, 8, 1, 64, 64);
  return c;
}
fake_cpu leaf4_beyond_max_leaf() {
  fake_cpu c = with_caches(orvex_level::avx2);
  c.max_leaf = 3;
  return c;
}

struct cache_case {
  const char* name;
  qvn_test::cpu_maker make;
  env_list env;
  const char* table;  // the five entries, then cpu_cache_size_get of -1, 0, 1, 3, 4 and 5
};

const cache_case k_cases[] = {
    {"measured_skips_instruction_cache", avx2_caches, {},
     "3 49152 1310720 25165824 0 | -1 25165824 49152 25165824 -1 -1"},
    {"measured_none", no_caches, {}, "0 0 0 0 0 | -1 0 -1 -1 -1 -1"},
    {"measured_other_vendor_reporting_none", amd_no_caches, {}, "0 0 0 0 0 | -1 0 -1 -1 -1 -1"},
    {"measured_first_four_only", six_caches, {}, "4 1024 2048 3072 4096 | -1 4096 1024 3072 4096 -1"},
    {"measured_only_instruction_caches", only_instruction_caches, {}, "0 0 0 0 0 | -1 0 -1 -1 -1 -1"},
    {"measured_without_leaf4", leaf4_beyond_max_leaf, {}, "0 0 0 0 0 | -1 0 -1 -1 -1 -1"},
    {"branch_avx2", avx2_caches, {{"QVN_CBWR", "AVX2"}}, "3 32768 262144 4194304 0 | -1 4194304 32768 4194304 -1 -1"},
    {"branch_sse4_2_three_levels", avx2_caches, {{"QVN_CBWR", "SSE4_2"}},
     "3 32768 262144 4194304 0 | -1 4194304 32768 4194304 -1 -1"},
    {"branch_sse4_1", avx2_caches, {{"QVN_CBWR", "SSE4_1"}}, "2 32768 262144 0 0 | -1 262144 32768 -1 -1 -1"},
    {"branch_compatible", avx2_caches, {{"QVN_CBWR", "COMPATIBLE"}}, "2 32768 262144 0 0 | -1 262144 32768 -1 -1 -1"},
    {"auto_on_avx", avx_caches, {{"QVN_CBWR", "AUTO"}}, "3 32768 262144 4194304 0 | -1 4194304 32768 4194304 -1 -1"},
    {"auto_on_ssse3", ssse3_caches, {{"QVN_CBWR", "AUTO"}}, "2 32768 262144 0 0 | -1 262144 32768 -1 -1 -1"},
    {"auto_on_sse2", sse2_caches, {{"QVN_CBWR", "AUTO"}}, "2 32768 262144 0 0 | -1 262144 32768 -1 -1 -1"},
    {"auto_on_other_vendor", amd_no_caches, {{"QVN_CBWR", "AUTO"}}, "2 32768 262144 0 0 | -1 262144 32768 -1 -1 -1"},
};

class CacheTable : public ::testing::TestWithParam<cache_case> {};

TEST_P(CacheTable, EntriesAndQueries) {
  const cache_case& tc = GetParam();
  auto r = qvn_test::run_on_cpu(tc.make, [] {
    int64_t t[5] = {-9, -9, -9, -9, -9};
    const int64_t n = qvn::cpu_cache_sizes_get(t);
    std::printf("%lld %lld %lld %lld %lld |", static_cast<long long>(t[0]), static_cast<long long>(t[1]),
                static_cast<long long>(t[2]), static_cast<long long>(t[3]), static_cast<long long>(t[4]));
    for (int64_t i : {-1, 0, 1, 3, 4, 5}) std::printf(" %lld", static_cast<long long>(qvn::cpu_cache_size_get(i)));
    if (n != 5) std::printf(" returned %lld", static_cast<long long>(n));
  }, tc.env);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, tc.table);
}

INSTANTIATE_TEST_SUITE_P(Processors, CacheTable, ::testing::ValuesIn(k_cases), qvn_test::case_name());

TEST(CacheTable, FilledOnceForTheProcess) {
  fake_cpu c = avx2_caches();
  auto r = qvn_test::run_on_cpu(&c, [] {
    std::printf("%lld ", static_cast<long long>(qvn::cpu_cache_size_get(1)));
    fake_cpu other = no_caches();
    qvn_test::fake_cpu_install(other);
    std::printf("%lld", static_cast<long long>(qvn::cpu_cache_size_get(1)));
  });
  EXPECT_EQ(r.out, "49152 49152");
}

TEST(CacheTable, ThisMachineGivesAConsistentTable) {
  auto r = qvn_test::run_on_cpu(nullptr, [] {
    int64_t t[5];
    qvn::cpu_cache_sizes_get(t);
    bool ok = t[0] >= 0 && t[0] <= 4;
    for (int i = 1; i <= 4; ++i) ok = ok && ((i <= t[0]) ? t[i] > 0 : t[i] == 0);
    ok = ok && qvn::cpu_cache_size_get(0) == t[t[0]] && qvn::cpu_cache_size_get(t[0] + 1) == -1;
    std::printf("%d", ok ? 1 : 0);
  });
  EXPECT_EQ(r.out, "1");
}

}  // namespace

}  // namespace test_cache_table
