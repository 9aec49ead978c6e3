// CTRMM of the mc target (SSSE3 processors, reproducibility mode off):
// B := alpha*op(A)*B or alpha*B*op(A) in place. What it uses, in one place:
// the mc CGEMM beta routine, the recursive left-side multiplies, the
// right-side small-order kernels and panel drivers, the unblocked right-side
// multiply, the mc blocked CGEMM in its packed-operand mode and row 0 of the
// single-complex mc kernel object.
//
// Left side: B := alpha*B first (skipped for alpha exactly one), then the
// recursive multiply of the triangle and op, which takes no alpha.
// Right side: one packing area for a 192 x 128 panel is taken first; without
// it the unblocked multiply does the whole product. Orders up to 8 go to the
// small-order kernels. Larger orders go in diagonal blocks of 128 columns,
// walked so that the columns a block feeds are already final (op(A) upper:
// from the right, the narrow block last at the left; op(A) lower: from the
// left): for every 192-row slice, alpha times the block's still unchanged
// columns is packed once and added into each 128-column chunk of the final
// columns by one packed-mode CGEMM; then the panel driver multiplies the
// block by its own triangle.
#include <cstdint>

#include "blas3/c/ctrmm.h"
#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/framework/l3_kobj.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

constexpr int64_t block_cols = 128;
constexpr int64_t slice_rows = 192;
constexpr int64_t small_order = 8;

// [upper][op: 0 N, 1 T, 2 C]
ctrmm_mc_left_sig* const left_multiply[2][3] = {
    {ctrmm_recursive_left_lower_n_mc, ctrmm_recursive_left_lower_t_mc,
     ctrmm_recursive_left_lower_c_mc},
    {ctrmm_recursive_left_upper_n_mc, ctrmm_recursive_left_upper_t_mc,
     ctrmm_recursive_left_upper_c_mc}};
ctrmm_small_sig* const right_small[2][3] = {
    {ctrmm_case_right_lower_n_mc, ctrmm_case_right_lower_t_mc, ctrmm_case_right_lower_c_mc},
    {ctrmm_case_right_upper_n_mc, ctrmm_case_right_upper_t_mc, ctrmm_case_right_upper_c_mc}};
ctrmm_mc_panel_sig* const ctrmm_right_panel[2][3] = {
    {ctrmm_panel_right_lower_n_mc, ctrmm_panel_right_lower_t_mc, ctrmm_panel_right_lower_c_mc},
    {ctrmm_panel_right_upper_n_mc, ctrmm_panel_right_upper_t_mc, ctrmm_panel_right_upper_c_mc}};

// The letter with bit 5 cleared (upper case for letters).
inline char up(const char* c) { return static_cast<char>(*c & ~0x20); }

}  // namespace

void ctrmm_mc(QVN_CTRMM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  static const float one[2] = {1.0f, 0.0f};
  static const char n_letter = 'N';
  static const char op_letter[3] = {'N', 'T', 'C'};
  l3_kobj<float> obj;
  l3_kobj_clear(&obj);
  const int64_t M = *m, N = *n;
  if (N <= 0 || M <= 0) return;
  if (alpha[0] == 0.0f && alpha[1] == 0.0f) {
    cgemm_beta_mc(m, n, alpha, b, ldb);
    return;
  }
  const bool left = up(side) == 'L', upper = up(uplo) == 'U';
  const int op = up(transa) == 'N' ? 0 : up(transa) == 'T' ? 1 : 2;
  if (left) {
    if (!(alpha[0] == 1.0f && alpha[1] == 0.0f)) cgemm_beta_mc(m, n, alpha, b, ldb);
    left_multiply[upper][op](diag, m, n, a, lda, b, ldb);
    mem_buffer_free_call(nullptr);
    return;
  }
  cl3_kobj_fill_from(&obj, cl3_kobj_rows_mc, 0);
  l3_kobj_set_blocks<float>(slice_rows, 0, block_cols, &obj);
  {
    const int64_t mb = slice_rows, nb = 0, kb = block_cols;
    obj.block_clip(work_a, clip_to_problem, &mb, &nb, &kb, &obj);
  }
  void* raw = nullptr;
  obj.work_alloc(work_a, &raw, &obj);
  if (alloc_failed(raw, "CTRMM")) {
    ctrmm_unblocked_right_mc(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  if (N <= small_order) {
    right_small[upper][op](diag, m, n, alpha, a, lda, b, ldb);
    mem_buffer_free_call(raw);
    return;
  }
  const int64_t LDA = *lda, LDB = *ldb;
  auto A = [a, LDA](int64_t i, int64_t j) { return a + 2 * (i + j * LDA); };
  auto B = [b, LDB](int64_t i, int64_t j) { return b + 2 * (i + j * LDB); };
  // op(A) upper: a column of the result needs the columns to its left, so
  // the blocks go from the right and feed the columns right of them.
  const bool backward = upper == (op == 0);
  const int64_t nblocks = (N + block_cols - 1) / block_cols;
  for (int64_t t = 0; t < nblocks; ++t) {
    const int64_t j1 = backward ? N - t * block_cols : (t + 1) * block_cols < N ? (t + 1) * block_cols : N;
    const int64_t j0 = backward ? (j1 - block_cols > 0 ? j1 - block_cols : 0) : t * block_cols;
    const int64_t k = j1 - j0;
    const bool any_final = backward ? j1 < N : j0 > 0;
    if (any_final) {
      for (int64_t i0 = 0; i0 < M; i0 += slice_rows) {
        const int64_t r = M - i0 < slice_rows ? M - i0 : slice_rows;
        obj.pack_a_n(&r, &k, B(i0, j0), ldb, obj.a_pack, &obj.a_stride, alpha);
        auto add_into = [&](int64_t c0) {
          static const int64_t wk = block_cols;
          l3_kobj_set_blocks<float>(0, 0, 0, &obj);
          const float* part = op == 0 ? A(j0, c0) : A(c0, j0);
          cgemm_blocked_mc(&n_letter, &op_letter[op], &r, &wk, &k, alpha, obj.a_pack, &obj.a_stride,
                           part, lda, one, B(i0, c0), ldb, strategy_n_given_a, &obj);
        };
        // The final columns form whole chunks of 128 (the blocks are aligned
        // to the end the walk starts from).
        if (backward)
          for (int64_t c0 = N - block_cols; c0 >= j1; c0 -= block_cols) add_into(c0);
        else
          for (int64_t c0 = 0; c0 < j0; c0 += block_cols) add_into(c0);
      }
    }
    ctrmm_right_panel[upper][op](diag, m, &k, alpha, A(j0, j0), lda, B(0, j0), ldb, &obj);
  }
  mem_buffer_free_call(raw);
}

QVN_TARGET_NS_END
