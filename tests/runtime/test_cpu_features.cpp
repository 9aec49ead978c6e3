// The CPU feature mask and the processor-only predicates, on fake processors.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "runtime/cpu.h"
#include "support/fake_cpu.h"

namespace test_cpu_features {

namespace {

using qvn_test::fake_cpu;
using qvn_test::orvex_level;

constexpr uint64_t bit(int b) { return uint64_t{1} << b; }
constexpr uint64_t bits(std::initializer_list<int> list) {
  uint64_t m = 0;
  for (int b : list) m |= bit(b);
  return m;
}

struct mask_case {
  const char* name;
  fake_cpu (*make)();
  uint64_t present;  // every one of these bits is set
  uint64_t absent;   // none of these is set
};

const uint64_t k_ymm_bits = bits({15, 16, 18, 23});
const uint64_t k_zmm_bits = bits({24, 27, 30, 32, 33, 34, 37, 38, 39, 40, 41, 42});

const mask_case k_mask_cases[] = {
    {"sse2", [] { return qvn_test::fake_orvex(orvex_level::sse2); }, bits({0, 1, 2, 3, 4, 5, 6}),
     bits({7, 8, 9, 10, 14, 16, 17, 19, 20})},
    {"ssse3", [] { return qvn_test::fake_orvex(orvex_level::ssse3); }, bits({7, 8}), bits({9, 10})},
    {"ssse3_sse41", [] { return qvn_test::fake_orvex(orvex_level::ssse3_sse41); }, bits({9}), bits({10})},
    {"sse42", [] { return qvn_test::fake_orvex(orvex_level::sse42); }, bits({9, 10, 12}), bits({13, 14, 16})},
    {"sse42_aes", [] { return qvn_test::fake_orvex(orvex_level::sse42_aes); }, bits({13, 14}), bits({16})},
    {"avx", [] { return qvn_test::fake_orvex(orvex_level::avx); }, bits({16}), bits({15, 18, 19, 23})},
    {"avx2", [] { return qvn_test::fake_orvex(orvex_level::avx2); }, qvn::feat_avx2_group | bits({11, 15, 17}),
     bits({24, 27})},
    {"avx512", [] { return qvn_test::fake_orvex(orvex_level::avx512); }, qvn::feat_avx512_group | bit(34),
     bits({32, 33, 40, 41})},
    {"tkr", [] { return qvn_test::fake_orvex(orvex_level::tkr); }, qvn::feat_tkr_group,
     bits({24, 37, 38, 40, 41})},
    {"tkr_e1", [] { return qvn_test::fake_orvex(orvex_level::tkr_e1); }, qvn::feat_tkr_group | bits({40, 41}), 0},
    {"amd_has_features_too", qvn_test::fake_amd, qvn::feat_avx512_group | qvn::feat_avx2_group, 0},
    // The OS does not save the YMM state: nothing that needs it, whatever
    // CPUID lists; BMI and LZCNT need no state and stay.
    {"avx2_os_without_ymm",
     [] {
       fake_cpu c = qvn_test::fake_orvex(orvex_level::avx2);
       qvn_test::fake_without_os_ymm(&c);
       return c;
     },
     bits({19, 20}), k_ymm_bits},
    {"avx512_os_without_zmm",
     [] {
       fake_cpu c = qvn_test::fake_orvex(orvex_level::avx512);
       qvn_test::fake_without_os_zmm(&c);
       return c;
     },
     qvn::feat_avx2_group, k_zmm_bits},
    // Without FXSR no SSE bit and no SHA; the bits needing no state remain.
    {"no_fxsr",
     [] {
       fake_cpu c = qvn_test::fake_orvex(orvex_level::avx2);
       c.leaf1.edx &= ~(uint32_t{1} << 24);
       c.leaf7.ebx |= (1u << 4) | (1u << 11) | (1u << 18) | (1u << 19) | (1u << 29);  // HLE RTM RDSEED ADX SHA
       return c;
     },
     bits({17, 19, 20, 21, 22, 28, 29}), bits({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 35})},
    {"mpx_needs_bound_state",
     [] {
       fake_cpu c = qvn_test::fake_orvex(orvex_level::avx2);
       c.leaf7.ebx |= 1u << 14;
       return c;
     },
     0, bit(36)},
    {"mpx_with_bound_state",
     [] {
       fake_cpu c = qvn_test::fake_orvex(orvex_level::avx2);
       c.leaf7.ebx |= 1u << 14;
       c.xcr0 |= 0x18;
       return c;
     },
     bit(36), 0},
    {"low_power_model_0x26",
     [] {
       fake_cpu c = qvn_test::fake_orvex(orvex_level::ssse3);
       c.leaf1.eax = 0x00020665;  // extended model 2, model 6
       return c;
     },
     bit(31), 0},
    {"low_power_model_0x1c_any_vendor",
     [] {
       fake_cpu c = qvn_test::fake_amd();
       c.leaf1.eax = 0x000106C2;
       return c;
     },
     bit(31), 0},
};

class FeatureMask : public ::testing::TestWithParam<mask_case> {};

TEST_P(FeatureMask, BitsFollowCpuidAndOsState) {
  const mask_case& tc = GetParam();
  qvn_test::fake_cpu_install(tc.make());
  const uint64_t m = qvn::cpu_features_compute();
  qvn_test::fake_cpu_remove();
  EXPECT_EQ(m & tc.present, tc.present) << std::hex << m;
  EXPECT_EQ(m & tc.absent, 0u) << std::hex << m;
  EXPECT_EQ(m >> 43, 0u);                   // bits 43-63 are never set
  EXPECT_EQ(m & bits({25, 26}), 0u);        // nor 25, 26
  EXPECT_TRUE(m & 1);                       // a computed mask is never 0
}

INSTANTIATE_TEST_SUITE_P(Processors, FeatureMask, ::testing::ValuesIn(k_mask_cases), qvn_test::case_name());

TEST(FeatureMask, ExactWordsOfTwoLevels) {
  qvn_test::fake_cpu_install(qvn_test::fake_orvex(orvex_level::sse2));
  EXPECT_EQ(qvn::cpu_features_compute(), 0x7Fu);
  qvn_test::fake_cpu_install(qvn_test::fake_orvex(orvex_level::avx2));
  EXPECT_EQ(qvn::cpu_features_compute(), 0x9FFFFFu);
  qvn_test::fake_cpu_remove();
}

TEST(FeatureMask, ProcessorWithoutLeafOneStillReadsAsComputed) {
  fake_cpu c = qvn_test::fake_orvex(orvex_level::avx2);
  c.max_leaf = 0;
  qvn_test::fake_cpu_install(c);
  EXPECT_EQ(qvn::cpu_features_compute(), 1u);
  qvn_test::fake_cpu_remove();
}

// The stored mask, the wait idiom and the cached predicates, once per process.
std::string predicates(const fake_cpu& c) {
  auto r = qvn_test::run_on_cpu(&c, [] {
    const uint64_t before = qvn::cpu_feature_mask.load();
    const int sse41 = qvn::cpu_has_sse41();  // computes the mask on first read
    std::printf("%" PRIx64 " %d %d %d %d", before, sse41, qvn::cpu_feature_mask.load() != 0,
                qvn::cpu_vendor_is_orvex(), qvn::cpu_has_tkr_e1());
  });
  EXPECT_EQ(r.exit_code, 0);
  return r.out;
}

TEST(FeaturePredicates, VendorSse41AndTheE1Test) {
  EXPECT_EQ(predicates(qvn_test::fake_orvex(orvex_level::ssse3)), "0 0 1 1 0");
  EXPECT_EQ(predicates(qvn_test::fake_orvex(orvex_level::ssse3_sse41)), "0 1 1 1 0");
  EXPECT_EQ(predicates(qvn_test::fake_amd()), "0 1 1 0 0");
  EXPECT_EQ(predicates(qvn_test::fake_orvex(orvex_level::tkr_e1)), "0 1 1 1 1");
  // The E1 test reads CPUID directly, without the OS-state condition.
  fake_cpu c = qvn_test::fake_orvex(orvex_level::tkr_e1);
  qvn_test::fake_without_os_zmm(&c);
  EXPECT_EQ(predicates(c), "0 1 1 1 1");
}

TEST(FeaturePredicates, ThisMachineIsNotAnOrvex) {
  auto r = qvn_test::run_on_cpu(nullptr, [] { std::printf("%d", qvn::cpu_vendor_is_orvex()); });
  EXPECT_EQ(r.out, "0");
}

}  // namespace

}  // namespace test_cpu_features
