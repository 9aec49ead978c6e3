// The shared level-3 rules: the K-block rule, letters and operation codes,
// the element policies' scalar tests, kernel tables and the work-area
// placement of the kernel objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "blas3/framework/kernel_table.h"
#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_util.h"
#include "runtime/mem.h"

namespace test_l3_util {

namespace {

using namespace qvn;

TEST(L3Util, KBlockRule) {
  struct kase { int64_t k, unit, kb; };
  const kase cases[] = {
      {-5, 4, 128}, {0, 1, 128},   {1, 4, 128},   {127, 1, 128}, {129, 1, 129}, {130, 4, 132},
      {253, 4, 256}, {255, 1, 255}, {256, 4, 256}, {257, 4, 128}, {300, 8, 152}, {511, 4, 256},
      {511, 1, 255}, {512, 1, 256}, {100000, 4, 256},
  };
  for (const kase& c : cases) EXPECT_EQ(l3::k_block(c.k, c.unit), c.kb) << c.k << " " << c.unit;
}

TEST(L3Util, LettersAndOperationCodes) {
  struct kase { const char* letter; bool complex; l3::op_code op; };
  const kase cases[] = {
      {"N", false, l3::op_n}, {"n", true, l3::op_n},  {"No transpose", false, l3::op_n},
      {"T", false, l3::op_t}, {"t", true, l3::op_t},  {"C", false, l3::op_t},
      {"c", true, l3::op_c},  {"X", true, l3::op_c},  {"Conjugate", true, l3::op_c},
      {"X", false, l3::op_t},
  };
  for (const kase& c : cases) {
    EXPECT_EQ(l3::op_of(c.letter, c.complex), c.op) << c.letter;
    EXPECT_EQ(l3::letter_is_n(c.letter), c.op == l3::op_n) << c.letter;
  }
  // Transposition pairs: four for real data, nine for complex data.
  EXPECT_EQ(l3::pair_index("N", "N", false), 0);
  EXPECT_EQ(l3::pair_index("t", "n", false), 2);
  EXPECT_EQ(l3::pair_index("C", "C", false), 3);
  EXPECT_EQ(l3::pair_index("C", "T", true), 7);
  EXPECT_EQ(l3::pair_index("C", "C", true), 8);
  // The rows have always held these masks; the named constants must not move them.
  EXPECT_EQ(uint32_t{l3::strategy_mask_packed_nests}, 170u);
  EXPECT_EQ(uint32_t{l3::strategy_mask_through_given}, 126u);
  EXPECT_EQ(uint32_t{l3::strategy_mask_with_slivers}, 382u);
}

TEST(L3Elem, ScalarTestsHoldForComplexValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct kase { double re, im; bool zero, one; };
  const kase cases[] = {
      {0.0, 0.0, true, false},  {-0.0, -0.0, true, false}, {0.0, 1e-30, false, false},
      {1.0, 0.0, false, true},  {1.0, -0.0, false, true},  {1.0, 1e-30, false, false},
      {nan, 0.0, false, false}, {1.0, nan, false, false},  {0.0, nan, false, false},
  };
  for (const kase& c : cases) {
    const double z[2] = {c.re, c.im};
    EXPECT_EQ(l3::is_zero<z_elem>(z), c.zero) << c.re << " " << c.im;
    EXPECT_EQ(l3::is_one<z_elem>(z), c.one) << c.re << " " << c.im;
    const float cf[2] = {static_cast<float>(c.re), static_cast<float>(c.im)};
    EXPECT_EQ(l3::is_zero<c_elem>(cf), c.zero);
    EXPECT_EQ(l3::is_one<c_elem>(cf), c.one);
    // The real policies look at the real part only.
    EXPECT_EQ(l3::is_zero<d_elem>(z), c.re == 0.0);
    EXPECT_EQ(l3::is_one<d_elem>(z), c.re == 1.0);
  }
  EXPECT_EQ(d_elem::width, 8);
  EXPECT_EQ(s_elem::width, 4);
  EXPECT_EQ(c_elem::width, 8);
  EXPECT_EQ(z_elem::width, 16);
  // Element (1, 2) of op(X), ld 5: as stored at 1 + 2*5, transposed at 2 + 1*5, in elements.
  const double x[64] = {};
  EXPECT_EQ(l3::op_at<d_elem>(x, true, 1, 2, 5), x + 11);
  EXPECT_EQ(l3::op_at<z_elem>(x, false, 1, 2, 5), x + 14);
}

int g_last = -1;
template <int Id>
void kern() { g_last = Id; }

TEST(KernelTable, IndexesPairBetaClassAndForm) {
  using fn = void();
  // Four transposition pairs, three beta classes, two forms: id = 100p + 10b + f.
  static constexpr kernel_table<fn, 4, 3, 2> t = {{
      {{kern<0>, kern<1>}, {kern<10>, kern<11>}, {kern<20>, kern<21>}},
      {{kern<100>, kern<101>}, {kern<110>, kern<111>}, {kern<120>, kern<121>}},
      {{kern<200>, kern<201>}, {kern<210>, kern<211>}, {kern<220>, kern<221>}},
      {{kern<300>, kern<301>}, {kern<310>, kern<311>}, {kern<320>, kern<321>}}}};
  for (int p = 0; p < 4; ++p)
    for (int b = 0; b < 3; ++b)
      for (int f = 0; f < 2; ++f) {
        l3::kernel_at(t, p, b, f)();
        EXPECT_EQ(g_last, 100 * p + 10 * b + f);
      }
  EXPECT_EQ(l3::b_form_of(kernel_b_packed), l3::b_packed);
  EXPECT_EQ(l3::b_form_of(kernel_b_in_place), l3::b_in_place);
}

// Areas in the order A, kernel, B, each on its alignment, all inside the buffer.
TEST(L3Util, WorkPlacement) {
  struct kase { int32_t request; bool serves_ab; int32_t ret; bool a, k, b; };
  const kase cases[] = {
      {work_a_b_kern, false, 0, true, true, true}, {work_a, false, 0, true, false, false},
      {work_b, false, 0, false, false, true},      {work_a_b, true, 0, true, false, true},
      {work_a_b, false, 1, false, false, false},   {work_b_kern, false, 0, false, true, true},
      {work_a_kern, false, 0, true, true, false},  {work_kern, false, 0, false, true, false},
      {99, true, 1, false, false, false},          {clip_to_problem, true, 1, false, false, false},
  };
  for (const kase& c : cases) {
    l3_kobj<double> o{};
    o.a_bytes = 10000, o.a_align_log2 = 12;
    o.b_bytes = 7000, o.b_align_log2 = 12;
    o.kern_bytes = 3000, o.kern_align_log2 = 7;
    void* buf = reinterpret_cast<void*>(1);
    ASSERT_EQ(l3::work_place(c.request, &buf, &o, c.serves_ab), c.ret) << c.request;
    if (c.ret != 0) {
      EXPECT_EQ(buf, nullptr);
      continue;
    }
    ASSERT_NE(buf, nullptr);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(buf);
    uintptr_t end = lo;
    uint64_t size = 0;
    auto check = [&](bool want, void* p, int64_t bytes, int64_t log2) {
      if (!want) {
        EXPECT_EQ(p, nullptr) << c.request;
        return;
      }
      const uintptr_t u = reinterpret_cast<uintptr_t>(p);
      EXPECT_EQ(u % (uintptr_t{1} << log2), 0u) << c.request;
      EXPECT_GE(u, end) << c.request;  // after the previous area
      end = u + static_cast<uintptr_t>(bytes);
      size += static_cast<uint64_t>(bytes) + (uint64_t{2} << log2);
    };
    check(c.a, o.a_pack, o.a_bytes, o.a_align_log2);
    check(c.k, o.kern_buf, o.kern_bytes, o.kern_align_log2);
    check(c.b, o.b_pack, o.b_bytes, o.b_align_log2);
    EXPECT_LE(end, lo + size) << c.request;
    mem_buffer_free(buf);
  }
}

}  // namespace

}  // namespace test_l3_util
