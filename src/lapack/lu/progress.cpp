// The process-wide progress hook of the factorisations.
//
// progress_callback_set(callback): stores the callback when the slot is
// still empty; the first callback installed stays for the life of the
// process. progress_notify(thread, step, name, length): 0 while the slot is
// empty, otherwise the callback's answer to the four arguments as given
// (non-zero asks the reporting factorisation to stop).
//
// Every installer in the library passes the same default, so a race between
// two first installs changes nothing; the slot is still published with
// release/acquire ordering so a reader never sees a half-written pointer.
#include <atomic>

#include "lapack/lu/lu.h"

namespace qvn {
namespace {

std::atomic<lu_progress_fn> g_progress{nullptr};

}  // namespace

void progress_callback_set(lu_progress_fn callback) {
  lu_progress_fn expected = nullptr;
  g_progress.compare_exchange_strong(expected, callback, std::memory_order_acq_rel);
}

int32_t progress_notify(const int32_t* thread, const int32_t* step, const char* name,
                        int64_t name_len) {
  lu_progress_fn f = g_progress.load(std::memory_order_acquire);
  return f ? f(thread, step, name, name_len) : 0;
}

}  // namespace qvn
