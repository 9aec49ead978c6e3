// The single-complex kobj layer: beta scaling of the three targets bitwise
// against the scalar reference, the small-K selector and the road of one
// call through recording stand-ins (expected calls as a table), and the
// blocked driver over a stand-in kernel object on integer-valued data (every
// sum exact): the zero fill of alpha = beta = 0, strategy 8 over more than
// one K block, with and without a work buffer.
#define QVN_CPU_TARGET ckobjtest
#include "blas3/c/kobj/cgemm_kobj_layer.h"
#include "blas3/framework/ko_block_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/mem.h"
#include "support/targets.h"

namespace test_cgemm_kobj_layer {

namespace {

using namespace qvn;
using namespace qvn::ckobjtest;
using qvn_test::target;

// ---- beta scaling ----------------------------------------------------------------------------
// The reference: 0+0i for a zero beta (C unread), else (br*xr - bi*xi,
// br*xi + bi*xr), each product and the sum rounded on its own.
void beta_ref(int64_t m, int64_t n, const float* beta, float* c, int64_t ldc) {
  const bool zero = beta[0] == 0.0f && beta[1] == 0.0f;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      float* p = c + 2 * (i + j * ldc);
      float xr, xi;
      std::memcpy(&xr, p, 4), std::memcpy(&xi, p + 1, 4);
      float v[2] = {0.0f, 0.0f};
      if (!zero) {
        const float p1 = beta[0] * xr, p2 = beta[1] * xi, p3 = beta[0] * xi, p4 = beta[1] * xr;
        v[0] = p1 - p2, v[1] = p3 + p4;
      }
      std::memcpy(p, v, 8);
    }
}

struct beta_member {
  target t;
  const char* name;
  gemm_beta_sig<float>* fn;
};
const beta_member kBetas[] = {
    {target::avx, "cgemm_beta_avx", avx::cgemm_beta_avx},
    {target::mc3, "cgemm_beta_mc3", mc3::cgemm_beta_mc3},
    {target::mc, "cgemm_beta_mc", mc::cgemm_beta_mc},
};

TEST(CgemmBeta, EveryMemberEqualsTheReferenceBitwise) {
  const float inf = INFINITY, nan = NAN;
  const float betas[][2] = {{0.75f, -1.3f}, {-0.0f, 0.0f}, {0.0f, nan}, {1.0f, 0.0f},
                            {1.0f, nan},    {3.0f, 0.0f}, {0.0f, -0.0f}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  for (const beta_member& b : kBetas) {
    if (!qvn_test::can_run_case(b.t, "beta scaling", b.name)) continue;
    for (int64_t m : {1, 2, 3, 5, 8, 9, 17})
      for (int64_t n : {1, 4, 7})
        for (int off : {0, 1, 2})  // floats past a 16-byte boundary: 0, 4 and 8 bytes
          for (const auto& beta : betas) {
            const int64_t ldc = m + (off == 1 ? 3 : 2);
            std::vector<float> buf(2 * ldc * n + 8);
            for (float& x : buf) x = u(rng);
            buf[off + 2] = inf, buf[off + 5] = nan;  // an inf and a NaN inside C
            std::vector<float> want = buf;
            float* c = buf.data() + off;
            beta_ref(m, n, beta, want.data() + off, ldc);
            b.fn(&m, &n, beta, c, &ldc);
            ASSERT_EQ(std::memcmp(buf.data(), want.data(), buf.size() * 4), 0)
                << b.name << " m " << m << " n " << n << " off " << off << " beta " << beta[0]
                << "," << beta[1];
          }
  }
}

TEST(CgemmBeta, EmptyBlocksTouchNothing) {
  for (const beta_member& b : kBetas) {
    if (!qvn_test::can_run_case(b.t, "beta scaling", b.name)) continue;
    float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float beta[2] = {0.0f, 0.0f};
    const int64_t one = 1, zero = 0, neg = -3, ld = 2;
    b.fn(&zero, &one, beta, c, &ld);
    b.fn(&one, &neg, beta, c, &ld);
    EXPECT_EQ(c[0], 1.0f) << b.name;
  }
}

// ---- the recording world of the road -----------------------------------------------------------
std::vector<std::string> g_log;
float* g_c = nullptr;

std::string cx(const float* p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g%+gi", double(p[0]), double(p[1]));
  return buf;
}

template <int K>
void small_k_fx(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)n, (void)alpha, (void)a, (void)lda, (void)b;
  (void)ldb, (void)ldc;
  g_log.push_back("small_k" + std::to_string(K) + " k=" + std::to_string(*k) + " beta=" + cx(beta) +
                  (c == g_c ? "" : " c?"));
}
constexpr cgemm_small_k_table kSmallK = {small_k_fx<1>, small_k_fx<2>, small_k_fx<3>,
                                         small_k_fx<4>, small_k_fx<5>, small_k_fx<6>,
                                         small_k_fx<7>, small_k_fx<8>, small_k_fx<9>,
                                         small_k_fx<10>};
// A family with depth 4 not built.
constexpr cgemm_small_k_table kSmallKGap = {small_k_fx<1>, small_k_fx<2>, small_k_fx<3>,
                                            nullptr,       small_k_fx<5>, small_k_fx<6>,
                                            small_k_fx<7>, small_k_fx<8>, small_k_fx<9>,
                                            small_k_fx<10>};

void beta_fx(QVN_GEMM_BETA_PARAMS(float)) {
  (void)ldc;
  g_log.push_back("beta " + std::to_string(*m) + "x" + std::to_string(*n) + " " + cx(beta) +
                  (c == g_c ? "" : " c?"));
}
int32_t clear_fx(ckobj* obj) {
  std::memset(static_cast<void*>(obj), 0xA5, sizeof *obj);  // clear must not rely on the caller
  g_log.push_back("clear");
  return l3_kobj_clear(obj);
}
void blocking_fx(const int64_t* m, const int64_t* n, const int64_t* k, ckobj* obj) {
  g_log.push_back("blocking " + std::to_string(*m) + "," + std::to_string(*n) + "," +
                  std::to_string(*k));
  obj->mb = obj->nb = obj->kb = 64;
}
// The mc register units (4, 2, 2); the avx ones (4, 4, 4).
template <int64_t Mr, int64_t Nr, int64_t Kr>
void init_fx(ckobj* obj) {
  g_log.push_back("init");
  obj->mr = Mr, obj->nr = Nr, obj->kr = Kr;
  obj->blocking = blocking_fx;
}
void nopack_fx(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda, (void)b;
  (void)ldb, (void)c, (void)ldc;
  g_log.push_back("nopack beta=" + cx(beta));
}
int32_t blocked_fx(QVN_GEMM_BLOCKED_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda, (void)b;
  (void)ldb, (void)c, (void)ldc;
  g_log.push_back("blocked s=" + std::to_string(strategy) + " beta=" + cx(beta) +
                  " mb=" + std::to_string(obj->mb));
  return 0;
}

using road_mc = cgemm_road_policy<kSmallK, beta_fx, clear_fx, init_fx<4, 2, 2>, nopack_fx,
                                  blocked_fx, false>;
using road_avx = cgemm_road_policy<kSmallK, beta_fx, clear_fx, init_fx<4, 4, 4>, nopack_fx,
                                   blocked_fx, true>;
using road_gap = cgemm_road_policy<kSmallKGap, beta_fx, clear_fx, init_fx<4, 2, 2>, nopack_fx,
                                   blocked_fx, false>;

struct road_case {
  const char* what;
  gemm_sig<float>* road;
  int64_t m, n, k;
  float alpha[2], beta[2];
  std::vector<std::string> calls;
};

TEST(CgemmRoad, CallsReadAsATable) {
  const float nan = NAN;
  const road_case cases[] = {
      {"empty M", cgemm_kobj_road<road_mc>, 0, 5, 5, {1, 0}, {0, 0}, {}},
      {"empty N", cgemm_kobj_road<road_avx>, 5, -1, 5, {nan, 0}, {nan, 0}, {}},
      {"small K, alpha 0", cgemm_kobj_road<road_mc>, 5, 5, 7, {0, 0}, {1, 0}, {"small_k7 k=7 beta=1+0i"}},
      {"small K corners", cgemm_kobj_road<road_avx>, 3, 10, 10, {1, 0}, {1, -0.0f}, {"small_k10 k=10 beta=1-0i"}},
      {"M below 3: unpacked", cgemm_kobj_road<road_mc>, 2, 10, 5, {1, 0}, {1, 0},
       {"clear", "init", "nopack beta=1+0i"}},
      {"N below 3, K 11", cgemm_kobj_road<road_mc>, 8, 2, 11, {1, 0}, {1, 0},
       {"clear", "init", "blocking 8,2,11", "blocked s=2 beta=1+0i mb=64"}},
      {"beta 1+NaN i scales", cgemm_kobj_road<road_avx>, 5, 5, 5, {1, 0}, {1, nan},
       {"clear", "init", "beta 5x5 1+nani", "blocking 5,5,5", "blocked s=2 beta=1+0i mb=64"}},
      {"alpha 0 beta 0, mc", cgemm_kobj_road<road_mc>, 4, 4, 4, {0, 0}, {0, 0},
       {"clear", "init", "beta 4x4 0+0i"}},
      {"alpha 0 beta 0, avx", cgemm_kobj_road<road_avx>, 4, 4, 4, {0, -0.0f}, {0, 0},
       {"clear", "init", "beta 4x4 0+0i"}},
      {"alpha 0 beta 2-1i", cgemm_kobj_road<road_avx>, 4, 4, 4, {0, 0}, {2, -1},
       {"clear", "init", "beta 4x4 2-1i"}},
      {"beta -0: mc zero-fills", cgemm_kobj_road<road_mc>, 12, 12, 12, {1, 0}, {-0.0f, 0},
       {"clear", "init", "beta 12x12 -0+0i", "blocking 12,12,12", "blocked s=2 beta=1+0i mb=64"}},
      {"beta -0: avx keeps it", cgemm_kobj_road<road_avx>, 12, 12, 12, {1, 0}, {-0.0f, 0},
       {"clear", "init", "blocking 12,12,12", "blocked s=2 beta=0+0i mb=64"}},
      {"K 0 beta 3", cgemm_kobj_road<road_mc>, 5, 5, 0, {1, 0}, {3, 0},
       {"clear", "init", "beta 5x5 3+0i", "nopack beta=1+0i"}},
      {"avx K below 4, beta 0", cgemm_kobj_road<road_avx>, 12, 12, 3, {1, 0}, {0, 0},
       {"clear", "init", "nopack beta=0+0i"}},
      {"avx 4x4x4 beta 0", cgemm_kobj_road<road_avx>, 4, 4, 4, {1, 0}, {0, 0},
       {"clear", "init", "blocking 4,4,4", "blocked s=2 beta=0+0i mb=64"}},
      {"unbuilt depth takes the object road", cgemm_kobj_road<road_gap>, 5, 5, 4, {1, 0}, {1, 0},
       {"clear", "init", "blocking 5,5,4", "blocked s=2 beta=1+0i mb=64"}},
      {"built depth of the same table", cgemm_kobj_road<road_gap>, 5, 5, 5, {1, 0}, {1, 0},
       {"small_k5 k=5 beta=1+0i"}},
  };
  float c[2] = {0, 0};
  for (const road_case& rc : cases) {
    g_log.clear();
    g_c = c;
    const int64_t ld = 16;
    rc.road("N", "N", &rc.m, &rc.n, &rc.k, rc.alpha, nullptr, &ld, nullptr, &ld, rc.beta, c, &ld);
    EXPECT_EQ(g_log, rc.calls) << rc.what;
  }
  g_c = nullptr;  // c ends with this test
}

TEST(CgemmSmallKSelect, EachDepthReachesItsKernelAndNoOther) {
  float c[2] = {0, 0};
  g_c = c;
  const int64_t m = 5, n = 5, ld = 8;
  const float one[2] = {1, 0};
  for (int64_t k = -1; k <= 12; ++k) {
    g_log.clear();
    cgemm_small_k_select<road_gap>("N", "T", &m, &n, &k, one, nullptr, &ld, nullptr, &ld, one, c,
                                   &ld);
    std::vector<std::string> want;
    if (k >= 1 && k <= 10 && k != 4)
      want.push_back("small_k" + std::to_string(k) + " k=" + std::to_string(k) + " beta=1+0i");
    EXPECT_EQ(g_log, want) << "k " << k;
  }
  g_c = nullptr;
}

// ---- the blocked driver over a stand-in object -------------------------------------------------
// Register units 2 x 2, K unit 2; packed A and B in slivers of the unit,
// one K step after another (the mc layout), depth padded with zeros.
constexpr int64_t kMr = 2, kNr = 2, kKu = 2;
struct blocks { int64_t mb, nb, kb; };
blocks g_blocks{4, 4, 2};
std::vector<std::string> g_calls;

void blocking_sb(const int64_t*, const int64_t*, const int64_t*, ckobj* o) {
  g_calls.push_back("blocking");
  if (o->mb == 0) o->mb = g_blocks.mb;
  if (o->nb == 0) o->nb = g_blocks.nb;
  if (o->kb == 0) o->kb = g_blocks.kb;
}
int32_t work_size_sb(int32_t request, int32_t sizing, const int64_t* m, const int64_t* n,
                     const int64_t* k, ckobj* o) {
  g_calls.push_back("work_size " + std::to_string(request) + "," + std::to_string(sizing));
  return ko_block_clip<c_elem, 4096>(request, sizing, m, n, k, o);
}
int32_t work_alloc_sb(int32_t request, void** raw, ckobj* o) {
  g_calls.push_back("work_alloc " + std::to_string(request));
  return l3::work_place(request, raw, o, false);
}
// Pack: A (rows, depth) or B (depth, cols) from op(X), alpha*x for A, conj for C.
template <bool IsA, char Op>
void pack_sb(const int64_t* p1, const int64_t* p2, const float* src, const int64_t* ld, float* dst,
             const int64_t* stride, const float* alpha) {
  const int64_t ext = IsA ? *p1 : *p2, k = IsA ? *p2 : *p1, unit = IsA ? kMr : kNr;
  const int64_t kp = l3::round_up(k, kKu);
  g_calls.push_back(std::string(IsA ? "pack_a " : "pack_b ") + Op + " " + std::to_string(ext) +
                    "x" + std::to_string(k));
  for (int64_t s = 0; s * unit < ext; ++s)
    for (int64_t q = 0; q < kp; ++q)
      for (int64_t r = 0; r < unit; ++r) {
        const int64_t e = s * unit + r;
        float v[2] = {0, 0};
        if (e < ext && q < k) {
          // A: element (e, q) of op(A); B: element (q, e) of op(B).
          const int64_t row = IsA ? e : q, col = IsA ? q : e;
          const float* x = src + 2 * (Op == 'N' ? row + col * *ld : col + row * *ld);
          float xr = x[0], xi = Op == 'C' ? -x[1] : x[1];
          if (IsA) {
            v[0] = alpha[0] * xr - alpha[1] * xi, v[1] = alpha[0] * xi + alpha[1] * xr;
          } else {
            v[0] = xr, v[1] = xi;
          }
        }
        float* d = dst + 2 * (s * *stride + q * unit + r);
        d[0] = v[0], d[1] = v[1];
      }
}
// C := A*B + beta*C from the slivers (beta 0 or 1 only).
void kernel_sb(QVN_GEMM_PARAMS(float), float* third, int32_t mode) {
  (void)transa, (void)transb, (void)alpha;
  EXPECT_EQ(mode, 2);
  EXPECT_NE(third, nullptr);
  const bool zero = beta[0] == 0 && beta[1] == 0;
  EXPECT_TRUE(zero || (beta[0] == 1 && beta[1] == 0));
  EXPECT_EQ(*k % kKu, 0);
  g_calls.push_back("kernel " + std::to_string(*m) + "x" + std::to_string(*n) + "x" +
                    std::to_string(*k) + " beta=" + cx(beta));
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      double sr = 0, si = 0;
      for (int64_t q = 0; q < *k; ++q) {
        const float* x = a + 2 * ((i / kMr) * *lda + q * kMr + i % kMr);
        const float* y = b + 2 * ((j / kNr) * *ldb + q * kNr + j % kNr);
        sr += double(x[0]) * y[0] - double(x[1]) * y[1];
        si += double(x[0]) * y[1] + double(x[1]) * y[0];
      }
      float* z = c + 2 * (i + j * *ldc);
      z[0] = float(zero ? sr : z[0] + sr), z[1] = float(zero ? si : z[1] + si);
    }
}
void beta_sb(QVN_GEMM_BETA_PARAMS(float)) {
  g_calls.push_back("beta " + cx(beta));
  beta_ref(*m, *n, beta, c, *ldc);
}
void nopack_sb(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda, (void)b;
  (void)ldb, (void)c, (void)ldc;
  g_calls.push_back("nopack beta=" + cx(beta));
}

int32_t blocked_sb(QVN_GEMM_BLOCKED_PARAMS(float)) {
  return cgemm_blocked<beta_sb, nopack_sb>(QVN_GEMM_BLOCKED_FWD);
}

void fill_object(ckobj* o) {
  l3_kobj_clear(o);
  static const ckobj_row row = {kMr, kNr, kKu, 2, 2, 2, 2, cl3_kind_code,
                                blocking_sb, work_size_sb, work_alloc_sb,
                                pack_sb<true, 'N'>, pack_sb<true, 'T'>, pack_sb<true, 'C'>,
                                pack_sb<false, 'N'>, pack_sb<false, 'T'>, pack_sb<false, 'C'>,
                                kernel_sb, nullptr, nullptr};
  cl3_kobj_fill_from(o, &row, 0);
}

// Integer-valued operands: every product and sum below 2^24 is exact.
struct problem {
  int64_t M, N, K, lda, ldb, ldc;
  std::vector<float> a, b, c;
  problem(int64_t m, int64_t n, int64_t k, uint32_t seed) : M(m), N(n), K(k), lda(m + 1), ldb(k + 2), ldc(m + 3) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> u(-3, 3);
    a.resize(2 * lda * k), b.resize(2 * ldb * n), c.resize(2 * ldc * n);
    for (float& x : a) x = float(u(rng));
    for (float& x : b) x = float(u(rng));
    for (float& x : c) x = float(u(rng));
  }
  // C := alpha*A*B + beta*C, A and B as stored, in double (exact here).
  std::vector<float> want(const float* alpha, const float* beta) const {
    std::vector<float> w = c;
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) {
        double sr = 0, si = 0;
        for (int64_t q = 0; q < K; ++q) {
          const float* x = &a[2 * (i + q * lda)];
          const float* y = &b[2 * (q + j * ldb)];
          sr += double(x[0]) * y[0] - double(x[1]) * y[1];
          si += double(x[0]) * y[1] + double(x[1]) * y[0];
        }
        const double tr = alpha[0] * sr - alpha[1] * si, ti = alpha[0] * si + alpha[1] * sr;
        float* z = &w[2 * (i + j * ldc)];
        const bool zero = beta[0] == 0 && beta[1] == 0;
        const double cr = zero ? 0 : beta[0] * double(z[0]) - beta[1] * double(z[1]);
        const double ci = zero ? 0 : beta[0] * double(z[1]) + beta[1] * double(z[0]);
        z[0] = float(cr + tr), z[1] = float(ci + ti);
      }
    return w;
  }
};

TEST(CgemmBlocked, CallsOfOneSmallProductReadAsATable) {
  problem p(3, 3, 3, 1);
  const float alpha[2] = {1, 1}, beta[2] = {0, 0};
  ckobj o;
  fill_object(&o);
  g_calls.clear();
  blocked_sb("N", "n", &p.M, &p.N, &p.K, alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, beta,
             p.c.data(), &p.ldc, 0, &o);
  const std::vector<std::string> want = {
      "blocking", "work_size 100,107", "work_alloc 100",
      "pack_b N 3x2", "pack_a N 3x2", "kernel 3x3x2 beta=0+0i",
      "pack_b N 3x1", "pack_a N 3x1", "kernel 3x3x2 beta=1+0i"};
  EXPECT_EQ(g_calls, want);
  EXPECT_EQ(p.c, p.want(alpha, beta));
}

TEST(CgemmBlocked, AlphaAndBetaZeroClearC) {
  problem p(5, 4, 6, 2);
  for (float& x : p.c) x = NAN;
  const float zero[2] = {0, -0.0f};
  ckobj o;
  fill_object(&o);
  g_calls.clear();
  blocked_sb("T", "C", &p.M, &p.N, &p.K, zero, p.a.data(), &p.lda, p.b.data(), &p.ldb, zero,
             p.c.data(), &p.ldc, 2, &o);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"blocking", "beta 0+0i"}));
  for (int64_t j = 0; j < p.N; ++j)
    for (int64_t i = 0; i < 2 * p.M; ++i) ASSERT_EQ(p.c[2 * j * p.ldc + i], 0.0f);
}

// Strategy 8: the caller packs the whole M x K of alpha*A; K spans several
// K blocks and every one of them must reach C, with or without a buffer.
TEST(CgemmBlocked, GivenAPanelRunsEveryKBlock) {
  for (bool no_buffer : {false, true})
    for (int64_t K : {1, 2, 5, 7}) {
      problem p(5, 4, K, 10 + uint32_t(K));
      const float alpha[2] = {2, -1}, one[2] = {1, 0}, half[2] = {0.5f, 0};
      ckobj o;
      fill_object(&o);
      const int64_t kp = l3::round_up(K, kKu), stride = kMr * kp;
      std::vector<float> panel(2 * stride * 3 + 64);
      pack_sb<true, 'N'>(&p.M, &p.K, p.a.data(), &p.lda, panel.data(), &stride, alpha);
      for (const float* bt : {one, half}) {
        problem q = p;
        g_calls.clear();
        if (no_buffer) mem_test_fail_after(0);
        const int32_t rc = blocked_sb("N", "N", &q.M, &q.N, &q.K, one, panel.data(), &stride,
                                      q.b.data(), &q.ldb, bt, q.c.data(), &q.ldc, 8, &o);
        if (no_buffer) mem_test_fail_after(-1);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(q.c, p.want(alpha, bt)) << "K " << K << " no buffer " << no_buffer;
        // Without a buffer B goes sliver by sliver (2 columns), else in one 4-column panel.
        bool sliver_calls = false;
        for (const std::string& call : g_calls) sliver_calls |= call.rfind("kernel 5x2x", 0) == 0;
        EXPECT_EQ(sliver_calls, no_buffer) << "K " << K;
        o.mb = o.nb = o.kb = 0;
      }
    }
}

}  // namespace

#undef QVN_CPU_TARGET

}  // namespace test_cgemm_kobj_layer
