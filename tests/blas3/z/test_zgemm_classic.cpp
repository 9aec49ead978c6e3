// The classic ZGEMM road of the def target and the reproducible mode: packs,
// inner kernels, the unpacked kernel and the driver, each copy bitwise
// against the scalar reference programs (zgemm_ref.h) on data where another
// order of summation rounds differently; the alpha = 0 road, the no-buffer
// fallback, and operands against guard pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas2/level2_complex.h"
#include "blas2/zgemv.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "zgemm_test_util.h"

namespace test_zgemm_classic {

namespace {

using namespace ztest;
namespace ref = qvn::ref;

const char kLetters[3] = {'N', 'T', 'C'};

// Data with a wide spread of magnitudes, so that sums in another order round
// differently.
std::vector<double> spread_z(size_t count, std::mt19937_64& rng) {
  std::vector<double> v = random_z(count, rng);
  std::uniform_int_distribution<int> e(-20, 20);
  for (double& d : v) d = std::ldexp(d, e(rng));
  return v;
}

TEST(ZgemmClassicPacks, EveryLetterMatchesTheReference) {
  std::mt19937_64 rng(11);
  const double alpha[2] = {0.75, -1.3};
  for (const classic_copy& cc : classic_copies())
    for (int o = 0; o < 3; ++o)
      for (int64_t kc : {1, 4, 5, 63, 64})
        for (int64_t rows : {2, 6, 320})
          for (bool shift : {false, true}) {
            // A pack: op(A) is rows x kc; the stored block sits one element
            // in, so an odd start is exercised with `shift`.
            const int64_t lda = (o == 0 ? rows : kc) + 3;
            std::vector<double> a = spread_z(size_t(lda * (o == 0 ? kc : rows) + 2), rng);
            a[4] = 0.0;  // a zero imaginary part: conjugation gives -0.0 through the product
            const double* src = a.data() + (shift ? 2 : 0);
            const int64_t kr = (kc + 3) & ~3;
            abuf got(size_t(2 * rows * kr)), want(size_t(2 * rows * kr));
            cc.pack_a[o](&rows, &kc, src, &lda, got.p, alpha);
            ref::zpack_a_ref(ref::zop(o), rows, kc, src, lda, want.p, {alpha[0], alpha[1]});
            ASSERT_EQ(0, std::memcmp(got.p, want.p, size_t(16 * rows * kr)))
                << cc.name << " pack A " << kLetters[o] << " kc=" << kc << " rows=" << rows;
            // B pack: op(B) is kc x cols.
            const int64_t cols = rows == 320 ? 2000 : rows + 2;
            const int64_t ldb = (o == 0 ? kc : cols) + 1;
            std::vector<double> b = random_z(size_t(ldb * (o == 0 ? cols : kc) + 2), rng);
            b[1] = 0.0;
            const int64_t full = cols - cols % 4;
            abuf gb(size_t(2 * full * kr) + 8), wb(size_t(2 * full * kr) + 8);
            gb.p[2 * full * kr] = 123.0;
            cc.pack_b[o](&kc, &cols, b.data(), &ldb, gb.p);
            ref::zpack_b_ref(ref::zop(o), kc, cols, b.data(), ldb, wb.p);
            ASSERT_EQ(0, std::memcmp(gb.p, wb.p, size_t(16 * full * kr)))
                << cc.name << " pack B " << kLetters[o] << " kc=" << kc << " cols=" << cols;
            ASSERT_EQ(gb.p[2 * full * kr], 123.0) << "a partial group was packed";
          }
}

// One kernel call per member and depth, C aligned and 8 bytes off, with a
// margin around the block that must stay as it was.
TEST(ZgemmClassicKernels, EveryMemberMatchesTheReference) {
  std::mt19937_64 rng(12);
  const double beta[2] = {-0.6, 1.7};
  const double beta4[4] = {beta[0], beta[0], beta[1], -beta[1]};
  alignas(16) double b4[4];
  std::memcpy(b4, beta4, sizeof b4);
  for (const classic_copy& cc : classic_copies())
    for (int member = 0; member < 4; ++member)
      for (int64_t kp : {4, 8, 36, 64})
        for (int64_t mb : {2, 6})
          for (int64_t nb : {4, 8})
            for (bool shift : {false, true}) {
              if (member == 0 && kp != 64) continue;  // the full-block kernel always runs 64
              const int64_t ldc = mb + 3, kblock = 64;
              std::vector<double> pa_v = spread_z(size_t(mb * kp), rng), pb_v = spread_z(size_t(nb * kp), rng);
              abuf pa(pa_v.size()), pb(pb_v.size()), scratch(size_t(16 * kp));
              std::memcpy(pa.p, pa_v.data(), 8 * pa_v.size());
              std::memcpy(pb.p, pb_v.data(), 8 * pb_v.size());
              std::vector<double> c0 = spread_z(size_t(ldc * (nb + 1)), rng);
              if (member == 2)
                for (size_t i = 0; i < c0.size(); i += 3) c0[i] = kNaN;  // beta 0: never read
              abuf cg(c0.size(), shift), cw(c0.size(), shift);
              std::memcpy(cg.p, c0.data(), 8 * c0.size());
              std::memcpy(cw.p, c0.data(), 8 * c0.size());
              auto fn = member == 0 ? cc.kernel : member == 1 ? cc.kernel_beta : member == 2 ? cc.kernel_beta0 : cc.kernel_beta1;
              fn(&mb, &nb, &kp, pa.p, pb.p, &kblock, cg.p, &ldc, scratch.p, b4);
              const ref::zmerge mg = member == 1 ? ref::zmerge::beta : member == 2 ? ref::zmerge::beta0 : ref::zmerge::add;
              ref::zkernel_ref(mg, mb, nb, kp, pa.p, pb.p, cw.p, ldc, {beta[0], beta[1]});
              ASSERT_EQ(0, std::memcmp(cg.p, cw.p, 8 * c0.size()))
                  << cc.name << " member " << member << " kp=" << kp << " mb=" << mb << " nb=" << nb
                  << " shift=" << shift;
            }
}

// The full-depth kernel and the beta-one kernel at depth 64 are the same sum.
TEST(ZgemmClassicKernels, BetaOneAtDepth64IsTheFullKernel) {
  std::mt19937_64 rng(13);
  const int64_t mb = 4, nb = 8, kp = 64, ldc = 4, kblock = 64;
  std::vector<double> pa_v = spread_z(size_t(mb * kp), rng), pb_v = spread_z(size_t(nb * kp), rng);
  abuf pa(pa_v.size()), pb(pb_v.size()), scratch(size_t(16 * kp));
  std::memcpy(pa.p, pa_v.data(), 8 * pa_v.size());
  std::memcpy(pb.p, pb_v.data(), 8 * pb_v.size());
  for (const classic_copy& cc : classic_copies()) {
    std::vector<double> c1 = spread_z(size_t(ldc * nb), rng), c2 = c1;
    cc.kernel(&mb, &nb, &kp, pa.p, pb.p, &kblock, c1.data(), &ldc, scratch.p, nullptr);
    cc.kernel_beta1(&mb, &nb, &kp, pa.p, pb.p, &kblock, c2.data(), &ldc, scratch.p, nullptr);
    EXPECT_EQ(first_diff(c1, c2), -1) << cc.name;
  }
}

// The unpacked kernel: both forms, every letter pair, the depth groups of
// K = 0 ... 13 and 21, odd and four-row M, every beta class.
TEST(ZgemmClassicNopack, EveryLetterPairMatchesTheReference) {
  std::mt19937_64 rng(14);
  const double betas[4][2] = {{0.0, -0.0}, {1.0, 0.0}, {0.3, -0.7}, {kNaN, 0.0}};
  const double alpha[2] = {-1.1, 0.4};
  for (const classic_copy& cc : classic_copies())
    for (char ta : {'N', 'T', 'C', 'n', 't', 'c'})
      for (char tb : {'N', 'T', 'C'})
        for (int64_t m : {1, 5, 6})
          for (int64_t n : {1, 3})
            for (int64_t k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 21})
              for (const auto& bt : betas) {
                const bool an = ta == 'N' || ta == 'n', bn = tb == 'N';
                const int64_t lda = (an ? m : k) + 1, ldb = (bn ? k : n) + 2, ldc = m + 1;
                std::vector<double> a = spread_z(size_t(lda * (an ? k : m) + 1), rng);
                std::vector<double> b = spread_z(size_t(ldb * (bn ? n : k) + 1), rng);
                std::vector<double> c = spread_z(size_t(ldc * n), rng);
                if (bt[0] == 0.0)
                  for (double& d : c) d = kNaN;
                c[2 * m] = 7.0;  // below the last row: untouched
                std::vector<double> w = c;
                cc.nopack(&ta, &tb, &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, bt, c.data(), &ldc);
                ref::znopack_ref(ta, tb, m, n, k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb,
                                 {bt[0], bt[1]}, w.data(), ldc);
                ASSERT_EQ(first_diff_nan(c, w), -1) << cc.name << " " << ta << tb << " m=" << m << " n=" << n
                                                    << " k=" << k << " beta=" << bt[0];
              }
}

// The driver's whole decomposition, written from the reference pieces: the
// tail of K first with beta, then the 64-deep blocks; the odd row through the
// unpacked reference; the last n mod 4 columns through the copy's own GEMV
// (or the unpacked reference for a conjugated B).
void driver_ref(char ta, char tb, int64_t m, int64_t n, int64_t k, zval alpha, const double* a, int64_t lda,
                const double* b, int64_t ldb, zval beta, double* c, int64_t ldc, qvn::zgemv_sig* gemv) {
  const double av[2] = {alpha.re, alpha.im}, bv[2] = {beta.re, beta.im};
  if (m <= 0 || n <= 0) return;
  if (ref::zis_zero(av)) {
    if (ref::zis_one(bv)) return;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        double* p = c + 2 * (i + j * ldc);
        ref::zst(p, ref::zis_zero(bv) ? zval{0, 0} : ref::cmul_sep(ref::zld(p), beta));
      }
    return;
  }
  if (m < 4 || k < 8 || n < 8) return ref::znopack_ref(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  const ref::zop oa = ref::zop_of(ta), ob = ref::zop_of(tb);
  auto opa = [&](int64_t i, int64_t p) { return a + 2 * (oa == ref::zop_n ? i + p * lda : p + i * lda); };
  auto opb = [&](int64_t p, int64_t j) { return b + 2 * (ob == ref::zop_n ? p + j * ldb : j + p * ldb); };
  const int64_t me = m - m % 2, n4 = n - n % 4, nbm = n < 2000 ? n : 2000;
  const int64_t kt = k % 64 ? k % 64 : 64, kf = k - kt;
  std::vector<double> pa(2 * 320 * 64), pb(2 * 2000 * 64);
  const zval one{1, 0};
  for (int64_t j0 = 0; j0 < n4; j0 += nbm) {
    const int64_t nb = (j0 + nbm < n4 ? j0 + nbm : n4) - j0;
    auto block = [&](int64_t p0, int64_t kc, bool first) {
      ref::zpack_b_ref(ob, kc, nb, opb(p0, j0), ldb, pb.data());
      const ref::zmerge mg = !first ? ref::zmerge::add
                             : ref::zis_one(bv) ? ref::zmerge::add
                             : ref::zis_zero(bv) ? ref::zmerge::beta0
                                                 : ref::zmerge::beta;
      for (int64_t i0 = 0; i0 < me; i0 += 320) {
        const int64_t mb = (i0 + 320 < me ? i0 + 320 : me) - i0;
        ref::zpack_a_ref(oa, mb, kc, opa(i0, p0), lda, pa.data(), alpha);
        ref::zkernel_ref(mg, mb, nb, ref::zpad4(kc), pa.data(), pb.data(), c + 2 * (i0 + j0 * ldc), ldc, beta);
      }
      if (m % 2)
        ref::znopack_ref(ta, tb, 1, nb, kc, alpha, opa(me, p0), lda, opb(p0, j0), ldb, first ? beta : one,
                         c + 2 * (me + j0 * ldc), ldc);
    };
    block(kf, kt, true);
    for (int64_t p0 = 0; p0 < kf; p0 += 64) block(p0, 64, false);
  }
  if (n4 == n) return;
  if (ob == ref::zop_c)
    return ref::znopack_ref(ta, tb, m, n - n4, k, alpha, a, lda, opb(0, n4), ldb, beta, c + 2 * n4 * ldc, ldc);
  const int64_t one_i = 1;
  for (int64_t j = n4; j < n; ++j) {
    const int64_t r = oa == ref::zop_n ? m : k, s = oa == ref::zop_n ? k : m;
    gemv(&ta, &r, &s, av, a, &lda, ob == ref::zop_n ? b + 2 * j * ldb : b + 2 * j, ob == ref::zop_n ? &one_i : &ldb,
         bv, c + 2 * j * ldc, &one_i);
  }
}

struct dshape {
  int64_t m, n, k;
};

TEST(ZgemmClassicDriver, BothCopiesMatchTheReference) {
  std::mt19937_64 rng(15);
  const dshape shapes[] = {{4, 8, 8},  {5, 10, 130}, {6, 9, 64}, {7, 12, 65},  {3, 8, 8},
                           {4, 7, 9},  {4, 8, 7},    {700, 8, 9}, {9, 2003, 9}, {8, 2100, 8}};
  const double betas[4][2] = {{0.0, 0.0}, {1.0, -0.0}, {0.3, -0.7}, {kNaN, 0.0}};
  const double alpha[2] = {0.9, -0.35};
  qvn::zgemv_sig* gemvs[2] = {qvn::def::zgemv_def, qvn::zgemv_call};
  int turn = 0;
  for (int copy = 0; copy < 2; ++copy) {
    const classic_copy& cc = classic_copies()[copy];
    for (const dshape& s : shapes)
      for (char ta : kLetters)
        for (char tb : kLetters) {
          const bool big = s.m * s.n > 5000;
          for (int bi = 0; bi < 4; ++bi) {
            if (big && bi != turn % 4) continue;
            const double* bt = betas[bi];
            const bool an = ta == 'N', bn = tb == 'N';
            const int64_t lda = (an ? s.m : s.k) + 1, ldb = (bn ? s.k : s.n) + 3, ldc = s.m + 2;
            std::vector<double> a = spread_z(size_t(lda * (an ? s.k : s.m)), rng);
            std::vector<double> b = spread_z(size_t(ldb * (bn ? s.n : s.k)), rng);
            std::vector<double> c = spread_z(size_t(ldc * s.n), rng);
            if (bt[0] == 0.0)
              for (int64_t j = 0; j < s.n; ++j)
                for (int64_t i = 0; i < 2 * s.m; ++i) c[size_t(2 * j * ldc + i)] = kNaN;
            std::vector<double> w = c;
            cc.driver(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, bt, c.data(), &ldc);
            driver_ref(ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {bt[0], bt[1]},
                       w.data(), ldc, gemvs[copy]);
            ASSERT_EQ(first_diff_nan(c, w), -1) << cc.name << " " << ta << tb << " m=" << s.m << " n=" << s.n
                                                << " k=" << s.k << " beta=" << bt[0];
          }
          ++turn;
        }
  }
}

// alpha = 0: A and B never read; beta 0 clears NaN, beta 1 leaves C alone
// (NaN included), any other beta scales exactly by the product formula.
TEST(ZgemmClassicDriver, AlphaZeroRoad) {
  std::mt19937_64 rng(16);
  const double alpha[2] = {0.0, -0.0};
  for (const classic_copy& cc : classic_copies())
    for (int64_t m : {1, 3, 40})
      for (int64_t n : {1, 9}) {
        const int64_t k = 20, lda = 64, ldb = 64, ldc = m + 1;
        std::vector<double> nan_ab(2 * 64 * 64, kNaN);
        std::vector<double> c = random_z(size_t(ldc * n), rng);
        c[0] = kNaN;
        const std::vector<double> c0 = c;
        const char N = 'N';
        const double b1[2] = {1.0, 0.0}, b0[2] = {-0.0, 0.0}, b2[2] = {0.0, 1.0};
        cc.driver(&N, &N, &m, &n, &k, alpha, nan_ab.data(), &lda, nan_ab.data(), &ldb, b1, c.data(), &ldc);
        ASSERT_EQ(first_diff(c, c0), -1) << cc.name;
        cc.driver(&N, &N, &m, &n, &k, alpha, nan_ab.data(), &lda, nan_ab.data(), &ldb, b2, c.data(), &ldc);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) {
            const size_t e = size_t(2 * (i + j * ldc));
            if (i == 0 && j == 0) continue;
            // beta = i: (cr, ci) -> (-ci, cr) exactly.
            ASSERT_EQ(c[e], -c0[e + 1]);
            ASSERT_EQ(c[e + 1], c0[e]);
          }
        cc.driver(&N, &N, &m, &n, &k, alpha, nan_ab.data(), &lda, nan_ab.data(), &ldb, b0, c.data(), &ldc);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < 2 * m; ++i) {
            const double v = c[size_t(2 * j * ldc + i)];
            ASSERT_TRUE(v == 0.0 && !std::signbit(v)) << cc.name;
          }
        ASSERT_EQ(c[size_t(2 * m)], c0[size_t(2 * m)]) << "row m was written";
      }
}

// No work buffer: the whole product through the copy's unpacked kernel, with
// nothing printed.
TEST(ZgemmClassicDriver, NoBufferGivesTheUnpackedResultSilently) {
  std::mt19937_64 rng(17);
  const int64_t m = 9, n = 12, k = 70, lda = 9, ldb = 70, ldc = 9;
  const double alpha[2] = {1.2, 0.1}, beta[2] = {0.5, 0.5};
  std::vector<double> a = spread_z(size_t(lda * k), rng), b = spread_z(size_t(ldb * n), rng);
  std::vector<double> c = spread_z(size_t(ldc * n), rng);
  for (const classic_copy& cc : classic_copies()) {
    std::vector<double> got = c, want = c;
    const char N = 'N';
    testing::internal::CaptureStdout();
    qvn::mem_test_fail_after(0);
    cc.driver(&N, &N, &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, beta, got.data(), &ldc);
    qvn::mem_test_fail_after(-1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    cc.nopack(&N, &N, &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, beta, want.data(), &ldc);
    EXPECT_EQ(first_diff(got, want), -1) << cc.name;
  }
}

// The def and reproducible copies split and sum identically (the last n mod
// 4 columns aside, which go to different GEMVs).
TEST(ZgemmClassicDriver, DefAndReproducibleCopiesAgree) {
  std::mt19937_64 rng(18);
  const int64_t m = 13, n = 16, k = 150, ldc = 13;
  const double alpha[2] = {-0.8, 0.6}, beta[2] = {0.25, -2.0};
  for (char ta : kLetters)
    for (char tb : kLetters) {
      const int64_t lda = ta == 'N' ? m : k, ldb = tb == 'N' ? k : n;
      std::vector<double> a = spread_z(size_t(m * k), rng), b = spread_z(size_t(n * k), rng);
      std::vector<double> c1 = spread_z(size_t(ldc * n), rng), c2 = c1;
      qvn::def::zgemm_def(&ta, &tb, &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, beta, c1.data(), &ldc);
      qvn::cbwr::zgemm_cbwr(&ta, &tb, &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, beta, c2.data(), &ldc);
      EXPECT_EQ(first_diff(c1, c2), -1) << ta << tb;
    }
}

// Operands flush against guard pages: C's last element, the end of A and B,
// for the driver (packs, kernels, odd row, last columns) and the unpacked
// kernel; nothing past them is touched.
TEST(ZgemmClassicDriver, OperandsAgainstGuardPages) {
  std::mt19937_64 rng(19);
  for (const classic_copy& cc : classic_copies())
    for (char ta : kLetters)
      for (char tb : kLetters)
        for (int64_t m : {5, 3}) {
          const int64_t n = 11, k = 67;
          const bool an = ta == 'N', bn = tb == 'N';
          const int64_t lda = an ? m : k, ldb = bn ? k : n, ldc = m;
          const size_t na = size_t(lda * (an ? k : m)), nbb = size_t(ldb * (bn ? n : k)), nc = size_t(ldc * n);
          qvn_test::guard_pages ga(16 * na), gb(16 * nbb), gc(16 * nc);
          double* a = ga.ending<double>(2 * na);
          double* b = gb.ending<double>(2 * nbb);
          double* c = gc.ending<double>(2 * nc);
          std::vector<double> av = random_z(na, rng), bv = random_z(nbb, rng), cv = random_z(nc, rng);
          std::memcpy(a, av.data(), 16 * na);
          std::memcpy(b, bv.data(), 16 * nbb);
          std::memcpy(c, cv.data(), 16 * nc);
          const double alpha[2] = {1, 0.5}, beta[2] = {0.5, 0};
          cc.driver(&ta, &tb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c, &ldc);
          SUCCEED();
        }
}

}  // namespace

}  // namespace test_zgemm_classic
