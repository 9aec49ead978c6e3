// Blocked application of the reflectors the Householder band reduction
// leaves in its band (xdgbbrdm_apply_blocked / xsgbbrdm_apply_blocked) and
// the explicit orthogonal blocks they are multiplied into
// (xdgbbrdm_form_block / xsgbbrdm_form_block).
//
// A group of k consecutive reduction steps keeps, per step t, a level-1
// reflector of length l1 leading at panel index t (its factor in TAU(t),
// its leading element a bidiagonal entry) and level-l reflectors (l >= 2)
// of length kb leading at l1 + (l - 2)*kb + t, their factor stored in the
// leading element. Reflectors of one level form a diagonal pattern, so
// their product is an explicit matrix of order k + length - 1 at most; each
// level costs one general product with an nq-wide slice of Q. Levels go
// deepest first: a deeper reflector of an earlier step and a shallower one
// of a later step act on disjoint rows, so this order gives the product in
// the order the reduction formed them.
//
// apply_blocked(SIDE, ORIENT, M, K, L1, KB, A, LDA, TAU, NQ, Q, LDQ, W1,
//   LDW, W2, LDW2): SIDE "C" column reflectors (Q := Q*Q_b for ORIENT > 0,
//   Q := Q_b^T*Q otherwise), any other letter row reflectors (Q := P_b^T*Q
//   for ORIENT > 0, Q := Q*P_b otherwise). M: the panel extent along the
//   reflectors. W1 (LDW square) holds the largest level, W2 (LDW2) the
//   product of a level with Q before it is copied back.
// form_block(KIND, FIRST, R, S, W, TAU, V, LDV, W1, LDW, W2): KIND 0, R by
//   R: W1 = H1*...*HS (columns of V); KIND 1, S by S: W1 = G_R*...*G1 (rows
//   of V). FIRST: factors from TAU, the leading elements kept; otherwise
//   factors from the leading elements, which are then left at 1.
#include <algorithm>

#include "lapack/bidiag/gbbrdm_prec.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
void form_block(int64_t kind, int64_t first, int64_t r, int64_t s, int64_t w, const T* tau,
                T* v, int64_t ldv, T* w1, int64_t ldw, T* w2) {
  using P = gbbrdm::prec<T>;
  const bool rows = kind != 0;
  const int64_t order = rows ? s : r, count = rows ? r : s;
  P::laset("All", order, order, T(0), T(1), w1, ldw);
  if (count < 1) return;
  const int64_t one = 1;
  const int64_t vinc = rows ? ldv : 1;  // step along a reflector
  const T unit = T(1), zero = T(0);
  for (int64_t t = 1; t <= count; ++t) {
    T* lead = v + (t - 1) + (t - 1) * ldv;
    const T tau_t = first ? tau[t - 1] : *lead;
    const T kept = *lead;
    *lead = T(1);
    if (t == 1) {
      const int64_t n1 = std::min(w, order);
      const T alpha = -tau_t;
      P::ger(&n1, &n1, &alpha, lead, &vinc, lead, &vinc, w1, &ldw);
    } else {
      // Only the leading len rows (columns) of W1 can differ from the
      // identity where the reflector acts.
      const int64_t len = std::min(t - 1 + w, order);
      const int64_t nt = len - t + 1;
      const T alpha = -tau_t;
      T* wt = w1 + (t - 1) * (rows ? 1 : ldw);  // W1(1, t) or W1(t, 1)
      if (!rows) {
        P::gemv("N", &len, &nt, &alpha, wt, &ldw, lead, &vinc, &zero, w2, &one);
        P::ger(&len, &nt, &unit, w2, &one, lead, &vinc, wt, &ldw);
      } else {
        P::gemv("C", &nt, &len, &alpha, wt, &ldw, lead, &vinc, &zero, w2, &one);
        P::ger(&nt, &len, &unit, lead, &vinc, w2, &one, wt, &ldw);
      }
    }
    if (first) *lead = kept;
  }
}

template <class T>
void apply_blocked(const char* side, int64_t orient, int64_t m, int64_t k, int64_t l1, int64_t kb,
                   T* a, int64_t lda, const T* tau, int64_t nq, T* q, int64_t ldq, T* w1,
                   int64_t ldw, T* w2, int64_t ldw2) {
  using P = gbbrdm::prec<T>;
  if (std::min(std::min(k, m), std::min(kb, l1)) <= 0) return;
  const bool cols = LSAME(side, "C", 1, 1);
  const int64_t levels = l1 < m ? 1 + (m - l1 + kb - 1) / kb : 1;
  const T one = T(1), zero = T(0);
  for (int64_t lv = levels; lv >= 1; --lv) {
    const int64_t start = lv == 1 ? 1 : l1 + (lv - 2) * kb + 1;
    const int64_t w = lv == 1 ? l1 : kb;
    const int64_t first = lv == 1 ? 1 : 0;
    int64_t count = k, order = k + w - 1;
    if (m < start - 1 + order) {
      order = m - start + 1;
      count = std::min(count, m - start);
    }
    if (std::min(count, order) <= 0) continue;
    if (cols) {
      P::form_block(0, first, order, count, w, tau + (start - 1), a + (start - 1), lda, w1, ldw,
                    w2);
      if (orient > 0) {
        T* qs = q + (start - 1) * ldq;  // Q(1:nq, start:start+order-1)
        P::gemm("N", "N", &nq, &order, &order, &one, qs, &ldq, w1, &ldw, &zero, w2, &ldw2);
        P::lacpy("F", nq, order, w2, ldw2, qs, ldq);
      } else {
        T* qs = q + (start - 1);  // Q(start:start+order-1, 1:nq)
        P::gemm("T", "N", &order, &nq, &order, &one, w1, &ldw, qs, &ldq, &zero, w2, &ldw2);
        P::lacpy("F", order, nq, w2, ldw2, qs, ldq);
      }
    } else {
      P::form_block(1, first, count, order, w, tau + (start - 1), a + (start - 1) * lda, lda, w1,
                    ldw, w2);
      if (orient > 0) {
        T* qs = q + (start - 1);  // rows start.. of Q
        P::gemm("N", "N", &order, &nq, &order, &one, w1, &ldw, qs, &ldq, &zero, w2, &ldw2);
        P::lacpy("F", order, nq, w2, ldw2, qs, ldq);
      } else {
        T* qs = q + (start - 1) * ldq;  // columns start.. of Q
        P::gemm("N", "T", &nq, &order, &order, &one, qs, &ldq, w1, &ldw, &zero, w2, &ldw2);
        P::lacpy("F", nq, order, w2, ldw2, qs, ldq);
      }
    }
  }
}

}  // namespace

#define QVN_BAND_REFLECTORS(pre, R)                                                             \
  void x##pre##gbbrdm_form_block(const int64_t* kind, const int64_t* first, const int64_t* r,   \
                                 const int64_t* s, const int64_t* w, const R* tau, R* v,        \
                                 const int64_t* ldv, R* w1, const int64_t* ldw, R* w2) {        \
    form_block(*kind, *first, *r, *s, *w, tau, v, *ldv, w1, *ldw, w2);                          \
  }                                                                                             \
  void x##pre##gbbrdm_apply_blocked(const char* side, const int64_t* orient, const int64_t* m,  \
                                    const int64_t* k, const int64_t* l1, const int64_t* kb,     \
                                    R* a, const int64_t* lda, const R* tau, const int64_t* nq,  \
                                    R* q, const int64_t* ldq, R* w1, const int64_t* ldw, R* w2, \
                                    const int64_t* ldw2, int64_t) {                             \
    apply_blocked(side, *orient, *m, *k, *l1, *kb, a, *lda, tau, *nq, q, *ldq, w1, *ldw, w2,    \
                  *ldw2);                                                                       \
  }
QVN_BAND_REFLECTORS(d, double)
QVN_BAND_REFLECTORS(s, float)
#undef QVN_BAND_REFLECTORS

}  // namespace qvn
