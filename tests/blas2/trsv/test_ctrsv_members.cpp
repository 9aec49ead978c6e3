// The CTRSV diagonal-block kernels of every target: bit for bit against the
// reference program of their arithmetic form over orders, increments and
// placements; the agreements the forms imply; accuracy against long double;
// the division's range and conjugation; guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ctrsv_cases.h"
#include "support/guard_pages.h"

namespace test_ctrsv_members {

namespace {

using namespace ctrsv_test;

const int64_t kOrders[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 25, 31, 32, 33, 34, 40, 49};
const int64_t kIncs[] = {1, 2, -1, -3};
// Shifts in floats: whole elements and half elements (8-byte but not
// 16-byte alignment changes the def and mc peels).
const int kShifts[][2] = {{0, 0}, {2, 0}, {0, 2}, {1, 3}};

void run(qvn::trsv_diag_fn k, problem& p, int op) { k(&p.n, p.a.p, &p.lda, p.kx(op), &p.incx); }

bool same_x(problem& got, problem& want) {
  const int64_t span = got.span();
  if (std::memcmp(got.x.p, want.x.p, span * sizeof(float)) != 0) return false;
  const float* lo = got.x.buf.data();
  const float* hi = lo + got.x.buf.size();
  for (const float* q = lo; q < hi; ++q)
    if ((q < got.x.p || q >= got.x.p + span) && *q != kGap) return false;
  return true;
}

TEST(CtrsvMembers, MatchTheirReferenceBitForBit) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.t, "ctrsv members of", qvn_test::target_name(m.t))) continue;
    int bad = 0, runs = 0;
    std::string first;
    for (int op = 0; op < 3; ++op)
      for (int up = 0; up < 2; ++up)
        for (int un = 0; un < 2; ++un)
          for (int64_t nb : kOrders)
            for (int64_t inc : kIncs)
              for (const auto& sh : kShifts) {
                if (inc != 1 && sh[0] + sh[1] != 0 && !(op && up)) continue;
                const uint32_t seed = static_cast<uint32_t>(nb * 71 + inc * 5 + sh[0] * 3 + sh[1]);
                problem got(nb, nb + 1, inc, up, un, seed, sh[0], sh[1]);
                problem want(nb, nb + 1, inc, up, un, seed, sh[0], sh[1]);
                run(m.k[op][up][un], got, op);
                qvn::ref::ctrsv_diag_ref(m.form, op, up, un, nb, want.a.p, want.lda, want.kx(op), inc);
                ++runs;
                if (!same_x(got, want) && !bad++)
                  first = case_name(op, up, un) + " nb " + std::to_string(nb) + " incx " +
                          std::to_string(inc) + " shifts " + std::to_string(sh[0]) + "," +
                          std::to_string(sh[1]);
              }
    EXPECT_EQ(bad, 0) << qvn_test::target_name(m.t) << ": " << bad << " of " << runs
                      << " differ, first: " << first;
  }
}

const member& find(target t) {
  for (const member& m : members())
    if (m.t == t) return m;
  return members()[0];
}

bool same_solution(const member& a, const member& b, int op, bool up, bool un, int64_t nb,
                   int64_t inc, int xs = 0) {
  problem pa(nb, nb, inc, up, un, 300 + static_cast<uint32_t>(nb), 0, xs);
  problem pb(nb, nb, inc, up, un, 300 + static_cast<uint32_t>(nb), 0, xs);
  run(a.k[op][up][un], pa, op);
  run(b.k[op][up][un], pb, op);
  return std::memcmp(pa.x.p, pb.x.p, pa.span() * sizeof(float)) == 0;
}

// Consequences of the forms that need no reference program: def and mc
// agree everywhere, cbwr and mc3 too; every plain-product op N member gives
// the plain column algorithm; avx512 and avx512_tkr agree in op N and, at
// stride one, while no segment reaches 16 rows.
TEST(CtrsvMembers, TargetsAgreeWhereTheirFormsCoincide) {
  struct pair_case {
    target a, b;
    int ops;          // ops 0 .. ops-1 agree
    int64_t max_nb;   // up to this order
    bool any_stride;
  };
  const pair_case cases[] = {
      {target::def, target::mc, 3, 40, true},        {target::cbwr, target::mc3, 3, 40, true},
      {target::def, target::cbwr, 1, 40, true},      {target::mc3, target::avx, 1, 40, true},
      {target::avx512, target::avx512_tkr, 1, 40, true},
      {target::avx512, target::avx512_tkr, 3, 17, false},
  };
  for (const pair_case& c : cases) {
    if (!qvn_test::can_run_case(c.a, "agreement with", qvn_test::target_name(c.a)) ||
        !qvn_test::can_run_case(c.b, "agreement with", qvn_test::target_name(c.b)))
      continue;
    for (int op = 0; op < c.ops; ++op)
      for (int up = 0; up < 2; ++up)
        for (int un = 0; un < 2; ++un)
          for (int64_t nb : {5, 12, 17, 32, 40})
            for (int64_t inc : {1, 2, -3})
              for (int xs : {0, 2}) {
                if (nb > c.max_nb || (!c.any_stride && inc != 1)) continue;
                EXPECT_TRUE(same_solution(find(c.a), find(c.b), op, up, un, nb, inc, xs))
                    << qvn_test::target_name(c.a) << " vs " << qvn_test::target_name(c.b) << " "
                    << case_name(op, up, un) << " nb " << nb << " incx " << inc << " x shift " << xs;
              }
  }
}

// The inputs tell the op T forms apart, and the def peel shows in the bits.
TEST(CtrsvMembers, FormsRoundDifferently) {
  std::set<std::string> seen;
  for (ctrsv_form f : {ctrsv_form::def_mc, ctrsv_form::cbwr, ctrsv_form::avx, ctrsv_form::avx2,
                       ctrsv_form::avx512, ctrsv_form::avx512_tkr}) {
    problem p(40, 40, 1, true, false, 9, 2, 0);  // A 8 bytes off 16: the def peel runs
    qvn::ref::ctrsv_diag_ref(f, 1, true, false, 40, p.a.p, p.lda, p.x.p, 1);
    seen.insert(std::string(reinterpret_cast<const char*>(p.x.p), p.span() * sizeof(float)));
  }
  EXPECT_EQ(seen.size(), 6u);
  if (qvn_test::can_run_case(target::def, "placement of", "def")) {
    std::set<std::string> bits;
    for (int as : {0, 2}) {
      problem p(19, 19, 1, true, false, 10, as, 0);
      run(find(target::def).k[1][1][0], p, 1);
      bits.insert(std::string(reinterpret_cast<const char*>(p.x.p), p.span() * sizeof(float)));
    }
    EXPECT_EQ(bits.size(), 2u) << "moving A by one element should move the def pair steps";
  }
}

TEST(CtrsvMembers, SolutionsAgreeWithLongDouble) {
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int op = 0; op < 3; ++op)
      for (int up = 0; up < 2; ++up)
        for (int un = 0; un < 2; ++un)
          for (int64_t nb : {1, 13, 32, 45})
            for (int64_t inc : {1, -2}) {
              problem p(nb, nb, inc, up, un, 21);
              std::vector<std::complex<float>> b(nb);
              for (int64_t i = 0; i < nb; ++i) b[i] = {p.xe(i)[0], p.xe(i)[1]};
              run(m.k[op][up][un], p, op);
              EXPECT_LE(residual(p, op, b), 16 * nb * 6e-8L)
                  << qvn_test::target_name(m.t) << " " << case_name(op, up, un) << " nb " << nb
                  << " incx " << inc;
            }
  }
}

// The division: in double, so diagonals whose squares leave the single
// range still divide exactly (x = d gives 1); the C kernels divide by the
// conjugate (A = i, x = 1 gives i); a zero diagonal gives NaN; nb <= 0
// touches nothing.
TEST(CtrsvMembers, DivisionAndEmptyBlocks) {
  const void* nowhere = qvn_test::no_access_page();
  ASSERT_NE(nowhere, nullptr);
  struct div_case {
    float ar, ai, xr, xi;
    int op;
    float wr, wi;  // NaN: expect NaN in both parts
  };
  const div_case cases[] = {
      {1e20f, 3e19f, 1e20f, 3e19f, 1, 1.0f, 0.0f},   {1e-30f, -2e-30f, 1e-30f, -2e-30f, 0, 1.0f, 0.0f},
      {0.0f, 1.0f, 1.0f, 0.0f, 2, 0.0f, 1.0f},       {0.0f, 1.0f, 1.0f, 0.0f, 1, 0.0f, -1.0f},
      {0.0f, 0.0f, 1.0f, 2.0f, 0, NAN, NAN},
  };
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int op = 0; op < 3; ++op)
      for (int up = 0; up < 2; ++up)
        for (int un = 0; un < 2; ++un)
          for (int64_t nb : {0, -2}) {
            const int64_t one = 1;
            m.k[op][up][un](&nb, static_cast<const float*>(nowhere), &one,
                            const_cast<float*>(static_cast<const float*>(nowhere)), &one);
          }
    for (const div_case& c : cases)
      for (int up = 0; up < 2; ++up) {
        const int64_t one = 1;
        const float a[2] = {c.ar, c.ai};
        float x[2] = {c.xr, c.xi};
        m.k[c.op][up][0](&one, a, &one, x, &one);
        if (std::isnan(c.wr)) {
          EXPECT_TRUE(std::isnan(x[0]) && std::isnan(x[1])) << qvn_test::target_name(m.t);
        } else {
          EXPECT_EQ(x[0], c.wr) << qvn_test::target_name(m.t) << " op " << c.op;
          EXPECT_EQ(x[1], c.wi) << qvn_test::target_name(m.t) << " op " << c.op;
        }
        float y[2] = {c.xr, c.xi};
        m.k[c.op][up][1](&one, a, &one, y, &one);  // unit: unchanged bit for bit
        const float unchanged[2] = {c.xr, c.xi};
        EXPECT_EQ(std::memcmp(y, unchanged, sizeof y), 0) << qvn_test::target_name(m.t);
      }
  }
}

// Whether a column's sum opens an accumulator shows in the sign of a zero:
// with the column of A all +0 and the other entries of x positive, a unit
// upper T solve on the general path (incx 2) keeps x_j = -0 when the column
// is summed one row at a time, and turns it into +0 when lanes starting at
// +0 are added to it.
TEST(CtrsvMembers, SignedZeroShowsWhereAccumulatorsOpen) {
  struct row {
    target t;
    bool minus[3];  // for j = 2, 5, 9
  };
  const row rows[] = {
      {target::def, {true, true, false}},    {target::mc, {true, true, false}},
      {target::cbwr, {false, false, false}}, {target::mc3, {false, false, false}},
      {target::avx, {true, true, false}},    {target::avx2, {true, true, false}},
      {target::avx512, {true, false, false}}, {target::avx512_tkr, {false, false, false}},
  };
  const int64_t js[3] = {2, 5, 9};
  for (const row& r : rows) {
    if (!qvn_test::can_run(r.t)) continue;
    for (int k = 0; k < 3; ++k) {
      problem p(12, 12, 2, true, true, 1);
      for (int64_t j = 0; j < 12; ++j)
        for (int64_t i = 0; i < j; ++i) p.a.p[2 * (i + j * 12)] = p.a.p[2 * (i + j * 12) + 1] = 0.0f;
      for (int64_t i = 0; i < 12; ++i) p.xe(i)[0] = p.xe(i)[1] = 1.0f;
      p.xe(js[k])[0] = p.xe(js[k])[1] = -0.0f;
      run(find(r.t).k[1][1][1], p, 1);
      EXPECT_EQ(std::signbit(p.xe(js[k])[0]), r.minus[k])
          << qvn_test::target_name(r.t) << " column " << js[k];
      EXPECT_EQ(p.xe(js[k])[0], 0.0f);
    }
  }
}

// Where a negative increment puts the entries, on an order-3 problem with
// exact arithmetic (small complex integers, diagonal 1, 2, 4): op N and the
// lower T and C kernels find entries 0, 1, 2 at x, x-1, x-2 (in elements)
// from the address given; the upper T and C kernels get the lowest address
// and find them at x+2, x+1, x.
TEST(CtrsvMembers, NegativeIncrementPlacement) {
  using cf = std::complex<float>;
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int op = 0; op < 3; ++op)
      for (int up = 0; up < 2; ++up) {
        cf A[9];
        bool in[9];
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) {
            in[i + 3 * j] = i == j || (i < j) == static_cast<bool>(up);
            A[i + 3 * j] = i == j ? cf(static_cast<float>(1 << i), 0)
                                  : cf(static_cast<float>(1 + i + j), static_cast<float>(i - j));
            if (!in[i + 3 * j]) A[i + 3 * j] = cf(NAN, NAN);
          }
        const cf y[3] = {{1, 2}, {-2, 1}, {3, -1}};
        cf b[3];
        for (int i = 0; i < 3; ++i) {
          b[i] = 0;
          for (int k = 0; k < 3; ++k) {
            const int r = op ? k : i, c = op ? i : k;
            if (!in[r + 3 * c]) continue;
            b[i] += (op == 2 ? std::conj(A[r + 3 * c]) : A[r + 3 * c]) * y[k];
          }
        }
        cf buf[7];
        for (cf& v : buf) v = cf(kGap, kGap);
        const bool low = op && up;  // given the lowest address
        for (int i = 0; i < 3; ++i) buf[4 - i] = b[i];
        const int64_t nb = 3, lda = 3, inc = -1;
        m.k[op][up][0](&nb, reinterpret_cast<const float*>(A), &lda,
                       reinterpret_cast<float*>(low ? buf + 2 : buf + 4), &inc);
        for (int i = 0; i < 3; ++i)
          EXPECT_EQ(buf[4 - i], y[i]) << qvn_test::target_name(m.t) << " " << case_name(op, up, false)
                                      << " entry " << i;
        for (int i : {0, 1, 5, 6}) EXPECT_EQ(buf[i], cf(kGap, kGap));
      }
  }
}

// Blocks flush against guard pages: A's last column ends at the upper guard
// and x lies against one guard or the other.
TEST(CtrsvMembers, StayInsideTheirOperands) {
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int op = 0; op < 3; ++op)
      for (int up = 0; up < 2; ++up)
        for (int64_t nb : {1, 7, 9, 16, 17, 33})
          for (int64_t inc : {1, -1, 2})
            for (bool at_end : {true, false}) {
              problem src(nb, nb, inc, up, false, 77);
              const int64_t alen = 2 * nb * nb, xlen = src.span();
              qvn_test::guarded_array<float> ga(alen, at_end), gx(xlen, at_end);
              std::memcpy(ga.data, src.a.p, alen * sizeof(float));
              std::memcpy(gx.data, src.x.p, xlen * sizeof(float));
              float* kx = gx.data + (src.kx(op) - src.x.p);
              m.k[op][up][0](&nb, ga.data, &nb, kx, &inc);
              qvn::ref::ctrsv_diag_ref(m.form, op, up, false, nb, src.a.p, nb, src.kx(op), inc);
              if (m.form == ctrsv_form::def_mc) continue;  // placement differs
              EXPECT_EQ(std::memcmp(gx.data, src.x.p, xlen * sizeof(float)), 0)
                  << qvn_test::target_name(m.t) << " " << case_name(op, up, false) << " nb " << nb
                  << " incx " << inc;
            }
  }
}

}  // namespace

}  // namespace test_ctrsv_members
