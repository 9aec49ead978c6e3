// Standard output of a piece of a test run in a fresh child process with
// environment variables set (once-per-process state starts anew), and a
// check of how the child ended.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/child.h"

inline std::string child_out(const std::function<void()>& fn, const qvn_test::env_list& env = {},
                             int expected_exit = 0) {
  qvn_test::child_result r = qvn_test::run_in_child(fn, env);
  EXPECT_EQ(r.exit_code, expected_exit);
  EXPECT_EQ(r.signal, 0);
  return r.out;
}
