// The left-side recursive STRSM solvers of the mc target: op(A)*X = B in
// place, B already scaled by alpha.
//
// The columns go 1000 at a time, which bounds the width of every call
// below. Within a chunk the triangle is cut at the end where substitution
// starts: a first block of d rows is solved (recursively), one GEMM takes
// its contribution off the c = m - d rows still to be solved, and the
// remainder is solved last. d is 128 above order 128, so every update has
// depth at most 128; below, d halves the order (rounded down to a multiple
// of 16) until blocks of at most 16 rows reach the leaf kernel. The second
// solve is the last action, so it runs as the next turn of a loop.
#include <cstdint>

#include "blas3/s/mc/sl3_kobj_mc.h"
#include "blas3/s/mc/strsm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strsm_recursive_impl {
namespace {

constexpr int64_t chunk_cols = 1000;
constexpr int64_t leaf_order = 16;

int64_t first_block(int64_t m) {
  if (m > 128) return 128;
  if (m >= 33) return 16 * (m / 32);
  return leaf_order;
}

struct solver_case {
  strsm_left_sig* leaf;
  bool upper, notrans;
};

// One chunk of at most 1000 columns.
void chunk(const solver_case& sc, const char* diag, int64_t m, const int64_t* w, const float* a,
           const int64_t* lda, float* b, const int64_t* ldb) {
  static const float one = 1.0f, minus_one = -1.0f;
  static const char n_letter = 'N', t_letter = 'T';
  const int64_t LDA = *lda;
  // Back substitution (upper N, lower T) starts from the last rows.
  const bool from_end = sc.upper == sc.notrans;
  const char* transa = sc.notrans ? &n_letter : &t_letter;
  for (;;) {
    if (m <= leaf_order) {
      sc.leaf(diag, &m, w, a, lda, b, ldb);
      return;
    }
    const int64_t d = first_block(m), c = m - d;
    if (from_end) {
      // Rows c .. m-1 first, then rows 0 .. c-1 lose A-part * X(c..m-1).
      chunk(sc, diag, d, w, a + c + c * LDA, lda, b + c, ldb);
      const float* part = sc.notrans ? a + c * LDA : a + c;
      sgemm_mc(transa, &n_letter, &c, w, &d, &minus_one, part, lda, b + c, ldb, &one, b, ldb);
      m = c;
    } else {
      // Rows 0 .. d-1 first, then rows d .. m-1 lose A-part * X(0..d-1).
      chunk(sc, diag, d, w, a, lda, b, ldb);
      const float* part = sc.notrans ? a + d : a + d * LDA;
      sgemm_mc(transa, &n_letter, &c, w, &d, &minus_one, part, lda, b, ldb, &one, b + d, ldb);
      a += d + d * LDA;
      b += d;
      m = c;
    }
  }
}

void solve(const solver_case& sc, const char* diag, const int64_t* m, const int64_t* n,
           const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n, LDB = *ldb;
  if (N <= 0) return;
  for (int64_t j = 0; j < N; j += chunk_cols) {
    const int64_t w = N - j < chunk_cols ? N - j : chunk_cols;
    chunk(sc, diag, *m, &w, a, lda, b + j * LDB, ldb);
  }
}

}  // namespace
}  // namespace strsm_recursive_impl

void strsm_recursive_left_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                     const float* a, const int64_t* lda, float* b,
                                     const int64_t* ldb) {
  using namespace strsm_recursive_impl;
  solve({strsm_leaf_left_upper_n_mc, true, true}, diag, m, n, a, lda, b, ldb);
}
void strsm_recursive_left_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                     const float* a, const int64_t* lda, float* b,
                                     const int64_t* ldb) {
  using namespace strsm_recursive_impl;
  solve({strsm_leaf_left_lower_n_mc, false, true}, diag, m, n, a, lda, b, ldb);
}
void strsm_recursive_left_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                     const float* a, const int64_t* lda, float* b,
                                     const int64_t* ldb) {
  using namespace strsm_recursive_impl;
  solve({strsm_leaf_left_upper_t_mc, true, false}, diag, m, n, a, lda, b, ldb);
}
void strsm_recursive_left_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                     const float* a, const int64_t* lda, float* b,
                                     const int64_t* ldb) {
  using namespace strsm_recursive_impl;
  solve({strsm_leaf_left_lower_t_mc, false, false}, diag, m, n, a, lda, b, ldb);
}

QVN_TARGET_NS_END
