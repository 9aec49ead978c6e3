// The left-side recursive STRMM splitters of the mc target: B := op(A)*B in
// place, B already scaled by alpha.
//
// The columns go 1000 at a time. Within a chunk the rows split into a part
// of c rows (128 above order 128, else half the order rounded down to a
// multiple of 16, at least 16) and the m - c rows that the off-diagonal
// block feeds. Those are multiplied first (recursively), while the c rows
// they need still hold their input values; one GEMM (alpha 1, beta 1) then
// adds the off-diagonal block times the c rows to them, and the c rows are
// multiplied last. Blocks of at most 16 rows go to the leaf kernels.
#include <cstdint>

#include "blas3/s/mc/sl3_kobj_mc.h"
#include "blas3/s/mc/strmm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strmm_recursive_impl {
namespace {

constexpr int64_t chunk_cols = 1000;
constexpr int64_t leaf_order = 16;

int64_t split_rows(int64_t m) {
  if (m > 128) return 128;
  if (m > 32) return m / 32 * 16;
  return leaf_order;
}

struct splitter_case {
  strmm_left_sig* leaf;
  bool upper, notrans;
};

void chunk(const splitter_case& sc, const char* diag, int64_t m, const int64_t* w, const float* a,
           const int64_t* lda, float* b, const int64_t* ldb) {
  static const float one = 1.0f;
  static const char n_letter = 'N', t_letter = 'T';
  if (m <= leaf_order) {
    sc.leaf(diag, &m, w, a, lda, b, ldb);
    return;
  }
  const int64_t LDA = *lda, c = split_rows(m), r = m - c;
  const char* transa = sc.notrans ? &n_letter : &t_letter;
  // Upper N and lower T feed the top rows from the bottom c rows.
  if (sc.upper == sc.notrans) {
    chunk(sc, diag, r, w, a, lda, b, ldb);
    const float* part = sc.notrans ? a + r * LDA : a + r;
    sgemm_mc(transa, &n_letter, &r, w, &c, &one, part, lda, b + r, ldb, &one, b, ldb);
    chunk(sc, diag, c, w, a + r + r * LDA, lda, b + r, ldb);
  } else {
    chunk(sc, diag, r, w, a + c + c * LDA, lda, b + c, ldb);
    const float* part = sc.notrans ? a + c : a + c * LDA;
    sgemm_mc(transa, &n_letter, &r, w, &c, &one, part, lda, b, ldb, &one, b + c, ldb);
    chunk(sc, diag, c, w, a, lda, b, ldb);
  }
}

void split(const splitter_case& sc, const char* diag, const int64_t* m, const int64_t* n,
           const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n, LDB = *ldb;
  if (N <= 0) return;
  for (int64_t j = 0; j < N; j += chunk_cols) {
    const int64_t w = N - j < chunk_cols ? N - j : chunk_cols;
    chunk(sc, diag, *m, &w, a, lda, b + j * LDB, ldb);
  }
}

}  // namespace
}  // namespace strmm_recursive_impl

void strmm_recursive_left_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                     const float* a, const int64_t* lda, float* b,
                                     const int64_t* ldb) {
  using namespace strmm_recursive_impl;
  split({strmm_leaf_left_upper_n_mc, true, true}, diag, m, n, a, lda, b, ldb);
}
void strmm_recursive_left_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                     const float* a, const int64_t* lda, float* b,
                                     const int64_t* ldb) {
  using namespace strmm_recursive_impl;
  split({strmm_leaf_left_lower_n_mc, false, true}, diag, m, n, a, lda, b, ldb);
}
void strmm_recursive_left_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                     const float* a, const int64_t* lda, float* b,
                                     const int64_t* ldb) {
  using namespace strmm_recursive_impl;
  split({strmm_leaf_left_upper_t_mc, true, false}, diag, m, n, a, lda, b, ldb);
}
void strmm_recursive_left_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                     const float* a, const int64_t* lda, float* b,
                                     const int64_t* ldb) {
  using namespace strmm_recursive_impl;
  split({strmm_leaf_left_lower_t_mc, false, false}, diag, m, n, a, lda, b, ldb);
}

QVN_TARGET_NS_END
