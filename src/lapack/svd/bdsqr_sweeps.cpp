// The four implicit QR sweeps of the bidiagonal QR iteration, double
// (dbdsqr_sweep_*) and single precision (sbdsqr_sweep_*): a shifted or a
// zero-shift (Demmel-Kahan) bulge chase through one unreduced block of an
// upper bidiagonal matrix, from the top or from the bottom.
//
// Arguments (by address): COUNT (rotations for the sweeps from the top, the
// block order for those from the bottom), D, E (the block's first diagonal
// and off-diagonal entry), SHIFT (shifted sweeps only), CS, LDCS, STRIDE
// (the rotation store; see bdsqr.h). INFO: none; the caller guarantees an
// order of at least 2 and, for a shifted sweep, a nonzero starting diagonal.
//
// The sweeps change only the block's d and e and write the two rotation
// sequences; the caller applies them to the vectors later, possibly many
// sweeps at once. Convergence is not tested here. Every product is rounded
// on its own, in the order of the classical routine, so that the iterates
// match it step for step.
#include "lapack/svd/bdsqr.h"
#include "lapack/svd/svd.h"

namespace qvn {
namespace {

inline void rot(double f, double g, double* c, double* s, double* r) { DLARTG(&f, &g, c, s, r); }
inline void rot(float f, float g, float* c, float* s, float* r) { SLARTG(&f, &g, c, s, r); }

// Where entry j (1-based) of the two sequences goes.
template <class T>
struct store {
  T* first;
  T* second;
  int64_t ld;
  void put(int64_t j, T c1, T s1, T c2, T s2) const {
    first[j - 1] = c1;
    first[ld + j - 1] = s1;
    second[j - 1] = c2;
    second[ld + j - 1] = s2;
  }
};

template <class T>
store<T> make_store(T* cs, const int64_t* ldcs, const int64_t* stride) {
  return {cs, cs + 2 * *ldcs * *stride, *ldcs};
}

// The first element of the shifted chase: (|x| - shift)*(sign(x) + shift/x),
// in the form that needs no sign transfer.
template <class T>
inline T shifted_start(T x, T shift) {
  const T one = 1;
  return x < 0 ? (x + shift) * (one - shift / x) : (x - shift) * (one + shift / x);
}

// d, e are 1-based here: d[1..n], e[1..n-1].
template <class T>
void shift_down(int64_t n, T* d, T* e, T shift, const store<T>& st) {
  T f = shifted_start(d[1], shift), g = e[1];
  T cosr, sinr, cosl, sinl, r;
  for (int64_t i = 1; i <= n - 1; ++i) {
    rot(f, g, &cosr, &sinr, &r);
    if (i > 1) e[i - 1] = r;
    f = cosr * d[i] + sinr * e[i];
    e[i] = cosr * e[i] - sinr * d[i];
    g = sinr * d[i + 1];
    d[i + 1] = cosr * d[i + 1];
    rot(f, g, &cosl, &sinl, &r);
    d[i] = r;
    f = cosl * e[i] + sinl * d[i + 1];
    d[i + 1] = cosl * d[i + 1] - sinl * e[i];
    if (i < n - 1) {
      g = sinl * e[i + 1];
      e[i + 1] = cosl * e[i + 1];
    }
    st.put(i, cosr, sinr, cosl, sinl);
  }
  e[n - 1] = f;
}

template <class T>
void shift_up(int64_t n, T* d, T* e, T shift, const store<T>& st) {
  T f = shifted_start(d[n], shift), g = e[n - 1];
  T cosr, sinr, cosl, sinl, r;
  for (int64_t i = n; i >= 2; --i) {
    rot(f, g, &cosr, &sinr, &r);
    if (i < n) e[i] = r;
    f = cosr * d[i] + sinr * e[i - 1];
    e[i - 1] = cosr * e[i - 1] - sinr * d[i];
    g = sinr * d[i - 1];
    d[i - 1] = cosr * d[i - 1];
    rot(f, g, &cosl, &sinl, &r);
    d[i] = r;
    f = cosl * e[i - 1] + sinl * d[i - 1];
    d[i - 1] = cosl * d[i - 1] - sinl * e[i - 1];
    if (i > 2) {
      g = sinl * e[i - 2];
      e[i - 2] = cosl * e[i - 2];
    }
    st.put(i - 1, cosr, -sinr, cosl, -sinl);
  }
  e[1] = f;
}

template <class T>
void zero_down(int64_t n, T* d, T* e, const store<T>& st) {
  T cs = 1, oldcs = 1, sn = 0, oldsn = 0, r;
  for (int64_t i = 1; i <= n - 1; ++i) {
    rot(d[i] * cs, e[i], &cs, &sn, &r);
    if (i > 1) e[i - 1] = oldsn * r;
    rot(oldcs * r, d[i + 1] * sn, &oldcs, &oldsn, &d[i]);
    st.put(i, cs, sn, oldcs, oldsn);
  }
  const T h = d[n] * cs;
  d[n] = h * oldcs;
  e[n - 1] = h * oldsn;
}

template <class T>
void zero_up(int64_t n, T* d, T* e, const store<T>& st) {
  T cs = 1, oldcs = 1, sn = 0, oldsn = 0, r;
  for (int64_t i = n; i >= 2; --i) {
    rot(d[i] * cs, e[i - 1], &cs, &sn, &r);
    if (i < n) e[i] = oldsn * r;
    rot(oldcs * r, d[i - 1] * sn, &oldcs, &oldsn, &d[i]);
    st.put(i - 1, cs, -sn, oldcs, -oldsn);
  }
  const T h = d[1] * cs;
  d[1] = h * oldcs;
  e[1] = h * oldsn;
}

}  // namespace

#define QVN_SWEEPS(p, T)                                                                      \
  void p##bdsqr_sweep_shift_down(const int64_t* count, T* d, T* e, const T* shift, T* cs,     \
                                 const int64_t* ldcs, const int64_t* stride) {                \
    shift_down<T>(*count + 1, d - 1, e - 1, *shift, make_store(cs, ldcs, stride));            \
  }                                                                                           \
  void p##bdsqr_sweep_shift_up(const int64_t* count, T* d, T* e, const T* shift, T* cs,       \
                               const int64_t* ldcs, const int64_t* stride) {                  \
    shift_up<T>(*count, d - 1, e - 1, *shift, make_store(cs, ldcs, stride));                  \
  }                                                                                           \
  void p##bdsqr_sweep_zero_down(const int64_t* count, T* d, T* e, T* cs, const int64_t* ldcs, \
                                const int64_t* stride) {                                      \
    zero_down<T>(*count + 1, d - 1, e - 1, make_store(cs, ldcs, stride));                     \
  }                                                                                           \
  void p##bdsqr_sweep_zero_up(const int64_t* count, T* d, T* e, T* cs, const int64_t* ldcs,   \
                              const int64_t* stride) {                                        \
    zero_up<T>(*count, d - 1, e - 1, make_store(cs, ldcs, stride));                           \
  }
QVN_SWEEPS(d, double)
QVN_SWEEPS(s, float)
#undef QVN_SWEEPS

}  // namespace qvn
