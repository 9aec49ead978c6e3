// The CBLAS GEMM entries' checks in the CBLAS order and the turn of a
// row-major problem into the column-major one with the same memory: C' =
// op(B)' op(A)', so the operands and their letters trade places and m and n
// swap. A call rejected here is reported by its CBLAS position and never
// reaches the wrapper (so it prints no verbose line).
#include "entry/diag.h"
#include "entry/entry.h"

namespace qvn {

namespace {

enum : int32_t { row_major = 101, col_major = 102, no_trans = 111, conj_trans = 113 };

// The option letters of the transposition codes 111, 112 and 113.
const char* const k_trans_letters[3] = {"N", "T", "C"};

using gemm_wrapper_fn = void (*)(gemm_front_fn, const char*, const char*, const int32_t*,
                                 const int32_t*, const int32_t*, const void*, const void*,
                                 const int32_t*, const void*, const int32_t*, const void*, void*,
                                 const int32_t*);

int32_t gemm_max1(int32_t v) { return v > 1 ? v : 1; }
bool trans_ok(int32_t t) { return t >= no_trans && t <= conj_trans; }

// The first bad argument's CBLAS position, or 0.
int32_t cblas_gemm_bad_position(int32_t layout, int32_t transa, int32_t transb, int32_t m,
                                int32_t n, int32_t k, int32_t lda, int32_t ldb, int32_t ldc) {
  if (!trans_ok(transa)) return 2;
  if (!trans_ok(transb)) return 3;
  if (m < 0) return 4;
  if (n < 0) return 5;
  if (k < 0) return 6;
  bool nota = transa == no_trans, notb = transb == no_trans;
  if (layout == row_major) {
    if (lda < gemm_max1(nota ? k : m)) return 9;
    if (ldb < gemm_max1(notb ? n : k)) return 11;
    if (ldc < gemm_max1(n)) return 14;
    return 0;
  }
  if (layout == col_major) {
    if (lda < gemm_max1(nota ? m : k)) return 9;
    if (ldb < gemm_max1(notb ? k : n)) return 11;
    if (ldc < gemm_max1(m)) return 14;
    return 0;
  }
  return 1;
}

void cblas_gemm(const char* name, gemm_wrapper_fn wrapper, gemm_front_fn front, int32_t layout,
                int32_t transa, int32_t transb, int32_t m, int32_t n, int32_t k,
                const void* alpha, const void* a, int32_t lda, const void* b, int32_t ldb,
                const void* beta, void* c, int32_t ldc) {
  int32_t pos = cblas_gemm_bad_position(layout, transa, transb, m, n, k, lda, ldb, ldc);
  if (pos != 0) {
    cblas_xerbla(name, pos);
    return;
  }
  const char* la = k_trans_letters[transa - no_trans];
  const char* lb = k_trans_letters[transb - no_trans];
  if (layout == row_major)
    wrapper(front, lb, la, &n, &m, &k, alpha, b, &ldb, a, &lda, beta, c, &ldc);
  else
    wrapper(front, la, lb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c, &ldc);
}

}  // namespace

#define QVN_CBLAS_GEMM(prefix)                                                                   \
  void cblas_##prefix##gemm_to(gemm_front_fn front, int32_t layout, int32_t transa,              \
                               int32_t transb, int32_t m, int32_t n, int32_t k,                  \
                               const void* alpha, const void* a, int32_t lda, const void* b,     \
                               int32_t ldb, const void* beta, void* c, int32_t ldc) {            \
    cblas_gemm("cblas_" #prefix "gemm", prefix##gemm_lp64_wrapper_to, front, layout, transa,     \
               transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);                            \
  }

QVN_CBLAS_GEMM(s)
QVN_CBLAS_GEMM(d)
QVN_CBLAS_GEMM(c)
QVN_CBLAS_GEMM(z)
#undef QVN_CBLAS_GEMM

}  // namespace qvn
