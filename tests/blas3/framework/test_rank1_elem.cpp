// The rank-1 template over another element type: a single-precision
// instance (SSE2, so it runs on every processor) against the scalar
// reference program of its arithmetic form, bit for bit, with and without
// the per-column peel, contiguous and strided x, every beta case.
#define QVN_CPU_TARGET k1elem
#include "blas3/framework/rank1_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/framework/rank1_ref.h"

namespace test_rank1_elem {

namespace {

using namespace qvn::k1elem;
using qvn::ref::k1_form;

using plain = k1::policy<simd::f32x4, 4, simd::f32x4, 4, k1::tail::vectors_then_rows, false>;
using peeled = k1::policy<simd::f32x4, 2, simd::f32x4, 2, k1::tail::rows, false, true>;
static_assert(std::is_same<plain::E, qvn::s_elem>::value, "lanes of float give the s policy");

QVN_GEMM_K1_MEMBER(sgemm_k1_plain, plain)
QVN_GEMM_K1_MEMBER(sgemm_k1_peeled, peeled)

using member_fn = void (*)(const char*, const char*, const int64_t*, const int64_t*,
                           const float*, const float*, const int64_t*, const float*,
                           const int64_t*, const float*, float*, const int64_t*);

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(Rank1Elem, SinglePrecisionMembersMatchTheReference) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const member_fn members[] = {sgemm_k1_plain, sgemm_k1_peeled};
  const int64_t ms[] = {1, 3, 4, 7, 8, 9, 17, 33, 64};
  const int64_t incs[] = {1, 3};
  const float alphas[] = {0.0f, 1.0f, -1.3f};
  const float betas[] = {0.0f, -0.0f, 1.0f, 0.7f, nan};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  const int64_t n = 3, ldc = 70;
  int cases = 0;
  for (member_fn f : members)
    for (int64_t m : ms)
      for (int64_t inc : incs)
        for (float alpha : alphas)
          for (float beta : betas)
            for (int64_t off = 0; off < 4; ++off) {  // C off a 16-byte boundary by off floats
              std::vector<float> x(static_cast<size_t>(m * inc)), y(static_cast<size_t>(n * 2));
              for (float& v : x) v = d(rng);
              for (float& v : y) v = d(rng);
              std::vector<float> c(static_cast<size_t>(ldc * n + 8)), r;
              for (float& v : c) v = d(rng);
              c[static_cast<size_t>(off)] = nan;  // vanishes under beta 0 (when m > 0)
              r = c;
              const int64_t incy = 2;
              f("N", "N", &m, &n, &alpha, x.data(), &inc, y.data(), &incy, &beta, c.data() + off,
                &ldc);
              qvn::ref::gemm_k1_ref<k1_form::unfused, float>(m, n, alpha, x.data(), inc, y.data(),
                                                             incy, beta, r.data() + off, ldc);
              for (size_t i = 0; i < c.size(); ++i)
                ASSERT_EQ(bits(c[i]), bits(r[i]))
                    << "m " << m << " inc " << inc << " alpha " << alpha << " beta " << beta
                    << " off " << off << " at " << i;
              ++cases;
            }
  EXPECT_GT(cases, 0);
}

}  // namespace

#undef QVN_CPU_TARGET

}  // namespace test_rank1_elem
