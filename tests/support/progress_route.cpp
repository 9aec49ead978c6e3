#include "support/progress_route.h"

#include <atomic>

#include "lapack/lu/lu.h"

namespace qvn_test {
namespace {

std::atomic<progress_fn> g_route{nullptr};

int32_t forward(const int32_t* thread, const int32_t* step, const char* name, int64_t len) {
  const progress_fn fn = g_route.load();
  return fn ? fn(thread, step, name, len) : 0;
}

// Installed while the program starts, before any case can call an export
// (which would install the library's default callback for good).
struct installer {
  installer() { qvn::progress_callback_set(forward); }
} g_installer;

}  // namespace

void progress_route(progress_fn fn) { g_route.store(fn); }

}  // namespace qvn_test
