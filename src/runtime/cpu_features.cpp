// The CPU feature mask and the predicates that read the processor alone.
//
// Every choice of code path starts from one 64-bit word built once from CPUID
// and XGETBV. Bits that need register state the operating system must save
// (YMM, ZMM, MPX bounds) are only set when XCR0 says the state is enabled:
// a processor that lists AVX while the OS does not save YMM must not run AVX.
#include <cstring>

#include "runtime/cpu.h"
#include "runtime/platform/platform.h"

namespace qvn {

std::atomic<uint64_t> cpu_feature_mask{0};

namespace {

std::atomic<int32_t> g_vendor_orvex{-1};
std::atomic<int32_t> g_tkr_e1{-1};

constexpr uint64_t bit(int b) { return uint64_t{1} << b; }
constexpr bool has(uint32_t reg, int b) { return ((reg >> b) & 1u) != 0; }

// A source register bit copied into a mask bit.
struct bit_map {
  int mask_bit;
  int reg_bit;
};

// Leaf 1 bits that need FXSR (the SSE state), in mask order.
constexpr bit_map k_fxsr_edx[] = {{5, 25}, {6, 26}};
constexpr bit_map k_fxsr_ecx[] = {{7, 0},   {8, 9},   {9, 19}, {10, 20}, {11, 22},
                                  {12, 23}, {13, 1},  {14, 25}};
// Leaf 1 ECX bits that need the YMM state.
constexpr bit_map k_ymm_ecx[] = {{15, 29}, {16, 28}, {18, 12}};
// Leaf 7 EBX bits needing no OS state.
constexpr bit_map k_plain_l7ebx[] = {{21, 4}, {22, 11}, {28, 19}, {29, 18}};
// Leaf 7 bits that need the ZMM state.
constexpr bit_map k_zmm_l7ebx[] = {{24, 17}, {27, 16}, {30, 21}, {32, 27}, {33, 26},
                                   {34, 28}, {37, 30}, {38, 31}};
constexpr bit_map k_zmm_l7ecx[] = {{39, 1}, {42, 14}};
constexpr bit_map k_zmm_l7edx[] = {{40, 3}, {41, 2}};

template <size_t N>
uint64_t map_bits(uint32_t reg, const bit_map (&table)[N]) {
  uint64_t m = 0;
  for (const bit_map& e : table)
    if (has(reg, e.reg_bit)) m |= bit(e.mask_bit);
  return m;
}

uint32_t max_standard_leaf() {
  cpuid_regs r;
  plat_cpuid(0, 0, &r);
  return r.eax;
}

// Leaf 7 subleaf 0, or zeros on a processor that does not have the leaf
// (reading past the highest leaf returns another leaf's data on some parts).
cpuid_regs leaf7(uint32_t max_leaf) {
  cpuid_regs r{0, 0, 0, 0};
  if (max_leaf >= 7) plat_cpuid(7, 0, &r);
  return r;
}

bool vendor_is(const char* id12) {
  cpuid_regs r;
  plat_cpuid(0, 0, &r);
  char v[12];
  std::memcpy(v, &r.ebx, 4);
  std::memcpy(v + 4, &r.edx, 4);
  std::memcpy(v + 8, &r.ecx, 4);
  return std::memcmp(v, id12, 12) == 0;
}

}  // namespace

uint64_t cpu_features_compute() {
  const uint32_t max_leaf = max_standard_leaf();
  // A processor without leaf 1 cannot run this code at all; the mask still
  // reads as computed so that every reader's wait ends.
  if (max_leaf < 1) return bit(0);
  cpuid_regs l1;
  plat_cpuid(1, 0, &l1);
  const cpuid_regs l7 = leaf7(max_leaf);

  uint64_t m = bit(0);
  if (has(l1.edx, 0)) m |= bit(1);
  if (has(l1.edx, 15)) m |= bit(2);
  if (has(l1.edx, 23)) m |= bit(3);
  if (has(l1.edx, 24)) {
    m |= bit(4) | map_bits(l1.edx, k_fxsr_edx) | map_bits(l1.ecx, k_fxsr_ecx);
    if (has(l7.ebx, 29)) m |= bit(35);  // SHA
  }
  if (has(l1.ecx, 30)) m |= bit(17);  // RDRAND
  if (has(l7.ebx, 3) && has(l7.ebx, 8)) m |= bit(19);
  m |= map_bits(l7.ebx, k_plain_l7ebx);

  cpuid_regs ext;
  plat_cpuid(0x80000000u, 0, &ext);
  if (ext.eax >= 0x80000001u) {
    plat_cpuid(0x80000001u, 0, &ext);
    if (has(ext.ecx, 5)) m |= bit(20);  // LZCNT
  }

  if (has(l1.ecx, 27)) {  // OSXSAVE: XGETBV may be executed
    const uint64_t xcr0 = plat_xgetbv(0);
    if ((xcr0 & 0x6) == 0x6) {
      m |= map_bits(l1.ecx, k_ymm_ecx);
      if (has(l7.ebx, 5)) m |= bit(23);  // AVX2
      if ((xcr0 & 0x18) == 0x18 && has(l7.ebx, 14)) m |= bit(36);  // MPX
      if ((xcr0 & 0xE0) == 0xE0)
        m |= map_bits(l7.ebx, k_zmm_l7ebx) | map_bits(l7.ecx, k_zmm_l7ecx) |
             map_bits(l7.edx, k_zmm_l7edx);
    }
  }

  const uint32_t model = ((l1.eax >> 16) & 0xF) * 16 + ((l1.eax >> 4) & 0xF);
  if (model == 0x1C || model == 0x26 || model == 0x27) m |= bit(31);
  return m;
}

void cpu_features_detect() { cpu_feature_mask.store(cpu_features_compute(), std::memory_order_release); }

void cpu_features_init() { cpu_features_detect(); }

bool cpu_features_have(uint64_t bits) {
  uint64_t m = cpu_feature_mask.load(std::memory_order_acquire);
  if (m == 0) {
    cpu_features_init();
    m = cpu_feature_mask.load(std::memory_order_acquire);
  }
  return (m & bits) == bits;
}

int32_t cpu_vendor_is_orvex() {
  int32_t v = g_vendor_orvex.load(std::memory_order_relaxed);
  if (v < 0) {
    v = vendor_is("GenuineOrvex") ? 1 : 0;
    g_vendor_orvex.store(v, std::memory_order_relaxed);
  }
  return v;
}

int32_t cpu_vendor_is_amd() { return vendor_is("AuthenticAMD") ? 1 : 0; }

int32_t cpu_has_sse41() { return cpu_features_have(feat_sse41) ? 1 : 0; }

// Read straight from CPUID, without the XCR0 condition of the mask bits.
int32_t cpu_has_tkr_e1() {
  int32_t v = g_tkr_e1.load(std::memory_order_relaxed);
  if (v < 0) {
    const cpuid_regs l7 = leaf7(max_standard_leaf());
    v = (has(l7.edx, 2) && has(l7.edx, 3)) ? 1 : 0;
    g_tkr_e1.store(v, std::memory_order_relaxed);
  }
  return v;
}

}  // namespace qvn
