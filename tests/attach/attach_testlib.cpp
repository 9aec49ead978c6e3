// Exported helpers of the attach test library (see attach_testlib.h).
#include "attach_testlib.h"

#include <cstdio>

#include "runtime/core.h"

#define ATTACH_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int32_t print_tag(void* tag) {
  std::printf("%s\n", static_cast<const char*>(tag));
  std::fflush(stdout);
  return 0;
}
}  // namespace

ATTACH_TEST_EXPORT void attach_test_register(const char* tag) {
  qvn::atexit_register(print_tag, const_cast<char*>(tag));
}

ATTACH_TEST_EXPORT int32_t attach_test_status_set(int32_t status) {
  return qvn::vml_status_set(status);
}

ATTACH_TEST_EXPORT int64_t attach_test_live_blocks() { return qvn::vml_state_live_blocks(); }

ATTACH_TEST_EXPORT int32_t attach_test_module_is_dll() { return qvn::module_is_dll(); }
