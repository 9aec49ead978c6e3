// The two leaves of the mc3 DTRMM recursions. The side-L leaf multiplies
// one diagonal block of at most 64 rows: the largest part of order a
// multiple of 4 through the panel-packed kernels on every whole group of
// four columns, the coupling with the 1 to 3 other rows through the
// unpacked product (while those rows still hold their input), their own
// small triangle and the last 1 to 3 columns through the plain loops. The
// packed part and the product apply no scale factor, so the recursion runs
// with alpha 1 (the variant scales B first). The side-R leaf only picks
// one of the four right-side kernels.
#include "blas3/d/dgemm.h"
#include "blas3/d/mc3/dtrmm_mc3.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

void dtrmm_leaf_left_mc3(const char* upper, const char* notrans, const char*,
                         const char* diag, const int64_t* m, const int64_t* n,
                         const double* alpha, const double* a, const int64_t* lda, double* b,
                         const int64_t* ldb, int64_t level, const int64_t*,
                         const dtrmm_level* levels) {
  static const double one = 1.0;
  const bool up = *upper != 0, nt = *notrans != 0;
  const char* uplo = up ? "U" : "L";
  const char* op = nt ? "N" : "T";
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  const int64_t f = M % 4, h = M - f, r = N % 4, p = N - r;
  if (M <= 0 || N <= 0) return;
  if (h == 0) {
    dtrmm_unblocked_mc3("L", uplo, op, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  // One reading of the diagonal letter for the packing and the kernel, so
  // the two never disagree on whether the packed diagonal holds 1.0.
  const int64_t unit = (*diag & ~0x20) != 'N' ? 1 : 0;
  const char* pack_diag = unit ? "U" : "N";
  const dtrmm_level& lv = levels[level];
  auto A = [a, la](int64_t i, int64_t j) { return a + i + j * la; };
  auto B = [b, lb](int64_t i, int64_t j) { return b + i + j * lb; };
  if (up == nt) {
    // op(A) upper: the leading block, B walked down from row 0.
    dtrmm_pack_tri_mc3(uplo, op, pack_diag, &h, a, lda, lv.tri_area);
    dtrmm_packmul_n_mc3(&h, &p, lv.tri_area, lv.second_area, b, ldb, &unit);
    if (f > 0 && p > 0) {
      if (up)
        dgemm_nopack_mc3("N", "N", &h, &p, &f, &one, A(0, h), lda, B(h, 0), ldb, &one, b, ldb);
      else
        dgemm_nopack_mc3("T", "N", &h, &p, &f, &one, A(h, 0), lda, B(h, 0), ldb, &one, b, ldb);
      dtrmm_unblocked_mc3("L", uplo, op, diag, &f, &p, alpha, A(h, h), lda, B(h, 0), ldb);
    }
  } else {
    // op(A) lower: the trailing block, reversed, B walked up from row M-1.
    dtrmm_pack_tri_mc3(uplo, op, pack_diag, &h, A(f, f), lda, lv.tri_area);
    dtrmm_packmul_t_mc3(&h, &p, lv.tri_area, lv.second_area, B(M - 1, 0), ldb, &unit);
    if (f > 0 && p > 0) {
      if (up)
        dgemm_nopack_mc3("T", "N", &h, &p, &f, &one, A(0, f), lda, b, ldb, &one, B(f, 0), ldb);
      else
        dgemm_nopack_mc3("N", "N", &h, &p, &f, &one, A(f, 0), lda, b, ldb, &one, B(f, 0), ldb);
      dtrmm_unblocked_mc3("L", uplo, op, diag, &f, &p, alpha, a, lda, b, ldb);
    }
  }
  if (r > 0) dtrmm_unblocked_mc3("L", uplo, op, diag, m, &r, alpha, a, lda, B(0, p), ldb);
}

void dtrmm_right_small_select_mc3(const char* upper, const char* notrans, const char*,
                                  const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb, int64_t, const int64_t*,
                                  const dtrmm_level*) {
  if (*upper != 0) {
    if (*notrans != 0) dtrmm_right_small_upper_n_mc3(diag, m, n, alpha, a, lda, b, ldb);
    else dtrmm_right_small_upper_t_mc3(diag, m, n, alpha, a, lda, b, ldb);
  } else {
    if (*notrans != 0) dtrmm_right_small_lower_n_mc3(diag, m, n, alpha, a, lda, b, ldb);
    else dtrmm_right_small_lower_t_mc3(diag, m, n, alpha, a, lda, b, ldb);
  }
}

QVN_TARGET_NS_END
