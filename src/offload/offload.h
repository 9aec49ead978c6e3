// Automatic offload to coprocessors: what the rest of the library calls, and
// the records and operations the offload layer's files share.
//
// Operations return 0 for success and -1 for failure unless stated. Apart
// from ao_is_off and the per-thread status, everything runs inside a session
// (or the exit-time handler), under the one process-wide offload lock.
#pragma once

#include <cstdint>

#include "offload/tqx_api.h"

namespace qvn {

constexpr int32_t ao_max_devices = 32;
constexpr int32_t ao_max_nodes = 33;  // the host and 32 coprocessors
constexpr int32_t ao_name_size = 128;

// ---- records ---------------------------------------------------------------------
// One offload attempt, kept by the caller on its stack.
struct ao_session {
  char routine[ao_name_size];
  double offload_time;
  double start_time;
  int32_t active;
  double work[ao_max_nodes];  // per ordinal: 0.0 no share, else -1.0
  int32_t reservation_count;
  int32_t reservation_ids[ao_max_nodes];
  int32_t reservation_modes[ao_max_nodes];
};

// Runtime state word values.
enum : int32_t {
  ao_state_off = 0,
  ao_state_enabled = 1,
  ao_state_running = 2,
  ao_state_failed = 4,
};

// Per-thread offload status values.
enum : int32_t {
  ao_status_offloaded = 0,
  ao_status_none = 1,
  ao_status_host = 2,
  ao_status_disabled = 3,
  ao_status_failed = -1,
};

// One coprocessor's worker, by ordinal 1 .. 32.
struct ao_device_slot {
  void* process;
  void* pipeline;
  void* function;
  tqx_event event;
  int32_t pending;
};

// ---- session, lock, state --------------------------------------------------------
int32_t ao_session_begin(ao_session* s, const char* routine, int32_t blocking);
int32_t ao_session_end(ao_session* s);
int32_t ao_is_off();
int32_t ao_thread_status_set(int32_t value);
int32_t ao_thread_status_get();
int32_t ao_status_flags_get();
int32_t ao_lock_enter();
int32_t ao_lock_try_enter();
int32_t ao_lock_leave();
int32_t ao_runtime_init();
void ao_devices_release();
void ao_atexit_handler();
void ao_shutdown();
int32_t ao_tvmb_load(const char* library);
int32_t ao_tvmb_try_reserve(int32_t count, int32_t* ids, int32_t* modes, const char* tag);
int32_t ao_tvmb_release(int32_t count, int32_t* ids, int32_t* modes, const char* tag);
int32_t ao_state_get();
void ao_state_set(int32_t state);

// Clean-up callbacks that ao_shutdown runs at library unload, last pushed
// first; 0 on success, -1 when the stack (32 entries) is full or cb is null.
using ao_cleanup_fn = void (*)(void* arg);
int32_t ao_cleanup_register(ao_cleanup_fn cb, void* arg);

// ---- offload library interface ------------------------------------------------------
struct ao_tqx_table {
  tqx_engine_get_count_fn engine_get_count;
  tqx_engine_get_handle_fn engine_get_handle;
  tqx_engine_get_info_fn engine_get_info;
  tqx_process_create_from_file_fn process_create_from_file;
  tqx_process_get_function_handles_fn process_get_function_handles;
  tqx_pipeline_create_fn pipeline_create;
  tqx_pipeline_run_function_fn pipeline_run_function;
  tqx_event_wait_fn event_wait;
  tqx_pipeline_destroy_fn pipeline_destroy;
  tqx_process_destroy_fn process_destroy;
  tqx_buffer_create_from_memory_fn buffer_create_from_memory;
  tqx_buffer_destroy_fn buffer_destroy;
};
int32_t ao_tqx_available();
const ao_tqx_table* ao_tqx();  // null while the library is not available
int32_t ao_engine_isa_get();
int32_t ao_engine_isa_is5();
int32_t ao_engine_count_get();

// ---- environment and work fractions -----------------------------------------------
void ao_env_read();
int64_t ao_enable_value();
int32_t ao_host_fallback_disabled();
int32_t ao_reservation_on();
double ao_work_division_get(int32_t ordinal);
int32_t ao_work_division_set(double fraction, int32_t ordinal);
int32_t ao_resource_limit_set(double fraction);
int32_t ao_resource_limit_get(double* out);
int32_t ao_device_max_memory_set(int64_t kib, int32_t ordinal);
int64_t ao_device_max_memory_get(int32_t ordinal);  // -1: no limit
// Parses text as a whole number / real (base 0, the whole text consumed).
bool ao_parse_whole_long(const char* text, long* out);
bool ao_parse_whole_real(const char* text, double* out);
// Bytes of a memory-limit text ("512", "2G", "64k"); 0 when it sets nothing.
int64_t ao_memory_limit_bytes(const char* text);

// ---- nodes and topology -----------------------------------------------------------
struct ao_device_topology {
  int32_t kind;             // 2 for engine kind 4, 3 for engine kind 5
  int32_t default_threads;  // engine information at byte 1024
  int32_t logical;          // engine information at byte 1032
};
int32_t ao_node_count_get();
int32_t ao_node_count();
int32_t ao_coprocessor_count();
int32_t ao_node_count_all();
int32_t ao_node_enabled_get(int32_t k, int32_t* out);
const int32_t* ao_nth_enabled_find(const int32_t* flags, int32_t length, int32_t n);
int32_t ao_device_topology_get(ao_device_topology* out, int32_t ordinal);
int32_t ao_device_engine_info_get(void* info, int32_t device);
// Splits text in place: the next non-empty field before separator, or null.
char* ao_next_field(char** cursor, char separator);
// The node index (device number + 1) of ordinal o, or -1.
int32_t ao_node_of_ordinal(int32_t ordinal);

// ---- worker processes and threading -----------------------------------------------
struct ao_threading_record {
  char affinity[1024];
  int32_t threads;
};
static_assert(sizeof(ao_threading_record) == 1028, "sent to the device byte for byte");
int32_t ao_device_process_start(const char* worker);
int32_t ao_device_process_destroy(int32_t ordinal);
int32_t ao_devices_shutdown();
int32_t ao_device_affinity_get(ao_threading_record* out, int32_t ordinal);
int32_t ao_device_affinity_set(const ao_threading_record* in, int32_t ordinal);
int32_t ao_device_threading_configure(int32_t ordinal);
// Finds name on the worker library path (then QVNROOT); the full path goes
// into out (size bytes). False when not found.
bool ao_library_search(const char* name, char* out, int32_t size);
int32_t ao_workers_started();
ao_device_slot* ao_device_slot_get(int32_t ordinal);

// ---- worker calls -----------------------------------------------------------------
constexpr int32_t ao_call_block_size = 32328;
constexpr int32_t ao_call_data_max = 30000;
constexpr int32_t ao_call_name_size = 256;
constexpr int32_t ao_call_buffers_max = 126;
constexpr int32_t ao_params_ints = 260;
enum : int32_t { ao_call_stop = 0, ao_call_named = 1, ao_call_init = 6, ao_call_time = 7 };
// Byte offsets in the call block.
constexpr int32_t ao_cb_length = 4, ao_cb_name = 8, ao_cb_data = 264, ao_cb_offsets = 30264,
                  ao_cb_timing = 31280, ao_cb_params = 31284;
constexpr int32_t ao_cb_init_ordinal = 4, ao_cb_init_used = 8, ao_cb_init_dirs = 12,
                  ao_cb_init_dirs_size = 4096;
constexpr int32_t ao_cb_time_name = 4, ao_cb_time_ret = 260, ao_cb_time_ret_size = 256;

int32_t ao_device_call_async(uint8_t* block, void* const* handles, int32_t count, int32_t ordinal);
int32_t ao_device_call_wait(int32_t ordinal, int32_t wait);
int32_t ao_device_event_wait(int32_t wait, int32_t ordinal);
int32_t ao_pipeline_run(const uint8_t* block, int32_t size, void* const* handles, int32_t count,
                        void* ret, int32_t ret_size, int32_t ordinal);
int32_t ao_device_call(const char* name, const void* data, int32_t length,
                       const uint64_t* addresses, int32_t count, int32_t ordinal);
int32_t ao_device_call_finish(int32_t ordinal);
int32_t ao_device_time_query(double* out, int32_t ordinal);
uint64_t ao_buffer_lookup(int32_t ordinal, uint64_t address, void** handle);
int32_t ao_device_param_set(int32_t k, const int32_t* params);
const int32_t* ao_device_param_get(int32_t k);

// ---- sharing between processes ---------------------------------------------------------
constexpr int32_t ao_share_slots = 1024;
constexpr int32_t ao_share_record_bytes = 4100;
constexpr int32_t ao_share_table_bytes = 135308;
struct ao_share_record {
  int32_t slot_count;
  int32_t owner[ao_share_slots];
};
struct ao_share_table {
  int32_t initialised;
  int32_t record_count;
  ao_share_record record[ao_max_nodes];  // node index k at record[k - 1]
};
static_assert(sizeof(ao_share_record) == ao_share_record_bytes, "shared layout");
static_assert(sizeof(ao_share_table) == ao_share_table_bytes, "shared layout");
int32_t ao_work_division_compute(int32_t m, int32_t minimum);
int32_t ao_resource_share_begin(ao_share_table* t, int32_t* created);
// Leaves the shared slot table (unmaps it, closes the named mutex) when the
// library is unloaded; the table stays joined for the rest of the process
// otherwise.
void ao_resource_share_detach();
int32_t ao_resource_share_update(const ao_share_table* t);
int32_t ao_resource_share_end();
double ao_saved_fraction_get(int32_t ordinal);
// Tests only: other names for the shared memory and the mutex, so that
// concurrent test processes do not meet in the machine-wide table.
void ao_share_names_set(const char* memory, const char* mutex);

// ---- buffer registration ------------------------------------------------------------
constexpr int32_t ao_table_entries = 64;
int32_t ao_buffer_register(uint64_t address, uint64_t size, int32_t ordinal);
int32_t ao_buffer_unregister(uint64_t address, int32_t ordinal);
void* ao_buffer_create(uint64_t address, uint64_t size, int32_t ordinal);

// ---- report ----------------------------------------------------------------------------
int32_t ao_report_level_set(int32_t level);
int32_t ao_report_level_get();
uint8_t ao_report_flag_swap(uint8_t flag);
void ao_device_time_skip_set(int32_t ordinal);
int32_t ao_device_time_skip_take(int32_t ordinal);
int32_t ao_device_time_skip_peek(int32_t ordinal);
void ao_transfer_bytes_clear(int32_t ordinal);
uint64_t ao_transfer_bytes_get(int32_t ordinal, int32_t direction);
void ao_report_print(const ao_session* s);

}  // namespace qvn
