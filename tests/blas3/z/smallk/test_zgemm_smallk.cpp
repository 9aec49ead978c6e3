// The small-K ZGEMM kernels of the mc, mc3 and avx targets (thirty members:
// depth 1 to 10 on each target): every member, letter pair, alpha form and
// shape bit for bit against the scalar reference of its arithmetic form and
// close to a long-double product; the quick returns and beta; the values
// that show the order of the sums, the place of alpha and of a
// conjugation; nothing read or written past the operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas3/framework/smallk_complex_ref.h"
#include "blas3/z/smallk/zgemm_smallk.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_zgemm_smallk {

namespace {

using qvn_test::target;
using fn_t = qvn::gemm_sig<double>;
namespace ref = qvn::smallk_ref;
using cz = ref::cplx<double>;
using prod = ref::prod_sep<double>;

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
       {mc::zgemm_small_k1_mc, mc::zgemm_small_k2_mc, mc::zgemm_small_k3_mc, mc::zgemm_small_k4_mc,
        mc::zgemm_small_k5_mc, mc::zgemm_small_k6_mc, mc::zgemm_small_k7_mc, mc::zgemm_small_k8_mc,
        mc::zgemm_small_k9_mc, mc::zgemm_small_k10_mc}},
      {target::mc3,
       {mc3::zgemm_small_k1_mc3, mc3::zgemm_small_k2_mc3, mc3::zgemm_small_k3_mc3,
        mc3::zgemm_small_k4_mc3, mc3::zgemm_small_k5_mc3, mc3::zgemm_small_k6_mc3,
        mc3::zgemm_small_k7_mc3, mc3::zgemm_small_k8_mc3, mc3::zgemm_small_k9_mc3,
        mc3::zgemm_small_k10_mc3}},
      {target::avx,
       {avx::zgemm_small_k1_avx, avx::zgemm_small_k2_avx, avx::zgemm_small_k3_avx,
        avx::zgemm_small_k4_avx, avx::zgemm_small_k5_avx, avx::zgemm_small_k6_avx,
        avx::zgemm_small_k7_avx, avx::zgemm_small_k8_avx, avx::zgemm_small_k9_avx,
        avx::zgemm_small_k10_avx}}};
  for (const auto& s : sets) {
    if (!qvn_test::can_run_case(s.t, "zgemm_small_k<K>", qvn_test::target_name(s.t))) continue;
    for (int K = 1; K <= 10; ++K) v.push_back({s.t, K, s.table[K - 1]});
  }
  return v;
}

std::string label(const member& m) {
  return std::string("zgemm_small_k") + std::to_string(m.K) + "_" + qvn_test::target_name(m.t);
}

// The member's reference: depth 1 folds alpha into op(B), the others scale
// the finished sum.
void reference(int K, const char* ta, const char* tb, int64_t M, int64_t N, int64_t k,
               const double* alpha, const double* a, int64_t lda, const double* b, int64_t ldb,
               const double* beta, double* c, int64_t ldc) {
  if (K == 1)
    ref::run<ref::scale_b_first<prod>>(K, ta, tb, M, N, k, alpha, a, lda, b, ldb, beta, c, ldc);
  else
    ref::run<ref::sum_then_scale<prod>>(K, ta, tb, M, N, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

// Deterministic values with spread exponents and both signs, so that any
// other bracketing of the sums, another place of alpha or a fused step
// rounds differently for many elements.
struct gen {
  uint64_t s;
  double next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    const double mant = 1.0 + static_cast<double>(s >> 12) * 0x1p-52;
    const int e = static_cast<int>((s >> 5) % 13) - 6;
    return (s & 1 ? -1.0 : 1.0) * std::ldexp(mant, e);
  }
};

bool differ(const std::vector<double>& x, const std::vector<double>& y, size_t* at) {
  for (size_t i = 0; i < x.size(); ++i)
    if (std::memcmp(&x[i], &y[i], 8) != 0) {
      *at = i;
      return true;
    }
  return false;
}

// One problem: op(A) M x K, op(B) K x N, C M x N inside padded arrays (the
// padding of C holds NaNs that must survive). A, B and C start 8 or 16
// bytes aligned in turn.
struct problem {
  int64_t M, N, K, lda, ldb, ldc;
  std::vector<double> abuf, bbuf, cbuf;
  int sa, sb, shift;
  const double* a() const { return abuf.data() + sa; }
  const double* b() const { return bbuf.data() + sb; }
  double* c() { return cbuf.data() + shift; }

  problem(int64_t m, int64_t n, int64_t k, bool ta, bool tb, uint32_t seed) : M(m), N(n), K(k) {
    gen g{seed};
    const int64_t ra = ta ? K : M, rb = tb ? N : K;
    lda = ra + (seed % 3);
    ldb = rb + (seed / 3 % 2);
    ldc = M + (seed / 6 % 3);
    sa = seed / 2 % 2;
    sb = seed / 4 % 2;
    shift = static_cast<int>(seed % 4);
    abuf.resize(2 * lda * (ta ? M : K) + 1);
    bbuf.resize(2 * ldb * (tb ? K : N) + 1);
    cbuf.resize(2 * ldc * N + 4);
    for (double& x : abuf) x = g.next();
    for (double& x : bbuf) x = g.next();
    for (double& x : cbuf) x = std::ldexp(g.next(), 4);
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
// 11 and N around the column pairs (beyond the road's 3 .. 10 too):
// bitwise against the reference, C's padding untouched. So the targets
// agree with each other bit for bit as well.
TEST(ZgemmSmallK, EveryMemberMatchesItsReference) {
  const int64_t ms[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17};
  const int64_t ns[] = {1, 2, 3, 4, 7, 10};
  const double alphas[][2] = {{1.0, 0.0}, {-0.75, 1.375}};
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
              const double beta[2] = {1.0, seed % 2 ? -0.0 : 0.0};
              // Any non-zero k stands for the member's depth.
              const int64_t kpass = seed % 7 == 0 ? -3 : seed % 11 == 0 ? 100 : mb.K;
              std::vector<double> want = p.cbuf;
              reference(mb.K, la, lb, M, N, kpass, alpha, p.a(), p.lda, p.b(), p.ldb, beta,
                        want.data() + p.shift, p.ldc);
              mb.f(la, lb, &p.M, &p.N, &kpass, alpha, p.a(), &p.lda, p.b(), &p.ldb, beta, p.c(),
                   &p.ldc);
              size_t at = 0;
              ASSERT_FALSE(differ(p.cbuf, want, &at))
                  << label(mb) << " " << (la ? la : "null") << (lb ? lb : "null") << " M=" << M
                  << " N=" << N << " alpha=" << alpha[0] << " differs at double " << at;
            }
}

// Within a few roundings of the long-double product, for every member and
// pair on the largest block of the road.
TEST(ZgemmSmallK, CloseToLongDouble) {
  uint32_t seed = 99;
  const double alpha[2] = {0.625, -1.25}, beta[2] = {1.0, 0.0};
  const char* const forms[] = {"N", "T", "C"};
  for (const member& mb : members())
    for (int fa = 0; fa < 3; ++fa)
      for (int fb = 0; fb < 3; ++fb) {
        problem p(10, 10, mb.K, fa != 0, fb != 0, ++seed);
        const std::vector<double> c0 = p.cbuf;
        mb.f(forms[fa], forms[fb], &p.M, &p.N, &p.K, alpha, p.a(), &p.lda, p.b(), &p.ldb, beta,
             p.c(), &p.ldc);
        for (int64_t j = 0; j < 10; ++j)
          for (int64_t i = 0; i < 10; ++i) {
            long double sr = 0, si = 0, mag = 0;
            for (int64_t l = 0; l < mb.K; ++l) {
              const double* x = fa == 0 ? p.a() + 2 * (i + l * p.lda) : p.a() + 2 * (l + i * p.lda);
              const double* y = fb == 0 ? p.b() + 2 * (l + j * p.ldb) : p.b() + 2 * (j + l * p.ldb);
              const long double xr = x[0], xi = fa == 2 ? -x[1] : x[1];
              const long double yr = y[0], yi = fb == 2 ? -y[1] : y[1];
              sr += xr * yr - xi * yi;
              si += xr * yi + xi * yr;
              mag += (std::fabs(xr) + std::fabs(xi)) * (std::fabs(yr) + std::fabs(yi));
            }
            const double* c = &c0[p.shift + 2 * (i + j * p.ldc)];
            const long double er = c[0] + alpha[0] * sr - alpha[1] * si;
            const long double ei = c[1] + alpha[0] * si + alpha[1] * sr;
            const long double tol =
                (mb.K + 4) * 2.3e-16L * (std::fabs(c[0]) + std::fabs(c[1]) + 2 * mag);
            const double* got = p.c() + 2 * (i + j * p.ldc);
            ASSERT_LE(std::fabs(got[0] - er), tol) << label(mb) << " " << fa << fb;
            ASSERT_LE(std::fabs(got[1] - ei), tol) << label(mb) << " " << fa << fb;
          }
      }
}

// The data above tell the orders apart: the bracketing the members use and
// plausible other ones (C added last on the alpha-one form, the sum taken
// pairwise, alpha applied to every term, alpha applied last at depth 1)
// give other bits for many elements.
TEST(ZgemmSmallK, TestDataTellOrdersApart) {
  problem p(10, 10, 8, false, false, 5);
  int c_last = 0, pairwise = 0, per_term = 0, k1_last = 0;
  const cz alpha{-0.75, 1.375};
  for (int64_t j = 0; j < 10; ++j)
    for (int64_t i = 0; i < 10; ++i) {
      cz x[8], y[8];
      for (int l = 0; l < 8; ++l) {
        x[l] = {p.a()[2 * (i + l * p.lda)], p.a()[2 * (i + l * p.lda) + 1]};
        y[l] = {p.b()[2 * (l + j * p.ldb)], p.b()[2 * (l + j * p.ldb) + 1]};
      }
      const cz c{p.c()[2 * (i + j * p.ldc)], p.c()[2 * (i + j * p.ldc) + 1]};
      using F = ref::sum_then_scale<prod>;
      const cz u = F::unit(8, x, y, c), g = F::general(8, x, y, alpha, c);
      cz s = prod::mul(x[0], y[0]), h = prod::mul(x[4], y[4]);
      cz t = prod::mul(alpha, s);
      for (int l = 1; l < 8; ++l) {
        const cz q = prod::mul(x[l], y[l]);
        if (l != 4) (l < 4 ? s : h) = ref::add(l < 4 ? s : h, q);
        t = ref::add(t, prod::mul(alpha, q));
      }
      cz full = prod::mul(x[0], y[0]);
      for (int l = 1; l < 8; ++l) full = ref::add(full, prod::mul(x[l], y[l]));
      const cz cl = ref::add(c, full), pw = ref::add(c, prod::mul(alpha, ref::add(s, h)));
      const cz pt = ref::add(c, t);
      const cz k1 = ref::scale_b_first<prod>::general(1, x, y, alpha, c);
      const cz k1l = ref::sum_then_scale<prod>::general(1, x, y, alpha, c);
      c_last += cl.re != u.re || cl.im != u.im;
      pairwise += pw.re != g.re || pw.im != g.im;
      per_term += pt.re != g.re || pt.im != g.im;
      k1_last += k1.re != k1l.re || k1.im != k1l.im;
    }
  EXPECT_GT(c_last, 20);
  EXPECT_GT(pairwise, 20);
  EXPECT_GT(per_term, 20);
  EXPECT_GT(k1_last, 20);
}

// Calls whose every argument past the first sizes may be unreadable: the
// quick returns read nothing they need not.
TEST(ZgemmSmallK, QuickReturnsReadNothing) {
  for (const member& mb : members()) {
    const int64_t zero = 0, three = 3, neg = -2, k = mb.K;
    // M = 0 returns before N is read; N = 0 before alpha.
    mb.f("N", "N", &zero, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr);
    mb.f("C", "T", &three, &zero, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr);
    // Alpha zero (either sign) with beta one, or k zero with beta one:
    // neither A, B nor C is touched, and with alpha zero not even k.
    const double betas_one[][2] = {{1.0, 0.0}, {1.0, -0.0}};
    const double zeros[][2] = {{0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}};
    for (const auto& be : betas_one)
      for (const auto& al : zeros)
        mb.f("N", "C", &three, &three, nullptr, al, nullptr, &three, nullptr, &three, be, nullptr,
             &three);
    const double two[2] = {2.0, 0.0}, b1[2] = {1.0, -0.0}, b0[2] = {0.0, 0.0};
    mb.f("T", "N", &three, &three, &zero, two, nullptr, &three, nullptr, &three, b1, nullptr,
         &three);
    // Negative sizes: nothing read or written, whatever alpha and beta.
    std::vector<double> c(18, 5.0);
    const std::vector<double> c0 = c;
    mb.f("N", "N", &neg, &three, &k, two, nullptr, &three, nullptr, &three, b0, c.data(), &three);
    mb.f("N", "N", &three, &neg, &k, two, nullptr, &three, nullptr, &three, b0, c.data(), &three);
    mb.f("T", "C", &neg, &neg, &k, b0, nullptr, &three, nullptr, &three, two, c.data(), &three);
    EXPECT_EQ(c, c0) << label(mb);
  }
}

// Alpha or k zero with another beta: C := beta*C (a zero beta stores +0
// without reading C; rows past M keep their values; every remainder of a
// column's rows); a beta other than one with a product: C is scaled first
// and the product added (bitwise as the reference).
TEST(ZgemmSmallK, BetaPaths) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const member& mb : members()) {
    const int64_t N = 3, ld = 20, k = mb.K, kzero = 0;
    const double a0[2] = {0.0, -0.0};
    // Beta zero: +0 everywhere in the block, NaN and infinity included.
    const double bzs[][2] = {{0.0, 0.0}, {-0.0, -0.0}, {0.0, -0.0}};
    for (const auto& bz : bzs)
      for (int64_t M = 1; M <= 19; M += 3) {
        std::vector<double> c(2 * ld * N, nan);
        c[1] = inf;
        mb.f("N", "N", &M, &N, &k, a0, nullptr, &ld, nullptr, &ld, bz, c.data(), &ld);
        for (int64_t j = 0; j < N; ++j)
          for (int64_t i = 0; i < ld; ++i)
            for (int p = 0; p < 2; ++p) {
              const double v = c[2 * (i + j * ld) + p];
              if (i < M) ASSERT_TRUE(v == 0.0 && !std::signbit(v)) << label(mb) << " M=" << M;
              else ASSERT_TRUE(std::isnan(v)) << label(mb);
            }
      }
    // Beta i on 1 + 2i gives -2 + i; beta 2 on inf + 0i gives (inf, NaN);
    // k zero with alpha one and beta 0.5 halves; beta (0, NaN) makes NaN.
    const struct {
      double beta[2], c[2], want[2];
      bool kz;
    } rows[] = {{{0.0, 1.0}, {1.0, 2.0}, {-2.0, 1.0}, false},
                {{2.0, 0.0}, {inf, 0.0}, {inf, nan}, false},
                {{0.5, 0.0}, {3.0, -6.0}, {1.5, -3.0}, true},
                {{0.0, nan}, {1.0, 1.0}, {nan, nan}, false},
                {{1.0, nan}, {1.0, 1.0}, {nan, nan}, true}};
    const double one[2] = {1.0, 0.0};
    for (const auto& r : rows)
      for (int64_t M = 1; M <= 11; M += 2) {
        std::vector<double> c(2 * ld * N);
        for (size_t i = 0; i < c.size(); i += 2) c[i] = r.c[0], c[i + 1] = r.c[1];
        mb.f("T", "C", &M, &N, r.kz ? &kzero : &k, r.kz ? one : a0, nullptr, &ld, nullptr, &ld,
             r.beta, c.data(), &ld);
        for (int64_t j = 0; j < N; ++j)
          for (int64_t i = 0; i < ld; ++i) {
            const double* e = &c[2 * (i + j * ld)];
            const double* w = i < M ? r.want : r.c;
            for (int q = 0; q < 2; ++q)
              ASSERT_TRUE(std::isnan(w[q]) ? std::isnan(e[q]) : e[q] == w[q])
                  << label(mb) << " M=" << M << " i=" << i;
          }
      }
    // A product with beta other than one: C scaled first, then the sum.
    const double betas[][2] = {{0.0, 0.0}, {0.5, 0.25}, {2.0, 0.0}, {nan, 0.0}};
    const double alphas[][2] = {{1.0, 0.0}, {2.0, -0.5}};
    uint32_t seed = 400;
    for (const auto& be : betas)
      for (const auto& al : alphas)
        for (int fa = 0; fa < 3; ++fa) {
          const int fb = 2 - fa;
          problem p(5, 5, mb.K, fa != 0, fb != 0, ++seed);
          const char* la = letter(fa, 0);
          const char* lb = letter(fb, 0);
          std::vector<double> want = p.cbuf;
          reference(mb.K, la, lb, 5, 5, mb.K, al, p.a(), p.lda, p.b(), p.ldb, be,
                    want.data() + p.shift, p.ldc);
          mb.f(la, lb, &p.M, &p.N, &p.K, al, p.a(), &p.lda, p.b(), &p.ldb, be, p.c(), &p.ldc);
          size_t at = 0;
          ASSERT_FALSE(differ(p.cbuf, want, &at)) << label(mb) << " beta " << be[0] << " at " << at;
        }
  }
}

// The values that fix the order of the sums and the place of alpha and of
// a conjugation (all other entries zero, imaginary parts zero unless
// named), through every member, on a 3 x 3 block.
TEST(ZgemmSmallK, ValuesThatShowTheOrder) {
  const double p53 = 0x1p53;
  for (const member& mb : members()) {
    const int64_t M = 3, N = 3, K = mb.K, ld = 10;
    auto run = [&](const char* ta, const char* tb, double ar, double ai, const std::vector<double>& a,
                   const std::vector<double>& b, std::vector<double> c) {
      const double alpha[2] = {ar, ai}, beta[2] = {1.0, 0.0};
      mb.f(ta, tb, &M, &N, &K, alpha, a.data(), &ld, b.data(), &ld, beta, c.data(), &ld);
      return c;
    };
    const std::vector<double> a(2 * ld * ld, 0.0), b(2 * ld * ld, 0.0), c(2 * ld * N, 0.0);
    // NN, A(i,l) = B(l,j) = 1 for every l < K, C = 2^53: alpha one adds
    // each 1 to C and loses it; alpha 1 + 2^-52 sums first (K), scales and
    // adds once, rounding to even.
    {
      std::vector<double> a1 = a, b1 = b, c1 = c;
      for (int64_t l = 0; l < K; ++l)
        for (int64_t i = 0; i < 3; ++i) a1[2 * (i + l * ld)] = 1.0, b1[2 * (l + i * ld)] = 1.0;
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i) c1[2 * (i + j * ld)] = p53;
      const std::vector<double> u = run("N", "N", 1.0, 0.0, a1, b1, c1);
      const std::vector<double> g = run("N", "N", 1.0 + 0x1p-52, 0.0, a1, b1, c1);
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i) {
          EXPECT_EQ(u[2 * (i + j * ld)], p53) << label(mb);
          EXPECT_EQ(g[2 * (i + j * ld)], p53 + (K % 2 ? K + 1 : K)) << label(mb);
        }
    }
    if (K >= 2) {
      // NN: C(0,0) = 1, A(0,0) = 2^53, A(0,1) = -2^53, B(0,0) = B(1,0) = 1.
      // C first: 1 + 2^53 rounds to 2^53 and the second term cancels it;
      // alpha 2 sums the terms first and leaves 1; 1 - 0i is one.
      std::vector<double> a1 = a, b1 = b, c1 = c;
      a1[0] = p53, a1[2 * ld] = -p53, b1[0] = b1[2] = 1.0, c1[0] = 1.0;
      EXPECT_EQ(run("N", "N", 1.0, 0.0, a1, b1, c1)[0], 0.0) << label(mb);
      EXPECT_EQ(run("N", "N", 1.0, -0.0, a1, b1, c1)[0], 0.0) << label(mb);
      EXPECT_EQ(run("N", "N", 2.0, 0.0, a1, b1, c1)[0], 1.0) << label(mb);
      // The sum starts from the first term, not from +0: every A = -0,
      // B = 1, C = -0, alpha 1 + i keeps the real part -0.
      std::vector<double> a2 = a, b2 = b, c2 = c;
      for (int64_t l = 0; l < K; ++l) a2[2 * l * ld] = -0.0, b2[2 * l] = 1.0;
      c2[0] = -0.0;
      const double r2 = run("N", "N", 1.0, 1.0, a2, b2, c2)[0];
      EXPECT_TRUE(r2 == 0.0 && std::signbit(r2)) << label(mb);
      // Overflow in the first term: alpha one keeps (inf, 0), alpha 2
      // multiplies inf by the zero imaginary part.
      std::vector<double> a3 = a, b3 = b;
      a3[0] = 1e300, b3[0] = 1e300;
      const std::vector<double> r31 = run("N", "N", 1.0, 0.0, a3, b3, c);
      const std::vector<double> r32 = run("N", "N", 2.0, 0.0, a3, b3, c);
      EXPECT_TRUE(std::isinf(r31[0]) && r31[1] == 0.0) << label(mb);
      EXPECT_TRUE(std::isinf(r32[0]) && std::isnan(r32[1])) << label(mb);
    }
    // CC conjugates each factor: A(l,i) = 1 + i, B(j,l) = 1 - i, C = 0 - 0i
    // gives 2K + (+0)i; the conjugate of the sum would leave -0.
    {
      std::vector<double> a2 = a, b2 = b, c2 = c;
      for (size_t q = 0; q < a2.size(); q += 2) a2[q] = a2[q + 1] = 1.0, b2[q] = 1.0, b2[q + 1] = -1.0;
      for (size_t q = 1; q < c2.size(); q += 2) c2[q] = -0.0;
      const std::vector<double> r = run("C", "C", 1.0, 0.0, a2, b2, c2);
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i) {
          const double* e = &r[2 * (i + j * ld)];
          EXPECT_TRUE(e[0] == 2.0 * K && e[1] == 0.0 && !std::signbit(e[1])) << label(mb);
        }
    }
    // NC and TC flip B's sign of zero: A = 1 - 0i, B = 1 + 0i, C = 0 - 0i:
    // NC and TC keep -0 in the imaginary part, NT and TT make it +0.
    {
      std::vector<double> a2 = a, b2 = b, c2 = c;
      for (size_t q = 0; q < a2.size(); q += 2) a2[q] = 1.0, a2[q + 1] = -0.0, b2[q] = 1.0;
      for (size_t q = 1; q < c2.size(); q += 2) c2[q] = -0.0;
      const struct {
        const char *ta, *tb;
        bool neg;
      } cases[] = {{"N", "C", true}, {"T", "C", true}, {"N", "T", false}, {"T", "T", false}};
      for (const auto& q : cases) {
        const double im = run(q.ta, q.tb, 1.0, 0.0, a2, b2, c2)[2 * (1 + 2 * ld) + 1];
        EXPECT_TRUE(im == 0.0 && std::signbit(im) == q.neg) << label(mb) << q.ta << q.tb;
      }
    }
    // Conjugation: A and B the imaginary unit everywhere: NN, NT, TN, TT and
    // CC give -K, NC, TC, CN and CT give +K, imaginary parts +0.
    std::vector<double> ai = a, bi = b;
    for (size_t q = 1; q < ai.size(); q += 2) ai[q] = 1.0, bi[q] = 1.0;
    const struct {
      const char *ta, *tb;
      double want;
    } conj[] = {{"N", "N", -1.0}, {"N", "T", -1.0}, {"N", "C", 1.0}, {"T", "N", -1.0},
                {"T", "T", -1.0}, {"T", "C", 1.0},  {"C", "N", 1.0}, {"C", "T", 1.0},
                {"C", "C", -1.0}};
    for (const auto& q : conj) {
      const std::vector<double> r = run(q.ta, q.tb, 1.0, 0.0, ai, bi, c);
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i) {
          EXPECT_EQ(r[2 * (i + j * ld)], q.want * K) << label(mb) << q.ta << q.tb;
          EXPECT_FALSE(std::signbit(r[2 * (i + j * ld) + 1])) << label(mb) << q.ta << q.tb;
        }
    }
    // A NaN alpha: the general form, NaN everywhere in the block.
    const std::vector<double> rn = run("N", "T", NAN, 0.0, ai, bi, c);
    EXPECT_TRUE(std::isnan(rn[0]) && std::isnan(rn[1]) && std::isnan(rn[2 * (2 + 2 * ld)]))
        << label(mb);
    if (K == 1) {
      // Depth 1 folds alpha into op(B): alpha 0.1, a = 0.7, b = 3 gives
      // 0.7*(0.1*3) = 0.21000000000000002, not 0.1*(0.7*3).
      std::vector<double> a3 = a, b3 = b;
      a3[0] = 0.7, b3[0] = 3.0;
      const std::vector<double> r3 = run("N", "N", 0.1, 0.0, a3, b3, c);
      EXPECT_EQ(r3[0], 0.21000000000000002) << label(mb);
      EXPECT_NE(r3[0], 0.1 * (0.7 * 3.0)) << label(mb);
      EXPECT_FALSE(std::signbit(r3[1])) << label(mb);
      // Overflow in the scaled op(B): alpha = b = 2^600, a = 2^-600 gives
      // (inf, NaN); alpha applied last would give 2^600.
      std::vector<double> a4 = a, b4 = b;
      a4[0] = 0x1p-600, b4[0] = 0x1p600;
      const std::vector<double> r4 = run("N", "N", 0x1p600, 0.0, a4, b4, c);
      EXPECT_TRUE(std::isinf(r4[0]) && std::isnan(r4[1])) << label(mb);
      // Alpha one uses op(B) as it is: b = inf, a = 1, C = 2 + 2i gives
      // (inf, NaN) (1*0 + 0*inf); through alpha both parts would be NaN.
      std::vector<double> a5 = a, b5 = b, c5 = c;
      a5[0] = 1.0, b5[0] = INFINITY, c5[0] = c5[1] = 2.0;
      const std::vector<double> r5 = run("N", "N", 1.0, 0.0, a5, b5, c5);
      EXPECT_TRUE(std::isinf(r5[0]) && std::isnan(r5[1])) << label(mb);
    }
  }
}

// Operands flush against inaccessible pages, with leading dimensions equal
// to their stored rows: a member that touched one element past op(A),
// op(B) or the block of C would fault.
TEST(ZgemmSmallK, NothingTouchedPastOperands) {
  const int64_t shapes[][2] = {{3, 3}, {5, 7}, {10, 10}, {1, 1}, {7, 2}, {9, 5}};
  const double alphas[][2] = {{1.0, 0.0}, {0.5, 2.0}};
  const double beta[2] = {1.0, 0.0};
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
            qvn_test::guard_pages ga(na * 8), gb(nb * 8), gc(nc * 8);
            ASSERT_TRUE(ga.map && gb.map && gc.map);
            double* a = at_end ? ga.ending<double>(na) : ga.starting<double>();
            double* b = at_end ? gb.ending<double>(nb) : gb.starting<double>();
            double* c = at_end ? gc.ending<double>(nc) : gc.starting<double>();
            for (size_t q = 0; q < na; ++q) a[q] = g.next();
            for (size_t q = 0; q < nb; ++q) b[q] = g.next();
            for (size_t q = 0; q < nc; ++q) c[q] = g.next();
            std::vector<double> want(c, c + nc);
            reference(K, forms[fa], forms[fb], M, N, K, alphas[fa == fb], a, lda, b, ldb, beta,
                      want.data(), ldc);
            mb.f(forms[fa], forms[fb], &M, &N, &K, alphas[fa == fb], a, &lda, b, &ldb, beta, c,
                 &ldc);
            ASSERT_EQ(std::memcmp(c, want.data(), nc * 8), 0) << label(mb) << fa << fb;
          }
}

}  // namespace

}  // namespace test_zgemm_smallk
