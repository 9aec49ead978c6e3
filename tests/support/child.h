// Running a piece of a test in a fresh child process: the library's
// once-per-process state (CPU type, reproducibility mode, dispatch slots,
// environment settings) starts anew in each child.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qvn_test {

struct child_result {
  int exit_code = -1;  // exit status, or -1 when the child was killed
  int signal = 0;      // the signal that killed it, or 0
  std::string out;     // everything it wrote to standard output
};

using env_list = std::vector<std::pair<std::string, std::string>>;

// Runs fn in a forked child with the given environment variables set
// (an empty value sets the variable to the empty string), standard output
// captured. The child exits with 0 when fn returns.
child_result run_in_child(const std::function<void()>& fn, const env_list& env = {});

}  // namespace qvn_test
