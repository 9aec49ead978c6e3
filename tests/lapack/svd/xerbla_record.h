// A XERBLA handler that records the last report (routine name, position)
// and how many came, for tests that check the argument reports in-process.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "entry/diag.h"

namespace qvn_test {

struct xerbla_report {
  std::string name;
  int32_t pos = 0;
  int count = 0;
};
inline xerbla_report g_report;

inline void xerbla_record(const char* name, const void* status, int64_t len) {
  g_report.name.assign(name, static_cast<size_t>(len));
  std::memcpy(&g_report.pos, status, 4);
  ++g_report.count;
}

// Installs the recorder (once per process: the slot keeps its first
// handler) and forgets what it saw.
inline void xerbla_record_reset() {
  qvn::xerbla_install_default(xerbla_record);
  g_report = xerbla_report{};
}

}  // namespace qvn_test
