#include "support/fake_cpu.h"

#include <sched.h>

#include <cstring>

namespace qvn_test {

namespace {

constexpr uint32_t b(int n) { return uint32_t{1} << n; }

// Leaf 1 EDX of every level: FPU, CMOV, MMX, FXSR, SSE, SSE2, HTT.
constexpr uint32_t k_base_edx = b(0) | b(15) | b(23) | b(24) | b(25) | b(26) | b(28);

fake_cpu g_fake;

void fake_cpuid(uint32_t leaf, uint32_t subleaf, qvn::cpuid_regs* out) {
  *out = qvn::cpuid_regs{0, 0, 0, 0};
  const fake_cpu& c = g_fake;
  if (leaf == 0) {
    out->eax = c.max_leaf;
    std::memcpy(&out->ebx, c.vendor, 4);
    std::memcpy(&out->edx, c.vendor + 4, 4);
    std::memcpy(&out->ecx, c.vendor + 8, 4);
    return;
  }
  if (leaf >= 0x80000000u) {
    if (leaf > c.max_ext_leaf) return;
    if (leaf == 0x80000000u) {
      out->eax = c.max_ext_leaf;
    } else if (leaf == 0x80000001u) {
      *out = c.ext1;
    } else if (leaf >= 0x80000002u && leaf <= 0x80000004u) {
      std::memcpy(out, c.brand + 16 * (leaf - 0x80000002u), 16);
    }
    return;
  }
  if (leaf > c.max_leaf) return;
  if (leaf == 1) {
    *out = c.leaf1;
    if (c.apic_id) {
      const int cpu = sched_getcpu();
      out->ebx = (out->ebx & 0x00FFFFFFu) | (c.apic_id(cpu < 0 ? 0 : cpu) << 24);
    }
  } else if (leaf == 4) {
    if (subleaf < static_cast<uint32_t>(c.leaf4_count)) *out = c.leaf4[subleaf];
  } else if (leaf == 7 && subleaf == 0) {
    *out = c.leaf7;
  }
}

uint64_t fake_xgetbv(uint32_t reg) { return reg == 0 ? g_fake.xcr0 : 0; }

const qvn::cpu_provider k_fake_provider = {fake_cpuid, fake_xgetbv};

fake_cpu blank(const char* vendor) {
  fake_cpu c;
  std::memset(&c, 0, sizeof c);
  std::memcpy(c.vendor, vendor, 12);
  c.max_leaf = 0xD;
  c.max_ext_leaf = 0x80000008u;
  c.leaf1.edx = k_base_edx;
  c.leaf1.ebx = 16u << 16;  // 16 logical processors per package
  c.xcr0 = 0x3;             // x87 and SSE state
  return c;
}

}  // namespace

fake_cpu fake_orvex(orvex_level level) {
  fake_cpu c = blank("GenuineOrvex");
  c.leaf1.eax = 0x000906A3;  // family 6, extended model 9, model 0xA
  const int l = static_cast<int>(level);
  auto at_least = [l](orvex_level x) { return l >= static_cast<int>(x); };
  uint32_t& ecx = c.leaf1.ecx;
  if (at_least(orvex_level::ssse3)) ecx |= b(0) | b(9);                  // SSE3, SSSE3
  if (at_least(orvex_level::ssse3_sse41)) ecx |= b(19);                  // SSE4.1
  if (at_least(orvex_level::sse42)) ecx |= b(20) | b(23);                // SSE4.2, POPCNT
  if (at_least(orvex_level::sse42_aes)) ecx |= b(25) | b(1);             // AES, PCLMULQDQ
  if (at_least(orvex_level::avx)) {
    ecx |= b(27) | b(28);                                                // OSXSAVE, AVX
    c.xcr0 = 0x7;
  }
  if (at_least(orvex_level::avx2)) {
    ecx |= b(12) | b(22) | b(29) | b(30);                                // FMA, MOVBE, F16C, RDRAND
    c.leaf7.ebx |= b(3) | b(5) | b(8);                                   // BMI1, AVX2, BMI2
    c.ext1.ecx |= b(5);                                                  // LZCNT
  }
  if (level == orvex_level::avx512) {
    c.leaf7.ebx |= b(16) | b(17) | b(28) | b(30) | b(31);                // F, DQ, CD, BW, VL
    c.xcr0 = 0xE7;
  }
  if (level == orvex_level::tkr || level == orvex_level::tkr_e1) {
    c.leaf7.ebx |= b(16) | b(26) | b(27) | b(28);                        // F, PF, ER, CD
    c.xcr0 = 0xE7;
  }
  if (level == orvex_level::tkr_e1) c.leaf7.edx |= b(2) | b(3);         // 4VNNIW, 4FMAPS
  return c;
}

fake_cpu fake_amd() {
  fake_cpu c = blank("AuthenticAMD");
  c.leaf1.eax = 0x00A10F11;  // family 19h
  c.leaf1.ecx = b(0) | b(1) | b(9) | b(12) | b(19) | b(20) | b(23) | b(25) | b(27) | b(28) | b(29);
  c.leaf7.ebx = b(3) | b(5) | b(8) | b(16) | b(17) | b(28) | b(30) | b(31);
  c.ext1.ecx = b(5);
  c.xcr0 = 0xE7;
  return c;
}

fake_cpu fake_amd_fma4() {
  fake_cpu c = blank("AuthenticAMD");
  c.leaf1.eax = 0x00600F12;  // family 15h
  c.leaf1.ecx = b(0) | b(1) | b(9) | b(19) | b(20) | b(23) | b(25) | b(27) | b(28);
  c.ext1.ecx = b(5) | b(16);  // LZCNT, FMA4
  c.xcr0 = 0x7;
  return c;
}

fake_cpu fake_amd_fma4_fma3() {
  fake_cpu c = fake_amd_fma4();
  c.leaf1.eax = 0x00610F01;
  c.leaf1.ecx |= b(12);  // FMA
  return c;
}

fake_cpu fake_amd_family10h() {
  fake_cpu c = blank("AuthenticAMD");
  c.leaf1.eax = 0x00100F42;  // family 0xF + extended family 1
  c.leaf1.ecx = b(0) | b(13) | b(23);
  c.ext1.ecx = b(5) | b(6);
  return c;
}

void fake_without_sse2(fake_cpu* c) { c->leaf1.edx &= ~b(26); }
void fake_without_os_ymm(fake_cpu* c) { c->xcr0 = 0x3; }
void fake_without_os_zmm(fake_cpu* c) { c->xcr0 &= 0x1F; }

void fake_set_brand_tail(fake_cpu* c, const char* tail16) {
  std::memset(c->brand + 32, 0, 16);
  std::memcpy(c->brand + 32, tail16, strnlen(tail16, 16));
}

void fake_add_cache(fake_cpu* c, uint32_t type, uint32_t level, uint32_t ways, uint32_t partitions,
                    uint32_t line, uint32_t sets) {
  if (c->leaf4_count >= 8) return;
  qvn::cpuid_regs& r = c->leaf4[c->leaf4_count++];
  r.eax = type | (level << 5) | (uint32_t{7} << 26);  // 8 cores per package
  r.ebx = (ways - 1) << 22 | (partitions - 1) << 12 | (line - 1);
  r.ecx = sets - 1;
  r.edx = 0;
}

void fake_add_standard_caches(fake_cpu* c) {
  fake_add_cache(c, 1, 1, 12, 1, 64, 64);      // 48 KiB data
  fake_add_cache(c, 2, 1, 8, 1, 64, 64);       // 32 KiB instruction
  fake_add_cache(c, 3, 2, 20, 1, 64, 1024);    // 1.25 MiB
  fake_add_cache(c, 3, 3, 12, 1, 64, 32768);   // 24 MiB
}

void fake_cpu_install(const fake_cpu& c) {
  g_fake = c;
  qvn::plat_cpu_provider_set(&k_fake_provider);
}

void fake_cpu_remove() { qvn::plat_cpu_provider_set(nullptr); }

child_result run_on_cpu(const fake_cpu* c, const std::function<void()>& fn, const env_list& env) {
  // Settings the test runner may have in its own environment must not leak
  // into the scenario: an empty value reads as unset.
  env_list all = {{"QVN_CBWR", ""},          {"QVN_ENABLE_INSTRUCTIONS", ""},
                  {"QVN_DEBUG_CPU_TYPE", ""}, {"QVN_MPI_PPN", ""},
                  {"Z_MPI_NUMBER_OF_MPI_PROCESSES_PER_NODE", ""},
                  {"Z_MPI_PIN_MAPPING", ""}, {"OMPI_COMM_WORLD_LOCAL_SIZE", ""},
                  {"MPI_LOCALNRANKS", ""}};
  all.insert(all.end(), env.begin(), env.end());
  return run_in_child(
      [&] {
        if (c) fake_cpu_install(*c);
        fn();
      },
      all);
}

child_result run_on_cpu(cpu_maker make, const std::function<void()>& fn, const env_list& env) {
  if (!make) return run_on_cpu(static_cast<const fake_cpu*>(nullptr), fn, env);
  const fake_cpu c = make();
  return run_on_cpu(&c, fn, env);
}

}  // namespace qvn_test
