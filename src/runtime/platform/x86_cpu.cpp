// Processor identification: the same instructions on every operating
// system, so both platform implementations share this file.
#include "runtime/platform/platform.h"

#include <cpuid.h>
#include <immintrin.h>
#include <x86intrin.h>

#include <atomic>

namespace qvn {

// ---- processor identification ---------------------------------------------
namespace {

void real_cpuid(uint32_t leaf, uint32_t subleaf, cpuid_regs* out) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  out->eax = a;
  out->ebx = b;
  out->ecx = c;
  out->edx = d;
}

// XGETBV is only executed when CPUID reports OSXSAVE; the callers check.
__attribute__((target("xsave"))) uint64_t real_xgetbv(uint32_t reg) {
  return _xgetbv(reg);
}

const cpu_provider k_real_provider = {real_cpuid, real_xgetbv};
std::atomic<const cpu_provider*> g_provider{&k_real_provider};

}  // namespace

void plat_cpuid(uint32_t leaf, uint32_t subleaf, cpuid_regs* out) {
  g_provider.load(std::memory_order_acquire)->cpuid(leaf, subleaf, out);
}

uint64_t plat_xgetbv(uint32_t reg) {
  return g_provider.load(std::memory_order_acquire)->xgetbv(reg);
}

void plat_cpu_provider_set(const cpu_provider* p) {
  g_provider.store(p ? p : &k_real_provider, std::memory_order_release);
}

uint64_t plat_rdtsc_serialized() {
  unsigned a, b, c, d;
  __cpuid(0, a, b, c, d);
  (void)a; (void)b; (void)c; (void)d;
  return __rdtsc();
}

void plat_pause() { _mm_pause(); }

}  // namespace qvn
