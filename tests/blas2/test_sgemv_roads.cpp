// SGEMV roads between members: the dispatcher's choice, the hand-off of the
// avx and mc3 members to their reproducible paths, the staged and direct
// roads of the staging members, the avx2 member without its buffer, and the
// worked values of the lane groupings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blas2/level2.h"
#include "blas2/sgemv_cases.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/child.h"

namespace test_sgemv_roads {

namespace {

using namespace sgemv_test;

struct call_data {
  char trans[2] = {'N', 0};
  int64_t m, n, lda, incx, incy;
  float alpha = 1.25f, beta = 0.75f;
  std::vector<float> a, x, y;
  call_data(char t, int64_t m_, int64_t n_, int64_t ix, int64_t iy, uint32_t seed)
      : m(m_), n(n_), lda(m_ + 1), incx(ix), incy(iy) {
    trans[0] = t;
    const bool nt = t == 'N';
    a = values(static_cast<size_t>(lda * n), seed);
    x = values(span(nt ? n : m, ix), seed + 1);
    y = values(span(nt ? m : n, iy), seed + 2);
  }
  template <class F>
  std::vector<float> run(F&& fn) const {
    std::vector<float> out = y;
    fn(trans, &m, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, out.data(), &incy);
    return out;
  }
  // The same problem with contiguous copies of x and y.
  call_data unit() const {
    call_data u = *this;
    const bool nt = trans[0] == 'N';
    const int64_t lx = nt ? n : m, ly = nt ? m : n;
    u.incx = u.incy = 1;
    u.x.resize(static_cast<size_t>(lx));
    u.y.resize(static_cast<size_t>(ly));
    for (int64_t k = 0; k < lx; ++k) u.x[k] = x[(incx < 0 ? (1 - lx) * incx : 0) + k * incx];
    for (int64_t k = 0; k < ly; ++k) u.y[k] = y[(incy < 0 ? (1 - ly) * incy : 0) + k * incy];
    return u;
  }
  // Logical elements of a y laid out like this call's.
  std::vector<float> logical(const std::vector<float>& v) const {
    const int64_t ly = trans[0] == 'N' ? m : n;
    std::vector<float> r(static_cast<size_t>(ly));
    for (int64_t k = 0; k < ly; ++k) r[k] = v[(incy < 0 ? (1 - ly) * incy : 0) + k * incy];
    return r;
  }
};

bool same_bits(const std::vector<float>& u, const std::vector<float>& v) {
  return u.size() == v.size() && std::memcmp(u.data(), v.data(), u.size() * sizeof(float)) == 0;
}

// ---- the dispatcher ----

// In a fresh process per setting: sgemv_call gives the bits of the member
// its CPU-type code and reproducibility mode select.
TEST(SgemvDispatch, CallRunsTheMemberOfTheProcessor) {
  const std::vector<qvn_test::env_list> settings = {{},
                                                    {{"QVN_CBWR", "SSE2"}},
                                                    {{"QVN_CBWR", "AVX"}},
                                                    {{"QVN_CBWR", "AVX2"}},
                                                    {{"QVN_DEBUG_CPU_TYPE", "0"}},
                                                    {{"QVN_DEBUG_CPU_TYPE", "2"}},
                                                    {{"QVN_DEBUG_CPU_TYPE", "3"}},
                                                    {{"QVN_DEBUG_CPU_TYPE", "4"}},
                                                    {{"QVN_DEBUG_CPU_TYPE", "5"}}};
  for (const auto& env : settings) {
    const auto r = qvn_test::run_in_child(
        [] {
          const int32_t code = qvn::cpu_type_get();
          const bool off = qvn::cbwr_mode_get(1) == 1;
          qvn::sgemv_fn want = nullptr;
          switch (code) {
            case 7:
              want = qvn::avx512::sgemv_avx512;
              break;
            case 6:
              want = qvn::avx512_tkr::sgemv_avx512_tkr;
              break;
            case 5:
              want = qvn::avx2::sgemv_avx2;
              break;
            case 4:
              want = qvn::avx::sgemv_avx;
              break;
            case 3:
              want = qvn::mc3::sgemv_mc3;
              break;
            case 2:
              want = off ? qvn::mc::sgemv_mc : qvn::cbwr::sgemv_cbwr;
              break;
            case 0:
              want = off ? qvn::def::sgemv_def : qvn::cbwr::sgemv_cbwr;
              break;
            default:
              std::printf("code %d\n", code);
              return;
          }
          bool same = true;
          for (const char t : {'N', 'T'}) {
            const call_data d(t, 45, 13, 1, 1, 3);
            same = same && same_bits(d.run(qvn::sgemv_call), d.run(want));
          }
          std::printf("code %d %s\n", code, same ? "same" : "differs");
        },
        env);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("same"), std::string::npos) << r.out;
  }
}

// In the reproducibility mode sgemv_avx and sgemv_mc3 hand the whole call to
// their reproducible paths.
TEST(SgemvDispatch, AvxAndMc3HandOffInTheReproducibleMode) {
  QVN_REQUIRE_TARGET(target::avx);
  const auto r = qvn_test::run_in_child(
      [] {
        bool same = true;
        for (const char t : {'N', 'T'})
          for (const int64_t inc : {1, 2}) {
            const call_data d(t, 67, 19, inc, inc, 5);
            same =
                same && same_bits(d.run(qvn::avx::sgemv_avx), d.run(qvn::avx::sgemv_cbwr_path_avx));
            same =
                same && same_bits(d.run(qvn::mc3::sgemv_mc3), d.run(qvn::mc3::sgemv_cbwr_path_mc3));
          }
        std::printf("%s\n", same ? "same" : "differs");
      },
      {{"QVN_CBWR", "AVX"}});
  EXPECT_EQ(r.out, "same\n");
}

// ---- staged and direct roads ----

// The fused non-transposed members add the same column-order chain to every
// element whatever the increments and the staging: unit and strided calls,
// the many-core and avx2 members, with or without the avx2 buffer.
TEST(SgemvRoads, FusedPlainProductIsOneChainOnEveryRoad) {
  QVN_REQUIRE_TARGET(target::avx512_tkr);
  QVN_REQUIRE_TARGET(target::avx2);
  for (const auto& inc :
       std::vector<std::pair<int64_t, int64_t>>{{2, 3}, {-1, 2}, {1, -2}, {3, 1}}) {
    const call_data d('N', 1100, 140, inc.first, inc.second, 7);
    const call_data u = d.unit();
    const std::vector<float> want = u.run(qvn::avx512_tkr::sgemv_avx512_tkr);
    EXPECT_TRUE(same_bits(d.logical(d.run(qvn::avx512_tkr::sgemv_avx512_tkr)), want));
    EXPECT_TRUE(same_bits(d.logical(d.run(qvn::avx2::sgemv_avx2)), want));
    EXPECT_TRUE(same_bits(u.run(qvn::avx2::sgemv_avx2), want));
    qvn::mem_test_fail_after(0);
    const std::vector<float> direct = d.logical(d.run(qvn::avx2::sgemv_avx2));
    qvn::mem_test_fail_after(-1);
    EXPECT_TRUE(same_bits(direct, want));
  }
}

// Without its buffer the avx2 member computes in place, prints nothing, and
// the transposed product follows the direct loop's own order.
TEST(SgemvRoads, Avx2WithoutBufferTakesTheDirectLoopsSilently) {
  QVN_REQUIRE_TARGET(target::avx2);
  for (const char t : {'N', 'T'})
    for (const auto& inc : std::vector<std::pair<int64_t, int64_t>>{{2, 3}, {-3, 1}, {2, -1}}) {
      const call_data d(t, 1037, 23, inc.first, inc.second, 9);
      const std::vector<float> buffered = d.run(qvn::avx2::sgemv_avx2);
      testing::internal::CaptureStdout();
      qvn::mem_test_fail_after(0);
      const std::vector<float> direct = d.run(qvn::avx2::sgemv_avx2);
      qvn::mem_test_fail_after(-1);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      const std::vector<float> want = d.run([](QVN_SGEMV_ARGS) {
        qvn::ref::sgemv_avx2(false, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
      });
      EXPECT_TRUE(same_bits(direct, want)) << t << " " << inc.first << " " << inc.second;
      if (t == 'N') {
        EXPECT_TRUE(same_bits(direct, buffered));
      }
      for (size_t i = 0; i < direct.size(); ++i)
        EXPECT_NEAR(direct[i], buffered[i], 1e-4f * (1.0f + std::fabs(buffered[i])));
    }
}

// The many-core transposed product adds one fused update per row block of
// 1000 when staged: m = 1500 with incx = 2 equals two unit-stride calls on
// rows 0-999 and 1000-1499.
TEST(SgemvRoads, ManyCoreStagedTransposedAddsOneUpdatePerRowBlock) {
  QVN_REQUIRE_TARGET(target::avx512_tkr);
  call_data d('T', 1500, 9, 2, 1, 11);
  d.beta = 1.0f;
  const std::vector<float> staged = d.run(qvn::avx512_tkr::sgemv_avx512_tkr);
  call_data u = d.unit();
  std::vector<float> y = u.y;
  const int64_t m1 = 1000, m2 = 500;
  qvn::avx512_tkr::sgemv_kernel_t_avx512_tkr(&m1, &u.n, &u.alpha, u.a.data(), &u.lda, u.x.data(),
                                             y.data());
  qvn::avx512_tkr::sgemv_kernel_t_avx512_tkr(&m2, &u.n, &u.alpha, u.a.data() + 1000, &u.lda,
                                             u.x.data() + 1000, y.data());
  EXPECT_TRUE(same_bits(staged, y));
  const std::vector<float> whole = u.run(qvn::avx512_tkr::sgemv_avx512_tkr);
  EXPECT_FALSE(same_bits(whole, y));  // one update of 1500 rows rounds otherwise
}

// ---- worked values ----

// incy = 0, beta = 0.9, 40 factors on avx2: y[0] is lane 0 of eight, two
// steps of 16 multiply every lane four times, q(k) = l(k)*l(k+4),
// (q0*q2)*(q1*q3), then the last 8 factors one at a time.
TEST(SgemvWorked, Avx2PowerOfBeta) {
  QVN_REQUIRE_TARGET(target::avx2);
  const float beta = 0.9f, y0 = 1.7f;
  float l[8] = {y0, 1, 1, 1, 1, 1, 1, 1};
  for (int s = 0; s < 4; ++s)
    for (float& v : l) v = v * beta;
  float q[4];
  for (int k = 0; k < 4; ++k) q[k] = l[k] * l[k + 4];
  float want = (q[0] * q[2]) * (q[1] * q[3]);
  for (int k = 0; k < 8; ++k) want = want * beta;
  const int64_t m = 40, n = 2, lda = 40, incx = 1, incy = 0;
  const float alpha = 0.0f;
  float y = y0;
  std::vector<float> a(80, 1.0f), x(2, 1.0f);
  qvn::avx2::sgemv_avx2("N", &m, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, &y, &incy);
  EXPECT_EQ(bits(y), bits(want));
}

// incy = 0, beta = 0.9, leny = 40 on avx512: sixteen lanes from 1.0, one step
// of 32 (each lane twice), lanes 0-7 once more, the halving product, then
// y[0] times it once.
TEST(SgemvWorked, Avx512PowerOfBeta) {
  QVN_REQUIRE_TARGET(target::avx512);
  const float beta = 0.9f, y0 = -2.3f;
  float l[16];
  for (float& v : l) v = (1.0f * beta) * beta;
  for (int k = 0; k < 8; ++k) l[k] = l[k] * beta;
  for (int h = 8; h >= 1; h /= 2)
    for (int k = 0; k < h; ++k) l[k] = l[k] * l[k + h];
  const float want = y0 * l[0];
  const int64_t m = 3, n = 40, lda = 3, incx = 1, incy = 0;
  const float alpha = 0.0f;
  float y = y0;
  std::vector<float> a(120, 1.0f), x(3, 1.0f);
  qvn::avx512::sgemv_avx512("T", &m, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, &y, &incy);
  EXPECT_EQ(bits(y), bits(want));
}

// avx, n = 8, m = 64, incy = 1: with y on a 32-byte boundary every element is
// the sequential column chain; with y one element past it, the seven leading
// elements are H + L of the two half chains and the rest stay sequential.
TEST(SgemvWorked, AvxPeelRowsOfAGroupOfEight) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t m = 64, n = 8, lda = 64, inc = 1;
  const float alpha = 1.0f, beta = 1.0f;
  // Four unit terms, then four terms each below half an ulp of the running
  // sum: the chain loses them one by one, H gathers them first.
  std::vector<float> a(64 * 8, 1.0f), x(8, 1.0f), y0(64, 1.0f);
  for (int64_t i = 0; i < m; ++i)
    for (int j = 4; j < 8; ++j) a[i + j * lda] = 2e-7f * (1 + (i % 3));
  alignas(64) float store[64 + 8];
  for (const int shift : {0, 1}) {
    float* y = store + shift;
    std::memcpy(y, y0.data(), sizeof(float) * 64);
    qvn::avx::sgemv_avx("N", &m, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta, y, &inc);
    int hl_rows = 0;
    for (int64_t i = 0; i < m; ++i) {
      float seq = y0[i];
      for (int64_t j = 0; j < n; ++j) seq = seq + x[j] * a[i + j * lda];
      float l = y0[i], h = x[4] * a[i + 4 * lda];
      for (int j = 0; j < 4; ++j) l = l + x[j] * a[i + j * lda];
      for (int j = 5; j < 8; ++j) h = h + x[j] * a[i + j * lda];
      const float want = shift == 1 && i < 7 ? h + l : seq;
      EXPECT_EQ(bits(y[i]), bits(want)) << "shift " << shift << " row " << i;
      hl_rows += bits(want) != bits(seq);
    }
    if (shift == 1) {
      EXPECT_EQ(hl_rows, 7);
    }
  }
}

// m = 1, transposed: the fused members give fma(alpha, x0*a0j, y(j)), the
// unfused ones alpha*(x0*a0j) + y(j).
TEST(SgemvWorked, OneRowTransposed) {
  const float alpha = 1.3f, beta = 1.0f;
  const int64_t m = 1, n = 9, lda = 1, inc = 1;
  const std::vector<float> a = values(9, 31), x = values(1, 32), y0 = values(9, 33);
  for (const member& v : members()) {
    if (!qvn_test::can_run(v.isa)) continue;
    const bool fused =
        v.isa == target::avx512 || v.isa == target::avx512_tkr || v.isa == target::avx2;
    std::vector<float> y = y0;
    v.fn("T", &m, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &inc);
    for (int j = 0; j < 9; ++j) {
      const float p = x[0] * a[j];
      const float want = fused ? std::fma(alpha, p, y0[j]) : alpha * p + y0[j];
      EXPECT_EQ(bits(y[j]), bits(want)) << v.name << " column " << j;
    }
  }
}

}  // namespace

}  // namespace test_sgemv_roads
