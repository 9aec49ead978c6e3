// The unblocked CTRSM solvers of the def target, the reproducible mode and
// the avx target:
// each equals its scalar reference bit for bit in every option case (T and
// C apart), at both 8-byte phases of B; they divide exactly by subnormal
// diagonals; they honour the zero-alpha, empty-size and unit-diagonal rules;
// and the solutions are accurate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas3/c/ctrsm.h"
#include "ctrsm_test_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrsm_unblocked {

namespace {

using ctrsm_ref::cx;
using qvn_test::target;

using ctrsm_ref::ub;

struct member {
  const char* name;
  target tgt;
  ub kind;
  qvn::ctrsm_sig* fn;      // the fifteen-argument members
  qvn::ctrsm11_sig* fn11;  // the eleven-argument avx member
  bool def() const { return kind == ub::def; }
};
const member k_members[] = {
    {"def", target::def, ub::def, &qvn::def::ctrsm_unblocked_def, nullptr},
    {"cbwr", target::cbwr, ub::cbwr, &qvn::cbwr::ctrsm_unblocked_cbwr, nullptr},
    {"avx", target::avx, ub::avx4, nullptr, &qvn::avx::ctrsm_unblocked_avx},
};

void call(const member& mb, char s, char u, char t, char d, int64_t m, int64_t n, const float* al,
          const float* a, int64_t lda, float* b, int64_t ldb) {
  if (mb.fn) mb.fn(&s, &u, &t, &d, &m, &n, al, a, &lda, b, &ldb, 1, 1, 1, 1);
  else mb.fn11(&s, &u, &t, &d, &m, &n, al, a, &lda, b, &ldb);
}

void reference(ub kind, char s, char u, char t, char d, int64_t m, int64_t n, cx al,
               const float* a, int64_t lda, float* b, int64_t ldb) {
  if (kind == ub::def) ctrsm_ref::unblocked<ub::def>(s, u, t, d, m, n, al, a, lda, b, ldb);
  else if (kind == ub::cbwr) ctrsm_ref::unblocked<ub::cbwr>(s, u, t, d, m, n, al, a, lda, b, ldb);
  else ctrsm_ref::unblocked<ub::avx4>(s, u, t, d, m, n, al, a, lda, b, ldb);
}

const char k_sides[] = {'L', 'R'}, k_uplos[] = {'U', 'L'}, k_trans[] = {'N', 'T', 'C'},
           k_diags[] = {'N', 'U'};

// Every case, sizes around the 8-term stages, B at phase 0 and 2 floats
// (8 bytes) past a 16-byte boundary: bitwise against the reference, and
// accurate in long double.
TEST(CtrsmUnblocked, MatchesReferenceInEveryCase) {
  const int64_t sizes[][2] = {{1, 1}, {3, 2}, {9, 4}, {17, 3}, {2, 19}, {26, 5}};
  const float alphas[][2] = {{1.0f, 0.0f}, {0.75f, -1.25f}};
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "member", mb.name)) continue;
    for (char s : k_sides) for (char u : k_uplos) for (char t : k_trans) for (char d : k_diags)
      for (const auto& sz : sizes) for (const auto& al : alphas) for (int64_t shift : {0, 2}) {
        const int64_t M = sz[0], N = sz[1], T = s == 'L' ? M : N;
        const int64_t lda = T + 3, ldb = M + 1;
        std::vector<float> a(2 * lda * T);
        ctrsm_ref::fill_triangle(a.data(), T, lda, static_cast<uint32_t>(M * 31 + N));
        ctrsm_ref::placed b(2 * ldb * N, shift), want(2 * ldb * N, shift);
        ctrsm_ref::fill_wide(b.p, 2 * ldb * N, static_cast<uint32_t>(M + 7 * N));
        std::vector<float> b0(b.p, b.p + 2 * ldb * N);
        std::copy(b0.begin(), b0.end(), want.p);
        call(mb, s, u, t, d, M, N, al, a.data(), lda, b.p, ldb);
        reference(mb.kind, s, u, t, d, M, N, cx{al[0], al[1]}, a.data(), lda, want.p, ldb);
        ASSERT_TRUE(ctrsm_ref::same_bits(b.p, want.p, 2 * ldb * N))
            << mb.name << " " << s << u << t << d << " m=" << M << " n=" << N << " shift=" << shift;
        EXPECT_LT(ctrsm_ref::residual(s, u, t, d, M, N, cx{al[0], al[1]}, a.data(), lda, b0.data(),
                                      b.p, ldb),
                  1e-5L);
      }
  }
}

// The grouping of side-left op T/C sums: the reproducible and avx members
// ignore the placement of B, the def member follows it (same data, 8 bytes
// apart).
TEST(CtrsmUnblocked, PlacementChangesOnlyTheDefMember) {
  const int64_t M = 24, N = 6, lda = M, ldb = M;
  std::vector<float> a(2 * lda * M);
  ctrsm_ref::fill_triangle(a.data(), M, lda, 5);
  const float one[2] = {1.0f, 0.0f};
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "member", mb.name)) continue;
    ctrsm_ref::placed b0(2 * ldb * N, 0), b2(2 * ldb * N, 2);
    ctrsm_ref::fill_wide(b0.p, 2 * ldb * N, 9);
    std::copy(b0.p, b0.p + 2 * ldb * N, b2.p);
    call(mb, 'L', 'U', 'C', 'N', M, N, one, a.data(), lda, b0.p, ldb);
    call(mb, 'L', 'U', 'C', 'N', M, N, one, a.data(), lda, b2.p, ldb);
    EXPECT_EQ(ctrsm_ref::same_bits(b0.p, b2.p, 2 * ldb * N), !mb.def()) << mb.name;
  }
}

// Subnormal divisors are divided exactly, where a reciprocal would
// overflow; zero alpha clears B without reading A; empty sizes touch
// nothing; a unit diagonal is never read; op T/C multiplies by alpha even
// when it is one.
TEST(CtrsmUnblocked, EdgeRules) {
  const float one[2] = {1.0f, 0.0f};
  const float s = std::ldexp(1.0f, -149);
  struct sub_case {
    char trans;
    float a[2], b[2], want[2];
  };
  const sub_case subs[] = {
      {'N', {std::ldexp(1.0f, -140), 0}, {std::ldexp(1.0f, -139), std::ldexp(1.0f, -140)}, {2, 1}},
      {'T', {s, s}, {s, 0}, {0.5f, -0.5f}},
      {'C', {s, s}, {s, 0}, {0.5f, 0.5f}},
      {'N', {s, s}, {s, 0}, {0.5f, -0.5f}},
  };
  const float qnan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "member", mb.name)) continue;
    for (const sub_case& c : subs)
      for (char side : k_sides) {
        float b[2] = {c.b[0], c.b[1]};
        call(mb, side, 'U', c.trans, 'N', 1, 1, one, c.a, 1, b, 1);
        EXPECT_EQ(b[0], c.want[0]) << mb.name << side << c.trans;
        EXPECT_EQ(b[1], c.want[1]) << mb.name << side << c.trans;
      }
    // alpha -0 + 0i: B all +0.0 (NaN and infinity included), A not read.
    {
      const float z[2] = {-0.0f, 0.0f};
      float b[8] = {qnan, inf, 1, 2, -3, qnan, 4, 5};
      call(mb, 'L', 'U', 'N', 'N', 2, 2, z, nullptr, 2, b, 2);
      for (float v : b) EXPECT_TRUE(v == 0.0f && !std::signbit(v)) << mb.name;
    }
    // Empty sizes: nothing read or written.
    {
      float b[2] = {qnan, 7};
      call(mb, 'L', 'U', 'N', 'N', 0, 3, one, nullptr, 1, b, 1);
      call(mb, 'R', 'L', 'T', 'N', 3, 0, one, nullptr, 1, b, 1);
      EXPECT_TRUE(std::isnan(b[0]) && b[1] == 7.0f);
    }
    // Unit diagonal: NaN on it has no effect; op T/C still forms alpha*b.
    {
      const float a[2] = {qnan, qnan};
      float bn[2] = {inf, 0.0f}, bt[2] = {inf, 0.0f};
      call(mb, 'L', 'U', 'N', 'U', 1, 1, one, a, 1, bn, 1);
      call(mb, 'L', 'U', 'T', 'U', 1, 1, one, a, 1, bt, 1);
      EXPECT_TRUE(bn[0] == inf && bn[1] == 0.0f) << mb.name;
      EXPECT_TRUE(bt[0] == inf && std::isnan(bt[1])) << mb.name;
    }
    // A zero diagonal element makes both parts NaN, even for a zero B.
    {
      const float a[2] = {0.0f, 0.0f};
      float b[2] = {0.0f, 0.0f};
      call(mb, 'R', 'L', 'N', 'N', 1, 1, one, a, 1, b, 1);
      EXPECT_TRUE(std::isnan(b[0]) && std::isnan(b[1])) << mb.name;
    }
  }
}

// A and B flush against guard pages at both ends (lda = order, ldb = M),
// the triangle opposite to uplo and the diagonal of a unit call filled with
// NaN: every case stays inside its operands and reads only its triangle.
TEST(CtrsmUnblocked, StaysInsideOperands) {
  const float al[2] = {1.5f, 0.25f};
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "member", mb.name)) continue;
    for (char s : k_sides) for (char u : k_uplos) for (char t : k_trans) for (char d : k_diags) {
      const int64_t M = 11, N = 9, T = s == 'L' ? M : N, lda = T, ldb = M;
      const size_t abytes = sizeof(float) * 2 * lda * T, bbytes = sizeof(float) * 2 * ldb * N;
      for (bool at_end : {false, true}) {
        qvn_test::guard_pages ga(abytes), gb(bbytes);
        ASSERT_NE(ga.map, nullptr);
        ASSERT_NE(gb.map, nullptr);
        float* a = reinterpret_cast<float*>(ga.map + ga.page + (at_end ? ga.span - abytes : 0));
        float* b = reinterpret_cast<float*>(gb.map + gb.page + (at_end ? gb.span - bbytes : 0));
        ctrsm_ref::fill_triangle(a, T, lda, 61);
        for (int64_t j = 0; j < T; ++j)
          for (int64_t i = 0; i < T; ++i) {
            const bool own = i == j ? d == 'N' : u == 'U' ? i < j : i > j;
            if (!own) a[2 * (i + j * lda)] = a[2 * (i + j * lda) + 1] = std::nanf("");
          }
        ctrsm_ref::fill_wide(b, 2 * ldb * N, 62);
        call(mb, s, u, t, d, M, N, al, a, lda, b, ldb);
        for (int64_t i = 0; i < 2 * ldb * N; ++i)
          ASSERT_FALSE(std::isnan(b[i])) << mb.name << s << u << t << d;
      }
    }
  }
}

}  // namespace

}  // namespace test_ctrsm_unblocked
