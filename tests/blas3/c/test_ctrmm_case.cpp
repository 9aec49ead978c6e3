// The CTRMM case kernels of the def target and the reproducible mode: each
// equals its scalar reference bit for bit for both triangles, both
// diagonals and block orders around the group and step edges, at several
// placements of A and B and odd and even leading dimensions (the def left
// op-N and op-T kernels pair their sums by an address, the others never);
// the opposite triangle, and the diagonal when unit, are never read (they
// hold NaN); rows past m are untouched; the kernels stay inside their
// operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/c/ctrmm.h"
#include "ctrmm_test_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrmm_case {

namespace {

using qvn_test::target;

struct kernel {
  const char* name;
  target tgt;
  bool def;
  bool left;
  int op;  // ctrmm_ref::N, T, C
  qvn::ctrmm_case_sig* fn;
};
const kernel k_kernels[] = {
    {"left_n_def", target::def, true, true, ctrmm_ref::N, &qvn::def::ctrmm_case_left_n_def},
    {"left_t_def", target::def, true, true, ctrmm_ref::T, &qvn::def::ctrmm_case_left_t_def},
    {"left_c_def", target::def, true, true, ctrmm_ref::C, &qvn::def::ctrmm_case_left_c_def},
    {"right_n_def", target::def, true, false, ctrmm_ref::N, &qvn::def::ctrmm_case_right_n_def},
    {"right_t_def", target::def, true, false, ctrmm_ref::T, &qvn::def::ctrmm_case_right_t_def},
    {"right_c_def", target::def, true, false, ctrmm_ref::C, &qvn::def::ctrmm_case_right_c_def},
    {"left_n_cbwr", target::cbwr, false, true, ctrmm_ref::N, &qvn::cbwr::ctrmm_case_left_n_cbwr},
    {"left_t_cbwr", target::cbwr, false, true, ctrmm_ref::T, &qvn::cbwr::ctrmm_case_left_t_cbwr},
    {"left_c_cbwr", target::cbwr, false, true, ctrmm_ref::C, &qvn::cbwr::ctrmm_case_left_c_cbwr},
    {"right_n_cbwr", target::cbwr, false, false, ctrmm_ref::N, &qvn::cbwr::ctrmm_case_right_n_cbwr},
    {"right_t_cbwr", target::cbwr, false, false, ctrmm_ref::T, &qvn::cbwr::ctrmm_case_right_t_cbwr},
    {"right_c_cbwr", target::cbwr, false, false, ctrmm_ref::C, &qvn::cbwr::ctrmm_case_right_c_cbwr},
};

void reference(const kernel& k, bool upper, bool nonunit, int64_t m, int64_t n,
               const float* alpha, const float* a, int64_t lda, float* b, int64_t ldb,
               const float* b_place) {
  if (!k.left) ctrmm_ref::right_case(k.op, upper, nonunit, m, n, alpha, a, lda, b, ldb);
  else if (k.op == ctrmm_ref::C) ctrmm_ref::left_c_case(upper, nonunit, m, n, alpha, a, lda, b, ldb);
  else ctrmm_ref::left_nt_case(k.op, k.def, upper, nonunit, m, n, alpha, a, lda, b, ldb, b_place);
}

// Values of mixed magnitude and sign, so that another order of the same
// terms rounds differently.
float draw(std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-6, 6);
  return std::ldexp(u(g), e(g));
}

// A t by t triangle at the given float offset in a 64-byte aligned buffer;
// entries the kernel must not read hold NaN.
struct tri_buf {
  std::vector<float> mem;
  float* a;
};
tri_buf make_a(std::mt19937& g, int64_t t, int64_t lda, int64_t off, bool upper, bool nonunit) {
  tri_buf r;
  r.mem.assign(static_cast<size_t>(2 * lda * t + 32), std::numeric_limits<float>::quiet_NaN());
  float* base = r.mem.data();
  while (reinterpret_cast<uintptr_t>(base) % 64) ++base;
  r.a = base + off;
  for (int64_t j = 0; j < t; ++j)
    for (int64_t i = 0; i < t; ++i) {
      const bool in = upper ? i < j : i > j;
      if (in || (i == j && nonunit)) r.a[2 * (i + j * lda)] = draw(g), r.a[2 * (i + j * lda) + 1] = draw(g);
    }
  return r;
}

bool same_bits(const float* x, const float* y, size_t count) {
  return std::memcmp(x, y, count * sizeof(float)) == 0;
}

TEST(CtrmmCase, EveryKernelEqualsItsReference) {
  std::mt19937 g(17);
  const int64_t orders[] = {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 16, 17, 32};
  const int64_t others[] = {1, 3, 4, 5, 9};
  const float alphas[][2] = {{0.75f, -1.25f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
  // Float offsets of A and B from a 64-byte boundary (16-byte grid, 8 off
  // it, 4 off it) and leading-dimension pads (odd and even).
  const int64_t offs[] = {0, 2, 1};
  const int64_t pads[] = {0, 1, 2};
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.tgt, "kernel", k.name)) continue;
    int cases = 0;
    for (int64_t t : orders) {
      if (!k.left && t > 17) continue;
      for (int64_t o : others)
        for (int flags = 0; flags < 4; ++flags) {
          const bool upper = flags & 1, nonunit = flags & 2;
          const int64_t m = k.left ? t : o, n = k.left ? o : t;
          const int pl = cases % 3;
          const int64_t lda = t + pads[(cases / 3) % 3], ldb = m + pads[cases % 3];
          const float* al = alphas[(cases / 9) % 3];
          ++cases;
          tri_buf A = make_a(g, t, lda, offs[(pl + 1) % 3], upper, nonunit);
          std::vector<float> bm(static_cast<size_t>(2 * ldb * n + 32));
          float* bb = bm.data();
          while (reinterpret_cast<uintptr_t>(bb) % 64) ++bb;
          bb += offs[pl];
          for (int64_t i = 0; i < 2 * ldb * n; ++i) bb[i] = draw(g);
          std::vector<float> want(bb, bb + 2 * ldb * n);
          reference(k, upper, nonunit, m, n, al, A.a, lda, want.data(), ldb, bb);
          const int64_t up = upper, nu = nonunit;
          k.fn(&m, &n, al, A.a, &lda, bb, &ldb, &up, &nu);
          ASSERT_TRUE(same_bits(bb, want.data(), want.size()))
              << k.name << " m " << m << " n " << n << " upper " << upper << " nonunit "
              << nonunit << " lda " << lda << " ldb " << ldb << " B off " << offs[pl];
        }
    }
  }
}

// The def op-N kernel (A upper) pairs a group's terms by the placement of
// B(i+4, j): with B on the 16-byte grid and ldb odd, column 0 keeps the
// reproducible pairing and column 1 takes the shifted one; the reproducible
// kernel pairs both alike. The op-T kernel follows A(0, i), so an odd lda
// regroups the group [5, 9) of m = 9. Some data must tell the pairings apart.
TEST(CtrmmCase, DefPairingFollowsThePlacement) {
  if (!qvn_test::can_run_case(target::def, "kernel", "left_n_def")) return;
  std::mt19937 g(5);
  const int64_t m = 9, n = 2, ldb = 9, up = 1, nu = 0, lda = 9;
  const float al[2] = {1.0f, 0.0f};
  bool col1_differs = false, t_differs = false;
  for (int trial = 0; trial < 200 && !(col1_differs && t_differs); ++trial) {
    alignas(64) float b0[2 * 9 * 2 + 8], bd[2 * 9 * 2 + 8], bc[2 * 9 * 2 + 8];
    for (float& x : b0) x = draw(g);
    tri_buf A = make_a(g, m, lda, 0, true, false);
    std::memcpy(bd, b0, sizeof b0);
    std::memcpy(bc, b0, sizeof b0);
    qvn::def::ctrmm_case_left_n_def(&m, &n, al, A.a, &lda, bd, &ldb, &up, &nu);
    qvn::cbwr::ctrmm_case_left_n_cbwr(&m, &n, al, A.a, &lda, bc, &ldb, &up, &nu);
    ASSERT_TRUE(same_bits(bd, bc, 2 * m)) << "column 0 is on the 16-byte grid";
    col1_differs |= !same_bits(bd + 2 * ldb, bc + 2 * ldb, 2 * m);
    std::memcpy(bd, b0, sizeof b0);
    std::memcpy(bc, b0, sizeof b0);
    const int64_t lo = 0;
    qvn::def::ctrmm_case_left_t_def(&m, &n, al, A.a, &lda, bd, &ldb, &up, &lo);
    qvn::cbwr::ctrmm_case_left_t_cbwr(&m, &n, al, A.a, &lda, bc, &ldb, &up, &lo);
    t_differs |= !same_bits(bd, bc, 2 * ldb * n);
  }
  EXPECT_TRUE(col1_differs);
  EXPECT_TRUE(t_differs);
}

// The associations written out term by term for a few elements, straight
// from the documented examples, independent of the reference programs.
TEST(CtrmmCase, WorkedAssociations) {
  using ctrmm_ref::add;
  using ctrmm_ref::at;
  using ctrmm_ref::cj;
  using ctrmm_ref::cx;
  using ctrmm_ref::mul;
  std::mt19937 g(11);
  const float al[2] = {0.625f, -1.5f};
  const cx alc{al[0], al[1]};
  auto eq = [](cx x, const float* p) { return std::memcmp(&x, p, 8) == 0; };
  for (int trial = 0; trial < 20; ++trial) {
    // Right op T, A upper (op(A) lower), non-unit, n = 16: column 0 has
    // R = 15; row 0 is a grouped row, row 4 a leftover row.
    {
      const int64_t m = 5, n = 16, lda = 16, ldb = 5, up = 1, nu = 1;
      tri_buf A = make_a(g, n, lda, 0, true, true);
      std::vector<float> b(2 * ldb * n);
      for (float& x : b) x = draw(g);
      const std::vector<float> b0 = b;
      qvn::cbwr::ctrmm_case_right_t_cbwr(&m, &n, al, A.a, &lda, b.data(), &ldb, &up, &nu);
      for (int64_t i : {int64_t{0}, int64_t{4}}) {
        auto p = [&](int k) { return mul(at(b0.data(), i, k, ldb), at(A.a, 0, k, lda)); };
        const cx d = mul(at(b0.data(), i, 0, ldb), at(A.a, 0, 0, lda));
        cx s;
        if (i == 0) {
          cx u = d, v = p(2);
          for (int k = 1; k <= 13; k += 2) u = add(u, p(k));
          for (int k = 4; k <= 14; k += 2) v = add(v, p(k));
          s = add(add(u, v), p(15));
        } else {
          cx u = d;
          for (int k = 1; k <= 7; k += 2) u = add(u, p(k));
          const cx v = add(add(add(p(2), p(4)), p(6)), p(8));
          u = add(u, v);
          u = add(add(add(u, p(9)), p(11)), p(13));
          s = add(add(u, add(add(p(10), p(12)), p(14))), p(15));
        }
        EXPECT_TRUE(eq(mul(alc, s), &b[2 * i])) << "row " << i;
      }
    }
    // Left op N, A upper, unit, m = 9, row 0 of column 0 (group [0, 4),
    // outside rows 4..8), B(4, 0) on the 16-byte grid, 8 off it and 4 off.
    for (int64_t off : {int64_t{0}, int64_t{2}, int64_t{1}}) {
      const int64_t m = 9, n = 1, lda = 9, ldb = 9, up = 1, nu = 0;
      tri_buf A = make_a(g, m, lda, 0, true, false);
      alignas(64) float mem[2 * 9 + 32];
      // B(4, 0) sits 32 bytes after B(0, 0): the offset decides its grid.
      float* b = mem + 16 + off;
      for (int64_t i = 0; i < 18; ++i) b[i] = draw(g);
      float bc[18];
      std::memcpy(bc, b, sizeof bc);
      auto p = [&](int k) { return mul(at(A.a, 0, k, lda), at(bc, k, 0, ldb)); };
      const cx T = add(add(p(1), p(2)), p(3)), x = at(bc, 0, 0, ldb);
      const cx even = add(add(add(add(T, p(4)), p(6)), add(p(5), p(7))), p(8));
      const cx shift = add(add(add(add(T, p(4)), p(5)), p(7)), add(p(6), p(8)));
      const cx none = add(add(add(add(add(T, p(4)), p(5)), p(6)), p(7)), p(8));
      float bd[18];
      std::memcpy(bd, b, sizeof bd);
      qvn::cbwr::ctrmm_case_left_n_cbwr(&m, &n, al, A.a, &lda, bd, &ldb, &up, &nu);
      EXPECT_TRUE(eq(mul(alc, add(x, even)), bd)) << "cbwr, offset " << off;
      qvn::def::ctrmm_case_left_n_def(&m, &n, al, A.a, &lda, b, &ldb, &up, &nu);
      const cx want = off == 0 ? even : off == 2 ? shift : none;
      EXPECT_TRUE(eq(mul(alc, add(x, want)), b)) << "def, offset " << off;
    }
    // Right op N, A lower, n = 3, column 0, term by term: the real part
    // alike on every row, the imaginary products swapped on leftover rows.
    {
      const int64_t m = 5, n = 3, lda = 3, ldb = 5, up = 0, nu = 1;
      tri_buf A = make_a(g, n, lda, 0, false, true);
      std::vector<float> b(2 * ldb * n);
      for (float& x : b) x = draw(g);
      const std::vector<float> b0 = b;
      qvn::def::ctrmm_case_right_n_def(&m, &n, al, A.a, &lda, b.data(), &ldb, &up, &nu);
      for (int64_t i : {int64_t{0}, int64_t{4}}) {
        const cx s0 = mul(at(b0.data(), i, 0, ldb), at(A.a, 0, 0, lda));
        const cx b1 = at(b0.data(), i, 1, ldb), b2 = at(b0.data(), i, 2, ldb);
        const cx c1 = at(A.a, 1, 0, lda), c2 = at(A.a, 2, 0, lda);
        const float sr = (((s0.re + b1.re * c1.re) - b1.im * c1.im) + b2.re * c2.re) - b2.im * c2.im;
        const float si = i == 0 ? (((s0.im + b1.re * c1.im) + b1.im * c1.re) + b2.re * c2.im) + b2.im * c2.re
                                : (((s0.im + b1.im * c1.re) + b1.re * c1.im) + b2.im * c2.re) + b2.re * c2.im;
        EXPECT_TRUE(eq(mul(alc, cx{sr, si}), &b[2 * i])) << "row " << i;
      }
    }
    // Left op C, non-unit, m = 4, no off-diagonal terms (zeros): rows take
    // (alpha*conj(d))*B but row 1 (A upper) or row 2 (A lower)
    // conj(d)*(alpha*B).
    for (int64_t up : {int64_t{1}, int64_t{0}}) {
      const int64_t m = 4, n = 1, lda = 4, ldb = 4, nu = 1;
      tri_buf A = make_a(g, m, lda, 0, up, true);
      for (int64_t j = 0; j < m; ++j)
        for (int64_t i = 0; i < m; ++i)
          if (i != j && (up ? i < j : i > j)) A.a[2 * (i + j * lda)] = A.a[2 * (i + j * lda) + 1] = 0.0f;
      float b[8], b0[8];
      for (float& x : b) x = draw(g);
      std::memcpy(b0, b, sizeof b);
      qvn::def::ctrmm_case_left_c_def(&m, &n, al, A.a, &lda, b, &ldb, &up, &nu);
      for (int64_t r = 0; r < 4; ++r) {
        const cx d = cj(at(A.a, r, r, lda)), br = at(b0, r, 0, ldb);
        const cx D = r == (up ? 1 : 2) ? mul(d, mul(alc, br)) : mul(mul(alc, d), br);
        EXPECT_TRUE(eq(D, b + 2 * r)) << "upper " << up << " row " << r;
      }
    }
  }
}

// Alpha is always multiplied in: with alpha one an infinite imaginary part
// turns the real part into NaN (0 times infinity), with alpha zero a finite
// element becomes zero and an infinite one NaN. Unit diagonal, order 1, so
// each result is alpha times its own element; five elements cover the
// vector and the single-element paths.
TEST(CtrmmCase, AlphaIsAlwaysApplied) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float one[2] = {1.0f, 0.0f}, zero[2] = {0.0f, 0.0f};
  const float a[2] = {nan, nan};  // the unit diagonal is not read
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.tgt, "kernel", k.name)) continue;
    const int64_t t = 1, o = 5, m = k.left ? t : o, n = k.left ? o : t, ld = m, up = 1, nu = 0;
    for (const float* al : {one, zero}) {
      float b[10] = {1.0f, 2.0f, 3.0f, inf, -1.0f, 0.5f, 2.0f, -4.0f, 0.25f, inf};
      k.fn(&m, &n, al, a, &t, b, &ld, &up, &nu);
      for (int e = 0; e < 5; ++e) {
        const bool infinite = e == 1 || e == 4;
        if (al == one) {
          EXPECT_EQ(std::isnan(b[2 * e]), infinite) << k.name << " element " << e;
          EXPECT_FALSE(std::isnan(b[2 * e + 1])) << k.name << " element " << e;
        } else {
          EXPECT_EQ(std::isnan(b[2 * e]), infinite) << k.name << " element " << e;
          EXPECT_EQ(std::isnan(b[2 * e + 1]), infinite) << k.name << " element " << e;
          if (!infinite) {
            EXPECT_TRUE(b[2 * e] == 0.0f && b[2 * e + 1] == 0.0f);
          }
        }
      }
    }
  }
}

// Operands flush against no-access pages on both sides (ldb = m, lda = t):
// no kernel reads or writes past either end.
TEST(CtrmmCase, KernelsStayInsideTheirOperands) {
  std::mt19937 g(3);
  const int64_t shapes[][2] = {{5, 3}, {13, 2}, {32, 5}, {16, 7}, {3, 1}};
  const float al[2] = {0.5f, 0.25f};
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.tgt, "kernel", k.name)) continue;
    for (const auto& s : shapes)
      for (int flags = 0; flags < 4; ++flags) {
        const int64_t t = k.left ? s[0] : (s[0] > 16 ? 16 : s[0]), o = s[1];
        const int64_t m = k.left ? t : o, n = k.left ? o : t, lda = t, ldb = m;
        const int64_t up = flags & 1, nu = (flags >> 1) & 1;
        const size_t abytes = sizeof(float) * 2 * t * t, bbytes = sizeof(float) * 2 * m * n;
        for (int end = 0; end < 2; ++end) {
          qvn_test::guard_pages ga(abytes), gb(bbytes);
          ASSERT_TRUE(ga.map && gb.map);
          float* a = reinterpret_cast<float*>(ga.map + ga.page + (end ? ga.span - abytes : 0));
          float* b = reinterpret_cast<float*>(gb.map + gb.page + (end ? gb.span - bbytes : 0));
          for (int64_t i = 0; i < 2 * t * t; ++i) a[i] = draw(g);
          for (int64_t i = 0; i < 2 * m * n; ++i) b[i] = draw(g);
          k.fn(&m, &n, al, a, &lda, b, &ldb, &up, &nu);
        }
      }
  }
}

}  // namespace

}  // namespace test_ctrmm_case
