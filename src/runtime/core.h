// Runtime core services: spin locks, the library's at-exit stack, fatal
// exit, environment access, the verbose flag, letter comparison, bounded
// string and memory routines, the per-thread vector-math state and the
// attach/detach steps.
#pragma once

#include <atomic>
#include <cstdint>

namespace qvn {

// ---- spin locks, at-exit stack, fatal exit -----------------------------------
// A lock word: 0 free, 1 held; not re-entrant. Define one per protected
// resource at namespace scope (constant-initialised, no constructor runs).
using lock_word = std::atomic<int32_t>;

void spin_lock(lock_word* w);
int32_t spin_try_lock(lock_word* w);
void spin_unlock(lock_word* w);
int32_t tpx_hook_load();

// Callbacks run last-registered first when the library is unloaded.
using atexit_callback = int32_t (*)(void* arg);
int32_t atexit_register(atexit_callback cb, void* arg);
void atexit_run_all();

// Ends the process with the code after flushing standard output; the
// library's at-exit stack does not run.
[[noreturn]] void fatal_exit(uint32_t code);

// ---- environment and verbose flag ----------------------------------------------
// Positive: value length (value in buf); 0: unset or empty; negative: minus
// the buffer size the value would need (buf holds an empty string).
int32_t env_get(const char* name, char* buf, int32_t len);
// Address of the process-wide verbose flag (0 off, 1 on), read on first call.
std::atomic<int32_t>* verbose_mode_get();

// ---- letter comparison ------------------------------------------------------------
// 1 when the first characters are the same letter regardless of case. The
// hidden lengths of Fortran-style callers are accepted and ignored.
int32_t LSAME(const char* a, const char* b, int64_t la = 1, int64_t lb = 1);
void empty_callback(...);

// ---- bounded string and memory routines ------------------------------------------
enum : int32_t {
  bounded_ok = 0,
  bounded_null = 400,
  bounded_zero_size = 401,
  bounded_too_big = 403,
  bounded_overlap = 404,
  bounded_no_space = 406,
};
uint64_t strnlen_s(const char* s, uint64_t dmax);
int32_t strncpy_s(char* dest, uint64_t dmax, const char* src, uint64_t slen);
int32_t memcpy_s(void* dest, uint64_t dmax, const void* src, uint64_t smax);
int32_t memmove_s(void* dest, uint64_t dmax, const void* src, uint64_t smax);
int32_t memcpy_checked(void* dest, uint64_t dmax, const void* src, uint64_t smax);

// ---- per-thread vector-math state ----------------------------------------------------
struct vml_thread_state {
  uint32_t mode;     // 0: not set yet (first reader stores the default)
  int32_t status;    // last status, 0 initially
  uint64_t reserved; // zeroed, unused
  uint64_t pad[2];
};
static_assert(sizeof(vml_thread_state) == 32, "vector-math block is 32 bytes");

vml_thread_state* vml_state_get();
int32_t vml_status_set(int32_t status);
uint32_t* vml_mode_static_slot();
int32_t* vml_status_static_slot();
void vml_state_free_thread(vml_thread_state* block);
void vml_state_shutdown();
void vml_state_detach(int32_t reason);
int32_t module_is_dll();
// Blocks handed out and not yet given back (diagnostics and tests).
int64_t vml_state_live_blocks();

// ---- attach and detach -------------------------------------------------------------------
// Detach reasons, as the Windows loader numbers them.
enum : uint32_t {
  dll_process_detach = 0,
  dll_process_attach = 1,
  dll_thread_attach = 2,
  dll_thread_detach = 3,
};
// The body of the library's entry point, shared by both platforms' hooks.
// reserved is null when the library is unloaded while the process goes on.
int32_t dll_main_body(uint32_t reason, void* reserved);
void on_thread_detach();
void on_thread_detach_mem();
void on_process_detach();
void on_process_detach_services();
void library_shutdown();

}  // namespace qvn
