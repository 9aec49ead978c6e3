// The right-side CTRSM panel drivers of the mc target, and the load of a
// single-complex mc kernel-object row.
//
// A driver solves X*op(A) = alpha*B for one diagonal block of at most 128
// columns, 192 rows of B at a time, in blocks of four columns taken in the
// direction of the substitution. Each block is solved by the diagonal-block
// kernel of the case. Before it, one GEMM brings the block up to date with
// every column of the row chunk solved so far (left-looking): the solved
// columns sit negated in the packed A area, each block packed once at its
// own column offset, and the blocked driver's packed-operand mode adds
// their product with the triangle part to beta*C, beta being the driver's
// alpha. So every column takes alpha exactly once: the first block's in the
// kernel, the later ones' in their update, after which their kernels run
// with 1 + 0i.
#include <cstdint>

#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/c/mc/ctrsm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

int32_t cl3_kobj_load_row_mc(int32_t row, ckobj* obj) {
  if (row != 0 && row != 1) return 1;
  cl3_kobj_fill_from(obj, cl3_kobj_rows_mc, row);
  return 0;
}

namespace {

constexpr int64_t panel_row_chunk = 192;
constexpr int64_t block = 4;

struct panel_case {
  ctrsm_case_right_sig* kernel;
  bool forward;  // blocks first to last (op(A) upper)
  char op;       // 'N', 'T' or 'C': how the triangle part enters the update
};

void panel(const panel_case& pc, const char* diag, const int64_t* m, const int64_t* n,
           const float* alpha, const float* a, const int64_t* lda, float* b,
           const int64_t* ldb, ckobj* obj) {
  static const float one[2] = {1.0f, 0.0f}, minus_one[2] = {-1.0f, 0.0f};
  static const int64_t four = block;
  static const char n_letter = 'N';
  const int64_t N = *n;
  if (N <= block) {
    pc.kernel(diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  const int64_t M = *m, LDA = *lda, LDB = *ldb;
  if (M <= 0) return;
  float* const area = obj->a_pack;
  const int64_t* const stride = &obj->a_stride;
  const int64_t mr = obj->mr;
  auto A = [a, LDA](int64_t i, int64_t j) { return a + 2 * (i + j * LDA); };
  for (int64_t r = 0; r < M; r += panel_row_chunk) {
    const int64_t mb = M - r < panel_row_chunk ? M - r : panel_row_chunk;
    float* const br = b + 2 * r;
    auto B = [br, LDB](int64_t j) { return br + 2 * j * LDB; };
    const float* f = alpha;
    // Block [s, s + w), the solved columns [k0, k0 + k), and the first
    // column of the block solved just before.
    auto step = [&](int64_t s, int64_t w, int64_t k0, int64_t k, int64_t prev) {
      if (k > 0) {
        obj->pack_a_n(&mb, &four, B(prev), ldb, area + 2 * mr * prev, stride, minus_one);
        l3_kobj_set_blocks<float>(0, 0, 0, obj);
        const float* part = pc.op == 'N' ? A(k0, s) : A(s, k0);
        cgemm_blocked_mc(&n_letter, &pc.op, &mb, &w, &k, minus_one, area + 2 * mr * k0, stride,
                         part, lda, alpha, B(s), ldb, strategy_n_given_a, obj);
      }
      pc.kernel(diag, &mb, &w, f, A(s, s), lda, B(s), ldb);
      f = one;
    };
    if (pc.forward) {
      for (int64_t s = 0; s < N; s += block)
        step(s, N - s < block ? N - s : block, 0, s, s - block);
    } else {
      for (int64_t e = N - 1; e >= 0; e -= block) {
        const int64_t s = e - (block - 1) > 0 ? e - (block - 1) : 0;
        step(s, e - s + 1, e + 1, N - 1 - e, e + 1);
      }
    }
  }
}

}  // namespace

#define QVN_CTRSM_PANEL(name, kernel, forward, op)                                             \
  void name(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,         \
            const float* a, const int64_t* lda, float* b, const int64_t* ldb, ckobj* obj) {   \
    panel({kernel, forward, op}, diag, m, n, alpha, a, lda, b, ldb, obj);                     \
  }
QVN_CTRSM_PANEL(ctrsm_panel_right_upper_n_mc, ctrsm_case_right_upper_n_mc, true, 'N')
QVN_CTRSM_PANEL(ctrsm_panel_right_lower_n_mc, ctrsm_case_right_lower_n_mc, false, 'N')
QVN_CTRSM_PANEL(ctrsm_panel_right_upper_t_mc, ctrsm_case_right_upper_t_mc, false, 'T')
QVN_CTRSM_PANEL(ctrsm_panel_right_lower_t_mc, ctrsm_case_right_lower_t_mc, true, 'T')
QVN_CTRSM_PANEL(ctrsm_panel_right_upper_c_mc, ctrsm_case_right_upper_c_mc, false, 'C')
QVN_CTRSM_PANEL(ctrsm_panel_right_lower_c_mc, ctrsm_case_right_lower_c_mc, true, 'C')
#undef QVN_CTRSM_PANEL

QVN_TARGET_NS_END
