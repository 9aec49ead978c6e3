// What the mc3 target's CTRSM uses, in one place:
//  - the variant: B zeroed for alpha 0 (A not read), else scaled by alpha
//    once unless alpha is exactly 1 + 0i (cgemm_beta_mc3); the kernel object
//    of the mc3 blocked CGEMM with strategy 2;
//  - the block levels: side left rows of 256, 32, 8 over panels of 1000
//    columns; side right columns of 128 (256 from n = 2000), 64, 16, 8 over
//    all rows; every update order solves a diagonal block, then subtracts it
//    from everything still to solve;
//  - the shared recursive solvers over cgemm_blocked_mc3 (cgemm_mc3 without
//    an object);
//  - the leaf drivers: a case kernel per side, triangle and op, or the
//    plain solver when a non-unit diagonal holds a subnormal part;
//  - the plain solver: the shared unblocked loops, side-left op T/C dot
//    products in stages of 8 then 2 with two partial sums.
#include "blas3/c/ctrsm_recursive_body.h"
#include "blas3/c/ctrsm_unblocked_body.h"
#include "blas3/c/kobj/cl3_kobj.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "blas3/c/mc3/ctrsm_mc3.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void ctrsm_unblocked_mc3(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, float* b, const int64_t* ldb) {
  ctrsm_body::unblocked<ctrsm_body::sums_cbwr>(side, uplo, transa, diag, m, n, alpha, a, lda, b,
                                               ldb);
}

namespace {

constexpr float k_one[2] = {1.0f, 0.0f};

// [upper][op: 0 N, 1 T, 2 C]
ctrsm_case_sig* const k_right_cases[2][3] = {
    {ctrsm_case_right_lower_n_mc3, ctrsm_case_right_lower_t_mc3, ctrsm_case_right_lower_c_mc3},
    {ctrsm_case_right_upper_n_mc3, ctrsm_case_right_upper_t_mc3, ctrsm_case_right_upper_c_mc3}};
ctrsm_case_sig* const k_left_cases[2][3] = {
    {ctrsm_case_left_lower_n_mc3, ctrsm_case_left_lower_t_mc3, ctrsm_case_left_lower_c_mc3},
    {ctrsm_case_left_upper_n_mc3, ctrsm_case_left_upper_t_mc3, ctrsm_case_left_upper_c_mc3}};

void leaf(bool left, const char* upper, const char* notrans, const char* trans_t,
          const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
          const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int op = *notrans != 0 ? 0 : *trans_t != 0 ? 1 : 2;
  const bool unit = (*diag & ~0x20) == 'U';
  if (!unit) {
    const int64_t order = left ? *m : *n, step = *lda + 1;
    if (ctrsm_denormal_check(&order, a, &step) != 0) {
      // The plain solver reads only "N" as non-unit: hand it the reading made
      // here, so that no other letter can make the two disagree.
      static const char* const k_op[3] = {"N", "T", "C"};
      ctrsm_unblocked_mc3(left ? "L" : "R", *upper != 0 ? "U" : "L", k_op[op], "N", m, n, k_one,
                          a, lda, b, ldb);
      return;
    }
  }
  if (left) k_left_cases[*upper != 0][op](diag, m, n, k_one, a, lda, b, ldb);
  else k_right_cases[*upper != 0][op](diag, m, n, alpha, a, lda, b, ldb);
}

}  // namespace

void ctrsm_leaf_left_mc3(const char* upper, const char* notrans, const char* trans_t,
                         const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                         const float* a, const int64_t* lda, float* b, const int64_t* ldb,
                         int64_t, const int64_t*, const l3_block_level*, l3_kobj<float>*) {
  leaf(true, upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb);
}
void ctrsm_leaf_right_mc3(const char* upper, const char* notrans, const char* trans_t,
                          const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                          const float* a, const int64_t* lda, float* b, const int64_t* ldb,
                          int64_t, const int64_t*, const l3_block_level*, l3_kobj<float>*) {
  leaf(false, upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb);
}

namespace {
struct rec_left_mc3 {
  static constexpr ctrsm_rec_sig* leaf = &ctrsm_leaf_left_mc3;
  static constexpr auto blocked = &cgemm_blocked_mc3;
  static constexpr auto plain = &cgemm_mc3;
};
struct rec_right_mc3 {
  static constexpr ctrsm_rec_sig* leaf = &ctrsm_leaf_right_mc3;
  static constexpr auto blocked = &cgemm_blocked_mc3;
  static constexpr auto plain = &cgemm_mc3;
};
}  // namespace

void ctrsm_recursive_left_mc3(const char* upper, const char* notrans, const char* trans_t,
                              const char* diag, const int64_t* m, const int64_t* n,
                              const float* alpha, const float* a, const int64_t* lda, float* b,
                              const int64_t* ldb, int64_t level, const int64_t* last,
                              const l3_block_level* levels, l3_kobj<float>* kobj) {
  ctrsm_rec::left<rec_left_mc3>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level,
                                last, levels, kobj);
}
void ctrsm_recursive_right_mc3(const char* upper, const char* notrans, const char* trans_t,
                               const char* diag, const int64_t* m, const int64_t* n,
                               const float* alpha, const float* a, const int64_t* lda, float* b,
                               const int64_t* ldb, int64_t level, const int64_t* last,
                               const l3_block_level* levels, l3_kobj<float>* kobj) {
  ctrsm_rec::right<rec_right_mc3>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb,
                                  level, last, levels, kobj);
}

void ctrsm_mc3(QVN_CTRSM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  if (alpha[0] == 0.0f && alpha[1] == 0.0f) {
    cgemm_beta_mc3(m, n, alpha, b, ldb);  // +0 everywhere, B not read
    return;
  }
  const char up = static_cast<char>(*uplo & ~0x20), tr = static_cast<char>(*transa & ~0x20);
  const bool left = (*side & ~0x20) == 'L';
  const char is_upper = up == 'U', is_n = tr == 'N', is_t = tr == 'T';
  ckobj obj;
  ckobj* kobj = nullptr;
  if (thread_count_get() == 1) {
    l3_kobj_clear(&obj);
    cl3_kobj_init_mc3(&obj);
    kobj = &obj;
  }
  if (!(alpha[0] == 1.0f && alpha[1] == 0.0f)) cgemm_beta_mc3(m, n, alpha, b, ldb);
  if (kobj != nullptr) kobj->strategy = 2;
  if (left) {
    // Update order: nonzero for op T and C, zero for op N (solve, then update).
    const int64_t order = is_n ? 0 : 1;
    const l3_block_level levels[3] = {{256, 1000, order, nullptr, nullptr},
                                      {32, 1000, order, nullptr, nullptr},
                                      {8, 1000, order, nullptr, nullptr}};
    const int64_t last = 2;
    int64_t start = 0;
    while (start <= last && levels[start].row_block > M) ++start;
    if (start > last) start = 0;
    ctrsm_recursive_left_mc3(&is_upper, &is_n, &is_t, diag, m, n, k_one, a, lda, b, ldb, start,
                             &last, levels, kobj);
  } else {
    const int64_t order = is_n ? 1 : 0;
    const l3_block_level levels[4] = {{-1, N < 2000 ? 128 : 256, order, nullptr, nullptr},
                                      {-1, 64, order, nullptr, nullptr},
                                      {-1, 16, order, nullptr, nullptr},
                                      {-1, 8, order, nullptr, nullptr}};
    const int64_t last = 3;
    int64_t start = 0;
    while (start <= last && !(levels[start].col_block < N)) ++start;
    if (start > last) start = 0;
    ctrsm_recursive_right_mc3(&is_upper, &is_n, &is_t, diag, m, n, k_one, a, lda, b, ldb, start,
                              &last, levels, kobj);
  }
}

QVN_TARGET_NS_END
