// Win32 implementation of the platform layer: the library's native services.
// The host C runtime binding lives in win32_crt.cpp, the DLL entry point in
// win32_attach.cpp.
#include "runtime/platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <sddl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/platform/win32_internal.h"

namespace qvn {

namespace {

// Search only the application's folder, System32 and the folders the host
// added with AddDllDirectory: never the working directory or PATH, where
// anybody may have left a library of the same name.
constexpr DWORD k_safe_search = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
// A library named by its full path: its own folder serves its dependencies.
constexpr DWORD k_safe_search_beside = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

bool has_separator(const char* s) {
  return std::strchr(s, '/') != nullptr || std::strchr(s, '\\') != nullptr ||
         std::strchr(s, ':') != nullptr;
}

}  // namespace

// ---- thread-local slots ------------------------------------------------------
bool plat_tls_alloc(uint32_t* index) {
  DWORD i = TlsAlloc();
  if (i == TLS_OUT_OF_INDEXES) return false;
  *index = i;
  return true;
}

void* plat_tls_get(uint32_t index) { return TlsGetValue(index); }
bool plat_tls_set(uint32_t index, void* value) { return TlsSetValue(index, value) != 0; }
void plat_tls_free(uint32_t index) { TlsFree(index); }

// ---- thread-exit notification ----------------------------------------------
// The loader calls DllMain for every thread that ends while the library is
// loaded, so no thread has to announce itself; the entry point runs the
// thread-detach steps directly (win32_attach.cpp).
void plat_thread_detach_hook_set(void (*)()) {}
void plat_thread_attach_note() {}
void plat_thread_detach_hook_remove() {}

// ---- memory ------------------------------------------------------------------
// A growable private heap with serialised access: blocks of several threads
// come from it at once.
void* plat_heap_create() { return HeapCreate(0, 32, 0); }
void* plat_heap_alloc(void* heap, size_t size) {
  return heap ? HeapAlloc(static_cast<HANDLE>(heap), 0, size) : nullptr;
}
void plat_heap_free(void* heap, void* p) {
  if (heap && p) HeapFree(static_cast<HANDLE>(heap), 0, p);
}
void plat_heap_destroy(void* heap) {
  if (heap) HeapDestroy(static_cast<HANDLE>(heap));
}

void* plat_local_alloc_zeroed(size_t size) { return LocalAlloc(LMEM_ZEROINIT, size); }
void plat_local_free(void* p) {
  if (p) LocalFree(p);
}

crt_malloc_fn plat_crt_malloc() { return &std::malloc; }
crt_calloc_fn plat_crt_calloc() { return &std::calloc; }
crt_realloc_fn plat_crt_realloc() { return &std::realloc; }
crt_free_fn plat_crt_free() { return &std::free; }

// ---- optional libraries -----------------------------------------------------------
void* plat_lib_open(const char* dll_name) {
  if (!dll_name || !*dll_name || has_separator(dll_name)) return nullptr;
  return LoadLibraryExA(dll_name, nullptr, k_safe_search);
}

void* plat_lib_symbol(void* lib, const char* name) {
  if (!lib) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

void plat_lib_close(void* lib) {
  if (lib) FreeLibrary(static_cast<HMODULE>(lib));
}

namespace {

// <folder of this module>\[subfolder\]name into path. The folder is the one
// the loader took this library from, never the working directory.
bool module_folder_path(const char* subfolder, const char* dll_name, char* path, size_t size) {
  if (!dll_name || !*dll_name || has_separator(dll_name)) return false;
  if (subfolder && (!*subfolder || has_separator(subfolder) || std::strcmp(subfolder, ".") == 0 ||
                    std::strcmp(subfolder, "..") == 0))
    return false;
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&module_folder_path), &self))
    return false;
  char file[MAX_PATH];
  DWORD n = GetModuleFileNameA(self, file, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;  // cut paths name the wrong folder
  const char* slash = std::strrchr(file, '\\');
  if (!slash) return false;  // no folder known: do not guess one
  int w = std::snprintf(path, size, "%.*s\\%s%s%s", static_cast<int>(slash - file), file,
                        subfolder ? subfolder : "", subfolder ? "\\" : "", dll_name);
  return w > 0 && static_cast<size_t>(w) < size;
}

}  // namespace

void* plat_lib_open_beside_module(const char* dll_name) {
  char path[MAX_PATH + 64];
  if (!module_folder_path(nullptr, dll_name, path, sizeof path)) return nullptr;
  return LoadLibraryExA(path, nullptr, k_safe_search_beside);
}

// ---- message library ----------------------------------------------------------------
uint32_t plat_thread_locale_id() { return GetThreadLocale(); }

// A message library holds resources only: it is mapped as an image resource,
// so none of its code ever runs in the host.
void* plat_msg_library_open(uint32_t locale_id, const char* dll_name) {
  char folder[16];
  std::snprintf(folder, sizeof folder, "%u", static_cast<unsigned>(locale_id));
  char path[MAX_PATH + 64];
  if (!module_folder_path(folder, dll_name, path, sizeof path)) return nullptr;
  return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
}

// Insert sequences are left as they are: the texts are printf formats, and
// there is no argument array for FormatMessage to read.
uint32_t plat_msg_library_text(void* lib, uint32_t message_id, uint32_t language, char* buf,
                               uint32_t size) {
  if (!lib || !buf || size == 0) return 0;
  char* text = nullptr;
  DWORD len = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             lib, message_id, language, reinterpret_cast<LPSTR>(&text), 512, nullptr);
  if (len > 0 && len < size) std::memcpy(buf, text, static_cast<size_t>(len) + 1);
  if (text) LocalFree(text);
  return len;
}

// ---- environment ------------------------------------------------------------------
uint32_t plat_getenv(const char* name, char* buf, uint32_t size) {
  char empty[1];
  return GetEnvironmentVariableA(name, size ? buf : empty, size);
}

bool plat_setenv(const char* name, const char* value) {
  return SetEnvironmentVariableA(name, value) != 0;
}

// ---- scheduling, timing ----------------------------------------------------------
void plat_yield() { SwitchToThread(); }
void plat_sleep_ms(uint32_t ms) { Sleep(ms); }

bool plat_perf_counter(int64_t* value) {
  LARGE_INTEGER v;
  if (!QueryPerformanceCounter(&v)) return false;
  *value = v.QuadPart;
  return true;
}

bool plat_perf_frequency(int64_t* value) {
  LARGE_INTEGER v;
  if (!QueryPerformanceFrequency(&v) || v.QuadPart <= 0) return false;
  *value = v.QuadPart;
  return true;
}

// The Windows C runtime's clock() counts wall-clock time since start-up.
long plat_clock() { return static_cast<long>(std::clock()); }
long plat_clocks_per_sec() { return CLOCKS_PER_SEC; }

// The system tick count: no processor counter behind it.
double plat_monotonic_seconds() { return static_cast<double>(GetTickCount64()) * 1e-3; }

// ---- process ------------------------------------------------------------------------
void plat_terminate(uint32_t code) {
  plat_flush_stdout();
  TerminateProcess(GetCurrentProcess(), code);
  // TerminateProcess on the own process does not return; should it ever,
  // there is still no way back to the caller.
  ExitProcess(code);
}

namespace {
std::atomic<bool> g_process_exiting{false};
}

void win32_note_process_exit() { g_process_exiting.store(true, std::memory_order_release); }

// The loader tells the entry point which kind of detach it is (the reserved
// pointer), so there is nothing to watch for.
bool plat_process_exiting() { return g_process_exiting.load(std::memory_order_acquire); }
void plat_exit_watch_arm() {}

int32_t plat_module_is_dll() {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(reinterpret_cast<LPCVOID>(&plat_module_is_dll), &info, sizeof info) != sizeof info)
    return 0;
  return info.AllocationBase == static_cast<void*>(GetModuleHandleA(nullptr)) ? 0 : 1;
}

// ---- topology --------------------------------------------------------------------------
bool plat_topology_query(int32_t* cores, int32_t* packages, int32_t* logical) {
  DWORD bytes = 0;
  GetLogicalProcessorInformation(nullptr, &bytes);
  if (bytes == 0) return false;
  auto* info = static_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION*>(std::malloc(bytes));
  if (!info) return false;
  if (!GetLogicalProcessorInformation(info, &bytes)) {
    std::free(info);
    return false;
  }
  int32_t ncores = 0, nnodes = 0, nlogical = 0;
  for (size_t i = 0, n = bytes / sizeof *info; i < n; ++i) {
    if (info[i].Relationship == RelationProcessorCore) {
      ++ncores;
      for (ULONG_PTR m = info[i].ProcessorMask; m; m &= m - 1) ++nlogical;
    } else if (info[i].Relationship == RelationNumaNode) {
      ++nnodes;
    }
  }
  std::free(info);
  if (ncores <= 0 || nlogical <= 0) return false;
  *cores = ncores;
  *packages = nnodes > 0 ? nnodes : 1;
  *logical = nlogical;
  return true;
}

bool plat_affinity_masks(uint64_t* process_mask, uint64_t* system_mask) {
  DWORD_PTR pm = 0, sm = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &pm, &sm)) return false;
  *process_mask = pm;
  *system_mask = sm;
  return true;
}

uint64_t plat_thread_affinity_set(uint64_t mask) {
  return SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask));
}

// ---- critical sections ------------------------------------------------------------------
struct plat_mutex {
  CRITICAL_SECTION cs;
};

plat_mutex* plat_mutex_create() {
  auto* m = static_cast<plat_mutex*>(std::malloc(sizeof(plat_mutex)));
  if (m) InitializeCriticalSection(&m->cs);
  return m;
}
void plat_mutex_lock(plat_mutex* m) { EnterCriticalSection(&m->cs); }
void plat_mutex_unlock(plat_mutex* m) { LeaveCriticalSection(&m->cs); }
void plat_mutex_destroy(plat_mutex* m) {
  if (!m) return;
  DeleteCriticalSection(&m->cs);
  std::free(m);
}

// Critical sections are re-entrant for their holder already.
plat_mutex* plat_mutex_create_recursive() { return plat_mutex_create(); }
bool plat_mutex_try_lock(plat_mutex* m) { return TryEnterCriticalSection(&m->cs) != 0; }

// ---- sharing between processes ----------------------------------------------------------
namespace {

// Named objects are created with access for their owner only (every right a
// mutex or a section has, spelled out: generic rights in an ACE are not
// mapped everywhere); where the system cannot build that descriptor the
// default one of the user applies.
struct owner_only_sa {
  SECURITY_ATTRIBUTES sa;
  PSECURITY_DESCRIPTOR sd;
};

// The security functions live in advapi32, which the library does not import:
// a static import loads it (and, on some systems, a second C runtime) into
// every host process at attach, which would change the runtime the messages
// are bound to. They are looked up here, in the only place that needs them.
void owner_only_make(owner_only_sa* o) {
  o->sd = nullptr;
  o->sa.nLength = sizeof o->sa;
  o->sa.bInheritHandle = FALSE;
  o->sa.lpSecurityDescriptor = nullptr;
  HMODULE adv = LoadLibraryExA("advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!adv) return;
  using open_token_fn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
  using token_info_fn = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
  using sid_text_fn = BOOL(WINAPI*)(PSID, LPSTR*);
  using sddl_fn = BOOL(WINAPI*)(LPCSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
  const auto open_token = reinterpret_cast<open_token_fn>(
      reinterpret_cast<void (*)()>(GetProcAddress(adv, "OpenProcessToken")));
  const auto token_info = reinterpret_cast<token_info_fn>(
      reinterpret_cast<void (*)()>(GetProcAddress(adv, "GetTokenInformation")));
  const auto sid_text = reinterpret_cast<sid_text_fn>(
      reinterpret_cast<void (*)()>(GetProcAddress(adv, "ConvertSidToStringSidA")));
  const auto sddl_to_sd = reinterpret_cast<sddl_fn>(reinterpret_cast<void (*)()>(
      GetProcAddress(adv, "ConvertStringSecurityDescriptorToSecurityDescriptorA")));
  HANDLE token = nullptr;
  if (open_token && token_info && sid_text && sddl_to_sd &&
      open_token(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    alignas(8) char user[256];
    DWORD size = 0;
    char* sid = nullptr;
    if (token_info(token, TokenUser, user, sizeof user, &size) &&
        sid_text(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid)) {
      char sddl[256];
      int w = std::snprintf(sddl, sizeof sddl, "D:P(A;;0x1F001F;;;%s)", sid);
      if (w > 0 && static_cast<size_t>(w) < sizeof sddl &&
          sddl_to_sd(sddl, SDDL_REVISION_1, &o->sd, nullptr))
        o->sa.lpSecurityDescriptor = o->sd;
      LocalFree(sid);
    }
    CloseHandle(token);
  }
  FreeLibrary(adv);
}

void owner_only_free(owner_only_sa* o) {
  if (o->sd) LocalFree(o->sd);
}

}  // namespace

struct plat_named_mutex {
  HANDLE h;
};

plat_named_mutex* plat_named_mutex_open(const char* name, bool* created) {
  if (!created || !name || !*name) return nullptr;
  owner_only_sa o;
  owner_only_make(&o);
  HANDLE h = CreateMutexA(&o.sa, TRUE, name);
  DWORD err = GetLastError();
  owner_only_free(&o);
  if (!h) return nullptr;
  *created = err != ERROR_ALREADY_EXISTS;
  auto* m = static_cast<plat_named_mutex*>(std::malloc(sizeof(plat_named_mutex)));
  if (!m) {
    if (*created) ReleaseMutex(h);
    CloseHandle(h);
    return nullptr;
  }
  m->h = h;
  return m;
}

bool plat_named_mutex_wait(plat_named_mutex* m) {
  if (!m) return false;
  DWORD r = WaitForSingleObject(m->h, INFINITE);
  // An abandoned mutex is owned now; its holder died, the table it guards is
  // checked by its user anyway.
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

void plat_named_mutex_release(plat_named_mutex* m) {
  if (m) ReleaseMutex(m->h);
}

void plat_named_mutex_close(plat_named_mutex* m) {
  if (!m) return;
  CloseHandle(m->h);
  std::free(m);
}

// The mapping handle stays open with the view: a name lives only as long as
// some handle to its object.
struct plat_shared_memory {
  HANDLE mapping;
  void* view;
};

plat_shared_memory* plat_shared_memory_open(const char* name, size_t size) {
  if (!name || !*name || size == 0) return nullptr;
  owner_only_sa o;
  owner_only_make(&o);
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, &o.sa, PAGE_READWRITE,
                                static_cast<DWORD>(static_cast<uint64_t>(size) >> 32),
                                static_cast<DWORD>(size), name);
  owner_only_free(&o);
  if (!h) return nullptr;
  void* view = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, size);
  auto* m = view ? static_cast<plat_shared_memory*>(std::malloc(sizeof(plat_shared_memory))) : nullptr;
  if (!m) {
    if (view) UnmapViewOfFile(view);
    CloseHandle(h);
    return nullptr;
  }
  m->mapping = h;
  m->view = view;
  return m;
}

void* plat_shared_memory_view(plat_shared_memory* m) { return m ? m->view : nullptr; }

void plat_shared_memory_close(plat_shared_memory* m) {
  if (!m) return;
  UnmapViewOfFile(m->view);
  CloseHandle(m->mapping);
  std::free(m);
}

uint32_t plat_process_id() { return GetCurrentProcessId(); }

int32_t plat_process_exists(uint32_t pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER ? 0 : 1;  // denied: alive
  DWORD r = WaitForSingleObject(h, 0);
  CloseHandle(h);
  return r == WAIT_TIMEOUT ? 1 : 0;
}

// ---- files --------------------------------------------------------------------------------
bool plat_is_regular_file(const char* path) {
  struct _stat64i32 st;
  return path && _stat64i32(path, &st) == 0 && (st.st_mode & 0x8000) != 0;
}

bool plat_crt_atexit(void (*fn)()) { return fn && std::atexit(fn) == 0; }

}  // namespace qvn
