// The STRSV diagonal-block kernels of every target: bit for bit against the
// reference program of their arithmetic form over orders, increments and
// placements; the agreements between targets that the forms imply; accuracy
// against long double; nothing read outside the triangle and nothing
// touched outside x, up to guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "blas2/trsv/trsv.h"
#include "strsv_cases.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_strsv_members {

namespace {

using namespace strsv_test;

// Orders around every lane width and chunk (4, 8, 16, 32) and beyond the
// drivers' 32, where the 32-row chunks of the AVX-512 kernels run.
const int64_t kOrders[] = {1, 2, 3, 5, 7, 8, 9, 10, 15, 16, 17, 18, 19, 24, 25, 31, 32, 33, 34, 40, 47, 50, 66, 70};
const int64_t kIncs[] = {1, 2, -1, -3};
const int kShifts[][2] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}};

float* kernel_x(problem& p, bool trans) {
  return (trans && p.upper) ? p.x.p : &p.xe(0);
}

void run(qvn::trsv_diag_fn k, problem& p, bool trans) {
  k(&p.n, p.a.p, &p.lda, kernel_x(p, trans), &p.incx);
}

// The whole stride span of x bit for bit, and every float of the storage
// around and between the entries of got still as it was.
bool same_x(problem& got, problem& want) {
  const int64_t span = (got.n - 1) * (got.incx < 0 ? -got.incx : got.incx) + 1;
  if (std::memcmp(got.x.p, want.x.p, span * sizeof(float)) != 0) return false;
  const float* lo = got.x.buf.data();
  const float* hi = lo + got.x.buf.size();
  for (const float* q = lo; q < hi; ++q)
    if ((q < got.x.p || q >= got.x.p + span) && *q != kGap) return false;
  return true;
}

std::string describe(const member& m, bool tr, bool up, bool un, int64_t nb, int64_t inc,
                     int as, int xs) {
  std::ostringstream o;
  o << qvn_test::target_name(m.t) << " " << op_name(tr, up, un) << " nb " << nb << " incx " << inc
    << " shifts " << as << "," << xs;
  return o.str();
}

TEST(StrsvMembers, MatchTheirReferenceBitForBit) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.t, "strsv members of", qvn_test::target_name(m.t))) continue;
    int bad = 0, runs = 0;
    std::string first;
    for (int tr = 0; tr < 2; ++tr)
      for (int up = 0; up < 2; ++up)
        for (int un = 0; un < 2; ++un)
          for (int64_t nb : kOrders)
            for (int64_t inc : kIncs)
              for (const auto& sh : kShifts) {
                if (inc != 1 && sh[0] + sh[1] != 0) continue;  // placement matters at stride one
                const uint32_t seed = static_cast<uint32_t>(nb * 131 + inc * 7 + sh[0] * 3 + sh[1]);
                problem got(nb, nb + 3, inc, up, un, seed, sh[0], sh[1]);
                problem want(nb, nb + 3, inc, up, un, seed, sh[0], sh[1]);
                run(m.k[tr][up][un], got, tr);
                qvn::ref::strsv_diag_ref(m.form, tr, up, un, nb, want.a.p, want.lda,
                                         kernel_x(want, tr), inc);
                ++runs;
                if (!same_x(got, want)) {
                  if (!bad++) first = describe(m, tr, up, un, nb, inc, sh[0], sh[1]);
                }
              }
    EXPECT_EQ(bad, 0) << bad << " of " << runs << " differ, first: " << first;
  }
}

// The forms' own consequences, independent of the reference program: op N is
// the plain column algorithm (the same bits on def, mc, cbwr, mc3 and avx,
// and fused the same on avx2, avx512 and avx512_tkr, whatever the stride);
// def and mc agree everywhere; cbwr and mc3 agree at stride one.
TEST(StrsvMembers, TargetsAgreeWhereTheirFormsCoincide) {
  auto same = [](const member& a, const member& b, bool tr, bool up, bool un, int64_t nb,
                 int64_t inc_a, int64_t inc_b) {
    problem pa(nb, nb + 1, inc_a, up, un, 99 + static_cast<uint32_t>(nb));
    problem pb(nb, nb + 1, inc_b, up, un, 99 + static_cast<uint32_t>(nb));
    run(a.k[tr][up][un], pa, tr);
    run(b.k[tr][up][un], pb, tr);
    for (int64_t i = 0; i < nb; ++i)
      if (std::memcmp(&pa.xe(i), &pb.xe(i), sizeof(float)) != 0) return false;
    return true;
  };
  const auto& M = members();
  auto find = [&](target t) -> const member& {
    for (const member& m : M)
      if (m.t == t) return m;
    return M[0];
  };
  struct pair_case {
    target a, b;
    bool trans_too;      // op T agrees as well
    bool any_stride;     // agreement holds for every increment
  };
  const pair_case cases[] = {
      {target::def, target::mc, true, true},          {target::def, target::cbwr, false, true},
      {target::cbwr, target::mc3, true, false},       {target::mc3, target::avx, false, true},
      {target::avx2, target::avx512, false, true},    {target::avx512, target::avx512_tkr, false, true},
  };
  for (const pair_case& c : cases) {
    if (!qvn_test::can_run_case(c.a, "agreement with", qvn_test::target_name(c.a)) ||
        !qvn_test::can_run_case(c.b, "agreement with", qvn_test::target_name(c.b)))
      continue;
    for (int tr = 0; tr < (c.trans_too ? 2 : 1); ++tr)
      for (int up = 0; up < 2; ++up)
        for (int un = 0; un < 2; ++un)
          for (int64_t nb : {7, 17, 32, 45})
            for (int64_t inc : {1, 2, -3}) {
              if (!c.any_stride && inc != 1) continue;
              EXPECT_TRUE(same(find(c.a), find(c.b), tr, up, un, nb, inc, inc))
                  << qvn_test::target_name(c.a) << " vs " << qvn_test::target_name(c.b) << " "
                  << op_name(tr, up, un) << " nb " << nb << " incx " << inc;
            }
  }
  // Op N with stride 1 and stride 2 on every target.
  for (const member& m : M) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int up = 0; up < 2; ++up)
      for (int64_t nb : {9, 32, 40})
        EXPECT_TRUE(same(m, m, false, up, false, nb, 1, 2))
            << qvn_test::target_name(m.t) << " op N upper " << up << " nb " << nb;
  }
}

// The inputs tell the op T forms apart (otherwise the bitwise comparisons
// above would prove little), and the def peel makes its bits depend on
// where the data lie while the reproducible ones do not.
TEST(StrsvMembers, OpTFormsRoundDifferently) {
  std::set<std::string> seen;
  for (strsv_form f : {strsv_form::def_mc, strsv_form::cbwr, strsv_form::avx, strsv_form::avx2,
                       strsv_form::avx512, strsv_form::avx512_tkr}) {
    problem p(40, 41, 1, true, false, 5, 0, 1);
    qvn::ref::strsv_diag_ref(f, true, true, false, 40, p.a.p, p.lda, p.x.p, 1);
    seen.insert(std::string(reinterpret_cast<const char*>(p.x.p), 40 * sizeof(float)));
  }
  EXPECT_EQ(seen.size(), 6u);

  for (target t : {target::def, target::cbwr}) {
    const member* m = nullptr;
    for (const member& r : members())
      if (r.t == t) m = &r;
    if (!qvn_test::can_run_case(t, "placement of", qvn_test::target_name(t))) continue;
    std::set<std::string> bits;
    for (int xs = 0; xs < 4; ++xs) {
      problem p(17, 17, 1, false, false, 8, 0, xs);
      run(m->k[1][0][0], p, true);
      bits.insert(std::string(reinterpret_cast<const char*>(p.x.p), 17 * sizeof(float)));
    }
    if (t == target::def)
      EXPECT_GT(bits.size(), 1u) << "the def peel should move the lane boundaries";
    else
      EXPECT_EQ(bits.size(), 1u) << "the reproducible kernels make no address test";
  }
}

TEST(StrsvMembers, SolutionsAgreeWithLongDouble) {
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int tr = 0; tr < 2; ++tr)
      for (int up = 0; up < 2; ++up)
        for (int un = 0; un < 2; ++un)
          for (int64_t nb : {1, 13, 32, 50})
            for (int64_t inc : {1, -2}) {
              problem p(nb, nb, inc, up, un, 17);
              std::vector<float> b(nb);
              for (int64_t i = 0; i < nb; ++i) b[i] = p.xe(i);
              run(m.k[tr][up][un], p, tr);
              EXPECT_LE(residual(p, tr, b), 8 * nb * 6e-8L)
                  << qvn_test::target_name(m.t) << " " << op_name(tr, up, un) << " nb " << nb
                  << " incx " << inc;
            }
  }
}

// Small cases with known answers: nb = 1, the two-by-two transposed upper
// solve, a -0 in the first column of a unit solve, and nb <= 0 touching
// nothing (every pointer into a page no access may touch).
TEST(StrsvMembers, EdgeCases) {
  const void* nowhere = qvn_test::no_access_page();
  ASSERT_NE(nowhere, nullptr);
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    const char* tn = qvn_test::target_name(m.t);
    const bool fused = m.form == strsv_form::avx2 || m.form == strsv_form::avx512 ||
                       m.form == strsv_form::avx512_tkr;
    for (int tr = 0; tr < 2; ++tr)
      for (int up = 0; up < 2; ++up)
        for (int un = 0; un < 2; ++un) {
          for (int64_t nb : {0, -1}) {
            const int64_t one = 1;
            m.k[tr][up][un](&nb, static_cast<const float*>(nowhere), &one,
                            const_cast<float*>(static_cast<const float*>(nowhere)), &one);
          }
          const int64_t one = 1, lda = 1;
          float a = 3.0f, x = 1.0f;
          m.k[tr][up][un](&one, &a, &lda, &x, &one);
          EXPECT_EQ(x, un ? 1.0f : 1.0f / 3.0f) << tn << " nb 1 " << op_name(tr, up, un);
          // A unit solve leaves a -0 in its first solved entry alone.
          for (int64_t inc : {1, 2}) {
            problem p(5, 5, inc, up, true, 3);
            const int64_t first = (tr ? up : !up) ? 0 : 4;
            p.xe(first) = -0.0f;
            run(m.k[tr][up][1], p, tr);
            EXPECT_TRUE(std::signbit(p.xe(first)) && p.xe(first) == 0.0f)
                << tn << " " << op_name(tr, up, true) << " incx " << inc;
          }
        }
    // x(2) := (x(2) - A(1,2)*x(1)) / A(2,2), fused on the FMA targets only.
    const float A[4] = {3.0f, NAN, 1.0f / 3.0f, 7.0f};
    const int64_t two = 2, lda = 2, inc = 1;
    float x[2] = {1.0f, 0.1f};
    m.k[1][1][0](&two, A, &lda, x, &inc);
    const float x1 = 1.0f / 3.0f;
    const float want = (fused ? std::fma(-A[2], x1, 0.1f) : 0.1f - A[2] * x1) / 7.0f;
    EXPECT_EQ(x[0], x1) << tn;
    EXPECT_EQ(x[1], want) << tn;
  }
}

// Where a negative increment puts the entries, on an order-3 problem with
// exact arithmetic (small integers, diagonal 1, 2, 4): op N and op T lower
// members find x(1), x(2), x(3) at x, x-1, x-2 from the address given; op T
// upper members get the lowest address and find them at x+2, x+1, x.
TEST(StrsvMembers, NegativeIncrementPlacement) {
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int tr = 0; tr < 2; ++tr)
      for (int up = 0; up < 2; ++up) {
        float A[9] = {1, NAN, NAN, NAN, 2, NAN, NAN, NAN, 4};
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i)
            if (i != j && (i < j) == up) A[i + 3 * j] = static_cast<float>(1 + i + j);
        const float y[3] = {1, -2, 3};
        float b[3];
        for (int i = 0; i < 3; ++i) {
          b[i] = 0;
          for (int k = 0; k < 3; ++k) {
            const float t = tr ? A[k + 3 * i] : A[i + 3 * k];
            if (!std::isnan(t)) b[i] += t * y[k];
          }
        }
        float buf[7] = {kGap, kGap, kGap, kGap, kGap, kGap, kGap};
        float* base = buf + 2;  // x(1)..x(3) at base, base-1, base-2 or base+2 .. base
        const int at[3] = {tr && up ? 2 : 0, tr && up ? 1 : -1, tr && up ? 0 : -2};
        float* given = tr && up ? buf + 2 : buf + 4;
        for (int i = 0; i < 3; ++i) (tr && up ? base : given)[at[i]] = b[i];
        const int64_t nb = 3, lda = 3, inc = -1;
        m.k[tr][up][0](&nb, A, &lda, given, &inc);
        for (int i = 0; i < 3; ++i)
          EXPECT_EQ((tr && up ? base : given)[at[i]], y[i])
              << qvn_test::target_name(m.t) << " " << op_name(tr, up, false) << " x(" << i + 1 << ")";
        EXPECT_EQ(buf[0], kGap);
        EXPECT_EQ(buf[1], kGap);
        EXPECT_EQ(buf[5], kGap);
        EXPECT_EQ(buf[6], kGap);
      }
  }
}

// Every member with the block flush against guard pages: the last column of
// A ends at the upper guard and x lies against one guard or the other, so a
// read or write one element past an operand faults. The results still
// match the reference.
TEST(StrsvMembers, StayInsideTheirOperands) {
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int tr = 0; tr < 2; ++tr)
      for (int up = 0; up < 2; ++up)
        for (int un = 0; un < 2; ++un)
          for (int64_t nb : {1, 3, 8, 15, 17, 31, 33, 47})
            for (int64_t inc : {1, -1, 3})
              for (bool at_end : {true, false}) {
                const int64_t lda = nb, alen = nb * nb;
                const int64_t xlen = (nb - 1) * (inc < 0 ? -inc : inc) + 1;
                qvn_test::guarded_array<float> ga(alen, at_end), gx(xlen, at_end);
                problem src(nb, lda, inc, up, un, 41);
                std::memcpy(ga.data, src.a.p, alen * sizeof(float));
                std::memcpy(gx.data, src.x.p, xlen * sizeof(float));
                float* kx = (tr && up) ? gx.data : gx.data + (inc > 0 ? 0 : (1 - nb) * inc);
                m.k[tr][up][un](&nb, ga.data, &lda, kx, &inc);
                qvn::ref::strsv_diag_ref(m.form, tr, up, un, nb, src.a.p, lda,
                                         kernel_x(src, tr), inc);
                if (m.form == strsv_form::def_mc && inc == 1) continue;  // placement differs
                EXPECT_EQ(std::memcmp(gx.data, src.x.p, xlen * sizeof(float)), 0)
                    << qvn_test::target_name(m.t) << " " << op_name(tr, up, un) << " nb " << nb
                    << " incx " << inc;
              }
  }
}

// Strides whose byte offsets within 16 lanes pass 31 bits: the many-core
// gathers switch to 64-bit offsets, and every other member forms its
// addresses in 64 bits. x lives in a sparse mapping of a few GB, of which
// only the pages of its entries are touched.
TEST(StrsvMembers, StridesBeyondThirtyTwoBitOffsets) {
#ifdef _WIN32
  GTEST_SKIP() << "sparse mappings of this size are a POSIX test";
#else
  const int64_t nb = 18, big = 36000000;  // 4*big > 0x8888888
  const size_t bytes = static_cast<size_t>((nb - 1) * big + 1) * sizeof(float);
  void* m1 = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  void* m2 = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m1 == MAP_FAILED || m2 == MAP_FAILED) GTEST_SKIP() << "no room for a sparse mapping";
  float* x1 = static_cast<float*>(m1);
  float* x2 = static_cast<float*>(m2);
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int up = 0; up < 2; ++up)
      for (int64_t inc : {big, -big}) {
        problem p(nb, nb, 1, up, false, 23);
        const int64_t k0 = inc > 0 ? 0 : (1 - nb) * inc;
        for (int64_t i = 0; i < nb; ++i) x1[k0 + i * inc] = x2[k0 + i * inc] = p.xe(i);
        float* kx1 = up ? x1 : x1 + k0;
        float* kx2 = up ? x2 : x2 + k0;
        m.k[1][up][0](&p.n, p.a.p, &p.lda, kx1, &inc);
        qvn::ref::strsv_diag_ref(m.form, true, up, false, nb, p.a.p, p.lda, kx2, inc);
        int bad = 0;
        for (int64_t i = 0; i < nb; ++i)
          bad += std::memcmp(&x1[k0 + i * inc], &x2[k0 + i * inc], sizeof(float)) != 0;
        EXPECT_EQ(bad, 0) << qvn_test::target_name(m.t) << " " << op_name(true, up, false)
                          << " incx " << inc;
      }
  }
  munmap(m1, bytes);
  munmap(m2, bytes);
#endif
}

}  // namespace

}  // namespace test_strsv_members
