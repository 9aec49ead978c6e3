// The library's code linked into a program instead of loaded as a DLL: it
// must see that it lives in the executable and keep the vector-math status
// in the thread-local variables of the static alternative (MinGW's emulated
// thread-local storage).
#include <windows.h>

#include <cstdio>

#include "runtime/core.h"

namespace {

int g_failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
  if (!ok) ++g_failures;
}

struct statuses {
  int32_t first, second;
};

DWORD WINAPI other_thread(void* arg) {
  auto* s = static_cast<statuses*>(arg);
  s->first = qvn::vml_status_set(6);
  s->second = qvn::vml_status_set(8);
  return 0;
}

}  // namespace

int main() {
  check(qvn::module_is_dll() == 0, "the library knows it is part of the program");
  check(qvn::vml_status_set(4) == 0, "the main thread's status starts at 0");
  statuses s{-1, -1};
  HANDLE h = CreateThread(nullptr, 0, other_thread, &s, 0, nullptr);
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  check(s.first == 0 && s.second == 6, "another thread has a status of its own");
  check(qvn::vml_status_set(5) == 4, "the main thread's status is untouched by it");
  check(qvn::vml_state_live_blocks() == 0, "no vector-math block is taken");
  return g_failures ? 1 : 0;
}
