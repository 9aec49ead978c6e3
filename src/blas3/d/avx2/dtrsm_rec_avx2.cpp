// The recursive DTRSM of the avx2 target: the front and the recursive
// solvers of both sides (the framework's templates over this target's
// callees), their leaf steps, the packed-triangle packers, the 24
// fixed-block solve kernels and the unblocked solver.
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dtrsm_rec.h"
#include "blas3/framework/kset/dtrsm_rec_body.h"
#include "blas3/framework/kset/trsm_recursive.h"
#include "blas3/framework/l3x_trsm_recursive.h"

QVN_TARGET_NS_BEGIN

using namespace dtrsm_rec;

void dtrsm_pack_diag_inv_avx2(const char* side, const char* uplo, const char* trans,
                              const char* diag, const int64_t* n, const double* a,
                              const int64_t* lda, double* buf) {
  pack_diag<true>(side, uplo, trans, diag, n, a, lda, buf);
}
void dtrsm_pack_diag_avx2(const char* side, const char* uplo, const char* trans,
                          const char* diag, const int64_t* n, const double* a,
                          const int64_t* lda, double* buf) {
  pack_diag<false>(side, uplo, trans, diag, n, a, lda, buf);
}

// Side L: op(A) upper solves backward, lower forward; side R the reverse.
#define QVN_DTRSM_SOLVE(name, left, fwd, dg, w)                                                 \
  void name(const int64_t* order, const int64_t* count, const double* packed, double* scratch, \
            double* b, const int64_t* ldb) {                                                   \
    solve<left, fwd, dg, w>(order, count, packed, scratch, b, ldb);                           \
  }
#define QVN_DTRSM_SOLVE_SIX(side, shape, left, fwd)                                       \
  QVN_DTRSM_SOLVE(dtrsm_solve_##side##_##shape##_recip_8_avx2, left, fwd, recip, 8)      \
  QVN_DTRSM_SOLVE(dtrsm_solve_##side##_##shape##_recip_4_avx2, left, fwd, recip, 4)      \
  QVN_DTRSM_SOLVE(dtrsm_solve_##side##_##shape##_div_8_avx2, left, fwd, divide, 8)       \
  QVN_DTRSM_SOLVE(dtrsm_solve_##side##_##shape##_div_4_avx2, left, fwd, divide, 4)       \
  QVN_DTRSM_SOLVE(dtrsm_solve_##side##_##shape##_unit_8_avx2, left, fwd, unit, 8)        \
  QVN_DTRSM_SOLVE(dtrsm_solve_##side##_##shape##_unit_4_avx2, left, fwd, unit, 4)
QVN_DTRSM_SOLVE_SIX(left, upper, true, false)
QVN_DTRSM_SOLVE_SIX(left, lower, true, true)
QVN_DTRSM_SOLVE_SIX(right, upper, false, true)
QVN_DTRSM_SOLVE_SIX(right, lower, false, false)
#undef QVN_DTRSM_SOLVE_SIX
#undef QVN_DTRSM_SOLVE

void dtrsm_diag_solve_avx2(const char* side, const char* uplo, const char* transa,
                           const char* diag, const int64_t* m, const int64_t* n,
                           const double* alpha, const double* a, const int64_t* lda, double* b,
                           const int64_t* ldb) {
  diag_solve(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
  _mm256_zeroupper();
}

namespace {

// [left][op(A) upper][class recip, div, unit][long, short]
dtrsm_solve_sig* const solve_table[2][2][3][2] = {
    {{{dtrsm_solve_right_lower_recip_8_avx2, dtrsm_solve_right_lower_recip_4_avx2},
      {dtrsm_solve_right_lower_div_8_avx2, dtrsm_solve_right_lower_div_4_avx2},
      {dtrsm_solve_right_lower_unit_8_avx2, dtrsm_solve_right_lower_unit_4_avx2}},
     {{dtrsm_solve_right_upper_recip_8_avx2, dtrsm_solve_right_upper_recip_4_avx2},
      {dtrsm_solve_right_upper_div_8_avx2, dtrsm_solve_right_upper_div_4_avx2},
      {dtrsm_solve_right_upper_unit_8_avx2, dtrsm_solve_right_upper_unit_4_avx2}}},
    {{{dtrsm_solve_left_lower_recip_8_avx2, dtrsm_solve_left_lower_recip_4_avx2},
      {dtrsm_solve_left_lower_div_8_avx2, dtrsm_solve_left_lower_div_4_avx2},
      {dtrsm_solve_left_lower_unit_8_avx2, dtrsm_solve_left_lower_unit_4_avx2}},
     {{dtrsm_solve_left_upper_recip_8_avx2, dtrsm_solve_left_upper_recip_4_avx2},
      {dtrsm_solve_left_upper_div_8_avx2, dtrsm_solve_left_upper_div_4_avx2},
      {dtrsm_solve_left_upper_unit_8_avx2, dtrsm_solve_left_upper_unit_4_avx2}}},
};

// The leaf's diagonal class: 2 unit, 1 some subnormal entry (divide), 0
// reciprocals. Every entry is looked at.
int leaf_class(const char* diag, int64_t order, const double* a, int64_t lda) {
  if (is(diag, 'U')) return unit;
  bool sub = false;
  for (int64_t k = 0; k < order; ++k) sub |= is_subnormal(a[k * (lda + 1)]);
  return sub ? divide : recip;
}

}  // namespace

void dtrsm_step_left_avx2(const char* upper, const char* notrans, const char*, const char* diag,
                          const int64_t* mp, const int64_t* np, const double*, const double* a,
                          const int64_t* ldap, double* b, const int64_t* ldbp, int64_t level,
                          const int64_t*, dtrsm_rec_level* levels, void*) {
  const int64_t m = *mp, n = *np, lda = *ldap, ldb = *ldbp;
  const char* t = *notrans ? "N" : "T";
  const char* u = *upper ? "U" : "L";
  const double one = 1.0, minus_one = -1.0;
  const int64_t m4 = m / 4 * 4, r = m - m4, n8 = n / 8 * 8, n4 = n / 4 * 4;
  const bool op_upper = (*upper != 0) == (*notrans != 0);
  auto A = [&](int64_t i, int64_t j) { return a + i + j * lda; };
  auto B = [&](int64_t i, int64_t j) { return b + i + j * ldb; };
  if (n4 > 0) {
    if (m4 == 0) {
      dtrsm_diag_solve_avx2("L", u, t, diag, &m, &n4, &one, a, &lda, b, &ldb);
    } else {
      const int64_t p = op_upper ? r : 0;
      const int cls = leaf_class(diag, m, a, lda);
      double* pk = static_cast<double*>(levels[level].tri_area);
      double* scratch = static_cast<double*>(levels[level].panel_area);
      (cls == divide ? dtrsm_pack_diag_avx2 : dtrsm_pack_diag_inv_avx2)("L", u, t, diag, &m4,
                                                                        A(p, p), &lda, pk);
      dtrsm_solve_sig* const* pair = solve_table[1][op_upper][cls];
      if (n8 > 0) pair[0](&m4, &n8, pk, scratch, B(p, 0), &ldb);
      if (n4 - n8 == 4) {
        const int64_t four = 4;
        pair[1](&m4, &four, pk, scratch, B(p, n8), &ldb);
      }
      if (r > 0) {
        const bool up = *upper != 0, nt = *notrans != 0;
        if (up && nt) {
          dgemm_nopack_avx2("N", "N", &r, &n4, &m4, &minus_one, A(0, r), &lda, B(r, 0), &ldb, &one,
                            B(0, 0), &ldb);
          dtrsm_diag_solve_avx2("L", "U", "N", diag, &r, &n4, &one, A(0, 0), &lda, B(0, 0), &ldb);
        } else if (!up && !nt) {
          dgemm_nopack_avx2("T", "N", &r, &n4, &m4, &minus_one, A(r, 0), &lda, B(r, 0), &ldb, &one,
                            B(0, 0), &ldb);
          dtrsm_diag_solve_avx2("L", "L", "T", diag, &r, &n4, &one, A(0, 0), &lda, B(0, 0), &ldb);
        } else if (up) {
          dgemm_nopack_avx2("T", "N", &r, &n4, &m4, &minus_one, A(0, m4), &lda, B(0, 0), &ldb,
                            &one, B(m4, 0), &ldb);
          dtrsm_diag_solve_avx2("L", "U", "T", diag, &r, &n4, &one, A(m4, m4), &lda, B(m4, 0),
                                &ldb);
        } else {
          dgemm_nopack_avx2("N", "N", &r, &n4, &m4, &minus_one, A(m4, 0), &lda, B(0, 0), &ldb,
                            &one, B(m4, 0), &ldb);
          dtrsm_diag_solve_avx2("L", "L", "N", diag, &r, &n4, &one, A(m4, m4), &lda, B(m4, 0),
                                &ldb);
        }
      }
    }
  }
  if (n - n4 > 0) {
    const int64_t rest = n - n4;
    dtrsm_diag_solve_avx2("L", u, t, diag, &m, &rest, &one, a, &lda, B(0, n4), &ldb);
  }
  _mm256_zeroupper();
}

void dtrsm_step_right_avx2(const char* upper, const char* notrans, const char*, const char* diag,
                           const int64_t* mp, const int64_t* np, const double*, const double* a,
                           const int64_t* ldap, double* b, const int64_t* ldbp, int64_t level,
                           const int64_t*, dtrsm_rec_level* levels, void*) {
  const int64_t m = *mp, n = *np, lda = *ldap, ldb = *ldbp;
  const char* t = *notrans ? "N" : "T";
  const char* u = *upper ? "U" : "L";
  const double one = 1.0;
  const int64_t m8 = m / 8 * 8, m4 = m / 4 * 4, r = m - m4;
  const bool op_upper = (*upper != 0) == (*notrans != 0);
  auto kernels = [&] {
    if (m4 <= 0) return;
    const int cls = leaf_class(diag, n, a, lda);
    double* pk = static_cast<double*>(levels[level].tri_area);
    double* scratch = static_cast<double*>(levels[level].panel_area);
    (cls == divide ? dtrsm_pack_diag_avx2 : dtrsm_pack_diag_inv_avx2)("R", u, t, diag, &n, a,
                                                                      &lda, pk);
    dtrsm_solve_sig* const* pair = solve_table[0][op_upper][cls];
    if (m8 > 0) pair[0](&n, &m8, pk, scratch, b, &ldb);
    if (m4 - m8 == 4) {
      const int64_t four = 4;
      pair[1](&n, &four, pk, scratch, b + m8, &ldb);
    }
  };
  auto rest = [&] {
    if (r > 0) dtrsm_diag_solve_avx2("R", u, t, diag, &r, &n, &one, a, &lda, b + m4, &ldb);
  };
  if (op_upper) {
    kernels();
    rest();
  } else {
    rest();
    kernels();
  }
  _mm256_zeroupper();
}

// The recursive solvers: the framework's recursion over this target's
// GEMM and leaf steps.
namespace {
struct rec_levels {
  using E = d_elem;
  static constexpr gemm_sig<double>* gemm = dgemm_avx2;
  static constexpr dtrsm_rec_solver_sig* step_left = dtrsm_step_left_avx2;
  static constexpr dtrsm_rec_solver_sig* step_right = dtrsm_step_right_avx2;
  static constexpr dtrsm_rec_solver_sig* left = dtrsm_recursive_left_avx2;
  static constexpr dtrsm_rec_solver_sig* right = dtrsm_recursive_right_avx2;
};
}  // namespace

void dtrsm_recursive_left_avx2(const char* upper, const char* notrans, const char* trans_t,
                               const char* diag, const int64_t* m, const int64_t* n,
                               const double* alpha, const double* a, const int64_t* lda,
                               double* b, const int64_t* ldb, int64_t level, const int64_t* last,
                               dtrsm_rec_level* levels, void* unused) {
  trsm_rec::recursive_left<rec_levels>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb,
                                       level, last, levels, unused);
}

void dtrsm_recursive_right_avx2(const char* upper, const char* notrans, const char* trans_t,
                                const char* diag, const int64_t* m, const int64_t* n,
                                const double* alpha, const double* a, const int64_t* lda,
                                double* b, const int64_t* ldb, int64_t level, const int64_t* last,
                                dtrsm_rec_level* levels, void* unused) {
  trsm_rec::recursive_right<rec_levels>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b,
                                        ldb, level, last, levels, unused);
}

namespace {
struct rec_callees {
  static void scale(const int64_t* m, const int64_t* n, const double* f, double* b,
                    const int64_t* ldb) {
    dl3_scale_avx2(m, n, f, b, ldb);
  }
  static constexpr dtrxm11_sig* diag_solve = dtrsm_diag_solve_avx2;
  static constexpr dtrsm_rec_solver_sig* left = dtrsm_recursive_left_avx2;
  static constexpr dtrsm_rec_solver_sig* right = dtrsm_recursive_right_avx2;
};
}  // namespace

void dtrsm_recursive_avx2(const char* side, const char* uplo, const char* transa,
                          const char* diag, const int64_t* m, const int64_t* n,
                          const double* alpha, const double* a, const int64_t* lda, double* b,
                          const int64_t* ldb) {
  l3x::dtrsm_recursive_front<rec_callees>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
