// The reproducibility mode: parsing QVN_CBWR against the processor, and the
// predicates that combine the processor with the branch.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/cpu.h"
#include "support/fake_cpu.h"

namespace test_cpu_cbwr {

namespace {

using qvn_test::env_list;
using qvn_test::fake_cpu;
using qvn_test::orvex_level;
using maker = qvn_test::cpu_maker;
using qvn_test::orvex;
constexpr maker sse2 = orvex<orvex_level::sse2>;
constexpr maker ssse3 = orvex<orvex_level::ssse3>;
constexpr maker ssse3_sse41 = orvex<orvex_level::ssse3_sse41>;
constexpr maker sse42 = orvex<orvex_level::sse42>;
constexpr maker sse42_aes = orvex<orvex_level::sse42_aes>;
constexpr maker avx = orvex<orvex_level::avx>;
constexpr maker avx2 = orvex<orvex_level::avx2>;
constexpr maker avx512 = orvex<orvex_level::avx512>;
constexpr maker tkr = orvex<orvex_level::tkr>;
constexpr maker tkr_e1 = orvex<orvex_level::tkr_e1>;
constexpr maker amd = qvn_test::fake_amd;

struct parse_case {
  const char* name;
  maker make;
  env_list env;
  int mode;
};

const parse_case k_parse[] = {
    {"unset_is_off", avx, {}, 1},
    {"empty_is_off", avx, {{"QVN_CBWR", ""}}, 1},
    {"avx", avx, {{"QVN_CBWR", "AVX"}}, 9},
    {"prefixed_avx", avx, {{"QVN_CBWR", "BRANCH=AVX"}}, 9},
    {"prefix_alone", avx, {{"QVN_CBWR", "BRANCH="}}, 2},
    {"lower_case", avx, {{"QVN_CBWR", "auto"}}, 2},
    {"mixed_case", avx, {{"QVN_CBWR", "Avx"}}, 2},
    {"trailing_blank", avx, {{"QVN_CBWR", "AVX "}}, 2},
    {"with_option", avx, {{"QVN_CBWR", "AVX,STRICT"}}, 2},
    {"lower_case_prefix", avx, {{"QVN_CBWR", "branch=AVX"}}, 2},
    {"auto", avx, {{"QVN_CBWR", "AUTO"}}, 2},
    {"unknown_word", avx, {{"QVN_CBWR", "FASTEST"}}, 2},
    {"sse3_is_sse2", avx, {{"QVN_CBWR", "SSE3"}}, 4},
    {"sse2", avx, {{"QVN_CBWR", "SSE2"}}, 4},
    {"compatible", avx, {{"QVN_CBWR", "COMPATIBLE"}}, 3},
    {"ssse3", ssse3, {{"QVN_CBWR", "SSSE3"}}, 6},
    {"sse4_1_with_sse41", ssse3_sse41, {{"QVN_CBWR", "SSE4_1"}}, 7},
    {"sse4_1_without_sse41", ssse3, {{"QVN_CBWR", "SSE4_1"}}, 2},
    {"sse4_2", sse42, {{"QVN_CBWR", "SSE4_2"}}, 8},
    {"avx_above_sse42", sse42, {{"QVN_CBWR", "AVX"}}, 2},
    {"avx512_on_avx2", avx2, {{"QVN_CBWR", "AVX512"}}, 2},
    {"avx2_on_avx512", avx512, {{"QVN_CBWR", "AVX2"}}, 10},
    {"avx512_on_avx512", avx512, {{"QVN_CBWR", "AVX512"}}, 12},
    {"manycore_branch_on_avx512", avx512, {{"QVN_CBWR", "AVX512_TKR"}}, 2},
    {"avx512_branch_on_manycore", tkr, {{"QVN_CBWR", "AVX512"}}, 2},
    {"avx512_branch_on_manycore_e1", tkr_e1, {{"QVN_CBWR", "AVX512"}}, 2},
    {"manycore_branch_on_e1", tkr_e1, {{"QVN_CBWR", "AVX512_TKR"}}, 11},
    {"manycore_branch_on_manycore", tkr, {{"QVN_CBWR", "AVX512_TKR"}}, 11},
    {"e1_branch_on_e1", tkr_e1, {{"QVN_CBWR", "BRANCH=AVX512_TKR_E1"}}, 13},
    {"e1_branch_without_e1", tkr, {{"QVN_CBWR", "AVX512_TKR_E1"}}, 2},
    {"other_vendor_compatible", amd, {{"QVN_CBWR", "COMPATIBLE"}}, 3},
    // Another vendor keeps COMPATIBLE only: every branch name is AUTO, as is
    // a word that names no branch (silently: the output holds the codes alone).
    {"other_vendor_prefixed_compatible", amd, {{"QVN_CBWR", "BRANCH=COMPATIBLE"}}, 3},
    {"other_vendor_sse2", amd, {{"QVN_CBWR", "SSE2"}}, 2},
    {"other_vendor_avx2", amd, {{"QVN_CBWR", "AVX2"}}, 2},
    {"other_vendor_avx512", amd, {{"QVN_CBWR", "BRANCH=AVX512"}}, 2},
    {"other_vendor_auto", amd, {{"QVN_CBWR", "AUTO"}}, 2},
    {"other_vendor_unknown_word", amd, {{"QVN_CBWR", "FASTEST"}}, 2},
    {"this_machine_compatible", nullptr, {{"QVN_CBWR", "COMPATIBLE"}}, 3},
    {"this_machine_avx2", nullptr, {{"QVN_CBWR", "AVX2"}}, 2},
    {"cap_lowers_level_first", avx2, {{"QVN_CBWR", "AVX2"}, {"QVN_ENABLE_INSTRUCTIONS", "AVX"}}, 2},
    {"override_sets_level", sse2, {{"QVN_CBWR", "AVX2"}, {"QVN_DEBUG_CPU_TYPE", "5"}}, 10},
    {"invalid_override_refuses_every_branch", avx2, {{"QVN_CBWR", "SSE2"}, {"QVN_DEBUG_CPU_TYPE", "9"}}, 2},
    {"127_characters_read", avx, {{"QVN_CBWR", std::string(127, 'A')}}, 2},
    {"128_characters_is_off", avx, {{"QVN_CBWR", std::string(128, 'A')}}, 1},
};

class CbwrParse : public ::testing::TestWithParam<parse_case> {};

TEST_P(CbwrParse, BranchCode) {
  const parse_case& tc = GetParam();
  auto r = qvn_test::run_on_cpu(tc.make, [] {
    std::printf("%d %d", qvn::cbwr_mode_get(1), qvn::cbwr_mode_get_cpu(1));
  }, tc.env);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::to_string(tc.mode) + " " + std::to_string(tc.mode));
}

INSTANTIATE_TEST_SUITE_P(Values, CbwrParse, ::testing::ValuesIn(k_parse), qvn_test::case_name());

TEST(CbwrParse, ReadOnceForTheProcess) {
  fake_cpu c = avx();
  auto r = qvn_test::run_on_cpu(&c, [] {
    std::printf("%d ", qvn::cbwr_mode_get(1));
    setenv("QVN_CBWR", "SSE2", 1);
    std::printf("%d", qvn::cbwr_mode_get(1));
  }, {{"QVN_CBWR", "AVX"}});
  EXPECT_EQ(r.out, "9 9");
  // OFF is a value too: a variable set later is not read.
  r = qvn_test::run_on_cpu(&c, [] {
    std::printf("%d ", qvn::cbwr_mode_get_cpu(1));
    setenv("QVN_CBWR", "SSE2", 1);
    std::printf("%d", qvn::cbwr_mode_get(1));
  });
  EXPECT_EQ(r.out, "1 1");
}

struct predicate_case {
  const char* name;
  maker make;
  const char* branch;
  // vendor_paths sse41_path amd_fma4 amd_family10h e1_active microarch
  const char* values;
};

fake_cpu sse42_without_sse41() {
  fake_cpu c = qvn_test::fake_orvex(orvex_level::sse42);
  c.leaf1.ecx &= ~(uint32_t{1} << 19);
  return c;
}

const predicate_case k_predicates[] = {
    {"orvex_avx512_off", avx512, "", "1 1 0 0 0 0"},
    {"orvex_mc3_aes_off", sse42_aes, "", "1 1 0 0 0 66"},
    {"orvex_mc3_aes_auto", sse42_aes, "AUTO", "1 1 0 0 0 64"},
    {"orvex_mc3_aes_branch", sse42_aes, "SSE4_2", "1 1 0 0 0 64"},
    {"orvex_mc3_no_aes", sse42, "", "1 1 0 0 0 64"},
    {"orvex_avx_off", avx, "", "1 1 0 0 0 128"},
    {"orvex_mc_sse41_off", ssse3_sse41, "", "1 1 0 0 0 33"},
    {"orvex_mc_no_sse41_off", ssse3, "", "1 0 0 0 0 32"},
    {"ssse3_branch_hides_sse41", ssse3_sse41, "SSSE3", "1 0 0 0 0 32"},
    {"sse4_1_branch", ssse3_sse41, "SSE4_1", "1 1 0 0 0 33"},
    {"sse4_2_branch_without_sse41_bit", sse42_without_sse41, "SSE4_2", "1 1 0 0 0 64"},
    {"compatible_hides_vendor", avx512, "COMPATIBLE", "0 0 0 0 0 0"},
    {"e1_off", tkr_e1, "", "1 1 0 0 1 0"},
    {"e1_auto", tkr_e1, "AUTO", "1 1 0 0 1 0"},
    {"e1_branch", tkr_e1, "AVX512_TKR_E1", "1 1 0 0 1 0"},
    {"manycore_branch_on_e1", tkr_e1, "AVX512_TKR", "1 1 0 0 0 0"},
    {"amd_fma4_off", qvn_test::fake_amd_fma4, "", "0 1 1 0 0 0"},
    {"amd_fma4_auto", qvn_test::fake_amd_fma4, "AUTO", "0 1 1 0 0 0"},
    {"amd_fma4_compatible", qvn_test::fake_amd_fma4, "COMPATIBLE", "0 0 0 0 0 0"},
    {"amd_family10h_off", qvn_test::fake_amd_family10h, "", "0 0 0 1 0 0"},
    {"amd_family10h_unhonoured_branch", qvn_test::fake_amd_family10h, "SSE2", "0 0 0 1 0 0"},
    {"amd_family10h_compatible", qvn_test::fake_amd_family10h, "COMPATIBLE", "0 0 0 0 0 0"},
    {"amd_without_fma4", amd, "", "0 1 0 0 0 0"},
    {"this_machine", nullptr, "", "0 1 0 0 0 0"},
};

class CbwrPredicates : public ::testing::TestWithParam<predicate_case> {};

TEST_P(CbwrPredicates, ProcessorUnderBranch) {
  const predicate_case& tc = GetParam();
  auto r = qvn_test::run_on_cpu(tc.make, [] {
    std::printf("%d %d %d %d %d %d", qvn::cbwr_vendor_paths_allowed(), qvn::cpu_sse41_path_allowed(),
                qvn::cpu_amd_fma4(), qvn::cpu_amd_family10h(), qvn::cpu_avx512_tkr_e1_active(),
                qvn::cpu_microarch_code_get());
  }, {{"QVN_CBWR", tc.branch}});
  EXPECT_EQ(r.out, tc.values);
}

INSTANTIATE_TEST_SUITE_P(Processors, CbwrPredicates, ::testing::ValuesIn(k_predicates), qvn_test::case_name());

TEST(CbwrPredicates, AmdFma4NeedsTheAvxState) {
  fake_cpu c = qvn_test::fake_amd_fma4();
  qvn_test::fake_without_os_ymm(&c);
  auto r = qvn_test::run_on_cpu(&c, [] { std::printf("%d", qvn::cpu_amd_fma4()); });
  EXPECT_EQ(r.out, "0");
}

TEST(CbwrNames, PrintedNamesAndUnknownCodes) {
  const char* expected[] = {nullptr, "OFF",    "AUTO", "COMPATIBLE", "SSE2",       nullptr,  "SSSE3",
                            "SSE4_1", "SSE4_2", "AVX",  "AVX2",       "AVX512_TKR", "AVX512", "AVX512_TKR_E1"};
  char buf[16];
  for (int code = 1; code <= 13; ++code) {
    if (!expected[code]) continue;
    EXPECT_STREQ(qvn::cbwr_branch_name(code, buf), expected[code]) << code;
  }
  EXPECT_STREQ(qvn::cbwr_branch_name(0, buf), "?0");
  EXPECT_STREQ(qvn::cbwr_branch_name(5, buf), "?5");
  EXPECT_STREQ(qvn::cbwr_branch_name(0x2A, buf), "?2a");
  EXPECT_STREQ(qvn::cbwr_branch_name(-1, buf), "?ffffffff");
}

}  // namespace

}  // namespace test_cpu_cbwr
