// ctrsm_avx and its two recursive solvers. The variant settles the quick
// cases, picks the block sizes of a two-level recursion, takes one work
// buffer for the whole call (the packed diagonal block and the kernels'
// scratch, both on 4096-byte boundaries, reused by every leaf), applies
// alpha to B once and hands the solve to the recursive solver of the side;
// without a buffer the unblocked solver does the whole solve.
//
// Level table: side left, diagonal blocks of 256/256 (m < 256), 128/128
// (m < 4096) or 512/128 rows, panels of 512 columns; side right, diagonal
// blocks of 256/256 (n < 256), 128/128 (n < 512), 128/32 (n < 2048, and
// n < 4096 with m < 200) or 512/128 columns, row blocks of 512. The update
// orientation makes every update follow the solve of its block.
#include <cstdint>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/ctrsm_avx.h"
#include "blas3/c/ctrsm_recursive_body.h"
#include "entry/diag.h"
#include "runtime/mem.h"

QVN_TARGET_NS_BEGIN
namespace {

// The recursion's callees: the leaf driver of the side, the blocked CGEMM
// over the kernel object and the plain CGEMM.
struct rec_policy {
  static void blocked(QVN_GEMM_PARAMS(float), int32_t strategy, l3_kobj<float>* obj) {
    cgemm_blocked_avx(QVN_GEMM_FWD, strategy, obj);
  }
  static void plain(QVN_GEMM_PARAMS(float)) { cgemm_avx(QVN_GEMM_FWD); }
};
struct rec_left : rec_policy {
  static constexpr ctrsm_rec_sig* leaf = ctrsm_leaf_left_avx;
};
struct rec_right : rec_policy {
  static constexpr ctrsm_rec_sig* leaf = ctrsm_leaf_right_avx;
};

constexpr float k_one[2] = {1.0f, 0.0f};

inline int64_t round4(int64_t x) { return (x + 3) & ~int64_t{3}; }
inline char* up4096(char* p) {
  return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + 4095) & ~uintptr_t{4095});
}

}  // namespace

void ctrsm_recursive_left_avx(const char* upper, const char* notrans, const char* trans_t,
                              const char* diag, const int64_t* m, const int64_t* n,
                              const float* alpha, const float* a, const int64_t* lda, float* b,
                              const int64_t* ldb, int64_t level, const int64_t* last,
                              const l3_block_level* levels, l3_kobj<float>* kobj) {
  ctrsm_rec::left<rec_left>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level,
                            last, levels, kobj);
}

void ctrsm_recursive_right_avx(const char* upper, const char* notrans, const char* trans_t,
                               const char* diag, const int64_t* m, const int64_t* n,
                               const float* alpha, const float* a, const int64_t* lda, float* b,
                               const int64_t* ldb, int64_t level, const int64_t* last,
                               const l3_block_level* levels, l3_kobj<float>* kobj) {
  ctrsm_rec::right<rec_right>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level,
                              last, levels, kobj);
}

void ctrsm_avx_levels(bool left, bool notrans, int64_t m, int64_t n, l3_block_level* lv,
                      int64_t* diag_bytes, int64_t* solve_bytes) {
  int64_t tri0, tri1;  // block order along the triangle, levels 0 and 1
  if (left) {
    if (m < 256) tri0 = 256, tri1 = 256;
    else if (m < 4096) tri0 = 128, tri1 = 128;
    else tri0 = 512, tri1 = 128;
  } else {
    if (n < 256) tri0 = 256, tri1 = 256;
    else if (n < 512) tri0 = 128, tri1 = 128;
    else if (n < 2048 || (n < 4096 && m < 200)) tri0 = 128, tri1 = 32;
    else tri0 = 512, tri1 = 128;
  }
  for (int j = 0; j < 2; ++j) {
    const int64_t tri = j == 0 ? tri0 : tri1;
    lv[j].row_block = left ? tri : 512;
    lv[j].col_block = left ? 512 : tri;
    lv[j].row_panel = left ? !notrans : notrans;
  }
  // Room for q*p packed values and p*1024 bytes of kernel scratch, p the
  // last level's block order and q about half of it, both rounded up to 4.
  const int64_t p = round4(tri1), q = round4(tri1 / 2 + 2);
  *diag_bytes = 8 * q * p;
  *solve_bytes = 1024 * p;
}

void ctrsm_avx(QVN_CTRSM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const int64_t M = *m, N = *n;
  if (N < 1 || M < 1) return;
  if (alpha[0] == 0.0f && alpha[1] == 0.0f) {
    cgemm_beta_avx(m, n, alpha, b, ldb);
    return;
  }
  const bool left = (*side & ~0x20) == 'L';
  const char upper_f = (*uplo & ~0x20) == 'U';
  const char notrans_f = (*transa & ~0x20) == 'N';
  const char trans_t_f = (*transa & ~0x20) == 'T';

  l3_block_level lv[2] = {};
  const int64_t last = 1;
  int64_t diag_bytes, solve_bytes;
  ctrsm_avx_levels(left, notrans_f != 0, M, N, lv, &diag_bytes, &solve_bytes);
  char* buf = static_cast<char*>(
      mem_buffer_alloc(static_cast<uint64_t>(diag_bytes + solve_bytes + 16384), 128));
  if (alloc_failed(buf, "CTRSM")) {
    ctrsm_unblocked_avx(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  l3_kobj<float> kobj;
  l3_kobj_clear_avx(&kobj);
  cl3_kobj_init_avx(&kobj);
  if (!(alpha[0] == 1.0f && alpha[1] == 0.0f)) cgemm_beta_avx(m, n, alpha, b, ldb);
  char* packed = up4096(buf);
  char* work = up4096(packed + diag_bytes);
  for (l3_block_level& l : lv) {
    l.work_diag = packed;
    l.work_solve = work;
    l.work_diag_bytes = diag_bytes;
    l.work_solve_bytes = solve_bytes;
  }
  (left ? ctrsm_recursive_left_avx : ctrsm_recursive_right_avx)(
      &upper_f, &notrans_f, &trans_t_f, diag, m, n, k_one, a, lda, b, ldb, 0, &last, lv, &kobj);
  mem_buffer_free(buf);
}

QVN_TARGET_NS_END
