// DLARFB, SLARFB: apply the block reflector H = I - V*T*V^T (I - V^T*T*V
// when the reflectors are rows) or its transpose to the M by N matrix C
// from the left or the right, with level-3 operations on the full matrix.
//
// Arguments (by address): SIDE ("L": C := op(H)*C; "R": C := C*op(H); any
// other letter does nothing), TRANS ("N": H; any other letter: H^T), DIRECT
// ("F": forward, T upper; any other letter: backward, T lower), STOREV ("C":
// V is L by K; "R": K by L; any other letter does nothing; L = M on the
// left, N on the right), M, N, K (1 <= K <= L), V, LDV, T, LDT, C, LDC, WORK
// (LDWORK by K, scratch), LDWORK (>= N on the left, >= M on the right), then
// the four option lengths (not read).
// INFO: none; nothing is checked. M <= 0 or N <= 0 returns at once.
//
// V splits into a K by K unit triangle Vt (its unit diagonal and the zero
// triangle are never read) and the rest Vr; Ct and Cr are the parts of C
// that meet them. With W = Ct^T (left) or Ct (right):
//   W := W*Vt (+ Cr^T*Vr or Cr*Vr), W := W*op(T), Cr -= Vr*W^T (or W*Vr^T),
//   W := W*Vt^T, Ct -= W^T (or W),
// each product transposed as the storage of V requires.
#include "lapack/qr/qr_real.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
void larfb(const char* side, const char* trans, const char* direct, const char* storev,
           const int64_t* m_, const int64_t* n_, const int64_t* k_, const T* v,
           const int64_t* ldv, const T* t, const int64_t* ldt, T* c, const int64_t* ldc, T* work,
           const int64_t* ldwork) {
  using P = qr::real_prec<T>;
  const int64_t m = *m_, n = *n_, k = *k_, lv = *ldv, lc = *ldc, lw = *ldwork;
  if (m <= 0 || n <= 0) return;
  const bool cols = LSAME(storev, "C") != 0;
  if (!cols && !LSAME(storev, "R")) return;
  const bool left = LSAME(side, "L") != 0;
  if (!left && !LSAME(side, "R")) return;
  const bool fwd = LSAME(direct, "F") != 0;
  const char* transt = LSAME(trans, "N") ? "Transpose" : "No transpose";
  const int64_t l = left ? m : n;
  const int64_t rest = l - k;
  // Offsets of the parts meeting Vt and Vr along the reflectors' length.
  const int64_t t0 = fwd ? 0 : rest, r0 = fwd ? k : 0;
  const T* vt = cols ? v + t0 : v + t0 * lv;
  const T* vr = cols ? v + r0 : v + r0 * lv;
  // Vt is unit lower for (columns, forward) and (rows, backward).
  const char* vt_uplo = (cols == fwd) ? "Lower" : "Upper";
  const char* t_uplo = fwd ? "Upper" : "Lower";
  const char* tr_vt1 = cols ? "No transpose" : "Transpose";
  const char* tr_vt2 = cols ? "Transpose" : "No transpose";
  const char* tr_vr = cols ? "No transpose" : "Transpose";  // Vr in the first GEMM
  const T one = 1, mone = -1;
  const int64_t ione = 1;
  const int64_t wrows = left ? n : m;
  if (left) {
    for (int64_t j = 0; j < k; ++j) P::copy(&n, c + t0 + j, ldc, work + j * lw, &ione);
  } else {
    for (int64_t j = 0; j < k; ++j) P::copy(&m, c + (t0 + j) * lc, &ione, work + j * lw, &ione);
  }
  P::trmm("Right", vt_uplo, tr_vt1, "Unit", &wrows, &k, &one, vt, ldv, work, ldwork);
  if (rest > 0) {
    if (left)
      P::gemm("Transpose", tr_vr, &n, &k, &rest, &one, c + r0, ldc, vr, ldv, &one, work, ldwork);
    else
      P::gemm("No transpose", tr_vr, &m, &k, &rest, &one, c + r0 * lc, ldc, vr, ldv, &one, work,
              ldwork);
  }
  P::trmm("Right", t_uplo, left ? transt : trans, "Non-unit", &wrows, &k, &one, t, ldt, work,
          ldwork);
  if (rest > 0) {
    if (left)  // Cr -= op(Vr)*W^T: Vr is rest by K (columns) or K by rest (rows)
      P::gemm(cols ? "No transpose" : "Transpose", "Transpose", &rest, &n, &k, &mone, vr, ldv,
              work, ldwork, &one, c + r0, ldc);
    else  // Cr -= W*op(Vr)^T
      P::gemm("No transpose", cols ? "Transpose" : "No transpose", &m, &rest, &k, &mone, work,
              ldwork, vr, ldv, &one, c + r0 * lc, ldc);
  }
  P::trmm("Right", vt_uplo, tr_vt2, "Unit", &wrows, &k, &one, vt, ldv, work, ldwork);
  if (left) {
    for (int64_t j = 0; j < k; ++j)
      for (int64_t i = 0; i < n; ++i) c[t0 + j + i * lc] -= work[i + j * lw];
  } else {
    for (int64_t j = 0; j < k; ++j)
      for (int64_t i = 0; i < m; ++i) c[i + (t0 + j) * lc] -= work[i + j * lw];
  }
}

}  // namespace

void DLARFB(const char* side, const char* trans, const char* direct, const char* storev,
            const int64_t* m, const int64_t* n, const int64_t* k, const double* v,
            const int64_t* ldv, const double* t, const int64_t* ldt, double* c,
            const int64_t* ldc, double* work, const int64_t* ldwork, int64_t, int64_t, int64_t,
            int64_t) {
  larfb(side, trans, direct, storev, m, n, k, v, ldv, t, ldt, c, ldc, work, ldwork);
}
void SLARFB(const char* side, const char* trans, const char* direct, const char* storev,
            const int64_t* m, const int64_t* n, const int64_t* k, const float* v,
            const int64_t* ldv, const float* t, const int64_t* ldt, float* c, const int64_t* ldc,
            float* work, const int64_t* ldwork, int64_t, int64_t, int64_t, int64_t) {
  larfb(side, trans, direct, storev, m, n, k, v, ldv, t, ldt, c, ldc, work, ldwork);
}

}  // namespace qvn
