// Fake processors for tests: a plain description of what CPUID and XGETBV
// report, and a function that presents it to the library through the
// platform layer's provider. Install a fake before the first processor query
// of the process (in a run_in_child child for once-per-process state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/platform/platform.h"
#include "support/child.h"

namespace qvn_test {

struct fake_cpu {
  char vendor[13];          // leaf 0 vendor identification
  uint32_t max_leaf;        // highest standard leaf (leaf 0 EAX)
  uint32_t max_ext_leaf;    // highest extended leaf (leaf 0x80000000 EAX)
  qvn::cpuid_regs leaf1;    // signature (EAX), EBX, ECX and EDX feature bits
  qvn::cpuid_regs leaf7;    // leaf 7 subleaf 0
  qvn::cpuid_regs ext1;     // leaf 0x80000001
  char brand[48];           // leaves 0x80000002-0x80000004
  uint64_t xcr0;            // what XGETBV(0) returns
  qvn::cpuid_regs leaf4[8]; // leaf 4 subleaves; the rest report type 0
  int leaf4_count;
  // When set, leaf 1 EBX bits 24-31 (initial APIC id) come from this
  // function of the processor the calling thread runs on.
  uint32_t (*apic_id)(int cpu);
};

// Processor lines of vendor "GenuineOrvex", each level with what the level
// needs and nothing more.
enum class orvex_level {
  sse2,          // SSE2 only
  ssse3,         // SSE3, SSSE3, no SSE4.1
  ssse3_sse41,   // SSSE3 and SSE4.1, no SSE4.2
  sse42,         // SSE4.2 and POPCNT, no AES
  sse42_aes,     // SSE4.2 with AES and PCLMULQDQ
  avx,           // AVX with the YMM state enabled
  avx2,          // AVX2, FMA, BMI1/2, LZCNT
  avx512,        // AVX-512 F, CD, DQ, BW, VL
  tkr,           // many-core: AVX-512 F, CD, ER, PF, without 4FMAPS/4VNNIW
  tkr_e1,        // many-core with 4FMAPS and 4VNNIW
};

fake_cpu fake_orvex(orvex_level level);
// An "AuthenticAMD" processor with SSE4.2, AVX, AVX2 and AVX-512 (family 17h).
fake_cpu fake_amd();
// An AMD processor with AVX and FMA4 (leaf 0x80000001 ECX bit 16).
fake_cpu fake_amd_fma4();
// A later family 15h processor with FMA4 and the three-operand FMA as well.
fake_cpu fake_amd_fma4_fma3();
// An AMD family 10h processor (extended family 1, SSE4a era, no AVX).
fake_cpu fake_amd_family10h();

// Modifiers.
void fake_without_sse2(fake_cpu* c);        // clears SSE2 (leaf 1 EDX bit 26)
void fake_without_os_ymm(fake_cpu* c);      // OS saves no YMM/ZMM state (XCR0 = 3)
void fake_without_os_zmm(fake_cpu* c);      // OS saves YMM but not ZMM state
void fake_set_brand_tail(fake_cpu* c, const char* tail16);  // characters 32-47
// Leaf 4 descriptors. type: 1 data, 2 instruction, 3 unified.
void fake_add_cache(fake_cpu* c, uint32_t type, uint32_t level, uint32_t ways, uint32_t partitions,
                    uint32_t line, uint32_t sets);
// L1 data 48 KiB, L1 instruction 32 KiB, L2 1.25 MiB, L3 24 MiB.
void fake_add_standard_caches(fake_cpu* c);

// Presents c to the library (a copy is kept); null-safe restore to the real
// processor with fake_cpu_remove.
void fake_cpu_install(const fake_cpu& c);
void fake_cpu_remove();

// Runs fn in a fresh child process on processor c (null: the real one) with
// the environment variables set.
child_result run_on_cpu(const fake_cpu* c, const std::function<void()>& fn, const env_list& env = {});

// Table-driven tests name their processor by a maker; null is this machine.
using cpu_maker = fake_cpu (*)();
template <orvex_level L>
fake_cpu orvex() {
  return fake_orvex(L);
}
child_result run_on_cpu(cpu_maker make, const std::function<void()>& fn, const env_list& env = {});
inline child_result run_on_cpu(std::nullptr_t, const std::function<void()>& fn, const env_list& env = {}) {
  return run_on_cpu(static_cast<const fake_cpu*>(nullptr), fn, env);
}

// Names the cases of a parameterised test after the `name` of its rows.
struct case_name {
  template <class Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

}  // namespace qvn_test
