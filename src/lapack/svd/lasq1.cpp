// DLASQ1, SLASQ1: the singular values of an N-by-N bidiagonal matrix to high
// relative accuracy: the squares of the scaled entries form a qd array
// whose eigenvalues xLASQ2 finds by dqds; their square roots, scaled back,
// are the singular values.
//
// Arguments (by address): N; D (N entries; in: the diagonal; out: the
// singular values in decreasing order); E (in: the N-1 off-diagonal entries;
// destroyed; room for N entries, since the INFO = 2 exit writes E(N)); WORK
// (4*N entries); INFO.
// INFO: 0 success; -1 N < 0 (reported through XERBLA); 1, 2, 3 as from
// xLASQ2. With INFO = 2 the unfinished diagonal and off-diagonal come back
// in D and E, scaled back, for the bidiagonal QR iteration to finish; with
// 1 or 3 D and E hold nothing meaningful.
//
// The entries are scaled so that the largest becomes sqrt(eps/safmin)
// before squaring, which keeps the squares clear of both overflow and
// underflow.
#include <cmath>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/dqds/dqds.h"
#include "lapack/svd/gen_prec.h"
#include "lapack/svd/svd.h"

namespace qvn {
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace lasq1_impl {
namespace {

inline void copy(const int64_t* n, const double* x, const int64_t* incx, double* y,
                 const int64_t* incy) {
  dcopy_dispatch(n, x, incx, y, incy);
}
inline void copy(const int64_t* n, const float* x, const int64_t* incx, float* y,
                 const int64_t* incy) {
  scopy_dispatch(n, x, incx, y, incy);
}
inline void scale(const double* cfrom, const double* cto, const int64_t* m, double* a,
                  int64_t* info) {
  const int64_t zero = 0, one = 1;
  DLASCL("G", &zero, &zero, cfrom, cto, m, &one, a, m, info, 1);
}
inline void scale(const float* cfrom, const float* cto, const int64_t* m, float* a,
                  int64_t* info) {
  const int64_t zero = 0, one = 1;
  SLASCL("G", &zero, &zero, cfrom, cto, m, &one, a, m, info, 1);
}
inline void las2(const double* f, const double* g, const double* h, double* mn, double* mx) {
  DLAS2(f, g, h, mn, mx);
}
inline void las2(const float* f, const float* g, const float* h, float* mn, float* mx) {
  SLAS2(f, g, h, mn, mx);
}
inline void sort_decreasing(const int64_t* n, double* d) {
  int64_t iinfo;
  DLASRT("D", n, d, &iinfo, 1);
}
inline void sort_decreasing(const int64_t* n, float* d) {
  int64_t iinfo;
  SLASRT("D", n, d, &iinfo, 1);
}
inline void qd(const int64_t* n, double* z, int64_t* info) { DLASQ2(n, z, info); }
inline void qd(const int64_t* n, float* z, int64_t* info) { SLASQ2(n, z, info); }

template <class T>
void lasq1(const char* name, const int64_t* np, T* d, T* e, T* work, int64_t* info) {
  const int64_t n = *np;
  if (n < 0) {
    *info = -1;
    const int64_t pos = 1;
    XERBLA(name, &pos, 6);
    return;
  }
  *info = 0;
  if (n == 0) return;
  if (n == 1) {
    d[0] = std::fabs(d[0]);
    return;
  }
  if (n == 2) {
    T sigmn, sigmx;
    las2(&d[0], &e[0], &d[1], &sigmn, &sigmx);
    d[0] = sigmx;
    d[1] = sigmn;
    return;
  }
  // The largest off-diagonal magnitude.
  T sigmx = T(0);
  for (int64_t i = 0; i < n - 1; ++i) {
    d[i] = std::fabs(d[i]);
    sigmx = gen::max_of(sigmx, std::fabs(e[i]));
  }
  d[n - 1] = std::fabs(d[n - 1]);
  if (sigmx == T(0)) {
    // Diagonal already.
    sort_decreasing(np, d);
    return;
  }
  for (int64_t i = 0; i < n; ++i) sigmx = gen::max_of(sigmx, d[i]);

  // Interleave D and E, scale the largest to sqrt(eps/safmin) and square.
  const T eps = gen::lamch<T>("Precision");
  const T safmin = gen::lamch<T>("Safe minimum");
  const T scl = std::sqrt(eps / safmin);
  const int64_t one = 1, two = 2, nm1 = n - 1, m2 = 2 * n - 1;
  copy(np, d, &one, work, &two);
  copy(&nm1, e, &one, work + 1, &two);
  int64_t iinfo;
  scale(&sigmx, &scl, &m2, work, &iinfo);
  for (int64_t i = 0; i < 2 * n - 1; ++i) work[i] = work[i] * work[i];
  work[2 * n - 1] = T(0);

  qd(np, work, info);

  if (*info == 0) {
    for (int64_t i = 0; i < n; ++i) d[i] = std::sqrt(work[i]);
    scale(&scl, &sigmx, np, d, &iinfo);
  } else if (*info == 2) {
    for (int64_t i = 0; i < n; ++i) {
      d[i] = std::sqrt(work[2 * i]);
      e[i] = std::sqrt(work[2 * i + 1]);
    }
    scale(&scl, &sigmx, np, d, &iinfo);
    scale(&scl, &sigmx, np, e, &iinfo);
  }
}

}  // namespace
}  // namespace lasq1_impl

void DLASQ1(const int64_t* n, double* d, double* e, double* work, int64_t* info) {
  lasq1_impl::lasq1("DLASQ1", n, d, e, work, info);
}
void SLASQ1(const int64_t* n, float* d, float* e, float* work, int64_t* info) {
  lasq1_impl::lasq1("SLASQ1", n, d, e, work, info);
}

}  // namespace qvn
