// Scenarios of the memory manager that depend on which optional libraries
// the dynamic loader finds. The loader reads its search path only at process
// start, so each scenario is one run of this program under its own
// LD_LIBRARY_PATH (see ../extra.cmake). Exit status 0 means the scenario
// held; each failed check prints its line.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/mem.h"
#include "runtime/platform/platform.h"
#include "support/fake_cpu.h"

namespace {

int g_failures = 0;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      std::printf("check failed at line %d: %s\n", __LINE__, #cond);     \
      ++g_failures;                                                      \
    }                                                                    \
  } while (0)

bool loaded(const char* so) {
  void* h = dlopen(so, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

template <class T>
T lib_value(const char* so, const char* name) {
  void* h = dlopen(so, RTLD_NOW | RTLD_NOLOAD);
  if (!h) return T{};
  T v{};
  if (void* sym = dlsym(h, name)) std::memcpy(&v, sym, sizeof v);
  dlclose(h);
  return v;
}

template <class F>
long lib_call(const char* so, const char* name) {
  void* h = dlopen(so, RTLD_NOW | RTLD_NOLOAD);
  if (!h) return -1;
  F fn = reinterpret_cast<F>(dlsym(h, name));
  long v = fn ? fn() : -1;
  dlclose(h);
  return v;
}

qvn::mem_block_header header_of(void* p) {
  qvn::mem_block_header h;
  std::memcpy(&h, static_cast<char*>(p) - sizeof h, sizeof h);
  return h;
}

qvn::mem_raw_header raw_header_of(void* p) {
  qvn::mem_raw_header r;
  std::memcpy(&r, reinterpret_cast<char*>(header_of(p).raw) - sizeof r, sizeof r);
  return r;
}

bool slots_are_crt() {
  qvn::mem_allocator_slots s = qvn::mem_allocator_slots_get();
  return s.malloc_fn == qvn::plat_crt_malloc() && s.calloc_fn == qvn::plat_crt_calloc() &&
         s.realloc_fn == qvn::plat_crt_realloc() && s.free_fn == qvn::plat_crt_free();
}

// The built-in raw allocator, with nothing from either optional library.
void scenario_crt() {
  qvn::mem_manager_init();
  CHECK(slots_are_crt());
  CHECK(qvn::mem_raw_is_builtin() == 1);
  CHECK(!loaded("libhxalloc.so"));  // a refused library is freed again
  void* p = qvn::qvn_malloc(1000, 0);
  CHECK(p != nullptr);
  if (!p) return;
  qvn::mem_raw_header r = raw_header_of(p);
  CHECK(r.self + 32 == header_of(p).raw);
  CHECK(r.total == header_of(p).total + 32);
  CHECK(r.high_bandwidth == 0 && r.page_size == 4096);
  qvn::qvn_free(p);
}

void scenario_hx() {
  qvn::mem_manager_init();
  using malloc_fn = void* (*)(size_t);
  using free_fn = void (*)(void*);
  qvn::mem_allocator_slots s = qvn::mem_allocator_slots_get();
  CHECK(s.malloc_fn == lib_value<malloc_fn>("libhxalloc.so", "hx_malloc_dll"));
  CHECK(s.free_fn == lib_value<free_fn>("libhxalloc.so", "hx_free_dll"));
  CHECK(s.malloc_fn != qvn::plat_crt_malloc());
  CHECK(qvn::mem_raw_is_builtin() == 0);
  using count_fn = long (*)();
  long before = lib_call<count_fn>("libhxalloc.so", "hx_test_calls");
  void* p = qvn::qvn_malloc(1000, 4096);
  CHECK(p != nullptr && reinterpret_cast<uintptr_t>(p) % 4096 == 0);
  qvn::qvn_free(p);
  void* b = qvn::mem_buffer_alloc(5000, 64);
  CHECK(b != nullptr);
  qvn::mem_buffer_free(b);
  qvn::mem_buffer_release_all();
  // Block, its free; table, record and buffer of the cache and their frees.
  CHECK(lib_call<count_fn>("libhxalloc.so", "hx_test_calls") - before >= 8);
}

// Presents a many-core processor, or one of the level below without the
// many-core group, before the memory manager first looks.
void force_many_core(bool yes) {
  qvn_test::fake_cpu_install(
      qvn_test::fake_orvex(yes ? qvn_test::orvex_level::tkr : qvn_test::orvex_level::avx512));
}

void scenario_hbw() {
  force_many_core(true);
  qvn::mem_manager_init();
  CHECK(qvn::mem_hbw_enabled() == 1);
  CHECK(qvn::mem_hbw_budget() == -1);
  using live_fn = long (*)();
  void* big = qvn::qvn_malloc(3u << 20, 64);
  void* small = qvn::qvn_malloc(1000, 64);
  CHECK(big && small);
  if (!big || !small) return;
  CHECK(raw_header_of(big).high_bandwidth == 1 && raw_header_of(big).page_size == 2097152);
  CHECK(raw_header_of(small).high_bandwidth == 1 && raw_header_of(small).page_size == 4096);
  CHECK(lib_call<live_fn>("libhbvault.so", "hbw_test_live") == 2);
  qvn::qvn_free(big);
  qvn::qvn_free(small);
  CHECK(lib_call<live_fn>("libhbvault.so", "hbw_test_live") == 0);
}

// QVN_FAST_MEMORY_LIMIT=16: a block whose raw total reaches the budget comes
// from malloc and leaves the budget alone; one just under it takes all but 1.
void scenario_hbw_budget() {
  force_many_core(true);
  qvn::mem_manager_init();
  const int64_t budget = 16777216;
  CHECK(qvn::mem_hbw_budget() == budget);
  const uint64_t overhead = 64 + 24 + 32;
  void* at = qvn::qvn_malloc(budget - overhead, 64);
  CHECK(at && raw_header_of(at).high_bandwidth == 0);
  CHECK(qvn::mem_hbw_budget() == budget);
  void* under = qvn::qvn_malloc(budget - overhead - 1, 64);
  CHECK(under && raw_header_of(under).high_bandwidth == 1);
  CHECK(qvn::mem_hbw_budget() == 1);
  void* more = qvn::qvn_malloc(1, 64);  // nothing left
  CHECK(more && raw_header_of(more).high_bandwidth == 0);
  qvn::qvn_free(under);
  CHECK(qvn::mem_hbw_budget() == budget);
  qvn::qvn_free(at);
  qvn::qvn_free(more);
  CHECK(qvn::mem_hbw_budget() == budget);
}

void scenario_hbw_off(bool many_core) {
  force_many_core(many_core);
  qvn::mem_manager_init();
  CHECK(qvn::mem_hbw_enabled() == 0);
  // Without the many-core group the library is never even loaded.
  if (!many_core) CHECK(!loaded("libhbvault.so"));
  void* p = qvn::qvn_malloc(3u << 20, 64);
  CHECK(p && raw_header_of(p).high_bandwidth == 0);
  qvn::qvn_free(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* m = argv[1];
  if (!std::strcmp(m, "crt")) scenario_crt();
  else if (!std::strcmp(m, "hx-refused")) scenario_crt();
  else if (!std::strcmp(m, "hx")) scenario_hx();
  else if (!std::strcmp(m, "hbw")) scenario_hbw();
  else if (!std::strcmp(m, "hbw-budget")) scenario_hbw_budget();
  else if (!std::strcmp(m, "hbw-old")) scenario_hbw_off(true);
  else if (!std::strcmp(m, "hbw-no-many-core")) scenario_hbw_off(false);
  else return 2;
  if (g_failures == 0) std::printf("scenario held\n");
  std::fflush(stdout);
  return g_failures == 0 ? 0 : 1;
}
