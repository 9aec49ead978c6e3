// The unpacked CGEMM kernels cgemm_nopack_def and cgemm_nopack_cbwr:
// bitwise against their reference programs for every letter pair, the
// sizes that reach every k group and leftover row, every beta class and
// the three placements of the operands (16-byte aligned, 8 past, 4 past);
// the reproducible kernel's bits independent of placement; beta zero never
// reading C; empty shapes; operands flush against guard pages; accuracy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blas3/c/cgemm.h"
#include "cgemm_classic_ref.h"
#include "cgemm_test_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cgemm_nopack {

namespace {

using namespace cgemm_test;

struct member {
  const char* name;
  qvn_test::target isa;
  bool def;
  qvn::gemm_sig<float>* fn;
};
const member members[] = {
    {"cbwr", qvn_test::target::cbwr, false, qvn::cbwr::cgemm_nopack_cbwr},
    {"def", qvn_test::target::def, true, qvn::def::cgemm_nopack_def},
};

class Nopack : public testing::TestWithParam<member> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// Upper- and lower-case letters; "x" reads as the conjugate transpose.
const char* const k_pairs[][2] = {{"N", "N"}, {"n", "T"}, {"N", "c"}, {"t", "C"}, {"T", "n"},
                                  {"C", "N"}, {"T", "t"}, {"c", "T"}, {"C", "x"}};

const float k_betas[][2] = {{0.0f, -0.0f}, {1.0f, -0.0f}, {0.75f, -1.25f}, {0.0f, 1.0f}};

// The member on copies of the operands placed `shift` floats past a 64-byte
// boundary, against the reference on copies placed alike.
::testing::AssertionResult run(const member& mb, const problem& p, const float* alpha, const float* beta,
                               int sa, int sb, int sc) {
  placed pa(p.a, sa), pb(p.b, sb), pc(p.c0, sc), want(p.c0, sc);
  cgemm_ref::nopack(mb.def, p.ta, p.tb, p.m, p.n, p.k, alpha, pa.p, p.lda, pb.p, p.ldb, beta, want.p, p.ldc);
  mb.fn(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, pa.p, &p.lda, pb.p, &p.ldb, beta, pc.p, &p.ldc);
  return same_bits(pc.p, want.p, p.c0.size(), p.ldc,
                   std::string(mb.name) + " " + p.name() + " shifts " + std::to_string(sa) + std::to_string(sb) +
                       std::to_string(sc) + " beta (" + std::to_string(beta[0]) + ", " + std::to_string(beta[1]) +
                       ")");
}

TEST_P(Nopack, EqualsTheReferenceProgram) {
  const member& mb = GetParam();
  const float alpha[2] = {-1.25f, 0.375f};
  const int shifts[][3] = {{0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {2, 0, 2}, {0, 2, 0}};
  int round = 0;
  for (const auto& l : k_pairs)
    for (int64_t m : {1, 2, 3, 4, 5, 7, 9})
      for (int64_t k : {0, 1, 2, 3, 4, 7, 8, 9, 10, 12, 16, 17, 25})
        for (const auto& s : shifts) {
          const float* beta = k_betas[round++ % 4];
          const problem p(l[0], l[1], m, 3, k, beta[0] == 0.0f && beta[1] == 0.0f);
          ASSERT_TRUE(run(mb, p, alpha, beta, s[0], s[1], s[2]));
        }
}

// An even ldc with C 8 bytes past a 16-byte boundary puts every column
// there; an odd one every other column. Longer K runs several groups of
// eight, and TN/CN with M = 5 mix four-row blocks and a one-row leftover.
TEST_P(Nopack, PeelsAndLongSums) {
  const member& mb = GetParam();
  const float alpha[2] = {0.5f, -2.0f}, beta[2] = {-0.5f, 0.25f};
  for (const auto& l : k_pairs)
    for (int64_t ldc_extra : {0, 1})
      for (int64_t k : {33, 64, 100}) {
        problem p(l[0], l[1], 5, 4, k);
        p.ldc = 6 + ldc_extra;
        p.c0 = spread(size_t(2 * p.ldc * p.n), 99);
        for (int sh : {0, 1, 2}) ASSERT_TRUE(run(mb, p, alpha, beta, sh, sh, sh));
      }
}

// N or M not positive: nothing is read or written.
TEST_P(Nopack, EmptyShapes) {
  const member& mb = GetParam();
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  float* c = const_cast<float*>(none);
  const float one[2] = {1, 0}, zero[2] = {0, 0};
  const int64_t big = 9, ld = 9;
  for (const auto& l : k_pairs)
    for (int64_t e : {0, -2}) {
      mb.fn(l[0], l[1], &e, &big, &big, one, none, &ld, none, &ld, zero, c, &ld);
      mb.fn(l[0], l[1], &big, &e, &big, one, none, &ld, none, &ld, zero, c, &ld);
    }
}

// Every operand flush against a guard page at its end, then at its start
// (the last or first element is the last or first of the mapping).
TEST_P(Nopack, StaysInsideItsOperands) {
  const member& mb = GetParam();
  const float alpha[2] = {1.5f, 0.5f}, beta[2] = {0.5f, 0.5f};
  for (const auto& l : k_pairs)
    for (int64_t m : {1, 3, 5})
      for (int64_t k : {1, 9, 17})
        for (bool at_end : {true, false}) {
          const char la = op_letter(l[0]), lb = op_letter(l[1]);
          const int64_t ar = la == 'N' ? m : k, ac = la == 'N' ? k : m, n = 3;
          const int64_t br = lb == 'N' ? k : n, bc = lb == 'N' ? n : k;
          // Tight leading dimensions: nothing lies past the last element.
          const int64_t lda = ar, ldb = br, ldc = m;
          qvn_test::guarded_array<float> ga(size_t(2 * ar * ac), at_end), gb(size_t(2 * br * bc), at_end),
              gc(size_t(2 * m * n), at_end);
          const std::vector<float> a = spread(size_t(2 * ar * ac), 1), b = spread(size_t(2 * br * bc), 2),
                                   c = spread(size_t(2 * m * n), 3);
          std::copy(a.begin(), a.end(), ga.data);
          std::copy(b.begin(), b.end(), gb.data);
          std::copy(c.begin(), c.end(), gc.data);
          std::vector<float> want = c;
          cgemm_ref::nopack(mb.def, l[0], l[1], m, n, k, alpha, ga.data, lda, gb.data, ldb, beta, gc.data, ldc);
          std::copy(gc.data, gc.data + c.size(), want.begin());
          std::copy(c.begin(), c.end(), gc.data);
          mb.fn(l[0], l[1], &m, &n, &k, alpha, ga.data, &lda, gb.data, &ldb, beta, gc.data, &ldc);
          ASSERT_TRUE(same_bits(gc.data, want.data(), want.size(), ldc, std::string(l[0]) + l[1]));
        }
}

// Beta 1 in a dot-product case still multiplies C: an infinite part gives a
// NaN in the other part; in a column-update case C is left as it was.
TEST_P(Nopack, BetaOneForms) {
  const member& mb = GetParam();
  const float inf = std::numeric_limits<float>::infinity();
  const float alpha[2] = {1, 0}, beta[2] = {1, 0};
  for (const auto& l : {k_pairs[0], k_pairs[4]}) {
    problem p(l[0], l[1], 2, 2, 0);
    p.c0[0] = inf, p.c0[1] = 1.0f;
    std::vector<float> c = p.c0;
    mb.fn(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, beta, c.data(), &p.ldc);
    if (op_letter(l[0]) == 'N') {
      EXPECT_EQ(c, p.c0);
    } else {
      EXPECT_EQ(c[0], inf);
      EXPECT_TRUE(std::isnan(c[1]));
    }
  }
}

// The reproducible kernel gives the same bits wherever its operands lie.
TEST(NopackCbwr, ResultsIndependentOfPlacement) {
  QVN_REQUIRE_TARGET(qvn_test::target::cbwr);
  const float alpha[2] = {0.7f, -0.3f}, beta[2] = {1.5f, 0.5f};
  for (const auto& l : k_pairs)
    for (int64_t k : {5, 9, 17, 40}) {
      const problem p(l[0], l[1], 7, 5, k);
      placed a0(p.a, 0), b0(p.b, 0), c0(p.c0, 0);
      qvn::cbwr::cgemm_nopack_cbwr(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, a0.p, &p.lda, b0.p, &p.ldb, beta, c0.p,
                                   &p.ldc);
      for (int sh : {1, 2, 3}) {
        placed a1(p.a, sh), b1(p.b, 4 - sh), c1(p.c0, sh);
        qvn::cbwr::cgemm_nopack_cbwr(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, a1.p, &p.lda, b1.p, &p.ldb, beta, c1.p,
                                     &p.ldc);
        ASSERT_TRUE(same_bits(c1.p, c0.p, p.c0.size(), p.ldc, p.name() + " shift " + std::to_string(sh)));
      }
    }
}

TEST_P(Nopack, Accuracy) {
  const member& mb = GetParam();
  const float alpha[2] = {1.5f, -0.5f}, beta[2] = {-0.25f, 0.5f};
  for (const auto& l : k_pairs) {
    const problem p(l[0], l[1], 23, 9, 131);
    std::vector<float> c = p.c0;
    mb.fn(p.ta, p.tb, &p.m, &p.n, &p.k, alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, beta, c.data(), &p.ldc);
    EXPECT_TRUE(close_to_exact(p, alpha, beta, p.a.data(), p.b.data(), c.data()));
  }
}

INSTANTIATE_TEST_SUITE_P(Members, Nopack, testing::ValuesIn(members),
                         [](const testing::TestParamInfo<member>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace test_cgemm_nopack
