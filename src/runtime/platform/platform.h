// Platform layer: the only place where the library touches the operating
// system, the C runtime's process services and the processor's identification
// instructions. The library is designed on Windows services; the POSIX
// implementation maps each of them (posix_platform.cpp), the Win32 one uses
// them directly (win32_platform.cpp). Nothing above this layer includes a
// system header.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace qvn {

// ---- processor identification ---------------------------------------------
struct cpuid_regs {
  uint32_t eax, ebx, ecx, edx;
};

// A processor as the library sees it. The default provider executes the real
// instructions; tests install their own to present any processor.
struct cpu_provider {
  void (*cpuid)(uint32_t leaf, uint32_t subleaf, cpuid_regs* out);
  uint64_t (*xgetbv)(uint32_t reg);
};

void plat_cpuid(uint32_t leaf, uint32_t subleaf, cpuid_regs* out);
uint64_t plat_xgetbv(uint32_t reg);
// Installs a provider (null restores the real processor). Only for tests:
// call it before the first query of the process.
void plat_cpu_provider_set(const cpu_provider* p);
// The time-stamp counter, serialised by CPUID leaf 0 before it is read.
uint64_t plat_rdtsc_serialized();
// One pause instruction (spin-wait hint).
void plat_pause();

// ---- thread-local slots (TlsAlloc family) ----------------------------------
// Returns false when no slot can be had.
bool plat_tls_alloc(uint32_t* index);
void* plat_tls_get(uint32_t index);
bool plat_tls_set(uint32_t index, void* value);
void plat_tls_free(uint32_t index);

// ---- thread-exit notification ----------------------------------------------
// The library's thread-detach steps run when a thread that has used the
// library ends. A thread announces its use once with plat_thread_attach_note;
// the hook installed with plat_thread_detach_hook_set then runs at its exit.
void plat_thread_detach_hook_set(void (*hook)());
void plat_thread_attach_note();
// Stops thread-exit notifications; part of the unload path.
void plat_thread_detach_hook_remove();

// ---- memory ------------------------------------------------------------------
// The private heap of the vector-math state (HeapCreate family); destroying
// it gives back every block still allocated from it.
void* plat_heap_create();
void* plat_heap_alloc(void* heap, size_t size);
void plat_heap_free(void* heap, void* p);
void plat_heap_destroy(void* heap);
// Zero-filled local allocation (LocalAlloc with zero-fill) and its release.
void* plat_local_alloc_zeroed(size_t size);
void plat_local_free(void* p);
// The C runtime's allocator, as function pointers that compare equal
// wherever they are taken.
using crt_malloc_fn = void* (*)(size_t);
using crt_calloc_fn = void* (*)(size_t, size_t);
using crt_realloc_fn = void* (*)(void*, size_t);
using crt_free_fn = void (*)(void*);
crt_malloc_fn plat_crt_malloc();
crt_calloc_fn plat_crt_calloc();
crt_realloc_fn plat_crt_realloc();
crt_free_fn plat_crt_free();

// ---- optional libraries --------------------------------------------------------
// Loads an optional library by its design name ("libhxalloc.dll"). On POSIX
// the name maps to "libhxalloc.so" found on the normal library search path;
// on Windows the safe search order applies (the program's folder, System32
// and the folders the host added), never the working directory or PATH.
// Names holding a path separator are refused: an optional library is never
// taken from the working directory or any caller-chosen place.
void* plat_lib_open(const char* dll_name);
void* plat_lib_symbol(void* lib, const char* name);
void plat_lib_close(void* lib);
// As plat_lib_open, but only from the folder that holds this library itself.
void* plat_lib_open_beside_module(const char* dll_name);

// ---- message library ---------------------------------------------------------
// The thread's locale identifier (GetThreadLocale). POSIX threads carry no
// such number; there it is 1033 (English, United States).
uint32_t plat_thread_locale_id();
// Opens the optional message library of a locale: <this library's folder>/
// <locale id>/<dll_name> (POSIX: lib<name>.so). Null when it is absent.
void* plat_msg_library_open(uint32_t locale_id, const char* dll_name);
// Copies the text of message_id in language into buf, terminated, when it fits
// in size bytes; returns the text's length (0: no such message). The text
// ends in "\r\n", as message resources do. On Windows the library is a
// resource-only DLL with a message table, mapped as data and read with
// FormatMessage (insert sequences left as they are). On POSIX it exports
//   extern "C" uint32_t qvn_msg_lookup(uint32_t id, uint32_t language,
//                                      char* buf, uint32_t size);
// with this same contract.
uint32_t plat_msg_library_text(void* lib, uint32_t message_id, uint32_t language, char* buf,
                               uint32_t size);

// ---- environment -------------------------------------------------------------
// GetEnvironmentVariableA semantics: returns the value's length when it fits
// in size bytes with its terminator (copied to buf), the size it would need,
// terminator included, when it does not (buf untouched), and 0 when the
// variable is unset.
uint32_t plat_getenv(const char* name, char* buf, uint32_t size);
// Sets (value non-null) or removes (value null) a variable; false on failure.
bool plat_setenv(const char* name, const char* value);

// ---- scheduling, timing ---------------------------------------------------------
void plat_yield();                 // SwitchToThread
void plat_sleep_ms(uint32_t ms);   // Sleep; 0 gives up the time slice
// Performance counter and its frequency (QueryPerformanceCounter family):
// false when the counter is unusable.
bool plat_perf_counter(int64_t* value);
bool plat_perf_frequency(int64_t* value);
// The C runtime's clock() and its ticks per second.
long plat_clock();
long plat_clocks_per_sec();
// Monotonic seconds, independent of the processor's counter.
double plat_monotonic_seconds();

// ---- process ---------------------------------------------------------------------
// Ends the process at once with the given exit code, after flushing standard
// output; no at-exit work of the library or the host runs.
[[noreturn]] void plat_terminate(uint32_t code);
// True once the process has started to exit (as opposed to the library being
// unloaded while the process goes on).
bool plat_process_exiting();
// Arms the process-exit watch; called on first use of any state that the
// unload path releases. (Windows needs no watch: the loader says which kind
// of detach it is.)
void plat_exit_watch_arm();
// 1 when this code lives in a dynamic library, 0 when it is linked into the
// main executable.
int32_t plat_module_is_dll();

// ---- topology ----------------------------------------------------------------------
// The operating system's topology: processor cores, packages (NUMA nodes) and
// logical processors. False when the system cannot tell.
bool plat_topology_query(int32_t* cores, int32_t* packages, int32_t* logical);
// Affinity masks of the process and of the system (first 64 processors).
bool plat_affinity_masks(uint64_t* process_mask, uint64_t* system_mask);
// Pins the calling thread to mask; returns the previous mask or 0 on failure.
uint64_t plat_thread_affinity_set(uint64_t mask);

// ---- critical sections ---------------------------------------------------------------
struct plat_mutex;
plat_mutex* plat_mutex_create();
void plat_mutex_lock(plat_mutex* m);
void plat_mutex_unlock(plat_mutex* m);
void plat_mutex_destroy(plat_mutex* m);
// A critical section that its holder may enter again (as Windows critical
// sections always are); released by as many unlocks as locks.
plat_mutex* plat_mutex_create_recursive();
// Enters at once or returns false when another thread holds the section.
bool plat_mutex_try_lock(plat_mutex* m);

// ---- sharing between processes ---------------------------------------------------------
// A machine-wide mutex by name (CreateMutexA; POSIX: an owner-only shm_open
// object locked with flock). When the call creates it, *created is true and
// the caller owns it; otherwise it is opened unowned. Null on failure, and
// for an object of that name that another user owns or may write.
struct plat_named_mutex;
plat_named_mutex* plat_named_mutex_open(const char* name, bool* created);
// Waits without a time limit; false on failure.
bool plat_named_mutex_wait(plat_named_mutex* m);
void plat_named_mutex_release(plat_named_mutex* m);
void plat_named_mutex_close(plat_named_mutex* m);
// A machine-wide zero-filled memory block of size bytes by name, mapped
// read-write (CreateFileMappingA on the paging file; POSIX: shm_open). Only
// the calling user may open it; an existing block of another owner or with
// wider access is refused. Null on failure. The name stays valid while
// the block is open.
struct plat_shared_memory;
plat_shared_memory* plat_shared_memory_open(const char* name, size_t size);
void* plat_shared_memory_view(plat_shared_memory* m);
void plat_shared_memory_close(plat_shared_memory* m);
// The calling process's id.
uint32_t plat_process_id();
// 0 only when no process of that id exists; 1 when it is alive or the system
// will not say (a process of another user that cannot be opened is alive).
int32_t plat_process_exists(uint32_t pid);

// ---- files ------------------------------------------------------------------------------
// True when path names a regular file (not a folder).
bool plat_is_regular_file(const char* path);
// Registers fn with the exit-time list of this library's C runtime; it runs
// at process exit or when the library is unloaded. False on failure.
bool plat_crt_atexit(void (*fn)());

// ---- the host's C runtime ---------------------------------------------------------------
// Formatted output to the host's standard output and formatted string I/O,
// through the C runtime the host process uses.
int plat_vprintf_stdout(const char* fmt, va_list ap);
void plat_flush_stdout();
int plat_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap);
int plat_vsscanf(const char* str, const char* fmt, va_list ap);

}  // namespace qvn
