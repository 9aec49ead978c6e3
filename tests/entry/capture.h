// Standard output of a piece of a test, run in a fresh child process (the
// printer and handler state start anew), which must end normally.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/child.h"

inline std::string out_of(const std::function<void()>& fn) {
  qvn_test::child_result r = qvn_test::run_in_child(fn);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.signal, 0);
  return r.out;
}
