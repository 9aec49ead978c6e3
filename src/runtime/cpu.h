// Processor detection and the process-wide choices made from it: the CPU
// feature mask, the CPU-type code, the reproducibility mode, the cache-size
// table, threading settings and topology, and the time-stamp-counter clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core.h"

namespace qvn {

// ---- CPU-type codes and reproducibility branches ------------------------------
enum : int32_t {
  cpu_def = 0,
  cpu_alias = 1,  // produced only by the debugging override; no dispatcher takes it
  cpu_mc = 2,
  cpu_mc3 = 3,
  cpu_avx = 4,
  cpu_avx2 = 5,
  cpu_avx512_tkr = 6,
  cpu_avx512 = 7,
};

enum : int32_t {
  cbwr_off = 1,
  cbwr_auto = 2,
  cbwr_compatible = 3,
  cbwr_sse2 = 4,
  cbwr_ssse3 = 6,
  cbwr_sse4_1 = 7,
  cbwr_sse4_2 = 8,
  cbwr_avx = 9,
  cbwr_avx2 = 10,
  cbwr_avx512_tkr = 11,
  cbwr_avx512 = 12,
  cbwr_avx512_tkr_e1 = 13,
};

// ---- feature mask ------------------------------------------------------------------
constexpr uint64_t feat_sse2 = uint64_t{1} << 6;
constexpr uint64_t feat_ssse3 = uint64_t{1} << 8;
constexpr uint64_t feat_sse41 = uint64_t{1} << 9;
constexpr uint64_t feat_sse42 = uint64_t{1} << 10;
constexpr uint64_t feat_aes = uint64_t{1} << 14;
constexpr uint64_t feat_avx = uint64_t{1} << 16;
constexpr uint64_t feat_fma = uint64_t{1} << 18;  // FMA3, with the YMM state enabled
constexpr uint64_t feat_avx2_group = 0x9C2000;
constexpr uint64_t feat_tkr_group = 0x708000000;
constexpr uint64_t feat_avx512_group = 0x6009000000;

extern std::atomic<uint64_t> cpu_feature_mask;  // 0: not computed yet
void cpu_features_init();
void cpu_features_detect();
// The mask of the processor the platform layer presents, without storing it.
uint64_t cpu_features_compute();
// The readers' wait idiom: true when every bit of `bits` is set.
bool cpu_features_have(uint64_t bits);
int32_t cpu_vendor_is_orvex();
int32_t cpu_has_sse41();
int32_t cpu_has_tkr_e1();
// 1 when the vendor identification is "AuthenticAMD" (not cached).
int32_t cpu_vendor_is_amd();

// ---- CPU-type code -------------------------------------------------------------------
extern lock_word cpu_config_lock;
int32_t cpu_type_get();
int32_t cpu_isa_level_get(int32_t selector);
// The CPU-type code of an instruction-set level 0-8, or -1 for any other.
int32_t cpu_level_code(int32_t level);
int32_t cpu_enable_instructions_apply(int32_t cap);
int32_t cpu_sse42_allowed();
int32_t cpu_avx_allowed();
int32_t cpu_avx2_allowed();
int32_t cpu_avx512_allowed();
int32_t cpu_avx512_tkr_allowed();

// ---- reproducibility mode ---------------------------------------------------------------
int32_t cbwr_mode_get(int32_t selector);
int32_t cbwr_mode_get_cpu(int32_t selector);
// The name the verbose line prints for a branch code ("OFF", "AVX2", ...), or
// "?%x" of the value for a code outside the table; buf holds at least 16 bytes.
const char* cbwr_branch_name(int32_t code, char* buf);
int32_t cbwr_vendor_paths_allowed();
int32_t cpu_sse41_path_allowed();
int32_t cpu_amd_fma4();
int32_t cpu_amd_family10h();
int32_t cpu_avx512_tkr_e1_active();
int32_t cpu_microarch_code_get();

// ---- cache-size table ---------------------------------------------------------------------
// Entry 0 is the number of recorded levels, entries 1-4 their sizes in bytes.
// The table is all zeros on processors that report no cache parameters (AMD
// processors, which describe their caches elsewhere, and many virtual
// machines), and cpu_cache_size_get(0) is then 0. Every consumer must keep
// its block sizes positive without it: treat 0 (and -1) as "unknown" and
// fall back to its fixed values, never divide by a size or block by it.
int64_t cpu_cache_sizes_get(int64_t out[5]);
int64_t cpu_cache_size_get(int64_t index);

// ---- threading settings and topology ---------------------------------------------------------
int32_t thread_count_get();
int32_t mpi_ranks_per_node_get();
int32_t cpu_cores_per_package_get();
void cpu_topology_by_affinity(int32_t* packages, int32_t* cores, int32_t* logical);

// ---- time-stamp counter --------------------------------------------------------------------------
double timer_seconds();
double tsc_frequency_calibrate();
void calibration_spin();
double cpu_frequency_ghz_get();
// The frequency in MHz that characters 32-47 of the brand string name
// ("... @ 2.60GHz" gives 2600), 0 when they name none; may be 0 or negative
// for a malformed string.
int64_t cpu_brand_mhz(const char tail[16]);
// The counter's rate in GHz from one calibration window: t0 and t1 the
// counter at its ends, perf_ticks and perf_frequency the performance
// counter's advance and rate (either 0 when unusable), monotonic_seconds the
// window on the monotonic clock. Falls back to the brand string, then to the
// monotonic clock; always positive.
double tsc_ghz_from_window(uint64_t t0, uint64_t t1, int64_t perf_ticks, int64_t perf_frequency,
                           double monotonic_seconds);

}  // namespace qvn
