// The small-K CGEMM kernels of the mc, mc3 and avx targets (thirty members:
// depth 1 to 10 on each target): every member, letter pair, alpha form and
// shape bit for bit against the scalar reference of its arithmetic form and
// close to a long-double product; the quick returns and beta; the values
// that show the order of the sums and the place of a conjugation; nothing
// read or written past the operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas3/c/smallk/cgemm_smallk.h"
#include "blas3/c/smallk/cgemm_smallk_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cgemm_smallk {

namespace {

using qvn_test::target;
using fn_t = qvn::gemm_sig<float>;
namespace ref = qvn::csmallk_ref;

struct member {
  target t;
  int K;
  fn_t* f;
};

std::vector<member> members() {
  std::vector<member> v;
  using namespace qvn;
  const struct {
    target t;
    fn_t* table[10];
  } sets[] = {
      {target::mc,
       {mc::cgemm_small_k1_mc, mc::cgemm_small_k2_mc, mc::cgemm_small_k3_mc, mc::cgemm_small_k4_mc,
        mc::cgemm_small_k5_mc, mc::cgemm_small_k6_mc, mc::cgemm_small_k7_mc, mc::cgemm_small_k8_mc,
        mc::cgemm_small_k9_mc, mc::cgemm_small_k10_mc}},
      {target::mc3,
       {mc3::cgemm_small_k1_mc3, mc3::cgemm_small_k2_mc3, mc3::cgemm_small_k3_mc3,
        mc3::cgemm_small_k4_mc3, mc3::cgemm_small_k5_mc3, mc3::cgemm_small_k6_mc3,
        mc3::cgemm_small_k7_mc3, mc3::cgemm_small_k8_mc3, mc3::cgemm_small_k9_mc3,
        mc3::cgemm_small_k10_mc3}},
      {target::avx,
       {avx::cgemm_small_k1_avx, avx::cgemm_small_k2_avx, avx::cgemm_small_k3_avx,
        avx::cgemm_small_k4_avx, avx::cgemm_small_k5_avx, avx::cgemm_small_k6_avx,
        avx::cgemm_small_k7_avx, avx::cgemm_small_k8_avx, avx::cgemm_small_k9_avx,
        avx::cgemm_small_k10_avx}}};
  for (const auto& s : sets) {
    if (!qvn_test::can_run_case(s.t, "cgemm_small_k<K>", qvn_test::target_name(s.t))) continue;
    for (int K = 1; K <= 10; ++K) v.push_back({s.t, K, s.table[K - 1]});
  }
  return v;
}

std::string label(const member& m) {
  return std::string("cgemm_small_k") + std::to_string(m.K) + "_" + qvn_test::target_name(m.t);
}

// The member's reference: depth 1 folds alpha into op(B), the others scale
// the finished sum.
void reference(int K, const char* ta, const char* tb, int64_t M, int64_t N, int64_t k,
               const float* alpha, const float* a, int64_t lda, const float* b, int64_t ldb,
               const float* beta, float* c, int64_t ldc) {
  if (K == 1)
    ref::run<ref::scale_b_first<ref::prod_sep>>(K, ta, tb, M, N, k, alpha, a, lda, b, ldb, beta,
                                                c, ldc);
  else
    ref::run<ref::sum_then_scale<ref::prod_sep>>(K, ta, tb, M, N, k, alpha, a, lda, b, ldb, beta,
                                                 c, ldc);
}

// Deterministic values with spread exponents and both signs, so that any
// other bracketing of the sums, another place of alpha or a fused step
// rounds differently for many elements.
struct gen {
  uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    const float mant = 1.0f + static_cast<float>(s >> 9) * (1.0f / 8388608.0f);
    const int e = static_cast<int>((s >> 3) % 13) - 6;
    return (s & 1 ? -1.0f : 1.0f) * std::ldexp(mant, e);
  }
};

bool same_bits(const std::vector<float>& x, const std::vector<float>& y, size_t* at) {
  for (size_t i = 0; i < x.size(); ++i)
    if (std::memcmp(&x[i], &y[i], 4) != 0) {
      *at = i;
      return true;
    }
  return false;
}

// One problem: op(A) M x K, op(B) K x N, C M x N inside padded arrays (the
// padding holds a NaN pattern that must survive), C shifted by `shift`
// floats so its elements are 4, 8 or 16 bytes aligned in turn.
struct problem {
  int64_t M, N, K, lda, ldb, ldc;
  bool ta, tb;
  std::vector<float> a, b, cbuf;
  int shift;
  float* c() { return cbuf.data() + shift; }

  problem(int64_t m, int64_t n, int64_t k, bool ta_, bool tb_, uint32_t seed)
      : M(m), N(n), K(k), ta(ta_), tb(tb_) {
    gen g{seed};
    const int64_t ra = ta ? K : M, rb = tb ? N : K;
    lda = ra + (seed % 3);
    ldb = rb + (seed / 3 % 2);
    ldc = M + (seed / 6 % 3);
    shift = static_cast<int>(seed % 4);
    a.resize(2 * lda * (ta ? M : K));
    b.resize(2 * ldb * (tb ? K : N));
    cbuf.resize(2 * ldc * N + 4);
    for (float& x : a) x = g.next();
    for (float& x : b) x = g.next();
    for (float& x : cbuf) x = std::ldexp(g.next(), 4);
    // Padding of C: a quiet NaN whose bits are checked.
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = M; i < ldc; ++i) c()[2 * (i + j * ldc)] = c()[2 * (i + j * ldc) + 1] = NAN;
  }
};

const char* const letters_n[] = {"N", "n"};
const char* const letters_t[] = {"T", "t", "X", nullptr};
const char* const letters_c[] = {"C", "c"};

const char* letter(int form, uint32_t pick) {
  if (form == 0) return letters_n[pick % 2];
  if (form == 1) return letters_t[pick % 4];
  return letters_c[pick % 2];
}

// Every member, all nine letter pairs in upper and lower case (a null or
// unknown letter as T), the alpha-one and the general form, M from 1 to
// 11 and N around the column pairs: bitwise against the reference, C's
// padding untouched.
TEST(CgemmSmallK, EveryMemberMatchesItsReference) {
  const int64_t ms[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const int64_t ns[] = {1, 2, 3, 4, 7, 10};
  const float alphas[][2] = {{1.0f, 0.0f}, {-0.75f, 1.375f}};
  uint32_t seed = 7;
  for (const member& mb : members())
    for (int fa = 0; fa < 3; ++fa)
      for (int fb = 0; fb < 3; ++fb)
        for (int64_t M : ms)
          for (int64_t N : ns)
            for (const auto& alpha : alphas) {
              ++seed;
              problem p(M, N, mb.K, fa != 0, fb != 0, seed);
              const char* la = letter(fa, seed);
              const char* lb = letter(fb, seed / 5);
              const float beta[2] = {1.0f, seed % 2 ? -0.0f : 0.0f};
              // Any non-zero k stands for the member's depth.
              const int64_t kpass = seed % 7 == 0 ? -3 : mb.K;
              std::vector<float> want = p.cbuf;
              reference(mb.K, la, lb, M, N, kpass, alpha, p.a.data(), p.lda, p.b.data(), p.ldb,
                        beta, want.data() + p.shift, p.ldc);
              mb.f(la, lb, &p.M, &p.N, &kpass, alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb,
                   beta, p.c(), &p.ldc);
              size_t at = 0;
              ASSERT_FALSE(same_bits(p.cbuf, want, &at))
                  << label(mb) << " " << (la ? la : "null") << (lb ? lb : "null") << " M=" << M
                  << " N=" << N << " alpha=" << alpha[0] << " differs at float " << at;
            }
}

// Within a few roundings of the long-double product, for every member and
// pair on the largest block of the road.
TEST(CgemmSmallK, CloseToLongDouble) {
  uint32_t seed = 99;
  const float alpha[2] = {0.625f, -1.25f}, beta[2] = {1.0f, 0.0f};
  const char* const forms[] = {"N", "T", "C"};
  for (const member& mb : members())
    for (int fa = 0; fa < 3; ++fa)
      for (int fb = 0; fb < 3; ++fb) {
        problem p(10, 10, mb.K, fa != 0, fb != 0, ++seed);
        const std::vector<float> c0 = p.cbuf;
        mb.f(forms[fa], forms[fb], &p.M, &p.N, &p.K, alpha, p.a.data(), &p.lda, p.b.data(),
             &p.ldb, beta, p.c(), &p.ldc);
        for (int64_t j = 0; j < 10; ++j)
          for (int64_t i = 0; i < 10; ++i) {
            long double sr = 0, si = 0, mag = 0;
            for (int64_t l = 0; l < mb.K; ++l) {
              const float* x = fa == 0 ? &p.a[2 * (i + l * p.lda)] : &p.a[2 * (l + i * p.lda)];
              const float* y = fb == 0 ? &p.b[2 * (l + j * p.ldb)] : &p.b[2 * (j + l * p.ldb)];
              const long double xr = x[0], xi = fa == 2 ? -x[1] : x[1];
              const long double yr = y[0], yi = fb == 2 ? -y[1] : y[1];
              sr += xr * yr - xi * yi;
              si += xr * yi + xi * yr;
              mag += (std::fabs(xr) + std::fabs(xi)) * (std::fabs(yr) + std::fabs(yi));
            }
            const float* c = &c0[p.shift + 2 * (i + j * p.ldc)];
            const long double er = c[0] + alpha[0] * sr - alpha[1] * si;
            const long double ei = c[1] + alpha[0] * si + alpha[1] * sr;
            const long double tol =
                (mb.K + 4) * 1.2e-7L * (std::fabs(c[0]) + std::fabs(c[1]) + 2 * mag);
            const float* got = p.c() + 2 * (i + j * p.ldc);
            ASSERT_LE(std::fabs(got[0] - er), tol) << label(mb) << " " << fa << fb;
            ASSERT_LE(std::fabs(got[1] - ei), tol) << label(mb) << " " << fa << fb;
          }
      }
}

// The data above tell the orders apart: the bracketing the members use and
// plausible other ones (C added last on the alpha-one form, the sum taken
// pairwise, alpha applied to every term) give other bits for many elements.
TEST(CgemmSmallK, TestDataTellOrdersApart) {
  problem p(10, 10, 8, false, false, 5);
  int c_last = 0, pairwise = 0, per_term = 0;
  const ref::cf alpha{-0.75f, 1.375f};
  for (int64_t j = 0; j < 10; ++j)
    for (int64_t i = 0; i < 10; ++i) {
      ref::cf x[8], y[8];
      for (int l = 0; l < 8; ++l) {
        x[l] = {p.a[2 * (i + l * p.lda)], p.a[2 * (i + l * p.lda) + 1]};
        y[l] = {p.b[2 * (l + j * p.ldb)], p.b[2 * (l + j * p.ldb) + 1]};
      }
      const ref::cf c{p.c()[2 * (i + j * p.ldc)], p.c()[2 * (i + j * p.ldc) + 1]};
      using F = ref::sum_then_scale<ref::prod_sep>;
      const ref::cf u = F::unit(8, x, y, c), g = F::general(8, x, y, alpha, c);
      ref::cf s = ref::prod_sep::mul(x[0], y[0]), h = ref::prod_sep::mul(x[4], y[4]);
      ref::cf t = ref::prod_sep::mul(alpha, s);
      for (int l = 1; l < 8; ++l) {
        const ref::cf q = ref::prod_sep::mul(x[l], y[l]);
        if (l != 4) (l < 4 ? s : h) = ref::add(l < 4 ? s : h, q);
        t = ref::add(t, ref::prod_sep::mul(alpha, q));
      }
      ref::cf full = ref::prod_sep::mul(x[0], y[0]);
      for (int l = 1; l < 8; ++l) full = ref::add(full, ref::prod_sep::mul(x[l], y[l]));
      const ref::cf cl = ref::add(c, full), pw = ref::add(c, ref::prod_sep::mul(alpha, ref::add(s, h)));
      const ref::cf pt = ref::add(c, t);
      c_last += cl.re != u.re || cl.im != u.im;
      pairwise += pw.re != g.re || pw.im != g.im;
      per_term += pt.re != g.re || pt.im != g.im;
    }
  EXPECT_GT(c_last, 20);
  EXPECT_GT(pairwise, 20);
  EXPECT_GT(per_term, 20);
}

// Calls whose every argument past the first sizes may be unreadable: the
// quick returns read nothing they need not.
TEST(CgemmSmallK, QuickReturnsReadNothing) {
  for (const member& mb : members()) {
    const int64_t zero = 0, three = 3, neg = -2, k = mb.K;
    // M = 0 returns before N is read; N = 0 before alpha.
    mb.f("N", "N", &zero, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr);
    mb.f("C", "T", &three, &zero, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr);
    // Alpha zero (either sign) with beta one, or k zero with beta one:
    // neither A, B nor C is touched, and with alpha zero not even k.
    const float betas_one[][2] = {{1.0f, 0.0f}, {1.0f, -0.0f}};
    const float zeros[][2] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f}};
    for (const auto& be : betas_one)
      for (const auto& al : zeros)
        mb.f("N", "C", &three, &three, nullptr, al, nullptr, &three, nullptr, &three, be, nullptr,
             &three);
    const float two[2] = {2.0f, 0.0f}, b1[2] = {1.0f, 0.0f}, b0[2] = {0.0f, 0.0f};
    mb.f("T", "N", &three, &three, &zero, two, nullptr, &three, nullptr, &three, b1, nullptr,
         &three);
    // Negative sizes: nothing read or written, whatever alpha and beta.
    std::vector<float> c(18, 5.0f);
    const std::vector<float> c0 = c;
    mb.f("N", "N", &neg, &three, &k, two, nullptr, &three, nullptr, &three, b0, c.data(), &three);
    mb.f("N", "N", &three, &neg, &k, two, nullptr, &three, nullptr, &three, b0, c.data(), &three);
    EXPECT_EQ(c, c0) << label(mb);
  }
}

// Alpha or k zero with another beta: C := beta*C (a zero beta stores +0
// without reading C; rows past M keep their values); a beta other than one
// with a product: C is scaled first and the product added (bitwise as the
// reference).
TEST(CgemmSmallK, BetaPaths) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const member& mb : members()) {
    const int64_t M = 3, N = 3, ld = 4, k = mb.K, kzero = 0;
    const float a0[2] = {0.0f, -0.0f};
    // Beta zero: +0 everywhere in the block, NaN and infinity included.
    const float bzs[][2] = {{0.0f, 0.0f}, {-0.0f, -0.0f}};
    for (const auto& bz : bzs) {
      std::vector<float> c(2 * ld * N, nan);
      c[2] = inf;
      mb.f("N", "N", &M, &N, &k, a0, nullptr, &ld, nullptr, &ld, bz, c.data(), &ld);
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < ld; ++i)
          for (int p = 0; p < 2; ++p) {
            const float v = c[2 * (i + j * ld) + p];
            if (i < M) EXPECT_TRUE(v == 0.0f && !std::signbit(v)) << label(mb);
            else EXPECT_TRUE(std::isnan(v)) << label(mb);
          }
    }
    // Beta i on 3 + 4i gives -4 + 3i; beta 2 on 1.5 - 2i gives 3 - 4i; k
    // zero with alpha one and beta 0.5 halves.
    const struct {
      float beta[2], c[2], want[2];
      bool kz;
    } rows[] = {{{0.0f, 1.0f}, {3.0f, 4.0f}, {-4.0f, 3.0f}, false},
                {{2.0f, 0.0f}, {1.5f, -2.0f}, {3.0f, -4.0f}, false},
                {{0.5f, 0.0f}, {3.0f, -6.0f}, {1.5f, -3.0f}, true}};
    const float one[2] = {1.0f, 0.0f};
    for (const auto& r : rows) {
      std::vector<float> c(2 * ld * N);
      for (size_t i = 0; i < c.size(); i += 2) c[i] = r.c[0], c[i + 1] = r.c[1];
      mb.f("T", "C", &M, &N, r.kz ? &kzero : &k, r.kz ? one : a0, nullptr, &ld, nullptr, &ld,
           r.beta, c.data(), &ld);
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < ld; ++i) {
          const float* e = &c[2 * (i + j * ld)];
          const float* w = i < M ? r.want : r.c;
          EXPECT_EQ(e[0], w[0]) << label(mb);
          EXPECT_EQ(e[1], w[1]) << label(mb);
        }
    }
    // Beta NaN on the zero-alpha path makes the block NaN.
    {
      const float bn[2] = {nan, 0.0f};
      std::vector<float> c(2 * ld * N, 1.0f);
      mb.f("N", "T", &M, &N, &k, a0, nullptr, &ld, nullptr, &ld, bn, c.data(), &ld);
      EXPECT_TRUE(std::isnan(c[0]) && std::isnan(c[1])) << label(mb);
    }
    // A product with beta other than one: C scaled first, then the sum.
    const float betas[][2] = {{0.0f, 0.0f}, {0.5f, 0.25f}, {nan, 0.0f}};
    const float alphas[][2] = {{1.0f, 0.0f}, {2.0f, -0.5f}};
    uint32_t seed = 400;
    for (const auto& be : betas)
      for (const auto& al : alphas)
        for (int fa = 0; fa < 3; ++fa) {
          const int fb = 2 - fa;
          problem p(5, 5, mb.K, fa != 0, fb != 0, ++seed);
          const char* la = letter(fa, 0);
          const char* lb = letter(fb, 0);
          std::vector<float> want = p.cbuf;
          reference(mb.K, la, lb, 5, 5, mb.K, al, p.a.data(), p.lda, p.b.data(), p.ldb, be,
                    want.data() + p.shift, p.ldc);
          mb.f(la, lb, &p.M, &p.N, &p.K, al, p.a.data(), &p.lda, p.b.data(), &p.ldb, be, p.c(),
               &p.ldc);
          size_t at = 0;
          ASSERT_FALSE(same_bits(p.cbuf, want, &at)) << label(mb) << " beta " << be[0] << " at " << at;
        }
  }
}

// The values that fix the order of the sums and the place of alpha and of
// a conjugation (all other entries zero, imaginary parts zero unless
// named), through every member.
TEST(CgemmSmallK, ValuesThatShowTheOrder) {
  const float p24 = 16777216.0f;
  for (const member& mb : members()) {
    const int64_t M = 3, N = 3, K = mb.K, ld = 10;
    auto run = [&](const char* ta, const char* tb, float ar, float ai, const std::vector<float>& a,
                   const std::vector<float>& b, std::vector<float> c) {
      const float alpha[2] = {ar, ai}, beta[2] = {1.0f, 0.0f};
      mb.f(ta, tb, &M, &N, &K, alpha, a.data(), &ld, b.data(), &ld, beta, c.data(), &ld);
      return c;
    };
    std::vector<float> a(2 * ld * ld, 0.0f), b(2 * ld * ld, 0.0f), c(2 * ld * N, 0.0f);
    if (K >= 2) {
      // NN: C(0,0) = 1, A(0,0) = 2^24, A(0,1) = -2^24, B(0,0) = B(1,0) = 1.
      // C first: 1 + 2^24 rounds to 2^24 and the second term cancels it;
      // alpha -1 sums the terms first and leaves 1; 1 - 0i is one.
      std::vector<float> a1 = a, b1 = b, c1 = c;
      a1[0] = p24, a1[2 * ld] = -p24, b1[0] = b1[2] = 1.0f, c1[0] = 1.0f;
      EXPECT_EQ(run("N", "N", 1.0f, 0.0f, a1, b1, c1)[0], 0.0f) << label(mb);
      EXPECT_EQ(run("N", "N", 1.0f, -0.0f, a1, b1, c1)[0], 0.0f) << label(mb);
      EXPECT_EQ(run("N", "N", -1.0f, 0.0f, a1, b1, c1)[0], 1.0f) << label(mb);
      // CC, alpha one: C = 0 - 0i, A(l,0) = 1 - 0i, B(0,l) = 1 + 0i for
      // l < 2: each term is (1, -0)*(1, -0) = (1, +0), so 2 + (+0)i.
      std::vector<float> a2 = a, b2 = b, c2 = c;
      for (int l = 0; l < 2; ++l) a2[2 * l] = 1.0f, a2[2 * l + 1] = -0.0f, b2[2 * l * ld] = 1.0f;
      c2[1] = -0.0f;
      const std::vector<float> r = run("C", "C", 1.0f, 0.0f, a2, b2, c2);
      EXPECT_TRUE(r[0] == 2.0f && r[1] == 0.0f && !std::signbit(r[1])) << label(mb);
    }
    // Conjugation: A(l,i) = i and B(j,l) = i everywhere: TC gives K, TT -K,
    // CT gives K, CC -K... (conj(i)*i = 1, conj(i)*conj(i) = -1).
    std::vector<float> ai = a, bi = b;
    for (size_t q = 1; q < ai.size(); q += 2) ai[q] = 1.0f, bi[q] = 1.0f;
    const struct {
      const char *ta, *tb;
      float want;
    } conj[] = {{"T", "C", 1.0f}, {"T", "T", -1.0f}, {"C", "T", 1.0f}, {"C", "C", -1.0f}};
    for (const auto& q : conj) {
      const std::vector<float> r = run(q.ta, q.tb, 1.0f, 0.0f, ai, bi, c);
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i)
          EXPECT_EQ(r[2 * (i + j * ld)], q.want * K) << label(mb) << q.ta << q.tb;
    }
    // A NaN alpha: the general form, NaN everywhere in the block.
    const std::vector<float> rn = run("N", "T", NAN, 0.0f, ai, bi, c);
    EXPECT_TRUE(std::isnan(rn[0]) && std::isnan(rn[1]) && std::isnan(rn[2 * (2 + 2 * ld)]))
        << label(mb);
    if (K == 1) {
      // Depth 1 folds alpha into op(B): alpha 3, a = 0.9, b = 0.1 gives
      // 3*0.1 first, then times 0.9 (the single nearest 0.27), not
      // 3*(0.9*0.1) or (3*0.9)*0.1.
      std::vector<float> a3 = a, b3 = b;
      a3[0] = 0.9f, b3[0] = 0.1f;
      const float got = run("N", "N", 3.0f, 0.0f, a3, b3, c)[0];
      EXPECT_EQ(got, 0.9f * (3.0f * 0.1f)) << label(mb);
      EXPECT_NE(got, 3.0f * (0.9f * 0.1f)) << label(mb);
      // Alpha one uses op(B) as it is: b = inf, a = 1, C = 2 + 2i gives
      // (inf, NaN) (1*0 + 0*inf); through alpha both parts would be NaN.
      std::vector<float> a4 = a, b4 = b, c4 = c;
      a4[0] = 1.0f, b4[0] = INFINITY, c4[0] = c4[1] = 2.0f;
      const std::vector<float> r4 = run("N", "N", 1.0f, 0.0f, a4, b4, c4);
      EXPECT_TRUE(std::isinf(r4[0]) && std::isnan(r4[1])) << label(mb);
    }
  }
}

// Operands flush against inaccessible pages, with leading dimensions equal
// to their stored rows: a member that touched one element past op(A),
// op(B) or the block of C would fault.
TEST(CgemmSmallK, NothingTouchedPastOperands) {
  const int64_t shapes[][2] = {{3, 3}, {5, 7}, {10, 10}, {1, 1}, {7, 2}, {9, 5}};
  const float alphas[][2] = {{1.0f, 0.0f}, {0.5f, 2.0f}};
  const float beta[2] = {1.0f, 0.0f};
  const char* const forms[] = {"N", "T", "C"};
  gen g{3};
  for (const member& mb : members())
    for (const auto& sh : shapes)
      for (int fa = 0; fa < 3; ++fa)
        for (int fb = 0; fb < 3; ++fb)
          for (bool at_end : {true, false}) {
            const int64_t M = sh[0], N = sh[1], K = mb.K;
            const int64_t lda = fa ? K : M, ldb = fb ? N : K, ldc = M;
            const size_t na = 2 * lda * (fa ? M : K), nb = 2 * ldb * (fb ? K : N),
                         nc = 2 * ldc * N;
            qvn_test::guard_pages ga(na * 4), gb(nb * 4), gc(nc * 4);
            ASSERT_TRUE(ga.map && gb.map && gc.map);
            float* a = at_end ? ga.ending<float>(na) : ga.starting<float>();
            float* b = at_end ? gb.ending<float>(nb) : gb.starting<float>();
            float* c = at_end ? gc.ending<float>(nc) : gc.starting<float>();
            for (size_t q = 0; q < na; ++q) a[q] = g.next();
            for (size_t q = 0; q < nb; ++q) b[q] = g.next();
            for (size_t q = 0; q < nc; ++q) c[q] = g.next();
            std::vector<float> want(c, c + nc);
            reference(K, forms[fa], forms[fb], M, N, K, alphas[fa == fb], a, lda, b, ldb, beta,
                      want.data(), ldc);
            mb.f(forms[fa], forms[fb], &M, &N, &K, alphas[fa == fb], a, &lda, b, &ldb, beta, c,
                 &ldc);
            ASSERT_EQ(std::memcmp(c, want.data(), nc * 4), 0) << label(mb) << fa << fb;
          }
}

}  // namespace

}  // namespace test_cgemm_smallk
