// The CPU-type code: detection per level, the instruction cap, the
// debugging override and the reproducibility branch, one process per case.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/cpu.h"
#include "support/fake_cpu.h"

namespace test_cpu_type {

namespace {

using qvn_test::env_list;
using qvn_test::fake_cpu;
using qvn_test::orvex_level;

using qvn_test::cpu_maker;

constexpr cpu_maker sse2 = qvn_test::orvex<orvex_level::sse2>;
constexpr cpu_maker ssse3 = qvn_test::orvex<orvex_level::ssse3>;
constexpr cpu_maker ssse3_sse41 = qvn_test::orvex<orvex_level::ssse3_sse41>;
constexpr cpu_maker sse42 = qvn_test::orvex<orvex_level::sse42>;
constexpr cpu_maker sse42_aes = qvn_test::orvex<orvex_level::sse42_aes>;
constexpr cpu_maker avx = qvn_test::orvex<orvex_level::avx>;
constexpr cpu_maker avx2 = qvn_test::orvex<orvex_level::avx2>;
constexpr cpu_maker avx512 = qvn_test::orvex<orvex_level::avx512>;
constexpr cpu_maker tkr = qvn_test::orvex<orvex_level::tkr>;
constexpr cpu_maker tkr_e1 = qvn_test::orvex<orvex_level::tkr_e1>;
constexpr cpu_maker amd = qvn_test::fake_amd;
fake_cpu avx2_os_without_ymm() {
  fake_cpu c = avx2();
  qvn_test::fake_without_os_ymm(&c);
  return c;
}
fake_cpu orvex_without_sse2() {
  fake_cpu c = sse2();
  qvn_test::fake_without_sse2(&c);
  return c;
}
fake_cpu amd_without_sse2() {
  fake_cpu c = amd();
  qvn_test::fake_without_sse2(&c);
  return c;
}

struct type_case {
  const char* name;
  cpu_maker make;
  env_list env;
  int exit_code;
  std::string out;  // what the child prints: the code, or the messages
};

std::string code(int c) { return std::to_string(c); }

const char k_min_req[] =
    "Orvex QVN FATAL ERROR: This system does not meet the minimum requirements for use of the Orvex(R) "
    "Quvenar.\nThe processor must support the Orvex(R) Streaming SIMD 2 Extensions (Orvex(R) SSE2) "
    "instructions.\n";

const type_case k_cases[] = {
    // Every level that detection reaches.
    {"level0_sse2", sse2, {}, 0, code(0)},
    {"level2_ssse3", ssse3, {}, 0, code(2)},
    {"level2_ssse3_sse41", ssse3_sse41, {}, 0, code(2)},
    {"level3_sse42", sse42, {}, 0, code(3)},
    {"level3_sse42_aes", sse42_aes, {}, 0, code(3)},
    {"level4_avx", avx, {}, 0, code(4)},
    {"level5_avx2", avx2, {}, 0, code(5)},
    {"level6_manycore_gives_avx2_code", tkr, {}, 0, code(5)},
    {"level7_avx512", avx512, {}, 0, code(7)},
    {"level8_manycore_e1", tkr_e1, {}, 0, code(6)},
    {"os_without_ymm_stops_at_sse42", avx2_os_without_ymm, {}, 0, code(3)},
    {"other_vendor_is_def", amd, {}, 0, code(0)},
    {"other_vendor_without_sse2_is_def", amd_without_sse2, {}, 0, code(0)},
    {"this_machine", nullptr, {}, 0, code(0)},
    {"orvex_without_sse2_fails", orvex_without_sse2, {}, 1, k_min_req},
    // The instruction cap.
    {"cap_avx_on_avx2", avx2, {{"QVN_ENABLE_INSTRUCTIONS", "AVX"}}, 0, code(4)},
    {"cap_lower_case_ignored", avx2, {{"QVN_ENABLE_INSTRUCTIONS", "avx"}}, 0, code(5)},
    {"cap_trailing_blank_ignored", avx2, {{"QVN_ENABLE_INSTRUCTIONS", "AVX "}}, 0, code(5)},
    {"cap_sse42_on_avx2", avx2, {{"QVN_ENABLE_INSTRUCTIONS", "SSE4_2"}}, 0, code(3)},
    {"cap_avx2_on_avx512", avx512, {{"QVN_ENABLE_INSTRUCTIONS", "AVX2"}}, 0, code(5)},
    {"cap_avx512_on_avx512", avx512, {{"QVN_ENABLE_INSTRUCTIONS", "AVX512"}}, 0, code(7)},
    {"cap_tkr_on_avx512_unreachable", avx512, {{"QVN_ENABLE_INSTRUCTIONS", "AVX512_TKR"}}, 0, code(7)},
    {"cap_avx512_on_manycore_unreachable", tkr, {{"QVN_ENABLE_INSTRUCTIONS", "AVX512"}}, 0, code(5)},
    {"cap_tkr_on_e1_gives_level6", tkr_e1, {{"QVN_ENABLE_INSTRUCTIONS", "AVX512_TKR"}}, 0, code(5)},
    {"cap_tkr_e1_on_e1", tkr_e1, {{"QVN_ENABLE_INSTRUCTIONS", "AVX512_TKR_E1"}}, 0, code(6)},
    {"cap_above_processor_ignored", sse42, {{"QVN_ENABLE_INSTRUCTIONS", "AVX"}}, 0, code(3)},
    {"cap_ignored_on_other_vendor", amd, {{"QVN_ENABLE_INSTRUCTIONS", "AVX"}}, 0, code(0)},
    // The debugging override wins over detection, cap and branch.
    {"override_level0", avx512, {{"QVN_DEBUG_CPU_TYPE", "0"}}, 0, code(0)},
    {"override_level2", sse2, {{"QVN_DEBUG_CPU_TYPE", "2"}}, 0, code(2)},
    {"override_level5", sse2, {{"QVN_DEBUG_CPU_TYPE", "5"}}, 0, code(5)},
    {"override_hex", sse2, {{"QVN_DEBUG_CPU_TYPE", "0x7"}}, 0, code(7)},
    {"override_on_other_vendor", amd, {{"QVN_DEBUG_CPU_TYPE", "7"}}, 0, code(7)},
    {"override_level6", sse2, {{"QVN_DEBUG_CPU_TYPE", "6"}}, 0, code(5)},
    {"override_level8", sse2, {{"QVN_DEBUG_CPU_TYPE", "8"}}, 0, code(6)},
    {"override_octal", sse2, {{"QVN_DEBUG_CPU_TYPE", "010"}}, 0, code(6)},
    {"override_blanks_and_tail", sse2, {{"QVN_DEBUG_CPU_TYPE", "  3xyz"}}, 0, code(3)},
    {"override_alias_level1", avx2, {{"QVN_DEBUG_CPU_TYPE", "1"}}, 0, code(1)},
    {"override_unparsable_is_absent", avx2, {{"QVN_DEBUG_CPU_TYPE", "abc"}}, 0, code(5)},
    {"override_30_chars_is_absent", avx2, {{"QVN_DEBUG_CPU_TYPE", "7" + std::string(29, ' ')}}, 0, code(5)},
    {"override_29_chars_is_read", avx2, {{"QVN_DEBUG_CPU_TYPE", "7" + std::string(28, ' ')}}, 0, code(7)},
    {"override_on_this_machine", nullptr, {{"QVN_DEBUG_CPU_TYPE", "4"}}, 0, code(4)},
    {"override_beats_cap", avx2, {{"QVN_DEBUG_CPU_TYPE", "0x7"}, {"QVN_ENABLE_INSTRUCTIONS", "AVX"}}, 0, code(7)},
    {"override_beats_branch", avx2, {{"QVN_DEBUG_CPU_TYPE", "3"}, {"QVN_CBWR", "AVX2"}}, 0, code(3)},
    {"override_9_unsupported", sse2, {{"QVN_DEBUG_CPU_TYPE", "9"}}, 1,
     "Orvex QVN ERROR: CPU 9 is not supported.\n"},
    {"override_negative_unsupported", sse2, {{"QVN_DEBUG_CPU_TYPE", "-1"}}, 1,
     "Orvex QVN ERROR: CPU -1 is not supported.\n"},
    // The reproducibility branch replaces detection.
    {"branch_avx2_capped_to_avx_is_auto", avx2, {{"QVN_CBWR", "AVX2"}, {"QVN_ENABLE_INSTRUCTIONS", "AVX"}}, 0,
     code(4)},
    {"branch_avx_under_cap_avx2", avx2, {{"QVN_CBWR", "AVX"}, {"QVN_ENABLE_INSTRUCTIONS", "AVX2"}}, 0, code(4)},
    {"branch_avx2_on_avx512_capped", avx512, {{"QVN_CBWR", "AVX2"}, {"QVN_ENABLE_INSTRUCTIONS", "AVX512"}}, 0,
     code(5)},
    {"branch_sse4_1", avx2, {{"QVN_CBWR", "SSE4_1"}}, 0, code(2)},
    {"branch_ssse3", avx2, {{"QVN_CBWR", "SSSE3"}}, 0, code(2)},
    {"branch_sse2", avx512, {{"QVN_CBWR", "SSE2"}}, 0, code(0)},
    {"branch_compatible", avx512, {{"QVN_CBWR", "COMPATIBLE"}}, 0, code(0)},
    {"branch_compatible_other_vendor", amd, {{"QVN_CBWR", "COMPATIBLE"}}, 0, code(0)},
    {"branch_sse4_2", avx2, {{"QVN_CBWR", "SSE4_2"}}, 0, code(3)},
    {"branch_tkr_runs_avx2_code", tkr_e1, {{"QVN_CBWR", "AVX512_TKR"}}, 0, code(5)},
    {"branch_tkr_e1", tkr_e1, {{"QVN_CBWR", "AVX512_TKR_E1"}}, 0, code(6)},
    {"branch_auto_detects", avx512, {{"QVN_CBWR", "AUTO"}}, 0, code(7)},
};

class CpuType : public ::testing::TestWithParam<type_case> {};

TEST_P(CpuType, CodeForProcessorAndSettings) {
  const type_case& tc = GetParam();
  auto r = qvn_test::run_on_cpu(tc.make, [] { std::printf("%d", qvn::cpu_type_get()); }, tc.env);
  EXPECT_EQ(r.exit_code, tc.exit_code);
  EXPECT_EQ(r.out, tc.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuType, ::testing::ValuesIn(k_cases), qvn_test::case_name());

TEST(CpuType, ComputedOnceAndCachedLevelQueryDoesNotCompute) {
  fake_cpu c = avx2();
  auto r = qvn_test::run_on_cpu(&c, [] {
    std::printf("%d ", qvn::cpu_isa_level_get(0));  // nothing computed yet
    std::printf("%d ", qvn::cpu_isa_level_get(1));  // computes the level afresh
    std::printf("%d ", qvn::cpu_isa_level_get(0));  // still not the code
    std::printf("%d ", qvn::cpu_type_get());
    std::printf("%d", qvn::cpu_isa_level_get(0));
  });
  EXPECT_EQ(r.out, "-1 5 -1 5 5");
}

TEST(CpuType, LevelQueryReportsLevelsNotCodes) {
  // A many-core processor with E1 is level 8 but code 6; the override's
  // value is returned as given.
  fake_cpu e1 = tkr_e1();
  auto r = qvn_test::run_on_cpu(&e1, [] { std::printf("%d %d", qvn::cpu_isa_level_get(1), qvn::cpu_type_get()); });
  EXPECT_EQ(r.out, "8 6");
  fake_cpu s = sse2();
  r = qvn_test::run_on_cpu(&s, [] { std::printf("%d", qvn::cpu_isa_level_get(1)); },
                           {{"QVN_DEBUG_CPU_TYPE", "12"}});
  EXPECT_EQ(r.out, "12");
}

struct allowed_case {
  const char* name;
  cpu_maker make;
  const char* cap;
  const char* flags;  // sse42 avx avx2 avx512 avx512_tkr
};

const allowed_case k_allowed[] = {
    {"no_cap", avx2, "", "1 1 1 1 1"},
    {"sse4_2", avx2, "SSE4_2", "1 0 0 0 0"},
    {"avx", avx2, "AVX", "1 1 0 0 0"},
    {"avx2", avx2, "AVX2", "1 1 1 0 0"},
    {"avx512_tkr", tkr, "AVX512_TKR", "1 1 1 0 1"},
    {"avx512", avx512, "AVX512", "1 1 1 1 0"},
    {"avx512_tkr_e1", tkr_e1, "AVX512_TKR_E1", "1 1 1 0 1"},
    {"unreachable_cap_is_no_cap", sse42, "AVX2", "1 1 1 1 1"},
    {"other_vendor_is_never_capped", amd, "AVX", "1 1 1 1 1"},
};

class AllowedFlags : public ::testing::TestWithParam<allowed_case> {};

TEST_P(AllowedFlags, CapSetsTheFlagsOfItsRow) {
  const allowed_case& tc = GetParam();
  auto r = qvn_test::run_on_cpu(tc.make, [] {
    std::printf("%d %d %d %d %d", qvn::cpu_sse42_allowed(), qvn::cpu_avx_allowed(), qvn::cpu_avx2_allowed(),
                qvn::cpu_avx512_allowed(), qvn::cpu_avx512_tkr_allowed());
  }, {{"QVN_ENABLE_INSTRUCTIONS", tc.cap}});
  EXPECT_EQ(r.out, tc.flags);
}

INSTANTIATE_TEST_SUITE_P(Caps, AllowedFlags, ::testing::ValuesIn(k_allowed), qvn_test::case_name());

TEST(AllowedFlags, ApplyReportsWhetherFlagsChanged) {
  fake_cpu c = avx2();
  auto r = qvn_test::run_on_cpu(&c, [] {
    std::printf("%d %d %d %d", qvn::cpu_enable_instructions_apply(-1), qvn::cpu_enable_instructions_apply(6),
                qvn::cpu_enable_instructions_apply(4), qvn::cpu_enable_instructions_apply(1));
    std::printf(" %d", qvn::cpu_avx2_allowed());  // already applied: the environment is not read again
  }, {{"QVN_ENABLE_INSTRUCTIONS", "AVX2"}});
  EXPECT_EQ(r.out, "0 0 0 1 0");
}

TEST(CpuType, LevelToCodeMapping) {
  const int expected[] = {0, 1, 2, 3, 4, 5, 5, 7, 6};
  for (int level = 0; level < 9; ++level) EXPECT_EQ(qvn::cpu_level_code(level), expected[level]) << level;
  EXPECT_EQ(qvn::cpu_level_code(-1), -1);
  EXPECT_EQ(qvn::cpu_level_code(9), -1);
}

}  // namespace

}  // namespace test_cpu_type
