// The CTRSM dispatcher: which variant each CPU-type code and
// reproducibility mode puts in the slot (targets whose own variant is not
// built yet take the def variant, as the build table says), that the choice
// is made once and every argument reaches the variant, and that an
// unsupported code ends the process with its message. Each case runs in a
// fresh child process, since the choice is made once per process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "blas3/c/ctrsm.h"
#include "runtime/dispatch.h"
#include "support/child.h"
#include "support/targets.h"

namespace qvn {
using ctrsm_slot_fn = decltype(&::qvn::def::ctrsm_def);
extern std::atomic<ctrsm_slot_fn> ctrsm_slot;
}  // namespace qvn

namespace {

using slot_fn = qvn::ctrsm_slot_fn;
constexpr slot_fn k_variants[qvn::dt_count] = QVN_DISPATCH_VARIANTS(ctrsm);

// One call on a 1 by 1 problem with whole words and their lengths:
// (6 + 2i) / (2 + 0i) = 3 + 1i.
bool call_once() {
  static const int64_t one = 1;
  static const float a[2] = {2.0f, 0.0f}, alpha[2] = {1.0f, 0.0f};
  float b[2] = {6.0f, 2.0f};
  qvn::ctrsm_dispatch("Left", "Upper", "No transpose", "Non-unit", &one, &one, alpha, a, &one, b,
                      &one, 4, 5, 12, 8);
  return b[0] == 3.0f && b[1] == 1.0f;
}

TEST(CtrsmDispatch, SlotTakesTheVariantOfTheCodeAndMode) {
  using qvn_test::target;
  struct pick {
    const char* cpu;
    const char* cbwr;
    target needs;
    qvn::dispatch_target want;
  };
  const pick picks[] = {
      {"0", nullptr, target::def, qvn::dt_def},       {"0", "AUTO", target::def, qvn::dt_cbwr},
      {"0", "COMPATIBLE", target::def, qvn::dt_cbwr}, {"2", nullptr, target::mc, qvn::dt_mc},
      {"2", "SSE4_1", target::mc, qvn::dt_cbwr},      {"3", "AUTO", target::mc3, qvn::dt_mc3},
      {"4", nullptr, target::avx, qvn::dt_avx},       {"5", nullptr, target::avx2, qvn::dt_avx2},
      {"7", "AUTO", target::avx512, qvn::dt_avx512},
  };
  // The table's promise: every slot the def variant, the reproducible one or
  // a target's own variant.
  for (int t = 0; t < qvn::dt_count; ++t)
    EXPECT_TRUE(k_variants[t] == &qvn::def::ctrsm_def ||
                (t == qvn::dt_cbwr && k_variants[t] == &qvn::cbwr::ctrsm_cbwr) ||
                (t == qvn::dt_avx && k_variants[t] == &qvn::avx::ctrsm_avx) ||
                (t == qvn::dt_mc3 && k_variants[t] == &qvn::mc3::ctrsm_mc3) ||
                (t == qvn::dt_mc && k_variants[t] == &qvn::mc::ctrsm_mc));
  EXPECT_EQ(k_variants[qvn::dt_mc], &qvn::mc::ctrsm_mc);
  EXPECT_EQ(k_variants[qvn::dt_cbwr], &qvn::cbwr::ctrsm_cbwr);
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.needs, "code", p.cpu)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.cpu}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          if (qvn::ctrsm_slot.load() != nullptr) std::exit(4);
          const bool right = call_once() && qvn::ctrsm_slot.load() == k_variants[p.want];
          std::exit(right ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "cpu " << p.cpu << " cbwr " << (p.cbwr ? p.cbwr : "-");
  }
}

TEST(CtrsmDispatch, TheChoiceIsMadeOnce) {
  const auto r = qvn_test::run_in_child(
      [&] {
        if (!call_once()) std::exit(3);
        const slot_fn first = qvn::ctrsm_slot.load();
        setenv("QVN_DEBUG_CPU_TYPE", "1", 1);
        setenv("QVN_CBWR", "COMPATIBLE", 1);
        const bool right = call_once() && call_once() && qvn::ctrsm_slot.load() == first &&
                           first == &qvn::def::ctrsm_def;
        std::exit(right ? 0 : 5);
      },
      {{"QVN_DEBUG_CPU_TYPE", "0"}});
  EXPECT_EQ(r.exit_code, 0);
}

TEST(CtrsmDispatch, UnsupportedCodeEndsTheProcess) {
  const auto r = qvn_test::run_in_child(
      [&] {
        static const int64_t one = 1;
        static const float a[2] = {2.0f, 0.0f}, alpha[2] = {1.0f, 0.0f};
        float b[2] = {6.0f, 2.0f};
        qvn::ctrsm_dispatch("L", "U", "N", "N", &one, &one, alpha, a, &one, b, &one, 1, 1, 1, 1);
        std::exit(b[0] == 6.0f ? 6 : 7);  // not reached
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

}  // namespace
