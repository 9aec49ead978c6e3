// The per-thread cache of work buffers and the registry through which each
// thread finds its cache. A thread keeps up to five buffers; a routine that
// is called again and again with the same sizes reuses them instead of
// allocating. Every thread numbered 1 to 1024 has its own lock word, so the
// fast path never contends with other threads.
//
// A thread that ends gives its number, its record and its registry slot
// back: the library lives inside long-running processes that may start a
// thread per request, and whatever a thread kept after its end would add up
// without bound. Given-back numbers are handed out again before the counter
// grows, so the tables only ever cover the threads alive at one time. A
// record that still has a buffer in use (one handed to another thread) waits
// for that buffer to come back before it goes.
#include <atomic>
#include <cstring>
#include <new>

#include "runtime/core.h"
#include "runtime/mem.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

constexpr int32_t k_mem_cache_entries = 5;
constexpr int32_t k_flat_slots = 1024;
constexpr int32_t k_buckets = 53;
constexpr uint64_t k_cache_limit = 134217728;  // larger requests bypass the cache
constexpr uint64_t k_table_align = 4096;

// One thread's cache. Fields are atomics because a thread that frees another
// thread's buffer clears that entry's in-use flag, and the owners of numbers
// above 1024 have no lock word of their own to exclude it.
struct mem_thread_cache {
  std::atomic<uint64_t> raw[k_mem_cache_entries];
  std::atomic<uint64_t> aligned[k_mem_cache_entries];
  std::atomic<uint64_t> requested[k_mem_cache_entries];
  std::atomic<uint64_t> capacity[k_mem_cache_entries];
  std::atomic<uint64_t> in_use[k_mem_cache_entries];
  std::atomic<int32_t> count;
  char pad[20];
};
static_assert(sizeof(mem_thread_cache) == 224, "cache record is 224 bytes");

// What became of a slot's number.
enum : int32_t {
  number_live = 0,    // its thread is running (or the number was never given)
  number_orphan = 1,  // its thread ended while a buffer of its record was in use
  number_free = 2,    // on a free list, waiting for the next new thread
};

struct mem_thread_slot {
  std::atomic<int32_t> lock_index;  // the lock word its current holder took
  std::atomic<mem_thread_cache*> record;
  std::atomic<int32_t> state;       // number_live, number_orphan or number_free
  std::atomic<int32_t> next_free;   // the next number on its free list (0: none)
  char pad[40];
};
static_assert(sizeof(mem_thread_slot) == 64, "registry slot is 64 bytes");

struct alignas(64) lock_line {
  std::atomic<int32_t> word{0};
};

struct mem_thread_registry {
  std::atomic<int32_t> generation{0};
  std::atomic<int32_t> counter{0};
  // Numbers given back by ended threads: [0] those with a lock word of their
  // own, taken first so the fast path stays uncontended; [1] the others.
  // Guarded by g_free_lock.
  std::atomic<int32_t> free_head[2] = {};
  std::atomic<mem_thread_slot*> flat{nullptr};
  std::atomic<mem_thread_slot*> buckets[k_buckets] = {};
  // Word 0 is shared: readers add 2, a writer sets bit 0. Word n is the lock
  // of thread number n.
  lock_line words[k_flat_slots + 1];
};

mem_thread_registry g_registry;
lock_word g_mem_cache_lock{0};
lock_word g_free_lock{0};

// ---- the thread-local slot ------------------------------------------------------
// A thread's value is its number and generation, packed into the slot's
// pointer: no per-thread block to allocate, and none left behind when the
// thread ends.
std::atomic<int32_t> g_tls_flag{0};  // bit 0: g_tls_index is allocated
uint32_t g_tls_index = 0;
lock_word g_tls_lock{0};

struct mem_thread_tag {
  int32_t number;
  int32_t generation;
};

void* tag_pack(mem_thread_tag t) {
  uint64_t v = static_cast<uint64_t>(static_cast<uint32_t>(t.number)) |
               static_cast<uint64_t>(static_cast<uint32_t>(t.generation)) << 32;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
}

mem_thread_tag tag_unpack(void* p) {
  uint64_t v = reinterpret_cast<uintptr_t>(p);
  return mem_thread_tag{static_cast<int32_t>(static_cast<uint32_t>(v)),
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

mem_thread_tag tag_get() { return tag_unpack(plat_tls_get(g_tls_index)); }

void tag_set(mem_thread_tag t) {
  bool first = plat_tls_get(g_tls_index) == nullptr;
  plat_tls_set(g_tls_index, tag_pack(t));
  // From now on the thread's free buffers are released when it ends.
  if (first) plat_thread_attach_note();
}

// ---- lock words -------------------------------------------------------------------
bool owns_word(int32_t number) { return number >= 1 && number <= k_flat_slots; }

// One wait step of a lock-word waiter: pause for a while, then give the
// processor away, so that a holder preempted on an oversubscribed machine
// (more threads than cores) can run and release the word.
constexpr int32_t k_word_spins = 5000;
void word_wait(int32_t* spins) {
  if (*spins < k_word_spins) {
    ++*spins;
    plat_pause();
  } else {
    plat_yield();
  }
}

void word_take(std::atomic<int32_t>* w) {
  int32_t spins = 0;
  for (;;) {
    int32_t expected = 0;
    if (w->compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
      return;
    word_wait(&spins);
  }
}

void reader_enter() {
  std::atomic<int32_t>* w = &g_registry.words[0].word;
  w->fetch_add(2, std::memory_order_acquire);
  int32_t spins = 0;
  while (w->load(std::memory_order_acquire) & 1) word_wait(&spins);
}

void reader_leave() { g_registry.words[0].word.fetch_sub(2, std::memory_order_release); }

// The writer's hold of word 0: taken only when no reader is inside, so no
// search of the records and no thread numbered above 1024 is at work.
void writer_enter() { word_take(&g_registry.words[0].word); }

// Readers that arrived meanwhile added 2 and wait for bit 0 to clear.
void writer_leave() { g_registry.words[0].word.fetch_sub(1, std::memory_order_release); }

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
    spin_lock(&g_mem_cache_lock);
    t = table->load(std::memory_order_acquire);
    if (!t) {
      t = table_create(bucket < 0 ? k_flat_slots : bucket_slots(bucket));
      table->store(t, std::memory_order_release);
    }
    spin_unlock(&g_mem_cache_lock);
  }
  return t ? &t[position] : nullptr;
}

// A number for a thread that has none: one that an ended thread gave back
// when there is one, else the next new one. The caller holds a lock that
// keeps mem_buffer_release_all out (a word or a reader's share of word 0),
// so the tables that the free lists run through stay.
int32_t number_take() {
  for (int32_t list = 0; list < 2; ++list) {
    if (g_registry.free_head[list].load(std::memory_order_acquire) == 0) continue;
    spin_lock(&g_free_lock);
    int32_t n = g_registry.free_head[list].load(std::memory_order_relaxed);
    mem_thread_slot* slot = n > 0 ? slot_find(n - 1, false) : nullptr;
    if (slot) {
      g_registry.free_head[list].store(slot->next_free.load(std::memory_order_relaxed),
                                       std::memory_order_relaxed);
      slot->next_free.store(0, std::memory_order_relaxed);
      slot->state.store(number_live, std::memory_order_release);
    } else {
      g_registry.free_head[list].store(0, std::memory_order_relaxed);
    }
    spin_unlock(&g_free_lock);
    if (slot) return n;
  }
  return g_registry.counter.fetch_add(1, std::memory_order_acq_rel) + 1;
}

// Puts number n, whose slot has no record, on its free list.
void number_put(int32_t n, mem_thread_slot* slot) {
  std::atomic<int32_t>* head = &g_registry.free_head[owns_word(n) ? 0 : 1];
  spin_lock(&g_free_lock);
  slot->next_free.store(head->load(std::memory_order_relaxed), std::memory_order_relaxed);
  slot->state.store(number_free, std::memory_order_release);
  head->store(n, std::memory_order_relaxed);
  spin_unlock(&g_free_lock);
}

enum : int32_t {
  slot_assign = 1,     // give a number when there is none or a stale one; create the record
  slot_no_tables = 4,  // never create a table
};

// The thread's slot, locked with the lock word *lock (its number's), or null
// with nothing locked. May give the thread a new number, which is stored in
// its tag; the thread then moves to the new number's word, so that the
// record of number n is only ever changed under word n, which is what a
// thread giving back another thread's buffer takes.
mem_thread_slot* mem_thread_slot_acquire_ex(int32_t number, int32_t generation, int32_t flags,
                                            int32_t* lock) {
  *lock = number;
  registry_lock(number);
  if (number == 0 || generation != g_registry.generation.load(std::memory_order_acquire)) {
    if (!(flags & slot_assign)) {
      registry_unlock(*lock);
      return nullptr;
    }
    number = number_take();
    generation = g_registry.generation.load(std::memory_order_acquire);
    tag_set(mem_thread_tag{number, generation});
    registry_unlock(*lock);
    *lock = number;
    registry_lock(number);
    // A release of everything in between made the new number stale too.
    if (generation != g_registry.generation.load(std::memory_order_acquire)) {
      registry_unlock(*lock);
      return nullptr;
    }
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

mem_thread_slot* mem_thread_slot_acquire(mem_thread_tag tag, int32_t* lock) {
  return mem_thread_slot_acquire_ex(tag.number, tag.generation, slot_assign, lock);
}

// Empties entry i and gives its buffer back. The entry is cleared before
// the buffer goes, so no thread searching the records can match an address
// that the allocator may already hand out again.
void entry_release(mem_thread_cache* rec, int32_t i) {
  uint64_t raw = rec->raw[i].load(std::memory_order_relaxed);
  rec->raw[i].store(0, std::memory_order_relaxed);
  rec->aligned[i].store(0, std::memory_order_release);
  rec->capacity[i].store(0, std::memory_order_relaxed);
  rec->requested[i].store(0, std::memory_order_relaxed);
  mem_raw_pair_free(reinterpret_cast<void*>(static_cast<uintptr_t>(raw)));
}

// Gives back the free buffers of a record; true when none was in use.
bool record_release_free(mem_thread_cache* rec) {
  bool busy = false;
  int32_t count = rec->count.load(std::memory_order_acquire);
  for (int32_t i = 0; i < count; ++i) {
    if (!rec->raw[i].load(std::memory_order_relaxed)) continue;
    if (rec->in_use[i].load(std::memory_order_acquire))
      busy = true;
    else
      entry_release(rec, i);
  }
  if (!busy) rec->count.store(0, std::memory_order_release);
  return !busy;
}

// True when an entry of the record holds a buffer that is in use. Sequentially
// consistent with the store of record_give_back: two threads giving back the
// last two buffers of an ended thread at once cannot both miss the other's
// store, so one of them sees the record free and gives it back.
bool record_busy(const mem_thread_cache* rec) {
  int32_t count = rec->count.load(std::memory_order_acquire);
  for (int32_t i = 0; i < count; ++i)
    if (rec->raw[i].load(std::memory_order_relaxed) && rec->in_use[i].load(std::memory_order_seq_cst))
      return true;
  return false;
}

// Gives back number n of generation `generation`, whose thread has ended:
// the record's free buffers, the record itself when none of its buffers is in
// use, then the number. The slot must be in state `from`: number_live for the
// thread's own end, number_orphan when the last buffer in use of an ended
// thread has come back. A record that still has a buffer in use stays and
// its number becomes an orphan. Word 0 is held as the writer, so no search
// of the records reads the record while it goes, and with it the number's
// own word, under which its owner works.
void number_give_back(int32_t n, int32_t generation, int32_t from) {
  writer_enter();
  if (owns_word(n)) word_take(&g_registry.words[n].word);
  mem_thread_slot* slot = nullptr;
  if (n >= 1 && generation == g_registry.generation.load(std::memory_order_acquire) &&
      n <= g_registry.counter.load(std::memory_order_acquire))
    slot = slot_find(n - 1, false);
  if (slot && slot->state.load(std::memory_order_acquire) == from) {
    mem_thread_cache* rec = slot->record.load(std::memory_order_acquire);
    if (rec && !record_release_free(rec)) {
      slot->state.store(number_orphan, std::memory_order_release);
    } else {
      if (rec) {
        slot->record.store(nullptr, std::memory_order_release);
        mem_raw_pair_free(rec);
      }
      number_put(n, slot);
    }
  }
  if (owns_word(n)) g_registry.words[n].word.store(0, std::memory_order_release);
  writer_leave();
}

// True when slot belongs to an ended thread whose record has nothing in use
// any more. The caller holds a lock that keeps the record from going.
bool orphan_done(const mem_thread_slot* slot) {
  if (slot->state.load(std::memory_order_acquire) != number_orphan) return false;
  const mem_thread_cache* rec = slot->record.load(std::memory_order_acquire);
  return !rec || !record_busy(rec);
}

// The entry of a record that handed out p, or -1.
int32_t record_entry_of(const mem_thread_cache* rec, uint64_t p) {
  if (!rec) return -1;
  int32_t count = rec->count.load(std::memory_order_acquire);
  for (int32_t i = 0; i < count; ++i)
    if (rec->aligned[i].load(std::memory_order_acquire) == p) return i;
  return -1;
}

// Clears the in-use flag of the entry that handed out p; false when the
// record holds no such entry.
bool record_give_back(mem_thread_cache* rec, uint64_t p) {
  int32_t i = record_entry_of(rec, p);
  if (i < 0) return false;
  rec->in_use[i].store(0, std::memory_order_seq_cst);
  return true;
}

// Looks for p in the records of every thread but `own`. Holding a reader's
// share of word 0 keeps the tables from being freed meanwhile; each owner's
// own lock word is taken for the look at its record, one at a time, never
// together with the searcher's own word, so two threads freeing each other's
// buffers cannot deadlock. When p was the last buffer in use of a thread that
// has ended, that thread's record and number are given back afterwards.
bool foreign_give_back(uint64_t p, int32_t own) {
  bool found = false;
  int32_t orphan = 0;
  reader_enter();
  const int32_t generation = g_registry.generation.load(std::memory_order_acquire);
  const int64_t counter = g_registry.counter.load(std::memory_order_acquire);
  const int64_t flat = counter < k_flat_slots ? counter : k_flat_slots;
  if (mem_thread_slot* t = g_registry.flat.load(std::memory_order_acquire)) {
    for (int32_t n = 1; n <= flat && !found; ++n) {
      // Only an owner whose record seems to hold p is locked, and the match
      // is confirmed under its lock.
      if (n == own || record_entry_of(t[n - 1].record.load(std::memory_order_acquire), p) < 0)
        continue;
      word_take(&g_registry.words[n].word);
      found = record_give_back(t[n - 1].record.load(std::memory_order_acquire), p);
      if (found && orphan_done(&t[n - 1])) orphan = n;
      g_registry.words[n].word.store(0, std::memory_order_release);
    }
  }
  // Owners above 1024 have no word of their own: the record's atomics make
  // the single store safe, and an owner never touches an entry in use.
  for (int64_t index = k_flat_slots; index < counter && !found; ++index) {
    if (index + 1 == own) continue;
    mem_thread_slot* slot = slot_find(index, false);
    if (slot) found = record_give_back(slot->record.load(std::memory_order_acquire), p);
    if (found && orphan_done(slot)) orphan = static_cast<int32_t>(index + 1);
  }
  reader_leave();
  // The writer's lock that giving a record back takes cannot be had with a
  // reader's share held; the orphan state, checked again under it, tells
  // whether another thread did the work in between.
  if (orphan) number_give_back(orphan, generation, number_orphan);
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
  if (count < k_mem_cache_entries) {
    if (!entry_fill(rec, count, need)) return nullptr;
    rec->count.store(count + 1, std::memory_order_release);
    return entry_take(rec, count, size, a);
  }
  if (smaller >= 0) {
    // Replace the first smaller free buffer.
    entry_release(rec, smaller);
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
  mem_thread_slot* slot = mem_thread_slot_acquire(tag_get(), &lock);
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
    if (mem_thread_slot* slot = mem_thread_slot_acquire(tag_get(), &lock)) {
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
  mem_thread_tag tag = tag_get();
  if (tag.number == 0) return;
  int32_t lock = 0;
  mem_thread_slot* slot = mem_thread_slot_acquire_ex(tag.number, tag.generation, slot_no_tables, &lock);
  if (!slot) return;
  if (mem_thread_cache* rec = slot->record.load(std::memory_order_acquire)) record_release_free(rec);
  registry_unlock(lock);
}

void mem_buffer_thread_end() {
  if (!(g_tls_flag.load(std::memory_order_acquire) & 1)) return;
  mem_thread_tag tag = tag_get();
  if (tag.number == 0) return;
  // The thread forgets its number before the number is given away. Should
  // it call the library again on its way out (from another module's
  // clean-up), it takes a number of its own and announces itself again, so
  // that this step runs once more for that number.
  plat_tls_set(g_tls_index, nullptr);
  number_give_back(tag.number, tag.generation, number_live);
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
  for (int64_t index = 0; index < counter; ++index) {
    mem_thread_slot* slot = slot_find(index, false);
    if (!slot) continue;
    mem_buffer_record_free(slot, &all_free);
    // An ended thread whose record could go now: its number is free again.
    if (slot->state.load(std::memory_order_acquire) == number_orphan &&
        !slot->record.load(std::memory_order_acquire))
      number_put(static_cast<int32_t>(index + 1), slot);
  }

  if (all_free) {
    for (int32_t b = -1; b < k_buckets; ++b) {
      mem_thread_slot* t = table_of(b)->exchange(nullptr, std::memory_order_acq_rel);
      if (t) table_destroy(t);
    }
    // Every thread's number is now stale and is replaced on its next request.
    g_registry.generation.fetch_add(1, std::memory_order_acq_rel);
    g_registry.counter.store(0, std::memory_order_release);
    // The free lists ran through the tables just given back.
    for (std::atomic<int32_t>& head : g_registry.free_head) head.store(0, std::memory_order_release);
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
  mem_thread_tag t{0, 0};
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
    for (int32_t i = 0; i < k_mem_cache_entries; ++i) {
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
