// Which CPU targets this processor can execute, for tests of per-target
// members. A target the processor lacks is skipped with its reason printed.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

namespace qvn_test {

enum class target { def, cbwr, mc, mc3, avx, avx2, avx512, avx512_tkr };

const char* target_name(target t);
// True when the running processor has every instruction set the target's
// code is compiled for.
bool can_run(target t);
// can_run for one case of a table: when the processor lacks the target,
// prints "<what> <name> left out: this processor cannot run the <t> target".
bool can_run_case(target t, const char* what, const char* name);

// The settings a child process runs under to reach every CPU type and the
// reproducible mode: QVN_DEBUG_CPU_TYPE and QVN_CBWR (null: left unset).
struct process_variant {
  const char* name;
  const char* code;
  const char* cbwr;
  target needs;
};
inline constexpr process_variant k_process_variants[] = {
    {"def", "0", nullptr, target::def},
    {"mc", "2", nullptr, target::mc},
    {"mc3", "3", nullptr, target::mc3},
    {"avx", "4", nullptr, target::avx},
    {"avx2", "5", nullptr, target::avx2},
    {"avx512", "7", nullptr, target::avx512},
    {"avx512_tkr", "8", nullptr, target::avx512_tkr},
    {"reproducible_compatible", "0", "COMPATIBLE", target::cbwr},
    {"reproducible_avx2", nullptr, "AVX2", target::avx2},
};
// How a variant shows in test names and messages.
inline void PrintTo(const process_variant& v, std::ostream* os) { *os << v.name; }

}  // namespace qvn_test

#define QVN_REQUIRE_TARGET(t)                                                   \
  do {                                                                          \
    if (!::qvn_test::can_run(t))                                                \
      GTEST_SKIP() << "this processor cannot run the "                          \
                   << ::qvn_test::target_name(t) << " target";                  \
  } while (0)
