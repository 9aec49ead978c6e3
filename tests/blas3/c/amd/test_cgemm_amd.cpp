// The AMD family-10h CGEMM path: its kernel, packs and driver against scalar
// reference programs bit for bit; the work-area layout; the order beta step,
// alpha-zero return, small products and refused buffer to the unpacked
// routine with beta one; no access past the C block or the packed panels.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas3/c/amd/cgemm_amd.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cgemm_amd {

namespace {

using qvn_test::target;
namespace f10 = qvn::fam10h;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> spread(size_t count, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(1, 2);
  std::uniform_int_distribution<int> e(-4, 4);
  std::vector<float> v(count);
  for (float& d : v) d = std::ldexp(u(g), e(g)) * (g() & 1 ? -1.0f : 1.0f);
  return v;
}
uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
::testing::AssertionResult same(const float* got, const float* want, size_t len) {
  for (size_t e = 0; e < len; ++e)
    if (bits(got[e]) != bits(want[e]))
      return ::testing::AssertionFailure() << "float " << e << " is " << got[e] << ", reference "
                                           << want[e];
  return ::testing::AssertionSuccess();
}

// Storage whose start lies on a 4096-byte boundary (packed panels).
struct pagebuf {
  std::vector<float> raw;
  float* p;
  explicit pagebuf(size_t floats) : raw(floats + 1024, 0.0f) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(raw.data());
    p = raw.data() + ((4096 - v % 4096) % 4096) / 4;
  }
};

// ---- reference programs ---------------------------------------------------------------------
// One element of a packed A: alpha times a, or times conj(a); two rounded
// products and one rounded sum or difference per part.
void ref_scale_a(const float* x, const float* a, bool conj, float* out) {
  if (conj) {
    out[0] = x[0] * a[0] + x[1] * a[1];
    out[1] = x[1] * a[0] - x[0] * a[1];
  } else {
    out[0] = x[0] * a[0] - x[1] * a[1];
    out[1] = x[1] * a[0] + x[0] * a[1];
  }
}

// The kernel: per element four sums over the steps in order, from +0, each
// step one rounded product and one rounded add; combined once (re: Σre·re −
// Σim·im, im: Σim·re + Σre·im) and added to C, C first.
void ref_kernel(int64_t m, int64_t n, int64_t k, const float* a, int64_t sa, const float* b,
                int64_t sb, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      float rr = 0, ir = 0, ri = 0, ii = 0;
      for (int64_t s = 0; s < k; ++s) {
        const float* ae = a + 2 * ((i / 4) * sa + 4 * s + i % 4);
        const float* be = b + 2 * (j / 2) * sb + 8 * s + 4 * (j % 2);
        rr = rr + ae[0] * be[0];
        ir = ir + ae[1] * be[0];
        ri = ri + ae[0] * be[2];
        ii = ii + ae[1] * be[2];
      }
      float* ce = c + 2 * (i + j * ldc);
      ce[0] = ce[0] + (rr - ii);
      ce[1] = ce[1] + (ir + ri);
    }
}

// The test's C := beta*C (zeros for beta zero), standing in for the classic
// path's scaling routine; it counts its calls.
int g_scale_calls = 0;
void fixture_scale(const int64_t* m, const int64_t* n, const float* beta, float* c,
                   const int64_t* ldc) {
  ++g_scale_calls;
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      float* e = c + 2 * (i + j * *ldc);
      if (beta[0] == 0 && beta[1] == 0) {
        e[0] = e[1] = 0.0f;
      } else {
        const float re = beta[0] * e[0] - beta[1] * e[1], im = beta[0] * e[1] + beta[1] * e[0];
        e[0] = re;
        e[1] = im;
      }
    }
}
// The unpacked routine's stand-in: records its call and adds 1 to every
// element of the block, so the test sees that it ran on the scaled C.
struct unpacked_call {
  int calls = 0;
  int64_t m = 0, n = 0, k = 0;
  float beta[2] = {0, 0};
};
unpacked_call g_unpacked;
void fixture_unpacked(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)alpha, (void)a, (void)lda, (void)b, (void)ldb;
  ++g_unpacked.calls;
  g_unpacked.m = *m, g_unpacked.n = *n, g_unpacked.k = *k;
  g_unpacked.beta[0] = beta[0], g_unpacked.beta[1] = beta[1];
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) c[2 * (i + j * *ldc)] += 1.0f;
}

// The whole path from its text: beta step, then per column block of 192, K
// block of kb and element the kernel's four sums over alpha*op(A) and
// op(B), added to C in K block order.
void ref_path(const char* ta, const char* tb, int64_t M, int64_t N, int64_t K, const float* alpha,
              const float* a, int64_t lda, const float* b, int64_t ldb, const float* beta, float* c,
              int64_t ldc) {
  if (M <= 0 || N <= 0) return;
  if (!(beta[0] == 1 && beta[1] == 0)) fixture_scale(&M, &N, beta, c, &ldc);
  if (alpha[0] == 0 && alpha[1] == 0) return;
  auto op = [](const char* l) {
    const char u = char(*l & ~0x20);
    return u == 'N' ? 0 : u == 'T' ? 1 : 2;
  };
  const int oa = op(ta), ob = op(tb);
  if (M <= 4 || N <= 2 || K <= 4) {
    const float one[2] = {1, 0};
    fixture_unpacked(ta, tb, &M, &N, &K, alpha, a, &lda, b, &ldb, one, c, &ldc);
    return;
  }
  const int64_t kb = K >= 256 ? 256 : std::max<int64_t>((K + 3) / 4 * 4, 128);
  for (int64_t l = 0; l < K; l += kb) {
    const int64_t kbb = std::min(K - l, kb);
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) {
        float rr = 0, ir = 0, ri = 0, ii = 0;
        for (int64_t s = 0; s < kbb; ++s) {
          const int64_t kk = l + s;
          float ae[2];
          ref_scale_a(alpha, a + 2 * (oa == 0 ? i + kk * lda : kk + i * lda), oa == 2, ae);
          const float* be = b + 2 * (ob == 0 ? kk + j * ldb : j + kk * ldb);
          const float br = be[0], bi = ob == 2 ? -be[1] : be[1];
          rr = rr + ae[0] * br;
          ir = ir + ae[1] * br;
          ri = ri + ae[0] * bi;
          ii = ii + ae[1] * bi;
        }
        float* ce = c + 2 * (i + j * ldc);
        ce[0] = ce[0] + (rr - ii);
        ce[1] = ce[1] + (ir + ri);
      }
  }
}

class CgemmAmd : public ::testing::Test {
 protected:
  void SetUp() override {
    // SSE3 is the path's floor; the mc target has it.
    QVN_REQUIRE_TARGET(target::mc);
    qvn::cgemm_amd_scale_def.store(&fixture_scale);
    qvn::cgemm_amd_scale_cbwr.store(&fixture_scale);
    qvn::cgemm_amd_unpacked_def.store(&fixture_unpacked);
    qvn::cgemm_amd_unpacked_cbwr.store(&fixture_unpacked);
    g_scale_calls = 0;
    g_unpacked = {};
  }
  void TearDown() override {
    qvn::cgemm_amd_scale_def.store(nullptr);
    qvn::cgemm_amd_scale_cbwr.store(nullptr);
    qvn::cgemm_amd_unpacked_def.store(nullptr);
    qvn::cgemm_amd_unpacked_cbwr.store(nullptr);
  }
};

TEST_F(CgemmAmd, BlockingRule) {
  struct row {
    int64_t m, k, mb, kb;
  } rows[] = {{1, 1, 4, 128},     {5, 100, 8, 128},   {128, 128, 128, 128}, {130, 129, 128, 132},
              {400, 255, 128, 256}, {3, 256, 4, 256}, {9, 300, 12, 256},    {64, 4, 64, 128}};
  for (const row& r : rows) {
    int64_t mb, nb, kb, mr, nr, ku;
    f10::cgemm_amd_blocking(&r.m, &r.k, &mb, &nb, &kb, &mr, &nr, &ku);
    EXPECT_EQ(mb, r.mb) << r.m;
    EXPECT_EQ(kb, r.kb) << r.k;
    EXPECT_EQ(nb, 192);
    EXPECT_EQ(mr, 4);
    EXPECT_EQ(nr, 2);
    EXPECT_EQ(ku, 4);
  }
}

TEST_F(CgemmAmd, WorkAreaLayout) {
  for (int64_t mb : {4, 128})
    for (int64_t kb : {128, 256}) {
      const int64_t nb = 192;
      void* s = nullptr;
      float *pa = nullptr, *pb = nullptr;
      qvn::def::cgemm_amd_work_alloc_def(&mb, &nb, &kb, &s, &pa, &pb);
      ASSERT_NE(s, nullptr);
      const uintptr_t S = reinterpret_cast<uintptr_t>(s), A = reinterpret_cast<uintptr_t>(pa),
                      B = reinterpret_cast<uintptr_t>(pb);
      const uintptr_t size = uintptr_t((16 * nb + 8 * mb + 64) * kb + 21760);
      EXPECT_EQ(S % 128, 0u);
      EXPECT_EQ(A, (S + 4095) / 4096 * 4096);
      const uintptr_t a_end = (A + uintptr_t(8 * mb * kb) + 127) / 128 * 128;
      EXPECT_EQ(B, (a_end + uintptr_t(64 * kb + 768) + 4095) / 4096 * 4096);
      EXPECT_LE(B + uintptr_t(16 * nb * kb), S + size);
      // Every byte of both areas is usable.
      std::memset(pa, 0, size_t(8 * mb * kb));
      std::memset(pb, 0, size_t(16 * nb * kb));
      qvn::mem_buffer_free(s);
    }
  qvn::mem_test_fail_after(0);
  const int64_t mb = 8, nb = 192, kb = 128;
  void* s = reinterpret_cast<void*>(1);
  float *pa, *pb;
  qvn::cbwr::cgemm_amd_work_alloc_cbwr(&mb, &nb, &kb, &s, &pa, &pb);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(s, nullptr);
}

// Packs against their formulas: every op, zero rows after the last real row
// of the last group, zero steps up to the depth rounded to 4, a zero partner
// for an odd last column, conjugation by flipped imaginary sign bits.
TEST_F(CgemmAmd, PacksFollowTheirLayout) {
  const float alpha[2] = {1.125f, -0.6875f};
  for (int64_t rows : {1, 4, 6, 130})
    for (int64_t depth : {1, 4, 7}) {
      const int64_t ld = 140, kr = (depth + 3) / 4 * 4, gs = 4 * kr, groups = (rows + 3) / 4;
      const std::vector<float> src = spread(size_t(2 * ld * 140), 5);
      for (int o = 0; o < 3; ++o) {
        std::vector<float> got(size_t(2 * gs * groups), 7.0f), want(got.size(), 0.0f);
        auto fn = o == 0 ? &f10::cgemm_amd_pack_a_n : o == 1 ? &f10::cgemm_amd_pack_a_t : &f10::cgemm_amd_pack_a_c;
        fn(&rows, &depth, src.data(), &ld, got.data(), &gs, alpha);
        for (int64_t r = 0; r < rows; ++r)
          for (int64_t s = 0; s < depth; ++s)
            ref_scale_a(alpha, src.data() + 2 * (o == 0 ? r + s * ld : s + r * ld), o == 2,
                        want.data() + 2 * ((r / 4) * gs + 4 * s + r % 4));
        ASSERT_TRUE(same(got.data(), want.data(), got.size())) << "A op " << o << " rows " << rows << " depth " << depth;
      }
      const int64_t cols = rows, ps = 2 * 2 * kr, pairs = (cols + 1) / 2;
      for (int o = 0; o < 3; ++o) {
        std::vector<float> got(size_t(2 * ps * pairs), 7.0f), want(got.size(), 0.0f);
        auto fn = o == 0 ? &f10::cgemm_amd_pack_b_n : o == 1 ? &f10::cgemm_amd_pack_b_t : &f10::cgemm_amd_pack_b_c;
        fn(&depth, &cols, src.data(), &ld, got.data(), &ps);
        for (int64_t j = 0; j < cols; ++j)
          for (int64_t s = 0; s < depth; ++s) {
            const float* e = src.data() + 2 * (o == 0 ? s + j * ld : j + s * ld);
            float* w = want.data() + 2 * (j / 2) * ps + 8 * s + 4 * (j % 2);
            w[0] = w[1] = e[0];
            w[2] = w[3] = o == 2 ? -e[1] : e[1];
          }
        ASSERT_TRUE(same(got.data(), want.data(), got.size())) << "B op " << o << " cols " << cols << " depth " << depth;
      }
      // The def and cbwr names of the B packs are the same code.
      std::vector<float> x(size_t(2 * ps * pairs)), y(x.size());
      qvn::def::cgemm_amd_pack_b_c_def(&depth, &cols, src.data(), &ld, x.data(), &ps);
      qvn::cbwr::cgemm_amd_pack_b_c_cbwr(&depth, &cols, src.data(), &ld, y.data(), &ps);
      EXPECT_TRUE(same(x.data(), y.data(), x.size()));
    }
}

// The kernel over every remainder of its row groups and column pairs and
// depths that use each piece of an unrolled depth loop; C flush against an
// inaccessible page and the packed panels each ending at one.
TEST_F(CgemmAmd, KernelEqualsItsReference) {
  for (int64_t m : {1, 2, 3, 4, 5, 7, 8, 13, 128})
    for (int64_t n : {1, 2, 3, 5, 192})
      for (int64_t k : {4, 36, 44, 100, 256}) {
        if (m * n * k > 400000 && !(m == 128 && n == 5)) continue;
        const int64_t sa = 4 * k, sb = 4 * k + 8, groups = (m + 3) / 4, pairs = (n + 1) / 2;
        const int64_t ldc = m + (n % 2), c_floats = 2 * (ldc * (n - 1) + m);
        qvn_test::guard_pages ga(size_t(2 * sa * groups) * 4), gb(size_t(2 * sb * pairs) * 4),
            gc(size_t(c_floats) * 4);
        ASSERT_TRUE(ga.map && gb.map && gc.map);
        auto ending = [](qvn_test::guard_pages& g, int64_t floats) {
          return reinterpret_cast<float*>(g.map + g.page + g.span) - floats;
        };
        float* a = ending(ga, 2 * sa * groups);
        float* b = ending(gb, 2 * sb * pairs);
        float* c = ending(gc, c_floats);
        const std::vector<float> av = spread(size_t(2 * sa * groups), uint32_t(m + 3 * k)),
                                 bv = spread(size_t(2 * sb * pairs), uint32_t(n + 7 * k)),
                                 cv = spread(size_t(c_floats), 9);
        std::memcpy(a, av.data(), av.size() * 4);
        std::memcpy(b, bv.data(), bv.size() * 4);
        // Packed B holds every part twice.
        for (size_t e = 0; e + 1 < bv.size(); e += 2) b[e + 1] = b[e];
        std::memcpy(c, cv.data(), cv.size() * 4);
        std::vector<float> want(cv);
        ref_kernel(m, n, k, a, sa, b, sb, want.data(), ldc);
        qvn::def::cgemm_amd_kernel_def(nullptr, nullptr, &m, &n, &k, nullptr, a, &sa, b, &sb,
                                       nullptr, c, &ldc, nullptr);
        ASSERT_TRUE(same(c, want.data(), want.size())) << "m " << m << " n " << n << " k " << k;
        std::memcpy(c, cv.data(), cv.size() * 4);
        qvn::cbwr::cgemm_amd_kernel_cbwr(nullptr, nullptr, &m, &n, &k, nullptr, a, &sa, b, &sb,
                                         nullptr, c, &ldc, nullptr);
        ASSERT_TRUE(same(c, want.data(), want.size())) << "cbwr m " << m << " n " << n << " k " << k;
      }
}

struct shape {
  int64_t m, n, k;
};

// The whole path on both roads, every pair of letters (an unknown letter
// reads as C), K blocks of 256 and a short last one, row blocks of 128 and
// column blocks of 192 with their remainders.
TEST_F(CgemmAmd, PathEqualsItsReference) {
  const shape shapes[] = {{5, 3, 5}, {9, 7, 36}, {17, 5, 44}, {130, 6, 100},
                          {6, 193, 9}, {7, 3, 300}, {12, 4, 257}};
  const char* const letters[] = {"N", "T", "C", "n", "x"};
  const float betas[][2] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {0.75f, -1.3125f}};
  for (const shape& s : shapes)
    for (const char* ta : letters)
      for (const char* tb : letters)
        for (const auto& beta : betas) {
          if ((s.m * s.n * s.k > 20000) && (ta[0] == 'n' || tb[0] == 'n' || ta[0] == 'x' || beta[0] != 1))
            continue;
          const int64_t lda = 2 + (*ta == 'N' || *ta == 'n' ? s.m : s.k);
          const int64_t ldb = 1 + (*tb == 'N' || *tb == 'n' ? s.k : s.n);
          const int64_t ldc = s.m + 1;
          const int64_t acols = *ta == 'N' || *ta == 'n' ? s.k : s.m,
                        bcols = *tb == 'N' || *tb == 'n' ? s.n : s.k;
          const std::vector<float> a = spread(size_t(2 * lda * acols), 1), b = spread(size_t(2 * ldb * bcols), 2);
          std::vector<float> c0 = spread(size_t(2 * ldc * s.n), 3);
          if (beta[0] == 0) c0[0] = kNaN;
          const float alpha[2] = {1.125f, -0.6875f};
          std::vector<float> want(c0);
          ref_path(ta, tb, s.m, s.n, s.k, alpha, a.data(), lda, b.data(), ldb, beta, want.data(), ldc);
          for (int road = 0; road < 2; ++road) {
            std::vector<float> c(c0);
            (road == 0 ? &qvn::def::cgemm_amd_fam10h_def : &qvn::cbwr::cgemm_amd_fam10h_cbwr)(
                ta, tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, beta, c.data(), &ldc);
            ASSERT_TRUE(same(c.data(), want.data(), c.size()))
                << "road " << road << " " << ta << tb << " " << s.m << "x" << s.n << "x" << s.k
                << " beta " << beta[0];
          }
        }
}

// Beta step first, on the whole block, once; then alpha zero returns; small
// products and a refused work buffer go to the unpacked routine with beta
// one on the scaled C.
TEST_F(CgemmAmd, ScalingAndFallbacks) {
  struct fcase {
    shape s;
    float alpha;
    float beta;
    bool fail_buffer;
    int scale_calls, unpacked_calls;
  } cases[] = {
      {{4, 9, 9}, 1.0f, 2.0f, false, 1, 1},   {{9, 2, 9}, 1.0f, 1.0f, false, 0, 1},
      {{9, 9, 4}, 1.0f, 0.0f, false, 1, 1},   {{9, 9, 9}, 0.0f, 2.0f, false, 1, 0},
      {{9, 9, 9}, 0.0f, 1.0f, false, 0, 0},   {{9, 9, 9}, 1.0f, 2.0f, true, 1, 1},
      {{9, 9, 9}, 1.0f, 2.0f, false, 1, 0},   {{0, 9, 9}, 1.0f, 2.0f, false, 0, 0},
  };
  for (const fcase& f : cases) {
    SetUp();
    const int64_t m = f.s.m, n = f.s.n, k = f.s.k, ld = 12;
    const std::vector<float> a = spread(size_t(2 * ld * ld), 1), b = spread(size_t(2 * ld * ld), 2);
    std::vector<float> c = spread(size_t(2 * ld * ld), 3), want(c);
    const float alpha[2] = {f.alpha, 0}, beta[2] = {f.beta, 0};
    if (f.fail_buffer) qvn::mem_test_fail_after(0);
    qvn::def::cgemm_amd_fam10h_def("N", "N", &m, &n, &k, alpha, a.data(), &ld, b.data(), &ld, beta,
                                   c.data(), &ld);
    qvn::mem_test_fail_after(-1);
    EXPECT_EQ(g_scale_calls, f.scale_calls) << m << "x" << n << "x" << k;
    EXPECT_EQ(g_unpacked.calls, f.unpacked_calls) << m << "x" << n << "x" << k;
    if (f.unpacked_calls) {
      EXPECT_EQ(g_unpacked.m, m);
      EXPECT_EQ(g_unpacked.n, n);
      EXPECT_EQ(g_unpacked.k, k);
      EXPECT_EQ(g_unpacked.beta[0], 1.0f);
      EXPECT_EQ(g_unpacked.beta[1], 0.0f);
      // The stand-in added 1 to the real parts of the beta-scaled C.
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          const size_t e = size_t(2 * (i + j * ld));
          EXPECT_EQ(c[e], want[e] * f.beta + 1.0f);
          EXPECT_EQ(c[e + 1], want[e + 1] * f.beta);
        }
    }
  }
}

// Accuracy against long double on the packed path (several K blocks).
TEST_F(CgemmAmd, CloseToTheExactProduct) {
  using cl = std::complex<long double>;
  const int64_t m = 13, n = 7, k = 300, lda = m, ldb = n, ldc = m;
  // op(B) = B^H: B is n by k.
  const std::vector<float> a = spread(size_t(2 * lda * k), 31), b = spread(size_t(2 * ldb * k), 32);
  std::vector<float> c = spread(size_t(2 * ldc * n), 33);
  const std::vector<float> c0(c);
  const float alpha[2] = {1.125f, -0.6875f}, beta[2] = {0.75f, -1.3125f};
  qvn::def::cgemm_amd_fam10h_def("N", "C", &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb,
                                 beta, c.data(), &ldc);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      cl s = 0;
      long double mag = 0;
      for (int64_t p = 0; p < k; ++p) {
        const cl ae(a[size_t(2 * (i + p * lda))], a[size_t(2 * (i + p * lda) + 1)]);
        const cl be(b[size_t(2 * (j + p * ldb))], -b[size_t(2 * (j + p * ldb) + 1)]);
        s += ae * be;
        mag += std::abs(ae) * std::abs(be);
      }
      const size_t e = size_t(2 * (i + j * ldc));
      const cl al(alpha[0], alpha[1]), bt(beta[0], beta[1]), old(c0[e], c0[e + 1]);
      const cl exact = al * s + bt * old;
      const long double bound = (k + 8) * std::ldexp(1.0L, -24) * (std::abs(al) * mag + std::abs(bt) * std::abs(old));
      ASSERT_LE(std::abs(cl(c[e], c[e + 1]) - exact), bound) << i << "," << j;
    }
}

}  // namespace

}  // namespace test_cgemm_amd
