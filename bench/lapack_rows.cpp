// The LAPACK rows: xGETRF, xGESV, xPOSV, SSYEV, xGESVD and CGEEV (values
// alone, and with vectors) through their Fortran-convention exports (every
// argument by address; the peer's xPOSV, SSYEV, xGESVD and CGEEV also take
// the hidden lengths of their option letters, which ours ignore). One template serves the
// element types. A factorisation overwrites its input, so every timed call
// starts from a fresh copy of A (and B); the copy is not timed.
#include "lapack_rows.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace qvn_bench {
namespace {

enum class op { getrf, gesv, posv, syev_n, syev_v };

using getrf_fn = void (*)(const int*, const int*, void*, const int*, int*, int*);
using gesv_fn = void (*)(const int*, const int*, void*, const int*, int*, void*, const int*,
                         int*);
using posv_fn = void (*)(const char*, const int*, const int*, void*, const int*, void*,
                         const int*, int*, size_t);
using syev_fn = void (*)(const char*, const char*, const int*, void*, const int*, void*, void*,
                         const int*, int*, size_t, size_t);

// SSYEV's workspace, sized before any timed call (its optimum at the
// orders timed is well below 64 columns of N).
std::vector<float> g_syev_work;
int syev_lwork(int n) { return 64 * n + 3 * n; }

template <class T>
struct is_complex : std::false_type {};
template <class R>
struct is_complex<std::complex<R>> : std::true_type {};
template <class T>
struct real_of {
  using type = T;
};
template <class R>
struct real_of<std::complex<R>> {
  using type = R;
};

// Deterministic values in [-1, 1).
struct rng {
  uint64_t state;
  double next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return double(state >> 11) * 0x1.0p-52 - 1.0;
  }
};

template <class T>
T random_value(rng& r) {
  if constexpr (is_complex<T>::value) {
    using R = typename real_of<T>::type;
    const R re = R(r.next());
    return T(re, R(r.next()));
  } else {
    return T(r.next());
  }
}


// One call of a library, A (and B) first restored from the pristine copies;
// returns the seconds of the call alone and leaves its INFO.
template <class T>
double timed_call(op kind, void* fn, int n, const T* a0, const T* b0, T* a, T* b, int* ipiv,
                  int* info) {
  std::memcpy(a, a0, size_t(n) * size_t(n) * sizeof(T));
  if (b) std::memcpy(b, b0, size_t(n) * sizeof(T));
  const int one = 1;
  *info = 0;
  const double t0 = now_seconds();
  if (kind == op::getrf) reinterpret_cast<getrf_fn>(fn)(&n, &n, a, &n, ipiv, info);
  if (kind == op::gesv) reinterpret_cast<gesv_fn>(fn)(&n, &one, a, &n, ipiv, b, &n, info);
  if (kind == op::posv) reinterpret_cast<posv_fn>(fn)("L", &n, &one, a, &n, b, &n, info, 1);
  if (kind == op::syev_n || kind == op::syev_v) {
    const int lwork = syev_lwork(n);
    reinterpret_cast<syev_fn>(fn)(kind == op::syev_v ? "V" : "N", "L", &n, a, &n, b,
                                  g_syev_work.data(), &lwork, info, 1, 1);
  }
  return now_seconds() - t0;
}

// Floating-point operations as LAPACK counts them (one right-hand side; a
// complex operation counts as its real ones, about four).
double flops_of(op kind, bool cplx, int n_) {
  const double n = n_;
  double f = 2.0 / 3.0 * n * n * n;                              // LU
  if (kind == op::posv) f = n * n * n / 3.0 + 2.0 * n * n;       // Cholesky + two solves
  if (kind == op::gesv) f += 2.0 * n * n;                        // two solves
  if (kind == op::syev_n) f = 4.0 / 3.0 * n * n * n;             // the reduction
  if (kind == op::syev_v) f = 9.0 * n * n * n;                   // nominal, with vectors
  return cplx ? 4.0 * f : f;
}

// Normwise backward error of the result, on sampled rows (and, for the
// factorisation, sampled entries), in units of n * eps:
//   getrf: |P*A - L*U|(i,j) / (n eps max|A|)
//   gesv, posv: |b - A*x|(i) / (n eps (|A|_inf |x|_inf + |b|_inf))
template <class T>
double backward_error(op kind, int n, const T* a0, const T* b0, const T* f, const T* x,
                      const int* ipiv) {
  using LT = typename std::conditional<is_complex<T>::value, std::complex<long double>,
                                       long double>::type;
  using R = typename real_of<T>::type;
  const long double eps = std::numeric_limits<R>::epsilon();
  const size_t ld = size_t(n);
  auto A = [&](size_t i, size_t j) -> LT {
    if (kind != op::getrf && kind != op::gesv && i < j) {  // the stored lower triangle
      if constexpr (is_complex<T>::value)
        return std::conj(LT(a0[j + i * ld]));
      else
        return LT(a0[j + i * ld]);
    }
    return LT(a0[i + j * ld]);
  };
  rng pick{0x2545F4914F6CDD1Dull ^ size_t(n)};
  auto index = [&] { return size_t((pick.next() + 1) * 0.5 * double(n)) % ld; };
  double worst = 0;
  if constexpr (!is_complex<T>::value) {
    if (kind == op::syev_n || kind == op::syev_v) {
      // Eigenvalues x (ascending) against the trace; with vectors, sampled
      // entries of A z_j - x_j z_j. In units of n eps max|A|.
      double amax = 0;
      long double trace = 0, sum = 0;
      for (size_t i = 0; i < ld; ++i) {
        trace += a0[i + i * ld];
        sum += x[i];
        if (i > 0 && x[i] < x[i - 1]) return 1e9;
      }
      for (size_t i = 0; i < ld * ld; ++i) amax = std::fmax(amax, double(std::abs(a0[i])));
      const long double unit = n * eps * (amax > 0 ? amax : 1);
      worst = double(std::fabs(trace - sum) / (n * unit));
      if (kind == op::syev_v)
        for (int t = 0; t < 64; ++t) {
          const size_t i = index(), j = index();
          long double r = -(long double)x[j] * f[i + j * ld];
          for (size_t k = 0; k < ld; ++k) r += (long double)A(i, k) * f[k + j * ld];
          worst = std::fmax(worst, double(std::fabs(r) / unit));
        }
      return worst;
    }
  }
  if (kind == op::getrf) {
    std::vector<size_t> row(ld);
    for (size_t i = 0; i < ld; ++i) row[i] = i;
    for (size_t k = 0; k < ld; ++k) std::swap(row[k], row[size_t(ipiv[k] - 1)]);
    double amax = 0;
    for (size_t i = 0; i < ld * ld; ++i) amax = std::fmax(amax, double(std::abs(a0[i])));
    for (int t = 0; t < 64; ++t) {
      const size_t i = index(), j = index();
      LT s = 0;
      for (size_t k = 0; k <= std::min(i, j); ++k)
        s += (k == i ? LT(1) : LT(f[i + k * ld])) * LT(f[k + j * ld]);
      const long double e = std::abs(A(row[i], j) - s) / (n * eps * (amax > 0 ? amax : 1));
      worst = std::fmax(worst, double(e));
    }
    return worst;
  }
  // The norms in the element type's own precision: they only scale.
  double anorm = 0, xnorm = 0, bnorm = 0;
  for (size_t i = 0; i < ld; ++i) {
    double s = 0;
    for (size_t j = 0; j < ld; ++j)
      s += double(std::abs(kind == op::posv && i < j ? a0[j + i * ld] : a0[i + j * ld]));
    anorm = std::fmax(anorm, s);
    xnorm = std::fmax(xnorm, double(std::abs(x[i])));
    bnorm = std::fmax(bnorm, double(std::abs(b0[i])));
  }
  for (int t = 0; t < 32; ++t) {
    const size_t i = index();
    LT r = LT(b0[i]);
    for (size_t j = 0; j < ld; ++j) r -= A(i, j) * LT(x[j]);
    const long double e = std::abs(r) / (n * eps * (anorm * xnorm + bnorm));
    worst = std::fmax(worst, double(e));
  }
  return worst;
}

// After the check calls (their times the first bests), ours and the peer
// are called alternately until the budget or the repetition cap is spent;
// calls whose first run already fills the budget are not repeated.
// call(do_ours) makes one call of that library and returns its time.
// Returns the number of rounds.
template <class Call>
int alternate(const timing_plan& plan, void* ours, void* peer, double& best_ours,
              double& best_peer, Call call) {
  const bool long_calls = (ours ? best_ours : 0) + (peer ? best_peer : 0) >= plan.budget;
  int reps = 1;
  const double start = now_seconds();
  while (!long_calls) {
    for (int side = 0; side < 2; ++side) {
      const bool do_ours = ((reps + side) % 2) == 0;
      if (!(do_ours ? ours : peer)) continue;
      const double dt = call(do_ours);
      double& best = do_ours ? best_ours : best_peer;
      if (dt < best) best = dt;
    }
    ++reps;
    if (reps >= plan.max_reps || now_seconds() - start >= plan.budget) break;
  }
  return reps;
}

template <class T, op kind>
outcome run_lapack(const shape& s, void* ours, void* peer, const timing_plan& plan) {
  outcome o;
  const int n = int(s.m);
  const size_t nn = size_t(n) * size_t(n), n1 = size_t(n);
  buffer<T> a0(nn), a_ours(nn), a_peer(nn);
  const bool syev = kind == op::syev_n || kind == op::syev_v;
  const bool rhs = kind != op::getrf;  // SSYEV's eigenvalues take B's place
  if (syev && g_syev_work.size() < size_t(syev_lwork(n))) g_syev_work.resize(size_t(syev_lwork(n)));
  buffer<T> b0(n1), b_ours(n1), b_peer(n1);
  std::vector<int> piv_ours(n1), piv_peer(n1);
  rng r{0x9E3779B97F4A7C15ull ^ (size_t(n) * 1000003u)};
  for (size_t i = 0; i < nn; ++i) a0.p[i] = random_value<T>(r);
  if (kind == op::posv || syev) {
    // Symmetric: the lower triangle of (A + A^T)/2 (SSYEV), Hermitian
    // positive definite with n*I added (xPOSV). Hermitian positive definite: the lower triangle of (A + A^H)/2 + n*I.
    for (int j = 0; j < n; ++j)
      for (int i = j; i < n; ++i) {
        T v = (a0.p[i + size_t(j) * n] + a0.p[j + size_t(i) * n]) * T(0.5);
        if (i == j && !syev) v = T(std::real(v) + n);
        a0.p[i + size_t(j) * n] = v;
      }
  }
  for (int i = 0; i < n; ++i) b0.p[i] = random_value<T>(r);
  T* bo = rhs ? b_ours.p : nullptr;
  T* bp = rhs ? b_peer.p : nullptr;

  // The check call of each library is also its warm-up, timed all the same
  // (a second call would only double a long run).
  double best_ours = 1e300, best_peer = 1e300;
  int info_ours = 0, info_peer = 0;
  if (ours) best_ours = timed_call<T>(kind, ours, n, a0.p, b0.p, a_ours.p, bo, piv_ours.data(), &info_ours);
  if (peer) best_peer = timed_call<T>(kind, peer, n, a0.p, b0.p, a_peer.p, bp, piv_peer.data(), &info_peer);

  // A non-zero INFO on these inputs is a failure: it shows as a check far
  // beyond its tolerance.
  o.tol_ref = 4;
  if (ours)
    o.ours_ref = info_ours != 0 ? 1e9
                                : backward_error<T>(kind, n, a0.p, b0.p, a_ours.p, bo,
                                                    piv_ours.data());
  if (peer)
    o.peer_ref = info_peer != 0 ? 1e9
                                : backward_error<T>(kind, n, a0.p, b0.p, a_peer.p, bp,
                                                    piv_peer.data());

  o.reps = alternate(plan, ours, peer, best_ours, best_peer, [&](bool do_ours) {
    T* a = do_ours ? a_ours.p : a_peer.p;
    T* b = rhs ? (do_ours ? b_ours.p : b_peer.p) : nullptr;
    int* piv = do_ours ? piv_ours.data() : piv_peer.data();
    int info = 0;
    return timed_call<T>(kind, do_ours ? ours : peer, n, a0.p, b0.p, a, b, piv, &info);
  });
  const double fl = flops_of(kind, is_complex<T>::value, n);
  if (ours) o.ours_gflops = fl / best_ours * 1e-9;
  if (peer) o.peer_gflops = fl / best_peer * 1e-9;
  return o;
}

double flops_for(op kind, bool cplx, const shape& s) { return flops_of(kind, cplx, int(s.m)); }
double getrf_real(const shape& s) { return flops_for(op::getrf, false, s); }
double getrf_cplx(const shape& s) { return flops_for(op::getrf, true, s); }
double gesv_real(const shape& s) { return flops_for(op::gesv, false, s); }
double gesv_cplx(const shape& s) { return flops_for(op::gesv, true, s); }
double posv_real(const shape& s) { return flops_for(op::posv, false, s); }
double posv_cplx(const shape& s) { return flops_for(op::posv, true, s); }
double syev_n_real(const shape& s) { return flops_for(op::syev_n, false, s); }
double syev_v_real(const shape& s) { return flops_for(op::syev_v, false, s); }

using c32 = std::complex<float>;

// ---- singular value decomposition: values only (JOBU = JOBVT = "N") or all
// vectors ("A", "A"), N x N --------------------------------------------------------------
template <class T>
using gesvd_fn = void (*)(const char*, const char*, const int*, const int*, T*, const int*, T*,
                          T*, const int*, T*, const int*, T*, const int*, int*, size_t, size_t);

template <class T>
struct svd_bufs {
  buffer<T> a, s, u, vt;
  std::vector<T> work;
  explicit svd_bufs(size_t nn, size_t n) : a(nn), s(n), u(nn), vt(nn) {}
};

template <class T>
double svd_call(void* fn, bool vec, int n, const T* a0, svd_bufs<T>& b, int* info) {
  std::memcpy(b.a.p, a0, size_t(n) * size_t(n) * sizeof(T));
  const char* job = vec ? "A" : "N";
  auto f = reinterpret_cast<gesvd_fn<T>>(fn);
  int lwork = -1;
  T w = 0;
  f(job, job, &n, &n, b.a.p, &n, b.s.p, b.u.p, &n, b.vt.p, &n, &w, &lwork, info, 1, 1);
  lwork = int(w);
  if (b.work.size() < size_t(lwork)) b.work.resize(size_t(lwork));
  *info = 0;
  const double t0 = now_seconds();
  f(job, job, &n, &n, b.a.p, &n, b.s.p, b.u.p, &n, b.vt.p, &n, b.work.data(), &lwork, info, 1,
    1);
  return now_seconds() - t0;
}

// Values only: |sum s(i)^2 - |A|_F^2| / (n eps |A|_F^2). With vectors:
// sampled |A - U*S*V^T|(i,j) / (n eps s(1)). Both in units of n*eps.
template <class T>
double svd_error(bool vec, int n, const T* a0, const svd_bufs<T>& b) {
  const long double eps = std::numeric_limits<T>::epsilon();
  const size_t ld = size_t(n);
  if (!vec) {
    long double fro = 0, sum = 0;
    for (size_t i = 0; i < ld * ld; ++i) fro += (long double)a0[i] * a0[i];
    for (size_t i = 0; i < ld; ++i) sum += (long double)b.s.p[i] * b.s.p[i];
    return double(std::fabs(sum - fro) / (n * eps * (fro > 0 ? fro : 1)));
  }
  rng pick{0x2545F4914F6CDD1Dull ^ size_t(n)};
  auto index = [&] { return size_t((pick.next() + 1) * 0.5 * double(n)) % ld; };
  double worst = 0;
  for (int t = 0; t < 64; ++t) {
    const size_t i = index(), j = index();
    long double x = a0[i + j * ld];
    for (size_t k = 0; k < ld; ++k) x -= (long double)b.u.p[i + k * ld] * b.s.p[k] * b.vt.p[k + j * ld];
    worst = std::fmax(worst, double(std::fabs(x) / (n * eps * (b.s.p[0] > 0 ? b.s.p[0] : 1))));
  }
  return worst;
}

template <class T, bool vec>
outcome run_svd(const shape& s, void* ours, void* peer, const timing_plan& plan) {
  outcome o;
  const int n = int(s.m);
  const size_t nn = size_t(n) * size_t(n);
  buffer<T> a0(nn);
  rng r{0x9E3779B97F4A7C15ull ^ (size_t(n) * 1000003u)};
  for (size_t i = 0; i < nn; ++i) a0.p[i] = random_value<T>(r);
  svd_bufs<T> bo(nn, size_t(n)), bp(nn, size_t(n));
  double best_ours = 1e300, best_peer = 1e300;
  int info_ours = 0, info_peer = 0;
  if (ours) best_ours = svd_call<T>(ours, vec, n, a0.p, bo, &info_ours);
  if (peer) best_peer = svd_call<T>(peer, vec, n, a0.p, bp, &info_peer);
  o.tol_ref = 8;
  if (ours) o.ours_ref = info_ours != 0 ? 1e9 : svd_error<T>(vec, n, a0.p, bo);
  if (peer) o.peer_ref = info_peer != 0 ? 1e9 : svd_error<T>(vec, n, a0.p, bp);
  o.reps = alternate(plan, ours, peer, best_ours, best_peer, [&](bool do_ours) {
    int info = 0;
    return svd_call<T>(do_ours ? ours : peer, vec, n, a0.p, do_ours ? bo : bp, &info);
  });
  const double fl = vec ? 22.0 * double(n) * n * n : 8.0 / 3.0 * double(n) * n * n;
  if (ours) o.ours_gflops = fl / best_ours * 1e-9;
  if (peer) o.peer_gflops = fl / best_peer * 1e-9;
  return o;
}

// The customary counts: 8/3 n^3 for the bidiagonal reduction alone, about
// 22 n^3 with both sets of vectors.
double svd_values(const shape& s) { return 8.0 / 3.0 * double(s.m) * s.m * s.m; }
double svd_vectors(const shape& s) { return 22.0 * double(s.m) * s.m * s.m; }

// ---- complex nonsymmetric eigenvalues: values only (JOBVL = JOBVR = "N")
// or both sets of vectors ("V", "V"), N x N --------------------------------------------------
using geev_fn = void (*)(const char*, const char*, const int*, c32*, const int*, c32*, c32*,
                         const int*, c32*, const int*, c32*, const int*, float*, int*, size_t,
                         size_t);

struct geev_bufs {
  buffer<c32> a, w, vl, vr;
  std::vector<c32> work;
  std::vector<float> rwork;
  explicit geev_bufs(size_t nn, size_t n) : a(nn), w(n), vl(nn), vr(nn), rwork(2 * n) {}
};

double geev_call(void* fn, bool vec, int n, const c32* a0, geev_bufs& b, int* info) {
  std::memcpy(b.a.p, a0, size_t(n) * size_t(n) * sizeof(c32));
  const char* job = vec ? "V" : "N";
  auto f = reinterpret_cast<geev_fn>(fn);
  int lwork = -1;
  c32 w = 0;
  f(job, job, &n, b.a.p, &n, b.w.p, b.vl.p, &n, b.vr.p, &n, &w, &lwork, b.rwork.data(), info, 1,
    1);
  lwork = int(w.real());
  if (b.work.size() < size_t(lwork)) b.work.resize(size_t(lwork));
  *info = 0;
  const double t0 = now_seconds();
  f(job, job, &n, b.a.p, &n, b.w.p, b.vl.p, &n, b.vr.p, &n, b.work.data(), &lwork,
    b.rwork.data(), info, 1, 1);
  return now_seconds() - t0;
}

// Values only: |sum of the eigenvalues - trace A| / (n eps max|A|). With
// vectors: |A v - lambda v| over sampled columns, / (n eps max|A|). Both in
// units of n*eps.
double geev_error(bool vec, int n, const c32* a0, const geev_bufs& b) {
  const long double eps = std::numeric_limits<float>::epsilon();
  const size_t ld = size_t(n);
  long double amax = 0;
  for (size_t i = 0; i < ld * ld; ++i) amax = std::fmax(amax, (long double)std::abs(a0[i]));
  if (amax == 0) amax = 1;
  if (!vec) {
    std::complex<long double> tr = 0, sum = 0;
    for (size_t i = 0; i < ld; ++i) {
      tr += std::complex<long double>(a0[i + i * ld].real(), a0[i + i * ld].imag());
      sum += std::complex<long double>(b.w.p[i].real(), b.w.p[i].imag());
    }
    return double(std::abs(sum - tr) / (n * eps * amax * n));
  }
  double worst = 0;
  for (size_t j = 0; j < ld; j += 1 + ld / 8) {
    for (size_t i = 0; i < ld; ++i) {
      std::complex<long double> x = -std::complex<long double>(b.w.p[j].real(), b.w.p[j].imag()) *
                                    std::complex<long double>(b.vr.p[i + j * ld].real(),
                                                              b.vr.p[i + j * ld].imag());
      for (size_t k = 0; k < ld; ++k)
        x += std::complex<long double>(a0[i + k * ld].real(), a0[i + k * ld].imag()) *
             std::complex<long double>(b.vr.p[k + j * ld].real(), b.vr.p[k + j * ld].imag());
      worst = std::fmax(worst, double(std::abs(x) / (n * eps * amax)));
    }
  }
  return worst;
}

template <bool vec>
outcome run_geev(const shape& s, void* ours, void* peer, const timing_plan& plan) {
  outcome o;
  const int n = int(s.m);
  const size_t nn = size_t(n) * size_t(n);
  buffer<c32> a0(nn);
  rng r{0x9E3779B97F4A7C15ull ^ (size_t(n) * 7919u)};
  for (size_t i = 0; i < nn; ++i) a0.p[i] = random_value<c32>(r);
  geev_bufs bo(nn, size_t(n)), bp(nn, size_t(n));
  double best_ours = 1e300, best_peer = 1e300;
  int info_ours = 0, info_peer = 0;
  if (ours) best_ours = geev_call(ours, vec, n, a0.p, bo, &info_ours);
  if (peer) best_peer = geev_call(peer, vec, n, a0.p, bp, &info_peer);
  o.tol_ref = 8;
  if (ours) o.ours_ref = info_ours != 0 ? 1e9 : geev_error(vec, n, a0.p, bo);
  if (peer) o.peer_ref = info_peer != 0 ? 1e9 : geev_error(vec, n, a0.p, bp);
  o.reps = alternate(plan, ours, peer, best_ours, best_peer, [&](bool do_ours) {
    int info = 0;
    return geev_call(do_ours ? ours : peer, vec, n, a0.p, do_ours ? bo : bp, &info);
  });
  const double fl = vec ? 4.0 * 25.0 * double(n) * n * n : 4.0 * 10.0 * double(n) * n * n;
  if (ours) o.ours_gflops = fl / best_ours * 1e-9;
  if (peer) o.peer_gflops = fl / best_peer * 1e-9;
  return o;
}

// Nominal counts (real flops, four per complex multiply-add): about 10 n^3
// complex operations for the eigenvalues alone, 25 n^3 with both sets of
// vectors.
double geev_values(const shape& s) { return 40.0 * double(s.m) * s.m * s.m; }
double geev_vectors(const shape& s) { return 100.0 * double(s.m) * s.m * s.m; }

}  // namespace

const std::vector<std::string> k_lapack_shapes = {"100", "500", "2000"};
const std::vector<std::string> k_lapack_quick_shapes = {"32", "100"};

const std::vector<routine>& lapack_routines() {
  static const std::vector<routine> list = {
      {"dgetrf", "dgetrf_", run_lapack<double, op::getrf>, getrf_real},
      {"sgetrf", "sgetrf_", run_lapack<float, op::getrf>, getrf_real},
      {"cgetrf", "cgetrf_", run_lapack<c32, op::getrf>, getrf_cplx},
      {"sgesv", "sgesv_", run_lapack<float, op::gesv>, gesv_real},
      {"cgesv", "cgesv_", run_lapack<c32, op::gesv>, gesv_cplx},
      {"sposv", "sposv_", run_lapack<float, op::posv>, posv_real},
      {"cposv", "cposv_", run_lapack<c32, op::posv>, posv_cplx},
      {"ssyev_n", "ssyev_", run_lapack<float, op::syev_n>, syev_n_real},
      {"ssyev_v", "ssyev_", run_lapack<float, op::syev_v>, syev_v_real},
      {"dgesvd_n", "dgesvd_", run_svd<double, false>, svd_values},
      {"sgesvd_n", "sgesvd_", run_svd<float, false>, svd_values},
      {"dgesvd_v", "dgesvd_", run_svd<double, true>, svd_vectors},
      {"sgesvd_v", "sgesvd_", run_svd<float, true>, svd_vectors},
      {"cgeev_n", "cgeev_", run_geev<false>, geev_values},
      {"cgeev_v", "cgeev_", run_geev<true>, geev_vectors},
  };
  return list;
}

bool is_lapack_routine(const routine* r) {
  for (const routine& l : lapack_routines())
    if (&l == r) return true;
  return false;
}

const routine* find_any_routine(const std::string& name) {
  if (const routine* r = find_routine(name)) return r;
  for (const routine& r : lapack_routines())
    if (name == r.name) return &r;
  return nullptr;
}

const char* peer_class_of_code(int code) {
  switch (code) {
    case 0: return "Prescott";
    case 2: return "Core2";
    case 3: return "Nehalem";
    case 4: return "Sandybridge";
    case 5:
    case 6:
    case 8: return "Haswell";
    case 7: return "SkylakeX";
    default: return nullptr;
  }
}

}  // namespace qvn_bench
