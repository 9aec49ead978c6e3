// TEST-ONLY STAND-INS, linked into the attach test programs and the test
// library, never into the library itself. The memory manager and the offload
// layer are not part of the library yet; these record that the attach and
// detach steps reached them, one line on standard output per call. Remove
// this file (and its mention in extra.cmake) once both have landed.
#include <cstdio>

#include "offload/offload.h"
#include "runtime/mem.h"

namespace {
void note(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}
}  // namespace

namespace qvn {
void allocator_hooks_load() { note("allocator_hooks_load"); }
void mem_buffer_release_thread() { note("mem_buffer_release_thread"); }
void mem_buffer_release_all() { note("mem_buffer_release_all"); }
void ao_shutdown() { note("ao_shutdown"); }
}  // namespace qvn
