// The left side of the mc target's CTRMM: the six leaf kernels bit for bit
// against their reference programs for every order up to 8 (and a few
// above), column count around the groups of four, diagonal letter and
// placement of A and B (their sums follow both); the recursive multiplies
// against the leaves (orders up to 8, the 1000-column chunks) and against
// the long-double product (split orders, the CGEMM updates).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ctrmm_mc_ref.h"
#include "ctrmm_mc_test_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrmm_left_mc {

namespace {

using namespace ctrmm_mc_test;
using ctrmm_mc_ref::cx;
using ctrmm_mc_ref::fill;
using ctrmm_mc_ref::fill_triangle;
using ctrmm_mc_ref::first_diff;

class CtrmmLeftMc : public ::testing::TestWithParam<left_kernel> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void ref_leaf(const left_kernel& kn, char diag, int64_t m, int64_t n, const float* a, int64_t lda,
              float* b, int64_t ldb, const float* ka, const float* kb) {
  const bool upper = kn.uplo == 'U';
  if (kn.op == 'N')
    ctrmm_mc_ref::left_n(upper, diag, m, n, a, lda, b, ldb, reinterpret_cast<uintptr_t>(kb));
  else
    ctrmm_mc_ref::left_tc(upper, kn.op == 'C', diag, m, n, a, lda, b, ldb,
                          reinterpret_cast<uintptr_t>(ka), reinterpret_cast<uintptr_t>(kb));
}

TEST_P(CtrmmLeftMc, LeavesMatchTheReferenceForEveryOrderColumnCountAndPlacement) {
  const left_kernel& kn = GetParam();
  uint32_t seed = 1;
  for (int64_t m = 1; m <= 11; ++m)
    for (int64_t n : {1, 3, 4, 5, 8, 11})
      for (char diag : {'U', 'u', 'N', 'x'})
        for (size_t ashift : {0, 8})
          for (size_t bshift : {0, 8, 4})
            for (int64_t ldb : {m, m + 1}) {
              const int64_t lda = m + (seed % 2);
              placed pa(2 * lda * m, ashift);
              fill_triangle(pa.p, m, lda, kn.uplo == 'U', diag == 'U' || diag == 'u', seed);
              const int64_t len = 2 * ldb * n;
              std::vector<float> b0(len);
              fill(b0.data(), len, seed + 9);
              placed pb(len, bshift);
              std::memcpy(pb.p, b0.data(), len * 4);
              std::vector<float> r = b0;
              kn.leaf(&diag, &m, &n, pa.p, &lda, pb.p, &ldb);
              ref_leaf(kn, diag, m, n, pa.p, lda, r.data(), ldb, pa.p, pb.p);
              ASSERT_EQ(first_diff(pb.p, r.data(), len), -1)
                  << kn.name << " m=" << m << " n=" << n << " diag=" << diag << " ashift=" << ashift
                  << " bshift=" << bshift << " ldb=" << ldb;
              ASSERT_TRUE(ctrmm_mc_ref::close_to_product(true, kn.uplo, kn.op,
                                                         diag == 'U' || diag == 'u', m, n,
                                                         cx{1.0f, 0.0f}, pa.p, lda, b0.data(),
                                                         pb.p, ldb))
                  << kn.name << " m=" << m << " n=" << n;
              ++seed;
            }
}

TEST_P(CtrmmLeftMc, LeavesTouchNothingOutsideTheirOperands) {
  const left_kernel& kn = GetParam();
  auto* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  const int64_t lda = 4, ldb = 4;
  for (int64_t n : {0, -2})
    for (int64_t m : {3, 0}) {
      kn.leaf(reinterpret_cast<const char*>(none), &m, &n, none, &lda, none, &ldb);
      kn.recursive(reinterpret_cast<const char*>(none), &m, &n, none, &lda, none, &ldb);
    }
  for (int64_t m : {0, -1}) {
    const int64_t n = 5;
    kn.leaf("N", &m, &n, none, &lda, none, &ldb);
  }
  // A and B flush against guard pages (B dense, ldb = m).
  for (int64_t m = 1; m <= 8; ++m)
    for (int64_t n : {3, 6})
      for (bool at_end : {true, false}) {
        qvn_test::guarded_array<float> ga(2 * m * m, at_end);
        fill_triangle(ga.data, m, m, kn.uplo == 'U', false, 5);
        qvn_test::guarded_array<float> gb(2 * m * n, !at_end);
        fill(gb.data, 2 * m * n, 6);
        std::vector<float> r(gb.data, gb.data + 2 * m * n);
        kn.leaf("N", &m, &n, ga.data, &m, gb.data, &m);
        ref_leaf(kn, 'N', m, n, ga.data, m, r.data(), m, ga.data, gb.data);
        ASSERT_EQ(first_diff(gb.data, r.data(), 2 * m * n), -1) << kn.name << " m=" << m;
      }
}

// Order 1, non-unit, a product of (-0, +0): the upper T/C kernels add it to
// a zero accumulator in their groups of four (+0 stored) but store it as is
// for single columns; every other kernel stores it as is. Unit: B kept, A
// not read.
TEST_P(CtrmmLeftMc, OrderOneSignOfZeroAndUnitDiagonal) {
  const left_kernel& kn = GetParam();
  const int64_t m = 1, n = 5, lda = 1, ldb = 1;
  const float a[2] = {-0.0f, 0.0f};
  // op(A(0,0))*b = (-0, +0) for b = (1, 0) under T and (1, -1) under C.
  std::vector<float> b(10);
  for (int j = 0; j < 5; ++j) b[2 * j] = 1.0f, b[2 * j + 1] = kn.op == 'C' ? -1.0f : 0.0f;
  std::vector<float> keep = b;
  kn.leaf("N", &m, &n, a, &lda, b.data(), &ldb);
  for (int j = 0; j < 5; ++j) {
    const bool plus = kn.op != 'N' && kn.uplo == 'U' && j < 4;
    EXPECT_EQ(std::signbit(b[2 * j]), !plus) << kn.name << " column " << j;
    EXPECT_EQ(b[2 * j + 1], 0.0f) << kn.name;
    EXPECT_FALSE(std::signbit(b[2 * j + 1])) << kn.name;
  }
  auto* none = static_cast<const float*>(qvn_test::no_access_page());
  kn.leaf("u", &m, &n, none, &lda, keep.data(), &ldb);
  std::vector<float> orig(10);
  for (int j = 0; j < 5; ++j) orig[2 * j] = 1.0f, orig[2 * j + 1] = kn.op == 'C' ? -1.0f : 0.0f;
  EXPECT_EQ(first_diff(keep.data(), orig.data(), 10), -1) << kn.name;
}

// Orders up to 8 are one leaf call per chunk of 1000 columns; larger orders
// one whole multiply per chunk.
TEST_P(CtrmmLeftMc, SmallOrdersAreLeafCallsPerThousandColumns) {
  const left_kernel& kn = GetParam();
  const int64_t m = 5, n = 1003, lda = 5, ldb = 6;
  std::vector<float> a(2 * lda * m);
  fill_triangle(a.data(), m, lda, kn.uplo == 'U', false, 8);
  std::vector<float> b(2 * ldb * n);
  fill(b.data(), 2 * ldb * n, 9);
  std::vector<float> r = b;
  kn.recursive("N", &m, &n, a.data(), &lda, b.data(), &ldb);
  const int64_t w0 = 1000, w1 = 3;
  kn.leaf("N", &m, &w0, a.data(), &lda, r.data(), &ldb);
  kn.leaf("N", &m, &w1, a.data(), &lda, r.data() + 2 * 1000 * ldb, &ldb);
  ASSERT_EQ(first_diff(b.data(), r.data(), 2 * ldb * n), -1) << kn.name;
  // Split orders too: each chunk of 1000 columns is a whole multiply.
  const int64_t m2 = 20, n2 = 1001, ld2 = 21;
  std::vector<float> a2(2 * ld2 * m2);
  fill_triangle(a2.data(), m2, ld2, kn.uplo == 'U', false, 10);
  std::vector<float> b2(2 * ld2 * n2);
  fill(b2.data(), 2 * ld2 * n2, 11);
  std::vector<float> r2 = b2;
  kn.recursive("U", &m2, &n2, a2.data(), &ld2, b2.data(), &ld2);
  kn.recursive("U", &m2, &w0, a2.data(), &ld2, r2.data(), &ld2);
  const int64_t one = 1;
  kn.recursive("U", &m2, &one, a2.data(), &ld2, r2.data() + 2 * 1000 * ld2, &ld2);
  ASSERT_EQ(first_diff(b2.data(), r2.data(), 2 * ld2 * n2), -1) << kn.name;
}

TEST_P(CtrmmLeftMc, RecursiveMultipliesGiveTheProduct) {
  const left_kernel& kn = GetParam();
  for (int64_t m : {9, 17, 40, 129, 300})
    for (char diag : {'N', 'U'}) {
      const int64_t n = m == 300 ? 24 : 7, lda = m + 3, ldb = m + 1;
      std::vector<float> a(2 * lda * m);
      fill_triangle(a.data(), m, lda, kn.uplo == 'U', diag == 'U', uint32_t(m));
      std::vector<float> b0(2 * ldb * n);
      fill(b0.data(), 2 * ldb * n, uint32_t(m + 1));
      std::vector<float> b = b0;
      kn.recursive(&diag, &m, &n, a.data(), &lda, b.data(), &ldb);
      ASSERT_TRUE(ctrmm_mc_ref::close_to_product(true, kn.uplo, kn.op, diag == 'U', m, n,
                                                 cx{1.0f, 0.0f}, a.data(), lda, b0.data(),
                                                 b.data(), ldb))
          << kn.name << " m=" << m << " diag=" << diag;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CtrmmLeftMc, ::testing::ValuesIn(left_kernels),
                         [](const ::testing::TestParamInfo<left_kernel>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

namespace {

class CtrmmLeftMcExamples : public ::testing::Test {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

// Upper op N, m = 4, unit, one group: the pair (2, 3) updates rows 0 and 1
// as (b + q) + p in a two-row step when B(0, 3) is on a 16-byte boundary,
// and as (p + q) + b one row at a time when it lies 8 bytes past one (the
// peel leaves too few rows). With p = 2^25, q = -2^25 and b = 1 the two
// give 0 and 1.
TEST_F(CtrmmLeftMcExamples, UpperNRegionAssociationFollowsThePlacementOfB) {
  const int64_t m = 4, n = 4, lda = 4, ldb = 4;
  std::vector<float> a(2 * lda * m, 0.0f);
  for (int64_t i : {0, 1})
    for (int64_t k : {2, 3}) a[2 * (i + k * lda)] = 1.0f;
  const float big = 33554432.0f;
  for (size_t shift : {0, 8}) {
    placed pb(2 * ldb * n, shift);
    for (int64_t j = 0; j < n; ++j) {
      const float col[8] = {1, 0, 1, 0, big, 0, -big, 0};
      std::memcpy(pb.p + 2 * j * ldb, col, sizeof col);
    }
    qvn::mc::ctrmm_case_left_upper_n_mc("U", &m, &n, a.data(), &lda, pb.p, &ldb);
    const float want = shift == 0 ? 0.0f : 1.0f;
    for (int64_t j = 0; j < n; ++j) {
      EXPECT_EQ(pb.p[2 * j * ldb], want) << "shift " << shift;
      EXPECT_EQ(pb.p[2 * j * ldb + 2], want) << "shift " << shift;
      EXPECT_EQ(pb.p[2 * j * ldb + 4], big);
    }
  }
}

// Upper, unit, A = [[1, i], [0, 1]], B = [1; 1]: op C gives [1; 1 - i], op T
// [1; 1 + i].
TEST_F(CtrmmLeftMcExamples, OnlyTheConjugatingKernelsFlipTheImaginaryPart) {
  const int64_t m = 2, n = 1, lda = 2, ldb = 2;
  const float nan = std::nanf("");
  const float a[8] = {nan, nan, nan, nan, 0.0f, 1.0f, nan, nan};
  float bt[4] = {1, 0, 1, 0}, bc[4] = {1, 0, 1, 0};
  qvn::mc::ctrmm_case_left_upper_t_mc("U", &m, &n, a, &lda, bt, &ldb);
  qvn::mc::ctrmm_case_left_upper_c_mc("U", &m, &n, a, &lda, bc, &ldb);
  const float want_t[4] = {1, 0, 1, 1}, want_c[4] = {1, 0, 1, -1};
  EXPECT_EQ(first_diff(bt, want_t, 4), -1);
  EXPECT_EQ(first_diff(bc, want_c, 4), -1);
}

}  // namespace

}  // namespace test_ctrmm_left_mc
