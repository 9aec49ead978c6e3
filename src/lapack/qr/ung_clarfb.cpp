// CLARFB: applies the single-complex block reflector H = I - V*T*V^H (or
// I - V^H*T*V for reflectors stored as rows), or H^H, to the M by N matrix C
// from the left or the right, with level-3 products.
//
// Arguments (by address): SIDE ("L": C := op(H)*C, "R": C := C*op(H)),
// TRANS ("N": H, any other letter H^H), DIRECT ("F" forward, anything else
// backward), STOREV ("C" columns, "R" rows), M, N, K, V (leading dimension
// LDV), LDV, T (K by K, upper for forward, lower for backward; LDT), LDT, C
// (LDC), LDC, WORK (LDWORK by K; LDWORK >= N from the left, M from the
// right), LDWORK, then four hidden lengths (not read).
// Nothing is checked: an unknown STOREV or SIDE does nothing; M <= 0 or
// N <= 0 returns at once.
//
// With V1 the K by K unit triangle of V and V2 the rest, C1 the K rows
// (left) or columns (right) of C that V1 meets and C2 the rest:
// W := C1^H (left) or C1; W := W*op(V1) + op(C2)*op(V2); W := W*op(T);
// C2 -= V2-part*W; W := W*op(V1); C1 -= W^H (left) or W.
#include "blas1/level1_entry.h"
#include "blas3/c/cgemm.h"
#include "blas3/c/ctrmm.h"
#include "lapack/lapack.h"
#include "lapack/qr/ung_unm.h"
#include "runtime/core.h"

namespace qvn {
namespace {

void trmm(const char* uplo, const char* tr, const char* diag, int64_t m, int64_t k,
          const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const float one[2] = {1.0f, 0.0f};
  ctrmm_entry("Right", uplo, tr, diag, &m, &k, one, a, lda, b, ldb);
}

void gemm(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, float alpha,
          const float* a, const int64_t* lda, const float* b, const int64_t* ldb, float* c,
          const int64_t* ldc) {
  const float al[2] = {alpha, 0.0f}, one[2] = {1.0f, 0.0f};
  CGEMM(ta, tb, &m, &n, &k, al, a, lda, b, ldb, one, c, ldc);
}

}  // namespace

void CLARFB(const char* side, const char* trans, const char* direct, const char* storev,
            const int64_t* m_, const int64_t* n_, const int64_t* k_, const float* v,
            const int64_t* ldv, const float* t, const int64_t* ldt, float* c,
            const int64_t* ldc, float* work, const int64_t* ldwork, int64_t, int64_t, int64_t,
            int64_t) {
  const int64_t m = *m_, n = *n_, k = *k_, lv = *ldv, lc = *ldc, lw = *ldwork;
  if (m <= 0 || n <= 0) return;
  bool cols;
  if (LSAME(storev, "C"))
    cols = true;
  else if (LSAME(storev, "R"))
    cols = false;
  else
    return;
  const bool fwd = LSAME(direct, "F") != 0;
  bool left;
  if (LSAME(side, "L"))
    left = true;
  else if (LSAME(side, "R"))
    left = false;
  else
    return;
  const char* transt = LSAME(trans, "N") ? "C" : "N";
  const int64_t p = left ? m : n, r = p - k, wrows = left ? n : m;
  // V1 starts at the K rows (columns) nearest the unit positions; V2 is the
  // rest, before V1 when backward.
  const int64_t v1off = fwd ? 0 : r, v2off = fwd ? k : 0;
  const float* v1 = cols ? v + 2 * v1off : v + 2 * v1off * lv;
  const float* v2 = cols ? v + 2 * v2off : v + 2 * v2off * lv;
  float* c1 = left ? c + 2 * v1off : c + 2 * v1off * lc;
  float* c2 = left ? c + 2 * v2off : c + 2 * v2off * lc;
  const char* tri = cols == fwd ? "Lower" : "Upper";
  const char* step2 = cols ? "No transpose" : "Conjugate transpose";
  const char* step6 = cols ? "Conjugate transpose" : "No transpose";

  const int64_t one = 1;
  for (int64_t j = 0; j < k; ++j) {
    if (left) {
      ccopy_dispatch(&n, c1 + 2 * j, &lc, work + 2 * j * lw, &one);
      CLACGV(&n, work + 2 * j * lw, &one);
    } else {
      ccopy_dispatch(&m, c1 + 2 * j * lc, &one, work + 2 * j * lw, &one);
    }
  }
  trmm(tri, step2, "Unit", wrows, k, v1, ldv, work, ldwork);
  if (r > 0) {
    if (left)
      gemm("Conjugate transpose", cols ? "No transpose" : "Conjugate transpose", n, k, r, 1.0f,
           c2, ldc, v2, ldv, work, ldwork);
    else
      gemm("No transpose", cols ? "No transpose" : "Conjugate transpose", m, k, r, 1.0f, c2, ldc,
           v2, ldv, work, ldwork);
  }
  trmm(fwd ? "Upper" : "Lower", left ? transt : trans, "Non-unit", wrows, k, t, ldt, work,
       ldwork);
  if (r > 0) {
    if (left)
      gemm(cols ? "No transpose" : "Conjugate transpose", "Conjugate transpose", r, n, k, -1.0f,
           v2, ldv, work, ldwork, c2, ldc);
    else
      gemm("No transpose", cols ? "Conjugate transpose" : "No transpose", m, r, k, -1.0f, work,
           ldwork, v2, ldv, c2, ldc);
  }
  trmm(tri, step6, "Unit", wrows, k, v1, ldv, work, ldwork);
  for (int64_t j = 0; j < k; ++j) {
    if (left) {
      for (int64_t i = 0; i < n; ++i) {
        float* e = c1 + 2 * (j + i * lc);
        const float* w = work + 2 * (i + j * lw);
        e[0] -= w[0];
        e[1] += w[1];  // minus the conjugate
      }
    } else {
      for (int64_t i = 0; i < m; ++i) {
        float* e = c1 + 2 * (i + j * lc);
        const float* w = work + 2 * (i + j * lw);
        e[0] -= w[0];
        e[1] -= w[1];
      }
    }
  }
}

}  // namespace qvn
