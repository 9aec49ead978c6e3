// The per-thread cache of work buffers and the registry through which each
// thread finds its cache. A thread keeps up to five buffers; a routine that
// is called again and again with the same sizes reuses them instead of
// allocating. Every thread numbered 1 to 1024 has its own lock word, so the
// fast path never contends with other threads.
#include <atomic>
#include <cstring>
#include <new>

#include "runtime/core.h"
#include "runtime/mem.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

constexpr int32_t k_entries = 5;
constexpr int32_t k_flat_slots = 1024;
constexpr int32_t k_buckets = 53;
constexpr uint64_t k_cache_limit = 134217728;  // larger requests bypass the cache
constexpr uint64_t k_table_align = 4096;

// One thread's cache. Fields are atomics because a thread that frees another
// thread's buffer clears that entry's in-use flag, and the owners of numbers
// above 1024 have no lock word of their own to exclude it.
struct mem_thread_cache {
  std::atomic<uint64_t> raw[k_entries];
  std::atomic<uint64_t> aligned[k_entries];
  std::atomic<uint64_t> requested[k_entries];
  std::atomic<uint64_t> capacity[k_entries];
  std::atomic<uint64_t> in_use[k_entries];
  std::atomic<int32_t> count;
  char pad[20];
};
static_assert(sizeof(mem_thread_cache) == 224, "cache record is 224 bytes");

struct mem_thread_slot {
  std::atomic<int32_t> lock_index;  // the lock word its current holder took
  std::atomic<mem_thread_cache*> record;
  char pad[48];
};
static_assert(sizeof(mem_thread_slot) == 64, "registry slot is 64 bytes");

struct alignas(64) lock_line {
  std::atomic<int32_t> word{0};
};

struct mem_thread_registry {
  std::atomic<int32_t> generation{0};
  std::atomic<int32_t> counter{0};
  std::atomic<mem_thread_slot*> flat{nullptr};
  std::atomic<mem_thread_slot*> buckets[k_buckets] = {};
  // Word 0 is shared: readers add 2, a writer sets bit 0. Word n is the lock
  // of thread number n.
  lock_line words[k_flat_slots + 1];
};

mem_thread_registry g_registry;
lock_word g_table_lock{0};

// ---- the thread-local slot ------------------------------------------------------
// A thread's value is its number and generation, packed into the slot's
// pointer: no per-thread block to allocate, and none left behind when the
// thread ends.
std::atomic<int32_t> g_tls_flag{0};  // bit 0: g_tls_index is allocated
uint32_t g_tls_index = 0;
lock_word g_tls_lock{0};

struct thread_tag {
  int32_t number;
  int32_t generation;
};

void* tag_pack(thread_tag t) {
  uint64_t v = static_cast<uint64_t>(static_cast<uint32_t>(t.number)) |
               static_cast<uint64_t>(static_cast<uint32_t>(t.generation)) << 32;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
}

thread_tag tag_unpack(void* p) {
  uint64_t v = reinterpret_cast<uintptr_t>(p);
  return thread_tag{static_cast<int32_t>(static_cast<uint32_t>(v)),
                    static_cast<int32_t>(static_cast<uint32_t>(v >> 32))};
}

// Makes sure the slot exists; false when none can be had. The at-exit
// callback that frees the slot is registered once per slot created: the
// at-exit stack is small and must not fill with copies.
bool tls_ready() {
  if (g_tls_flag.load(std::memory_order_acquire) & 1) return true;
  spin_lock(&g_tls_lock);
  if (!(g_tls_flag.load(std::memory_order_relaxed) & 1)) {
    uint32_t index = 0;
    if (plat_tls_alloc(&index)) {
      g_tls_index = index;
      g_tls_flag.store(1, std::memory_order_release);
      atexit_register(&mem_tls_free_at_exit, &g_tls_index);
    }
  }
  spin_unlock(&g_tls_lock);
  return (g_tls_flag.load(std::memory_order_acquire) & 1) != 0;
}

thread_tag tag_get() { return tag_unpack(plat_tls_get(g_tls_index)); }

void tag_set(thread_tag t) {
  bool first = plat_tls_get(g_tls_index) == nullptr;
  plat_tls_set(g_tls_index, tag_pack(t));
  // From now on the thread's free buffers are released when it ends.
  if (first) plat_thread_attach_note();
}

// ---- lock words -------------------------------------------------------------------
bool owns_word(int32_t number) { return number >= 1 && number <= k_flat_slots; }

void word_take(std::atomic<int32_t>* w) {
  for (;;) {
    int32_t expected = 0;
    if (w->compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
      return;
    plat_pause();
  }
}

void reader_enter() {
  std::atomic<int32_t>* w = &g_registry.words[0].word;
  w->fetch_add(2, std::memory_order_acquire);
  while (w->load(std::memory_order_acquire) & 1) plat_pause();
}

void reader_leave() { g_registry.words[0].word.fetch_sub(2, std::memory_order_release); }

void registry_lock(int32_t number) {
  if (owns_word(number))
    word_take(&g_registry.words[number].word);
  else
    reader_enter();
}

void registry_unlock(int32_t number) {
  if (owns_word(number))
    g_registry.words[number].word.store(0, std::memory_order_release);
  else
    reader_leave();
}

// ---- registry tables ----------------------------------------------------------------
uint64_t bucket_slots(int32_t bucket) { return uint64_t{k_flat_slots} << bucket; }

std::atomic<mem_thread_slot*>* table_of(int32_t bucket) {
  return bucket < 0 ? &g_registry.flat : &g_registry.buckets[bucket];
}

// One raw block, aligned inside to 4096 bytes, the raw pointer kept in the 8
// bytes before the aligned start, the slots zeroed.
mem_thread_slot* table_create(uint64_t slots) {
  uint64_t bytes = slots * sizeof(mem_thread_slot);
  bytes = (bytes + k_table_align - 1) & ~(k_table_align - 1);
  void* raw = mem_raw_pair_malloc(bytes + k_table_align);
  if (!raw) return nullptr;
  uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  uintptr_t start = (base + sizeof(void*) + k_table_align - 1) & ~(k_table_align - 1);
  char* p = static_cast<char*>(raw) + (start - base);
  std::memcpy(p - sizeof(void*), &raw, sizeof raw);
  mem_thread_slot* t = reinterpret_cast<mem_thread_slot*>(p);
  for (uint64_t i = 0; i < slots; ++i) new (&t[i]) mem_thread_slot();
  return t;
}

void table_destroy(mem_thread_slot* t) {
  void* raw = nullptr;
  std::memcpy(&raw, reinterpret_cast<char*>(t) - sizeof(void*), sizeof raw);
  mem_raw_pair_free(raw);
}

// The slot of thread index `index`; creates a missing table unless told not to.
mem_thread_slot* slot_find(int64_t index, bool create) {
  int32_t bucket = 0;
  int64_t position = 0;
  mem_registry_slot_position(index, &bucket, &position);
  std::atomic<mem_thread_slot*>* table = table_of(bucket);
  mem_thread_slot* t = table->load(std::memory_order_acquire);
  if (!t && create) {
    spin_lock(&g_table_lock);
    t = table->load(std::memory_order_acquire);
    if (!t) {
      t = table_create(bucket < 0 ? k_flat_slots : bucket_slots(bucket));
      table->store(t, std::memory_order_release);
    }
    spin_unlock(&g_table_lock);
  }
  return t ? &t[position] : nullptr;
}

enum : int32_t {
  slot_assign = 1,     // give a number when there is none or a stale one; create the record
  slot_no_tables = 4,  // never create a table
};

// The thread's slot, locked with the lock word of `*lock` (the number the
// thread came with), or null with nothing locked. May give the thread a new
// number, which is stored in its tag.
mem_thread_slot* slot_acquire(thread_tag tag, int32_t flags, int32_t* lock) {
  *lock = tag.number;
  registry_lock(tag.number);
  int32_t number = tag.number;
  if (number == 0 || tag.generation != g_registry.generation.load(std::memory_order_acquire)) {
    if (!(flags & slot_assign)) {
      registry_unlock(*lock);
      return nullptr;
    }
    number = g_registry.counter.fetch_add(1, std::memory_order_acq_rel) + 1;
    tag_set(thread_tag{number, g_registry.generation.load(std::memory_order_acquire)});
  }
  int64_t index = static_cast<int64_t>(number) - 1;
  mem_thread_slot* slot = nullptr;
  if (index >= 0 && index < g_registry.counter.load(std::memory_order_acquire))
    slot = slot_find(index, !(flags & slot_no_tables));
  if (!slot) {
    registry_unlock(*lock);
    return nullptr;
  }
  slot->lock_index.store(*lock, std::memory_order_relaxed);
  if (!slot->record.load(std::memory_order_acquire) && (flags & slot_assign)) {
    void* r = mem_raw_pair_malloc(sizeof(mem_thread_cache));
    if (r) slot->record.store(new (r) mem_thread_cache(), std::memory_order_release);
  }
  return slot;
}

// Gives back the free buffers of a record; true when none was in use. An
// entry is cleared before its buffer goes, so no thread searching the
// records can match an address that the allocator may already hand out again.
bool record_release_free(mem_thread_cache* rec) {
  bool busy = false;
  int32_t count = rec->count.load(std::memory_order_acquire);
  for (int32_t i = 0; i < count; ++i) {
    uint64_t raw = rec->raw[i].load(std::memory_order_relaxed);
    if (!raw) continue;
    if (rec->in_use[i].load(std::memory_order_acquire)) {
      busy = true;
      continue;
    }
    rec->raw[i].store(0, std::memory_order_relaxed);
    rec->aligned[i].store(0, std::memory_order_release);
    rec->capacity[i].store(0, std::memory_order_relaxed);
    rec->requested[i].store(0, std::memory_order_relaxed);
    mem_raw_pair_free(reinterpret_cast<void*>(static_cast<uintptr_t>(raw)));
  }
  if (!busy) rec->count.store(0, std::memory_order_release);
  return !busy;
}

// Clears the in-use flag of the entry that handed out p; false when the
// record holds no such entry.
bool record_give_back(mem_thread_cache* rec, uint64_t p) {
  if (!rec) return false;
  int32_t count = rec->count.load(std::memory_order_acquire);
  for (int32_t i = 0; i < count; ++i) {
    if (rec->aligned[i].load(std::memory_order_acquire) == p) {
      rec->in_use[i].store(0, std::memory_order_release);
      return true;
    }
  }
  return false;
}

// Looks for p in the records of every thread but `own`. Holding a reader's
// share of word 0 keeps the tables from being freed meanwhile; each owner's
// own lock word is taken for the look at its record, one at a time, never
// together with the searcher's own word, so two threads freeing each other's
// buffers cannot deadlock.
bool foreign_give_back(uint64_t p, int32_t own) {
  bool found = false;
  reader_enter();
  const int64_t counter = g_registry.counter.load(std::memory_order_acquire);
  const int64_t flat = counter < k_flat_slots ? counter : k_flat_slots;
  if (mem_thread_slot* t = g_registry.flat.load(std::memory_order_acquire)) {
    for (int32_t n = 1; n <= flat && !found; ++n) {
      if (n == own || !t[n - 1].record.load(std::memory_order_acquire)) continue;
      word_take(&g_registry.words[n].word);
      found = record_give_back(t[n - 1].record.load(std::memory_order_acquire), p);
      g_registry.words[n].word.store(0, std::memory_order_release);
    }
  }
  // Owners above 1024 have no word of their own: the record's atomics make
  // the single store safe, and an owner never touches an entry in use.
  for (int64_t index = k_flat_slots; index < counter && !found; ++index) {
    if (index + 1 == own) continue;
    mem_thread_slot* slot = slot_find(index, false);
    if (slot) found = record_give_back(slot->record.load(std::memory_order_acquire), p);
  }
  reader_leave();
  return found;
}

// Takes an entry: in use, its aligned address the first multiple of a at or
// above its buffer.
void* entry_take(mem_thread_cache* rec, int32_t i, uint64_t size, uint64_t a) {
  uint64_t raw = rec->raw[i].load(std::memory_order_relaxed);
  uint64_t aligned = (raw + a - 1) & ~(a - 1);
  rec->requested[i].store(size, std::memory_order_relaxed);
  rec->aligned[i].store(aligned, std::memory_order_release);
  rec->in_use[i].store(1, std::memory_order_release);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(aligned));
}

// Gives entry i a new buffer of need bytes (it is counted and in use even
// when the allocation fails); null when it failed.
void* entry_fill(mem_thread_cache* rec, int32_t i, uint64_t need) {
  void* buf = mem_raw_pair_malloc(need);
  rec->raw[i].store(reinterpret_cast<uintptr_t>(buf), std::memory_order_relaxed);
  rec->capacity[i].store(need, std::memory_order_relaxed);
  rec->in_use[i].store(1, std::memory_order_release);
  return buf;
}

// The cache part of mem_buffer_alloc, with the slot locked. Null with
// *fallback set when the request is to go to qvn_malloc.
void* cache_take(mem_thread_cache* rec, uint64_t size, uint64_t a, bool* fallback) {
  const uint64_t need = size + a;
  const int32_t count = rec->count.load(std::memory_order_relaxed);
  int32_t larger = -1, smaller = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (rec->in_use[i].load(std::memory_order_acquire)) continue;
    uint64_t cap = rec->capacity[i].load(std::memory_order_relaxed);
    if (cap == need) return entry_take(rec, i, size, a);
    if (cap > need) {
      if (larger < 0 || cap < rec->capacity[larger].load(std::memory_order_relaxed)) larger = i;
    } else if (smaller < 0) {
      smaller = i;
    }
  }
  if (larger >= 0) return entry_take(rec, larger, size, a);
  if (count < k_entries) {
    if (!entry_fill(rec, count, need)) return nullptr;
    rec->count.store(count + 1, std::memory_order_release);
    return entry_take(rec, count, size, a);
  }
  if (smaller >= 0) {
    // Replace the first smaller free buffer; the entry is cleared before
    // the old buffer goes (see record_release_free).
    uint64_t old = rec->raw[smaller].load(std::memory_order_relaxed);
    rec->raw[smaller].store(0, std::memory_order_relaxed);
    rec->aligned[smaller].store(0, std::memory_order_release);
    rec->capacity[smaller].store(0, std::memory_order_relaxed);
    rec->requested[smaller].store(0, std::memory_order_relaxed);
    mem_raw_pair_free(reinterpret_cast<void*>(static_cast<uintptr_t>(old)));
    if (!entry_fill(rec, smaller, need)) return nullptr;
    return entry_take(rec, smaller, size, a);
  }
  *fallback = true;
  return nullptr;
}

}  // namespace

void mem_registry_slot_position(int64_t index, int32_t* bucket, int64_t* position) {
  if (index < k_flat_slots) {
    *bucket = -1;
    *position = index;
    return;
  }
  int32_t k = 63 - __builtin_clzll(static_cast<uint64_t>(index));
  *bucket = k - 10;
  *position = index - (int64_t{1} << k);
}

void* mem_buffer_alloc(uint64_t size, int32_t alignment) {
  if (size == 0) return nullptr;
  if (mem_test_request_fails()) return nullptr;
  mem_manager_init();
  if (mem_fast_mm_disabled() || size > k_cache_limit || !tls_ready())
    return mem_block_alloc(size, alignment);
  int32_t lock = 0;
  mem_thread_slot* slot = slot_acquire(tag_get(), slot_assign, &lock);
  if (!slot) return mem_block_alloc(size, alignment);
  mem_thread_cache* rec = slot->record.load(std::memory_order_acquire);
  bool fallback = !rec;
  void* p = nullptr;
  if (rec) {
    const uint64_t a = static_cast<uint64_t>(mem_effective_alignment(alignment));
    p = cache_take(rec, size, a, &fallback);
  }
  registry_unlock(lock);
  return fallback ? mem_block_alloc(size, alignment) : p;
}

void mem_buffer_free(void* p) {
  if (!p) return;
  mem_manager_init();
  if (mem_fast_mm_disabled()) {
    qvn_free(p);
    return;
  }
  const uint64_t address = reinterpret_cast<uintptr_t>(p);
  int32_t own = 0;
  // A thread without a value or a slot still searches the other records and
  // otherwise frees the block: an address given back is never dropped.
  if (tls_ready()) {
    int32_t lock = 0;
    if (mem_thread_slot* slot = slot_acquire(tag_get(), slot_assign, &lock)) {
      own = tag_get().number;
      bool mine = record_give_back(slot->record.load(std::memory_order_acquire), address);
      registry_unlock(lock);
      if (mine) return;
    }
  }
  if (!foreign_give_back(address, own)) qvn_free(p);
}

void mem_buffer_free_call(void* p) { mem_buffer_free(p); }

void mem_buffer_release_thread() {
  if (!(g_tls_flag.load(std::memory_order_acquire) & 1)) return;
  thread_tag tag = tag_get();
  if (tag.number == 0) return;
  int32_t lock = 0;
  mem_thread_slot* slot = slot_acquire(tag, slot_no_tables, &lock);
  if (!slot) return;
  if (mem_thread_cache* rec = slot->record.load(std::memory_order_acquire)) record_release_free(rec);
  registry_unlock(lock);
}

namespace {

// Frees a slot's record when none of its buffers is in use; clears *all_free
// otherwise.
void mem_buffer_record_free(mem_thread_slot* slot, int32_t* all_free) {
  mem_thread_cache* rec = slot->record.load(std::memory_order_acquire);
  if (!rec) return;
  if (record_release_free(rec)) {
    slot->record.store(nullptr, std::memory_order_release);
    mem_raw_pair_free(rec);
  } else {
    *all_free = 0;
  }
}

}  // namespace

void mem_buffer_release_all() {
  mem_manager_init();
  // The writer lock: word 0 when no reader is inside, then every thread word.
  word_take(&g_registry.words[0].word);
  for (int32_t n = 1; n <= k_flat_slots; ++n) word_take(&g_registry.words[n].word);

  int32_t all_free = 1;
  const int64_t counter = g_registry.counter.load(std::memory_order_acquire);
  for (int64_t index = 0; index < counter; ++index)
    if (mem_thread_slot* slot = slot_find(index, false)) mem_buffer_record_free(slot, &all_free);

  if (all_free) {
    for (int32_t b = -1; b < k_buckets; ++b) {
      mem_thread_slot* t = table_of(b)->exchange(nullptr, std::memory_order_acq_rel);
      if (t) table_destroy(t);
    }
    // Every thread's number is now stale and is replaced on its next request.
    g_registry.generation.fetch_add(1, std::memory_order_acq_rel);
    g_registry.counter.store(0, std::memory_order_release);
  }

  for (int32_t n = 1; n <= k_flat_slots; ++n)
    g_registry.words[n].word.store(0, std::memory_order_release);
  g_registry.words[0].word.fetch_sub(1, std::memory_order_release);
}

int32_t mem_tls_free_at_exit(void* arg) {
  spin_lock(&g_tls_lock);
  if (g_tls_flag.load(std::memory_order_relaxed) & 1) {
    g_tls_flag.store(0, std::memory_order_release);
    plat_tls_free(*static_cast<uint32_t*>(arg));
  }
  spin_unlock(&g_tls_lock);
  return 0;
}

void mem_thread_tag_get(int32_t* number, int32_t* generation) {
  thread_tag t{0, 0};
  if (g_tls_flag.load(std::memory_order_acquire) & 1) t = tag_get();
  *number = t.number;
  *generation = t.generation;
}

bool mem_cache_view_get(int32_t number, mem_cache_view* out) {
  std::memset(out, 0, sizeof *out);
  if (number == 0) {
    int32_t generation = 0;
    mem_thread_tag_get(&number, &generation);
    if (number == 0 || generation != g_registry.generation.load(std::memory_order_acquire))
      return false;
  }
  registry_lock(number);
  out->number = number;
  out->generation = g_registry.generation.load(std::memory_order_acquire);
  out->counter = g_registry.counter.load(std::memory_order_acquire);
  mem_thread_slot* slot = number >= 1 && number <= out->counter ? slot_find(number - 1, false) : nullptr;
  mem_thread_cache* rec = slot ? slot->record.load(std::memory_order_acquire) : nullptr;
  if (rec) {
    out->count = rec->count.load(std::memory_order_acquire);
    for (int32_t i = 0; i < k_entries; ++i) {
      out->raw[i] = rec->raw[i].load(std::memory_order_relaxed);
      out->aligned[i] = rec->aligned[i].load(std::memory_order_relaxed);
      out->requested[i] = rec->requested[i].load(std::memory_order_relaxed);
      out->capacity[i] = rec->capacity[i].load(std::memory_order_relaxed);
      out->in_use[i] = rec->in_use[i].load(std::memory_order_acquire);
    }
  }
  registry_unlock(number);
  return rec != nullptr;
}

}  // namespace qvn
