// Beta scaling of the avx, mc3 and mc SGEMM paths: every element of the
// block becomes +0.0 (beta zero of either sign, C unread) or beta*C with one
// rounding, whatever the vector steps and alignment peels; nothing outside
// the block is touched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/s/kobj/sl3_kobj.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_beta {

using namespace qvn;
using qvn_test::target;

namespace {

uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  return u;
}

struct member { const char* name; target t; gemm_beta_sig<float>* fn; };
const member kMembers[] = {{"sgemm_beta_avx", target::avx, avx::sgemm_beta_avx},
                           {"sgemm_beta_mc3", target::mc3, mc3::sgemm_beta_mc3},
                           {"sgemm_beta_mc", target::mc, mc::sgemm_beta_mc}};

}  // namespace

TEST(SgemmBeta, EveryElementOnceAtEveryOffset) {
  const float nan = NAN, inf = INFINITY;
  const float betas[] = {0.0f, -0.0f, 1.0f, nan, 2.5f, -0.3f};
  const int64_t shapes[][3] = {{3, 5, 7}, {1, 1, 1}, {17, 9, 19}, {33, 4, 40}, {8, 6, 8}, {25, 3, 27}};
  std::mt19937 g(9);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "beta scaling", mb.name)) continue;
    for (const auto& s : shapes)
      for (float beta : betas)
        for (int off = 0; off < 4; ++off) {
          const int64_t m = s[0], n = s[1], ldc = s[2];
          std::vector<float> store(ldc * n + 8);
          float* c = store.data() + off;
          for (int64_t e = 0; e < ldc * n; ++e) c[e] = u(g);
          c[0] = nan, c[ldc * n - 1] = inf;
          std::vector<float> want(c, c + ldc * n);
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m; ++i) {
              float& e = want[i + j * ldc];
              e = beta == 0.0f ? 0.0f : beta * e;
            }
          mb.fn(&m, &n, &beta, c, &ldc);
          for (int64_t e = 0; e < ldc * n; ++e)
            if (bits(c[e]) != bits(want[e])) {
              ADD_FAILURE() << mb.name << " " << m << "x" << n << " ldc " << ldc << " beta "
                            << beta << " offset " << off << ": element " << e << " is " << c[e]
                            << ", expected " << want[e];
              break;
            }
        }
    // Nothing read or written for M or N not positive; the block flush
    // against a guard page for the rest.
    const qvn_test::guard_pages none(16);
    none.lock();
    for (auto mn : {std::pair<int64_t, int64_t>{0, 4}, {4, 0}, {-1, 4}}) {
      const int64_t ldc = 4;
      const float two = 2.0f;
      mb.fn(&mn.first, &mn.second, &two, const_cast<float*>(none.starting<float>()), &ldc);
    }
    const int64_t m = 13, n = 7, ldc = 13;
    qvn_test::guard_pages gc(m * n * 4);
    float* c = gc.ending<float>(m * n);
    for (int64_t e = 0; e < m * n; ++e) c[e] = 1.0f;
    const float beta = 3.0f;
    mb.fn(&m, &n, &beta, c, &ldc);
    for (int64_t e = 0; e < m * n; ++e) ASSERT_EQ(c[e], 3.0f) << mb.name;
  }
}

}  // namespace test_sgemm_beta
