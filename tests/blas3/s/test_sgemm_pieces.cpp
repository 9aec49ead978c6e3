// The packers and inner kernels of the classic SGEMM driver, under both
// twins' names: packed layouts (zero-filled steps, the rows and columns left
// out) bitwise against the reference packers; every kernel bitwise against
// the reference sums over block shapes up to the largest, through both store
// paths of C, with operands flush against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "blas3/s/sgemm.h"
#include "blas3/s/sgemm_classic_ref.h"
#include "sgemm_test_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_pieces {

namespace {

using namespace sgemm_test;
using qvn::ref::s_rule;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kSentinel = -777.0f;

using pack_a_fn = void(QVN_SGEMM_PACK_A_ARGS);
using pack_b_fn = void(QVN_SGEMM_PACK_B_ARGS);
using kernel_fn = void(QVN_SGEMM_KERNEL_ARGS);

struct packer_set {
  const char* name;
  qvn_test::target isa;
  pack_a_fn *a_n, *a_t;
  pack_b_fn *b_n, *b_t;
};
const packer_set packers[] = {
    {"cbwr", qvn_test::target::cbwr, qvn::cbwr::sgemm_pack_a_n_cbwr, qvn::cbwr::sgemm_pack_a_t_cbwr,
     qvn::cbwr::sgemm_pack_b_n_cbwr, qvn::cbwr::sgemm_pack_b_t_cbwr},
    {"def", qvn_test::target::def, qvn::def::sgemm_pack_a_n_def, qvn::def::sgemm_pack_a_t_def,
     qvn::def::sgemm_pack_b_n_def, qvn::def::sgemm_pack_b_t_def},
};

// Sources flush against a guard page (the last stored column ends at it),
// destinations with a sentinel past the packed extent.
TEST(SgemmPack, LayoutsMatchTheReference) {
  for (const packer_set& ps : packers) {
    if (!qvn_test::can_run_case(ps.isa, "packers", ps.name)) continue;
    for (int64_t kb : {1, 3, 4, 5, 21, 112})
      for (int64_t rows : {1, 7, 8, 13, 40, 640})
        for (bool stored : {true, false}) {
          // A: rows x kb of op(A), alpha applied.
          const int64_t lda = stored ? rows : kb, cols = stored ? kb : rows;
          qvn_test::guard_pages g(size_t(lda * cols) * 4);
          float* src = g.ending<float>(size_t(lda * cols));
          const std::vector<float> v = spread(size_t(lda * cols), uint64_t(kb * 1000 + rows));
          std::memcpy(src, v.data(), v.size() * 4);
          const int64_t size = (rows / 8) * 8 * ((kb + 3) & ~int64_t{3});
          std::vector<float> got(size_t(size + 16), kSentinel), want(got);
          for (float alpha : {1.0f, -0.37f}) {
            (stored ? ps.a_n : ps.a_t)(&rows, &kb, src, &lda, got.data(), &alpha);
            qvn::ref::sgemm_pack_a_ref(stored, rows, kb, src, lda, want.data(), alpha);
            EXPECT_TRUE(same_bits(got.data(), want.data(), got.size(), 8,
                                  std::string(ps.name) + " A" + (stored ? "N" : "T") + " kb=" +
                                      std::to_string(kb) + " rows=" + std::to_string(rows)));
          }
          // B: kb x rows of op(B) (rows as the column count).
          const int64_t ldb = stored ? kb : rows, bcols = stored ? rows : kb;
          qvn_test::guard_pages gb(size_t(ldb * bcols) * 4);
          float* bsrc = gb.ending<float>(size_t(ldb * bcols));
          std::memcpy(bsrc, spread(size_t(ldb * bcols), 9).data(), size_t(ldb * bcols) * 4);
          const int64_t bsize = (rows / 4) * 4 * ((kb + 3) & ~int64_t{3});
          std::vector<float> bgot(size_t(bsize + 16), kSentinel), bwant(bgot);
          (stored ? ps.b_n : ps.b_t)(&kb, &rows, bsrc, &ldb, bgot.data());
          qvn::ref::sgemm_pack_b_ref(stored, kb, rows, bsrc, ldb, bwant.data());
          EXPECT_TRUE(same_bits(bgot.data(), bwant.data(), bgot.size(), 4,
                                std::string(ps.name) + " B" + (stored ? "N" : "T") + " kb=" +
                                    std::to_string(kb) + " cols=" + std::to_string(rows)));
        }
  }
}

struct kernel_member {
  const char* name;
  qvn_test::target isa;
  s_rule rule;
  bool full;  // the later-block kernel: 112 steps whatever k says
  kernel_fn* fn;
};
void PrintTo(const kernel_member& k, std::ostream* os) { *os << k.name; }
const kernel_member kernels[] = {
    {"beta_cbwr", qvn_test::target::cbwr, s_rule::beta, false, qvn::cbwr::sgemm_kernel_beta_cbwr},
    {"beta0_cbwr", qvn_test::target::cbwr, s_rule::beta0, false, qvn::cbwr::sgemm_kernel_beta0_cbwr},
    {"beta1_cbwr", qvn_test::target::cbwr, s_rule::add, false, qvn::cbwr::sgemm_kernel_beta1_cbwr},
    {"cbwr", qvn_test::target::cbwr, s_rule::add, true, qvn::cbwr::sgemm_kernel_cbwr},
    {"beta_def", qvn_test::target::def, s_rule::beta, false, qvn::def::sgemm_kernel_beta_def},
    {"beta0_def", qvn_test::target::def, s_rule::beta0, false, qvn::def::sgemm_kernel_beta0_def},
    {"beta1_def", qvn_test::target::def, s_rule::add, false, qvn::def::sgemm_kernel_beta1_def},
    {"def", qvn_test::target::def, s_rule::add, true, qvn::def::sgemm_kernel_def},
};

class Kernel : public testing::TestWithParam<kernel_member> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// One call on random panels (every stored step, zero-fill steps included,
// holding data) against the reference sums. cs: C's offset in floats from a
// 64-byte boundary; the block is aligned only when cs % 4 == 0 and ldc % 4 == 0.
::testing::AssertionResult kernel_case(const kernel_member& km, int64_t m, int64_t n, int64_t k, float beta,
                                       int64_t cs, int64_t ldc_extra, bool guarded, bool nan_c = false) {
  const int64_t kp = km.full ? 112 : k, ldc = m + ldc_extra;
  const std::vector<float> a = spread(size_t(m * kp), uint64_t(m + 7 * k));
  const std::vector<float> b = spread(size_t(n * kp), uint64_t(n + 11 * k));
  std::vector<float> c0 = spread(size_t(ldc * n), uint64_t(m * n));
  if (nan_c)
    for (size_t e = 0; e < c0.size(); e += 3) c0[e] = kNaN;
  std::vector<float> want = c0;
  qvn::ref::sgemm_kernel_ref(km.rule, m, n, kp, a.data(), b.data(), want.data(), ldc, beta);

  qvn_test::guard_pages ga(a.size() * 4), gb(b.size() * 4), gw(size_t(64 * kp)), gc(c0.size() * 4);
  std::vector<float> bw(b.size());
  placed pc(c0, cs);
  float* pa = guarded ? ga.ending<float>(a.size()) : nullptr;
  std::vector<float> pa_store;
  if (!guarded) {
    pa_store.resize(a.size() + 16);
    const uintptr_t base = reinterpret_cast<uintptr_t>(pa_store.data());
    pa = pa_store.data() + ((16 - base % 16) % 16) / 4;
  }
  std::memcpy(pa, a.data(), a.size() * 4);
  float* pb = guarded ? gb.ending<float>(b.size()) : bw.data();
  std::memcpy(pb, b.data(), b.size() * 4);
  float* bcast = gw.ending<float>(size_t(16 * kp));
  float* c = guarded ? gc.ending<float>(c0.size()) : pc.p;
  if (guarded) std::memcpy(c, c0.data(), c0.size() * 4);
  alignas(16) float beta4[4] = {beta, beta, beta, beta};
  const int64_t karg = km.full ? 8 : k, full = 112;
  km.fn(&m, &n, &karg, pa, pb, &full, c, &ldc, bcast, beta4);
  return same_bits(c, want.data(), c0.size(), ldc,
                   std::string(km.name) + " m=" + std::to_string(m) + " n=" + std::to_string(n) +
                       " k=" + std::to_string(k) + " C+" + std::to_string(cs) + " ldc=" + std::to_string(ldc));
}

TEST_P(Kernel, EqualsTheReferenceBitForBit) {
  const kernel_member& km = GetParam();
  const int64_t shapes[][3] = {{8, 4, 4}, {16, 8, 8}, {24, 12, 24}, {8, 4, 112}, {40, 8, 20}, {32, 16, 108}};
  for (const auto& s : shapes)
    for (float beta : {2.0f, -0.7f})
      for (int64_t cs : {0, 2})
        for (int64_t extra : {0, 3}) EXPECT_TRUE(kernel_case(km, s[0], s[1], s[2], beta, cs, extra, false));
}

// The largest block, and operands ending at guard pages (packed panels,
// broadcast area, C): nothing is read or written past them.
TEST_P(Kernel, LargestBlockAndGuardPages) {
  const kernel_member& km = GetParam();
  EXPECT_TRUE(kernel_case(km, 640, 20, 112, 0.5f, 0, 0, true));
  EXPECT_TRUE(kernel_case(km, 8, 4, 4, 0.5f, 0, 0, true));
  EXPECT_TRUE(kernel_case(km, 24, 8, 12, 0.5f, 0, 1, true));
}

INSTANTIATE_TEST_SUITE_P(Classic, Kernel, testing::ValuesIn(kernels),
                         [](const testing::TestParamInfo<kernel_member>& i) { return std::string(i.param.name); });

// The kernels that store never read C: NaN in C leaves no trace.
TEST(SgemmKernel, StoringKernelsIgnoreC) {
  for (const kernel_member& km : kernels) {
    if (km.rule != s_rule::beta0 || !qvn_test::can_run_case(km.isa, "kernel", km.name)) continue;
    EXPECT_TRUE(kernel_case(km, 16, 8, 12, 0.0f, 0, 0, false, true));
    EXPECT_TRUE(kernel_case(km, 16, 8, 12, 0.0f, 1, 1, false, true));
    // Products of -0.0 only: the sums start at +0.0, so +0.0 is stored.
    const int64_t m = 8, n = 4, k = 4, ldc = 8, full = 112;
    alignas(16) float pa[32], pb[16], bcast[64], c[32], beta4[4] = {};
    for (float& v : pa) v = -0.0f;
    for (float& v : pb) v = 1.0f;
    for (float& v : c) v = kNaN;
    km.fn(&m, &n, &k, pa, pb, &full, c, &ldc, bcast, beta4);
    for (float v : c) EXPECT_TRUE(v == 0.0f && !std::signbit(v)) << km.name;
  }
}

}  // namespace

}  // namespace test_sgemm_pieces
