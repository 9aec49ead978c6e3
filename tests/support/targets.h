// Which CPU targets this processor can execute, for tests of per-target
// members. A target the processor lacks is skipped with its reason printed.
#pragma once

#include <gtest/gtest.h>

namespace qvn_test {

enum class target { def, cbwr, mc, mc3, avx, avx2, avx512, avx512_tkr };

const char* target_name(target t);
// True when the running processor has every instruction set the target's
// code is compiled for.
bool can_run(target t);
// can_run for one case of a table: when the processor lacks the target,
// prints "<what> <name> left out: this processor cannot run the <t> target".
bool can_run_case(target t, const char* what, const char* name);

}  // namespace qvn_test

#define QVN_REQUIRE_TARGET(t)                                                   \
  do {                                                                          \
    if (!::qvn_test::can_run(t))                                                \
      GTEST_SKIP() << "this processor cannot run the "                          \
                   << ::qvn_test::target_name(t) << " target";                  \
  } while (0)
