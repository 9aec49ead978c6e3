// The left-side recursive solvers of the mc CTRSM: op(A)*X = B in place,
// B already scaled by alpha.
//
// Columns go 1000 at a time, each chunk finished before the next. Within a
// chunk the rows split in two: the part where the substitution starts (the
// last d rows when op(A) is upper, the first d when it is lower) is solved
// by recursion, cgemm_mc subtracts its product from the other part, and the
// other part is solved by recursion. d is 128 above 128 rows, so the update
// is one GEMM of depth 128 and the rest peels the next 128; below, half of m
// rounded down to a multiple of 8, down to leaves of at most 8 rows.
#include <cstdint>

#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/c/mc/ctrsm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

constexpr int64_t col_chunk = 1000;

struct rec_case {
  ctrsm_left_sig* self;
  ctrsm_left_sig* leaf;
  bool upper;
  char op;  // 'N', 'T' or 'C'
};

int64_t split_of(int64_t m) {
  if (m > 128) return 128;
  if (m <= 16) return 8;
  return m / 16 * 8;
}

void recursive(const rec_case& rc, const char* diag, const int64_t* m, const int64_t* n,
               const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  static const float one[2] = {1.0f, 0.0f}, minus_one[2] = {-1.0f, 0.0f};
  static const char n_letter = 'N';
  const int64_t M = *m, N = *n, LDA = *lda, LDB = *ldb;
  const int64_t d = split_of(M);
  if (N <= 0) return;
  auto A = [a, LDA](int64_t i, int64_t j) { return a + 2 * (i + j * LDA); };
  // op(A) upper: the substitution starts at the bottom.
  const bool from_bottom = rc.upper == (rc.op == 'N');
  const int64_t rest = M - d;
  for (int64_t c = 0; c < N; c += col_chunk) {
    const int64_t nc = N - c < col_chunk ? N - c : col_chunk;
    float* bc = b + 2 * c * LDB;
    if (M <= 8) {
      rc.leaf(diag, m, &nc, a, lda, bc, ldb);
      continue;
    }
    // First part [f0, f0 + d), second part [s0, s0 + rest).
    const int64_t f0 = from_bottom ? rest : 0, s0 = from_bottom ? 0 : d;
    rc.self(diag, &d, &nc, A(f0, f0), lda, bc + 2 * f0, ldb);
    // The A operand: rows of the second part by columns of the first (op N),
    // or its transpose as stored (op T and C).
    const float* part = rc.op == 'N' ? A(s0, f0) : A(f0, s0);
    cgemm_mc(&rc.op, &n_letter, &rest, &nc, &d, minus_one, part, lda, bc + 2 * f0, ldb, one,
             bc + 2 * s0, ldb);
    rc.self(diag, &rest, &nc, A(s0, s0), lda, bc + 2 * s0, ldb);
  }
}

}  // namespace

#define QVN_CTRSM_RECURSIVE(name, leaf, upper, op)                                              \
  void name(const char* diag, const int64_t* m, const int64_t* n, const float* a,              \
            const int64_t* lda, float* b, const int64_t* ldb) {                                \
    recursive({name, leaf, upper, op}, diag, m, n, a, lda, b, ldb);                            \
  }
QVN_CTRSM_RECURSIVE(ctrsm_recursive_left_upper_n_mc, ctrsm_case_left_upper_n_mc, true, 'N')
QVN_CTRSM_RECURSIVE(ctrsm_recursive_left_lower_n_mc, ctrsm_case_left_lower_n_mc, false, 'N')
QVN_CTRSM_RECURSIVE(ctrsm_recursive_left_upper_t_mc, ctrsm_case_left_upper_t_mc, true, 'T')
QVN_CTRSM_RECURSIVE(ctrsm_recursive_left_lower_t_mc, ctrsm_case_left_lower_t_mc, false, 'T')
QVN_CTRSM_RECURSIVE(ctrsm_recursive_left_upper_c_mc, ctrsm_case_left_upper_c_mc, true, 'C')
QVN_CTRSM_RECURSIVE(ctrsm_recursive_left_lower_c_mc, ctrsm_case_left_lower_c_mc, false, 'C')
#undef QVN_CTRSM_RECURSIVE

QVN_TARGET_NS_END
