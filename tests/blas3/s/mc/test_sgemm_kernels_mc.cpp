// The kernels of the two mc kernel-object rows: the twelve 8-row members,
// the two leftover-row kernels and the two kernel entries, bit for bit
// against scalar programs of their sums (every element from +0 over
// increasing K, then added to C once or stored; the single-row split-eight
// order of the leftover kernels), on data whose sums round differently in
// other orders; each operand flush against a guard page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas3/s/mc/sl3_kobj_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_kernels_mc {

using namespace qvn;
using namespace qvn::mc;
using qvn_test::target;

namespace {

const int kSwap[8] = {0, 2, 1, 3, 4, 6, 5, 7};

uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  return u;
}
int64_t pad4(int64_t k) { return (k + 3) / 4 * 4; }

void fill(float* p, size_t n, std::mt19937& g) {
  std::uniform_real_distribution<float> u(1.0f, 2.0f);
  std::uniform_int_distribution<int> e(-12, 12), s(0, 1);
  for (size_t i = 0; i < n; ++i) p[i] = std::ldexp(u(g), e(g)) * (s(g) ? -1.0f : 1.0f);
}

// A logical block: Â (m by k, alpha already in it) and op(B) (k by n).
struct block {
  int64_t m, n, k;
  std::vector<float> a, b;  // a[i + p*m], b[p + j*k]
};
block random_block(int64_t m, int64_t n, int64_t k, std::mt19937& g) {
  block x{m, n, k, std::vector<float>(m * k), std::vector<float>(k * n)};
  fill(x.a.data(), x.a.size(), g);
  fill(x.b.data(), x.b.size(), g);
  return x;
}

// Sum over p < k of a(i, p)*b(p, j) from +0, in increasing p.
float dot(const block& x, int64_t i, int64_t j) {
  float s = 0.0f;
  for (int64_t p = 0; p < x.k; ++p) s = s + x.a[i + p * x.m] * x.b[p + j * x.k];
  return s;
}

// Row r of the block in the 8-row panels (row 1: order 0, 2, 1, 3, ...),
// k padded to `steps` with zeros.
void panel_a(const block& x, bool row1, int64_t steps, int64_t lda, float* dst) {
  const int64_t panels = (x.m + 7) / 8;
  for (int64_t q = 0; q < panels; ++q)
    for (int64_t p = 0; p < steps; ++p)
      for (int r = 0; r < 8; ++r) {
        const int64_t i = 8 * q + r;
        const int pos = row1 ? kSwap[r] : r;
        dst[q * lda + 8 * p + pos] = (i < x.m && p < x.k) ? x.a[i + p * x.m] : 0.0f;
      }
}

// op(B) in 4-column panels ldb apart, `steps` steps; the leftover panel as
// wide as its columns (row 0) or 2 / 4 wide (row 1).
void panel_b(const block& x, bool row1, int64_t steps, int64_t ldb, float* dst) {
  const int64_t q_whole = x.n / 4, d = x.n % 4;
  for (int64_t q = 0; q <= q_whole; ++q) {
    const int64_t w = q < q_whole ? 4 : (row1 ? (d == 3 ? 4 : 2) : d);
    const int64_t cols = q < q_whole ? 4 : d;
    if (cols == 0) break;
    for (int64_t p = 0; p < steps; ++p)
      for (int64_t c = 0; c < w; ++c)
        dst[q * ldb + w * p + c] = (c < cols && p < x.k) ? x.b[p + (4 * q + c) * x.k] : 0.0f;
  }
}

// B as stored for letter N (k by n) or T (n by k), leading dimension ld.
void stored_b(const block& x, bool n_letter, int64_t ld, float* dst) {
  for (int64_t j = 0; j < x.n; ++j)
    for (int64_t p = 0; p < x.k; ++p) dst[n_letter ? p + j * ld : j + p * ld] = x.b[p + j * x.k];
}

struct member {
  const char* name;
  bool row1, packed, beta0, aligned;
  skernel8_fn* fn;
};
const member kMembers[] = {
    {"sgemm_kernel_nopackb_mc", false, false, false, false, sgemm_kernel_nopackb_mc},
    {"sgemm_kernel_beta0_nopackb_mc", false, false, true, false, sgemm_kernel_beta0_nopackb_mc},
    {"sgemm_kernel_packedb_mc", false, true, false, false, sgemm_kernel_packedb_mc},
    {"sgemm_kernel_beta0_packedb_mc", false, true, true, false, sgemm_kernel_beta0_packedb_mc},
    {"sgemm_kernel_nopackb_sse41_mc", true, false, false, true, sgemm_kernel_nopackb_sse41_mc},
    {"sgemm_kernel_nopackb_sse41_unaligned_mc", true, false, false, false,
     sgemm_kernel_nopackb_sse41_unaligned_mc},
    {"sgemm_kernel_beta0_nopackb_sse41_mc", true, false, true, true,
     sgemm_kernel_beta0_nopackb_sse41_mc},
    {"sgemm_kernel_beta0_nopackb_sse41_unaligned_mc", true, false, true, false,
     sgemm_kernel_beta0_nopackb_sse41_unaligned_mc},
    {"sgemm_kernel_packedb_sse41_mc", true, true, false, true, sgemm_kernel_packedb_sse41_mc},
    {"sgemm_kernel_packedb_sse41_unaligned_mc", true, true, false, false,
     sgemm_kernel_packedb_sse41_unaligned_mc},
    {"sgemm_kernel_beta0_packedb_sse41_mc", true, true, true, true,
     sgemm_kernel_beta0_packedb_sse41_mc},
    {"sgemm_kernel_beta0_packedb_sse41_unaligned_mc", true, true, true, false,
     sgemm_kernel_beta0_packedb_sse41_unaligned_mc},
};

// Memory ending flush against a guard page, 16-byte aligned at its start
// when `count` is a multiple of 4.
struct guarded {
  qvn_test::guard_pages g;
  float* p;
  explicit guarded(int64_t count) : g(static_cast<size_t>(count) * 4 + 64), p(g.ending<float>(count)) {}
};

}  // namespace

TEST(SgemmKernel8Mc, EveryMemberSumsInIncreasingK) {
  QVN_REQUIRE_TARGET(target::mc);
  std::mt19937 g(11);
  const int64_t ms[] = {8, 16, 24};
  const int64_t ns[] = {1, 2, 3, 4, 5, 6, 7, 9, 13};
  for (const member& mb : kMembers)
    for (int64_t m : ms)
      for (int64_t n : ns)
        for (int64_t k : mb.packed ? std::vector<int64_t>{4, 8, 36} : std::vector<int64_t>{1, 2, 3, 5, 13})
          for (const char* tb : mb.packed ? std::vector<const char*>{"N"} : std::vector<const char*>{"N", "t"}) {
            const block x = random_block(m, n, k, g);
            const int64_t steps = mb.packed ? k : pad4(k);
            const int64_t lda = 8 * steps + 4;
            guarded A(lda * ((m + 7) / 8) - 4);  // the last panel ends at the guard
            panel_a(x, mb.row1, steps, lda, A.p);
            const bool bn = *tb == 'N';
            // Packed: whole panels 4*steps apart, then the leftover panel in
            // the row's width; as stored: k by n or n by k.
            const int64_t lo_width = n % 4 == 0 ? 0 : mb.row1 ? (n % 4 == 3 ? 4 : 2) : n % 4;
            const int64_t ldb = mb.packed ? 4 * steps : (bn ? k : n) + 1;
            const int64_t b_count =
                mb.packed ? ldb * (n / 4) + lo_width * steps : ldb * (bn ? n : k);
            guarded B(b_count);
            if (mb.packed) panel_b(x, mb.row1, steps, ldb, B.p);
            else stored_b(x, bn, ldb, B.p);
            // C: aligned members get a 16-byte boundary and ldc a multiple of 4.
            const int64_t ldc = mb.aligned ? m + 4 : m + 3;
            const int64_t c_count = ldc * n + (mb.aligned ? 0 : 1);
            guarded C(c_count + (4 - c_count % 4) % 4);
            float* c = C.p + (4 - c_count % 4) % 4 + (mb.aligned ? 0 : 1);
            fill(c, ldc * n, g);
            if (mb.beta0)
              for (int64_t j = 0; j < n; ++j)
                for (int64_t i = 0; i < m; ++i) c[i + j * ldc] = NAN;
            std::vector<float> want(c, c + ldc * n);
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < m; ++i)
                want[i + j * ldc] = mb.beta0 ? dot(x, i, j) : want[i + j * ldc] + dot(x, i, j);
            const int64_t kk = mb.packed ? steps : k;
            const float one = 1.0f, beta = mb.beta0 ? 0.0f : 1.0f;
            guarded W(32 * pad4(k) * 2);
            mb.fn("N", tb, &m, &n, &kk, &one, A.p, &lda, B.p, &ldb, &beta, c, &ldc, W.g.starting<float>());
            for (int64_t e = 0; e < ldc * n; ++e)
              if (bits(c[e]) != bits(want[e])) {
                ADD_FAILURE() << mb.name << " m " << m << " n " << n << " k " << k << " " << tb
                              << ": element " << e << " is " << c[e] << ", expected " << want[e];
                break;
              }
          }
}

// ---- leftover rows -----------------------------------------------------------------------------

namespace {

// The leftover rows' sums: ascending from +0, except one row's columns
// after the last group of four on the packed and as-stored-N roads: eight
// partial sums by k mod 8, added left to right, then the last k mod 8
// products from the last down. K here is what the kernel is given (on the
// packed road the padded depth, whose zero steps count in the grouping).
float tail_sum(const block& x, int64_t i, int64_t j, int64_t kk, bool split_eight) {
  auto prod = [&](int64_t p) {
    return p < x.k ? x.a[i + p * x.m] * x.b[p + j * x.k] : 0.0f * 0.0f;
  };
  if (!split_eight) {
    float s = 0.0f;
    for (int64_t p = 0; p < kk; ++p) s = s + prod(p);
    return s;
  }
  const int64_t k8 = kk / 8 * 8;
  float part[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int64_t p = 0; p < k8; ++p) part[p % 8] = part[p % 8] + prod(p);
  float total = 0.0f;
  if (k8 > 0) {
    total = part[0];
    for (int l = 1; l < 8; ++l) total = total + part[l];
  }
  for (int64_t p = kk - 1; p >= k8; --p) total = total + prod(p);
  return total;
}

}  // namespace

TEST(SgemmTailMc, BothRowsEveryRoadAndRowCount) {
  QVN_REQUIRE_TARGET(target::mc);
  std::mt19937 g(5);
  struct tail { const char* name; bool row1; stail_fn* fn; };
  const tail tails[] = {{"sgemm_kernel_mc", false, sgemm_kernel_mc},
                        {"sgemm_kernel_sse41_mc", true, sgemm_kernel_sse41_mc}};
  const float betas[] = {1.0f, 0.0f, -0.0f, NAN, 2.5f};
  for (const tail& t : tails)
    for (int road = 0; road < 3; ++road)  // 0 packed, 1 as stored N, 2 as stored T
      for (int64_t m = 1; m <= 7; ++m)
        for (int64_t n : {1, 3, 4, 5, 6, 7, 9})
          for (int64_t k : {1, 7, 10, 17, 0}) {
            const float beta = betas[(m + n + k) % 5];
            const block x = random_block(m, n, k, g);
            const bool packed = road == 0;
            const int64_t kk = packed ? pad4(k) : k;
            const int64_t lda = 8 * pad4(k) + 8;
            std::vector<float> a(lda + 8 * pad4(k) + 8, 999.0f);
            panel_a(x, t.row1, pad4(k), lda, a.data());
            // Positions of absent rows and of row 7 hold junk the kernel must not read.
            for (int64_t p = 0; p < pad4(k); ++p)
              for (int r = 0; r < 8; ++r)
                if (r >= m) a[8 * p + (t.row1 ? kSwap[r] : r)] = 1e30f;
            const bool bn = road != 2;
            const int64_t ldb = packed ? 4 * pad4(k) + 4 : (bn ? k : n) + 2;
            std::vector<float> b(ldb * (n + k + 2) + 64, 0.0f);
            if (packed) panel_b(x, t.row1, pad4(k), ldb, b.data());
            else stored_b(x, bn, ldb, b.data());
            const int64_t ldc = m + 2;
            std::vector<float> c(ldc * n);
            fill(c.data(), c.size(), g);
            std::vector<float> want = c;
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < m; ++i) {
                const bool split = m == 1 && road != 2 && j >= n / 4 * 4;
                const float s = tail_sum(x, i, j, kk, split);
                float& e = want[i + j * ldc];
                e = beta == 0.0f ? s : s + e;
              }
            const float one = 1.0f;
            t.fn("N", bn ? "n" : "T", &m, &n, &kk, &one, a.data(), &lda, b.data(), &ldb, &beta,
                 c.data(), &ldc, packed ? 2 : 3);
            for (size_t e = 0; e < c.size(); ++e)
              if (bits(c[e]) != bits(want[e])) {
                ADD_FAILURE() << t.name << " road " << road << " m " << m << " n " << n << " k "
                              << k << " beta " << beta << ": element " << e << " is " << c[e]
                              << ", expected " << want[e];
                break;
              }
          }
}

TEST(SgemmTailMc, OutsideOneToSevenRowsNothingIsTouched) {
  QVN_REQUIRE_TARGET(target::mc);
  const qvn_test::guard_pages none(16);
  none.lock();
  const float* z = none.starting<float>();
  for (stail_fn* fn : {sgemm_kernel_mc, sgemm_kernel_sse41_mc})
    for (auto s : {std::pair<int64_t, int64_t>{0, 3}, {8, 3}, {-1, 3}, {3, 0}, {3, -2}}) {
      const int64_t k = 4, ld = 4;
      const float one = 1.0f;
      fn("N", "N", &s.first, &s.second, &k, &one, z, &ld, z, &ld, &one,
         const_cast<float*>(z), &ld, 2);
    }
}

// ---- the kernel entries ------------------------------------------------------------------------

TEST(SlKoKernelMc, WholeBlocksToTheMainKernelLeftoverRowsToTheTail) {
  QVN_REQUIRE_TARGET(target::mc);
  std::mt19937 g(3);
  struct entry { const char* name; bool row1; sl3_kernel_sig* fn; };
  const entry entries[] = {{"sl3_ko_kernel_mc", false, sl3_ko_kernel_mc},
                           {"sl3_ko_kernel_sse41_mc", true, sl3_ko_kernel_sse41_mc}};
  for (const entry& en : entries)
    for (int mode : {2, 3})
      for (int64_t m : {1, 7, 8, 13, 17, 24})
        for (float beta : {1.0f, -0.0f, NAN})
          for (int c_off : {0, 1}) {
            const int64_t n = 6, k = 10;
            const block x = random_block(m, n, k, g);
            const bool packed = mode == 2;
            const int64_t steps = pad4(k), kk = packed ? steps : k;
            const int64_t lda = 8 * steps;
            alignas(16) static float a[8 * 12 * 4 * 8 + 64];
            panel_a(x, en.row1, steps, lda, a);
            std::vector<float> b(4 * steps * 2 + 64);
            int64_t ldb = 4 * steps;
            if (packed) panel_b(x, en.row1, steps, ldb, b.data());
            else ldb = k, stored_b(x, true, ldb, b.data());
            alignas(16) static float cbuf[40 * 6 + 8];
            const int64_t ldc = 28 + c_off;
            float* c = cbuf + c_off;
            std::mt19937 gc(static_cast<uint32_t>(m));
            fill(c, ldc * n, gc);
            if (beta == 0.0f)
              for (int64_t j = 0; j < n; ++j)
                for (int64_t i = 0; i < m; ++i) c[i + j * ldc] = NAN;
            std::vector<float> want(c, c + ldc * n);
            const int64_t m8 = m / 8 * 8;
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < m; ++i) {
                // The tail's single-row split order for its columns past the groups of four.
                const bool split = i >= m8 && m - m8 == 1 && j >= 4;
                const float s = i < m8 ? dot(x, i, j) : tail_sum(x, i, j, kk, split);
                float& e = want[i + j * ldc];
                e = beta == 0.0f ? s : (i < m8 ? e + s : s + e);
              }
            alignas(16) static float work[64 * 12 + 4096];
            const float one = 1.0f;
            en.fn("N", "N", &m, &n, &kk, &one, a, &lda, b.data(), &ldb, &beta, c, &ldc, work, mode);
            for (int64_t e = 0; e < ldc * n; ++e)
              if (bits(c[e]) != bits(want[e])) {
                ADD_FAILURE() << en.name << " mode " << mode << " m " << m << " beta " << beta
                              << " offset " << c_off << ": element " << e << " is " << c[e]
                              << ", expected " << want[e];
                break;
              }
          }
}

}  // namespace test_sgemm_kernels_mc
