// Automatic offload to coprocessors: what the rest of the library calls.
#pragma once

#include <cstdint>

namespace qvn {

// Per-call offload record, kept by the caller on its stack.
struct ao_session {
  char routine[128];
  int32_t open;
  int32_t wait;
  double start_seconds;
  uint64_t reserved[4];
};

int32_t ao_session_begin(ao_session* s, const char* routine, int32_t wait);
int32_t ao_session_end(ao_session* s);
int32_t ao_node_count();
int32_t ao_buffer_register(uint64_t address, uint64_t size, int32_t node);
int32_t ao_buffer_unregister(uint64_t address, int32_t node);
void ao_shutdown();

// Node numbers whose registration tables exist: 0 to ao_max_node.
constexpr int32_t ao_max_node = 8;
constexpr int32_t ao_table_entries = 64;
// Pushes a clean-up callback that ao_shutdown runs (last pushed first);
// 0 on success, -1 when the stack is full or cb is null.
using ao_cleanup_fn = void (*)(void* arg);
int32_t ao_cleanup_register(ao_cleanup_fn cb, void* arg);

}  // namespace qvn
