// dlasr_multi_window_r_def, slasr_multi_window_r_def: one middle block of K
// stored sweeps (pivot V, right side) applied in place to an M by 2K window,
// four rotations per pass over four columns.
//
// Arguments (by address): SIDE, PIVOT, DIRECT, M, an unread fifth argument,
// K, ROT, LDROT (window-local rows), A, LDA. INFO: none; only the letters
// (exact "R", "V", "F"/"B") and K >= 2 are tested.
//
// Sweeps are taken in pairs (a, b) = (2p-1, 2p); each step of a pair is the
// product of four rotations, two neighbouring positions of each sweep, which
// touch four consecutive columns. The step's 4 by 4 matrix (zero in the two
// corners linking the outer columns) is formed once from products of the
// cosines and sines, each rounded, then applied to every row as 14 products
// and 10 sums evaluated from left to right. Rows run in 128-bit vectors
// once the fourth column is aligned (lanes compute exactly what the
// one-row code does), the rest one at a time.
#include <cstdint>

#include "lapack/rotations/multi_sweep.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

template <class T>
struct step_matrix {
  T a11, a12, a13;
  T a21, a22, a23, a24;
  T a31, a32, a33, a34;
  T a42, a43, a44;
};

// For DIRECT "B" the caller passes (beta, gamma) exchanged: the backward
// step's matrix is the forward one's with those two rotations swapped (every
// product appears with its factors in some order, and products commute).
template <class T>
step_matrix<T> form(T ca, T sa, T cb, T sb, T cg, T sg, T cd, T sd) {
  step_matrix<T> k;
  const T cacg = ca * cg, cbsa = cb * sa, sacg = sa * cg, cacb = ca * cb;
  k.a11 = cg;
  k.a12 = sg * ca;
  k.a13 = sg * sa;
  k.a21 = -(sg * cd);
  k.a22 = cd * cacg + sd * (-cbsa);
  k.a23 = cd * sacg + sd * cacb;
  k.a24 = sd * sb;
  k.a31 = sg * sd;
  k.a32 = (-cbsa) * cd - cacg * sd;
  k.a33 = cacb * cd - sacg * sd;
  k.a34 = sb * cd;
  k.a42 = sa * sb;
  k.a43 = -(ca * sb);
  k.a44 = cb;
  return k;
}

template <class T>
struct scalar_lane {
  using V = T;
  static constexpr int lanes = 1;
  static V ld(const T* p) { return *p; }
  static void st(T* p, V v) { *p = v; }
  static V bc(T x) { return x; }
  static V mul(V a, V b) { return a * b; }
  static V add(V a, V b) { return a + b; }
  static V sub(V a, V b) { return a - b; }
};

template <class VT>
struct vector_lane {
  using V = VT;
  using T = typename VT::elem;
  static constexpr int lanes = VT::lanes;
  static V ld(const T* p) { return simd::loadu<V>(p); }
  static void st(T* p, V v) { simd::storeu(p, v); }
  static V bc(T x) { return simd::broadcast<V>(x); }
  static V mul(V a, V b) { return simd::mul(a, b); }
  static V add(V a, V b) { return simd::add(a, b); }
  static V sub(V a, V b) { return simd::sub(a, b); }
};

// Rows r0 .. r1-1 (0-based), O::lanes at a time; r1 - r0 a multiple of it.
template <class O, class T>
void apply_rows(const step_matrix<T>& k, T* c1, T* c2, T* c3, T* c4, int64_t r0, int64_t r1) {
  using V = typename O::V;
  const V a11 = O::bc(k.a11), a12 = O::bc(k.a12), a13 = O::bc(k.a13);
  const V a21 = O::bc(k.a21), a22 = O::bc(k.a22), a23 = O::bc(k.a23), a24 = O::bc(k.a24);
  const V a31 = O::bc(k.a31), a32 = O::bc(k.a32), a33 = O::bc(k.a33), a34 = O::bc(k.a34);
  const V a42 = O::bc(k.a42), a43 = O::bc(k.a43), a44 = O::bc(k.a44);
  for (int64_t r = r0; r < r1; r += O::lanes) {
    const V x1 = O::ld(c1 + r), x2 = O::ld(c2 + r), x3 = O::ld(c3 + r), x4 = O::ld(c4 + r);
    const V y1 = O::add(O::add(O::mul(a11, x1), O::mul(a12, x2)), O::mul(a13, x3));
    const V y2 = O::add(O::add(O::add(O::mul(a21, x1), O::mul(a22, x2)), O::mul(a23, x3)),
                        O::mul(a24, x4));
    const V y3 = O::add(O::add(O::add(O::mul(a31, x1), O::mul(a32, x2)), O::mul(a33, x3)),
                        O::mul(a34, x4));
    const V y4 = O::add(O::add(O::mul(a42, x2), O::mul(a43, x3)), O::mul(a44, x4));
    O::st(c1 + r, y1);
    O::st(c2 + r, y2);
    O::st(c3 + r, y3);
    O::st(c4 + r, y4);
  }
}

template <class T, class VT>
void window(const char* side, const char* pivot, const char* direct, const int64_t* m_,
            const int64_t* k_, const T* rot, const int64_t* ldrot_, T* a, const int64_t* lda_) {
  if (*side != 'R' || *pivot != 'V' || (*direct != 'F' && *direct != 'B')) return;
  const int64_t M = *m_, K = *k_, ldr = *ldrot_, lda = *lda_;
  if (K <= 1) return;
  const bool fwd = *direct == 'F';
  constexpr int lanes = VT::lanes;
  constexpr uintptr_t bytes = sizeof(T) * lanes;
  // Rotation at window position k (1-based) of sweep i.
  auto c = [&](int64_t i, int64_t k) { return rot[(k - 1) + (2 * i - 2) * ldr]; };
  auto s = [&](int64_t i, int64_t k) { return rot[(k - 1) + (2 * i - 1) * ldr]; };
  for (int64_t p = 1; p <= K / 2; ++p) {
    const int64_t sa = 2 * p - 1, sb = 2 * p;
    for (int64_t q = 1; q <= K / 2; ++q) {
      const int64_t e = fwd ? K - 2 * p + 2 * q - 1 : K + 2 * p - 2 * q - 1;
      // alpha and delta on positions e+1; beta and gamma on e+2 and e (their
      // sweeps depend on the direction).
      const T ca = c(sa, e + 1), sa_ = s(sa, e + 1), cd = c(sb, e + 1), sd = s(sb, e + 1);
      step_matrix<T> km;
      if (fwd)
        km = form<T>(ca, sa_, c(sa, e + 2), s(sa, e + 2), c(sb, e), s(sb, e), cd, sd);
      else
        km = form<T>(ca, sa_, c(sb, e + 2), s(sb, e + 2), c(sa, e), s(sa, e), cd, sd);
      T* c1 = a + (e - 1) * lda;
      T* c2 = c1 + lda;
      T* c3 = c2 + lda;
      T* c4 = c3 + lda;
      // Lead rows until column e+3 is vector-aligned; elements off their
      // natural alignment take the one-row code throughout.
      const uintptr_t addr = reinterpret_cast<uintptr_t>(c4);
      int64_t lead = 0;
      bool vec = addr % sizeof(T) == 0;
      if (vec && addr % bytes != 0) lead = static_cast<int64_t>((bytes - addr % bytes) / sizeof(T));
      if (!vec || M - lead < lanes) lead = M;
      if (lead > M) lead = M;
      apply_rows<scalar_lane<T>>(km, c1, c2, c3, c4, 0, lead);
      const int64_t body = lead + (M - lead) / lanes * lanes;
      apply_rows<vector_lane<VT>>(km, c1, c2, c3, c4, lead, body);
      apply_rows<scalar_lane<T>>(km, c1, c2, c3, c4, body, M);
    }
  }
}

}  // namespace

void dlasr_multi_window_r_def(const char* side, const char* pivot, const char* direct,
                              const int64_t* m, const int64_t*, const int64_t* k,
                              const double* rot, const int64_t* ldrot, double* a,
                              const int64_t* lda) {
  window<double, simd::f64x2>(side, pivot, direct, m, k, rot, ldrot, a, lda);
}
void slasr_multi_window_r_def(const char* side, const char* pivot, const char* direct,
                              const int64_t* m, const int64_t*, const int64_t* k,
                              const float* rot, const int64_t* ldrot, float* a,
                              const int64_t* lda) {
  window<float, simd::f32x4>(side, pivot, direct, m, k, rot, ldrot, a, lda);
}

QVN_TARGET_NS_END
