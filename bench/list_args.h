// Comma-separated list arguments of the small benchmark programs
// (--shapes, --routines, --targets).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace qvn_bench {

inline std::vector<std::string> split_list(const char* s) {
  std::vector<std::string> out;
  std::string cur;
  for (; *s; ++s) {
    if (*s == ',') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *s;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// An empty list selects everything.
inline bool wanted(const std::vector<std::string>& list, const char* name) {
  return list.empty() || std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace qvn_bench
