// What every 32-bit wrapper does around its internal routine: read the
// interface integers, time the call when verbose mode is on and print the
// call's line. Private to the entry layer.
#pragma once

#include <cstdint>
#include <type_traits>

#include "entry/diag.h"
#include "entry/entry.h"

namespace qvn {

// An interface integer as the wrappers read it: a null address reads as 0.
inline int32_t iv(const int32_t* p) { return p ? *p : 0; }
inline char letter(const char* p) { return p ? *p : ' '; }

constexpr int32_t call_string_size = 200;

// Formats the call string into a 200-byte buffer (at most 199 characters) and
// hands it to the verbose printer with the elapsed seconds.
template <class... Args>
void verbose_call_line(double seconds, const char* format, Args... args) {
  char line[call_string_size];
  line[0] = '\0';
  crt_snprintf_s(line, call_string_size, call_string_size - 1, format, args...);
  line[call_string_size - 1] = '\0';
  verbose_print_thunk(verbose_iface_cdecl, line, seconds);
}

// Runs call() under the verbose flag `flag` read earlier through `slot` (-1
// when not resolved yet). With verbose mode off this is the call alone; with
// it on the call is timed and describe(seconds) prints its line. Returns what
// call() returns.
template <class Call, class Describe>
auto verbose_run(verbose_slot* slot, int32_t flag, Call call, Describe describe)
    -> decltype(call()) {
  if (flag == 0) return call();
  if (flag == -1) flag = verbose_slot_resolve(slot);
  double start = flag == 1 ? -verbose_seconds() : 0.0;
  auto finish = [&] {
    // A start of exactly 0 means "not timed" and is printed as it is.
    if (start != 0.0) start += verbose_seconds();
    describe(start);
  };
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    if (flag == 1) finish();
  } else {
    auto result = call();
    if (flag == 1) finish();
    return result;
  }
}

// The line of a call rejected by its argument check: printed only in verbose
// mode, with the gap between two readings of the timer as its time.
template <class Describe>
void verbose_rejected(verbose_slot* slot, int32_t flag, Describe describe) {
  if (flag == -1) flag = verbose_slot_resolve(slot);
  if (flag != 1) return;
  double start = -verbose_seconds();
  start += verbose_seconds();
  describe(start);
}

}  // namespace qvn
