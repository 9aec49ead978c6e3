// The per-thread vector-math state: the mode and the status of vsMul.
//
// In a dynamic library each thread's two words live in a 32-byte block found
// through a thread-local slot and taken from a private heap; slot and heap are
// created on first use and released when the library is unloaded. Linked into
// an executable, the words are plain thread-local variables instead.
#include "entry/diag.h"
#include "runtime/core.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

std::atomic<int32_t> g_slot{-1};  // -1: no slot yet
lock_word g_slot_lock{0};
std::atomic<void*> g_heap{nullptr};
lock_word g_heap_lock{0};
std::atomic<int32_t> g_module_kind{-1};  // -1 not known, 1 dynamic library, 0 executable
std::atomic<int64_t> g_live_blocks{0};

thread_local uint32_t t_static_mode;
thread_local int32_t t_static_status;

// There is no degraded mode: vsMul cannot keep its status without a block.
[[noreturn]] void state_failure() {
  msg_print(0, 760, 0);
  fatal_exit(3);
}

int32_t slot_index() {
  int32_t slot = g_slot.load(std::memory_order_acquire);
  if (slot != -1) return slot;
  spin_lock(&g_slot_lock);
  slot = g_slot.load(std::memory_order_relaxed);
  if (slot == -1) {
    uint32_t index = 0;
    if (plat_tls_alloc(&index)) {
      slot = static_cast<int32_t>(index);
      // The slot is released on unload only, never at process exit.
      plat_exit_watch_arm();
      g_slot.store(slot, std::memory_order_release);
    }
  }
  spin_unlock(&g_slot_lock);
  // Without a slot no thread could find its block again; stop here rather than
  // hand an invalid index to the slot functions.
  if (slot == -1) state_failure();
  return slot;
}

void* private_heap() {
  void* heap = g_heap.load(std::memory_order_acquire);
  if (heap) return heap;
  spin_lock(&g_heap_lock);
  heap = g_heap.load(std::memory_order_relaxed);
  if (!heap) {
    heap = plat_heap_create();
    if (heap) g_heap.store(heap, std::memory_order_release);
  }
  spin_unlock(&g_heap_lock);
  if (!heap) state_failure();
  return heap;
}

}  // namespace

vml_thread_state* vml_state_get() {
  int32_t slot = slot_index();
  if (void* v = plat_tls_get(static_cast<uint32_t>(slot))) return static_cast<vml_thread_state*>(v);
  void* heap = private_heap();
  auto* block = static_cast<vml_thread_state*>(plat_heap_alloc(heap, sizeof(vml_thread_state)));
  if (!block) state_failure();
  if (!plat_tls_set(static_cast<uint32_t>(slot), block)) {
    plat_heap_free(heap, block);
    state_failure();
  }
  block->mode = 0;
  block->status = 0;
  block->reserved = 0;
  block->pad[0] = block->pad[1] = 0;
  g_live_blocks.fetch_add(1, std::memory_order_relaxed);
  // The block is given back by this thread's detach step when it ends.
  plat_thread_attach_note();
  return block;
}

int32_t vml_status_set(int32_t status) {
  int32_t* place = module_is_dll() ? &vml_state_get()->status : vml_status_static_slot();
  int32_t old = *place;
  *place = status;
  return old;
}

uint32_t* vml_mode_static_slot() { return &t_static_mode; }
int32_t* vml_status_static_slot() { return &t_static_status; }

void vml_state_free_thread(vml_thread_state* block) {
  int32_t slot = g_slot.load(std::memory_order_acquire);
  if (slot == -1) return;
  if (!block) block = static_cast<vml_thread_state*>(plat_tls_get(static_cast<uint32_t>(slot)));
  if (block) {
    void* heap = g_heap.load(std::memory_order_acquire);
    if (heap) {
      plat_heap_free(heap, block);
      g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  plat_tls_set(static_cast<uint32_t>(slot), nullptr);
}

void vml_state_shutdown() {
  int32_t slot = g_slot.exchange(-1, std::memory_order_acq_rel);
  if (slot != -1) plat_tls_free(static_cast<uint32_t>(slot));
  // Blocks of threads still alive go with the heap.
  void* heap = g_heap.exchange(nullptr, std::memory_order_acq_rel);
  if (heap) {
    plat_heap_destroy(heap);
    g_live_blocks.store(0, std::memory_order_relaxed);
  }
}

void vml_state_detach(int32_t reason) {
  if (reason == static_cast<int32_t>(dll_thread_detach)) {
    vml_state_free_thread(nullptr);
  } else if (reason == static_cast<int32_t>(dll_process_detach)) {
    vml_state_free_thread(nullptr);
    vml_state_shutdown();
  }
}

int32_t module_is_dll() {
  // Racing first callers compute the same answer; no lock needed.
  int32_t kind = g_module_kind.load(std::memory_order_acquire);
  if (kind != -1) return kind;
  kind = plat_module_is_dll() ? 1 : 0;
  g_module_kind.store(kind, std::memory_order_release);
  return kind;
}

int64_t vml_state_live_blocks() { return g_live_blocks.load(std::memory_order_relaxed); }

}  // namespace qvn
