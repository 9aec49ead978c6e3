// The GEMM family: C = alpha op(A) op(B) + beta C, column-major.
// One template serves the four precisions; each library is called through
// the CBLAS prototype declared here (layout and transposition codes are the
// CBLAS ones, passed as int as the C enums are).
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "bench.h"

namespace qvn_bench {
namespace {

constexpr int k_col_major = 102;
constexpr int k_no_trans = 111;
constexpr int k_conj_trans = 113;

template <class T>
using real_gemm_fn = void (*)(int layout, int transa, int transb, int m, int n, int k, T alpha,
                              const T* a, int lda, const T* b, int ldb, T beta, T* c, int ldc);
using complex_gemm_fn = void (*)(int layout, int transa, int transb, int m, int n, int k,
                                 const void* alpha, const void* a, int lda, const void* b,
                                 int ldb, const void* beta, void* c, int ldc);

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

// The operands as stored: op(A) is m x k, so A is m x k or, transposed,
// k x m; likewise B. Leading dimensions are the stored row counts.
struct layout {
  int ta, tb;
  size_t lda, ldb;
};

layout layout_of(const shape& s, const timing_plan& plan) {
  const size_t m = size_t(s.m), n = size_t(s.n), k = size_t(s.k);
  return {plan.transa, plan.transb, plan.transa == k_no_trans ? m : k,
          plan.transb == k_no_trans ? k : n};
}

template <class T>
void call_gemm(void* fn, const shape& s, const layout& g, T alpha, const T* a, const T* b, T beta,
               T* c) {
  const int m = int(s.m), n = int(s.n), k = int(s.k);
  const int lda = int(g.lda), ldb = int(g.ldb), ldc = m;
  if constexpr (is_complex<T>::value)
    reinterpret_cast<complex_gemm_fn>(fn)(k_col_major, g.ta, g.tb, m, n, k, &alpha, a, lda, b, ldb,
                                          &beta, c, ldc);
  else
    reinterpret_cast<real_gemm_fn<T>>(fn)(k_col_major, g.ta, g.tb, m, n, k, alpha, a, lda, b, ldb,
                                          beta, c, ldc);
}

// op(X)(i, j) of a stored operand.
template <class T>
T op_at(const T* x, size_t ld, int trans, size_t i, size_t j) {
  if (trans == k_no_trans) return x[i + j * ld];
  const T v = x[j + i * ld];
  if constexpr (is_complex<T>::value)
    if (trans == k_conj_trans) return std::conj(v);
  return v;
}

// Deterministic values in [-1, 1): every child and every run sees the same
// matrices for a shape.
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
  using R = typename real_of<T>::type;
  if constexpr (is_complex<T>::value) {
    const R re = R(r.next());
    return T(re, R(r.next()));
  } else {
    return T(r.next());
  }
}

template <class T>
T scalar(double re, double im) {
  if constexpr (is_complex<T>::value)
    return T(typename real_of<T>::type(re), typename real_of<T>::type(im));
  else
    return T(re);
}


template <class T>
double max_abs(const T* x, size_t n) {
  double m = 0;
  for (size_t i = 0; i < n; ++i) m = std::fmax(m, double(std::abs(x[i])));
  return m;
}

template <class T>
outcome run_gemm(const shape& s, void* ours, void* peer, const timing_plan& plan) {
  using R = typename real_of<T>::type;
  using LT = typename std::conditional<is_complex<T>::value, std::complex<long double>,
                                       long double>::type;
  outcome o;
  const size_t m = size_t(s.m), n = size_t(s.n), k = size_t(s.k);
  const layout g = layout_of(s, plan);
  buffer<T> a(m * k), b(k * n), c_ours(m * n), c_peer(m * n);
  rng r{0x9E3779B97F4A7C15ull ^ (m * 1000003u + n * 10007u + k)};
  for (size_t i = 0; i < m * k; ++i) a.p[i] = random_value<T>(r);
  for (size_t i = 0; i < k * n; ++i) b.p[i] = random_value<T>(r);
  for (size_t i = 0; i < m * n; ++i) c_ours.p[i] = random_value<T>(r);
  std::memcpy(c_peer.p, c_ours.p, m * n * sizeof(T));
  // Alpha neither 0 nor 1, so no shortcut for a special scalar is taken;
  // beta general unless the plan asks for the 0 or 1 paths.
  const T alpha = scalar<T>(0.75, 0.5);
  const T beta = plan.beta == beta_zero  ? scalar<T>(0, 0)
                 : plan.beta == beta_one ? scalar<T>(1, 0)
                                         : scalar<T>(-0.5, 0.25);

  // Sample entries, the four corners among them, and keep their starting
  // values for the long-double reference.
  struct sample {
    size_t i, j;
    T c0;
  };
  std::vector<sample> samples;
  const size_t corner_i[4] = {0, m - 1, 0, m - 1}, corner_j[4] = {0, 0, n - 1, n - 1};
  for (int t = 0; t < 4; ++t) samples.push_back({corner_i[t], corner_j[t], T()});
  rng pick{0xD1B54A32D192ED03ull ^ (m + 7 * n + 13 * k)};
  for (int t = 0; t < 28; ++t) {
    const size_t i = size_t((pick.next() + 1) * 0.5 * double(m)) % m;
    const size_t j = size_t((pick.next() + 1) * 0.5 * double(n)) % n;
    samples.push_back({i, j, T()});
  }
  for (sample& x : samples) x.c0 = c_ours.p[x.i + x.j * m];
  const double max_c0 = max_abs(c_ours.p, m * n);

  // The check call of each library is also its warm-up. It is timed all the
  // same: when one call outlasts the budget, the one-time costs are lost in
  // it, and a second call would only double a long run.
  double first_ours = 1e300, first_peer = 1e300;
  double t0 = now_seconds();
  if (ours) call_gemm<T>(ours, s, g, alpha, a.p, b.p, beta, c_ours.p);
  double t1 = now_seconds();
  if (ours) first_ours = t1 - t0;
  if (peer) call_gemm<T>(peer, s, g, alpha, a.p, b.p, beta, c_peer.p);
  if (peer) first_peer = now_seconds() - t1;
  const bool long_calls = (ours ? first_ours : 0) + (peer ? first_peer : 0) >= plan.budget;

  // Entrywise against long double: |computed - exact| <= gamma * (|alpha| |A||B| + |beta||C0|),
  // with gamma about k + 2 unit roundoffs (a few more for complex products).
  const double eps = double(std::numeric_limits<R>::epsilon());
  o.tol_ref = (double(k) + 8.0) * eps * (is_complex<T>::value ? 2.0 : 1.0);
  double worst_ours = 0, worst_peer = 0;
  for (const sample& x : samples) {
    LT acc = 0;
    long double bound = 0;
    for (size_t l = 0; l < k; ++l) {
      const LT av = LT(op_at(a.p, g.lda, g.ta, x.i, l));
      const LT bv = LT(op_at(b.p, g.ldb, g.tb, l, x.j));
      acc += av * bv;
      bound += std::abs(av) * std::abs(bv);
    }
    const LT exact = LT(alpha) * acc + LT(beta) * LT(x.c0);
    const long double denom =
        std::abs(LT(alpha)) * bound + std::abs(LT(beta)) * std::abs(LT(x.c0));
    const long double scale = denom > 0 ? denom : 1.0L;
    if (ours)
      worst_ours = std::fmax(
          worst_ours, double(std::abs(LT(c_ours.p[x.i + x.j * m]) - exact) / scale));
    if (peer)
      worst_peer = std::fmax(
          worst_peer, double(std::abs(LT(c_peer.p[x.i + x.j * m]) - exact) / scale));
  }
  if (ours) o.ours_ref = worst_ours;
  if (peer) o.peer_ref = worst_peer;

  // Everywhere, ours against the peer: both lie within gamma of the exact
  // value, and every entry's bound is at most |alpha| k max|A| max|B| + |beta| max|C0|.
  if (ours && peer) {
    const double whole =
        double(std::abs(alpha)) * double(k) * max_abs(a.p, m * k) * max_abs(b.p, k * n) +
        double(std::abs(beta)) * max_c0;
    double worst = 0;
    for (size_t i = 0; i < m * n; ++i)
      worst = std::fmax(worst, double(std::abs(c_ours.p[i] - c_peer.p[i])));
    o.agree = whole > 0 ? worst / whole : worst;
    o.tol_agree = 2 * o.tol_ref;
  }

  // Best of N, the two libraries alternating call by call (and which goes
  // first alternating too), until the budget is spent.
  double best_ours = 1e300, best_peer = 1e300;
  const double start = now_seconds();
  int reps = 0;
  if (long_calls) {
    best_ours = first_ours;
    best_peer = first_peer;
    reps = 1;
  }
  while (!long_calls) {
    for (int side = 0; side < 2; ++side) {
      const bool do_ours = ((reps + side) % 2) == 0;
      void* fn = do_ours ? ours : peer;
      if (!fn) continue;
      T* c = do_ours ? c_ours.p : c_peer.p;
      const double t0 = now_seconds();
      call_gemm<T>(fn, s, g, alpha, a.p, b.p, beta, c);
      const double dt = now_seconds() - t0;
      double& best = do_ours ? best_ours : best_peer;
      if (dt < best) best = dt;
    }
    ++reps;
    if (reps >= plan.max_reps || now_seconds() - start >= plan.budget) break;
  }
  o.reps = reps;
  const double fl = (is_complex<T>::value ? 8.0 : 2.0) * double(m) * double(n) * double(k);
  if (ours) o.ours_gflops = fl / best_ours * 1e-9;
  if (peer) o.peer_gflops = fl / best_peer * 1e-9;
  return o;
}

double real_flops(const shape& s) { return 2.0 * double(s.m) * double(s.n) * double(s.k); }
double complex_flops(const shape& s) { return 4.0 * real_flops(s); }

}  // namespace

const std::vector<routine>& routines() {
  static const std::vector<routine> list = {
      {"dgemm", "cblas_dgemm", run_gemm<double>, real_flops},
      {"sgemm", "cblas_sgemm", run_gemm<float>, real_flops},
      {"zgemm", "cblas_zgemm", run_gemm<std::complex<double>>, complex_flops},
      {"cgemm", "cblas_cgemm", run_gemm<std::complex<float>>, complex_flops},
  };
  return list;
}

const routine* find_routine(const std::string& name) {
  for (const routine& r : routines())
    if (name == r.name) return &r;
  return nullptr;
}

std::string format_outcome(const outcome& o) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "result %.17g %.17g %d %.17g %.17g %.17g %.17g %.17g",
                o.ours_gflops, o.peer_gflops, o.reps, o.ours_ref, o.peer_ref, o.agree, o.tol_ref,
                o.tol_agree);
  return buf;
}

bool parse_outcome(const std::string& line, outcome* o) {
  const size_t at = line.find("result ");
  if (at == std::string::npos) return false;
  return std::sscanf(line.c_str() + at, "result %lg %lg %d %lg %lg %lg %lg %lg", &o->ours_gflops,
                     &o->peer_gflops, &o->reps, &o->ours_ref, &o->peer_ref, &o->agree,
                     &o->tol_ref, &o->tol_agree) == 8;
}

}  // namespace qvn_bench
