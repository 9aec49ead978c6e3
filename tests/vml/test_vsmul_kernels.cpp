// The eight vsMul kernels: the plain product bit for bit at every length
// around the vector widths and every alignment, in place, against guard
// pages, and with the caller's floating-point environment given back.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "runtime/core.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "vml/vml.h"

namespace test_vsmul_kernels {

namespace {

using qvn_test::target;

struct kernel_case {
  const char* name;
  target isa;
  qvn::vsmul_kernel_fn fn;
};

void PrintTo(const kernel_case& k, std::ostream* os) { *os << k.name; }

const kernel_case kernels[] = {
    {"def", target::def, qvn::def::vsmul_kernel_def},
    {"mc", target::mc, qvn::mc::vsmul_kernel_mc},
    {"mc3", target::mc3, qvn::mc3::vsmul_kernel_mc3},
    {"avx", target::avx, qvn::avx::vsmul_kernel_avx},
    {"avx2", target::avx2, qvn::avx2::vsmul_kernel_avx2},
    {"avx2_mode3", target::avx2, qvn::avx2::vsmul_kernel_avx2_mode3},
    {"avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::vsmul_kernel_avx512_tkr},
    {"avx512", target::avx512, qvn::avx512::vsmul_kernel_avx512},
};

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float from_bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Values of every magnitude: products overflow, underflow to denormals and
// to zero, hit infinities and zeros of both signs. NaNs only in a, so the
// result's payload does not depend on which operand the multiply reads first.
std::vector<float> operands(size_t n, uint32_t seed, bool nans) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> mant(1.0f, 2.0f);
  std::uniform_int_distribution<int> expo(-140, 120);
  std::uniform_int_distribution<int> special(0, 40);
  std::vector<float> v(n);
  for (float& x : v) {
    switch (special(gen)) {
      case 0: x = std::numeric_limits<float>::infinity(); break;
      case 1: x = -0.0f; break;
      case 2: x = from_bits(0x00000123u); break;  // denormal
      case 3: x = nans ? from_bits(0x7FC01234u) : 1.0f; break;
      default: x = std::ldexp(mant(gen), expo(gen)) * (gen() & 1 ? -1.0f : 1.0f);
    }
  }
  return v;
}

// a, b and y each at their own offset (in floats) from a 64-byte boundary.
// Canaries around y catch stray stores.
constexpr uint32_t canary = 0x7F8ABCDEu;

void check_product(const kernel_case& k, int n, int oa, int ob, int oy, uint32_t seed) {
  const int pad = 32;
  alignas(64) static float abuf[2120], bbuf[2120], ybuf[2200];
  std::vector<float> a = operands(n, seed, true), b = operands(n, seed + 1, false);
  std::copy(a.begin(), a.end(), abuf + oa);
  std::copy(b.begin(), b.end(), bbuf + ob);
  float* y = ybuf + pad + oy;
  for (int i = 0; i < n + 2 * pad + 16; ++i) ybuf[i] = from_bits(canary);
  k.fn(n, abuf + oa, bbuf + ob, y);
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(bits(y[i]), bits(a[i] * b[i]))
        << k.name << " n=" << n << " offsets " << oa << "," << ob << "," << oy << " i=" << i;
  for (int i = -pad; i < 0; ++i) ASSERT_EQ(bits(y[i]), canary) << k.name << " wrote y[" << i << "]";
  for (int i = n; i < n + pad; ++i) ASSERT_EQ(bits(y[i]), canary) << k.name << " wrote y[" << i << "]";
}

class VsmulKernel : public ::testing::TestWithParam<kernel_case> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// Lengths on both sides of 4, 8, 16 and 32 (every vector width and the
// main-loop step), long runs on both sides of the length where the main loop
// changes its schedule (2048 after the alignment peel), and zero.
const int lengths[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,   15,   16,   17,   31,   32,   33,  35,
                       36, 40, 47, 48, 49, 63, 64, 65, 67,  95,   96,   97,   100,  1000, 2047, 2048,
                       2049, 2054, 2083};

TEST_P(VsmulKernel, EqualsThePlainProductAtEveryLengthAndAlignment) {
  const kernel_case& k = GetParam();
  uint32_t seed = 1;
  for (int n : lengths)
    for (int oa = 0; oa < 16; ++oa)
      for (int ob : {0, 1, 2, 3, 5, 8, 13})
        for (int oy = 0; oy < 16; ++oy) {
          // The long runs take a sample of the placements: the peel and
          // tail are the short runs' own.
          if (n > 1000 && (oa % 5 != 0 || ob > 2 || oy % 7 != 1)) continue;
          check_product(k, n, oa, ob, oy, seed++);
          if (HasFatalFailure()) return;
        }
}

TEST_P(VsmulKernel, WorksInPlace) {
  const kernel_case& k = GetParam();
  for (int n : lengths)
    for (int off = 0; off < 16; ++off) {
      alignas(64) float buf[2100], other[2100];
      std::vector<float> x = operands(n, n * 31 + off, false);
      std::vector<float> z = operands(n, n * 37 + off, false);
      float* p = buf + off;
      std::copy(z.begin(), z.end(), other + off);

      std::copy(x.begin(), x.end(), p);
      k.fn(n, p, other + off, p);  // y = a
      for (int i = 0; i < n; ++i) ASSERT_EQ(bits(p[i]), bits(x[i] * z[i])) << k.name << " y=a n=" << n;

      std::copy(x.begin(), x.end(), p);
      k.fn(n, other + off, p, p);  // y = b
      for (int i = 0; i < n; ++i) ASSERT_EQ(bits(p[i]), bits(z[i] * x[i])) << k.name << " y=b n=" << n;

      std::copy(x.begin(), x.end(), p);
      k.fn(n, p, p, p);  // squares in place
      for (int i = 0; i < n; ++i) ASSERT_EQ(bits(p[i]), bits(x[i] * x[i])) << k.name << " y=a=b n=" << n;
    }
}

// Operands that end at (or start right after) an inaccessible page: any read
// or write outside them faults.
struct guarded_region : qvn_test::guard_pages {
  guarded_region() : guard_pages(qvn_test::page_size()) {}
  float* ending_at_guard(int n) { return ending<float>(static_cast<size_t>(n)); }
  float* starting_after_guard() { return starting<float>(); }
};

TEST_P(VsmulKernel, StaysWithinItsOperandsAtPageBoundaries) {
  const kernel_case& k = GetParam();
  guarded_region ra, rb, ry;
  for (int n = 1; n <= 100; ++n) {
    for (bool at_end : {true, false}) {
      float* a = at_end ? ra.ending_at_guard(n) : ra.starting_after_guard();
      float* b = at_end ? rb.ending_at_guard(n) : rb.starting_after_guard();
      float* y = at_end ? ry.ending_at_guard(n) : ry.starting_after_guard();
      for (int i = 0; i < n; ++i) {
        a[i] = 1.5f + static_cast<float>(i);
        b[i] = 0.25f * static_cast<float>(i);
      }
      k.fn(n, a, b, y);
      for (int i = 0; i < n; ++i) ASSERT_EQ(bits(y[i]), bits(a[i] * b[i])) << k.name << " n=" << n;
      k.fn(n, a, b, a);  // in place against the guard as well
      for (int i = 0; i < n; ++i) ASSERT_EQ(bits(a[i]), bits(y[i])) << k.name << " n=" << n;
    }
  }
}

uint16_t x87_control() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void x87_control_load(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

// The caller rounds toward zero with the invalid-operation trap enabled and
// the x87 zero-divide trap enabled; a signalling NaN among the inputs must
// neither trap nor change the rounding of the other products, and afterwards
// the caller has its own control bits back plus the invalid flag.
TEST_P(VsmulKernel, RunsMaskedToNearestAndGivesTheCallerItsEnvironmentBack) {
  const kernel_case& k = GetParam();
  const int n = 67;
  std::vector<float> a(n), b(n), y(n), want(n);
  for (int i = 0; i < n; ++i) {
    a[i] = 1.0f + static_cast<float>(i) * 0.1f;  // products that round differently by mode
    b[i] = 3.0f + static_cast<float>(i) / 7.0f;
  }
  a[5] = from_bits(0x7FA00001u);  // signalling NaN
  for (int i = 0; i < n; ++i) want[i] = a[i] * b[i];
  want[5] = from_bits(0x7FE00001u);  // quieted

  const unsigned saved_csr = _mm_getcsr();
  const uint16_t saved_cw = x87_control();
  const unsigned caller_csr = (0x1F80u & ~0x80u) | 0x6000u;  // invalid unmasked, toward zero
  const uint16_t caller_cw = static_cast<uint16_t>(saved_cw & ~0x4u);  // x87 zero-divide unmasked
  x87_control_load(caller_cw);
  _mm_setcsr(caller_csr);
  k.fn(n, a.data(), b.data(), y.data());
  const unsigned after_csr = _mm_getcsr();
  const uint16_t after_cw = x87_control();
  _mm_setcsr(saved_csr);
  x87_control_load(saved_cw);

  EXPECT_EQ(after_csr & 0xFFC0u, caller_csr) << k.name;
  EXPECT_EQ(after_csr & 0x1u, 0x1u) << k.name << ": invalid flag lost";
  EXPECT_EQ(after_cw, caller_cw) << k.name;
  for (int i = 0; i < n; ++i) EXPECT_EQ(bits(y[i]), bits(want[i])) << k.name << " i=" << i;
}

// The calling thread's mode word, wherever this build keeps it.
uint32_t* mode_place() {
  return qvn::module_is_dll() ? &qvn::vml_state_get()->mode : qvn::vml_mode_static_slot();
}

// A mode whose flush-to-zero field holds 0xA runs the kernels with
// denormals read as zero and denormal results flushed; every other mode keeps
// IEEE gradual underflow.
TEST_P(VsmulKernel, FlushesDenormalsOnlyInTheFlushToZeroMode) {
  const kernel_case& k = GetParam();
  const float tiny = from_bits(0x00000400u);      // denormal input
  const float small = std::ldexp(1.0f, -70);      // normal; small * small underflows
  const float a[] = {tiny, small, 3.0f, tiny, small, 1.0f, 2.0f, small, tiny};
  const float b[] = {1e10f, small, 0.5f, 4.0f, std::ldexp(1.0f, -60), 1.0f, tiny, 1.0f, 2.0f};
  const int n = 9;
  float y[n];

  uint32_t* place = mode_place();
  const uint32_t saved_mode = *place;
  *place = qvn::vml_mode_default;
  k.fn(n, a, b, y);
  for (int i = 0; i < n; ++i) EXPECT_EQ(bits(y[i]), bits(a[i] * b[i])) << k.name << " i=" << i;

  *place = qvn::vml_mode_default | qvn::vml_mode_ftz_on;
  k.fn(n, a, b, y);
  const unsigned csr = _mm_getcsr();
  _mm_setcsr(csr | 0x8040u);
  float want[n];
  for (int i = 0; i < n; ++i) {
    // Read through volatiles so that the product is computed now, under
    // flush-to-zero and denormals-are-zero, not folded at compile time.
    volatile float x = a[i], z = b[i];
    want[i] = x * z;
  }
  _mm_setcsr(csr);
  *place = saved_mode;
  for (int i = 0; i < n; ++i) EXPECT_EQ(bits(y[i]), bits(want[i])) << k.name << " ftz i=" << i;
  EXPECT_EQ(bits(y[0]), 0u);  // the denormal read as zero
  EXPECT_EQ(bits(y[1]), 0u);  // the underflow flushed
  EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x1F80u) << "caller's flush-to-zero state leaked";
}

INSTANTIATE_TEST_SUITE_P(All, VsmulKernel, ::testing::ValuesIn(kernels),
                         [](const ::testing::TestParamInfo<kernel_case>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace test_vsmul_kernels
