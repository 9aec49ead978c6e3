// The entries of the coprocessor offload library that the offload layer
// calls, as C function types. The library itself is not part of this
// product; this header fixes the calling convention both sides use.
#pragma once

#include <cstdint>

namespace qvn {

constexpr int32_t tqx_success = 0;
constexpr int32_t tqx_time_out = 9;

using tqx_engine_get_count_fn = int32_t (*)(int32_t kind, uint32_t* count);
using tqx_engine_get_handle_fn = int32_t (*)(int32_t kind, uint32_t index, void** engine);
using tqx_engine_get_info_fn = int32_t (*)(void* engine, uint32_t size, void* info);
using tqx_process_create_from_file_fn = int32_t (*)(void* engine, const char* path, int32_t argc,
                                                    const char** argv, int32_t envc,
                                                    const char** envp, int32_t proxy_io,
                                                    const char* proxy_root, uint64_t space,
                                                    const char* lib_dirs, void** process);
using tqx_process_get_function_handles_fn = int32_t (*)(void* process, uint32_t count,
                                                        const char** names, void** functions);
using tqx_pipeline_create_fn = int32_t (*)(void* process, int32_t mask_count, void* mask,
                                           void** pipeline);
using tqx_pipeline_run_function_fn = int32_t (*)(void* pipeline, void* function,
                                                 uint32_t buffer_count, void* const* buffers,
                                                 const int32_t* access, uint32_t dep_count,
                                                 const void* deps, const void* block,
                                                 uint16_t block_size, void* ret,
                                                 uint16_t ret_size, void* event);
using tqx_event_wait_fn = int32_t (*)(uint32_t count, const void* events, int32_t timeout_ms,
                                      int32_t wait_all, uint32_t* signaled_count,
                                      uint32_t* signaled);
using tqx_pipeline_destroy_fn = int32_t (*)(void* pipeline);
using tqx_process_destroy_fn = int32_t (*)(void* process, int32_t timeout_ms, int32_t force,
                                           int32_t flags, int32_t* exit_info);
using tqx_buffer_create_from_memory_fn = int32_t (*)(uint64_t size, int32_t type, int32_t flags,
                                                     void* address, uint32_t process_count,
                                                     void* const* processes, void** buffer);
using tqx_buffer_destroy_fn = int32_t (*)(void* buffer);

// The 16-byte completion event the library writes when a call starts.
struct tqx_event {
  uint64_t opaque[2];
};

}  // namespace qvn
