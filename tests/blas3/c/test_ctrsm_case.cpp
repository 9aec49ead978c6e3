// The CTRSM case kernels of the def target and the reproducible mode: each
// equals its scalar reference bit for bit for every triangle, op letter
// (T and C apart) and diagonal, for block orders 1 to 32 and several
// placements of A and B (the def kernels regroup by address, the
// reproducible ones never); alpha and the letters a kernel does not own are
// ignored; a unit diagonal and the opposite triangle are never read; the
// kernels stay inside their operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas3/c/ctrsm.h"
#include "ctrsm_test_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrsm_case {

namespace {

using qvn_test::target;

enum class fam { left_upper_n, left_lower_n, left_tc, right_n, right_tc };

struct kernel {
  const char* name;
  target tgt;
  bool def;
  fam f;
  qvn::ctrsm_sig* fn;
};
const kernel k_kernels[] = {
    {"left_upper_n_def", target::def, true, fam::left_upper_n, &qvn::def::ctrsm_case_left_upper_n_def},
    {"left_lower_n_def", target::def, true, fam::left_lower_n, &qvn::def::ctrsm_case_left_lower_n_def},
    {"left_tc_def", target::def, true, fam::left_tc, &qvn::def::ctrsm_case_left_tc_def},
    {"right_n_def", target::def, true, fam::right_n, &qvn::def::ctrsm_case_right_n_def},
    {"right_tc_def", target::def, true, fam::right_tc, &qvn::def::ctrsm_case_right_tc_def},
    {"left_upper_n_cbwr", target::cbwr, false, fam::left_upper_n, &qvn::cbwr::ctrsm_case_left_upper_n_cbwr},
    {"left_lower_n_cbwr", target::cbwr, false, fam::left_lower_n, &qvn::cbwr::ctrsm_case_left_lower_n_cbwr},
    {"left_tc_cbwr", target::cbwr, false, fam::left_tc, &qvn::cbwr::ctrsm_case_left_tc_cbwr},
    {"right_n_cbwr", target::cbwr, false, fam::right_n, &qvn::cbwr::ctrsm_case_right_n_cbwr},
    {"right_tc_cbwr", target::cbwr, false, fam::right_tc, &qvn::cbwr::ctrsm_case_right_tc_cbwr},
};

bool is_left(fam f) { return f == fam::left_upper_n || f == fam::left_lower_n || f == fam::left_tc; }

// The kernel's reference on (m, n) with the triangle, op and diagonal given.
void reference(const kernel& k, bool upper, char trans, bool nonunit, int64_t m, int64_t n,
               const float* a, int64_t lda, float* b, int64_t ldb) {
  const bool cj = trans == 'C' || trans == 'c';
  switch (k.f) {
    case fam::left_upper_n:
    case fam::left_lower_n:
      upper = k.f == fam::left_upper_n;
      if (k.def) ctrsm_ref::left_case<true>(upper, false, false, nonunit, m, n, a, lda, b, ldb);
      else ctrsm_ref::left_case<false>(upper, false, false, nonunit, m, n, a, lda, b, ldb);
      break;
    case fam::left_tc:
      if (k.def) ctrsm_ref::left_case<true>(upper, true, cj, nonunit, m, n, a, lda, b, ldb);
      else ctrsm_ref::left_case<false>(upper, true, cj, nonunit, m, n, a, lda, b, ldb);
      break;
    case fam::right_n:
      if (k.def) ctrsm_ref::right_case<true>(upper, false, false, nonunit, m, n, a, lda, b, ldb);
      else ctrsm_ref::right_case<false>(upper, false, false, nonunit, m, n, a, lda, b, ldb);
      break;
    case fam::right_tc:
      ctrsm_ref::right_case<false>(upper, true, cj, nonunit, m, n, a, lda, b, ldb);
      break;
  }
}

void call(const kernel& k, char s, char u, char t, char d, int64_t m, int64_t n, const float* al,
          const float* a, int64_t lda, float* b, int64_t ldb) {
  k.fn(&s, &u, &t, &d, &m, &n, al, a, &lda, b, &ldb, 1, 1, 1, 1);
}

// Triangle order 1..32 and a few widths; A and B at phases 0, 1 (off the
// 8-byte grid) and 2 floats; lda odd and even, so that neighbouring columns
// of A take different peels.
TEST(CtrsmCase, MatchesReference) {
  const int64_t orders[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 17, 21, 31, 32};
  const int64_t others[] = {1, 6};
  const float two[2] = {2.0f, 0.0f};  // not read: the kernels solve with alpha one
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.tgt, "kernel", k.name)) continue;
    const bool left = is_left(k.f);
    const bool tc = k.f == fam::left_tc || k.f == fam::right_tc;
    for (int64_t tri : orders) for (int64_t oth : others) for (char u : {'U', 'l'})
      for (char t : tc ? std::vector<char>{'T', 'C', 'c'} : std::vector<char>{'N'})
        for (char d : {'N', 'u'}) for (int64_t sha : {0, 2, 1}) for (int64_t shb : {0, 2, 1}) {
          if ((sha == 1) != (shb == 1)) continue;
          const int64_t m = left ? tri : oth, n = left ? oth : tri;
          const int64_t lda = tri + (tri % 2 ? 2 : 1), ldb = m + 3;
          ctrsm_ref::placed a(2 * lda * tri, sha);
          ctrsm_ref::fill_triangle(a.p, tri, lda, static_cast<uint32_t>(tri * 7 + oth));
          if (d != 'N')
            for (int64_t i = 0; i < tri; ++i) a.p[2 * (i + i * lda)] = std::nanf("");
          ctrsm_ref::placed b(2 * ldb * n, shb), want(2 * ldb * n, shb);
          ctrsm_ref::fill_wide(b.p, 2 * ldb * n, static_cast<uint32_t>(tri + 5 * oth));
          std::copy(b.p, b.p + 2 * ldb * n, want.p);
          call(k, 'X', u, t, d, m, n, two, a.p, lda, b.p, ldb);
          reference(k, u == 'U', t, d == 'N', m, n, a.p, lda, want.p, ldb);
          ASSERT_TRUE(ctrsm_ref::same_bits(b.p, want.p, 2 * ldb * n))
              << k.name << " " << u << t << d << " m=" << m << " n=" << n << " phases " << sha
              << "," << shb;
        }
  }
}

// The def kernels regroup their sums with the placement of the stream they
// align on; the reproducible ones do not. Same data, 8 bytes apart.
TEST(CtrsmCase, PlacementMattersOnlyForDefKernels) {
  const int64_t tri = 13, oth = 8;
  const float one[2] = {1.0f, 0.0f};
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.tgt, "kernel", k.name)) continue;
    const bool left = is_left(k.f);
    const int64_t m = left ? tri : oth, n = left ? oth : tri, lda = tri, ldb = m;
    const char u = k.f == fam::left_lower_n ? 'L' : 'U';
    const char t = k.f == fam::left_tc || k.f == fam::right_tc ? 'T' : 'N';
    std::vector<float> res[2];
    for (int64_t sh : {0, 2}) {
      // B and A move together so every stream changes phase.
      ctrsm_ref::placed a(2 * lda * tri, sh), b(2 * ldb * n, sh);
      ctrsm_ref::fill_triangle(a.p, tri, lda, 3);
      ctrsm_ref::fill_wide(b.p, 2 * ldb * n, 4);
      call(k, 'X', u, t, 'N', m, n, one, a.p, lda, b.p, ldb);
      res[sh / 2].assign(b.p, b.p + 2 * ldb * n);
    }
    const bool same = ctrsm_ref::same_bits(res[0].data(), res[1].data(), 2 * ldb * n);
    const bool moves = k.def && k.f != fam::right_tc;
    EXPECT_EQ(same, !moves) << k.name;
  }
}

// Operands flush against guard pages: the last element of A and of B end
// on a page, the triangle opposite the kernel's own and the diagonal of a
// unit call hold NaN, and nothing outside the m x n block of B changes.
TEST(CtrsmCase, StaysInsideOperands) {
  const float one[2] = {1.0f, 0.0f};
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.tgt, "kernel", k.name)) continue;
    const bool left = is_left(k.f);
    for (int64_t tri : {1, 5, 32}) for (char u : {'U', 'L'}) for (char d : {'N', 'U'}) {
      const int64_t oth = 7, m = left ? tri : oth, n = left ? oth : tri;
      const int64_t lda = tri, ldb = m;
      const bool upper = k.f == fam::left_upper_n || (k.f != fam::left_lower_n && u == 'U');
      const char t = k.f == fam::left_tc || k.f == fam::right_tc ? 'C' : 'N';
      qvn_test::guard_pages ga(sizeof(float) * 2 * lda * tri), gb(sizeof(float) * 2 * ldb * n);
      ASSERT_NE(ga.map, nullptr);
      ASSERT_NE(gb.map, nullptr);
      float* a = reinterpret_cast<float*>(ga.map + ga.page + ga.span) - 2 * lda * tri;
      float* b = reinterpret_cast<float*>(gb.map + gb.page + gb.span) - 2 * ldb * n;
      ctrsm_ref::fill_triangle(a, tri, lda, 11);
      for (int64_t j = 0; j < tri; ++j)
        for (int64_t i = 0; i < tri; ++i) {
          const bool own = i == j ? d == 'N' : upper ? i < j : i > j;
          if (!own) a[2 * (i + j * lda)] = a[2 * (i + j * lda) + 1] = std::nanf("");
        }
      ctrsm_ref::fill_wide(b, 2 * ldb * n, 12);
      std::vector<float> want(b, b + 2 * ldb * n);
      call(k, 'X', u, t, d, m, n, one, a, lda, b, ldb);
      reference(k, u == 'U', t, d == 'N', m, n, a, lda, want.data(), ldb);
      EXPECT_TRUE(ctrsm_ref::same_bits(b, want.data(), 2 * ldb * n)) << k.name << u << d << tri;
      for (int64_t i = 0; i < 2 * ldb * n; ++i) ASSERT_FALSE(std::isnan(b[i])) << k.name << u << d;
    }
  }
}

// A non-unit triangle longer than the kernels' table of reciprocals (a
// direct caller's; the layers pass at most 32) goes whole to the plain
// solver of the same twin, with alpha one: its bits, and nothing written
// outside B.
TEST(CtrsmCase, LongTrianglesTakeThePlainSolver) {
  const float one[2] = {1.0f, 0.0f};
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.tgt, "kernel", k.name)) continue;
    const bool left = is_left(k.f);
    const int64_t tri = 150, oth = 3, m = left ? tri : oth, n = left ? oth : tri;
    const int64_t lda = tri, ldb = m;
    for (char u : {'U', 'L'}) {
      const char up = k.f == fam::left_upper_n ? 'U' : k.f == fam::left_lower_n ? 'L' : u;
      const char t = k.f == fam::left_tc || k.f == fam::right_tc ? 'C' : 'N';
      std::vector<float> a(2 * lda * tri);
      ctrsm_ref::fill_triangle(a.data(), tri, lda, 21);
      qvn_test::guard_pages gb(sizeof(float) * 2 * ldb * n);
      ASSERT_NE(gb.map, nullptr);
      float* b = reinterpret_cast<float*>(gb.map + gb.page + gb.span) - 2 * ldb * n;
      ctrsm_ref::fill_wide(b, 2 * ldb * n, 22);
      std::vector<float> want(b, b + 2 * ldb * n);
      const char side = left ? 'L' : 'R', diag = 'N';
      (k.def ? qvn::def::ctrsm_unblocked_def : qvn::cbwr::ctrsm_unblocked_cbwr)(
          &side, &up, &t, &diag, &m, &n, one, a.data(), &lda, want.data(), &ldb, 1, 1, 1, 1);
      call(k, 'X', u, t, diag, m, n, one, a.data(), lda, b, ldb);
      EXPECT_TRUE(ctrsm_ref::same_bits(b, want.data(), 2 * ldb * n)) << k.name << u;
    }
  }
}

// Small documented values: 5 times the single nearest 1/3 (a product with
// the reciprocal, not a quotient); the reciprocal of a tiny diagonal
// overflows (the variants keep such diagonals away); a zero diagonal gives
// NaN; n or m of 0 touch nothing.
TEST(CtrsmCase, DocumentedValues) {
  const float one[2] = {1.0f, 0.0f};
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.tgt, "kernel", k.name)) continue;
    const char t = k.f == fam::left_tc || k.f == fam::right_tc ? 'T' : 'N';
    const float a3[2] = {3.0f, 0.0f};
    float b[2] = {5.0f, 0.0f};
    call(k, 'X', 'U', t, 'N', 1, 1, one, a3, 1, b, 1);
    EXPECT_EQ(b[0], 5.0f * (1.0f / 3.0f)) << k.name;
    EXPECT_EQ(b[1], 0.0f) << k.name;
    const float tiny[2] = {std::ldexp(1.0f, -140), 0.0f};
    float c[2] = {1.0f, 0.5f};
    call(k, 'X', 'U', t, 'N', 1, 1, one, tiny, 1, c, 1);
    EXPECT_TRUE(std::isinf(c[0]) && std::isinf(c[1])) << k.name;
    const float z[2] = {0.0f, 0.0f};
    float e[2] = {0.0f, 0.0f};
    call(k, 'X', 'U', t, 'n', 1, 1, one, z, 1, e, 1);
    EXPECT_TRUE(std::isnan(e[0]) && std::isnan(e[1])) << k.name;
    float f[2] = {7.0f, 8.0f};
    call(k, 'X', 'U', t, 'U', 1, 0, one, nullptr, 1, f, 1);
    call(k, 'X', 'U', t, 'U', 0, 1, one, nullptr, 1, f, 1);
    EXPECT_TRUE(f[0] == 7.0f && f[1] == 8.0f) << k.name;
  }
}

}  // namespace

}  // namespace test_ctrsm_case
