// The def and reproducible STRSM / STRMM kernels and the plain-loop STRSM,
// bitwise against their reference programs, on inputs of mixed magnitude
// (so that another grouping of a sum rounds differently), at orders that
// reach every group form and lane tail, and with A and B moved by single
// floats (which moves the def road's 16-byte boundaries).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blas3/s/strxm.h"
#include "strxm_reference.h"
#include "strxm_test_util.h"
#include "support/targets.h"

namespace test_strxm_kernels {

namespace {

using namespace strxm_test;
using qvn_test::target;

struct kernels {
  const char* name;
  target t;
  bool def;
  qvn::strxm_sig *upper_n, *lower_n, *left_t, *right, *plain;
  qvn::strmm_left_kernel_sig *mm_upper_n, *mm_lower_n, *mm_upper_t, *mm_lower_t;
  qvn::strxm_sig* mm_right;
};
const kernels k_sets[] = {
    {"def", target::def, true, qvn::def::strsm_diag_left_upper_n_def,
     qvn::def::strsm_diag_left_lower_n_def, qvn::def::strsm_diag_left_t_def,
     qvn::def::strsm_diag_right_def, qvn::def::strsm_unblocked_def,
     qvn::def::strmm_diag_left_upper_n_def, qvn::def::strmm_diag_left_lower_n_def,
     qvn::def::strmm_diag_left_upper_t_def, qvn::def::strmm_diag_left_lower_t_def,
     qvn::def::strmm_diag_right_def},
    {"cbwr", target::cbwr, false, qvn::cbwr::strsm_diag_left_upper_n_cbwr,
     qvn::cbwr::strsm_diag_left_lower_n_cbwr, qvn::cbwr::strsm_diag_left_t_cbwr,
     qvn::cbwr::strsm_diag_right_cbwr, qvn::cbwr::strsm_unblocked_cbwr,
     qvn::cbwr::strmm_diag_left_upper_n_cbwr, qvn::cbwr::strmm_diag_left_lower_n_cbwr,
     qvn::cbwr::strmm_diag_left_upper_t_cbwr, qvn::cbwr::strmm_diag_left_lower_t_cbwr,
     qvn::cbwr::strmm_diag_right_cbwr},
};

// Placements of A and B: (offset of A, extra lda, offset of B, extra ldb).
struct place {
  int64_t ao, ald, bo, bld;
};
const place k_places[] = {{0, 0, 0, 0}, {1, 1, 3, 1}, {2, 3, 1, 2}, {3, 5, 2, 0}};

std::string tag(const kernels& s, const char* what, const opcase& c, int64_t m, int64_t n,
                const place& p) {
  return std::string(s.name) + " " + what + " " + c.side + c.uplo + c.trans + c.diag +
         " m=" + std::to_string(m) + " n=" + std::to_string(n) + " place " +
         std::to_string(p.ao) + "," + std::to_string(p.ald) + "," + std::to_string(p.bo) +
         "," + std::to_string(p.bld);
}

TEST(StrxmKernels, TrsmDiagonalBlocksMatchTheirReference) {
  const int64_t orders[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 17, 30, 64};
  const int64_t widths[] = {1, 3};
  for (const kernels& s : k_sets) {
    if (!qvn_test::can_run_case(s.t, "kernels", s.name)) continue;
    for (const opcase& c : all_cases())
      for (int64_t k : orders)
        for (int64_t w : widths)
          for (const place& p : k_places) {
            const bool left = c.side == 'L', upper = c.uplo == 'U', trans = c.trans == 'T';
            const int64_t m = left ? k : w * 7, n = left ? w : k;
            const block a = triangle(k, upper, c.diag == 'U', k + p.ald, p.ao);
            block x(m, n, m + p.bld, p.bo);
            fill_mixed(x);
            block y = copy_of(x, m + p.bld, p.bo);
            qvn::strxm_sig* f =
                !left ? s.right : trans ? s.left_t : upper ? s.upper_n : s.lower_n;
            const char sd[2] = {c.side, 0}, ul[2] = {c.uplo, 0}, tr[2] = {c.trans, 0},
                       dg[2] = {c.diag, 0};
            const float one = 1.0f;
            f(sd, ul, tr, dg, &m, &n, &one, a.p, &a.ld, x.p, &x.ld, 1, 1, 1, 1);
            if (left)
              strxm_ref::trsm_left(upper, trans, c.diag == 'N', s.def, m, n, a.p, a.ld, y.p, y.ld);
            else
              strxm_ref::trsm_right(upper, trans, c.diag == 'N', m, n, a.p, a.ld, y.p, y.ld);
            EXPECT_TRUE(same_bits(x, y)) << tag(s, "strsm kernel", c, m, n, p);
          }
  }
}

TEST(StrxmKernels, PlainLoopSolveMatchesItsReference) {
  const struct { int64_t m, n; } shapes[] = {{1, 2}, {9, 10}, {10, 9}, {21, 17}, {40, 33}};
  for (const kernels& s : k_sets) {
    if (!qvn_test::can_run_case(s.t, "kernels", s.name)) continue;
    for (const opcase& c : all_cases())
      for (const auto& sh : shapes)
        for (float alpha : {1.0f, -1.5f})
          for (const place& p : k_places) {
            const bool left = c.side == 'L';
            const int64_t k = left ? sh.m : sh.n;
            const block a = triangle(k, c.uplo == 'U', c.diag == 'U', k + p.ald, p.ao);
            block x(sh.m, sh.n, sh.m + p.bld, p.bo);
            fill_mixed(x);
            block y = copy_of(x, sh.m + p.bld, p.bo);
            const char sd[2] = {c.side, 0}, ul[2] = {c.uplo, 0}, tr[2] = {c.trans, 0},
                       dg[2] = {c.diag, 0};
            s.plain(sd, ul, tr, dg, &sh.m, &sh.n, &alpha, a.p, &a.ld, x.p, &x.ld, 1, 1, 1, 1);
            strxm_ref::trsm_plain(left, c.uplo == 'U', c.trans == 'T', c.diag == 'N', s.def,
                                  sh.m, sh.n, alpha, a.p, a.ld, y.p, y.ld);
            EXPECT_TRUE(same_bits(x, y)) << tag(s, "strsm plain", c, sh.m, sh.n, p);
          }
  }
}

TEST(StrxmKernels, TrmmDiagonalBlocksMatchTheirReference) {
  const int64_t orders[] = {1, 2, 3, 5, 6, 7, 8, 11, 64, 128};
  const int64_t widths[] = {1, 2, 5};
  for (const kernels& s : k_sets) {
    if (!qvn_test::can_run_case(s.t, "kernels", s.name)) continue;
    for (const opcase& c : all_cases())
      for (int64_t k : orders)
        for (int64_t w : widths)
          for (float alpha : {1.0f, 0.625f})
            for (const place& p : k_places) {
              const bool left = c.side == 'L', upper = c.uplo == 'U', trans = c.trans == 'T';
              if (!left && k > 8) continue;  // the right kernel takes blocks of 8
              const int64_t m = left ? k : w * 9, n = left ? w : k;
              const block a = triangle(k, upper, c.diag == 'U', k + p.ald, p.ao);
              block x(m, n, m + p.bld, p.bo);
              fill_mixed(x);
              block y = copy_of(x, m + p.bld, p.bo);
              const char sd[2] = {c.side, 0}, ul[2] = {c.uplo, 0}, tr[2] = {c.trans, 0},
                         dg[2] = {c.diag, 0};
              if (left) {
                qvn::strmm_left_kernel_sig* f = trans ? (upper ? s.mm_upper_t : s.mm_lower_t)
                                                      : (upper ? s.mm_upper_n : s.mm_lower_n);
                f(dg, &m, &n, &alpha, a.p, &a.ld, x.p, &x.ld, 1);
                const strxm_ref::lkind kind =
                    trans ? (upper ? strxm_ref::lkind::upper_t : strxm_ref::lkind::lower_t)
                          : (upper ? strxm_ref::lkind::upper_n : strxm_ref::lkind::lower_n);
                strxm_ref::trmm_left(kind, s.def, c.diag == 'U', m, n, alpha, a.p, a.ld, y.p,
                                     y.ld);
              } else {
                s.mm_right(sd, ul, tr, dg, &m, &n, &alpha, a.p, &a.ld, x.p, &x.ld, 1, 1, 1, 1);
                strxm_ref::trmm_right(upper, trans, c.diag == 'U', m, n, alpha, a.p, a.ld, y.p,
                                      y.ld);
              }
              EXPECT_TRUE(same_bits(x, y)) << tag(s, "strmm kernel", c, m, n, p);
            }
  }
}

// No update is skipped for a zero coefficient: an infinity in a source
// column reaches the destination as NaN through a stored 0.
TEST(StrxmKernels, ZeroCoefficientsStillCarryInfinities) {
  for (const kernels& s : k_sets) {
    if (!qvn_test::can_run_case(s.t, "kernels", s.name)) continue;
    const int64_t m = 3, n = 2, ld = 3;
    float a[4] = {1.0f, 0.0f, 0.0f, 1.0f};  // upper 2 by 2, A(0,1) = 0
    const int64_t two = 2;
    for (int which = 0; which < 2; ++which) {
      float b[6] = {INFINITY, 1, 1, 2, 2, 2};
      const float one = 1.0f;
      if (which == 0)
        s.right("R", "U", "N", "U", &m, &n, &one, a, &two, b, &ld, 1, 1, 1, 1);
      else
        s.mm_right("R", "U", "N", "U", &m, &n, &one, a, &two, b, &ld, 1, 1, 1, 1);
      EXPECT_TRUE(std::isnan(b[3])) << s.name << (which ? " strmm" : " strsm");
    }
  }
}

// Triangles beyond the callers' block sizes (the kernels' stack tables hold
// 128 reciprocals and rows of 1024 or 128): still the defined arithmetic.
TEST(StrxmKernels, TrianglesBeyondTheStackTables) {
  for (const kernels& s : k_sets) {
    if (!qvn_test::can_run_case(s.t, "kernels", s.name)) continue;
    for (const opcase& c : all_cases()) {
      if (c.side != 'L') continue;
      const bool upper = c.uplo == 'U', trans = c.trans == 'T';
      for (int64_t k : {200, 1030}) {
        if (k > 200 && !(upper && !trans)) continue;  // only the upper row buffers are that long
        const block a = triangle(k, upper, c.diag == 'U', k + 1, 1);
        block x(k, 2, k, 0), y(k, 2, k, 0);
        fill_mixed(x);
        y = copy_of(x, k);
        const float alpha = 0.5f;
        const strxm_ref::lkind kind =
            trans ? (upper ? strxm_ref::lkind::upper_t : strxm_ref::lkind::lower_t)
                  : (upper ? strxm_ref::lkind::upper_n : strxm_ref::lkind::lower_n);
        qvn::strmm_left_kernel_sig* f = trans ? (upper ? s.mm_upper_t : s.mm_lower_t)
                                              : (upper ? s.mm_upper_n : s.mm_lower_n);
        const char dg[2] = {c.diag, 0};
        f(dg, &x.m, &x.n, &alpha, a.p, &a.ld, x.p, &x.ld, 1);
        strxm_ref::trmm_left(kind, s.def, c.diag == 'U', k, 2, alpha, a.p, a.ld, y.p, y.ld);
        EXPECT_TRUE(same_bits(x, y)) << s.name << " strmm " << c.uplo << c.trans << c.diag << k;
        if (k > 200) continue;
        block u = copy_of(x, k), v = copy_of(x, k);
        const char sd[2] = {'L', 0}, ul[2] = {c.uplo, 0}, tr[2] = {c.trans, 0};
        const float one = 1.0f;
        qvn::strxm_sig* g = trans ? s.left_t : upper ? s.upper_n : s.lower_n;
        g(sd, ul, tr, dg, &u.m, &u.n, &one, a.p, &a.ld, u.p, &u.ld, 1, 1, 1, 1);
        strxm_ref::trsm_left(upper, trans, c.diag == 'N', s.def, k, 2, a.p, a.ld, v.p, v.ld);
        EXPECT_TRUE(same_bits(u, v)) << s.name << " strsm " << c.uplo << c.trans << c.diag;
      }
    }
  }
}

}  // namespace

}  // namespace test_strxm_kernels
