// dgetsqr_apply_q, sgetsqr_apply_q: C := Q*C, Q^T*C, C*Q or C*Q^T with Q the
// orthogonal factor of a tall-skinny QR (DGETSQR, SGETSQR).
//
// Arguments (by address): SIDE ("L" or "R"), TRANS ("N" or "T"), M, N, K
// (the reflectors per stage), A and LDA, T (read: T(3) = NT, T(4) = MB,
// T(5) = NB and the scalar factors from T(6) on; TSIZE not read), C (M by N,
// leading dimension LDC), WORK, LWORK (-1: workspace query), INFO, then the
// lengths of SIDE and TRANS (not read).
// INFO: 0; -13 when LWORK is short and no work buffer can be had (C
// untouched); otherwise that of the stage of the stacked triangles. No
// argument is checked: the caller has. Another SIDE or TRANS letter applies
// nothing.
//
// Q = Q_blocks * Q_stack: the QR of the stacked triangles, preceded per block
// by its chain Q_first * Q_1 * ... * Q_CNT. Each stage is applied by the
// published QR applier to a gathered copy of the rows (SIDE "L") or columns
// ("R") of C it touches, with its reflectors copied into an MB by NT buffer,
// so the applier sees small contiguous operands whatever LDA and LDC are.
// The first NT rows of a block's gathered copy carry the rows that meet the
// block's triangle from one chain step to the next. Q*C and C*Q^T run the
// stacked stage first and the chains backwards; Q^T*C and C*Q the chains
// forwards and the stacked stage last.
//
// WORK layout: the applier's work area (LWO elements), the rebuilt stack of
// triangles (LDR by NT, LDR = max(1, NB*NT)), the gathered stack of C (KK by
// N, leading dimension LDR, for "L"; M by KK, leading dimension max(1, M),
// for "R"), P buffers of C (MB by N or M by MB) and P reflector buffers (MB
// by NT), P = min(threads, NB); blocks are applied one after another here,
// with one buffer pair.
#include <algorithm>

#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/qr.h"
#include "lapack/qr/tsqr.h"
#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

template <class T>
struct apply_prec;
template <>
struct apply_prec<double> {
  static void orm(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                  const int64_t* k, const double* a, const int64_t* lda, const double* tau,
                  double* c, const int64_t* ldc, double* work, const int64_t* lwork,
                  int64_t* info) {
    DORMQR(side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info, 1, 1);
  }
  static void orm_entry(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                        const int64_t* k, const double* a, const int64_t* lda, const double* tau,
                        double* c, const int64_t* ldc, double* work, const int64_t* lwork,
                        int64_t* info) {
    dormqr_entry(side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info, 1, 1);
  }
  static void laset(const char* uplo, int64_t m, int64_t n, double* a, int64_t lda) {
    const double zero = 0;
    dlaset_entry(uplo, &m, &n, &zero, &zero, a, &lda, 1);
  }
  static void lacpy(const char* uplo, int64_t m, int64_t n, const double* a, int64_t lda,
                    double* b, int64_t ldb) {
    dlacpy_entry(uplo, &m, &n, a, &lda, b, &ldb, 1);
  }
  static double size(const int64_t* n) { return lwork_to_double(n); }
};
template <>
struct apply_prec<float> {
  static void orm(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                  const int64_t* k, const float* a, const int64_t* lda, const float* tau,
                  float* c, const int64_t* ldc, float* work, const int64_t* lwork,
                  int64_t* info) {
    SORMQR(side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info, 1, 1);
  }
  static void orm_entry(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                        const int64_t* k, const float* a, const int64_t* lda, const float* tau,
                        float* c, const int64_t* ldc, float* work, const int64_t* lwork,
                        int64_t* info) {
    sormqr_entry(side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info, 1, 1);
  }
  static void laset(const char* uplo, int64_t m, int64_t n, float* a, int64_t lda) {
    const float zero = 0;
    slaset_entry(uplo, &m, &n, &zero, &zero, a, &lda, 1);
  }
  static void lacpy(const char* uplo, int64_t m, int64_t n, const float* a, int64_t lda,
                    float* b, int64_t ldb) {
    slacpy_entry(uplo, &m, &n, a, &lda, b, &ldb, 1);
  }
  static float size(const int64_t* n) { return lwork_to_float(n); }
};

// The applier's optimal workspace, read back by truncation.
template <class T>
int64_t orm_size(bool stacked, const char* side, const char* trans, int64_t m, int64_t n,
                 int64_t k, int64_t lda, int64_t ldc) {
  T w = 0, dummy = 0;
  const int64_t query = -1;
  int64_t info = 0;
  if (stacked)
    apply_prec<T>::orm_entry(side, trans, &m, &n, &k, &dummy, &lda, &dummy, &dummy, &ldc, &w,
                             &query, &info);
  else
    apply_prec<T>::orm(side, trans, &m, &n, &k, &dummy, &lda, &dummy, &dummy, &ldc, &w, &query,
                       &info);
  return static_cast<int64_t>(w);
}

// Everything one call works with: the geometry read from T and the places in
// WORK, with the moves between C and the buffers for either side.
template <class T>
struct stages {
  using P = apply_prec<T>;
  bool left;
  const char* trans;
  int64_t m, n, k, nt, mb, nb, d, nsub, mq;
  const T* a;
  int64_t lda;
  const T* t;
  T* c;
  int64_t ldc;
  T *wq, *r, *cs, *w, *v;
  int64_t lwo, lwb, ldr, ldc2, ldw;
  int64_t* info;

  struct block {
    int64_t off, mp, m1, cnt;
    const T* g;
  };
  block geometry(int64_t p) const {
    block b;
    b.off = partition_range(&p, &nb, &mq, &b.mp);
    b.m1 = std::min(mb, b.mp);
    b.cnt = d > 0 ? (b.mp - b.m1 + d - 1) / d : 0;
    b.g = t + 5 + nt + p * nsub * nt;
    return b;
  }
  // First row (0-based) and height of further sub-block j of a block.
  int64_t sub_row(const block& b, int64_t j) const { return b.off + b.m1 + (j - 1) * d; }
  int64_t sub_rows(const block& b, int64_t j) const {
    return std::min(d, b.off + b.mp - sub_row(b, j));
  }

  // Slot p of the stack of triangles := the upper triangle of the block's
  // first NT rows of A, zeros below.
  void rebuild(int64_t p, const block& b) const {
    P::laset("L", nt, nt, r + p * nt, ldr);
    P::lacpy("U", nt, nt, a + b.off, lda, r + p * nt, ldr);
  }
  // cnt rows (columns) of C from row (column) i on, to or from the C buffer
  // from its row (column) wo on.
  void c_to_w(int64_t i, int64_t cnt, int64_t wo) const {
    if (left)
      P::lacpy("A", cnt, n, c + i, ldc, w + wo, mb);
    else
      P::lacpy("A", m, cnt, c + i * ldc, ldc, w + wo * ldw, ldw);
  }
  void w_to_c(int64_t wo, int64_t cnt, int64_t i) const {
    if (left)
      P::lacpy("A", cnt, n, w + wo, mb, c + i, ldc);
    else
      P::lacpy("A", m, cnt, w + wo * ldw, ldw, c + i * ldc, ldc);
  }
  // The NT rows (columns) of slot p of the C stack, from or to C or the C
  // buffer.
  void to_stack(int64_t p, bool from_w, int64_t i) const {
    if (left)
      P::lacpy("A", nt, n, from_w ? w : c + i, from_w ? mb : ldc, cs + p * nt, ldr);
    else
      P::lacpy("A", m, nt, from_w ? w : c + i * ldc, from_w ? ldw : ldc, cs + p * nt * ldc2,
               ldc2);
  }
  void from_stack(int64_t p, bool to_w, int64_t i) const {
    if (left)
      P::lacpy("A", nt, n, cs + p * nt, ldr, to_w ? w : c + i, to_w ? mb : ldc);
    else
      P::lacpy("A", m, nt, cs + p * nt * ldc2, ldc2, to_w ? w : c + i * ldc, to_w ? ldw : ldc);
  }
  // One block stage on the first `rows` rows (columns) of the C buffer.
  void block_stage(int64_t rows, const T* tau) const {
    int64_t iinfo = 0;
    if (left)
      P::orm("L", trans, &rows, &n, &k, v, &mb, tau, w, &mb, wq, &lwb, &iinfo);
    else
      P::orm("R", trans, &m, &rows, &k, v, &mb, tau, w, &ldw, wq, &lwb, &iinfo);
  }
  void stacked_stage() const {
    const int64_t kk = nb * nt;
    if (left)
      P::orm_entry("L", trans, &kk, &n, &k, r, &ldr, t + 5, cs, &ldr, wq, &lwo, info);
    else
      P::orm_entry("R", trans, &m, &kk, &k, r, &ldr, t + 5, cs, &ldc2, wq, &lwo, info);
  }

  // Q*C or C*Q^T: the stacked stage, then per block its chain from the last
  // sub-block back to the first.
  void stack_first() const {
    for (int64_t p = 0; p < nb; ++p) {
      const block b = geometry(p);
      rebuild(p, b);
      to_stack(p, false, b.off);
    }
    stacked_stage();
    for (int64_t p = 0; p < nb; ++p) {
      const block b = geometry(p);
      from_stack(p, true, 0);
      P::laset("A", nt, nt, v, mb);
      for (int64_t j = b.cnt; j >= 1; --j) {
        const int64_t row = sub_row(b, j), mj = sub_rows(b, j);
        P::lacpy("A", mj, nt, a + row, lda, v + nt, mb);
        c_to_w(row, mj, nt);
        block_stage(nt + mj, b.g + j * nt);
        w_to_c(nt, mj, row);
      }
      P::lacpy("L", b.m1, nt, a + b.off, lda, v, mb);
      if (b.m1 > nt) c_to_w(b.off + nt, b.m1 - nt, nt);
      block_stage(b.m1, b.g);
      w_to_c(0, b.m1, b.off);
    }
  }

  // Q^T*C or C*Q: per block its chain from the first sub-block on, then the
  // stacked stage.
  void stack_last() const {
    for (int64_t p = 0; p < nb; ++p) {
      const block b = geometry(p);
      c_to_w(b.off, b.m1, 0);
      P::lacpy("L", b.m1, nt, a + b.off, lda, v, mb);
      P::laset("U", nt, nt, v, mb);
      block_stage(b.m1, b.g);
      w_to_c(0, b.m1, b.off);
      for (int64_t j = 1; j <= b.cnt; ++j) {
        const int64_t row = sub_row(b, j), mj = sub_rows(b, j);
        P::lacpy("A", mj, nt, a + row, lda, v + nt, mb);
        P::laset("L", nt, nt, v, mb);
        c_to_w(row, mj, nt);
        block_stage(nt + mj, b.g + j * nt);
        w_to_c(nt, mj, row);
      }
      to_stack(p, true, 0);
      rebuild(p, b);
    }
    stacked_stage();
    for (int64_t p = 0; p < nb; ++p) from_stack(p, false, geometry(p).off);
  }
};

template <class T>
void apply_q(const char* side, const char* trans, const int64_t* m_, const int64_t* n_,
             const int64_t* k_, const T* a, const int64_t* lda, const T* t, T* c,
             const int64_t* ldc, T* work, const int64_t* lwork, int64_t* info) {
  using P = apply_prec<T>;
  const bool left = LSAME(side, "L") != 0, right = LSAME(side, "R") != 0;
  const bool notran = LSAME(trans, "N") != 0, tran = LSAME(trans, "T") != 0;
  *info = 0;
  stages<T> s;
  s.left = left;
  s.trans = trans;
  s.m = *m_;
  s.n = *n_;
  s.k = *k_;
  s.nt = static_cast<int64_t>(t[2]);
  s.mb = static_cast<int64_t>(t[3]);
  // A block count below 1 cannot come from the factorisation; taking 1
  // keeps the row split defined.
  s.nb = std::max<int64_t>(static_cast<int64_t>(t[4]), 1);
  s.mq = left ? s.m : s.n;
  s.d = s.mb - s.nt;
  s.nsub = s.d > 0 ? (s.mq / s.nb + s.d) / s.d : 0;
  s.a = a;
  s.lda = *lda;
  s.t = t;
  s.c = c;
  s.ldc = *ldc;
  s.info = info;
  const int64_t kk = s.nb * s.nt;
  s.ldr = std::max<int64_t>(1, kk);
  s.ldc2 = left ? s.ldr : std::max<int64_t>(1, s.m);
  s.ldw = std::max<int64_t>(1, s.m);
  const int64_t np = std::min(std::max<int64_t>(thread_count_get(), 1), s.nb);

  const int64_t lwf = orm_size<T>(true, side, trans, left ? kk : s.m, left ? s.n : kk, s.k,
                                  s.ldr, s.ldc2);
  const int64_t lwb = left ? orm_size<T>(false, side, trans, s.mb, s.n, s.k, s.mb, s.mb)
                           : orm_size<T>(false, side, trans, s.m, s.mb, s.k, s.mb, s.ldw);
  s.lwb = lwb;
  s.lwo = std::max(lwf, np * lwb);
  const int64_t cstack = left ? s.ldr * s.n : s.ldc2 * kk;
  const int64_t cbuf = s.mb * (left ? s.n : s.m);
  const int64_t lw = std::max<int64_t>(1, s.lwo + s.ldr * s.nt + cstack + np * cbuf +
                                              np * s.mb * s.nt);
  work[0] = P::size(&lw);
  if (*lwork == -1) return;
  T* wk = work;
  T* own = nullptr;
  if (*lwork < lw) {
    own = static_cast<T*>(mem_buffer_alloc(static_cast<uint64_t>(lw) * sizeof(T), 128));
    if (!own) {
      *info = -13;
      return;
    }
    wk = own;
  }
  s.wq = wk;
  s.r = s.wq + s.lwo;
  s.cs = s.r + s.ldr * s.nt;
  s.w = s.cs + cstack;
  s.v = s.w + np * cbuf;

  if (s.m > 0 && s.n > 0 && s.k > 0) {
    if ((left && notran) || (right && tran))
      s.stack_first();
    else if ((left && tran) || (right && notran))
      s.stack_last();
  }
  if (own) mem_buffer_free(own);
  work[0] = P::size(&lw);
}

}  // namespace

void dgetsqr_apply_q(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                     const int64_t* k, const double* a, const int64_t* lda, const double* t,
                     const int64_t*, double* c, const int64_t* ldc, double* work,
                     const int64_t* lwork, int64_t* info, int64_t, int64_t) {
  apply_q(side, trans, m, n, k, a, lda, t, c, ldc, work, lwork, info);
}
void sgetsqr_apply_q(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                     const int64_t* k, const float* a, const int64_t* lda, const float* t,
                     const int64_t*, float* c, const int64_t* ldc, float* work,
                     const int64_t* lwork, int64_t* info, int64_t, int64_t) {
  apply_q(side, trans, m, n, k, a, lda, t, c, ldc, work, lwork, info);
}

}  // namespace qvn
