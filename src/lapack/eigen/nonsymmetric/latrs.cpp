// CLATRS: solve the single-complex triangular system A x = s b, A^T x = s b
// or A^H x = s b with a scale factor 0 <= s <= 1 chosen so that no
// intermediate result overflows, even for a nearly singular A.
//
// Arguments (by address): UPLO ("U" upper, "L" lower), TRANS ("N", "T",
// "C"), DIAG ("N" non-unit, "U" unit diagonal taken as 1), NORMIN ("Y":
// CNORM holds the off-diagonal column 1-norms already; "N": they are
// computed here), N, A, LDA, X (in: b; out: x), SCALE (out: s), CNORM (N
// reals: |re| + |im| sums of the off-diagonal part of each column), INFO
// (out), four option lengths (unused).
// INFO: 0, or minus the position of a bad argument (1, 2, 3, 4, 5 or 7),
// reported through XERBLA under "CLATRS"; nothing is written then.
//
// The growth of the solution is bounded first from the column norms; when
// the bound excludes overflow the level-2 solve does all the work. Only
// otherwise does the column loop run, rescaling x whenever a division or an
// update could overflow. A zero diagonal entry makes x the null vector of
// the leading part (x(j) = 1) with s = 0.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "blas1/level1_entry.h"
#include "blas2/level2_complex.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "runtime/core.h"

namespace qvn {
namespace {

struct cpx {
  float re, im;
};

inline float cabs1(cpx z) { return std::fabs(z.re) + std::fabs(z.im); }
inline float cabs2(cpx z) { return std::fabs(z.re * 0.5f) + std::fabs(z.im * 0.5f); }
inline cpx cmul(cpx a, cpx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline cpx cscale(cpx a, float s) { return cmul(a, cpx{s, 0.0f}); }
inline cpx cdiv(cpx x, cpx y) {
  cpx q;
  CLADIV(&q.re, &x.re, &y.re);
  return q;
}

// Largest |re| + |im| over len >= 1 entries: the value at the index ICAMAX
// picks. The careful column loop needs only this value after every update,
// and the complex ICAMAX members assemble their magnitudes one entry at a
// time, which made the search the slowest part of the loop. The sums are
// never negative, so their bit patterns order like the values and the
// integer maximum vectorises; the result is exact on finite data (with a
// NaN in x the two searches may disagree, but x is lost then anyway).
inline float max_cabs1(const cpx* x, int64_t len) {
  int32_t m = 0;
  for (int64_t i = 0; i < len; ++i) {
    const float a = cabs1(x[i]);
    int32_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    m = bits > m ? bits : m;
  }
  float r;
  std::memcpy(&r, &m, sizeof r);
  return r;
}

}  // namespace

void CLATRS(const char* uplo, const char* trans, const char* diag, const char* normin,
            const int64_t* n_, const float* a_, const int64_t* lda_, float* x_, float* scale,
            float* cnorm, int64_t* info, int64_t, int64_t, int64_t, int64_t) {
  const bool upper = LSAME(uplo, "U") != 0;
  const bool notran = LSAME(trans, "N") != 0;
  const bool conj_t = LSAME(trans, "C") != 0;
  const bool nounit = LSAME(diag, "N") != 0;
  const bool compute_norms = LSAME(normin, "N") != 0;
  const int64_t n = *n_, lda = *lda_;

  int64_t bad = 0;
  if (!upper && !LSAME(uplo, "L"))
    bad = 1;
  else if (!notran && !LSAME(trans, "T") && !conj_t)
    bad = 2;
  else if (!nounit && !LSAME(diag, "U"))
    bad = 3;
  else if (!LSAME(normin, "Y") && !compute_norms)
    bad = 4;
  else if (n < 0)
    bad = 5;
  else if (lda < (n > 1 ? n : 1))
    bad = 7;
  *info = -bad;
  if (bad != 0) {
    XERBLA("CLATRS", &bad, 6);
    return;
  }
  if (n == 0) return;

  const cpx* a = reinterpret_cast<const cpx*>(a_);
  cpx* x = reinterpret_cast<cpx*>(x_);
  auto A = [&](int64_t i, int64_t j) -> cpx { return a[i + j * lda]; };  // 0-based
  const int64_t one = 1;

  float smlnum = SLAMCH("Safe minimum");
  float bignum = 1.0f / smlnum;
  SLABAD(&smlnum, &bignum);
  smlnum = smlnum / SLAMCH("Precision");
  bignum = 1.0f / smlnum;
  *scale = 1.0f;

  if (compute_norms) {
    if (upper) {
      for (int64_t j = 0; j < n; ++j) cnorm[j] = scasum_entry(&j, &a_[2 * j * lda], &one);
    } else {
      for (int64_t j = 0; j < n - 1; ++j) {
        const int64_t len = n - j - 1;
        cnorm[j] = scasum_entry(&len, &a_[2 * (j + 1 + j * lda)], &one);
      }
      cnorm[n - 1] = 0.0f;
    }
  }

  // Scale the column norms when the largest is too large for the bounds.
  const float tmax = cnorm[isamax_entry(n_, cnorm, &one) - 1];
  float tscal;
  if (tmax <= bignum * 0.5f) {
    tscal = 1.0f;
  } else {
    tscal = 0.5f / (smlnum * tmax);
    SSCAL(n_, &tscal, cnorm, &one);
  }

  float xmax = 0.0f;
  for (int64_t j = 0; j < n; ++j) xmax = std::fmax(xmax, cabs2(x[j]));
  float xbnd = xmax;
  float grow;

  int64_t jfirst, jlast, jinc;
  if (notran) {
    if (upper) {
      jfirst = n - 1, jlast = 0, jinc = -1;
    } else {
      jfirst = 0, jlast = n - 1, jinc = 1;
    }
  } else {
    if (upper) {
      jfirst = 0, jlast = n - 1, jinc = 1;
    } else {
      jfirst = n - 1, jlast = 0, jinc = -1;
    }
  }
  const int64_t jend = jlast + jinc;

  if (tscal != 1.0f) {
    grow = 0.0f;
  } else if (notran) {
    if (nounit) {
      grow = 0.5f / std::fmax(xbnd, smlnum);
      xbnd = grow;
      bool finished = true;
      for (int64_t j = jfirst; j != jend; j += jinc) {
        if (grow <= smlnum) {
          finished = false;
          break;
        }
        const float tjj = cabs1(A(j, j));
        if (tjj >= smlnum)
          xbnd = std::fmin(xbnd, std::fmin(1.0f, tjj) * grow);
        else
          xbnd = 0.0f;
        if (tjj + cnorm[j] >= smlnum)
          grow = grow * (tjj / (tjj + cnorm[j]));
        else
          grow = 0.0f;
      }
      if (finished) grow = xbnd;
    } else {
      grow = std::fmin(1.0f, 0.5f / std::fmax(xbnd, smlnum));
      for (int64_t j = jfirst; j != jend; j += jinc) {
        if (grow <= smlnum) break;
        grow = grow * (1.0f / (1.0f + cnorm[j]));
      }
    }
  } else {
    if (nounit) {
      grow = 0.5f / std::fmax(xbnd, smlnum);
      xbnd = grow;
      bool finished = true;
      for (int64_t j = jfirst; j != jend; j += jinc) {
        if (grow <= smlnum) {
          finished = false;
          break;
        }
        const float xj = 1.0f + cnorm[j];
        grow = std::fmin(grow, xbnd / xj);
        const float tjj = cabs1(A(j, j));
        if (tjj >= smlnum) {
          if (xj > tjj) xbnd = xbnd * (tjj / xj);
        } else {
          xbnd = 0.0f;
        }
      }
      if (finished) grow = std::fmin(grow, xbnd);
    } else {
      grow = std::fmin(1.0f, 0.5f / std::fmax(xbnd, smlnum));
      for (int64_t j = jfirst; j != jend; j += jinc) {
        if (grow <= smlnum) break;
        grow = grow / (1.0f + cnorm[j]);
      }
    }
  }

  if (grow * tscal > smlnum) {
    // The bound rules out overflow: one level-2 solve.
    ctrsv_dispatch(uplo, trans, diag, n_, a_, lda_, x_, &one, 1, 1, 1);
  } else {
    if (xmax > bignum * 0.5f) {
      *scale = (bignum * 0.5f) / xmax;
      csscal_entry(n_, scale, x_, &one);
      xmax = bignum;
    } else {
      xmax = xmax + xmax;
    }
    // Scales x, SCALE and XMAX by a real factor.
    auto rescale = [&](float rec) {
      csscal_entry(n_, &rec, x_, &one);
      *scale = *scale * rec;
      xmax = xmax * rec;
    };
    auto zero_but = [&](int64_t j) {
      for (int64_t i = 0; i < n; ++i) x[i] = cpx{0.0f, 0.0f};
      x[j] = cpx{1.0f, 0.0f};
      *scale = 0.0f;
      xmax = 0.0f;
    };

    if (notran) {
      for (int64_t j = jfirst; j != jend; j += jinc) {
        float xj = cabs1(x[j]);
        bool divide = true;
        cpx tjjs{tscal, 0.0f};
        if (nounit) {
          tjjs = cscale(A(j, j), tscal);
        } else if (tscal == 1.0f) {
          divide = false;
        }
        if (divide) {
          const float tjj = cabs1(tjjs);
          if (tjj > smlnum) {
            if (tjj < 1.0f && xj > tjj * bignum) rescale(1.0f / xj);
            x[j] = cdiv(x[j], tjjs);
            xj = cabs1(x[j]);
          } else if (tjj > 0.0f) {
            if (xj > tjj * bignum) {
              float rec = (tjj * bignum) / xj;
              if (cnorm[j] > 1.0f) rec = rec / cnorm[j];
              rescale(rec);
            }
            x[j] = cdiv(x[j], tjjs);
            xj = cabs1(x[j]);
          } else {
            zero_but(j);
            xj = 1.0f;
          }
        }
        // Keep the update x(i) -= x(j) * A(i, j) from overflowing.
        if (xj > 1.0f) {
          const float rec = 1.0f / xj;
          if (cnorm[j] > (bignum - xmax) * rec) {
            const float half = rec * 0.5f;
            csscal_entry(n_, &half, x_, &one);
            *scale = *scale * half;
          }
        } else if (xj * cnorm[j] > bignum - xmax) {
          const float half = 0.5f;
          csscal_entry(n_, &half, x_, &one);
          *scale = *scale * half;
        }
        const cpx xs = cscale(x[j], tscal);
        const cpx alpha{-xs.re, -xs.im};
        if (upper) {
          if (j > 0) {
            caxpy_dispatch(&j, &alpha.re, &a_[2 * j * lda], &one, x_, &one);
            xmax = max_cabs1(x, j);
          }
        } else if (j < n - 1) {
          const int64_t len = n - j - 1;
          caxpy_dispatch(&len, &alpha.re, &a_[2 * (j + 1 + j * lda)], &one, &x_[2 * (j + 1)],
                         &one);
          xmax = max_cabs1(x + j + 1, len);
        }
      }
    } else {
      for (int64_t j = jfirst; j != jend; j += jinc) {
        float xj = cabs1(x[j]);
        cpx uscal{tscal, 0.0f};
        float rec = 1.0f / std::fmax(xmax, 1.0f);
        cpx tjjs{tscal, 0.0f};
        if (cnorm[j] > (bignum - xj) * rec) {
          // The dot product could overflow: fold the division into USCAL
          // or scale x down first.
          rec = rec * 0.5f;
          if (nounit) tjjs = cscale(conj_t ? cpx{A(j, j).re, -A(j, j).im} : A(j, j), tscal);
          const float tjj = cabs1(tjjs);
          if (tjj > 1.0f) {
            rec = std::fmin(1.0f, rec * tjj);
            uscal = cdiv(uscal, tjjs);
          }
          if (rec < 1.0f) rescale(rec);
        }

        cpx csumj{0.0f, 0.0f};
        const int64_t lo = upper ? 0 : j + 1;
        const int64_t len = upper ? j : n - j - 1;
        if (uscal.re == 1.0f && uscal.im == 0.0f) {
          if (len > 0) {
            if (conj_t)
              cdotc_dispatch(&csumj.re, &len, &a_[2 * (lo + j * lda)], &one, &x_[2 * lo], &one);
            else
              CDOTU(&csumj.re, &len, &a_[2 * (lo + j * lda)], &one, &x_[2 * lo], &one);
          }
        } else {
          for (int64_t i = lo; i < lo + len; ++i) {
            cpx aij = A(i, j);
            if (conj_t) aij.im = -aij.im;
            const cpx p = cmul(cmul(aij, uscal), x[i]);
            csumj.re = csumj.re + p.re;
            csumj.im = csumj.im + p.im;
          }
        }

        if (uscal.re == tscal && uscal.im == 0.0f) {
          x[j].re = x[j].re - csumj.re;
          x[j].im = x[j].im - csumj.im;
          xj = cabs1(x[j]);
          bool divide = true;
          if (nounit) {
            tjjs = cscale(conj_t ? cpx{A(j, j).re, -A(j, j).im} : A(j, j), tscal);
          } else {
            tjjs = cpx{tscal, 0.0f};
            if (tscal == 1.0f) divide = false;
          }
          if (divide) {
            const float tjj = cabs1(tjjs);
            if (tjj > smlnum) {
              if (tjj < 1.0f && xj > tjj * bignum) rescale(1.0f / xj);
              x[j] = cdiv(x[j], tjjs);
            } else if (tjj > 0.0f) {
              if (xj > tjj * bignum) rescale((tjj * bignum) / xj);
              x[j] = cdiv(x[j], tjjs);
            } else {
              zero_but(j);
            }
          }
        } else {
          const cpx q = cdiv(x[j], tjjs);
          x[j] = cpx{q.re - csumj.re, q.im - csumj.im};
        }
        xmax = std::fmax(xmax, cabs1(x[j]));
      }
    }
    *scale = *scale / tscal;
  }

  if (tscal != 1.0f) {
    const float inv = 1.0f / tscal;
    SSCAL(n_, &inv, cnorm, &one);
  }
}

}  // namespace qvn
