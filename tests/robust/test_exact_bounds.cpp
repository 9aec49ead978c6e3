// Every export called with operands of exactly the size its arguments imply,
// each in pages of its own flush against an inaccessible page (once ending at
// the page after it, once starting right after the page before it), every
// leading dimension at its minimum and every increment sign for the level-1
// entries. Operands the export only reads are made read-only, so a write to
// an input faults too. One table row per export and shape; every result is
// checked against a plain reference (bitwise where the arithmetic is one
// rounding, else a residual bound) so a call that does nothing cannot pass.
//
// The whole table runs in a child process per CPU type this processor can
// run and in the reproducible mode, so dispatch picks each target's code.
// A fault kills the child; a wrong result prints a line; both fail the case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "qvn_custom_lumora.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_exact_bounds {

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;
using cld = std::complex<long double>;

// ---- reporting (in the child: one line per fault, the parent wants none) ----
int g_reported = 0;
std::map<std::string, int> g_reported_by_export;
bool g_at_end = true;  // operands flush against the page after them, or before them

// At most three lines per export, so one fault cannot hide another's.
void report(const std::string& row, const std::string& what) {
  ++g_reported;
  if (++g_reported_by_export[row.substr(0, row.find('('))] > 3) return;
  std::printf("%s [%s]: %s\n", row.c_str(), g_at_end ? "at end" : "at start", what.c_str());
}

// ---- element helpers -------------------------------------------------------
template <class T> struct real_of { using type = T; };
template <class R> struct real_of<std::complex<R>> { using type = R; };
template <class T> using real_t = typename real_of<T>::type;
template <class T> constexpr bool is_cplx = !std::is_same<T, real_t<T>>::value;
template <class T> long double eps_of() { return std::numeric_limits<real_t<T>>::epsilon(); }

template <class T> cld wide(T v) { return cld(static_cast<long double>(std::real(v)), static_cast<long double>(std::imag(v))); }
long double mag(cld v) { return std::sqrt(v.real() * v.real() + v.imag() * v.imag()); }
template <class T> T narrow(cld v) {
  if constexpr (is_cplx<T>)
    return T(static_cast<real_t<T>>(v.real()), static_cast<real_t<T>>(v.imag()));
  else
    return static_cast<T>(v.real());
}

template <class T> T draw(std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  if constexpr (is_cplx<T>) {
    const double re = u(g);
    return T(static_cast<real_t<T>>(re), static_cast<real_t<T>>(u(g)));
  } else {
    return static_cast<T>(u(g));
  }
}

template <class T> bool same_bits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// ---- guarded operands ------------------------------------------------------
// `count` elements against a guard, placed as g_at_end says.
template <class T>
struct operand {
  qvn_test::guard_pages g;
  T* p;
  size_t n;
  explicit operand(size_t count) : g(count * sizeof(T)), p(g_at_end ? g.ending<T>(count) : g.starting<T>()), n(count) {}
  T& operator[](size_t i) { return p[i]; }
  const T& operator[](size_t i) const { return p[i]; }
  void fill(uint32_t seed) {
    std::mt19937 gen(seed);
    for (size_t i = 0; i < n; ++i) p[i] = draw<T>(gen);
  }
  void set(const std::vector<T>& v) { std::copy(v.begin(), v.end(), p); }
  std::vector<T> get() const { return std::vector<T>(p, p + n); }
  // The export may read it, never write it.
  void read_only() {
#ifdef _WIN32
    DWORD old;
    VirtualProtect(g.lo(), g.span, PAGE_READONLY, &old);
#else
    mprotect(g.lo(), g.span, PROT_READ);
#endif
  }
};

template <class T>
std::vector<T> random_vec(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<T> v(n);
  for (T& e : v) e = draw<T>(gen);
  return v;
}

std::string fmt(const char* f, long double a, long double b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, static_cast<double>(a), static_cast<double>(b));
  return buf;
}

// Products are checked through a probe: (computed) v against (reference) v
// for a vector v of positive weights, entry by entry with the |.| sums as
// the scale. That costs a matrix-vector product instead of a matrix product
// and still shows a wrong, missing or misplaced entry (distinct weights).
std::vector<long double> probe(int n) {
  std::mt19937 gen(77);
  std::uniform_real_distribution<double> u(0.5, 1.0);
  std::vector<long double> v(static_cast<size_t>(std::max(n, 0)));
  for (long double& e : v) e = u(gen);
  return v;
}

// ---- level 1 -----------------------------------------------------------------
// Element i of a vector of n with increment inc, from the lowest address
// passed (a negative increment walks it from the top).
size_t at(int i, int n, int inc) {
  return static_cast<size_t>(inc > 0 ? i * inc : (n - 1 - i) * -inc);
}
size_t footprint(int n, int inc) {
  return n <= 0 ? 0 : 1 + static_cast<size_t>(n - 1) * static_cast<size_t>(std::abs(inc));
}
// Whether storage index k is one of the vector's elements.
bool on_stride(size_t k, int inc) { return inc == 0 ? k == 0 : k % static_cast<size_t>(std::abs(inc)) == 0; }

template <class T>
void copy_row(const std::string& row, void (*fn)(int, const T*, int, T*, int), int n, int incx, int incy) {
  operand<T> x(footprint(n, incx)), y(footprint(n, incy));
  x.fill(1);
  y.fill(2);
  const std::vector<T> y0 = y.get();
  x.read_only();
  fn(n, x.p, incx, y.p, incy);
  for (size_t k = 0; k < y.n; ++k)
    if (!on_stride(k, incy) && !same_bits(y[k], y0[k])) return report(row, "wrote between elements");
  // With a zero increment for Y every element lands on one: the last stays.
  for (int i = incy == 0 ? std::max(n - 1, 0) : 0; i < n; ++i)
    if (!same_bits(y[at(i, n, incy)], x[at(i, n, incx)])) return report(row, "element " + std::to_string(i) + " differs");
}

template <class T>
void scal_row(const std::string& row, const T& alpha, int n, int incx,
              const std::function<void(int, const T*, T*, int)>& fn) {
  operand<T> x(footprint(n, incx));
  operand<T> a(1);
  a[0] = alpha;
  a.read_only();
  x.fill(3);
  const std::vector<T> x0 = x.get();
  fn(n, a.p, x.p, incx);
  for (size_t k = 0; k < x.n; ++k) {
    if (!on_stride(k, incx)) {
      if (!same_bits(x[k], x0[k])) return report(row, "wrote between elements");
      continue;
    }
    // A zero increment scales the one element n times over.
    cld want = wide(x0[k]);
    for (int i = 0; i < (incx == 0 ? n : 1); ++i) want *= wide(alpha);
    const long double err = mag(wide(x[k]) - want);
    // One rounding for a real product; a complex one has two.
    if (!(err <= 2 * (incx == 0 ? n : 1) * eps_of<T>() * mag(want)))
      return report(row, fmt("element off by %.3g (|value| %.3g)", err, mag(want)));
  }
}

template <class T>
void dot_row(const std::string& row, bool conj, int n, int incx, int incy,
             const std::function<T(int, const T*, int, const T*, int)>& fn) {
  operand<T> x(footprint(n, incx)), y(footprint(n, incy));
  x.fill(4);
  y.fill(5);
  x.read_only();
  y.read_only();
  const T r = fn(n, x.p, incx, y.p, incy);
  cld want = 0;
  long double scale = 0;
  for (int i = 0; i < n; ++i) {
    cld xi = wide(x[at(i, n, incx)]);
    if (conj) xi = std::conj(xi);
    const cld yi = wide(y[at(i, n, incy)]);
    want += xi * yi;
    scale += mag(xi) * mag(yi);
  }
  const long double err = mag(wide(r) - want);
  if (!(err <= 2 * (n + 2) * eps_of<T>() * scale)) report(row, fmt("result off by %.3g (scale %.3g)", err, scale));
}

void level1_table() {
  const int counts[] = {0, 1, 5, 16, 37};
  const int incs[] = {1, -1, 2, -3, 0};
  // Every sign (and zero) on each side, unit and not, without every pairing.
  const struct { int x, y; } pairs[] = {{1, 1},  {1, -1}, {-1, 1}, {-1, -1}, {2, -3}, {-3, 2},
                                        {2, 2},  {-3, -3}, {0, 1},  {1, 0},   {0, -2}, {0, 0}};
  for (int n : counts)
    for (int ix : incs) {
      const std::string one = "(n " + std::to_string(n) + ", inc " + std::to_string(ix) + ")";
      for (float al : {2.5f, 0.0f, 1.0f}) {
        scal_row<float>("cblas_sscal" + one, al, n, ix,
                        [](int nn, const float* a, float* x, int inc) { cblas_sscal(nn, *a, x, inc); });
        scal_row<double>("cblas_dscal" + one, al, n, ix,
                         [](int nn, const double* a, double* x, int inc) { cblas_dscal(nn, *a, x, inc); });
      }
      for (cf al : {cf(0.5f, -1.25f), cf(0, 0), cf(1, 0)})
        scal_row<cf>("cblas_cscal" + one, al, n, ix,
                     [](int nn, const cf* a, cf* x, int inc) { cblas_cscal(nn, a, x, inc); });
    }
  for (int n : counts)
    for (const auto& pr : pairs) {
      const int ix = pr.x, iy = pr.y;
      {
        const std::string two = "(n " + std::to_string(n) + ", incx " + std::to_string(ix) + ", incy " + std::to_string(iy) + ")";
        copy_row<float>("cblas_scopy" + two, cblas_scopy, n, ix, iy);
        copy_row<cf>("cblas_ccopy" + two,
                     [](int nn, const cf* x, int incx, cf* y, int incy) { cblas_ccopy(nn, x, incx, y, incy); }, n, ix, iy);
        dot_row<float>("cblas_sdot" + two, false, n, ix, iy,
                       [](int nn, const float* x, int incx, const float* y, int incy) { return cblas_sdot(nn, x, incx, y, incy); });
        for (bool conj : {true, false})
          dot_row<cf>(std::string(conj ? "cblas_cdotc_sub" : "cblas_cdotu_sub") + two, conj, n, ix, iy,
                      [conj](int nn, const cf* x, int incx, const cf* y, int incy) {
                        operand<cf> r(1);
                        r[0] = cf(1e30f, 1e30f);
                        if (conj)
                          cblas_cdotc_sub(nn, x, incx, y, incy, r.p);
                        else
                          cblas_cdotu_sub(nn, x, incx, y, incy, r.p);
                        return r[0];
                      });
      }
    }
}

void vsmul_table() {
  for (int n : {0, 1, 7, 15, 16, 17, 63, 64, 65, 1000}) {
    operand<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    a.fill(6);
    b.fill(7);
    a.read_only();
    b.read_only();
    vsMul(n, a.p, b.p, r.p);
    for (int i = 0; i < n; ++i) {
      const float want = a[static_cast<size_t>(i)] * b[static_cast<size_t>(i)];
      if (!same_bits(r[static_cast<size_t>(i)], want)) {
        report("vsMul(n " + std::to_string(n) + ")", "element " + std::to_string(i) + " is not the product");
        break;
      }
    }
  }
}

// ---- level 3 -------------------------------------------------------------------
template <class T>
using gemm_fn = void (*)(CBLAS_LAYOUT, CBLAS_TRANSPOSE, CBLAS_TRANSPOSE, int, int, int, const T*, const T*, int,
                         const T*, int, const T*, T*, int);

template <class T>
void gemm_row(const char* name, gemm_fn<T> fn, CBLAS_LAYOUT lay, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n,
              int k, bool beta_zero) {
  const bool col = lay == CblasColMajor;
  // Stored shape of A (rows x cols) and B; the minimum leading dimension is
  // the stored row count (column major) or column count (row major).
  const int ar = ta == CblasNoTrans ? m : k, ac = ta == CblasNoTrans ? k : m;
  const int br = tb == CblasNoTrans ? k : n, bc = tb == CblasNoTrans ? n : k;
  const int lda = std::max(1, col ? ar : ac), ldb = std::max(1, col ? br : bc), ldc = std::max(1, col ? m : n);
  auto idx = [col](int i, int j, int ld) { return static_cast<size_t>(col ? i + j * ld : i * ld + j); };
  operand<T> a(static_cast<size_t>(ar) * ac), b(static_cast<size_t>(br) * bc), c(static_cast<size_t>(m) * n);
  operand<T> al(1), be(1);
  a.fill(8);
  b.fill(9);
  c.fill(10);
  if (beta_zero)  // C must not be read when beta is zero
    for (size_t i = 0; i < c.n; ++i) c[i] = narrow<T>(cld(std::numeric_limits<long double>::quiet_NaN(), 0));
  al[0] = narrow<T>(cld(0.75L, is_cplx<T> ? -0.5L : 0));
  be[0] = beta_zero ? T(0) : narrow<T>(cld(-0.5L, is_cplx<T> ? 0.25L : 0));
  const std::vector<T> c0 = c.get();
  a.read_only();
  b.read_only();
  al.read_only();
  be.read_only();
  fn(lay, ta, tb, m, n, k, al.p, a.p, lda, b.p, ldb, be.p, c.p, ldc);
  auto opa = [&](int i, int l) {
    const cld v = wide(ta == CblasNoTrans ? a[idx(i, l, lda)] : a[idx(l, i, lda)]);
    return ta == CblasConjTrans ? std::conj(v) : v;
  };
  auto opb = [&](int l, int j) {
    const cld v = wide(tb == CblasNoTrans ? b[idx(l, j, ldb)] : b[idx(j, l, ldb)]);
    return tb == CblasConjTrans ? std::conj(v) : v;
  };
  const cld alpha = wide(al[0]), beta = wide(be[0]);
  const std::vector<long double> v = probe(n);
  std::vector<cld> bv(static_cast<size_t>(k));
  std::vector<long double> bs(static_cast<size_t>(k));
  for (int l = 0; l < k; ++l)
    for (int j = 0; j < n; ++j) {
      bv[static_cast<size_t>(l)] += opb(l, j) * v[static_cast<size_t>(j)];
      bs[static_cast<size_t>(l)] += mag(opb(l, j)) * v[static_cast<size_t>(j)];
    }
  for (int i = 0; i < m; ++i) {
    cld got = 0, ab = 0, cv = 0;
    long double abs_ab = 0, abs_cv = 0;
    for (int l = 0; l < k; ++l) {
      ab += opa(i, l) * bv[static_cast<size_t>(l)];
      abs_ab += mag(opa(i, l)) * bs[static_cast<size_t>(l)];
    }
    for (int j = 0; j < n; ++j) {
      got += wide(c[idx(i, j, ldc)]) * v[static_cast<size_t>(j)];
      cv += wide(c0[idx(i, j, ldc)]) * v[static_cast<size_t>(j)];
      abs_cv += mag(wide(c0[idx(i, j, ldc)])) * v[static_cast<size_t>(j)];
    }
    cld want = alpha * ab;
    long double scale = mag(alpha) * abs_ab;
    if (!beta_zero) {
      want += beta * cv;
      scale += mag(beta) * abs_cv;
    }
    const long double err = mag(got - want);
    if (!(err <= 4 * (k + 2) * eps_of<T>() * scale)) {
      const char* tn[] = {"N", "T", "C"};
      report(std::string(name) + "(" + (col ? "col" : "row") + ", " + tn[ta - CblasNoTrans] + tn[tb - CblasNoTrans] +
                 ", m " + std::to_string(m) + ", n " + std::to_string(n) + ", k " + std::to_string(k) +
                 (beta_zero ? ", beta 0)" : ")"),
             fmt("row %.0f of C off by %.3g", i, err / (scale * eps_of<T>())) + " eps");
      return;
    }
  }
}

template <class T>
void gemm_table(const char* name, gemm_fn<T> fn, CBLAS_LAYOUT big_layout) {
  struct shape { int m, n, k; };
  const shape shapes[] = {{1, 1, 1}, {7, 5, 3}, {17, 13, 9}, {33, 31, 40}};
  // Conjugation means nothing for real data: its code is the transpose's.
  const CBLAS_TRANSPOSE ts[] = {CblasNoTrans, CblasTrans, CblasConjTrans};
  const int nt = is_cplx<T> ? 3 : 2;
  for (CBLAS_LAYOUT lay : {CblasColMajor, CblasRowMajor}) {
    for (int x = 0; x < nt; ++x)
      for (int y = 0; y < nt; ++y)
        for (const shape& s : shapes) gemm_row<T>(name, fn, lay, ts[x], ts[y], s.m, s.n, s.k, false);
    for (const shape& s : {shape{0, 3, 2}, shape{3, 0, 2}, shape{4, 3, 0}})
      gemm_row<T>(name, fn, lay, CblasNoTrans, CblasTrans, s.m, s.n, s.k, false);
  }
  // Beyond the small-matrix paths, into the blocked one, and beta zero with
  // a C full of NaN.
  for (CBLAS_LAYOUT lay : {CblasColMajor, CblasRowMajor})
    gemm_row<T>(name, fn, lay, CblasTrans, CblasConjTrans, 9, 23, 7, true);
  if (g_at_end) gemm_row<T>(name, fn, big_layout, CblasNoTrans, CblasNoTrans, 129, 67, 260, false);
}

void level3_table() {
  gemm_table<float>("cblas_sgemm", [](CBLAS_LAYOUT l, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k,
                                      const float* al, const float* a, int lda, const float* b, int ldb,
                                      const float* be, float* c, int ldc) {
    cblas_sgemm(l, ta, tb, m, n, k, *al, a, lda, b, ldb, *be, c, ldc);
  }, CblasColMajor);
  gemm_table<double>("cblas_dgemm", [](CBLAS_LAYOUT l, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k,
                                       const double* al, const double* a, int lda, const double* b, int ldb,
                                       const double* be, double* c, int ldc) {
    cblas_dgemm(l, ta, tb, m, n, k, *al, a, lda, b, ldb, *be, c, ldc);
  }, CblasRowMajor);
  gemm_table<cf>("cblas_cgemm", [](CBLAS_LAYOUT l, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k,
                                   const cf* al, const cf* a, int lda, const cf* b, int ldb, const cf* be, cf* c,
                                   int ldc) { cblas_cgemm(l, ta, tb, m, n, k, al, a, lda, b, ldb, be, c, ldc); },
                 CblasColMajor);
  gemm_table<cd>("cblas_zgemm", [](CBLAS_LAYOUT l, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k,
                                   const cd* al, const cd* a, int lda, const cd* b, int ldb, const cd* be, cd* c,
                                   int ldc) { cblas_zgemm(l, ta, tb, m, n, k, al, a, lda, b, ldb, be, c, ldc); },
                 CblasRowMajor);
}

// ---- LAPACK ------------------------------------------------------------------------
// Column-major n x n, well conditioned but needing row exchanges: a
// dominant entry in each column, off the diagonal.
template <class T>
std::vector<T> shifted_dominant(int n, uint32_t seed) {
  std::vector<T> a = random_vec<T>(static_cast<size_t>(n) * n, seed);
  for (int j = 0; j < n; ++j) a[static_cast<size_t>((j + 1) % n + j * n)] += static_cast<real_t<T>>(2 * n + 1);
  return a;
}

// |A X - B| <= c n eps (|A||X| + |B|), through a probe; A n x n, X and B
// n x nrhs, all column major at their minimum leading dimension. worst is
// the largest ratio to n eps.
template <class T>
bool residual_ok(const std::vector<T>& a, int n, const T* x, const std::vector<T>& b, int nrhs, long double* worst) {
  *worst = 0;
  const std::vector<long double> v = probe(nrhs);
  std::vector<cld> xv(static_cast<size_t>(n));
  std::vector<long double> xs(static_cast<size_t>(n));
  for (int j = 0; j < nrhs; ++j)
    for (int l = 0; l < n; ++l) {
      const cld e = wide(x[l + j * n]);
      xv[static_cast<size_t>(l)] += e * v[static_cast<size_t>(j)];
      xs[static_cast<size_t>(l)] += mag(e) * v[static_cast<size_t>(j)];
    }
  for (int i = 0; i < n; ++i) {
    cld r = 0;
    long double scale = 0;
    for (int j = 0; j < nrhs; ++j) {
      const cld e = wide(b[static_cast<size_t>(i + j * n)]);
      r -= e * v[static_cast<size_t>(j)];
      scale += mag(e) * v[static_cast<size_t>(j)];
    }
    for (int l = 0; l < n; ++l) {
      const cld e = wide(a[static_cast<size_t>(i + l * n)]);
      r += e * xv[static_cast<size_t>(l)];
      scale += mag(e) * xs[static_cast<size_t>(l)];
    }
    *worst = std::max(*worst, mag(r) / (scale * eps_of<T>() * (n + 2)));
  }
  return *worst <= 16;
}

template <class T>
using getrf_fn = void (*)(const int*, const int*, T*, const int*, int*, int*);

template <class T>
void getrf_row(const char* name, getrf_fn<T> fn, int m, int n) {
  const std::string row = std::string(name) + "(m " + std::to_string(m) + ", n " + std::to_string(n) + ")";
  const int lda = std::max(1, m), mn = std::min(m, n);
  operand<T> a(static_cast<size_t>(m) * n);
  operand<int> ipiv(static_cast<size_t>(mn));
  a.fill(11);
  const std::vector<T> a0 = a.get();
  int info = -99;
  fn(&m, &n, a.p, &lda, ipiv.p, &info);
  if (info != 0) return report(row, "INFO " + std::to_string(info));
  // P A, rebuilt from the exchanges, against L U entrywise.
  std::vector<T> pa = a0;
  for (int i = 0; i < mn; ++i) {
    const int p = ipiv[static_cast<size_t>(i)] - 1;
    if (p < i || p >= m) return report(row, "pivot " + std::to_string(i) + " out of range");
    for (int j = 0; j < n; ++j) std::swap(pa[static_cast<size_t>(i + j * m)], pa[static_cast<size_t>(p + j * m)]);
  }
  // P A v against L (U v).
  const std::vector<long double> v = probe(n);
  std::vector<cld> uv(static_cast<size_t>(mn));
  std::vector<long double> us(static_cast<size_t>(mn));
  for (int l = 0; l < mn; ++l)
    for (int j = l; j < n; ++j) {
      const cld e = wide(a[static_cast<size_t>(l + j * m)]);
      uv[static_cast<size_t>(l)] += e * v[static_cast<size_t>(j)];
      us[static_cast<size_t>(l)] += mag(e) * v[static_cast<size_t>(j)];
    }
  for (int i = 0; i < m; ++i) {
    cld r = 0;
    long double scale = 0;
    for (int l = 0; l <= std::min(i, mn - 1); ++l) {
      const cld li = l == i ? cld(1) : wide(a[static_cast<size_t>(i + l * m)]);
      r += li * uv[static_cast<size_t>(l)];
      scale += mag(li) * us[static_cast<size_t>(l)];
    }
    for (int j = 0; j < n; ++j) r -= wide(pa[static_cast<size_t>(i + j * m)]) * v[static_cast<size_t>(j)];
    if (!(mag(r) <= 4 * (mn + 2) * eps_of<T>() * scale))
      return report(row, fmt("row %.0f of PA - LU is %.3g eps", i, mag(r) / (scale * eps_of<T>())));
  }
}

template <class T>
using getri_fn = void (*)(const int*, T*, const int*, const int*, T*, const int*, int*);

template <class T>
void getri_row(const char* name, getrf_fn<T> getrf, getri_fn<T> fn, int n, bool optimal) {
  const std::string row = std::string(name) + "(n " + std::to_string(n) + (optimal ? ", optimal LWORK)" : ", minimum LWORK)");
  const std::vector<T> a0 = shifted_dominant<T>(n, 12);
  std::vector<T> lu = a0;
  std::vector<int> piv(static_cast<size_t>(std::max(n, 1)));
  const int lda = std::max(1, n);
  int info = -99;
  getrf(&n, &n, lu.data(), &lda, piv.data(), &info);
  if (info != 0) return report(row, "the factorization gave INFO " + std::to_string(info));
  int lwork = std::max(1, n);
  if (optimal) {
    operand<T> q(1);
    const int query = -1;
    // A query touches neither A nor the pivots.
    T* none = static_cast<T*>(const_cast<void*>(qvn_test::no_access_page()));
    fn(&n, none, &lda, static_cast<const int*>(qvn_test::no_access_page()), q.p, &query, &info);
    if (info != 0 || !(std::real(q[0]) >= lwork)) return report(row, "the workspace query gave INFO " + std::to_string(info) + fmt(", size %g", std::real(q[0])));
    lwork = static_cast<int>(std::real(q[0]));
  }
  operand<T> a(static_cast<size_t>(n) * n), work(static_cast<size_t>(lwork));
  operand<int> ipiv(static_cast<size_t>(n));
  a.set(lu);
  std::copy(piv.begin(), piv.begin() + n, ipiv.p);
  ipiv.read_only();
  fn(&n, a.p, &lda, ipiv.p, work.p, &lwork, &info);
  if (info != 0) return report(row, "INFO " + std::to_string(info));
  std::vector<T> eye(static_cast<size_t>(n) * n, T(0));
  for (int i = 0; i < n; ++i) eye[static_cast<size_t>(i + i * n)] = T(1);
  long double worst;
  if (!residual_ok(a0, n, a.p, eye, n, &worst)) report(row, fmt("|A inv(A) - I| is %.3g n eps", worst));
}

template <class T>
using gesv_fn = void (*)(const int*, const int*, T*, const int*, int*, T*, const int*, int*);

template <class T>
void gesv_row(const char* name, gesv_fn<T> fn, int n, int nrhs) {
  const std::string row = std::string(name) + "(n " + std::to_string(n) + ", nrhs " + std::to_string(nrhs) + ")";
  const int lda = std::max(1, n), ldb = std::max(1, n);
  const std::vector<T> a0 = shifted_dominant<T>(n, 13), b0 = random_vec<T>(static_cast<size_t>(n) * nrhs, 14);
  operand<T> a(a0.size()), b(b0.size());
  operand<int> ipiv(static_cast<size_t>(n));
  a.set(a0);
  b.set(b0);
  int info = -99;
  fn(&n, &nrhs, a.p, &lda, ipiv.p, b.p, &ldb, &info);
  if (info != 0) return report(row, "INFO " + std::to_string(info));
  long double worst;
  if (!residual_ok(a0, n, b.p, b0, nrhs, &worst)) report(row, fmt("|AX - B| is %.3g n eps", worst));
}

template <class T>
using posv_fn = void (*)(const char*, const int*, const int*, T*, const int*, T*, const int*, int*);

template <class T>
void posv_row(const char* name, posv_fn<T> fn, const char* uplo, int n, int nrhs) {
  const std::string row = std::string(name) + "(" + uplo + ", n " + std::to_string(n) + ", nrhs " + std::to_string(nrhs) + ")";
  const int lda = std::max(1, n), ldb = std::max(1, n);
  // Hermitian, diagonally dominant: positive definite.
  std::vector<T> a0 = random_vec<T>(static_cast<size_t>(n) * n, 15);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      const size_t ij = static_cast<size_t>(i + j * n), ji = static_cast<size_t>(j + i * n);
      if (i == j)
        a0[ij] = narrow<T>(cld(std::real(wide(a0[ij])) + 2 * n + 1, 0));
      else
        a0[ji] = narrow<T>(std::conj(wide(a0[ij])));
    }
  const std::vector<T> b0 = random_vec<T>(static_cast<size_t>(n) * nrhs, 16);
  operand<T> a(a0.size()), b(b0.size());
  operand<char> up(1);
  up[0] = *uplo;
  up.read_only();
  a.set(a0);
  b.set(b0);
  int info = -99;
  fn(up.p, &n, &nrhs, a.p, &lda, b.p, &ldb, &info);
  if (info != 0) return report(row, "INFO " + std::to_string(info));
  const bool upper = *uplo == 'U' || *uplo == 'u';
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if ((upper ? i > j : i < j) && !same_bits(a[static_cast<size_t>(i + j * n)], a0[static_cast<size_t>(i + j * n)]))
        return report(row, "the unused triangle changed");
  long double worst;
  if (!residual_ok(a0, n, b.p, b0, nrhs, &worst)) report(row, fmt("|AX - B| is %.3g n eps", worst));
}

// The complex exports take void*; the rows see them typed.
void cgetrf_t(const int* m, const int* n, cf* a, const int* lda, int* ipiv, int* info) { cgetrf_(m, n, a, lda, ipiv, info); }
void cgetri_t(const int* n, cf* a, const int* lda, const int* ipiv, cf* work, const int* lwork, int* info) {
  cgetri_(n, a, lda, ipiv, work, lwork, info);
}
void cgesv_t(const int* n, const int* nrhs, cf* a, const int* lda, int* ipiv, cf* b, const int* ldb, int* info) {
  cgesv_(n, nrhs, a, lda, ipiv, b, ldb, info);
}
void cposv_t(const char* uplo, const int* n, const int* nrhs, cf* a, const int* lda, cf* b, const int* ldb, int* info) {
  cposv_(uplo, n, nrhs, a, lda, b, ldb, info);
}

// The SVD: every operand of exactly its documented size (U and VT a single
// read-only element when not referenced), WORK of exactly the minimum or the
// optimal workspace. Checked: sum of S^2 = |A|_F^2, and A = U*S*V^T where
// both factors come back (from U/VT or from A for "O").
template <class T>
using gesvd_t = void (*)(const char*, const char*, const int*, const int*, T*, const int*, T*,
                         T*, const int*, T*, const int*, T*, const int*, int*);

template <class T>
void gesvd_row(const char* name, gesvd_t<T> fn, char ju, char jv, int m, int n, bool optimal) {
  if (!fn) return;
  const std::string row = std::string(name) + "(" + ju + jv + ", m " + std::to_string(m) +
                          ", n " + std::to_string(n) + (optimal ? ", optimal)" : ", minimum)");
  const int mn = std::min(m, n), mx = std::max(m, n);
  const int lda = std::max(1, m);
  const int ucols = ju == 'A' ? m : ju == 'S' ? mn : 0;
  const int vrows = jv == 'A' ? n : jv == 'S' ? mn : 0;
  // LDU covers the M rows of U whenever U is wanted, also with no columns.
  const int ldu = ju == 'A' || ju == 'S' ? std::max(1, m) : 1, ldvt = vrows > 0 ? std::max(1, vrows) : 1;
  operand<T> a(static_cast<size_t>(m) * n), s(static_cast<size_t>(mn));
  operand<T> u(ucols > 0 ? static_cast<size_t>(m) * ucols : 1);
  operand<T> vt(vrows > 0 ? static_cast<size_t>(vrows) * n : 1);
  if (ucols == 0) u.read_only();
  if (vrows == 0) vt.read_only();
  a.fill(23);
  const std::vector<T> a0 = a.get();
  const char jus[2] = {ju, 0}, jvs[2] = {jv, 0};
  int info = -99, lwork = -1;
  T w = 0;
  fn(jus, jvs, &m, &n, a.p, &lda, s.p, u.p, &ldu, vt.p, &ldvt, &w, &lwork, &info);
  const bool small = n + 12 * m < 160 || m + 12 * n < 160;
  const int cross = static_cast<int>(static_cast<float>(mn) * 1.6f);
  const bool none = m >= n ? ju == 'N' : jv == 'N';
  int minimum = std::max(3 * mn + mx, 5 * mn);
  if (!small && mx >= cross && none) minimum = 5 * mn;
  if (mn == 0) minimum = 1;
  lwork = optimal ? static_cast<int>(w) : minimum;
  operand<T> work(static_cast<size_t>(lwork));
  fn(jus, jvs, &m, &n, a.p, &lda, s.p, u.p, &ldu, vt.p, &ldvt, work.p, &lwork, &info);
  if (info != 0) return report(row, "INFO " + std::to_string(info));
  if (mn == 0) return;
  long double fro = 0, sum = 0;
  for (const T& x : a0) fro += static_cast<long double>(x) * x;
  for (int i = 0; i < mn; ++i) sum += static_cast<long double>(s[i]) * s[i];
  if (!(std::fabs(sum - fro) <= 8 * (mx + 2) * eps_of<T>() * fro))
    return report(row, fmt("sum of S^2 off by %.3g of |A|^2", std::fabs(sum - fro) / fro));
  const T* up = ju == 'O' ? a.p : u.p;
  const T* vp = jv == 'O' ? a.p : vt.p;
  const int ldq = ju == 'O' ? lda : ldu, ldv = jv == 'O' ? lda : ldvt;
  if ((ucols == 0 && ju != 'O') || (vrows == 0 && jv != 'O')) return;
  const long double tol = 8 * (mx + 2) * eps_of<T>() * s[0];
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) {
      long double x = a0[static_cast<size_t>(i + j * m)];
      for (int k = 0; k < mn; ++k)
        x -= static_cast<long double>(up[i + k * ldq]) * s[k] * vp[k + j * ldv];
      if (!(std::fabs(x) <= tol)) return report(row, fmt("A - U S V^T off by %.3g at row %.0f", std::fabs(x), i));
    }
}

void lapack_table() {
  struct mn { int m, n; };
  for (const mn& s : {mn{0, 0}, mn{0, 3}, mn{3, 0}, mn{1, 1}, mn{5, 3}, mn{3, 5}, mn{17, 17}, mn{40, 33}, mn{33, 70}, mn{100, 100}}) {
    getrf_row<float>("sgetrf_", sgetrf_, s.m, s.n);
    getrf_row<double>("dgetrf_", dgetrf_, s.m, s.n);
    getrf_row<cf>("cgetrf_", cgetrf_t, s.m, s.n);
  }
  for (int n : {0, 1, 5, 17, 40, 70})
    for (bool optimal : {false, true}) {
      getri_row<float>("sgetri_", sgetrf_, sgetri_, n, optimal);
      getri_row<double>("dgetri_", dgetrf_, dgetri_, n, optimal);
      getri_row<cf>("cgetri_", cgetrf_t, cgetri_t, n,
                    optimal);
    }
  for (const mn& s : {mn{0, 0}, mn{0, 2}, mn{3, 0}, mn{1, 1}, mn{5, 2}, mn{17, 3}, mn{40, 7}, mn{70, 1}}) {
    gesv_row<float>("sgesv_", sgesv_, s.m, s.n);
    gesv_row<cf>("cgesv_", cgesv_t, s.m, s.n);
    for (const char* uplo : {"U", "L", "u", "l"}) {
      posv_row<float>("sposv_", sposv_, uplo, s.m, s.n);
      posv_row<cf>("cposv_", cposv_t, uplo, s.m, s.n);
    }
  }
  for (const mn& s : {mn{0, 3}, mn{3, 0}, mn{1, 1}, mn{6, 4}, mn{4, 6}, mn{40, 7}, mn{7, 40}, mn{17, 17}})
    for (bool optimal : {false, true})
      for (const char* jobs : {"NN", "AA", "SS", "OS", "SO", "AN", "NA"}) {
        gesvd_row<float>("sgesvd_", sgesvd_, jobs[0], jobs[1], s.m, s.n, optimal);
        gesvd_row<double>("dgesvd_", dgesvd_, jobs[0], jobs[1], s.m, s.n, optimal);
      }
}

// The SVD and eigenvalue drivers with every vector wanted at orders 0, 1
// and 6 against their minimum workspace: they must accept the arguments and
// stay inside the operands.
void all_vectors_table() {
  for (int m : {0, 1, 6}) {
    const int n = 4, mn = std::min(m, n), lda = std::max(1, m), ldu = std::max(1, m), ldvt = n;
    const int lwork = std::max(1, std::max(3 * mn + std::max(m, n), 5 * mn));
    int info = -99;
    {
      operand<float> a(static_cast<size_t>(m) * n), s(static_cast<size_t>(mn)), u(static_cast<size_t>(m) * m),
          vt(static_cast<size_t>(n) * n), work(static_cast<size_t>(lwork));
      a.fill(17);
      sgesvd_("A", "A", &m, &n, a.p, &lda, s.p, u.p, &ldu, vt.p, &ldvt, work.p, &lwork, &info);
      if (info < 0) report("sgesvd_(A, A, m " + std::to_string(m) + ")", "INFO " + std::to_string(info));
    }
    {
      operand<double> a(static_cast<size_t>(m) * n), s(static_cast<size_t>(mn)), u(static_cast<size_t>(m) * m),
          vt(static_cast<size_t>(n) * n), work(static_cast<size_t>(lwork));
      a.fill(17);
      dgesvd_("A", "A", &m, &n, a.p, &lda, s.p, u.p, &ldu, vt.p, &ldvt, work.p, &lwork, &info);
      if (info < 0) report("dgesvd_(A, A, m " + std::to_string(m) + ")", "INFO " + std::to_string(info));
    }
    {
      const int lw = std::max(1, 3 * m - 1);
      operand<float> a(static_cast<size_t>(m) * m), w(static_cast<size_t>(m)), work(static_cast<size_t>(lw));
      a.fill(18);
      ssyev_("V", "U", &m, a.p, &lda, w.p, work.p, &lw, &info);
      if (info < 0) report("ssyev_(V, U, n " + std::to_string(m) + ")", "INFO " + std::to_string(info));
    }
    {
      const int lw = std::max(1, 2 * m);
      operand<cf> a(static_cast<size_t>(m) * m), w(static_cast<size_t>(m)), vl(static_cast<size_t>(m) * m),
          vr(static_cast<size_t>(m) * m), work(static_cast<size_t>(lw));
      operand<float> rwork(static_cast<size_t>(2 * m));
      a.fill(19);
      cgeev_("V", "V", &m, a.p, &lda, w.p, vl.p, &lda, vr.p, &lda, work.p, &lw, rwork.p, &info);
      if (info < 0) report("cgeev_(V, V, n " + std::to_string(m) + ")", "INFO " + std::to_string(info));
    }
  }
}

void whole_table() {
  for (bool at_end : {true, false}) {
    g_at_end = at_end;
    level1_table();
    vsmul_table();
    level3_table();
    lapack_table();
    all_vectors_table();
  }
  for (const auto& e : g_reported_by_export)
    if (e.second > 3) std::printf("%s: %d faults in all\n", e.first.c_str(), e.second);
}

// ---- every CPU type and the reproducible mode -----------------------------------------
using variant = qvn_test::process_variant;
constexpr const auto& k_variants = qvn_test::k_process_variants;


class ExactBounds : public ::testing::TestWithParam<variant> {};

TEST_P(ExactBounds, EveryExport) {
  const variant& v = GetParam();
  if (!qvn_test::can_run_case(v.needs, "exact-bounds table on", v.name))
    GTEST_SKIP() << "this processor cannot run the " << qvn_test::target_name(v.needs) << " target";
  qvn_test::env_list env;
  if (v.code) env.push_back({"QVN_DEBUG_CPU_TYPE", v.code});
  if (v.cbwr) env.push_back({"QVN_CBWR", v.cbwr});
  const auto r = qvn_test::run_in_child(whole_table, env);
  EXPECT_EQ(r.signal, 0) << "the table died (a read or write past an operand faults)\n" << r.out;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(, ExactBounds, ::testing::ValuesIn(k_variants),
                         [](const ::testing::TestParamInfo<variant>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace test_exact_bounds
