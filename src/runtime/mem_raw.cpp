// Aligned blocks over a raw allocator that is chosen once per process: the
// replaceable allocator of the optional library "libhxalloc.dll", or the
// built-in one, which can place blocks in high-bandwidth memory on many-core
// processors through the optional heap library "hbvault.dll".
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "entry/diag.h"
#include "offload/offload.h"
#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

// ---- allocator slots ---------------------------------------------------------
// Written once (free last, so a filled free slot means all four are there).
std::atomic<crt_malloc_fn> g_slot_malloc{nullptr};
std::atomic<crt_calloc_fn> g_slot_calloc{nullptr};
std::atomic<crt_realloc_fn> g_slot_realloc{nullptr};
std::atomic<crt_free_fn> g_slot_free{nullptr};

// ---- raw allocator and manager state -----------------------------------------------
using raw_malloc_fn = void* (*)(uint64_t);
using raw_free_fn = void (*)(void*);
std::atomic<raw_malloc_fn> g_raw_malloc{nullptr};
std::atomic<raw_free_fn> g_raw_free{nullptr};

std::atomic<int32_t> g_init_state{-1};
std::atomic<int32_t> g_env_state{-1};
std::atomic<int32_t> g_fast_mm_disabled{-1};
std::atomic<int64_t> g_hbw_budget{-1};
std::atomic<int32_t> g_hbw_enabled{0};
std::atomic<int32_t> g_register_setting{3};  // 3: not read yet

using hbw_alloc_fn = int32_t (*)(void** out, uint64_t alignment, uint64_t size, int32_t page_code);
using hbw_free_fn = void (*)(void* p);
using hbw_version_fn = int32_t (*)();
std::atomic<hbw_alloc_fn> g_hbw_alloc{nullptr};
std::atomic<hbw_free_fn> g_hbw_free{nullptr};

lock_word g_init_lock{0};
lock_word g_env_lock{0};
lock_word g_budget_lock{0};
lock_word g_register_lock{0};

// ---- test hooks ------------------------------------------------------------------------
// Successes left before requests fail; -1 off.
std::atomic<int64_t> g_fail_after{-1};
std::atomic<int64_t> g_raw_fail_after{-1};

// Takes one success from *budget; false when none is left. Never called
// when the hook is off.
bool take_success(std::atomic<int64_t>* budget, int64_t v) {
  while (v > 0) {
    if (budget->compare_exchange_weak(v, v - 1, std::memory_order_relaxed)) return true;
  }
  return v < 0;  // turned off meanwhile
}

bool raw_request_fails() {
  int64_t v = g_raw_fail_after.load(std::memory_order_relaxed);
  if (v < 0) return false;
  if (take_success(&g_raw_fail_after, v)) return false;
  // One failure, then the hook turns itself off.
  g_raw_fail_after.store(-1, std::memory_order_relaxed);
  return true;
}

constexpr uint64_t k_many_core_group = feat_tkr_group;  // 0x708000000
constexpr int32_t k_min_hbw_version = 1001000;
constexpr uint64_t k_huge_page = 2097152;
constexpr uint64_t k_small_page = 4096;

template <class T>
T symbol_as(void* lib, const char* name) {
  void* sym = plat_lib_symbol(lib, name);
  T fn = nullptr;
  if (sym) std::memcpy(&fn, &sym, sizeof fn);
  return fn;
}

// The hooks of the replaceable allocator: its library exports variables that
// hold the function pointers, so the symbol's address is read, not called.
template <class T>
bool read_hook(void* lib, const char* name, T* out) {
  void* var = plat_lib_symbol(lib, name);
  if (!var) return false;
  std::memcpy(out, var, sizeof *out);
  return *out != nullptr;
}

// The raw allocator over the replaceable allocator's malloc and free.
void* hooked_raw_malloc(uint64_t size) {
  return g_slot_malloc.load(std::memory_order_acquire)(static_cast<size_t>(size));
}
void hooked_raw_free(void* p) { g_slot_free.load(std::memory_order_acquire)(p); }

bool slots_are_crt() {
  return g_slot_malloc.load(std::memory_order_acquire) == plat_crt_malloc() &&
         g_slot_calloc.load(std::memory_order_acquire) == plat_crt_calloc() &&
         g_slot_realloc.load(std::memory_order_acquire) == plat_crt_realloc() &&
         g_slot_free.load(std::memory_order_acquire) == plat_crt_free();
}

// The heap library is trusted only when it is recent enough and has both
// entry points; otherwise high-bandwidth memory stays off for the process.
bool hbw_library_find() {
  void* lib = plat_lib_open("hbvault.dll");
  if (!lib) return false;
  hbw_version_fn version = symbol_as<hbw_version_fn>(lib, "hbvault_get_version");
  if (!version || version() < k_min_hbw_version) {
    if (verbose_mode_get()->load(std::memory_order_relaxed) == 1)
      msg_print_text(0, "%s\n", 1, "Minimal supported version of the hbvault library is 1.1.0");
    return false;
  }
  hbw_alloc_fn alloc = symbol_as<hbw_alloc_fn>(lib, "hbw_posix_memalign_psize");
  hbw_free_fn release = symbol_as<hbw_free_fn>(lib, "hbw_free");
  if (!alloc || !release) return false;
  g_hbw_alloc.store(alloc, std::memory_order_release);
  g_hbw_free.store(release, std::memory_order_release);
  return true;  // the library stays loaded for the life of the process
}

// The value of an environment variable read into a 32-byte buffer, parsed as
// a signed decimal integer; false when unset or empty.
bool env_long(const char* name, int32_t len, long long* out) {
  char buf[32] = {};
  if (env_get(name, buf, len) <= 0) return false;
  *out = std::strtoll(buf, nullptr, 10);
  return true;
}

// Reads the coprocessor-registration setting once; 1 when blocks are to be
// registered.
int32_t register_setting() {
  int32_t s = g_register_setting.load(std::memory_order_acquire);
  if (s != 3) return s;
  long long v = 0;
  bool set = env_long("QVN_TKR_REGISTER_MEMORY", 7, &v);
  spin_lock(&g_register_lock);
  if (g_register_setting.load(std::memory_order_relaxed) == 3)
    g_register_setting.store(set && v != 0 ? 1 : 0, std::memory_order_release);
  spin_unlock(&g_register_lock);
  return g_register_setting.load(std::memory_order_acquire);
}

// Registers (or unregisters) a block with every offload node; true when an
// offload session was open.
bool offload_register(void* p, uint64_t size, bool add) {
  ao_session session;
  if (ao_session_begin(&session, add ? "qvn_malloc" : "qvn_free", 1) != 0) return false;
  // Every coprocessor ordinal: 1 .. the used node count - 1 (0 is the host).
  int32_t nodes = ao_node_count();
  uint64_t address = reinterpret_cast<uintptr_t>(p);
  for (int32_t node = 1; node < nodes; ++node) {
    if (add)
      ao_buffer_register(address, size, node);
    else
      ao_buffer_unregister(address, node);
  }
  ao_session_end(&session);
  return true;
}

}  // namespace

// ---- test hooks ------------------------------------------------------------------------
void mem_test_fail_after(int64_t successes) {
  g_fail_after.store(successes < 0 ? -1 : successes, std::memory_order_relaxed);
}

void mem_test_raw_fail_once(int64_t successes) {
  g_raw_fail_after.store(successes < 0 ? -1 : successes, std::memory_order_relaxed);
}

bool mem_test_request_fails() {
  int64_t v = g_fail_after.load(std::memory_order_relaxed);
  if (v < 0) return false;
  return !take_success(&g_fail_after, v);
}

// ---- allocator slots ---------------------------------------------------------
void allocator_hooks_load() {
  crt_malloc_fn m = nullptr;
  crt_calloc_fn c = nullptr;
  crt_realloc_fn r = nullptr;
  crt_free_fn f = nullptr;
  void* lib = plat_lib_open("libhxalloc.dll");
  bool hooked = lib && read_hook(lib, "hx_malloc_dll", &m) && read_hook(lib, "hx_calloc_dll", &c) &&
                read_hook(lib, "hx_realloc_dll", &r) && read_hook(lib, "hx_free_dll", &f);
  // All or nothing: the slots never mix hooks and the C runtime.
  if (!hooked) {
    plat_lib_close(lib);
    m = plat_crt_malloc();
    c = plat_crt_calloc();
    r = plat_crt_realloc();
    f = plat_crt_free();
  }
  g_slot_malloc.store(m, std::memory_order_release);
  g_slot_calloc.store(c, std::memory_order_release);
  g_slot_realloc.store(r, std::memory_order_release);
  g_slot_free.store(f, std::memory_order_release);
}

mem_allocator_slots mem_allocator_slots_get() {
  mem_allocator_slots s;
  s.malloc_fn = g_slot_malloc.load(std::memory_order_acquire);
  s.calloc_fn = g_slot_calloc.load(std::memory_order_acquire);
  s.realloc_fn = g_slot_realloc.load(std::memory_order_acquire);
  s.free_fn = g_slot_free.load(std::memory_order_acquire);
  return s;
}

int32_t mem_raw_is_builtin() {
  return g_raw_malloc.load(std::memory_order_acquire) == &mem_raw_malloc ? 1 : 0;
}

int32_t mem_hbw_enabled() { return g_hbw_enabled.load(std::memory_order_acquire); }
int64_t mem_hbw_budget() {
  if (g_env_state.load(std::memory_order_acquire) != 1) mem_env_read();
  return g_hbw_budget.load(std::memory_order_acquire);
}

// ---- configuration -----------------------------------------------------------
void mem_env_read() {
  spin_lock(&g_env_lock);
  if (g_env_state.load(std::memory_order_relaxed) != 1) {
    char buf[32] = {};
    // Any non-empty value disables, "0" included. A value too long for the
    // buffer is non-empty too.
    g_fast_mm_disabled.store(env_get("QVN_DISABLE_FAST_MM", buf, 32) != 0 ? 1 : 0,
                             std::memory_order_release);
    long long mib = 0;
    if (env_long("QVN_FAST_MEMORY_LIMIT", 32, &mib)) {
      // The limit is in MiB; one too large to count in bytes is no limit.
      constexpr long long k_max_mib = INT64_MAX / 1048576;
      g_hbw_budget.store(mib < 0 || mib > k_max_mib ? -1 : static_cast<int64_t>(mib) * 1048576,
                         std::memory_order_release);
    }
    g_env_state.store(1, std::memory_order_release);
  }
  spin_unlock(&g_env_lock);
}

int32_t mem_fast_mm_disabled() {
  if (g_env_state.load(std::memory_order_acquire) != 1) mem_env_read();
  return g_fast_mm_disabled.load(std::memory_order_acquire);
}

void mem_manager_init() {
  if (g_init_state.load(std::memory_order_acquire) == 1) return;
  spin_lock(&g_init_lock);
  if (g_init_state.load(std::memory_order_relaxed) != 1) {
    // Normally filled at library attach; a program that links the library's
    // objects statically may not run that step.
    if (!g_slot_free.load(std::memory_order_acquire)) allocator_hooks_load();
    plat_exit_watch_arm();
    if (g_env_state.load(std::memory_order_acquire) != 1) mem_env_read();

    uint64_t mask = cpu_feature_mask.load(std::memory_order_acquire);
    if (mask == 0) {
      cpu_features_init();
      mask = cpu_feature_mask.load(std::memory_order_acquire);
    }
    bool hbw = (mask & k_many_core_group) == k_many_core_group && hbw_library_find();
    g_hbw_enabled.store(hbw ? 1 : 0, std::memory_order_release);

    if (slots_are_crt()) {
      g_raw_free.store(&mem_raw_free, std::memory_order_release);
      g_raw_malloc.store(&mem_raw_malloc, std::memory_order_release);
    } else {
      g_raw_free.store(&hooked_raw_free, std::memory_order_release);
      g_raw_malloc.store(&hooked_raw_malloc, std::memory_order_release);
    }
    g_init_state.store(1, std::memory_order_release);
  }
  spin_unlock(&g_init_lock);
}

// ---- the built-in raw allocator ------------------------------------------------------
void* mem_raw_malloc(uint64_t size) {
  if (size > UINT64_MAX - sizeof(mem_raw_header)) return nullptr;
  uint64_t total = size + sizeof(mem_raw_header);

  bool try_hbw = false;
  bool locked = false;
  if (g_hbw_enabled.load(std::memory_order_acquire) == 1) {
    int64_t budget = g_hbw_budget.load(std::memory_order_acquire);
    if (budget == -1) {
      try_hbw = true;
    } else if (budget != 0) {
      // Comparison and subtraction under one holding of the lock, so that
      // allocations never take the budget below 1.
      spin_lock(&g_budget_lock);
      locked = true;
      int64_t now = g_hbw_budget.load(std::memory_order_relaxed);
      try_hbw = now > 0 && total < static_cast<uint64_t>(now);
    }
  }

  void* block = nullptr;
  int32_t from_hbw = 0;
  uint64_t page = k_small_page;
  if (try_hbw) {
    hbw_alloc_fn alloc = g_hbw_alloc.load(std::memory_order_acquire);
    if (alloc(&block, k_huge_page, total, 2) == 0 && block) {
      from_hbw = 1;
      page = k_huge_page;
    } else if (alloc(&block, k_small_page, total, 1) == 0 && block) {
      from_hbw = 1;
    } else {
      block = nullptr;
    }
  }
  if (!block) block = std::malloc(static_cast<size_t>(total));
  if (locked) {
    if (from_hbw) g_hbw_budget.fetch_sub(static_cast<int64_t>(total), std::memory_order_relaxed);
    spin_unlock(&g_budget_lock);
  }
  if (!block) return nullptr;

  mem_raw_header h{};
  h.self = reinterpret_cast<uintptr_t>(block);
  h.high_bandwidth = from_hbw;
  h.total = total;
  h.page_size = page;
  std::memcpy(block, &h, sizeof h);
  return static_cast<char*>(block) + sizeof h;
}

void mem_raw_free(void* p) {
  if (!p) return;
  mem_raw_header h;
  std::memcpy(&h, static_cast<char*>(p) - sizeof h, sizeof h);
  if (h.self == 0) return;
  void* block = reinterpret_cast<void*>(static_cast<uintptr_t>(h.self));
  bool locked = false;
  if (g_hbw_enabled.load(std::memory_order_acquire) == 1) {
    int64_t budget = g_hbw_budget.load(std::memory_order_acquire);
    if (budget != -1 && budget != 0) {
      spin_lock(&g_budget_lock);
      locked = true;
    }
  }
  if (h.high_bandwidth == 1) {
    if (locked) g_hbw_budget.fetch_add(static_cast<int64_t>(h.total), std::memory_order_relaxed);
    if (locked) spin_unlock(&g_budget_lock);
    g_hbw_free.load(std::memory_order_acquire)(block);
  } else {
    if (locked) spin_unlock(&g_budget_lock);
    std::free(block);
  }
}

void* mem_raw_pair_malloc(uint64_t size) {
  if (raw_request_fails()) return nullptr;
  return g_raw_malloc.load(std::memory_order_acquire)(size);
}

void mem_raw_pair_free(void* p) { g_raw_free.load(std::memory_order_acquire)(p); }

// ---- aligned blocks ---------------------------------------------------------------------
int32_t mem_effective_alignment(int32_t alignment) {
  bool power_of_two = alignment > 0 && (alignment & (alignment - 1)) == 0;
  return power_of_two && alignment >= 64 ? alignment : 64;
}

void* mem_block_alloc(uint64_t size, int32_t alignment) {
  if (size == 0) return nullptr;
  mem_manager_init();
  const uint64_t a = static_cast<uint64_t>(mem_effective_alignment(alignment));
  const uint64_t extra = a + sizeof(mem_block_header);
  if (size > UINT64_MAX - extra) return nullptr;
  const uint64_t total = size + extra;
  void* raw = mem_raw_pair_malloc(total);
  if (!raw) return nullptr;

  // Between 24 and a + 23 bytes lie between raw and the result, so the
  // header fits in front and result + size never passes raw + total.
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t result = (base + extra) & ~static_cast<uintptr_t>(a - 1);
  void* p = static_cast<char*>(raw) + (result - base);

  mem_block_header h{};
  h.raw = base;
  h.total = total;
  h.alignment = static_cast<int32_t>(a);
  if (register_setting() == 1 && offload_register(p, size, true)) h.registered = 1;
  std::memcpy(static_cast<char*>(p) - sizeof h, &h, sizeof h);
  return p;
}

void* qvn_malloc(uint64_t size, int32_t alignment) {
  if (size == 0) return nullptr;
  if (mem_test_request_fails()) return nullptr;
  return mem_block_alloc(size, alignment);
}

void qvn_free(void* p) {
  if (!p) return;
  mem_manager_init();
  mem_block_header h;
  std::memcpy(&h, static_cast<char*>(p) - sizeof h, sizeof h);
  if (h.raw == 0) return;
  if (h.registered == 1 && register_setting() == 1) offload_register(p, 0, false);
  mem_raw_pair_free(reinterpret_cast<void*>(static_cast<uintptr_t>(h.raw)));
}

void* mem_calloc(uint64_t count, uint64_t size, int32_t alignment) {
  uint64_t n = 0;
  if (__builtin_mul_overflow(count, size, &n)) return nullptr;
  void* p = qvn_malloc(n, alignment);
  if (p) std::memset(p, 0, static_cast<size_t>(n));
  return p;
}

}  // namespace qvn
