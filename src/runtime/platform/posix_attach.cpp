// The library's load, thread-exit and unload hooks on POSIX systems, which
// have no attach and detach notifications of their own.
//
// Load: an ELF constructor runs the attach step.
// Thread exit: the platform's thread-exit hook (a pthread key whose
// destructor runs for every thread that announced its use of the library)
// runs the thread-detach steps.
// Unload: an ELF destructor. Both dlclose() and process exit run it, so it
// asks the platform which one it is. The exit watch registers with the C
// library a call that exit() makes before it runs the destructors of loaded
// modules and that dlclose() never makes (see plat_exit_watch_arm). When that
// call has happened the process is ending and the destructor does nothing:
// the system reclaims everything. Otherwise the library is being unloaded
// while the process goes on, and the unload steps run.
// The watch is armed on first use of any state that unloading releases (the
// at-exit stack, the vector-math slot, the buffer cache), not here: a library
// that the program is linked with is constructed before the C library
// registers its own call that runs module destructors at exit, and exit()
// makes its calls last registered first, so a watch armed this early would
// only be told after the destructor had run. A library that was never used
// has nothing to tear down, so an unarmed watch does no harm.
#include "runtime/core.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

void thread_exit_step() { dll_main_body(dll_thread_detach, nullptr); }

__attribute__((constructor)) void library_load() {
  plat_thread_detach_hook_set(thread_exit_step);
  dll_main_body(dll_process_attach, nullptr);
}

__attribute__((destructor)) void library_unload() {
  if (plat_process_exiting()) return;
  dll_main_body(dll_process_detach, nullptr);
  // No thread may call into the library's code once it is unmapped.
  plat_thread_detach_hook_remove();
}

}  // namespace

}  // namespace qvn
