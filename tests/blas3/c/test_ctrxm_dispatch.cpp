// The CTRSM and CTRMM dispatchers: which variant each CPU-type code and
// reproducibility mode puts in the slot (targets whose own variant is not
// built yet take the def variant, as the build table says), that the choice
// is made once and every argument reaches the variant, and that an
// unsupported code ends the process with its message. Each case runs in a
// fresh child process, since the choice is made once per process. The two
// families share their argument list; one template runs the cases of both.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "blas3/c/ctrmm.h"
#include "blas3/c/ctrsm.h"
#include "runtime/dispatch.h"
#include "support/child.h"
#include "support/targets.h"

namespace qvn {
using ctrsm_slot_fn = decltype(&::qvn::def::ctrsm_def);
extern std::atomic<ctrsm_slot_fn> ctrsm_slot;
using ctrmm_slot_fn = decltype(&::qvn::def::ctrmm_def);
extern std::atomic<ctrmm_slot_fn> ctrmm_slot;
}  // namespace qvn

namespace test_ctrxm_dispatch {

namespace {

using slot_fn = qvn::ctrsm_slot_fn;
static_assert(std::is_same<slot_fn, qvn::ctrmm_slot_fn>::value, "one argument list");

// One family: its slot, its table, its variants, and the 1 by 1 problem
// that shows the call arrived: b_in becomes b_out with A = (2 + 0i).
struct family {
  std::atomic<slot_fn>* slot;
  slot_fn variants[qvn::dt_count];
  slot_fn dispatch, def, cbwr, mc, mc3, avx;
  float b_in[2], b_out[2];
};

const family k_trsm = {&qvn::ctrsm_slot,       QVN_DISPATCH_VARIANTS(ctrsm), &qvn::ctrsm_dispatch,
                       &qvn::def::ctrsm_def,   &qvn::cbwr::ctrsm_cbwr,       &qvn::mc::ctrsm_mc,
                       &qvn::mc3::ctrsm_mc3,   &qvn::avx::ctrsm_avx,         {6.0f, 2.0f},
                       {3.0f, 1.0f}};
const family k_trmm = {&qvn::ctrmm_slot,       QVN_DISPATCH_VARIANTS(ctrmm), &qvn::ctrmm_dispatch,
                       &qvn::def::ctrmm_def,   &qvn::cbwr::ctrmm_cbwr,       &qvn::mc::ctrmm_mc,
                       &qvn::mc3::ctrmm_mc3,   &qvn::avx::ctrmm_avx,         {3.0f, 1.0f},
                       {6.0f, 2.0f}};

// One call with whole words and their lengths: (6 + 2i) / (2 + 0i) = 3 + 1i
// for CTRSM, (2 + 0i) * (3 + 1i) = 6 + 2i for CTRMM.
bool call_once(const family& f) {
  static const int64_t one = 1;
  static const float a[2] = {2.0f, 0.0f}, alpha[2] = {1.0f, 0.0f};
  float b[2] = {f.b_in[0], f.b_in[1]};
  f.dispatch("Left", "Upper", "No transpose", "Non-unit", &one, &one, alpha, a, &one, b, &one, 4,
             5, 12, 8);
  return b[0] == f.b_out[0] && b[1] == f.b_out[1];
}

void slot_takes_the_variant_of_the_code_and_mode(const family& f) {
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
    EXPECT_TRUE(f.variants[t] == f.def || (t == qvn::dt_cbwr && f.variants[t] == f.cbwr) ||
                (t == qvn::dt_avx && f.variants[t] == f.avx) ||
                (t == qvn::dt_mc3 && f.variants[t] == f.mc3) ||
                (t == qvn::dt_mc && f.variants[t] == f.mc));
  EXPECT_EQ(f.variants[qvn::dt_mc], f.mc);
  EXPECT_EQ(f.variants[qvn::dt_cbwr], f.cbwr);
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.needs, "code", p.cpu)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.cpu}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          if (f.slot->load() != nullptr) std::exit(4);
          const bool right = call_once(f) && f.slot->load() == f.variants[p.want];
          std::exit(right ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "cpu " << p.cpu << " cbwr " << (p.cbwr ? p.cbwr : "-");
  }
}

void the_choice_is_made_once(const family& f) {
  const auto r = qvn_test::run_in_child(
      [&] {
        if (!call_once(f)) std::exit(3);
        const slot_fn first = f.slot->load();
        setenv("QVN_DEBUG_CPU_TYPE", "1", 1);
        setenv("QVN_CBWR", "COMPATIBLE", 1);
        const bool right =
            call_once(f) && call_once(f) && f.slot->load() == first && first == f.def;
        std::exit(right ? 0 : 5);
      },
      {{"QVN_DEBUG_CPU_TYPE", "0"}});
  EXPECT_EQ(r.exit_code, 0);
}

void unsupported_code_ends_the_process(const family& f) {
  const auto r = qvn_test::run_in_child(
      [&] {
        static const int64_t one = 1;
        static const float a[2] = {2.0f, 0.0f}, alpha[2] = {1.0f, 0.0f};
        float b[2] = {6.0f, 2.0f};
        f.dispatch("L", "U", "N", "N", &one, &one, alpha, a, &one, b, &one, 1, 1, 1, 1);
        std::exit(b[0] == 6.0f ? 6 : 7);  // not reached
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

TEST(CtrsmDispatch, SlotTakesTheVariantOfTheCodeAndMode) {
  slot_takes_the_variant_of_the_code_and_mode(k_trsm);
}
TEST(CtrsmDispatch, TheChoiceIsMadeOnce) { the_choice_is_made_once(k_trsm); }
TEST(CtrsmDispatch, UnsupportedCodeEndsTheProcess) { unsupported_code_ends_the_process(k_trsm); }

TEST(CtrmmDispatch, SlotTakesTheVariantOfTheCodeAndMode) {
  slot_takes_the_variant_of_the_code_and_mode(k_trmm);
}
TEST(CtrmmDispatch, TheChoiceIsMadeOnce) { the_choice_is_made_once(k_trmm); }
TEST(CtrmmDispatch, UnsupportedCodeEndsTheProcess) { unsupported_code_ends_the_process(k_trmm); }

}  // namespace

}  // namespace test_ctrxm_dispatch
