// The SSYMM, SSYRK, SSYR2K and CHERK dispatchers: which variant each CPU-type code
// and reproducibility mode puts in the slot (the mode counts for codes 0
// and 2 only), that the choice is made once, that the string lengths reach
// the variant, and that an unsupported code ends the process with its
// message. Each case runs in a fresh child process, since the choice is
// made once per process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "blas3/symmetric/symmetric.h"
#include "runtime/dispatch.h"
#include "support/child.h"
#include "support/targets.h"

namespace qvn {
using ssymm_slot_fn = decltype(&::qvn::def::ssymm_def);
extern std::atomic<ssymm_slot_fn> ssymm_slot;
using ssyrk_slot_fn = decltype(&::qvn::def::ssyrk_def);
using ssyr2k_slot_fn = decltype(&::qvn::def::ssyr2k_def);
using cherk_slot_fn = decltype(&::qvn::def::cherk_def);
extern std::atomic<ssyrk_slot_fn> ssyrk_slot;
extern std::atomic<ssyr2k_slot_fn> ssyr2k_slot;
extern std::atomic<cherk_slot_fn> cherk_slot;
}  // namespace qvn

namespace test_symmetric_dispatch {

namespace {

constexpr qvn::ssymm_slot_fn k_symm[qvn::dt_count] = QVN_DISPATCH_VARIANTS(ssymm);
constexpr qvn::ssyrk_slot_fn k_syrk[qvn::dt_count] = QVN_DISPATCH_VARIANTS(ssyrk);
constexpr qvn::ssyr2k_slot_fn k_syr2k[qvn::dt_count] = QVN_DISPATCH_VARIANTS(ssyr2k);
constexpr qvn::cherk_slot_fn k_herk[qvn::dt_count] = QVN_DISPATCH_VARIANTS(cherk);

const int64_t kOne = 1;
const float kAlpha = 1.0f, kBeta = 1.0f;

// One call on a 1 by 1 problem; true when C came out right.
bool symm_once() {
  const float a = 2.0f, b = 3.0f;
  float c = 6.0f;
  qvn::ssymm_dispatch("L", "U", &kOne, &kOne, &kAlpha, &a, &kOne, &b, &kOne, &kBeta, &c, &kOne, 4, 5);
  return c == 12.0f;
}
bool syrk_once() {
  const float a = 2.0f;
  float c = 6.0f;
  qvn::ssyrk_dispatch("U", "N", &kOne, &kOne, &kAlpha, &a, &kOne, &kBeta, &c, &kOne, 5, 12);
  return c == 10.0f;
}
bool syr2k_once() {
  const float a = 2.0f, b = 3.0f;
  float c = 6.0f;
  qvn::ssyr2k_dispatch("L", "T", &kOne, &kOne, &kAlpha, &a, &kOne, &b, &kOne, &kBeta, &c, &kOne, 5, 9);
  return c == 18.0f;
}
bool herk_once() {
  const float a[2] = {2.0f, 1.0f};
  float c[2] = {6.0f, 5.0f};
  qvn::cherk_dispatch("L", "C", &kOne, &kOne, &kAlpha, a, &kOne, &kBeta, c, &kOne, 5, 19);
  return c[0] == 11.0f && c[1] == 0.0f;
}

struct family {
  const char* name;
  bool (*call)();
  const void* (*slot)();
  const void* variant[qvn::dt_count];
};
template <class Fn, std::atomic<Fn>* Slot>
const void* slot_of() {
  return reinterpret_cast<const void*>(Slot->load());
}
#define FAMILY(name, call, table)                                                              \
  family {                                                                                      \
    #name, call, &slot_of<qvn::name##_slot_fn, &qvn::name##_slot>,                              \
        {(const void*)table[0], (const void*)table[1], (const void*)table[2],                   \
         (const void*)table[3], (const void*)table[4], (const void*)table[5],                   \
         (const void*)table[6], (const void*)table[7]}                                          \
  }
const family k_families[] = {FAMILY(ssymm, symm_once, k_symm), FAMILY(ssyrk, syrk_once, k_syrk), FAMILY(ssyr2k, syr2k_once, k_syr2k),
                             FAMILY(cherk, herk_once, k_herk)};

TEST(SymmetricDispatch, SlotTakesTheVariantOfTheCodeAndMode) {
  using qvn_test::target;
  struct pick {
    const char* cpu;
    const char* cbwr;
    target needs;
    qvn::dispatch_target want;
  };
  const pick picks[] = {
      {"0", nullptr, target::def, qvn::dt_def},  {"0", "COMPATIBLE", target::def, qvn::dt_cbwr},
      {"2", nullptr, target::mc, qvn::dt_mc},    {"2", "AUTO", target::mc, qvn::dt_cbwr},
      {"3", "AUTO", target::mc3, qvn::dt_mc3},   {"4", "COMPATIBLE", target::avx, qvn::dt_avx},
      {"5", nullptr, target::avx2, qvn::dt_avx2}, {"7", "AUTO", target::avx512, qvn::dt_avx512},
  };
  for (const family& f : k_families)
    for (const pick& p : picks) {
      if (!qvn_test::can_run_case(p.needs, "code", p.cpu)) continue;
      qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.cpu}};
      if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
      const auto r = qvn_test::run_in_child(
          [&] {
            if (f.slot() != nullptr) std::exit(4);
            const bool right = f.call() && f.slot() == f.variant[p.want];
            std::exit(right ? 0 : 3);
          },
          env);
      EXPECT_EQ(r.exit_code, 0) << f.name << " cpu " << p.cpu << " cbwr " << (p.cbwr ? p.cbwr : "-");
    }
}

TEST(SymmetricDispatch, TheChoiceIsMadeOnce) {
  for (const family& f : k_families) {
    const auto r = qvn_test::run_in_child(
        [&] {
          if (!f.call()) std::exit(3);
          const void* first = f.slot();
          setenv("QVN_DEBUG_CPU_TYPE", "1", 1);
          setenv("QVN_CBWR", "COMPATIBLE", 1);
          std::exit(f.call() && f.call() && f.slot() == first ? 0 : 5);
        },
        {{"QVN_DEBUG_CPU_TYPE", "0"}});
    EXPECT_EQ(r.exit_code, 0) << f.name;
  }
}

TEST(SymmetricDispatch, UnsupportedCodeEndsTheProcess) {
  for (const family& f : k_families) {
    const auto r = qvn_test::run_in_child([&] { f.call(); }, {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(r.exit_code, 1) << f.name;
    EXPECT_EQ(r.out, std::string("Orvex QVN ERROR: CPU 1 is not supported.\n")) << f.name;
  }
}

// A filled slot gets the string lengths as received (the other arguments
// are not looked at).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
int64_t g_len[2];
void syrk_recorder(QVN_SYRK_ARGS) { g_len[0] = luplo, g_len[1] = ltrans; }
void syr2k_recorder(QVN_SYR2K_ARGS) { g_len[0] = luplo, g_len[1] = ltrans; }
void symm_recorder(QVN_SYMM_ARGS) { g_len[0] = lside, g_len[1] = luplo; }
#pragma GCC diagnostic pop

TEST(SymmetricDispatch, FilledSlotGetsTheLengths) {
  const auto r = qvn_test::run_in_child([] {
    qvn::ssyrk_slot.store(&syrk_recorder);
    qvn::cherk_slot.store(&syrk_recorder);
    qvn::ssyr2k_slot.store(&syr2k_recorder);
    qvn::ssymm_slot.store(&symm_recorder);
    float c = 0;
    qvn::ssyrk_dispatch("U", "N", &kOne, &kOne, &kAlpha, &c, &kOne, &kBeta, &c, &kOne, 5, 12);
    const bool a = g_len[0] == 5 && g_len[1] == 12;
    qvn::cherk_dispatch("U", "N", &kOne, &kOne, &kAlpha, &c, &kOne, &kBeta, &c, &kOne, 4, 11);
    const bool b = g_len[0] == 4 && g_len[1] == 11;
    qvn::ssyr2k_dispatch("U", "N", &kOne, &kOne, &kAlpha, &c, &kOne, &c, &kOne, &kBeta, &c, &kOne, 3, 9);
    const bool d = g_len[0] == 3 && g_len[1] == 9;
    qvn::ssymm_dispatch("L", "U", &kOne, &kOne, &kAlpha, &c, &kOne, &c, &kOne, &kBeta, &c, &kOne, 4, 5);
    const bool e = g_len[0] == 4 && g_len[1] == 5;
    std::exit(a && b && d && e ? 0 : 3);
  });
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace

#undef FAMILY

}  // namespace test_symmetric_dispatch
