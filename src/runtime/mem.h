// The memory manager: aligned blocks over a replaceable raw allocator, and a
// per-thread cache of work buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvn {

// ---- aligned blocks and raw allocation --------------------------------------------
void allocator_hooks_load();
void* qvn_malloc(uint64_t size, int32_t alignment);
void qvn_free(void* p);
void* mem_calloc(uint64_t count, uint64_t size, int32_t alignment);
int32_t mem_fast_mm_disabled();
void mem_env_read();
void mem_manager_init();
void* mem_raw_malloc(uint64_t size);
void mem_raw_free(void* p);

// The 24 bytes in front of every address qvn_malloc returns. Read and write
// it with memcpy: the block's bytes have no declared type.
struct mem_block_header {
  uint64_t raw;         // what the raw allocator returned
  uint64_t total;       // bytes asked of the raw allocator: size + alignment + 24
  int32_t registered;   // 1 when registered with the coprocessors
  int32_t alignment;    // effective alignment
};
static_assert(sizeof(mem_block_header) == 24, "block header is 24 bytes");

// The 32 bytes at the start of every block of the built-in raw allocator.
struct mem_raw_header {
  uint64_t self;        // the block itself; never 0 for a live block
  int32_t high_bandwidth;
  int32_t pad;
  uint64_t total;       // including these 32 bytes
  uint64_t page_size;   // 2097152 on 2 MiB pages, else 4096
};
static_assert(sizeof(mem_raw_header) == 32, "raw header is 32 bytes");

// The requested alignment when it is a power of two of at least 64, else 64.
int32_t mem_effective_alignment(int32_t alignment);

// The allocator slots (malloc, calloc, realloc, free), the raw allocator in
// use (1: the built-in pair) and the high-bandwidth settings; for the
// verbose report and for tests.
struct mem_allocator_slots {
  void* (*malloc_fn)(size_t);
  void* (*calloc_fn)(size_t, size_t);
  void* (*realloc_fn)(void*, size_t);
  void (*free_fn)(void*);
};
mem_allocator_slots mem_allocator_slots_get();
int32_t mem_raw_is_builtin();
int32_t mem_hbw_enabled();
int64_t mem_hbw_budget();  // -1 unlimited, 0 none, else bytes still allowed

// The raw allocator chosen by mem_manager_init (the built-in pair or the
// replaceable allocator's malloc and free). The buffer cache allocates through
// these two; mem_manager_init must have run.
void* mem_raw_pair_malloc(uint64_t size);
void mem_raw_pair_free(void* p);
// qvn_malloc without the test hook's count, for requests that the buffer
// cache passes on (the cache request was already counted).
void* mem_block_alloc(uint64_t size, int32_t alignment);

// ---- per-thread buffer cache -----------------------------------------------------------
// Work buffers of the computational routines. Null means no buffer: callers
// take their unpacked path or report their internal failure code.
void* mem_buffer_alloc(uint64_t size, int32_t alignment);
void mem_buffer_free(void* p);
void mem_buffer_free_call(void* p);
void mem_buffer_release_thread();
// The thread-detach step of the cache: the calling thread, which is ending,
// gives back its free buffers and, when none of its buffers is in use, its
// record and its thread number, which the next new thread takes. A record
// with a buffer still in use (one handed to another thread) goes when that
// buffer comes back.
void mem_buffer_thread_end();
void mem_buffer_release_all();
// At-exit callback: frees the memory manager's thread-local slot. arg is the
// address of the slot index.
int32_t mem_tls_free_at_exit(void* arg);

// Where the registry keeps the slot of thread index `index` (thread number
// minus 1): bucket -1 is the flat table of the first 1024 numbers.
void mem_registry_slot_position(int64_t index, int32_t* bucket, int64_t* position);

// A copy of one thread's cache record and of the registry counters, taken
// under that thread's lock. number 0 means the calling thread. False when the
// thread has no slot or no record.
struct mem_cache_view {
  int32_t number;
  int32_t generation;          // the registry's
  int32_t counter;             // the registry's
  int32_t count;               // entries used
  uint64_t raw[5];
  uint64_t aligned[5];
  uint64_t requested[5];
  uint64_t capacity[5];
  uint64_t in_use[5];
};
bool mem_cache_view_get(int32_t number, mem_cache_view* out);
// The calling thread's number and generation (0, 0 before its first request).
void mem_thread_tag_get(int32_t* number, int32_t* generation);

// ---- test hooks ------------------------------------------------------------------------------
// Makes work-buffer and block requests (mem_buffer_alloc, qvn_malloc,
// mem_calloc) fail after `successes` more successful ones (-1 turns the
// injection off). Lets tests reach every routine's no-buffer fallback.
void mem_test_fail_after(int64_t successes);
// Makes one raw allocation of the memory manager (blocks, cache buffers,
// cache records, registry tables) fail after `successes` more successful
// ones; -1 turns it off.
void mem_test_raw_fail_once(int64_t successes);
// True when the request being made is to fail (counts one request).
bool mem_test_request_fails();

}  // namespace qvn
