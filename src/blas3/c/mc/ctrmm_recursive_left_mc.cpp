// The left-side recursive CTRMM multiplies of the mc target: B := op(A)*B in
// place, B already scaled by alpha.
//
// The columns go 1000 at a time. Within a chunk a triangle of order m > 8
// is cut into a split block of s rows (128 above order 128, else half the
// order cut down to a multiple of 8, at least 8) and a remainder of m - s
// rows, the remainder on the side the off-diagonal block feeds (the top when
// op(A) is upper). The remainder is multiplied first, from its own input
// rows; one CGEMM then adds the off-diagonal block times the split rows,
// which still hold their input values; the split rows are multiplied last.
// Triangles of order 8 or less go to the leaf kernels.
#include <cstdint>

#include "blas3/c/cgemm.h"
#include "blas3/c/ctrmm.h"
#include "blas3/c/mc/ctrmm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

constexpr int64_t chunk_cols = 1000;
constexpr int64_t leaf_order = 8;

int64_t split_order(int64_t m) {
  if (m > 128) return 128;
  if (m > 16) return m / 16 * 8;
  return leaf_order;
}

struct left_case {
  ctrmm_mc_left_sig* leaf;
  bool upper;
  char op;  // 'N', 'T' or 'C'
};

void chunk(const left_case& lc, const char* diag, int64_t m, const int64_t* w, const float* a,
           const int64_t* lda, float* b, const int64_t* ldb) {
  static const float one[2] = {1.0f, 0.0f};
  static const char n_letter = 'N';
  if (m <= leaf_order) {
    lc.leaf(diag, &m, w, a, lda, b, ldb);
    return;
  }
  const int64_t LDA = *lda, s = split_order(m), r = m - s;
  const bool op_upper = lc.upper == (lc.op == 'N');
  auto A = [a, LDA](int64_t i, int64_t j) { return a + 2 * (i + j * LDA); };
  if (op_upper) {
    // Remainder: rows 0 .. r-1; split: rows r .. m-1.
    chunk(lc, diag, r, w, a, lda, b, ldb);
    const float* part = lc.op == 'N' ? A(0, r) : A(r, 0);
    cgemm_mc(&lc.op, &n_letter, &r, w, &s, one, part, lda, b + 2 * r, ldb, one, b, ldb);
    chunk(lc, diag, s, w, A(r, r), lda, b + 2 * r, ldb);
  } else {
    // Split: rows 0 .. s-1; remainder: rows s .. m-1.
    chunk(lc, diag, r, w, A(s, s), lda, b + 2 * s, ldb);
    const float* part = lc.op == 'N' ? A(s, 0) : A(0, s);
    cgemm_mc(&lc.op, &n_letter, &r, w, &s, one, part, lda, b, ldb, one, b + 2 * s, ldb);
    chunk(lc, diag, s, w, a, lda, b, ldb);
  }
}

void split(const left_case& lc, const char* diag, const int64_t* m, const int64_t* n,
           const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n, LDB = *ldb;
  if (N <= 0) return;
  for (int64_t j = 0; j < N; j += chunk_cols) {
    const int64_t w = N - j < chunk_cols ? N - j : chunk_cols;
    chunk(lc, diag, *m, &w, a, lda, b + 2 * j * LDB, ldb);
  }
}

}  // namespace

void ctrmm_recursive_left_upper_n_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  split({ctrmm_case_left_upper_n_mc, true, 'N'}, diag, m, n, a, lda, b, ldb);
}
void ctrmm_recursive_left_lower_n_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  split({ctrmm_case_left_lower_n_mc, false, 'N'}, diag, m, n, a, lda, b, ldb);
}
void ctrmm_recursive_left_upper_t_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  split({ctrmm_case_left_upper_t_mc, true, 'T'}, diag, m, n, a, lda, b, ldb);
}
void ctrmm_recursive_left_lower_t_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  split({ctrmm_case_left_lower_t_mc, false, 'T'}, diag, m, n, a, lda, b, ldb);
}
void ctrmm_recursive_left_upper_c_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  split({ctrmm_case_left_upper_c_mc, true, 'C'}, diag, m, n, a, lda, b, ldb);
}
void ctrmm_recursive_left_lower_c_mc(QVN_CTRMM_MC_LEFT_ARGS) {
  split({ctrmm_case_left_lower_c_mc, false, 'C'}, diag, m, n, a, lda, b, ldb);
}

QVN_TARGET_NS_END
