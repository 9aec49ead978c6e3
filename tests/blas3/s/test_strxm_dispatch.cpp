// The STRSM and STRMM dispatchers: which variant each CPU-type code and
// reproducibility mode puts in the slot (the mode counts for codes 0 and 2
// only), that the slot is filled once and every argument (the four string
// lengths included) reaches the variant, and that an unsupported code ends
// the process with its message. Each case runs in a fresh child process,
// since the choice is made once per process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "blas3/s/strxm.h"
#include "runtime/dispatch.h"
#include "support/child.h"
#include "support/targets.h"


namespace qvn {
using strsm_slot_fn = decltype(&::qvn::def::strsm_def);
using strmm_slot_fn = decltype(&::qvn::def::strmm_def);
extern std::atomic<strsm_slot_fn> strsm_slot;
extern std::atomic<strmm_slot_fn> strmm_slot;
}  // namespace qvn

namespace test_strxm_dispatch {

namespace {

using slot_fn = qvn::strsm_slot_fn;
constexpr slot_fn k_trsm_variants[qvn::dt_count] = QVN_DISPATCH_VARIANTS(strsm);
constexpr slot_fn k_trmm_variants[qvn::dt_count] = QVN_DISPATCH_VARIANTS(strmm);

struct family {
  const char* name;
  qvn::strxm_sig* dispatch;
  std::atomic<slot_fn>* slot;
  const slot_fn* variants;
  float want;  // B after the call on A = 2, B = 6, alpha = 1
};
const family k_families[] = {
    {"strsm", qvn::strsm_dispatch, &qvn::strsm_slot, k_trsm_variants, 3.0f},
    {"strmm", qvn::strmm_dispatch, &qvn::strmm_slot, k_trmm_variants, 12.0f},
};

// One call on the 1 by 1 problem with the lengths of "Left", "Upper",
// "No transpose" and "Non-unit"; true when B came out right.
bool call_once(const family& f) {
  static const int64_t one = 1;
  static const float a = 2.0, alpha = 1.0;
  float b = 6.0;
  f.dispatch("L", "U", "N", "N", &one, &one, &alpha, &a, &one, &b, &one, 4, 5, 12, 8);
  return b == f.want;
}

TEST(StrxmDispatch, SlotTakesTheVariantOfTheCodeAndMode) {
  using qvn_test::target;
  struct pick {
    const char* cpu;
    const char* cbwr;
    target needs;
    qvn::dispatch_target want;
  };
  // The reproducibility mode counts only for codes 0 and 2, and every mode
  // but OFF (AUTO included) takes the reproducible variant there.
  const pick picks[] = {
      {"0", nullptr, target::def, qvn::dt_def},      {"0", "AUTO", target::def, qvn::dt_cbwr},
      {"0", "COMPATIBLE", target::def, qvn::dt_cbwr}, {"2", nullptr, target::mc, qvn::dt_mc},
      {"2", "AUTO", target::mc, qvn::dt_cbwr},       {"2", "SSE4_1", target::mc, qvn::dt_cbwr},
      {"3", nullptr, target::mc3, qvn::dt_mc3},      {"3", "AUTO", target::mc3, qvn::dt_mc3},
      {"4", "COMPATIBLE", target::avx, qvn::dt_avx}, {"5", nullptr, target::avx2, qvn::dt_avx2},
      {"6", nullptr, target::avx2, qvn::dt_avx2},  // the override counts levels: 6 is avx2
      {"8", nullptr, target::avx512_tkr, qvn::dt_avx512_tkr},
      {"7", "AUTO", target::avx512, qvn::dt_avx512},
  };
  for (const family& f : k_families) {
    for (const pick& p : picks) {
      if (!qvn_test::can_run_case(p.needs, "code", p.cpu)) continue;
      qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.cpu}};
      if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
      const auto r = qvn_test::run_in_child(
          [&] {
            if (f.slot->load() != nullptr) std::exit(4);
            const bool right = call_once(f) && f.slot->load() == f.variants[p.want];
            // Outside codes 0 and 2 no mode reaches the reproducible variant.
            if (p.want != qvn::dt_cbwr && f.slot->load() == f.variants[qvn::dt_cbwr]) std::exit(6);
            std::exit(right ? 0 : 3);
          },
          env);
      EXPECT_EQ(r.exit_code, 0) << f.name << " cpu " << p.cpu << " cbwr "
                                << (p.cbwr ? p.cbwr : "-");
    }
  }
}

TEST(StrxmDispatch, TheChoiceIsMadeOnce) {
  for (const family& f : k_families) {
    const auto r = qvn_test::run_in_child(
        [&] {
          if (!call_once(f)) std::exit(3);
          const slot_fn first = f.slot->load();
          // A changed environment does not reopen the choice.
          setenv("QVN_DEBUG_CPU_TYPE", "1", 1);
          setenv("QVN_CBWR", "COMPATIBLE", 1);
          const bool right = call_once(f) && call_once(f) && f.slot->load() == first;
          std::exit(right ? 0 : 5);
        },
        {{"QVN_DEBUG_CPU_TYPE", "0"}});
    EXPECT_EQ(r.exit_code, 0) << f.name;
  }
}

TEST(StrxmDispatch, UnsupportedCodeEndsTheProcess) {
  for (const family& f : k_families) {
    for (const char* code : {"1"}) {
      const auto r = qvn_test::run_in_child([&] { call_once(f); }, {{"QVN_DEBUG_CPU_TYPE", code}});
      EXPECT_EQ(r.exit_code, 1) << f.name << " code " << code;
      EXPECT_EQ(r.out, std::string("Orvex QVN ERROR: CPU ") + code + " is not supported.\n")
          << f.name;
    }
  }
}

// A filled slot is called with every argument as received, the four
// string lengths included.
int32_t g_lengths[4];
const void* g_b;
void recorder(const char*, const char*, const char*, const char*, const int64_t*, const int64_t*,
              const float*, const float*, const int64_t*, float* b, const int64_t*,
              int32_t side_len, int32_t uplo_len, int32_t transa_len, int32_t diag_len) {
  g_lengths[0] = side_len, g_lengths[1] = uplo_len, g_lengths[2] = transa_len,
  g_lengths[3] = diag_len;
  g_b = b;
}

TEST(StrxmDispatch, FilledSlotGetsEveryArgument) {
  for (const family& f : k_families) {
    const auto r = qvn_test::run_in_child([&] {
      f.slot->store(&recorder);
      static const int64_t one = 1;
      static const float a = 2.0f, alpha = 1.0f;
      float b = 6.0f;
      f.dispatch("Right", "Lower", "Transpose", "Unit", &one, &one, &alpha, &a, &one, &b, &one, 5,
                 5, 9, 4);
      const bool right = g_lengths[0] == 5 && g_lengths[1] == 5 && g_lengths[2] == 9 &&
                         g_lengths[3] == 4 && g_b == &b && b == 6.0f;
      std::exit(right ? 0 : 3);
    });
    EXPECT_EQ(r.exit_code, 0) << f.name;
  }
}

}  // namespace

}  // namespace test_strxm_dispatch
