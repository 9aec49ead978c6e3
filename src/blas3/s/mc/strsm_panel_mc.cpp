// The right-side STRSM panel drivers of the mc target, and the load of a
// single-precision mc kernel-object row for the right-side paths.
//
// A driver solves X*op(A) = alpha*B for one diagonal block of at most 128
// columns, 1024 rows of B at a time, in steps of four columns taken in the
// direction of the substitution. Each step is solved in registers by the
// small-order kernel of the case. Before it, one GEMM brings the step's
// columns up to date with every column solved so far: the solved columns
// sit negated in the packed A area (each step packed once, at its own
// column offset, so the copy grows by four columns a step), and the
// blocked driver's packed-operand mode multiplies that copy by the
// triangle part, adding to beta*C with beta = alpha. So every column takes
// alpha exactly once: the first step's in the kernel, the later ones in
// the update, after which their kernels run with factor 1.
#include <cstdint>

#include "blas3/s/mc/sl3_kobj_mc.h"
#include "blas3/s/mc/strsm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

int32_t sl3_kobj_load_row_mc(int32_t row, skobj* obj) {
  if (row != 0 && row != 1) return 1;
  l3_kobj_fill(obj, sl3_kobj_rows_mc[row], row);
  return 0;
}

namespace {

constexpr int64_t row_block = 1024;
constexpr int64_t step = 4;

struct panel_case {
  strsm_right_small_sig* kernel;
  bool forward;  // columns first to last (op(A) upper)
  bool notrans;  // the triangle part enters the update as stored ("N") or transposed
};

void panel(const panel_case& pc, const char* diag, const int64_t* m, const int64_t* n,
           const float* alpha, const float* a, const int64_t* lda, float* b,
           const int64_t* ldb, skobj* obj) {
  static const float one = 1.0f, minus_one = -1.0f;
  static const int64_t four = step;
  static const char n_letter = 'N', t_letter = 'T';
  const char* transb = pc.notrans ? &n_letter : &t_letter;
  const int64_t N = *n;
  if (N < 5) {
    pc.kernel(diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  const int64_t M = *m, LDA = *lda, LDB = *ldb;
  if (M <= 0) return;
  float* const area = obj->a_pack;
  const int64_t* const stride = &obj->a_stride;
  const int64_t mr = obj->mr;
  auto A = [a, LDA](int64_t i, int64_t j) { return a + i + j * LDA; };
  for (int64_t e = 0; e < M; e += row_block) {
    const int64_t mb = M - e < row_block ? M - e : row_block;
    float* const be = b + e;
    auto B = [be, LDB](int64_t j) { return be + j * LDB; };
    const float* f = alpha;
    if (pc.forward) {
      for (int64_t s = 0; s < N; s += step) {
        const int64_t w = N - s < step ? N - s : step;
        if (s > 0) {
          const int64_t q = s - step;
          obj->pack_a_n(&mb, &four, B(q), ldb, area + mr * q, stride, &minus_one);
          l3_kobj_set_blocks<float>(0, 0, 0, obj);
          const float* part = pc.notrans ? A(0, s) : A(s, 0);
          sgemm_blocked_mc(&n_letter, transb, &mb, &w, &s, &minus_one, area, stride, part, lda,
                           alpha, B(s), ldb, strategy_n_given_a, obj);
        }
        pc.kernel(diag, &mb, &w, f, A(s, s), lda, B(s), ldb);
        f = &one;
      }
    } else {
      for (int64_t o = N - 1; o >= 0; o -= step) {
        const int64_t s = o - (step - 1) > 0 ? o - (step - 1) : 0;
        const int64_t w = o - s + 1, k = N - 1 - o;
        if (k > 0) {
          const int64_t q = o + 1;  // first column of the step before
          obj->pack_a_n(&mb, &four, B(q), ldb, area + mr * q, stride, &minus_one);
          l3_kobj_set_blocks<float>(0, 0, 0, obj);
          const float* part = pc.notrans ? A(o + 1, s) : A(s, o + 1);
          sgemm_blocked_mc(&n_letter, transb, &mb, &w, &k, &minus_one, area + mr * q, stride,
                           part, lda, alpha, B(s), ldb, strategy_n_given_a, obj);
        }
        pc.kernel(diag, &mb, &w, f, A(s, s), lda, B(s), ldb);
        f = &one;
      }
    }
  }
}

}  // namespace

void strsm_panel_right_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb, skobj* obj) {
  panel({strsm_right_small_upper_n_mc, true, true}, diag, m, n, alpha, a, lda, b, ldb, obj);
}
void strsm_panel_right_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb, skobj* obj) {
  panel({strsm_right_small_lower_t_mc, true, false}, diag, m, n, alpha, a, lda, b, ldb, obj);
}
void strsm_panel_right_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb, skobj* obj) {
  panel({strsm_right_small_lower_n_mc, false, true}, diag, m, n, alpha, a, lda, b, ldb, obj);
}
void strsm_panel_right_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb, skobj* obj) {
  panel({strsm_right_small_upper_t_mc, false, false}, diag, m, n, alpha, a, lda, b, ldb, obj);
}

QVN_TARGET_NS_END
