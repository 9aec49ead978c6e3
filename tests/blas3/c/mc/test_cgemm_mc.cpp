// The mc target's single-complex GEMM end to end: the unpacked kernel and
// the variant against long double for all nine op pairs, the orders of
// addition that the unpacked kernel's alignment handling fixes (checked
// bitwise on formulas written out term by term), beta 0 over NaNs, alpha 0,
// odd sizes around the register blocks, guard pages, the fallback without
// a work buffer and the blocked driver with A packed by the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "blas3/c/mc/cgemm_mc_test_util.h"
#include "blas3/c/mc/cgemm_nopack_ref.h"
#include "blas3/c/mc/cl3_kobj_mc.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cgemm_mc {

namespace {

using namespace qvn;
using namespace qvn::mc;
using namespace cmc_test;
using qvn_test::target;

const char kOps[] = {'N', 'T', 'C'};

struct problem {
  char ta, tb;
  int64_t M, N, K;
  cmat A, B, C;
  problem(char a_op, char b_op, int64_t m, int64_t n, int64_t k, uint32_t seed, int64_t pad = 1)
      : ta(a_op), tb(b_op), M(m), N(n), K(k),
        A(a_op == 'N' ? m : k, a_op == 'N' ? k : m, (a_op == 'N' ? m : k) + pad, seed),
        B(b_op == 'N' ? k : n, b_op == 'N' ? n : k, (b_op == 'N' ? k : n) + pad, seed + 1),
        C(m, n, m + pad, seed + 2) {}
  std::vector<float> run(gemm_sig<float>* fn, const float* alpha, const float* beta) const {
    cmat c = C;
    const char sa[2] = {ta, 0}, sb[2] = {tb, 0};
    fn(sa, sb, &M, &N, &K, alpha, A.v.data(), &A.ld, B.v.data(), &B.ld, beta, c.v.data(), &c.ld);
    return c.v;
  }
};

TEST(CgemmNopackMc, AllOpPairsAgainstLongDouble) {
  QVN_REQUIRE_TARGET(target::mc);
  const float alpha[2] = {0.8f, -0.35f};
  const float betas[][2] = {{0, 0}, {1, 0}, {-0.6f, 1.1f}};
  for (char ta : kOps)
    for (char tb : kOps)
      for (int64_t m = 1; m <= 9; m += 2)
        for (int64_t k : {1, 2, 3, 4, 5, 7, 8, 9, 12, 17})
          for (const auto& bt : betas) {
            problem p(ta, tb, m + (k & 1), 3, k, uint32_t(m * 31 + k), k % 3);
            if (bt[0] == 0) std::fill(p.C.v.begin(), p.C.v.end(), NAN);
            const std::vector<float> got = p.run(cgemm_nopack_mc, alpha, bt);
            expect_product(ta, tb, p.M, p.N, p.K, alpha, p.A, p.B, bt, p.C, got, p.C.ld, "nopack");
            if (HasFatalFailure()) {
              ADD_FAILURE() << ta << tb << " m " << p.M << " k " << k << " beta " << bt[0];
              return;
            }
          }
}

// Against the scalar reference program, bit for bit: every op pair, every
// row form and k remainder (M 1 .. 9, K 1 .. 17), the three beta classes,
// and operands 0, 4 and 8 bytes past a 16-byte boundary with odd and even
// leading dimensions (which move the lead of every sweep).
TEST(CgemmNopackMc, EqualsTheReferenceProgramBitwise) {
  QVN_REQUIRE_TARGET(target::mc);
  const float alpha[2] = {0.8f, -0.35f};
  const float betas[][2] = {{0, 0}, {1, 0}, {-0.6f, 1.1f}};
  int round = 0;
  for (char ta : kOps)
    for (char tb : kOps)
      for (int64_t m = 1; m <= 9; ++m)
        for (int64_t k = 1; k <= 17; ++k) {
          ++round;
          const int64_t n = 2 + round % 2;
          const int offs[3] = {4 * (round % 3), 4 * ((round / 3) % 3), 4 * ((round / 9) % 3)};
          problem p(ta, tb, m, n, k, uint32_t(round), round % 2);
          auto shift = [](const cmat& x, int bytes) {
            std::vector<float> v(x.v.size() + 8);
            const uintptr_t base = (reinterpret_cast<uintptr_t>(v.data()) + 15) / 16 * 16;
            const size_t at = (base - reinterpret_cast<uintptr_t>(v.data())) / 4 + size_t(bytes / 4);
            std::copy(x.v.begin(), x.v.end() - 8, v.begin() + long(at));
            return std::make_pair(v, at);
          };
          auto [av, ao] = shift(p.A, offs[0]);
          auto [bv, bo] = shift(p.B, offs[1]);
          auto [cv, co] = shift(p.C, offs[2]);
          const auto& bt = betas[round % 3];
          const char sa[2] = {ta, 0}, sb[2] = {tb, 0};
          std::vector<float> got = cv, want = cv;
          cgemm_nopack_mc(sa, sb, &p.M, &p.N, &p.K, alpha, av.data() + ao, &p.A.ld, bv.data() + bo,
                          &p.B.ld, bt, got.data() + co, &p.C.ld);
          cmc_ref::cgemm_nopack_mc_ref(sa, sb, &p.M, &p.N, &p.K, alpha, av.data() + ao, &p.A.ld,
                                       bv.data() + bo, &p.B.ld, bt, want.data() + co, &p.C.ld);
          ASSERT_TRUE(same_bits(got.data(), want.data(), got.size()))
              << ta << tb << " m " << m << " k " << k << " offsets " << offs[0] << "," << offs[1]
              << "," << offs[2];
        }
}

// Scalar pieces of the formulas below.
struct cf { float re, im; };
cf prod(cf x, cf y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
cf add(cf x, cf y) { return {x.re + y.re, x.im + y.im}; }
cf ld(const float* p) { return {p[0], p[1]}; }

// A float buffer whose element 0 sits `bytes` past a 16-byte boundary.
struct placed {
  std::vector<float> buf;
  float* p;
  placed(size_t floats, int bytes) : buf(floats + 8) {
    uintptr_t x = reinterpret_cast<uintptr_t>(buf.data());
    x = (x + 15) / 16 * 16 + static_cast<uintptr_t>(bytes);
    p = reinterpret_cast<float*>(x);
  }
};

// T N, row pair, K = 5 with B(0, j) 8 bytes past a boundary: k = 0 alone,
// one vector step over k = 1 .. 4, the fold:
// (((0 + p0) + p1) + p3) + ((0 + p2) + p4). On a boundary: the plain h = 0
// order ((0 + p0) + p2) + ((0 + p1) + p3), then + p4.
TEST(CgemmNopackMc, DotProductOrderFollowsTheAlignedStream) {
  QVN_REQUIRE_TARGET(target::mc);
  const int64_t M = 2, N = 1, K = 5, lda = 5, ldb = 5, ldc = 2;
  cmat A(5, 2, 5, 11);
  const float one[2] = {1, 0}, zero[2] = {0, 0};
  for (int off : {0, 8, 4}) {
    placed B(2 * 5, off);
    cmat src(5, 1, 5, 12);
    std::memcpy(B.p, src.v.data(), 40);
    std::vector<float> c(4, NAN);
    cgemm_nopack_mc("T", "N", &M, &N, &K, one, A.v.data(), &lda, B.p, &ldb, zero, c.data(), &ldc);
    for (int64_t r = 0; r < 2; ++r) {
      cf p[5];
      for (int q = 0; q < 5; ++q) p[q] = prod(ld(A.at(q, r)), ld(B.p + 2 * q));
      const cf z{0, 0};
      cf t;
      if (off == 8) t = add(add(add(add(z, p[0]), p[1]), p[3]), add(add(z, p[2]), p[4]));
      else if (off == 0) t = add(add(add(z, p[0]), p[2]), add(add(z, p[1]), p[3])), t = add(t, p[4]);
      else t = add(add(add(add(add(z, p[0]), p[1]), p[2]), p[3]), p[4]);
      const cf v = prod(t, ld(one));
      EXPECT_EQ(c[2 * r], v.re) << "off " << off << " row " << r;
      EXPECT_EQ(c[2 * r + 1], v.im) << "off " << off << " row " << r;
    }
  }
}

// N N, block of eight: with C(0, j) 8 bytes past a boundary and M >= 3,
// row 0 takes ((((c + t0) + t1) + t2) + t3) + (((t4 + t5) + t6) + t7); every
// other row, and row 0 of an aligned or 4-byte-off column, the sums in k.
TEST(CgemmNopackMc, LeadRowOfTheBlockOfEight) {
  QVN_REQUIRE_TARGET(target::mc);
  const int64_t M = 3, N = 1, K = 9;
  cmat A(3, 9, 3, 21), B(9, 1, 9, 22), C0(3, 1, 3, 23);
  const float alpha[2] = {0.9f, 0.4f}, one[2] = {1, 0};
  for (int off : {0, 8, 4}) {
    placed C(6, off);
    std::memcpy(C.p, C0.v.data(), 24);
    cgemm_nopack_mc("N", "N", &M, &N, &K, alpha, A.v.data(), &A.ld, B.v.data(), &B.ld, one, C.p,
                    &M);
    for (int64_t i = 0; i < M; ++i) {
      cf t[9];
      for (int q = 0; q < 9; ++q) t[q] = prod(ld(A.at(i, q)), prod(ld(B.at(q, 0)), ld(alpha)));
      cf v = ld(C0.at(i, 0));
      if (off == 8 && i == 0) {
        cf lo = v, hi = t[4];
        for (int q = 0; q < 4; ++q) lo = add(lo, t[q]);
        for (int q = 5; q < 8; ++q) hi = add(hi, t[q]);
        v = add(lo, hi);
      } else {
        for (int q = 0; q < 8; ++q) v = add(v, t[q]);
      }
      v = add(v, t[8]);
      EXPECT_EQ(C.p[2 * i], v.re) << "off " << off << " row " << i;
      EXPECT_EQ(C.p[2 * i + 1], v.im) << "off " << off << " row " << i;
    }
  }
}

// The last row of an odd M with K = 7 adds its seven terms one at a time.
TEST(CgemmNopackMc, LastRowShortDepthIsSequential) {
  QVN_REQUIRE_TARGET(target::mc);
  const int64_t M = 3, N = 1, K = 7;
  cmat A(7, 3, 8, 31), B(1, 7, 2, 32);
  const float one[2] = {1, 0}, zero[2] = {0, 0};
  std::vector<float> c(6, NAN);
  cgemm_nopack_mc("C", "T", &M, &N, &K, one, A.v.data(), &A.ld, B.v.data(), &B.ld, zero, c.data(),
                  &M);
  cf t{0, 0};
  for (int q = 0; q < 7; ++q) {
    cf x = ld(A.at(q, 2));
    x.im = -x.im;
    t = add(t, prod(x, ld(B.at(0, q))));
  }
  t = prod(t, ld(one));
  EXPECT_EQ(c[4], t.re);
  EXPECT_EQ(c[5], t.im);
}

TEST(CgemmMc, AllOpPairsAcrossTheRegisterBlocks) {
  QVN_REQUIRE_TARGET(target::mc);
  const float alpha[2] = {-0.7f, 0.45f};
  const float betas[][2] = {{0, 0}, {1, 0}, {0.3f, -1.2f}};
  int round = 0;
  for (char ta : kOps)
    for (char tb : kOps)
      for (int64_t m : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33})
        for (int64_t n : {1, 2, 5})
          for (int64_t k : {1, 3, 8, 130}) {
            const auto& bt = betas[round++ % 3];
            problem p(ta, tb, m, n, k, uint32_t(round), (m + k) % 3);
            if (bt[0] == 0) std::fill(p.C.v.begin(), p.C.v.end(), NAN);
            const std::vector<float> got = p.run(cgemm_mc, alpha, bt);
            expect_product(ta, tb, m, n, k, alpha, p.A, p.B, bt, p.C, got, p.C.ld, "cgemm_mc");
            if (HasFatalFailure()) {
              ADD_FAILURE() << ta << tb << " " << m << "x" << n << "x" << k << " beta " << bt[0];
              return;
            }
          }
}

TEST(CgemmMc, ManyKAndMBlocks) {
  QVN_REQUIRE_TARGET(target::mc);
  const float alpha[2] = {0.5f, 0.25f}, beta[2] = {-1.0f, 0.5f};
  for (const char* ops : {"NN", "CT", "TC"})
    for (int64_t k : {257, 300}) {
      problem p(ops[0], ops[1], 301, 9, k, uint32_t(k), 2);
      const std::vector<float> got = p.run(cgemm_mc, alpha, beta);
      expect_product(ops[0], ops[1], p.M, p.N, p.K, alpha, p.A, p.B, beta, p.C, got, p.C.ld, ops);
    }
}

TEST(CgemmMc, AlphaZeroAndEmptyShapes) {
  QVN_REQUIRE_TARGET(target::mc);
  problem p('N', 'N', 9, 5, 7, 41);
  const float zero[2] = {0, 0}, beta[2] = {2, -1}, none[2] = {-0.0f, 0};
  // alpha 0, beta 0: zeros over NaNs; A and B are not read.
  cmat c = p.C;
  std::fill(c.v.begin(), c.v.end(), NAN);
  cgemm_mc("N", "N", &p.M, &p.N, &p.K, zero, nullptr, &p.A.ld, nullptr, &p.B.ld, none, c.v.data(),
           &c.ld);
  for (int64_t j = 0; j < p.N; ++j)
    for (int64_t i = 0; i < 2 * p.M; ++i) ASSERT_EQ(c.v[2 * j * c.ld + i], 0.0f);
  // alpha 0, beta 2-1i: C := beta*C as the scaling routine makes it.
  c = p.C;
  cmat want = p.C;
  cgemm_beta_mc(&p.M, &p.N, beta, want.v.data(), &want.ld);
  cgemm_mc("T", "C", &p.M, &p.N, &p.K, zero, nullptr, &p.A.ld, nullptr, &p.B.ld, beta, c.v.data(),
           &c.ld);
  EXPECT_TRUE(same_bits(c.v.data(), want.v.data(), c.v.size()));
  // M or N not positive: C untouched even with NaN scalars.
  const float nan2[2] = {NAN, NAN};
  c = p.C;
  for (int64_t z : {0, -2}) {
    cgemm_mc("N", "N", &z, &p.N, &p.K, nan2, nullptr, &p.A.ld, nullptr, &p.B.ld, nan2, c.v.data(), &c.ld);
    cgemm_mc("N", "N", &p.M, &z, &p.K, nan2, nullptr, &p.A.ld, nullptr, &p.B.ld, nan2, c.v.data(), &c.ld);
  }
  EXPECT_TRUE(same_bits(c.v.data(), p.C.v.data(), c.v.size()));
  // K = 0, beta 3: C := 3*C.
  const float three[2] = {3, 0}, one[2] = {1, 0};
  const int64_t k0 = 0;
  c = p.C, want = p.C;
  cgemm_beta_mc(&p.M, &p.N, three, want.v.data(), &want.ld);
  cgemm_mc("N", "N", &p.M, &p.N, &k0, one, p.A.v.data(), &p.A.ld, p.B.v.data(), &p.B.ld, three,
           c.v.data(), &c.ld);
  EXPECT_TRUE(same_bits(c.v.data(), want.v.data(), c.v.size()));
}

// No work buffer: the blocked driver hands the whole product (C already
// scaled) to the unpacked kernel, bit for bit.
TEST(CgemmMc, NoWorkBufferGivesTheUnpackedResult) {
  QVN_REQUIRE_TARGET(target::mc);
  const float alpha[2] = {0.6f, -0.2f}, beta[2] = {0.5f, 0.5f}, one[2] = {1, 0};
  for (const char* ops : {"NN", "TT", "CN"}) {
    problem p(ops[0], ops[1], 37, 11, 40, 51);
    mem_test_fail_after(0);
    const std::vector<float> got = p.run(cgemm_mc, alpha, beta);
    mem_test_fail_after(-1);
    problem q = p;
    cgemm_beta_mc(&q.M, &q.N, beta, q.C.v.data(), &q.C.ld);
    const std::vector<float> want = q.run(cgemm_nopack_mc, alpha, one);
    EXPECT_TRUE(same_bits(got.data(), want.data(), got.size())) << ops;
  }
}

// Strategy 8: A packed by the object's own pack (alpha applied), K over
// several K blocks; with and without a work buffer.
TEST(CgemmMc, BlockedDriverWithCallerPackedA) {
  QVN_REQUIRE_TARGET(target::mc);
  const float alpha[2] = {1.25f, -0.5f}, one[2] = {1, 0}, beta[2] = {0, 0};
  for (bool no_buffer : {false, true}) {
    problem p('N', 'T', 10, 7, 23, 61);
    ckobj o;
    l3_kobj_clear(&o);
    cl3_kobj_init_mc(&o);
    o.kb = 8;  // three K blocks of 8 and one of 7
    const int64_t kp = (p.K + o.kr - 1) / o.kr * o.kr, sa = 4 * kp;
    std::vector<float> panel(2 * sa * 3 + 64);
    o.pack_a_n(&p.M, &p.K, p.A.v.data(), &p.A.ld, panel.data(), &sa, alpha);
    cmat c = p.C;
    if (no_buffer) mem_test_fail_after(0);
    cgemm_blocked_mc("N", "T", &p.M, &p.N, &p.K, one, panel.data(), &sa, p.B.v.data(), &p.B.ld,
                     beta, c.v.data(), &c.ld, 8, &o);
    if (no_buffer) mem_test_fail_after(-1);
    expect_product('N', 'T', p.M, p.N, p.K, alpha, p.A, p.B, beta, p.C, c.v, c.ld,
                   no_buffer ? "strategy 8, no buffer" : "strategy 8");
  }
}

// Row 1 end to end with stand-ins for its SSE4.1 kernels (scalar programs
// of the row-1 layout: an odd last column is a two-wide sliver): its
// blocking, packs and work slots under the blocked driver, every op pair.
void row1_main_fx(QVN_GEMM_PARAMS(float), float* third) {
  (void)transa, (void)transb, (void)alpha, (void)beta;
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(*k % 4, 0);
  main_kernel_ref(*m, *n, *k, a, *lda, b, *ldb, c, *ldc, true);
}
void row1_tail_fx(QVN_GEMM_PARAMS(float), int32_t mode) {
  (void)transa, (void)transb, (void)alpha, (void)beta, (void)lda;
  if (mode == 2) tail_kernel_ref(*m, *n, *k, a, b, *ldb, c, *ldc, true);
}
const cgemm_mc_kernel_set kRow1Standins = {nullptr, row1_main_fx, row1_main_fx, row1_tail_fx};
void row1_entry_fx(QVN_GEMM_PARAMS(float), float* third, int32_t mode) {
  cl3_ko_kernel_entry_mc(kRow1Standins, QVN_GEMM_FWD, third, mode);
}

TEST(CgemmMc, RowOneSlotsUnderTheBlockedDriver) {
  QVN_REQUIRE_TARGET(target::mc);
  const float alpha[2] = {0.5f, 1.5f}, beta[2] = {0.25f, -1.0f};
  for (char ta : kOps)
    for (char tb : kOps)
      for (int64_t k : {5, 130, 300}) {
        problem p(ta, tb, 13, 7, k, uint32_t(k) + uint32_t(ta), 1);
        ckobj o;
        l3_kobj_clear(&o);
        l3_kobj_fill(&o, cl3_kobj_rows_mc[1], 1);
        o.kernel = row1_entry_fx;
        o.mb = 8;  // two M blocks
        cmat c = p.C;
        const char sa[2] = {ta, 0}, sb[2] = {tb, 0};
        cgemm_blocked_mc(sa, sb, &p.M, &p.N, &p.K, alpha, p.A.v.data(), &p.A.ld, p.B.v.data(),
                         &p.B.ld, beta, c.v.data(), &c.ld, 2, &o);
        EXPECT_EQ(o.kb, k >= 256 ? 128 : std::max<int64_t>((k + 3) / 4 * 4, 128));
        expect_product(ta, tb, p.M, p.N, p.K, alpha, p.A, p.B, beta, p.C, c.v, c.ld, "row 1");
      }
}

// Operands flush against guard pages on the unpacked and the blocked road.
TEST(CgemmMc, OperandsAgainstGuardPages) {
  QVN_REQUIRE_TARGET(target::mc);
  const float alpha[2] = {1, 0.5f}, beta[2] = {0.5f, 0};
  for (const char* ops : {"NN", "TT", "CC", "TC"})
    for (int64_t m : {3, 9})
      for (int64_t k : {1, 7}) {
        const int64_t n = 5;
        problem p(ops[0], ops[1], m, n, k, uint32_t(m + k), 0);
        const size_t na = size_t(2 * p.A.ld * p.A.c), nb = size_t(2 * p.B.ld * p.B.c);
        const size_t nc = size_t(2 * p.C.ld * n);
        qvn_test::guard_pages ga(na * 4), gb(nb * 4), gc(nc * 4);
        float* a = ga.ending<float>(na);
        float* b = gb.ending<float>(nb);
        float* c = gc.ending<float>(nc);
        std::memcpy(a, p.A.v.data(), na * 4), std::memcpy(b, p.B.v.data(), nb * 4);
        std::memcpy(c, p.C.v.data(), nc * 4);
        cgemm_mc(ops, ops + 1, &m, &p.N, &k, alpha, a, &p.A.ld, b, &p.B.ld, beta, c, &p.C.ld);
        const std::vector<float> got(c, c + nc);
        expect_product(ops[0], ops[1], m, n, k, alpha, p.A, p.B, beta, p.C, got, p.C.ld, ops);
        // And starting right after the lower guard.
        float* a2 = ga.starting<float>();
        float* c2 = gc.starting<float>();
        std::memcpy(a2, p.A.v.data(), na * 4), std::memcpy(c2, p.C.v.data(), nc * 4);
        cgemm_mc(ops, ops + 1, &m, &p.N, &k, alpha, a2, &p.A.ld, b, &p.B.ld, beta, c2, &p.C.ld);
      }
}

}  // namespace

}  // namespace test_cgemm_mc
