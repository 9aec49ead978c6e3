// SSTEQR: all eigenvalues and, on request, the eigenvectors of a real
// symmetric tridiagonal matrix by the implicit QL/QR iteration with
// Wilkinson-type shifts. ssteqr_ql_sweep, ssteqr_qr_sweep: one sweep each.
// SLAEV2: eigen-decomposition of a 2 by 2 symmetric matrix.
//
// SSTEQR arguments (by address): COMPZ ("N" values only, "V" Z times the
// tridiagonal's eigenvectors, "I" the eigenvectors from the identity), N,
// D (N; out: eigenvalues ascending), E (N-1; destroyed), Z (N by N, leading
// dimension LDZ), LDZ, WORK (2N-2 when vectors are wanted), INFO.
// INFO: 0; -1 (COMPZ), -2 (N), -6 (LDZ) through XERBLA as "SSTEQR"; i > 0
// when 30*N sweeps left i off-diagonal entries non-zero (D unsorted then).
//
// Applying each sweep to Z alone touches all N rows of Z per rotation. The
// rotations of up to NB sweeps of a block are therefore kept in a buffer,
// each sweep padded with identity rotations to a common range of columns,
// and applied together by the blocked multi-sweep rotation routine; a 2 by 2
// deflation and the end of a block flush the store first, so that Z sees the
// rotations in the order they were made. Without a buffer every sweep goes
// to Z at once.
#include <algorithm>
#include <cmath>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "lapack/eigen/symmetric/tridiag_common.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "lapack/rotations/multi_sweep.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

// The rotation (c, s, r) with c*f + s*g = r, -s*f + c*g = 0, scaled away
// from underflow and overflow at most twice either way.
inline void sweep_rotation(float f, float g, float safmn2, float safmx2, float* c, float* s,
                           float* r) {
  if (g == 0.0f) {
    *c = 1.0f;
    *s = 0.0f;
    *r = f;
    return;
  }
  if (f == 0.0f) {
    *c = 0.0f;
    *s = 1.0f;
    *r = g;
    return;
  }
  int up = 0, down = 0;
  if (std::fabs(f) < safmn2 && std::fabs(g) < safmn2) {
    do {
      f *= safmx2;
      g *= safmx2;
      ++up;
    } while (up < 2 && std::fabs(f) < safmn2 && std::fabs(g) < safmn2);
  } else if (std::fabs(f) > safmx2 || std::fabs(g) > safmx2) {
    do {
      f *= safmn2;
      g *= safmn2;
      ++down;
    } while (down < 2 && (std::fabs(f) > safmx2 || std::fabs(g) > safmx2));
  }
  float rr = std::sqrt(f * f + g * g);
  if (std::fabs(f) > std::fabs(g) && f < 0.0f) rr = -rr;
  *c = f / rr;
  *s = g / rr;
  for (int i = 0; i < up; ++i) rr *= safmn2;
  for (int i = 0; i < down; ++i) rr *= safmx2;
  *r = rr;
}

// The shift's second step: G + R when G is not negative, G - R otherwise.
inline float shifted(float g, float r) { return g < 0.0f ? g - r : g + r; }

}  // namespace

void SLAEV2(const float* a_, const float* b_, const float* c_, float* rt1, float* rt2, float* cs1,
            float* sn1) {
  const sym2x2 v = sym2x2_values(*a_, *b_, *c_);
  *rt1 = v.rt1;
  *rt2 = v.rt2;
  const float df = v.df, tb = v.tb, ab = v.ab, rt = v.rt;
  const int sgn1 = v.sgn1;
  int sgn2;
  float cs;
  if (df >= 0.0f) {
    cs = df + rt;
    sgn2 = 1;
  } else {
    cs = df - rt;
    sgn2 = -1;
  }
  if (std::fabs(cs) > ab) {
    const float ct = -tb / cs;
    *sn1 = 1.0f / std::sqrt(1.0f + ct * ct);
    *cs1 = ct * *sn1;
  } else if (ab == 0.0f) {
    *cs1 = 1.0f;
    *sn1 = 0.0f;
  } else {
    const float tn = -cs / tb;
    *cs1 = 1.0f / std::sqrt(1.0f + tn * tn);
    *sn1 = tn * *cs1;
  }
  if (sgn1 == sgn2) {
    const float tn = *cs1;
    *cs1 = -*sn1;
    *sn1 = tn;
  }
}

void ssteqr_ql_sweep(const int64_t* icompz, const int64_t* count, float* dl, float* el, float* cs,
                     const int64_t* nm1) {
  const float safmn2 = SLAMCH("F");
  const float safmx2 = SLAMCH("X");
  // 0-based within the block: rows 0 (= L) .. mm (= M).
  const int64_t mm = *count;
  float* D = dl;
  float* E = el;
  float p = D[0];
  float g = (D[1] - p) / (2.0f * E[0]);
  const float fone = 1.0f;
  float r = SLAPY2(&g, &fone);
  g = (D[mm] - p) + (E[0] / shifted(g, r));
  float s = 1.0f, c = 1.0f;
  p = 0.0f;
  for (int64_t i = mm - 1; i >= 0; --i) {
    const float f = s * E[i];
    const float b = c * E[i];
    sweep_rotation(g, f, safmn2, safmx2, &c, &s, &r);
    if (i != mm - 1) E[i + 1] = r;
    g = D[i + 1] - p;
    r = (D[i] - g) * s + (c + c) * b;
    p = s * r;
    D[i + 1] = g + p;
    g = c * r - b;
    if (*icompz > 0) {
      cs[i] = c;
      cs[i + *nm1] = -s;
    }
  }
  D[0] = D[0] - p;
  E[0] = g;
}

void ssteqr_qr_sweep(const int64_t* icompz, const int64_t* count, float* dm, float* em, float* cs,
                     const int64_t* nm1) {
  const float safmn2 = SLAMCH("F");
  const float safmx2 = SLAMCH("X");
  // 0-based within the block: rows 0 (= M) .. ll (= L).
  const int64_t ll = *count;
  float* D = dm;
  float* E = em;
  float p = D[ll];
  float g = (D[ll - 1] - p) / (2.0f * E[ll - 1]);
  const float fone = 1.0f;
  float r = SLAPY2(&g, &fone);
  g = (D[0] - p) + (E[ll - 1] / shifted(g, r));
  float s = 1.0f, c = 1.0f;
  p = 0.0f;
  for (int64_t i = 0; i <= ll - 1; ++i) {
    const float f = s * E[i];
    const float b = c * E[i];
    sweep_rotation(g, f, safmn2, safmx2, &c, &s, &r);
    if (i != 0) E[i - 1] = r;
    g = D[i] - p;
    r = (D[i + 1] - g) * s + (c + c) * b;
    p = s * r;
    D[i] = g + p;
    g = c * r - b;
    if (*icompz > 0) {
      cs[i] = c;
      cs[i + *nm1] = s;
    }
  }
  D[ll] = D[ll] - p;
  E[ll - 1] = g;
}

namespace {

// The store of deferred sweeps: ROT is (N-1) by 2*NB (cosines of sweep k in
// column 2k-1, sines in 2k), followed by the applier's scratch.
struct rot_store {
  float* rot = nullptr;
  float* scratch = nullptr;
  int64_t nb = 0, ldrot = 0, scratch_len = 0;
  int64_t j = 0, lo = 0, hi = 0;  // sweeps held; Z columns they touch (1-based)
};

float* rot_at(rot_store& st, int64_t row, int64_t col) {
  return st.rot + (row - 1) + (col - 1) * st.ldrot;
}

void store_empty(rot_store& st, int64_t n) {
  st.j = 0;
  st.lo = n;
  st.hi = 1;
}

void store_apply(rot_store& st, const char* direct, int64_t n, float* z, int64_t ldz,
                 int64_t* info) {
  const int64_t cols = st.hi - st.lo + 1;
  const int64_t ldz64 = ldz;
  float* zc = z + (st.lo - 1) * ldz;
  sbdsqr_core_entry("R", "V", direct, &n, &cols, &st.j, rot_at(st, st.lo, 1), &st.ldrot, zc,
                    &ldz64, st.scratch, &st.scratch_len, info, 1, 1, 1);
  store_empty(st, n);
}

// Pads the sweep just stored (the j-th) and the older ones with identity
// rotations so that all of them cover Z columns LO to HI.
void store_record(rot_store& st, int64_t first, int64_t last) {
  auto identity = [&](int64_t k, int64_t r0, int64_t r1) {
    for (int64_t r = r0; r <= r1; ++r) {
      *rot_at(st, r, 2 * k - 1) = 1.0f;
      *rot_at(st, r, 2 * k) = 0.0f;
    }
  };
  if (st.lo < first) identity(st.j, st.lo, first - 1);
  if (first < st.lo)
    for (int64_t k = 1; k < st.j; ++k) identity(k, first, st.lo - 1);
  st.lo = std::min(st.lo, first);
  if (last < st.hi) identity(st.j, last, st.hi - 1);
  if (st.hi < last)
    for (int64_t k = 1; k < st.j; ++k) identity(k, st.hi, last - 1);
  st.hi = std::max(st.hi, last);
}

}  // namespace

void SSTEQR(const char* compz, const int64_t* n_, float* d, float* e, float* z,
            const int64_t* ldz_, float* work, int64_t* info, int64_t) {
  const int64_t n = *n_, ldz = *ldz_;
  *info = 0;
  int64_t icompz;
  if (LSAME(compz, "N"))
    icompz = 0;
  else if (LSAME(compz, "V"))
    icompz = 1;
  else if (LSAME(compz, "I"))
    icompz = 2;
  else
    icompz = -1;
  if (icompz < 0)
    *info = -1;
  else if (n < 0)
    *info = -2;
  else if (ldz < 1 || (icompz > 0 && ldz < std::max<int64_t>(1, n)))
    *info = -6;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("SSTEQR", &pos, 6);
    return;
  }
  if (n == 0) return;
  if (n == 1) {
    if (icompz == 2) z[0] = 1.0f;
    return;
  }

  const float eps = SLAMCH("E");
  const float eps2 = eps * eps;
  const float safmin = SLAMCH("S");
  const float safmax = 1.0f / safmin;
  const float ssfmax = std::sqrt(safmax) / 3.0f;
  const float ssfmin = std::sqrt(safmin) / eps2;

  rot_store st;
  {
    const int64_t threads = thread_count_get();
    const int64_t ispec = 1, m1 = -1;
    st.nb = steqr_rot_block_tuning(&ispec, "SSTEQR", " ", n_, &threads, &m1, &m1, 6, 1);
    st.ldrot = n - 1;
    st.scratch_len = st.nb * n + 4 * st.nb * st.nb;
    const uint64_t entries = static_cast<uint64_t>(st.nb) * static_cast<uint64_t>(3 * n + 4 * st.nb);
    st.rot = static_cast<float*>(mem_buffer_alloc(entries * sizeof(float), 128));
    if (st.rot) st.scratch = st.rot + 2 * st.nb * (n - 1);
  }
  const bool havebuf = st.rot != nullptr;
  const bool store = icompz > 0 && havebuf;

  if (icompz == 2) {
    const float zero = 0.0f, one = 1.0f;
    slaset_entry("Full", n_, n_, &zero, &one, z, ldz_);
  }

  const int64_t nmaxit = 30 * n;
  const int64_t nm1 = n - 1;
  const int64_t izero = 0, ione = 1, itwo = 2;
  int64_t jtot = 0;
  int64_t l1 = 1;
  float* D = d - 1;
  float* E = e - 1;
  float* W = work - 1;
  auto Z = [&](int64_t i, int64_t j) { return z + (i - 1) + (j - 1) * ldz; };
  int64_t iinfo = 0;
  bool stopped = false;

  while (l1 <= n) {
    if (l1 > 1) E[l1 - 1] = 0.0f;
    int64_t m = l1;
    for (; m <= n - 1; ++m) {
      const float tst = std::fabs(E[m]);
      if (tst == 0.0f) break;
      if (tst <= (std::sqrt(std::fabs(D[m])) * std::sqrt(std::fabs(D[m + 1]))) * eps) {
        E[m] = 0.0f;
        break;
      }
    }
    int64_t l = l1;
    const int64_t lsv = l;
    int64_t lend = m;
    const int64_t lendsv = lend;
    l1 = m + 1;
    if (lend == l) continue;

    const int64_t len = lend - l + 1;
    const float anorm = SLANST("M", &len, &D[l], &E[l]);
    if (anorm == 0.0f) continue;
    const int iscale = scale_block(anorm, ssfmax, ssfmin, len, &D[l], &E[l], n_);

    if (std::fabs(D[lend]) < std::fabs(D[l])) {
      lend = lsv;
      l = lendsv;
    }
    const bool ql = lend > l;
    const char* direct = ql ? "B" : "F";
    if (store) store_empty(st, n);

    if (ql) {
      for (;;) {
        for (m = l; m <= lend - 1; ++m) {
          const float tst = E[m] * E[m];
          if (tst <= (std::fabs(D[m]) * eps2) * std::fabs(D[m + 1]) + safmin) break;
        }
        if (m < lend) E[m] = 0.0f;
        float p = D[l];
        if (m == l) {
          D[l] = p;
          ++l;
          if (l <= lend) continue;
          break;
        }
        if (m == l + 1) {
          float rt1, rt2;
          if (icompz > 0) {
            if (store && st.j > 0) store_apply(st, "B", n, z, ldz, info);
            float c, s;
            SLAEV2(&D[l], &E[l], &D[l + 1], &rt1, &rt2, &c, &s);
            W[l] = c;
            W[n - 1 + l] = s;
            SLASR("R", "V", "B", n_, &itwo, &W[l], &W[n - 1 + l], Z(1, l), ldz_);
          } else {
            SLAE2(&D[l], &E[l], &D[l + 1], &rt1, &rt2);
          }
          D[l] = rt1;
          D[l + 1] = rt2;
          E[l] = 0.0f;
          l += 2;
          if (l <= lend) continue;
          break;
        }
        if (jtot == nmaxit) break;
        ++jtot;
        const int64_t cnt = m - l;
        float* cs = store ? rot_at(st, l, 2 * st.j + 1) : &W[l];
        ssteqr_ql_sweep(&icompz, &cnt, &D[l], &E[l], cs, &nm1);
        if (icompz > 0) {
          if (store) {
            ++st.j;
            store_record(st, l, m);
            if (st.j == st.nb) store_apply(st, "B", n, z, ldz, info);
          } else {
            const int64_t cols = m - l + 1;
            SLASR("R", "V", "B", n_, &cols, &W[l], &W[n - 1 + l], Z(1, l), ldz_);
          }
        }
      }
    } else {
      for (;;) {
        for (m = l; m >= lend + 1; --m) {
          const float tst = E[m - 1] * E[m - 1];
          if (tst <= (std::fabs(D[m]) * eps2) * std::fabs(D[m - 1]) + safmin) break;
        }
        if (m < lend + 1) m = lend;
        if (m > lend) E[m - 1] = 0.0f;
        float p = D[l];
        if (m == l) {
          D[l] = p;
          --l;
          if (l >= lend) continue;
          break;
        }
        if (m == l - 1) {
          float rt1, rt2;
          if (icompz > 0) {
            if (store && st.j > 0) store_apply(st, "F", n, z, ldz, info);
            float c, s;
            SLAEV2(&D[l - 1], &E[l - 1], &D[l], &rt1, &rt2, &c, &s);
            W[m] = c;
            W[n - 1 + m] = s;
            SLASR("R", "V", "F", n_, &itwo, &W[m], &W[n - 1 + m], Z(1, l - 1), ldz_);
          } else {
            SLAE2(&D[l - 1], &E[l - 1], &D[l], &rt1, &rt2);
          }
          D[l - 1] = rt1;
          D[l] = rt2;
          E[l - 1] = 0.0f;
          l -= 2;
          if (l >= lend) continue;
          break;
        }
        if (jtot == nmaxit) break;
        ++jtot;
        const int64_t cnt = l - m;
        float* cs = store ? rot_at(st, m, 2 * st.j + 1) : &W[m];
        ssteqr_qr_sweep(&icompz, &cnt, &D[m], &E[m], cs, &nm1);
        if (icompz > 0) {
          if (store) {
            ++st.j;
            store_record(st, m, l);
            if (st.j == st.nb) store_apply(st, "F", n, z, ldz, info);
          } else {
            const int64_t cols = l - m + 1;
            SLASR("R", "V", "F", n_, &cols, &W[m], &W[n - 1 + m], Z(1, m), ldz_);
          }
        }
      }
    }

    if (store && st.j > 0) store_apply(st, direct, n, z, ldz, info);
    const int64_t svlen = lendsv - lsv + 1, svlenm1 = lendsv - lsv;
    if (iscale == 1) {
      SLASCL("G", &izero, &izero, &ssfmax, &anorm, &svlen, &ione, &D[lsv], n_, &iinfo);
      SLASCL("G", &izero, &izero, &ssfmax, &anorm, &svlenm1, &ione, &E[lsv], n_, &iinfo);
    } else if (iscale == 2) {
      SLASCL("G", &izero, &izero, &ssfmin, &anorm, &svlen, &ione, &D[lsv], n_, &iinfo);
      SLASCL("G", &izero, &izero, &ssfmin, &anorm, &svlenm1, &ione, &E[lsv], n_, &iinfo);
    }
    if (jtot >= nmaxit) {
      for (int64_t i = 1; i <= n - 1; ++i)
        if (E[i] != 0.0f) ++*info;
      stopped = true;
      break;
    }
  }

  if (!stopped) {
    if (icompz == 0) {
      SLASRT("I", n_, d, info);
    } else {
      for (int64_t ii = 2; ii <= n; ++ii) {
        const int64_t i = ii - 1;
        int64_t k = i;
        float p = D[i];
        for (int64_t j = ii; j <= n; ++j)
          if (D[j] < p) {
            k = j;
            p = D[j];
          }
        if (k != i) {
          D[k] = D[i];
          D[i] = p;
          sswap_dispatch(n_, Z(1, i), &ione, Z(1, k), &ione);
        }
      }
    }
  }
  if (havebuf) mem_buffer_free(st.rot);
}

}  // namespace qvn
