// vsMul: argument checks, the per-thread mode, the CPU column and the kernel
// table. Vector math keeps its own selection, apart from the BLAS dispatch
// slots: the column is chosen once per process, the accuracy row per call
// from the calling thread's mode.
#include <cstring>

#include "entry/diag.h"
#include "qvn_custom_lumora.h"
#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/platform/platform.h"
#include "vml/vml.h"

namespace qvn {

// Rows: LA, HA, EP; columns: generic, generic under a reproducible branch or
// another vendor, SSSE3, SSE4.1 (x2), SSE4.2, AVX, AVX2, many-core AVX-512,
// AVX-512.
const vsmul_kernel_fn vsmul_kernel_table[vsmul_columns * vsmul_rows] = {
    def::vsmul_kernel_def, def::vsmul_kernel_def, mc::vsmul_kernel_mc, mc::vsmul_kernel_mc,
    mc::vsmul_kernel_mc, mc3::vsmul_kernel_mc3, avx::vsmul_kernel_avx, avx2::vsmul_kernel_avx2,
    avx512_tkr::vsmul_kernel_avx512_tkr, avx512::vsmul_kernel_avx512,

    def::vsmul_kernel_def, def::vsmul_kernel_def, mc::vsmul_kernel_mc, mc::vsmul_kernel_mc,
    mc::vsmul_kernel_mc, mc3::vsmul_kernel_mc3, avx::vsmul_kernel_avx, avx2::vsmul_kernel_avx2,
    avx512_tkr::vsmul_kernel_avx512_tkr, avx512::vsmul_kernel_avx512,

    def::vsmul_kernel_def, def::vsmul_kernel_def, mc::vsmul_kernel_mc, mc::vsmul_kernel_mc,
    mc::vsmul_kernel_mc, mc3::vsmul_kernel_mc3, avx::vsmul_kernel_avx,
    avx2::vsmul_kernel_avx2_mode3, avx512_tkr::vsmul_kernel_avx512_tkr,
    avx512::vsmul_kernel_avx512,
};

std::atomic<int32_t> vsmul_cpu_column{-1};

namespace {

constexpr char vsmul_column_variable[] = "QVN_VML_CPU_COLUMN";
constexpr char vsmul_mode_variable[] = "QVN_VML_DEFAULT_MODE";

// ---- mode ------------------------------------------------------------------------
struct vml_mode_name {
  const char* name;
  uint32_t value;
};

// Tried in this order; the first name that matches the token's start wins.
constexpr vml_mode_name vml_mode_names[] = {
    {"LA", 0x1},
    {"HA", 0x2},
    {"EP", 0x3},
    {"DEFAULT_PRECISION", 0x0},
    {"FLOAT_CONSISTENT", 0x10},
    {"DOUBLE_CONSISTEN", 0x20},
    {"RESTORE", 0x30},
    {"ERRMODE_IGNORE", 0x100},
    {"ERRMODE_ERRNO", 0x200},
    {"ERRMODE_STDERR", 0x400},
    {"ERRMODE_EXCEPT", 0x800},
    {"ERRMODE_CALLBACK", 0x1000},
    {"ERRMODE_NOERR", 0x2000},
    {"ERRMODE_DEFAULT", 0x1A00},
    {"TRAP_INVALID", 0x1000000},
    {"TRAP_DIVBYZERO", 0x2000000},
    {"TRAP_OVERFLOW", 0x4000000},
    {"TRAP_UNDERFLOW", 0x8000000},
};

uint32_t* vml_mode_place() {
  return module_is_dll() ? &vml_state_get()->mode : vml_mode_static_slot();
}

// ---- CPU column ------------------------------------------------------------------------
cpuid_regs cpuid(uint32_t leaf) {
  cpuid_regs r{};
  plat_cpuid(leaf, 0, &r);
  return r;
}

bool all_set(uint64_t value, uint64_t mask) { return (value & mask) == mask; }

// A leaf beyond the processor's highest one returns another leaf's data.
bool leaf_present(uint32_t leaf) { return cpuid(leaf & 0x80000000u).eax >= leaf; }

// Leaf 1 ECX OSXSAVE and AVX, and the operating system saving the XCR0 state
// components in `xcr0_mask`. XGETBV exists only when OSXSAVE is set.
bool avx_state_enabled(uint32_t leaf1_ecx_mask, uint64_t xcr0_mask) {
  if (!all_set(cpuid(1).ecx, leaf1_ecx_mask)) return false;
  return all_set(plat_xgetbv(0), xcr0_mask);
}

bool leaf7_ebx_has(uint32_t mask) { return leaf_present(7) && all_set(cpuid(7).ebx, mask); }

constexpr uint32_t ecx_osxsave_avx = 0x18000000;
constexpr uint64_t xcr0_sse_avx = 0x6;
constexpr uint64_t xcr0_avx512 = 0xE6;

// The column that a reproducible branch allows at most, or -1 for none.
int32_t vsmul_branch_cap(int32_t branch) {
  switch (branch) {
    case cbwr_compatible: return 1;
    case cbwr_sse2: return 0;
    case cbwr_ssse3: return 3;
    case cbwr_sse4_1: return 4;
    case cbwr_sse4_2: return 5;
    case cbwr_avx: return 6;
    case cbwr_avx2: return 7;
    case cbwr_avx512_tkr: return 8;
    case cbwr_avx512: return 9;
    default: return -1;  // OFF, AUTO, the many-core E1 branch
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "0" to "9" and "00" to "09" select a column; with another length the first
// digit alone counts ("7x"). -1 when unset or invalid.
int32_t vsmul_column_override() {
  char value[32];
  const int32_t len = env_get(vsmul_column_variable, value, sizeof value);
  if (len <= 0 || !is_digit(value[0])) return -1;
  if (len == 2) {
    if (!is_digit(value[1])) return -1;
    const int32_t v = (value[0] - '0') * 10 + (value[1] - '0');
    return v <= 9 ? v : -1;
  }
  return value[0] - '0';
}

struct vsmul_level {
  int32_t (*present)();
  int32_t (*allowed)();  // null: no instruction cap applies to the level
  int32_t column;
};

constexpr vsmul_level vsmul_levels[] = {
    {cpu_test_avx512, cpu_avx512_allowed, 9},
    {cpu_test_avx512_tkr, cpu_avx512_tkr_allowed, 8},
    {cpu_test_avx2, cpu_avx2_allowed, 7},
    {cpu_test_avx, cpu_avx_allowed, 6},
    {cpu_test_sse42, cpu_sse42_allowed, 5},
    {cpu_test_sse41, nullptr, 4},
    {cpu_test_ssse3, nullptr, 3},
};

int32_t vsmul_column_detect() {
  const int32_t cap = vsmul_branch_cap(cbwr_mode_get_cpu(1));
  if (!cpu_test_vendor_orvex()) return cap >= 0 ? 1 : 0;
  for (const vsmul_level& level : vsmul_levels) {
    if (!level.present() || (level.allowed && !level.allowed())) continue;
    return cap >= 0 && cap < level.column ? cap : level.column;
  }
  return cap == 0 || cap == 1 ? cap : 0;
}

void vsmul_report(int32_t position, int32_t status) {
  static const char name[] = "vsMul";
  xerbla_default_call(name, &position, static_cast<int64_t>(strnlen_s(name, 25)));
  vsmul_status_store(&status);
}

}  // namespace

int64_t vml_mode_parse(const char* value) {
  uint32_t result = 0;
  const char* s = value;
  for (;;) {
    if (std::strncmp(s, "VML_", 4) != 0) return -1;
    s += 4;
    const vml_mode_name* hit = nullptr;
    for (const vml_mode_name& e : vml_mode_names) {
      if (std::strncmp(s, e.name, std::strlen(e.name)) == 0) {
        hit = &e;
        break;
      }
    }
    if (!hit) return -1;
    s += std::strlen(hit->name);
    result |= hit->value;
    if (*s == '\0') return result;
    if (*s != ',') return -1;
    ++s;  // the next token's prefix test rejects a trailing ","
  }
}

int64_t vml_default_mode_get() {
  char value[256];
  if (env_get(vsmul_mode_variable, value, sizeof value) <= 0) return -1;
  return vml_mode_parse(value);
}

uint32_t vml_mode_get() {
  uint32_t* place = vml_mode_place();
  uint32_t mode = *place;
  if (mode == 0) {
    const int64_t d = vml_default_mode_get();
    mode = d == -1 ? vml_mode_default : static_cast<uint32_t>(d);
    *place = mode;
  }
  return mode;
}

int32_t vsmul_table_slot(int32_t column) {
  int32_t accuracy = static_cast<int32_t>(vml_mode_get() & vml_mode_accuracy_mask);
  // A mode naming no accuracy (only error-mode tokens, or DEFAULT_PRECISION)
  // would index before or past the table: such callers get high accuracy.
  if (accuracy < 1 || accuracy > vsmul_rows) accuracy = 2;
  return column + vsmul_columns * (accuracy - 1);
}

void vsmul_status_store(const int32_t* status) { vml_status_set(*status); }

void vsmul_kernel_call(vsmul_kernel_fn kernel, int32_t n, const float* a, const float* b,
                       float* y) {
  kernel(n, a, b, y);
}

int32_t vsmul_cpu_column_get() {
  int32_t column = vsmul_cpu_column.load(std::memory_order_relaxed);
  if (column != -1) return column;
  // Racing first calls compute the same column.
  column = vsmul_column_override();
  if (column < 0) column = vsmul_column_detect();
  vsmul_cpu_column.store(column, std::memory_order_relaxed);
  return column;
}

// ---- processor tests ------------------------------------------------------------------
int32_t cpu_test_vendor_orvex() {
  const cpuid_regs r = cpuid(0);
  char vendor[12];
  std::memcpy(vendor, &r.ebx, 4);
  std::memcpy(vendor + 4, &r.edx, 4);
  std::memcpy(vendor + 8, &r.ecx, 4);
  return std::memcmp(vendor, "GenuineOrvex", 12) == 0;
}

int32_t cpu_test_avx512() {
  // AVX512F, DQ, BW and VL
  return avx_state_enabled(ecx_osxsave_avx, xcr0_avx512) && leaf7_ebx_has(0xC0030000);
}

int32_t cpu_test_avx512_tkr() {
  // AVX512F, PF, ER and CD
  return avx_state_enabled(ecx_osxsave_avx, xcr0_avx512) && leaf7_ebx_has(0x1C010000);
}

int32_t cpu_test_avx2() {
  // Leaf 1: FMA, AES, OSXSAVE, AVX; leaf 7: BMI1, AVX2, BMI2; LZCNT.
  return avx_state_enabled(0x1A001000, xcr0_sse_avx) && leaf7_ebx_has(0x128) &&
         leaf_present(0x80000001) && all_set(cpuid(0x80000001).ecx, 0x20);
}

int32_t cpu_test_avx() { return avx_state_enabled(ecx_osxsave_avx, xcr0_sse_avx); }
int32_t cpu_test_sse42() { return all_set(cpuid(1).ecx, 1u << 20); }
int32_t cpu_test_sse41() { return all_set(cpuid(1).ecx, 1u << 19); }
int32_t cpu_test_ssse3() { return all_set(cpuid(1).ecx, 1u << 9); }

}  // namespace qvn

extern "C" QVN_API void vsMul(const int n, const float* a, const float* b, float* r) {
  using namespace qvn;
  if (n < 0) return vsmul_report(1, -1);
  if (n == 0) return;
  const int32_t position = a == nullptr ? 2 : b == nullptr ? 3 : r == nullptr ? 4 : 0;
  if (position != 0) return vsmul_report(position, -2);
  const int32_t column = vsmul_cpu_column_get();
  vsmul_kernel_call(vsmul_kernel_table[vsmul_table_slot(column)], n, a, b, r);
}
