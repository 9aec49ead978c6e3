// A test-only shared library built from the library's objects with a few
// exported helpers, so the real load, thread-exit and unload hooks can be
// exercised through dlopen, pthread exit, dlclose and process exit.
#pragma once

#include <cstdint>

extern "C" {
// Registers an at-exit callback that prints `tag` and a line feed; `tag`
// must outlive the library.
void attach_test_register(const char* tag);
// vml_status_set inside the library: stores the calling thread's status and
// returns the previous one.
int32_t attach_test_status_set(int32_t status);
int64_t attach_test_live_blocks();
int32_t attach_test_module_is_dll();
}

// Signatures for dlsym.
using attach_test_register_fn = void (*)(const char*);
using attach_test_status_set_fn = int32_t (*)(int32_t);
using attach_test_live_blocks_fn = int64_t (*)();
using attach_test_module_is_dll_fn = int32_t (*)();
