// The level table of the recursive STRSM of the avx and mc3 targets and the
// fifteen-argument form its solvers and leaf drivers share. Shared by both
// targets' solvers and their variants (declarations only).
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"

namespace qvn {

// One level of blocking: nine 64-bit words. The recursive solvers read the
// first three; the avx leaf drivers find their two work areas in words 4
// and 6.
struct strsm_level {
  int64_t blk_m;   // block size along the rows of B; -1: all rows (side R)
  int64_t blk_n;   // block size along the columns of B
  int64_t order;   // update order: 0 or 1 (see the solvers)
  float* work_a;   // first work area of the avx leaves (4096-aligned)
  int64_t word5;
  float* work_b;   // second work area of the avx leaves (4096-aligned)
  int64_t word7, word8, word9;
};
static_assert(sizeof(strsm_level) == 72, "nine 64-bit words");

// Recursive solvers and leaf drivers: the three case flag bytes (upper,
// notrans, trans_t), diag, the sizes of B, alpha (1.0), A, lda, B, ldb, the
// level index, the address of the last level's index, the table and the
// kernel object (may be null).
using strsm_solver_sig = void(const char* upper, const char* notrans, const char* trans_t,
                              const char* diag, const int64_t* m, const int64_t* n,
                              const float* alpha, const float* a, const int64_t* lda, float* b,
                              const int64_t* ldb, int64_t level, const int64_t* count,
                              const strsm_level* table, l3_kobj<float>* kobj);

}  // namespace qvn
