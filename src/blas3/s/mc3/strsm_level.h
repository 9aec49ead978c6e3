// The fifteen-argument form that the recursive STRSM solvers and leaf
// drivers of the avx and mc3 targets share (the level table is strxm.h's). Shared by both
// targets' solvers and their variants (declarations only).
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/s/strxm.h"

namespace qvn {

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
