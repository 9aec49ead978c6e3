// The mc target's SGEMM end to end: the rows and their fill, the blocked
// driver over both rows bit for bit against a program of its sums (A times
// alpha, one sum from +0 per K block and element, added to C block after
// block), and the variant against a long-double product for every pair of
// letters, the special scalars, odd shapes, no work memory and operands
// flush against guard pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas3/s/mc/sl3_kobj_mc.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/fake_cpu.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_mc {

using namespace qvn;
using namespace qvn::mc;
using qvn_test::target;

namespace {

uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  return u;
}

void fill(float* p, size_t n, std::mt19937& g) {
  std::uniform_real_distribution<float> u(1.0f, 2.0f);
  std::uniform_int_distribution<int> e(-10, 10), s(0, 1);
  for (size_t i = 0; i < n; ++i) p[i] = std::ldexp(u(g), e(g)) * (s(g) ? -1.0f : 1.0f);
}

skobj object_of_row(int row) {
  skobj o;
  std::memset(&o, 0x5A, sizeof o);
  l3_kobj_clear(&o);
  l3_kobj_fill(&o, sl3_kobj_rows_mc[row], row);
  return o;
}

struct gemm {
  bool an, bn;
  int64_t m, n, k, lda, ldb, ldc;
  float alpha, beta;
  std::vector<float> a, b, c;
  float A(int64_t i, int64_t p) const { return an ? a[i + p * lda] : a[p + i * lda]; }
  float B(int64_t p, int64_t j) const { return bn ? b[p + j * ldb] : b[j + p * ldb]; }
};

gemm random_gemm(bool an, bool bn, int64_t m, int64_t n, int64_t k, float alpha, float beta,
                 std::mt19937& g) {
  gemm x{an, bn, m, n, k, (an ? m : k) + 2, (bn ? k : n) + 1, m + 3, alpha, beta, {}, {}, {}};
  x.a.resize(x.lda * (an ? k : m) + 1);
  x.b.resize(x.ldb * (bn ? n : k) + 1);
  x.c.resize(x.ldc * n);
  fill(x.a.data(), x.a.size(), g);
  fill(x.b.data(), x.b.size(), g);
  fill(x.c.data(), x.c.size(), g);
  return x;
}

// Long-double product and the error bound of a float computation.
void check_accuracy(const gemm& x, const std::vector<float>& c0, const std::vector<float>& got,
                    const std::string& what) {
  const long double eps = std::ldexp(1.0L, -23);
  for (int64_t j = 0; j < x.n; ++j)
    for (int64_t i = 0; i < x.ldc; ++i) {
      const int64_t e = i + j * x.ldc;
      if (i >= x.m) {
        ASSERT_EQ(bits(got[e]), bits(c0[e])) << what << ": row " << i << " beyond m written";
        continue;
      }
      long double s = 0, mag = 0;
      for (int64_t p = 0; p < x.k; ++p) {
        s += static_cast<long double>(x.A(i, p)) * x.B(p, j);
        mag += std::fabs(static_cast<long double>(x.A(i, p)) * x.B(p, j));
      }
      const long double cb = x.beta == 0.0f ? 0.0L : static_cast<long double>(x.beta) * c0[e];
      const long double exact = static_cast<long double>(x.alpha) * s + cb;
      const long double bound =
          eps * (x.k + 4) * (std::fabs(static_cast<long double>(x.alpha)) * mag + std::fabs(cb)) +
          1e-30L;
      if (!(std::fabs(got[e] - exact) <= bound)) {
        ADD_FAILURE() << what << ": C(" << i << "," << j << ") is " << got[e] << ", exact "
                      << static_cast<double>(exact);
        return;
      }
    }
}

// The blocked driver's result, from the sums it is built of: C scaled by
// beta (or, for beta 0 under strategy 2, left for the first K block to
// overwrite); then per K block, for every element, a sum from +0 of
// fl(alpha*a)*b over the block's steps, added to C. The leftover rows of
// an M block that holds 8q + 1 rows sum their columns past the N block's
// last group of four in the split-eight order over the depth their kernel
// is given (padded on the packed road); on the in-place road with letter
// T they keep the plain order.
std::vector<float> blocked_reference(const gemm& x, int32_t strategy, int64_t mb, int64_t nb,
                                     int64_t kb) {
  std::vector<float> c = x.c;
  const bool zero_first = strategy == 2 && x.beta == 0.0f;
  for (int64_t j = 0; j < x.n; ++j)
    for (int64_t i = 0; i < x.m; ++i) {
      float& e = c[i + j * x.ldc];
      if (x.beta == 0.0f) e = 0.0f;
      else if (!(x.beta == 1.0f)) e = x.beta * e;
    }
  for (int64_t p0 = 0; p0 < x.k; p0 += kb) {
    const int64_t kc = std::min(kb, x.k - p0);
    const int64_t kk = strategy == 2 ? (kc + 3) / 4 * 4 : kc;
    for (int64_t j0 = 0; j0 < x.n; j0 += nb)
      for (int64_t i0 = 0; i0 < x.m; i0 += mb) {
        const int64_t mc = std::min(mb, x.m - i0), nc = std::min(nb, x.n - j0);
        for (int64_t jj = 0; jj < nc; ++jj)
          for (int64_t r = 0; r < mc; ++r) {
            const int64_t i = i0 + r, j = j0 + jj;
            auto prod = [&](int64_t p) {
              return p < kc ? (x.alpha * x.A(i, p0 + p)) * x.B(p0 + p, j) : 0.0f * 0.0f;
            };
            const bool split = mc % 8 == 1 && r == mc - 1 && jj >= nc / 4 * 4 &&
                               (strategy == 2 || x.bn);
            float s = 0.0f;
            if (!split) {
              for (int64_t p = 0; p < kk; ++p) s = s + prod(p);
            } else {
              const int64_t k8 = kk / 8 * 8;
              float part[8] = {0, 0, 0, 0, 0, 0, 0, 0};
              for (int64_t p = 0; p < k8; ++p) part[p % 8] = part[p % 8] + prod(p);
              if (k8 > 0) {
                s = part[0];
                for (int l = 1; l < 8; ++l) s = s + part[l];
              }
              for (int64_t p = kk - 1; p >= k8; --p) s = s + prod(p);
            }
            float& e = c[i + j * x.ldc];
            e = (zero_first && p0 == 0) ? s : e + s;
          }
      }
  }
  return c;
}

}  // namespace

TEST(SgemmMcRows, HeaderValuesSlotsAndFill) {
  QVN_REQUIRE_TARGET(target::mc);
  struct expect_row {
    int64_t head[8];
    sl3_blocking_sig* blocking;
    sl3_pack_sig *pan, *pat, *pbn, *pbt;
    sl3_kernel_sig* kernel;
  };
  const expect_row want[2] = {
      {{8, 4, 4, 4, 8, 2, 2, 382}, sl3_ko_blocking_mc, sl3_ko_pack_a_n_mc, sl3_ko_pack_a_t_mc,
       sl3_ko_pack_b_n_mc, sl3_ko_pack_b_t_mc, sl3_ko_kernel_mc},
      {{8, 4, 4, 2, 8, 4, 4, 126}, sl3_ko_blocking_sse41_mc, sl3_ko_pack_a_n_sse41_mc,
       sl3_ko_pack_a_t_sse41_mc, sl3_ko_pack_b_n_sse41_mc, sl3_ko_pack_b_t_sse41_mc,
       sl3_ko_kernel_sse41_mc},
  };
  for (int r = 0; r < 2; ++r) {
    const skobj_row& row = sl3_kobj_rows_mc[r];
    const int64_t got[8] = {row.mr, row.nr, row.kr, row.kern_area_factor,
                            row.min_m, row.min_n, row.min_k, row.strategy_mask};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[r].head[i]) << "row " << r << " cell " << i;
    EXPECT_EQ(row.blocking, want[r].blocking);
    EXPECT_EQ(row.block_clip, &sl3_ko_work_size_mc);
    EXPECT_EQ(row.work_alloc, &sl3_ko_work_alloc_mc);
    EXPECT_EQ(row.pack_a_n, want[r].pan);
    EXPECT_EQ(row.pack_a_t, want[r].pat);
    EXPECT_EQ(row.pack_a_c, want[r].pat);
    EXPECT_EQ(row.pack_b_n, want[r].pbn);
    EXPECT_EQ(row.pack_b_t, want[r].pbt);
    EXPECT_EQ(row.pack_b_c, want[r].pbt);
    EXPECT_EQ(row.kernel, want[r].kernel);
    EXPECT_EQ(sl3_kobj_row_index_mc[r], r);
  }
  EXPECT_EQ(sl3_kobj_rows_mc[0].pack_a_mixed, &sl3_ko_op10_mc);
  EXPECT_EQ(sl3_kobj_rows_mc[1].pack_b_mixed, &sl3_ko_op11_sse41_mc);
  // The fill: row 1 on a processor with SSE4.1, row 0 without it; blocks
  // and work fields stay cleared.
  struct fill_case { qvn_test::cpu_maker make; const char* expect; };
  const fill_case fills[] = {
      {qvn_test::orvex<qvn_test::orvex_level::ssse3_sse41>, "1 1 4 0 0 1"},
      {qvn_test::orvex<qvn_test::orvex_level::ssse3>, "0 0 2 0 0 0"},
  };
  for (const fill_case& fc : fills) {
    auto res = qvn_test::run_on_cpu(fc.make, [] {
      skobj o;
      std::memset(&o, 0x5A, sizeof o);
      l3_kobj_clear(&o);
      sl3_kobj_init_mc(&o);
      std::printf("%d %d %lld %lld %lld %d", o.row_index, cpu_sse41_path_allowed() != 0,
                  static_cast<long long>(o.min_n), static_cast<long long>(o.mb),
                  static_cast<long long>(o.a_bytes), o.kernel == sl3_ko_kernel_sse41_mc);
    });
    EXPECT_EQ(res.out, fc.expect);
  }
}

TEST(SgemmBlockedMc, BothRowsBothStrategiesBitForBit) {
  QVN_REQUIRE_TARGET(target::mc);
  std::mt19937 g(42);
  struct shape { int64_t m, n, k; };
  const shape shapes[] = {{37, 29, 41}, {8, 4, 4}, {25, 13, 17}, {49, 7, 33}, {17, 26, 9}};
  const float scalars[][2] = {{1.5f, 0.0f}, {-0.5f, 1.0f}, {2.0f, -1.25f}};
  for (int row = 0; row < 2; ++row)
    for (int32_t strategy : {2, 4})
      for (int pair = 0; pair < 4; ++pair)
        for (const shape& s : shapes)
          for (const auto& sc : scalars) {
            gemm x = random_gemm(pair < 2, pair % 2 == 0, s.m, s.n, s.k, sc[0], sc[1], g);
            // Small blocks, so that several M, N and K blocks and their
            // edges take part.
            const int64_t mb = 24, nb = 12, kb = 16;
            skobj o = object_of_row(row);
            l3_kobj_set_blocks(mb, nb, kb, &o);
            const std::vector<float> want = blocked_reference(x, strategy, mb, nb, kb);
            const char ta = x.an ? 'N' : 'T', tb = x.bn ? 'N' : 'C';
            sgemm_blocked_mc(&ta, &tb, &x.m, &x.n, &x.k, &x.alpha, x.a.data(), &x.lda, x.b.data(),
                             &x.ldb, &x.beta, x.c.data(), &x.ldc, strategy, &o);
            for (size_t e = 0; e < want.size(); ++e)
              if (bits(x.c[e]) != bits(want[e])) {
                ADD_FAILURE() << "row " << row << " strategy " << strategy << " " << ta << tb
                              << " " << s.m << "x" << s.n << "x" << s.k << " beta " << sc[1]
                              << ": element " << e << " is " << x.c[e] << ", expected " << want[e];
                break;
              }
          }
}

// Strategy 8: A packed by the caller with the object's own packer (alpha
// folded in), one K block, B packed per N block.
TEST(SgemmBlockedMc, CallerPackedA) {
  QVN_REQUIRE_TARGET(target::mc);
  std::mt19937 g(8);
  for (int row = 0; row < 2; ++row)
    for (float beta : {0.0f, 1.0f, 3.0f}) {
      gemm x = random_gemm(true, row == 0, 21, 18, 13, -1.5f, beta, g);
      skobj o = object_of_row(row);
      l3_kobj_set_blocks(24, 8, 16, &o);
      const int64_t stride = 8 * 16;
      alignas(16) static float packed[3 * 8 * 16];
      o.pack_a_n(&x.m, &x.k, x.a.data(), &x.lda, packed, &stride, &x.alpha);
      const std::vector<float> want = blocked_reference(x, 2, 24, 8, 16);
      const std::vector<float> c_before = x.c;
      const char tb = x.bn ? 'N' : 'T';
      const int32_t rc = sgemm_blocked_mc("N", &tb, &x.m, &x.n, &x.k, &x.alpha, packed, &stride,
                                          x.b.data(), &x.ldb, &x.beta, x.c.data(), &x.ldc, 8, &o);
      EXPECT_EQ(rc, 0);
      for (size_t e = 0; e < want.size(); ++e)
        if (bits(x.c[e]) != bits(want[e])) {
          ADD_FAILURE() << "row " << row << " beta " << beta << ": element " << e << " is "
                        << x.c[e] << ", expected " << want[e];
          break;
        }
      // Without a work buffer the same product (B packed one sliver at a time).
      gemm y = x;
      y.c = c_before;
      auto res = qvn_test::run_in_child([&] {
        mem_test_fail_after(0);
        skobj p = object_of_row(row);
        l3_kobj_set_blocks(24, 8, 16, &p);
        sgemm_blocked_mc("N", &tb, &y.m, &y.n, &y.k, &y.alpha, packed, &stride, y.b.data(),
                         &y.ldb, &y.beta, y.c.data(), &y.ldc, 8, &p);
        std::printf("%s", std::memcmp(y.c.data(), want.data(), 4 * want.size()) == 0 ? "same" : "differs");
      });
      EXPECT_EQ(res.out, "same") << "row " << row << " beta " << beta << ", no buffer";
    }
}

TEST(SgemmMc, EveryLetterPairAgainstLongDouble) {
  QVN_REQUIRE_TARGET(target::mc);
  std::mt19937 g(1);
  struct shape { int64_t m, n, k; };
  // Small-K road, unpacked kernel (m < 8, n < 4, k < 4), blocked driver in
  // both strategies (the last two pack B: one B block above 4 MiB).
  const shape shapes[] = {{10, 10, 10}, {7, 9, 3},    {3, 100, 100}, {33, 3, 70},
                          {65, 31, 300}, {129, 67, 1}, {9, 5, 2},     {40, 4500, 600}};
  const float scalars[][2] = {{1.0f, 1.0f}, {-2.0f, 0.0f}, {0.75f, -0.5f}};
  for (int pair = 0; pair < 4; ++pair)
    for (const shape& s : shapes)
      for (const auto& sc : scalars) {
        if (s.n > 1000 && (sc[1] != 1.0f || pair != 1)) continue;  // one big case is enough
        gemm x = random_gemm(pair < 2, pair % 2 == 0, s.m, s.n, s.k, sc[0], sc[1], g);
        const std::vector<float> c0 = x.c;
        const char ta = x.an ? 'n' : 'T', tb = x.bn ? 'N' : 'c';
        sgemm_mc(&ta, &tb, &x.m, &x.n, &x.k, &x.alpha, x.a.data(), &x.lda, x.b.data(), &x.ldb,
                 &x.beta, x.c.data(), &x.ldc);
        check_accuracy(x, c0, x.c,
                       std::string(1, ta) + tb + " " + std::to_string(s.m) + "x" +
                           std::to_string(s.n) + "x" + std::to_string(s.k));
      }
}

TEST(SgemmMc, SpecialScalarsAndEmptyShapes) {
  QVN_REQUIRE_TARGET(target::mc);
  std::mt19937 g(2);
  const float nan = NAN;
  for (const auto& s : {std::array<int64_t, 3>{40, 30, 20}, {5, 6, 7}}) {
    // beta 0 (either sign): NaN in C does not survive.
    for (float beta : {0.0f, -0.0f}) {
      gemm x = random_gemm(true, false, s[0], s[1], s[2], 1.0f, beta, g);
      for (int64_t j = 0; j < x.n; ++j)
        for (int64_t i = 0; i < x.m; ++i) x.c[i + j * x.ldc] = nan;
      const std::vector<float> c0 = x.c;
      sgemm_mc("N", "T", &x.m, &x.n, &x.k, &x.alpha, x.a.data(), &x.lda, x.b.data(), &x.ldb,
               &x.beta, x.c.data(), &x.ldc);
      check_accuracy(x, c0, x.c, "beta 0 over NaN");
    }
    // alpha 0: C := beta*C exactly, A and B unread (NaN there changes nothing).
    for (float beta : {1.0f, 2.5f, 0.0f}) {
      gemm x = random_gemm(false, true, s[0], s[1], s[2], 0.0f, beta, g);
      for (float& v : x.a) v = nan;
      const std::vector<float> c0 = x.c;
      sgemm_mc("T", "N", &x.m, &x.n, &x.k, &x.alpha, x.a.data(), &x.lda, x.b.data(), &x.ldb,
               &x.beta, x.c.data(), &x.ldc);
      for (int64_t j = 0; j < x.n; ++j)
        for (int64_t i = 0; i < x.ldc; ++i) {
          const float w = i < x.m ? (beta == 0.0f ? 0.0f : beta * c0[i + j * x.ldc]) : c0[i + j * x.ldc];
          ASSERT_EQ(bits(x.c[i + j * x.ldc]), bits(w)) << "alpha 0 beta " << beta;
        }
    }
    // NaN beta on the object road: every element NaN.
    {
      gemm x = random_gemm(true, true, s[0], s[1], s[2], 1.0f, nan, g);
      sgemm_mc("N", "N", &x.m, &x.n, &x.k, &x.alpha, x.a.data(), &x.lda, x.b.data(), &x.ldb,
               &x.beta, x.c.data(), &x.ldc);
      for (int64_t j = 0; j < x.n; ++j)
        for (int64_t i = 0; i < x.m; ++i) ASSERT_TRUE(std::isnan(x.c[i + j * x.ldc]));
    }
  }
  // M or N not positive: nothing read or written; K = 0 applies beta only.
  const qvn_test::guard_pages none(16);
  none.lock();
  float* z = const_cast<float*>(none.starting<float>());
  for (auto s : {std::array<int64_t, 3>{0, 5, 5}, {5, 0, 5}, {-1, 5, 5}, {5, -3, 5}}) {
    const int64_t ld = 8;
    const float one = 1.0f, two = 2.0f;
    sgemm_mc("N", "N", &s[0], &s[1], &s[2], &one, z, &ld, z, &ld, &two, z, &ld);
  }
  {
    gemm x = random_gemm(true, true, 60, 50, 0, 1.0f, 3.0f, g);
    const std::vector<float> c0 = x.c;
    sgemm_mc("N", "N", &x.m, &x.n, &x.k, &x.alpha, x.a.data(), &x.lda, x.b.data(), &x.ldb,
             &x.beta, x.c.data(), &x.ldc);
    for (int64_t j = 0; j < x.n; ++j)
      for (int64_t i = 0; i < x.m; ++i)
        ASSERT_EQ(bits(x.c[i + j * x.ldc]), bits(3.0f * c0[i + j * x.ldc]));
  }
}

// No work buffer: the blocked driver computes with the unpacked kernel.
TEST(SgemmMc, WithoutWorkMemory) {
  QVN_REQUIRE_TARGET(target::mc);
  std::mt19937 g(3);
  gemm x = random_gemm(false, false, 70, 45, 90, 1.25f, 0.5f, g);
  const std::vector<float> c0 = x.c;
  std::vector<float> want = x.c;
  sgemm_nopack_mc("T", "T", &x.m, &x.n, &x.k, &x.alpha, x.a.data(), &x.lda, x.b.data(), &x.ldb,
                  &x.beta, want.data(), &x.ldc);
  auto res = qvn_test::run_in_child([&] {
    mem_test_fail_after(0);
    sgemm_mc("T", "T", &x.m, &x.n, &x.k, &x.alpha, x.a.data(), &x.lda, x.b.data(), &x.ldb,
             &x.beta, x.c.data(), &x.ldc);
    // C was scaled by the variant; the unpacked kernel then adds with beta 1.
    std::vector<float> ref = c0;
    const float half = 0.5f, one = 1.0f;
    sgemm_beta_mc(&x.m, &x.n, &half, ref.data(), &x.ldc);
    sgemm_nopack_mc("T", "T", &x.m, &x.n, &x.k, &x.alpha, x.a.data(), &x.lda, x.b.data(), &x.ldb,
                    &one, ref.data(), &x.ldc);
    std::printf("%s", std::memcmp(ref.data(), x.c.data(), 4 * ref.size()) == 0 ? "same" : "differs");
  });
  EXPECT_EQ(res.out, "same");
  check_accuracy(x, c0, want, "unpacked reference");
}

// A, B and C flush against guard pages, through every road.
TEST(SgemmMc, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::mc);
  std::mt19937 g(4);
  for (int pair = 0; pair < 4; ++pair)
    for (auto s : {std::array<int64_t, 3>{37, 21, 43}, {6, 9, 3}, {9, 3, 50}, {13, 6, 5}}) {
      const bool an = pair < 2, bn = pair % 2 == 0;
      const int64_t m = s[0], n = s[1], k = s[2];
      const int64_t lda = an ? m : k, ldb = bn ? k : n, ldc = m;
      const int64_t na = lda * (an ? k : m), nb = ldb * (bn ? n : k), nc = ldc * n;
      qvn_test::guard_pages ga(na * 4), gb(nb * 4), gc(nc * 4);
      float* a = ga.ending<float>(na);
      float* b = gb.ending<float>(nb);
      float* c = gc.ending<float>(nc);
      fill(a, na, g), fill(b, nb, g), fill(c, nc, g);
      gemm x{an, bn, m, n, k, lda, ldb, ldc, 1.5f, -1.0f,
             std::vector<float>(a, a + na), std::vector<float>(b, b + nb), {}};
      const std::vector<float> c0(c, c + nc);
      const char ta = an ? 'N' : 'T', tb = bn ? 'N' : 'T';
      sgemm_mc(&ta, &tb, &m, &n, &k, &x.alpha, a, &lda, b, &ldb, &x.beta, c, &ldc);
      check_accuracy(x, c0, std::vector<float>(c, c + nc),
                     std::string("guarded ") + ta + tb + " " + std::to_string(m));
    }
}

// The mc strategy: pack B (2) only when one B block exceeds 4 MiB.
TEST(SgemmParamsMc, PackBAboveFourMebibytes) {
  QVN_REQUIRE_TARGET(target::mc);
  struct pc { int64_t n, k, nb, kb; int32_t strategy; };
  const pc cases[] = {{1000, 1000, 1000, 256, 4}, {5000, 1000, 5000, 256, 2},
                      {4096, 300, 4096, 256, 4},  {4097, 300, 5000, 256, 2},
                      {100, 100000, 100, 256, 4}};
  for (const pc& c : cases) {
    skobj o = object_of_row(1);
    o.nb = c.nb, o.kb = c.kb;
    const int64_t m = 10;
    const float one = 1.0f;
    float x[1] = {};
    EXPECT_EQ(sgemm_params_mc("N", "N", &m, &c.n, &c.k, &one, x, &m, x, &m, &one, x, &m, &o),
              c.strategy)
        << c.n << " " << c.k;
  }
}

}  // namespace test_sgemm_mc
