// The memory manager: aligned blocks over a replaceable raw allocator, and a
// per-thread cache of work buffers.
#pragma once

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

// ---- per-thread buffer cache -----------------------------------------------------------
// Work buffers of the computational routines. Null means no buffer: callers
// take their unpacked path or report their internal failure code.
void* mem_buffer_alloc(uint64_t size, int32_t alignment);
void mem_buffer_free(void* p);
void mem_buffer_free_call(void* p);
void mem_buffer_release_thread();
void mem_buffer_release_all();

// ---- test hook ------------------------------------------------------------------------------
// Makes work-buffer and block requests fail after `successes` more successful
// ones (-1 turns the injection off). Lets tests reach every routine's
// no-buffer fallback.
void mem_test_fail_after(int64_t successes);

}  // namespace qvn
