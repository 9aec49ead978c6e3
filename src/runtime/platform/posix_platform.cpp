// POSIX implementation of the platform layer (Linux, glibc).
#include "runtime/platform/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" int __cxa_atexit(void (*fn)(void*), void* arg, void* dso);

namespace qvn {

// ---- thread-local slots ------------------------------------------------------
// The slots are a table in the library's own thread-local storage, not
// pthread keys. At thread exit glibc visits the keys in index order and clears
// each value before it calls that key's destructor, so a value kept under a key
// whose index is below the thread-exit key's would be gone by the time the
// thread-detach steps look for it, and the block behind it would leak. The
// storage of a thread_local variable outlives every key destructor. A
// generation number per slot hides the values of a freed slot in every thread,
// as TlsFree does, so a slot handed out again starts out null everywhere.
namespace {

constexpr uint32_t k_tls_slots = 64;
std::atomic<uint32_t> g_tls_in_use[k_tls_slots];
std::atomic<uint64_t> g_tls_generation[k_tls_slots];

struct tls_cell {
  uint64_t generation;
  void* value;
};
thread_local tls_cell t_tls[k_tls_slots];

}  // namespace

bool plat_tls_alloc(uint32_t* index) {
  for (uint32_t i = 0; i < k_tls_slots; ++i) {
    uint32_t expected = 0;
    if (g_tls_in_use[i].compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
      *index = i;
      return true;
    }
  }
  return false;
}

void* plat_tls_get(uint32_t index) {
  if (index >= k_tls_slots) return nullptr;
  const tls_cell& c = t_tls[index];
  return c.generation == g_tls_generation[index].load(std::memory_order_acquire) ? c.value
                                                                                 : nullptr;
}

bool plat_tls_set(uint32_t index, void* value) {
  if (index >= k_tls_slots || !g_tls_in_use[index].load(std::memory_order_acquire)) return false;
  tls_cell& c = t_tls[index];
  c.generation = g_tls_generation[index].load(std::memory_order_acquire);
  c.value = value;
  return true;
}

void plat_tls_free(uint32_t index) {
  if (index >= k_tls_slots) return;
  g_tls_generation[index].fetch_add(1, std::memory_order_acq_rel);
  g_tls_in_use[index].store(0, std::memory_order_release);
}

// ---- thread-exit notification ----------------------------------------------------
// A pthread key whose destructor runs the library's thread-detach steps. The
// destructor only runs for threads whose key value is non-null, that is for
// threads that announced their use of the library.
namespace {

std::atomic<void (*)()> g_detach_hook{nullptr};
pthread_mutex_t g_detach_key_mutex = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> g_detach_key_live{false};
pthread_key_t g_detach_key;

void detach_key_destructor(void*) {
  void (*hook)() = g_detach_hook.load(std::memory_order_acquire);
  if (hook) hook();
}

}  // namespace

void plat_thread_detach_hook_set(void (*hook)()) {
  g_detach_hook.store(hook, std::memory_order_release);
}

void plat_thread_attach_note() {
  if (!g_detach_key_live.load(std::memory_order_acquire)) {
    pthread_mutex_lock(&g_detach_key_mutex);
    if (!g_detach_key_live.load(std::memory_order_relaxed)) {
      if (pthread_key_create(&g_detach_key, detach_key_destructor) != 0) {
        pthread_mutex_unlock(&g_detach_key_mutex);
        return;
      }
      g_detach_key_live.store(true, std::memory_order_release);
    }
    pthread_mutex_unlock(&g_detach_key_mutex);
  }
  if (pthread_getspecific(g_detach_key) == nullptr) {
    static char marker;
    pthread_setspecific(g_detach_key, &marker);
  }
}

void plat_thread_detach_hook_remove() {
  g_detach_hook.store(nullptr, std::memory_order_release);
  pthread_mutex_lock(&g_detach_key_mutex);
  if (g_detach_key_live.load(std::memory_order_relaxed)) {
    pthread_key_delete(g_detach_key);
    g_detach_key_live.store(false, std::memory_order_release);
  }
  pthread_mutex_unlock(&g_detach_key_mutex);
}

// ---- memory ----------------------------------------------------------------------
// A private heap keeps its blocks on a list, so that destroying it gives back
// the blocks of threads still alive, as HeapDestroy does. The list links sit
// in front of each block and keep the C runtime's 16-byte alignment.
namespace {

struct heap_link {
  heap_link* prev;
  heap_link* next;
};
static_assert(sizeof(heap_link) == 16, "heap blocks keep 16-byte alignment");

struct private_heap {
  pthread_mutex_t mutex;
  heap_link blocks;
};

}  // namespace

void* plat_heap_create() {
  auto* h = static_cast<private_heap*>(std::malloc(sizeof(private_heap)));
  if (!h) return nullptr;
  pthread_mutex_init(&h->mutex, nullptr);
  h->blocks.prev = h->blocks.next = &h->blocks;
  return h;
}

void* plat_heap_alloc(void* heap, size_t size) {
  auto* h = static_cast<private_heap*>(heap);
  if (!h || size > SIZE_MAX - sizeof(heap_link)) return nullptr;
  auto* b = static_cast<heap_link*>(std::malloc(sizeof(heap_link) + size));
  if (!b) return nullptr;
  pthread_mutex_lock(&h->mutex);
  b->prev = &h->blocks;
  b->next = h->blocks.next;
  h->blocks.next->prev = b;
  h->blocks.next = b;
  pthread_mutex_unlock(&h->mutex);
  return b + 1;
}

void plat_heap_free(void* heap, void* p) {
  auto* h = static_cast<private_heap*>(heap);
  if (!h || !p) return;
  heap_link* b = static_cast<heap_link*>(p) - 1;
  pthread_mutex_lock(&h->mutex);
  b->prev->next = b->next;
  b->next->prev = b->prev;
  pthread_mutex_unlock(&h->mutex);
  std::free(b);
}

void plat_heap_destroy(void* heap) {
  auto* h = static_cast<private_heap*>(heap);
  if (!h) return;
  for (heap_link* b = h->blocks.next; b != &h->blocks;) {
    heap_link* next = b->next;
    std::free(b);
    b = next;
  }
  pthread_mutex_destroy(&h->mutex);
  std::free(h);
}

void* plat_local_alloc_zeroed(size_t size) { return std::calloc(1, size); }
void plat_local_free(void* p) { std::free(p); }

crt_malloc_fn plat_crt_malloc() { return &std::malloc; }
crt_calloc_fn plat_crt_calloc() { return &std::calloc; }
crt_realloc_fn plat_crt_realloc() { return &std::realloc; }
crt_free_fn plat_crt_free() { return &std::free; }

// ---- optional libraries -----------------------------------------------------------
namespace {

bool has_separator(const char* s) {
  return std::strchr(s, '/') != nullptr || std::strchr(s, '\\') != nullptr;
}

// "libhxalloc.dll" -> "libhxalloc.so", "hbvault.dll" -> "libhbvault.so";
// a name that is already a shared-object name ("libtqoff.so.5") stays.
bool so_name_of(const char* dll_name, char* out, size_t size) {
  size_t n = std::strlen(dll_name);
  if (std::strstr(dll_name, ".so") != nullptr && (n < 4 || std::strcmp(dll_name + n - 4, ".dll") != 0)) {
    if (n >= size) return false;
    std::memcpy(out, dll_name, n + 1);
    return true;
  }
  if (n >= 4 && std::strcmp(dll_name + n - 4, ".dll") == 0) n -= 4;
  const char* prefix = std::strncmp(dll_name, "lib", 3) == 0 ? "" : "lib";
  int w = std::snprintf(out, size, "%s%.*s.so", prefix, static_cast<int>(n), dll_name);
  return w > 0 && static_cast<size_t>(w) < size;
}

}  // namespace

void* plat_lib_open(const char* dll_name) {
  if (!dll_name || !*dll_name || has_separator(dll_name)) return nullptr;
  char so[256];
  if (!so_name_of(dll_name, so, sizeof so)) return nullptr;
  // A bare name makes the dynamic loader search only the system's library
  // path (LD_LIBRARY_PATH, the cache, the default folders), never the
  // working directory.
  return dlopen(so, RTLD_NOW | RTLD_LOCAL);
}

namespace {

// Opens <folder of this module>/[subfolder/]lib<name>.so. The folder is the
// one the loader took this code from, never the working directory.
void* open_in_module_folder(const char* subfolder, const char* dll_name) {
  if (!dll_name || !*dll_name || has_separator(dll_name)) return nullptr;
  if (subfolder && (!*subfolder || has_separator(subfolder) || std::strcmp(subfolder, ".") == 0 ||
                    std::strcmp(subfolder, "..") == 0))
    return nullptr;
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&open_in_module_folder), &info) || !info.dli_fname)
    return nullptr;
  const char* slash = std::strrchr(info.dli_fname, '/');
  if (!slash) return nullptr;  // no folder known: do not guess one
  char so[256];
  if (!so_name_of(dll_name, so, sizeof so)) return nullptr;
  char path[4096];
  int w = std::snprintf(path, sizeof path, "%.*s/%s%s%s",
                        static_cast<int>(slash - info.dli_fname), info.dli_fname,
                        subfolder ? subfolder : "", subfolder ? "/" : "", so);
  if (w <= 0 || static_cast<size_t>(w) >= sizeof path) return nullptr;
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void* plat_lib_open_beside_module(const char* dll_name) {
  return open_in_module_folder(nullptr, dll_name);
}

void* plat_lib_symbol(void* lib, const char* name) {
  return lib ? dlsym(lib, name) : nullptr;
}

void plat_lib_close(void* lib) {
  if (lib) dlclose(lib);
}

// ---- message library ----------------------------------------------------------------
uint32_t plat_thread_locale_id() { return 1033; }

void* plat_msg_library_open(uint32_t locale_id, const char* dll_name) {
  char folder[16];
  std::snprintf(folder, sizeof folder, "%u", locale_id);
  return open_in_module_folder(folder, dll_name);
}

uint32_t plat_msg_library_text(void* lib, uint32_t message_id, uint32_t language, char* buf,
                               uint32_t size) {
  using lookup_fn = uint32_t (*)(uint32_t, uint32_t, char*, uint32_t);
  void* sym = lib ? dlsym(lib, "qvn_msg_lookup") : nullptr;
  if (!sym || !buf || size == 0) return 0;
  return reinterpret_cast<lookup_fn>(sym)(message_id, language, buf, size);
}

// ---- environment ------------------------------------------------------------------
uint32_t plat_getenv(const char* name, char* buf, uint32_t size) {
  const char* v = std::getenv(name);
  if (!v) return 0;
  size_t len = std::strlen(v);
  if (len >= 0xFFFFFFFFu) return 0xFFFFFFFFu;
  if (len + 1 > size) return static_cast<uint32_t>(len + 1);
  std::memcpy(buf, v, len + 1);
  return static_cast<uint32_t>(len);
}

bool plat_setenv(const char* name, const char* value) {
  return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

// ---- scheduling, timing ----------------------------------------------------------
void plat_yield() { sched_yield(); }

void plat_sleep_ms(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool plat_perf_counter(int64_t* value) {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *value = static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  return true;
}

bool plat_perf_frequency(int64_t* value) {
  *value = 1000000000LL;
  return true;
}

// The host C runtime of the design counts wall-clock milliseconds in clock();
// POSIX clock() counts processor time, so the monotonic clock stands in.
long plat_clock() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec * 1000L + ts.tv_nsec / 1000000L);
}

long plat_clocks_per_sec() { return 1000; }

double plat_monotonic_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// ---- process ------------------------------------------------------------------------
void plat_terminate(uint32_t code) {
  std::fflush(stdout);
  _exit(static_cast<int>(code));
}

// Telling process exit apart from dlclose: both run the library's ELF
// destructor. On first use the library registers, with an owner that is no module, a
// call of sem_post on a semaphore that it never frees. exit() runs that call
// before the destructors of loaded modules; dlclose() does not run it. So the
// destructor sees a posted semaphore only when the process is exiting. The
// registered call lives in the C library and its argument on the heap, so it
// stays valid after this library has been unloaded. The owner handle is the
// semaphore's own address: it names no loaded module, so no dlclose() runs
// the call, and being non-null it keeps the argument (some runtimes, such as
// the thread sanitizer's, treat a null owner as atexit() and drop it).
namespace {
std::atomic<sem_t*> g_exit_sem{nullptr};
}

void plat_exit_watch_arm() {
  if (g_exit_sem.load(std::memory_order_acquire)) return;
  sem_t* s = static_cast<sem_t*>(std::malloc(sizeof(sem_t)));
  if (!s) return;
  sem_init(s, 0, 0);
  sem_t* expected = nullptr;
  if (!g_exit_sem.compare_exchange_strong(expected, s)) {
    sem_destroy(s);
    std::free(s);
    return;
  }
  __cxa_atexit(reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(&sem_post)), s, s);
}

bool plat_process_exiting() {
  sem_t* s = g_exit_sem.load(std::memory_order_acquire);
  if (!s) return false;
  int v = 0;
  sem_getvalue(s, &v);
  return v > 0;
}

namespace {
struct module_probe {
  uintptr_t addr;
  int index;
  int found;
};

int find_module(dl_phdr_info* info, size_t, void* data) {
  auto* p = static_cast<module_probe*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
    if (p->addr >= lo && p->addr < lo + ph.p_memsz) {
      p->found = p->index;
      return 1;
    }
  }
  ++p->index;
  return 0;
}
}  // namespace

int32_t plat_module_is_dll() {
  // The first object that the loader lists is the main executable.
  module_probe p{reinterpret_cast<uintptr_t>(&plat_module_is_dll), 0, -1};
  dl_iterate_phdr(find_module, &p);
  return p.found > 0 ? 1 : 0;
}

// ---- topology --------------------------------------------------------------------------
namespace {

bool read_int_file(const char* path, long* out) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  bool ok = std::fscanf(f, "%ld", out) == 1;
  std::fclose(f);
  return ok;
}

}  // namespace

bool plat_topology_query(int32_t* cores, int32_t* packages, int32_t* logical) {
  long ncpu = sysconf(_SC_NPROCESSORS_ONLN);
  if (ncpu <= 0) return false;
  // Distinct (package, core) pairs over the online processors.
  const int kMax = 4096;
  static long pairs[kMax][2];  // guarded by the caller's topology lock
  int npairs = 0;
  DIR* d = opendir("/sys/devices/system/cpu");
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, "cpu", 3) != 0 || e->d_name[3] < '0' || e->d_name[3] > '9')
      continue;
    char path[512];
    long pkg = 0, core = 0;
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/%s/topology/physical_package_id", e->d_name);
    if (!read_int_file(path, &pkg)) continue;
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/%s/topology/core_id", e->d_name);
    if (!read_int_file(path, &core)) continue;
    bool seen = false;
    for (int i = 0; i < npairs && !seen; ++i) seen = pairs[i][0] == pkg && pairs[i][1] == core;
    if (!seen && npairs < kMax) {
      pairs[npairs][0] = pkg;
      pairs[npairs][1] = core;
      ++npairs;
    }
  }
  closedir(d);
  int nodes = 0;
  if (DIR* nd = opendir("/sys/devices/system/node")) {
    while (dirent* e = readdir(nd))
      if (std::strncmp(e->d_name, "node", 4) == 0 && e->d_name[4] >= '0' && e->d_name[4] <= '9')
        ++nodes;
    closedir(nd);
  }
  *cores = npairs > 0 ? npairs : static_cast<int32_t>(ncpu);
  *packages = nodes > 0 ? nodes : 1;
  *logical = static_cast<int32_t>(ncpu);
  return true;
}

bool plat_affinity_masks(uint64_t* process_mask, uint64_t* system_mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  uint64_t pm = 0;
  for (int i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &set)) pm |= uint64_t{1} << i;
  long n = sysconf(_SC_NPROCESSORS_CONF);
  if (n <= 0) return false;
  uint64_t sm = n >= 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1);
  *process_mask = pm;
  *system_mask = sm;
  return true;
}

uint64_t plat_thread_affinity_set(uint64_t mask) {
  cpu_set_t old, set;
  CPU_ZERO(&old);
  if (pthread_getaffinity_np(pthread_self(), sizeof old, &old) != 0) return 0;
  CPU_ZERO(&set);
  for (int i = 0; i < 64; ++i)
    if (mask & (uint64_t{1} << i)) CPU_SET(i, &set);
  if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) return 0;
  uint64_t prev = 0;
  for (int i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &old)) prev |= uint64_t{1} << i;
  return prev;
}

// ---- critical sections ------------------------------------------------------------------
struct plat_mutex {
  pthread_mutex_t m;
};

plat_mutex* plat_mutex_create() {
  auto* m = static_cast<plat_mutex*>(std::malloc(sizeof(plat_mutex)));
  if (m) pthread_mutex_init(&m->m, nullptr);
  return m;
}
void plat_mutex_lock(plat_mutex* m) { pthread_mutex_lock(&m->m); }
void plat_mutex_unlock(plat_mutex* m) { pthread_mutex_unlock(&m->m); }
void plat_mutex_destroy(plat_mutex* m) {
  if (!m) return;
  pthread_mutex_destroy(&m->m);
  std::free(m);
}

plat_mutex* plat_mutex_create_recursive() {
  auto* m = static_cast<plat_mutex*>(std::malloc(sizeof(plat_mutex)));
  if (!m) return nullptr;
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m->m, &a);
  pthread_mutexattr_destroy(&a);
  return m;
}

bool plat_mutex_try_lock(plat_mutex* m) { return pthread_mutex_trylock(&m->m) == 0; }

// ---- sharing between processes ----------------------------------------------------------
// POSIX shared-memory objects outlive the processes that use them (a Windows
// named object dies with its last handle), so an object found by name may be
// left from an earlier run or planted by somebody else: only one that this
// user owns and nobody else may open is used.
namespace {

bool shm_name_of(const char* name, char* out, size_t size) {
  if (!name || !*name || has_separator(name)) return false;
  int w = std::snprintf(out, size, "/%s", name);
  return w > 0 && static_cast<size_t>(w) < size;
}

bool owner_only(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

struct plat_named_mutex {
  int fd;
};

plat_named_mutex* plat_named_mutex_open(const char* name, bool* created) {
  char shm[256];
  if (!created || !shm_name_of(name, shm, sizeof shm)) return nullptr;
  *created = false;
  int fd = shm_open(shm, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    *created = true;
  } else if (errno == EEXIST) {
    fd = shm_open(shm, O_RDWR, 0600);
  }
  if (fd < 0) return nullptr;
  if (!owner_only(fd) || (*created && flock(fd, LOCK_EX) != 0)) {
    close(fd);
    return nullptr;
  }
  auto* m = static_cast<plat_named_mutex*>(std::malloc(sizeof(plat_named_mutex)));
  if (!m) {
    close(fd);
    return nullptr;
  }
  m->fd = fd;
  return m;
}

bool plat_named_mutex_wait(plat_named_mutex* m) {
  if (!m) return false;
  int r;
  while ((r = flock(m->fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return r == 0;
}

void plat_named_mutex_release(plat_named_mutex* m) {
  if (m) flock(m->fd, LOCK_UN);
}

void plat_named_mutex_close(plat_named_mutex* m) {
  if (!m) return;
  close(m->fd);
  std::free(m);
}

struct plat_shared_memory {
  void* view;
  size_t size;
};

plat_shared_memory* plat_shared_memory_open(const char* name, size_t size) {
  char shm[256];
  if (size == 0 || !shm_name_of(name, shm, sizeof shm)) return nullptr;
  int fd = shm_open(shm, O_RDWR | O_CREAT, 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  bool ok = owner_only(fd) && fstat(fd, &st) == 0;
  // A block shorter than the caller's view would fault past its end: grow
  // it (new bytes read 0), never map beyond it.
  if (ok && static_cast<uint64_t>(st.st_size) < size) ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
  void* view = ok ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  if (view == MAP_FAILED) return nullptr;
  auto* m = static_cast<plat_shared_memory*>(std::malloc(sizeof(plat_shared_memory)));
  if (!m) {
    munmap(view, size);
    return nullptr;
  }
  m->view = view;
  m->size = size;
  return m;
}

void* plat_shared_memory_view(plat_shared_memory* m) { return m ? m->view : nullptr; }

void plat_shared_memory_close(plat_shared_memory* m) {
  if (!m) return;
  munmap(m->view, m->size);
  std::free(m);
}

uint32_t plat_process_id() { return static_cast<uint32_t>(getpid()); }

int32_t plat_process_exists(uint32_t pid) {
  if (pid == 0 || pid > 0x7FFFFFFFu) return 0;  // no process has such an id
  if (kill(static_cast<pid_t>(pid), 0) == 0) return 1;
  return errno == ESRCH ? 0 : 1;  // EPERM: alive, owned by somebody else
}

// ---- files --------------------------------------------------------------------------------
bool plat_is_regular_file(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool plat_crt_atexit(void (*fn)()) { return fn && std::atexit(fn) == 0; }

// ---- the host's C runtime -----------------------------------------------------------------
// On POSIX the host's C runtime is the process's libc.
int plat_vprintf_stdout(const char* fmt, va_list ap) { return std::vfprintf(stdout, fmt, ap); }
void plat_flush_stdout() { std::fflush(stdout); }
int plat_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap) {
  return std::vsnprintf(buf, size, fmt, ap);
}
int plat_vsscanf(const char* str, const char* fmt, va_list ap) { return std::vsscanf(str, fmt, ap); }

}  // namespace qvn
