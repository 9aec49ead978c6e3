// DLASR, SLASR: apply a sequence of plane rotations to a real M x N matrix,
// A := P*A (SIDE "L") or A := A*P^T (SIDE "R").
//
// Arguments (all by address): SIDE, PIVOT ("V": plane (k, k+1); "T": (1,
// k+1); "B": (k, z)), DIRECT ("F": rotation 1 first; "B": rotation z-1
// first), M, N, C and S (z - 1 cosines and sines, z = M for side L and N for
// side R), A (column-major, leading dimension LDA), LDA; then the three
// hidden letter lengths, never read. Rotation (c, s) on the pair (x, y), x in
// the lower-numbered row or column: x' = c*x + s*y, y' = c*y - s*x.
//
// Checks, in order, the first failure reported once through XERBLA under
// "DLASR " / "SLASR " with its position (A untouched): SIDE 1, PIVOT 2,
// DIRECT 3, M < 0 4, N < 0 5, LDA < max(1, M) 9. M = 0 or N = 0 returns.
// Side L goes whole to the per-target kernel of its case (through its
// dispatcher); side R is one level-1 rotation of two columns per rotation.
// No rotation is skipped, identity ones included.
#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/rotations/rotations.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
struct lasr_prec;
template <>
struct lasr_prec<double> {
  static constexpr const char* name = "DLASR ";
  static constexpr dlasr_l_fn* left[3][2] = {{dlasr_lvf_dispatch, dlasr_lvb_dispatch},
                                             {dlasr_ltf_dispatch, dlasr_ltb_dispatch},
                                             {dlasr_lbf_dispatch, dlasr_lbb_dispatch}};
  static void rot(const int64_t* n, double* x, double* y, const double* c, const double* s) {
    const int64_t one = 1;
    drot_dispatch(n, x, &one, y, &one, c, s);
  }
};
template <>
struct lasr_prec<float> {
  static constexpr const char* name = "SLASR ";
  static constexpr slasr_l_fn* left[3][2] = {{slasr_l_vf_dispatch, slasr_l_vb_dispatch},
                                             {slasr_l_tf_dispatch, slasr_l_tb_dispatch},
                                             {slasr_l_bf_dispatch, slasr_l_bb_dispatch}};
  static void rot(const int64_t* n, float* x, float* y, const float* c, const float* s) {
    const int64_t one = 1;
    srot_dispatch(n, x, &one, y, &one, c, s);
  }
};

template <class T>
void lasr(const char* side, const char* pivot, const char* direct, const int64_t* m,
          const int64_t* n, const T* c, const T* s, T* a, const int64_t* lda) {
  using P = lasr_prec<T>;
  const bool left = LSAME(side, "L"), right = LSAME(side, "R");
  const int piv = LSAME(pivot, "V") ? 0 : LSAME(pivot, "T") ? 1 : LSAME(pivot, "B") ? 2 : -1;
  const int dir = LSAME(direct, "F") ? 0 : LSAME(direct, "B") ? 1 : -1;
  int64_t info = 0;
  if (!left && !right)
    info = 1;
  else if (piv < 0)
    info = 2;
  else if (dir < 0)
    info = 3;
  else if (*m < 0)
    info = 4;
  else if (*n < 0)
    info = 5;
  else if (*lda < (*m > 1 ? *m : 1))
    info = 9;
  if (info != 0) {
    XERBLA(P::name, &info, 6);
    return;
  }
  if (*m == 0 || *n == 0) return;

  if (left) {
    P::left[piv][dir](m, n, c, s, a, lda);
    return;
  }
  // Side R: columns x and y of each rotation, in the order of DIRECT.
  const int64_t z = *n, ld = *lda;
  for (int64_t i = 0; i < z - 1; ++i) {
    const int64_t k = dir == 0 ? i : z - 2 - i;  // 0-based rotation index
    const int64_t xc = piv == 1 ? 0 : k;
    const int64_t yc = piv == 2 ? z - 1 : k + 1;
    const T ck = c[k], sk = s[k];
    P::rot(m, a + xc * ld, a + yc * ld, &ck, &sk);
  }
}

}  // namespace

void DLASR(const char* side, const char* pivot, const char* direct, const int64_t* m,
           const int64_t* n, const double* c, const double* s, double* a, const int64_t* lda,
           int64_t, int64_t, int64_t) {
  lasr(side, pivot, direct, m, n, c, s, a, lda);
}
void SLASR(const char* side, const char* pivot, const char* direct, const int64_t* m,
           const int64_t* n, const float* c, const float* s, float* a, const int64_t* lda, int64_t,
           int64_t, int64_t) {
  lasr(side, pivot, direct, m, n, c, s, a, lda);
}

}  // namespace qvn
