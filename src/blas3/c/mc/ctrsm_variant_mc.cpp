// The CTRSM variant of the mc target: alpha 0 clears B; the left side scales
// B once (not at all for alpha exactly 1 + 0i) and hands it to the
// recursive solver of the case; the right side solves orders up to 8 with
// the diagonal-block kernel of the case and larger ones in panels of 128
// columns and row chunks of 192, the later panels updated by the blocked
// GEMM over the solved chunk, packed negated once per chunk. alpha rides on
// the first panel's solve and, as beta, on each later panel's first update;
// every later pass runs with 1 + 0i. Without its work buffer the right side
// takes the unblocked solver.
#include <cstdint>

#include "blas3/c/ctrsm.h"
#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/c/mc/ctrsm_mc.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

constexpr int64_t ctrsm_row_chunk = 192;
constexpr int64_t panel_width = 128;

// [upper][op: 0 N, 1 T, 2 C]
ctrsm_left_sig* const left_solver[2][3] = {
    {ctrsm_recursive_left_lower_n_mc, ctrsm_recursive_left_lower_t_mc,
     ctrsm_recursive_left_lower_c_mc},
    {ctrsm_recursive_left_upper_n_mc, ctrsm_recursive_left_upper_t_mc,
     ctrsm_recursive_left_upper_c_mc}};
ctrsm_case_right_sig* const right_kernel[2][3] = {
    {ctrsm_case_right_lower_n_mc, ctrsm_case_right_lower_t_mc, ctrsm_case_right_lower_c_mc},
    {ctrsm_case_right_upper_n_mc, ctrsm_case_right_upper_t_mc, ctrsm_case_right_upper_c_mc}};
ctrsm_panel_sig* const ctrsm_right_panel[2][3] = {
    {ctrsm_panel_right_lower_n_mc, ctrsm_panel_right_lower_t_mc, ctrsm_panel_right_lower_c_mc},
    {ctrsm_panel_right_upper_n_mc, ctrsm_panel_right_upper_t_mc, ctrsm_panel_right_upper_c_mc}};

char folded(const char* c) { return static_cast<char>(*c & 0xDF); }

}  // namespace

void ctrsm_mc(QVN_CTRSM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  static const float one[2] = {1.0f, 0.0f}, minus_one[2] = {-1.0f, 0.0f};
  static const char letters[3] = {'N', 'T', 'C'};
  ckobj obj;
  l3_kobj_clear(&obj);
  const int64_t M = *m, N = *n;
  if (N < 0) return;
  if (alpha[0] == 0.0f && alpha[1] == 0.0f) {
    cgemm_beta_mc(m, n, alpha, b, ldb);
    return;
  }
  const bool left = folded(side) == 'L', upper = folded(uplo) == 'U';
  const char t = folded(transa);
  const int op = t == 'N' ? 0 : t == 'T' ? 1 : 2;
  if (left) {
    if (!(alpha[0] == 1.0f && alpha[1] == 0.0f)) cgemm_beta_mc(m, n, alpha, b, ldb);
    left_solver[upper][op](diag, m, n, a, lda, b, ldb);
    return;
  }
  cl3_kobj_load_row_mc(0, &obj);
  l3_kobj_set_blocks<float>(ctrsm_row_chunk, 0, panel_width, &obj);
  {
    const int64_t rows = ctrsm_row_chunk, cols = 0, depth = panel_width;
    obj.block_clip(work_a, clip_to_problem, &rows, &cols, &depth, &obj);
  }
  void* raw = nullptr;
  obj.work_alloc(work_a, &raw, &obj);
  if (alloc_failed(raw, "CTRSM")) {
    ctrsm_unblocked_right_mc(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  if (N <= 8) {
    right_kernel[upper][op](diag, m, n, alpha, a, lda, b, ldb);
    mem_buffer_free_call(raw);
    return;
  }
  // op(A) upper: panels from the left.
  const bool forward = upper == (op == 0);
  const int64_t LDA = *lda, LDB = *ldb;
  auto A = [a, LDA](int64_t i, int64_t j) { return a + 2 * (i + j * LDA); };
  auto B = [b, LDB](int64_t i, int64_t j) { return b + 2 * (i + j * LDB); };
  const float* cur = alpha;
  // Panel [p, p + w).
  auto pass = [&](int64_t p, int64_t w) {
    for (int64_t r = 0; r < M; r += ctrsm_row_chunk) {
      const int64_t h = M - r < ctrsm_row_chunk ? M - r : ctrsm_row_chunk;
      ctrsm_right_panel[upper][op](diag, &h, &w, cur, A(p, p), lda, B(r, p), ldb, &obj);
      bool packed = false;
      // The later panel [q, q + v).
      auto update = [&](int64_t q, int64_t v) {
        if (!packed) {
          obj.pack_a_n(&h, &w, B(r, p), ldb, obj.a_pack, &obj.a_stride, minus_one);
          packed = true;
        }
        l3_kobj_set_blocks<float>(0, 0, 0, &obj);
        const float* part = op == 0 ? A(p, q) : A(q, p);
        cgemm_blocked_mc("N", &letters[op], &h, &v, &w, minus_one, obj.a_pack, &obj.a_stride,
                         part, lda, cur, B(r, q), ldb, strategy_n_given_a, &obj);
      };
      if (forward) {
        for (int64_t q = p + w; q < N; q += panel_width)
          update(q, N - q < panel_width ? N - q : panel_width);
      } else {
        for (int64_t e = p - 1; e >= 0; e -= panel_width) {
          const int64_t q = e - (panel_width - 1) > 0 ? e - (panel_width - 1) : 0;
          update(q, e - q + 1);
        }
      }
    }
    cur = one;
  };
  if (forward) {
    for (int64_t p = 0; p < N; p += panel_width) pass(p, N - p < panel_width ? N - p : panel_width);
  } else {
    for (int64_t e = N - 1; e >= 0; e -= panel_width) {
      const int64_t p = e - (panel_width - 1) > 0 ? e - (panel_width - 1) : 0;
      pass(p, e - p + 1);
    }
  }
  mem_buffer_free_call(raw);
}

QVN_TARGET_NS_END
