// The whole-sliver packers of A scaled by alpha (mc rows 0 and 1, the
// family-10h drivers): every member bitwise equal to the packed format
// written out element by element, over the sliver counts, K remainders,
// sliver strides, alignments and special alphas that change the walk; and
// no access outside A and the slivers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/d/dgemm_pack_a_alpha.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dpack_a_alpha {

namespace {

constexpr double kUntouched = -777.0;

struct member {
  const char* name;
  qvn::dgemm_pack_a_alpha_sig* fn;
};
// The family-10h path needs SSE3, which every processor of the mc target has.
const member k_members[] = {
    {"dgemm_pack_a_n_alpha_mc", qvn::mc::dgemm_pack_a_n_alpha_mc},
    {"dgemm_pack_a_n_alpha_alt_mc", qvn::mc::dgemm_pack_a_n_alpha_alt_mc},
    {"dgemm_amd_fam10h_pack_a_n_alpha_cbwr", qvn::fam10h::dgemm_amd_fam10h_pack_a_n_alpha_cbwr},
    {"dgemm_amd_fam10h_pack_a_n_alpha_def", qvn::fam10h::dgemm_amd_fam10h_pack_a_n_alpha_def},
};

// The packed block as the format defines it: sliver p < m/4, element
// 4j + r = alpha*A(4p + r, j) for j < k, +0.0 up to k rounded to 4; the
// rest of each sliver and every later sliver untouched.
std::vector<double> reference(int64_t m, int64_t k, const double* a, int64_t lda, int64_t ldap,
                              double alpha, size_t slots) {
  std::vector<double> d(slots, kUntouched);
  const int64_t k4 = (k + 3) / 4 * 4;
  if (k == 0) return d;
  for (int64_t p = 0; p < m / 4; ++p)
    for (int64_t j = 0; j < k4; ++j)
      for (int64_t r = 0; r < 4; ++r) {
        volatile double prod = alpha;  // one multiplication, never folded away
        d[static_cast<size_t>(p * ldap + 4 * j + r)] = j < k ? prod * a[4 * p + r + j * lda] : 0.0;
      }
  return d;
}

TEST(DpackAAlpha, EveryMemberWritesTheFormat) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  struct shape {
    int64_t m, k, lda_extra, ldap_extra;
    int a_offset;  // elements: odd moves A off a 16-byte boundary
  };
  const shape shapes[] = {
      {0, 5, 0, 0, 0},  {3, 5, 1, 0, 0},  {4, 4, 0, 0, 0},  {4, 1, 0, 0, 1}, {8, 2, 0, 6, 0},
      {12, 3, 1, 0, 0}, {7, 5, 0, 2, 1},  {13, 9, 2, 0, 0}, {20, 8, 0, 4, 1}, {16, 0, 0, 0, 0},
      {36, 13, 3, 2, 0}, {8, 16, 0, 0, 1},
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double alphas[] = {1.5, 1.0, -0.0, std::nan(""), inf};
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (const member& mb : k_members) {
    for (const shape& s : shapes) {
      const int64_t lda = s.m + s.lda_extra, k4 = (s.k + 3) / 4 * 4;
      const int64_t ldap = 4 * k4 + s.ldap_extra;
      std::vector<double> store(static_cast<size_t>(lda * s.k + 2 + s.a_offset));
      double* a = store.data() + s.a_offset;
      for (double& v : store) v = u(rng);
      if (lda * s.k > 2) a[0] = -0.0, a[1] = inf, a[2] = 0.0;  // sign of zero, 0 times inf
      for (const double alpha : alphas) {
        const size_t slots = static_cast<size_t>((s.m / 4 + 1) * ldap + 4);
        alignas(16) static double ap[8192];
        for (size_t i = 0; i < slots; ++i) ap[i] = kUntouched;
        mb.fn(&s.m, &s.k, a, &lda, ap, &ldap, &alpha);
        const std::vector<double> want = reference(s.m, s.k, a, lda, ldap, alpha, slots);
        for (size_t i = 0; i < slots; ++i)
          if (std::memcmp(&ap[i], &want[i], sizeof(double)) != 0) {
            ADD_FAILURE() << mb.name << " m " << s.m << " k " << s.k << " ldap " << ldap
                          << " offset " << s.a_offset << " alpha " << alpha << ": element " << i
                          << " is " << ap[i] << ", expected " << want[i];
            break;
          }
      }
    }
  }
}

TEST(DpackAAlpha, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  // A ends at a guard and the last sliver's last padded element ends at
  // another; the K remainder of 3 and the 4-row step come last in the walk.
  const int64_t m = 14, k = 7, lda = 14, k4 = 8, ldap = 4 * k4;
  const double alpha = -0.5;
  for (const member& mb : k_members) {
    qvn_test::guard_pages ga(sizeof(double) * lda * k), gp(sizeof(double) * ldap * 3);
    ASSERT_NE(ga.map, nullptr);
    ASSERT_NE(gp.map, nullptr);
    double* a = ga.ending<double>(static_cast<size_t>(lda * k));
    for (int64_t i = 0; i < lda * k; ++i) a[i] = double(i % 17) - 8.0;
    double* ap = gp.ending<double>(static_cast<size_t>(ldap * 3));
    mb.fn(&m, &k, a, &lda, ap, &ldap, &alpha);
    EXPECT_EQ(ap[0], alpha * a[0]) << mb.name;
    EXPECT_EQ(ap[2 * ldap + 4 * 6 + 3], alpha * a[11 + 6 * lda]) << mb.name;
    EXPECT_EQ(ap[3 * ldap - 1], 0.0) << mb.name;
  }
}

}  // namespace

}  // namespace test_dpack_a_alpha
