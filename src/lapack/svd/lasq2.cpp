// DLASQ2, SLASQ2: all eigenvalues of the symmetric positive definite
// tridiagonal matrix behind a qd array, to high relative accuracy, by the
// dqds algorithm with shifts; the engine of xLASQ1.
//
// Arguments (by address): N; Z (4*N entries; in: q1, e1, q2, e2, ..., qN in
// Z(1 ... 2N-1), all non-negative; out with INFO = 0: the eigenvalues in
// decreasing order in Z(1 ... N), the trace in Z(2N+1), the sum of the
// eigenvalues in Z(2N+2), the iteration count in Z(2N+3), the divisions
// per N^2 in Z(2N+4) and the percentage of failed shifts in Z(2N+5));
// INFO (out).
// INFO: 0 success; -1 N < 0; -2 (N = 2) Z(2) or Z(3) negative; -(200+k)
// Z(k) is the first negative entry; each reported once through XERBLA. 1:
// a split marker held a negative shift; 2: a block did not converge within
// 100 steps per row: the shifts are taken back out (blocks above included)
// and Z holds (q1, e1, q2, e2, ...) of the unfinished matrix; 3: more than
// N+1 passes over the blocks.
//
// The double routine asks the tuning query whether IEEE arithmetic may be
// relied on (the transforms then let infinities run instead of testing each
// d); the single routine never does.
#include <cmath>

#include "entry/diag.h"
#include "lapack/dqds/dqds.h"
#include "lapack/lapack.h"
#include "lapack/svd/gen_prec.h"
#include "lapack/svd/svd.h"

namespace qvn {
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace lasq2_impl {
namespace {

inline void step(const int64_t* i0, int64_t* n0, double* z, int64_t* pp, double* dmin,
                 double* sigma, double* desig, double* qmax, int64_t* nfail, int64_t* iter,
                 int64_t* ndiv, const int64_t* ieee, int64_t* ttype, double* dmin1,
                 double* dmin2, double* dn, double* dn1, double* dn2, double* g, double* tau) {
  DLASQ3(i0, n0, z, pp, dmin, sigma, desig, qmax, nfail, iter, ndiv, ieee, ttype, dmin1, dmin2,
         dn, dn1, dn2, g, tau);
}
inline void step(const int64_t* i0, int64_t* n0, float* z, int64_t* pp, float* dmin,
                 float* sigma, float* desig, float* qmax, int64_t* nfail, int64_t* iter,
                 int64_t* ndiv, const int64_t* ieee, int64_t* ttype, float* dmin1,
                 float* dmin2, float* dn, float* dn1, float* dn2, float* g, float* tau) {
  SLASQ3(i0, n0, z, pp, dmin, sigma, desig, qmax, nfail, iter, ndiv, ieee, ttype, dmin1, dmin2,
         dn, dn1, dn2, g, tau);
}
inline void sort_decreasing(const int64_t* n, double* d) {
  int64_t iinfo;
  DLASRT("D", n, d, &iinfo, 1);
}
inline void sort_decreasing(const int64_t* n, float* d) {
  int64_t iinfo;
  SLASRT("D", n, d, &iinfo, 1);
}

template <class T>
struct lasq2_names;
template <>
struct lasq2_names<double> {
  static constexpr const char* name = "DLASQ2";
  static constexpr bool query_ieee = true;
};
template <>
struct lasq2_names<float> {
  static constexpr const char* name = "SLASQ2";
  static constexpr bool query_ieee = false;
};

template <class T>
void report(int64_t pos) {
  XERBLA(lasq2_names<T>::name, &pos, 6);
}

// Gives the rows a ... b back the shift sigma they have been given.
template <class T>
void unshift_block(T* z0, int64_t a, int64_t b, T sigma) {
  auto Z = [z0](int64_t k) -> T& { return z0[k - 1]; };
  T tempq = Z(4 * a - 3);
  Z(4 * a - 3) = Z(4 * a - 3) + sigma;
  for (int64_t k = a + 1; k <= b; ++k) {
    const T tempe = Z(4 * k - 5);
    Z(4 * k - 5) = Z(4 * k - 5) * (tempq / Z(4 * k - 7));
    tempq = Z(4 * k - 3);
    Z(4 * k - 3) = Z(4 * k - 3) + sigma + tempe - Z(4 * k - 5);
  }
}

template <class T>
void restore(int64_t n, int64_t i0, int64_t n0, T sigma, T* z0) {
  auto Z = [z0](int64_t k) -> T& { return z0[k - 1]; };
  unshift_block(z0, i0, n0, sigma);
  // Each block above ends at the row before the one just restored; its top
  // is the row after the next negative split marker above (or row 1), and
  // its marker holds the shift it had when it split off. The walk starts at
  // the block's own last row, so it always moves up and ends.
  int64_t i1 = i0;
  while (i1 > 1) {
    const int64_t n1 = i1 - 1;
    i1 = n1;
    while (i1 >= 2 && Z(4 * i1 - 5) >= T(0)) --i1;
    unshift_block(z0, i1, n1, -Z(4 * n1 - 1));
  }
  for (int64_t k = 1; k <= n; ++k) {
    Z(2 * k - 1) = Z(4 * k - 3);
    // Only the block up to N0 is unfinished; the e's below it are
    // negligible, though other data may have been kept in their slots.
    Z(2 * k) = k < n0 ? Z(4 * k - 1) : T(0);
  }
}

template <class T>
void lasq2(const int64_t* np, T* z0, int64_t* info) {
  auto Z = [z0](int64_t k) -> T& { return z0[k - 1]; };
  using gen::max_of;
  using gen::min_of;
  const T cbias = T(1.5), half = T(0.5), four = T(4), hundrd = T(100), two = T(2);
  const int64_t n = *np;
  *info = 0;
  const T eps = gen::lamch<T>("Precision");
  const T safmin = gen::lamch<T>("Safe minimum");
  const T tol = eps * hundrd;
  const T tol2 = tol * tol;

  if (n < 0) {
    *info = -1;
    report<T>(1);
    return;
  }
  if (n == 0) return;
  if (n == 1) {
    if (Z(1) < T(0)) {
      *info = -201;
      report<T>(2);
    }
    return;
  }
  if (n == 2) {
    // The sign of Z(1) is not examined here.
    if (Z(2) < T(0) || Z(3) < T(0)) {
      *info = -2;
      report<T>(2);
      return;
    }
    if (Z(3) > Z(1)) {
      const T d = Z(3);
      Z(3) = Z(1);
      Z(1) = d;
    }
    Z(5) = Z(1) + Z(2) + Z(3);
    if (Z(2) > Z(3) * tol2) {
      T t = half * ((Z(1) - Z(3)) + Z(2));
      T s = Z(3) * (Z(2) / t);
      if (s <= t)
        s = Z(3) * (Z(2) / (t * (T(1) + std::sqrt(T(1) + s / t))));
      else
        s = Z(3) * (Z(2) / (t + std::sqrt(t) * std::sqrt(t + s)));
      t = Z(1) + (s + Z(2));
      Z(3) = Z(3) * (Z(1) / t);
      Z(1) = t;
    }
    Z(2) = Z(3);
    Z(6) = Z(2) + Z(1);
    return;
  }

  // Check the data, summing the q's and e's.
  Z(2 * n) = T(0);
  T qmax = T(0), d = T(0), e = T(0);
  for (int64_t k = 1; k <= 2 * (n - 1); k += 2) {
    if (Z(k) < T(0)) {
      *info = -(200 + k);
      report<T>(2);
      return;
    }
    if (Z(k + 1) < T(0)) {
      *info = -(200 + k + 1);
      report<T>(2);
      return;
    }
    d = d + Z(k);
    e = e + Z(k + 1);
    qmax = max_of(qmax, Z(k));
  }
  if (Z(2 * n - 1) < T(0)) {
    *info = -(200 + 2 * n - 1);
    report<T>(2);
    return;
  }
  d = d + Z(2 * n - 1);
  qmax = max_of(qmax, Z(2 * n - 1));

  if (e == T(0)) {
    // Diagonal: the q's are the eigenvalues.
    for (int64_t k = 2; k <= n; ++k) Z(k) = Z(2 * k - 1);
    sort_decreasing(np, z0);
    Z(2 * n - 1) = d;
    return;
  }
  const T trace = d + e;
  if (trace == T(0)) {
    Z(2 * n - 1) = T(0);
    return;
  }

  int64_t ieee = 0;
  if (lasq2_names<T>::query_ieee) {
    const int64_t spec10 = 10, spec11 = 11, a1 = 1, a2 = 2, a3 = 3, a4 = 4;
    ieee = ILAENV(&spec10, "DLASQ2", "N", &a1, &a2, &a3, &a4, 6, 1) == 1 &&
                   ILAENV(&spec11, "DLASQ2", "N", &a1, &a2, &a3, &a4, 6, 1) == 1
               ? 1
               : 0;
  }

  // Four entries per row: (q, qq, e, ee).
  for (int64_t k = 2 * n; k >= 2; k -= 2) {
    Z(2 * k) = T(0);
    Z(2 * k - 1) = Z(k);
    Z(2 * k - 2) = T(0);
    Z(2 * k - 3) = Z(k - 1);
  }
  int64_t i0 = 1;
  int64_t n0 = n;

  // Reverse the array when its last q is much the larger.
  if (cbias * Z(4 * i0 - 3) < Z(4 * n0 - 3)) {
    const int64_t ipn4 = 4 * (i0 + n0);
    for (int64_t i4 = 4 * i0; i4 <= 2 * (i0 + n0 - 1); i4 += 4) {
      T temp = Z(i4 - 3);
      Z(i4 - 3) = Z(ipn4 - i4 - 3);
      Z(ipn4 - i4 - 3) = temp;
      temp = Z(i4 - 1);
      Z(i4 - 1) = Z(ipn4 - i4 - 5);
      Z(ipn4 - i4 - 5) = temp;
    }
  }

  // Initial split test: a backward dqd pass and a forward one with Li's
  // test, into each of the two arrays in turn.
  int64_t pp = 0;
  for (int k = 1; k <= 2; ++k) {
    d = Z(4 * n0 + pp - 3);
    for (int64_t i4 = 4 * (n0 - 1) + pp; i4 >= 4 * i0 + pp; i4 -= 4) {
      if (Z(i4 - 1) <= tol2 * d) {
        Z(i4 - 1) = -T(0);
        d = Z(i4 - 3);
      } else {
        d = Z(i4 - 3) * (d / (d + Z(i4 - 1)));
      }
    }
    d = Z(4 * i0 + pp - 3);
    for (int64_t i4 = 4 * i0 + pp; i4 <= 4 * (n0 - 1) + pp; i4 += 4) {
      Z(i4 - 2 * pp - 2) = d + Z(i4 - 1);
      if (Z(i4 - 1) <= tol2 * d) {
        Z(i4 - 1) = -T(0);
        Z(i4 - 2 * pp - 2) = d;
        Z(i4 - 2 * pp) = T(0);
        d = Z(i4 + 1);
      } else if (safmin * Z(i4 + 1) < Z(i4 - 2 * pp - 2) &&
                 safmin * Z(i4 - 2 * pp - 2) < Z(i4 + 1)) {
        const T temp = Z(i4 + 1) / Z(i4 - 2 * pp - 2);
        Z(i4 - 2 * pp) = Z(i4 - 1) * temp;
        d = d * temp;
      } else {
        Z(i4 - 2 * pp) = Z(i4 + 1) * (Z(i4 - 1) / Z(i4 - 2 * pp - 2));
        d = Z(i4 + 1) * (d / Z(i4 - 2 * pp - 2));
      }
    }
    Z(4 * n0 - pp - 2) = d;
    qmax = Z(4 * i0 - pp - 2);
    for (int64_t i4 = 4 * i0 - pp + 2; i4 <= 4 * n0 - pp - 2; i4 += 4) qmax = max_of(qmax, Z(i4));
    pp = 1 - pp;
  }

  int64_t ttype = 0;
  T dmin1 = T(0), dmin2 = T(0), dn = T(0), dn1 = T(0), dn2 = T(0), g = T(0), tau = T(0);
  int64_t iter = 2, nfail = 0, ndiv = 2 * (n0 - i0);
  T dmin = T(0), sigma = T(0), desig = T(0);

  bool finished = false;
  for (int64_t iwhila = 1; iwhila <= n + 1; ++iwhila) {
    if (n0 < 1) {
      finished = true;
      break;
    }
    // The e slot of the block's last row holds minus the shift it had when
    // it split from the rows below.
    desig = T(0);
    sigma = n0 == n ? T(0) : -Z(4 * n0 - 1);
    if (sigma < T(0)) {
      *info = 1;
      return;
    }
    // Top of the last unreduced block, its largest q, and a
    // Gershgorin-type bound when the q's dominate the e's.
    T emax = T(0);
    T qmin = Z(4 * n0 - 3);
    qmax = qmin;
    int64_t i4 = 4 * n0;
    for (; i4 >= 8; i4 -= 4) {
      if (Z(i4 - 5) <= T(0)) break;
      if (qmin >= four * emax) {
        qmin = min_of(qmin, Z(i4 - 3));
        emax = max_of(emax, Z(i4 - 5));
      }
      qmax = max_of(qmax, Z(i4 - 7) + Z(i4 - 5));
    }
    if (i4 < 8) i4 = 4;
    i0 = i4 / 4;
    pp = 0;

    if (n0 - i0 > 1) {
      T dee = Z(4 * i0 - 3);
      T deemin = dee;
      int64_t kmin = i0;
      for (int64_t j4 = 4 * i0 + 1; j4 <= 4 * n0 - 3; j4 += 4) {
        dee = Z(j4) * (dee / (dee + Z(j4 - 2)));
        if (dee <= deemin) {
          deemin = dee;
          kmin = (j4 + 3) / 4;
        }
      }
      if ((kmin - i0) * 2 < n0 - kmin && deemin <= half * Z(4 * n0 - 3)) {
        pp = 2;
        dqds_reverse_block(z0, i0, n0);
      }
    }

    // Minus the initial shift.
    dmin = -max_of(T(0), qmin - two * std::sqrt(qmin) * std::sqrt(emax));

    // I0 ... N0 is unreduced. PP = 2 tells the step that the block has just
    // been flipped and its deflation tests on entry would be meaningless.
    const int64_t nbig = 100 * (n0 - i0 + 1);
    bool block_done = false;
    for (int64_t iwhilb = 1; iwhilb <= nbig; ++iwhilb) {
      if (i0 > n0) {
        block_done = true;
        break;
      }
      step(&i0, &n0, z0, &pp, &dmin, &sigma, &desig, &qmax, &nfail, &iter, &ndiv, &ieee, &ttype,
           &dmin1, &dmin2, &dn, &dn1, &dn2, &g, &tau);
      pp = 1 - pp;
      // When the last e's are tiny, look for splits.
      if (pp == 0 && n0 - i0 >= 3) {
        if (Z(4 * n0) <= tol2 * qmax || Z(4 * n0 - 1) <= tol2 * sigma) {
          int64_t splt = i0 - 1;
          qmax = Z(4 * i0 - 3);
          T emin = Z(4 * i0 - 1);
          T oldemn = Z(4 * i0);
          for (int64_t j4 = 4 * i0; j4 <= 4 * (n0 - 3); j4 += 4) {
            if (Z(j4) <= tol2 * Z(j4 - 3) || Z(j4 - 1) <= tol2 * sigma) {
              Z(j4 - 1) = -sigma;
              splt = j4 / 4;
              qmax = T(0);
              emin = Z(j4 + 3);
              oldemn = Z(j4 + 4);
            } else {
              qmax = max_of(qmax, Z(j4 + 1));
              emin = min_of(emin, Z(j4 - 1));
              oldemn = min_of(oldemn, Z(j4));
            }
          }
          Z(4 * n0 - 1) = emin;
          Z(4 * n0) = oldemn;
          i0 = splt + 1;
        }
      }
    }
    if (!block_done && i0 <= n0) {
      *info = 2;
      restore(n, i0, n0, sigma, z0);
      return;
    }
  }
  if (!finished) {
    *info = 3;
    return;
  }

  // The eigenvalues to the front, sorted, and their sum.
  for (int64_t k = 2; k <= n; ++k) Z(k) = Z(4 * k - 3);
  sort_decreasing(np, z0);
  e = T(0);
  for (int64_t k = n; k >= 1; --k) e = e + Z(k);
  Z(2 * n + 1) = trace;
  Z(2 * n + 2) = e;
  Z(2 * n + 3) = static_cast<T>(iter);
  Z(2 * n + 4) = static_cast<T>(ndiv) / static_cast<T>(n * n);
  Z(2 * n + 5) = hundrd * static_cast<T>(nfail) / static_cast<T>(iter);
}

}  // namespace
}  // namespace lasq2_impl

void DLASQ2(const int64_t* n, double* z, int64_t* info) { lasq2_impl::lasq2(n, z, info); }
void SLASQ2(const int64_t* n, float* z, int64_t* info) { lasq2_impl::lasq2(n, z, info); }
void dlasq2_restore(int64_t n, int64_t i0, int64_t n0, double sigma, double* z) {
  lasq2_impl::restore(n, i0, n0, sigma, z);
}
void slasq2_restore(int64_t n, int64_t i0, int64_t n0, float sigma, float* z) {
  lasq2_impl::restore(n, i0, n0, sigma, z);
}

}  // namespace qvn
