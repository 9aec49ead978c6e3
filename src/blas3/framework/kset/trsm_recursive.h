// The recursive solvers of the recursive TRSM (the avx2 kernel sets), every
// precision: one level walks the triangle in blocks of its record (M block
// on side L, N block on side R) in the order of the substitution, hands
// each diagonal block to the next level, or to the leaf step at the last
// level or once the block is no larger than the last level's, and
// subtracts the solved block from the rest of B with the target's GEMM
// (alpha -1, beta 1). On side L the columns of B go in panels of the
// level's N block; on side R the rows in blocks of its M block.
//
// A template over the callees C:
//   E                          the element policy (l3_elem.h)
//   gemm                       the target's GEMM variant of the precision
//   step_left, step_right      the leaf steps
//   left, right                the recursive solvers under their names
//                              (a level calls the next through them)
// The argument list is the recursive solvers' (dl3x_members.h): flag bytes
// for an upper triangle, transa N and transa T (both clear: C), diag, m,
// n, alpha (passed on, unused), A, lda, B, ldb, the level, the last level's
// index, the level records and an unused pointer.
#pragma once

#include <cstdint>

#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3_elem.h"

QVN_TARGET_NS_BEGIN
namespace trsm_rec {

template <class C>
void recursive_left(const char* upper, const char* notrans, const char* trans_t, const char* diag,
                    const int64_t* mp, const int64_t* np, const typename C::E::real* alpha,
                    const typename C::E::real* a, const int64_t* lda, typename C::E::real* b,
                    const int64_t* ldb, int64_t level, const int64_t* last,
                    dtrsm_rec_level* levels, void*) {
  using E = typename C::E;
  using R = typename E::real;
  const int64_t m = *mp, n = *np, la = *lda, lb = *ldb;
  const int64_t mb = levels[level].m_block, nb = levels[level].n_block;
  const bool leaf = level == *last || m <= levels[*last].m_block;
  auto* const callee = leaf ? C::step_left : C::left;
  const int64_t next = leaf ? *last : level + 1;
  if (n <= 0) return;
  const bool up = *upper != 0, nt = *notrans != 0;
  const char* t = *trans_t ? "T" : "C";
  const bool backward = up == nt;
  const auto one = l3::one_scalar<E>(), minus_one = l3::minus_one_scalar<E>();
  auto A = [&](int64_t i, int64_t j) { return a + (i + j * la) * E::comps; };
  auto B = [&](int64_t i, int64_t j) { return b + (i + j * lb) * E::comps; };
  for (int64_t j0 = 0; j0 < n; j0 += nb) {
    const int64_t w = n - j0 < nb ? n - j0 : nb;
    if (m <= 0) continue;
    const int64_t blocks = (m + mb - 1) / mb;
    for (int64_t k = 0; k < blocks; ++k) {
      int64_t i0, h;
      if (backward) {
        const int64_t end = m - k * mb;
        i0 = end - mb > 0 ? end - mb : 0;
        h = end - i0;
      } else {
        i0 = k * mb;
        h = m - i0 < mb ? m - i0 : mb;
      }
      callee(upper, notrans, trans_t, diag, &h, &w, alpha, A(i0, i0), lda, B(i0, j0), ldb, next,
             last, levels, nullptr);
      const R* m1 = minus_one.v;
      const R* p1 = one.v;
      if (backward) {
        if (i0 == 0) continue;
        if (up)  // U, N
          C::gemm("N", "N", &i0, &w, &h, m1, A(0, i0), lda, B(i0, j0), ldb, p1, B(0, j0), ldb);
        else  // L, T or C
          C::gemm(t, "N", &i0, &w, &h, m1, A(i0, 0), lda, B(i0, j0), ldb, p1, B(0, j0), ldb);
      } else {
        const int64_t below = m - i0 - h;
        if (below <= 0) continue;
        if (up)  // U, T or C
          C::gemm(t, "N", &below, &w, &h, m1, A(i0, i0 + h), lda, B(i0, j0), ldb, p1,
                  B(i0 + h, j0), ldb);
        else  // L, N
          C::gemm("N", "N", &below, &w, &h, m1, A(i0 + h, i0), lda, B(i0, j0), ldb, p1,
                  B(i0 + h, j0), ldb);
      }
    }
  }
}

template <class C>
void recursive_right(const char* upper, const char* notrans, const char* trans_t,
                     const char* diag, const int64_t* mp, const int64_t* np,
                     const typename C::E::real* alpha, const typename C::E::real* a,
                     const int64_t* lda, typename C::E::real* b, const int64_t* ldb,
                     int64_t level, const int64_t* last, dtrsm_rec_level* levels, void*) {
  using E = typename C::E;
  using R = typename E::real;
  const int64_t m = *mp, n = *np, la = *lda, lb = *ldb;
  const int64_t mb = levels[level].m_block, nb = levels[level].n_block;
  const bool leaf = level == *last || n <= levels[*last].n_block;
  auto* const callee = leaf ? C::step_right : C::right;
  const int64_t next = leaf ? *last : level + 1;
  if (n <= 0) return;
  const bool up = *upper != 0, nt = *notrans != 0;
  const char* t = *trans_t ? "T" : "C";
  const bool forward = up == nt;
  const auto one = l3::one_scalar<E>(), minus_one = l3::minus_one_scalar<E>();
  const R* m1 = minus_one.v;
  const R* p1 = one.v;
  auto A = [&](int64_t i, int64_t j) { return a + (i + j * la) * E::comps; };
  auto B = [&](int64_t i, int64_t j) { return b + (i + j * lb) * E::comps; };
  const int64_t blocks = (n + nb - 1) / nb;
  for (int64_t k = 0; k < blocks; ++k) {
    int64_t j0, w;
    if (forward) {
      j0 = k * nb;
      w = n - j0 < nb ? n - j0 : nb;
    } else {
      const int64_t end = n - k * nb;
      j0 = end - nb > 0 ? end - nb : 0;
      w = end - j0;
    }
    for (int64_t i0 = 0; i0 < m; i0 += mb) {
      const int64_t h = m - i0 < mb ? m - i0 : mb;
      callee(upper, notrans, trans_t, diag, &h, &w, alpha, A(j0, j0), lda, B(i0, j0), ldb, next,
             last, levels, nullptr);
      if (forward) {
        const int64_t right = n - j0 - w;
        if (right <= 0) continue;
        if (up)  // U, N
          C::gemm("N", "N", &h, &right, &w, m1, B(i0, j0), ldb, A(j0, j0 + w), lda, p1,
                  B(i0, j0 + w), ldb);
        else  // L, T or C
          C::gemm("N", t, &h, &right, &w, m1, B(i0, j0), ldb, A(j0 + w, j0), lda, p1,
                  B(i0, j0 + w), ldb);
      } else {
        if (j0 == 0) continue;
        if (up)  // U, T or C
          C::gemm("N", t, &h, &j0, &w, m1, B(i0, j0), ldb, A(0, j0), lda, p1, B(i0, 0), ldb);
        else  // L, N
          C::gemm("N", "N", &h, &j0, &w, m1, B(i0, j0), ldb, A(j0, 0), lda, p1, B(i0, 0), ldb);
      }
    }
  }
}

}  // namespace trsm_rec
QVN_TARGET_NS_END
