// The ISA-floor program: a compact run of every public entry built so far
// (and of the GEMV dispatchers, which the GEMM front ends of three
// precisions will reach once those land, and of the DTRSM and DTRMM
// dispatchers, which the LAPACK drivers will reach), on fixed inputs, printing one
// digest line per routine: its name, the number of calls and a hash of every
// output bit. Lines starting with '@' describe the process: the CPU-type
// code the library chose, the reproducibility branch in force and the
// feature mask it computed.
//
// It is linked statically, so that it runs under qemu-user on an emulated
// processor of any vendor (the dynamic loader refuses a vendor string it
// does not know). The drivers (run_model.cmake, run_branch.cmake) compare
// its digests under an emulated processor with the same program run
// natively with QVN_DEBUG_CPU_TYPE, and across emulated processors under
// QVN_CBWR.
//
// An instruction the emulated processor lacks raises SIGILL: the handler
// prints the routine being run and the faulting address (the driver turns
// it into a function name) instead of letting the emulator dump core.
//
// Sizes are small on purpose: the emulator is slow. They still cross every
// vector width's tail and the shape thresholds of the GEMM front end and of
// the DGEMM variants' routing.
#include <signal.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "blas3/d/dtrxm.h"
#include "qvn_custom_lumora.h"
#include "runtime/cpu.h"

// Entries that are not built yet resolve to null in the static link; they
// are listed as "not built" and join the digests as they land.
#pragma weak cblas_scopy
#pragma weak cblas_ccopy
#pragma weak cblas_sdot
#pragma weak cblas_cdotc_sub
#pragma weak cblas_cdotu_sub
#pragma weak cblas_sscal
#pragma weak cblas_dscal
#pragma weak cblas_cscal
#pragma weak cblas_sgemm
#pragma weak cblas_dgemm
#pragma weak cblas_cgemm
#pragma weak cblas_zgemm
#pragma weak sgetrf_
#pragma weak dgetrf_
#pragma weak cgetrf_
#pragma weak sgetri_
#pragma weak dgetri_
#pragma weak cgetri_
#pragma weak sgesv_
#pragma weak cgesv_
#pragma weak sposv_
#pragma weak cposv_
#pragma weak sgesvd_
#pragma weak dgesvd_
#pragma weak ssyev_
#pragma weak cgeev_
#pragma weak vsMul

namespace {

// ---- digests -------------------------------------------------------------------------

const char* volatile g_current = "startup";

struct digest {
  const char* name;
  int calls;
  uint64_t hash;
};
digest g_digests[64];
int g_digest_count = 0;

digest& digest_of(const char* name) {
  for (int i = 0; i < g_digest_count; ++i)
    if (std::strcmp(g_digests[i].name, name) == 0) return g_digests[i];
  digest& d = g_digests[g_digest_count++];
  d = {name, 0, 0xcbf29ce484222325ull};
  return d;
}

void add_bytes(const char* name, const void* p, size_t n) {
  digest& d = digest_of(name);
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) d.hash = (d.hash ^ b[i]) * 0x100000001b3ull;
}

// One call's results: counted once, hashed in order.
template <class T>
void record(const char* name, const T* p, size_t count) {
  digest_of(name).calls++;
  add_bytes(name, p, sizeof(T) * count);
}

void enter(const char* name) { g_current = name; }

void on_fault(int sig, siginfo_t* info, void*) {
  char line[160];
  const int len = std::snprintf(line, sizeof line, "@%s in %s pc=0x%" PRIxPTR "\n",
                                sig == SIGILL ? "illegal-instruction" : "fault", g_current,
                                reinterpret_cast<uintptr_t>(info->si_addr));
  std::fflush(stdout);
  if (len > 0) (void)!write(1, line, static_cast<size_t>(len));
  _exit(3);
}

// ---- inputs ----------------------------------------------------------------------------

uint64_t g_rng = 0x9E3779B97F4A7C15ull;
uint64_t next_random() {
  g_rng ^= g_rng << 13;
  g_rng ^= g_rng >> 7;
  g_rng ^= g_rng << 17;
  return g_rng;
}

// Values over several binades and both signs: sums taken in another order,
// or with another fusing, round differently.
double random_value(int spread) {
  const uint64_t r = next_random();
  const double m = 1.0 + static_cast<double>(r & 0xFFFFFFFFFFFull) / 4503599627370496.0;
  const int e = static_cast<int>((r >> 52) % (2 * spread + 1)) - spread;
  const double v = std::ldexp(m, e);
  return (r >> 63) ? -v : v;
}

template <class T>
std::vector<T> random_vector(size_t n, int spread = 6) {
  std::vector<T> v(n);
  for (T& x : v) x = static_cast<T>(random_value(spread));
  return v;
}

int span(int n, int inc) { return n <= 0 ? 1 : 1 + (n - 1) * std::abs(inc); }

const int k_sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 257};
const int k_incs[][2] = {{1, 1}, {2, 3}, {-1, 1}, {1, -2}};

// ---- level 1 and vsMul --------------------------------------------------------------------

void level1() {
  for (int n : k_sizes) {
    for (const auto& inc : k_incs) {
      const int incx = inc[0], incy = inc[1], lx = span(n, incx), ly = span(n, incy);
      const std::vector<float> x = random_vector<float>(2 * lx), y = random_vector<float>(2 * ly);
      if (cblas_scopy) {
        enter("cblas_scopy");
        std::vector<float> r(y);
        cblas_scopy(n, x.data(), incx, r.data(), incy);
        record("cblas_scopy", r.data(), ly);
      }
      if (cblas_ccopy) {
        enter("cblas_ccopy");
        std::vector<float> r(y);
        cblas_ccopy(n, x.data(), incx, r.data(), incy);
        record("cblas_ccopy", r.data(), 2 * ly);
      }
      if (cblas_sdot) {
        enter("cblas_sdot");
        const float d = cblas_sdot(n, x.data(), incx, y.data(), incy);
        record("cblas_sdot", &d, 1);
      }
      if (cblas_cdotc_sub) {
        enter("cblas_cdotc_sub");
        float d[2] = {0, 0};
        cblas_cdotc_sub(n, x.data(), incx, y.data(), incy, d);
        record("cblas_cdotc_sub", d, 2);
      }
      if (cblas_cdotu_sub) {
        enter("cblas_cdotu_sub");
        float d[2] = {0, 0};
        cblas_cdotu_sub(n, x.data(), incx, y.data(), incy, d);
        record("cblas_cdotu_sub", d, 2);
      }
      const float alpha[2] = {static_cast<float>(random_value(3)), static_cast<float>(random_value(3))};
      if (cblas_sscal) {
        enter("cblas_sscal");
        std::vector<float> r(x);
        cblas_sscal(n, alpha[0], r.data(), incx);
        record("cblas_sscal", r.data(), lx);
      }
      if (cblas_dscal) {
        enter("cblas_dscal");
        std::vector<double> r = random_vector<double>(lx);
        cblas_dscal(n, random_value(3), r.data(), incx);
        record("cblas_dscal", r.data(), lx);
      }
      if (cblas_cscal) {
        enter("cblas_cscal");
        std::vector<float> r(x);
        cblas_cscal(n, alpha, r.data(), incx);
        record("cblas_cscal", r.data(), 2 * lx);
      }
    }
  }
}

// vsMul also on the values whose products are special; one element past the
// end is hashed too (it must stay untouched).
void vector_math() {
  if (!vsMul) return;
  enter("vsMul");
  const float specials[] = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1e-40f, -3e-39f, 3e38f, 1e-30f, 1.0f};
  const int ns = sizeof specials / sizeof specials[0];
  for (int n : k_sizes) {
    std::vector<float> a = random_vector<float>(n + 1), b = random_vector<float>(n + 1);
    for (int i = 0; i < n; i += 3) a[i] = specials[(i / 3) % ns];
    for (int i = 1; i < n; i += 5) b[i] = specials[(i / 5 + 3) % ns];
    std::vector<float> r(n + 1, 0.5f);
    vsMul(n, a.data(), b.data(), r.data());
    record("vsMul", r.data(), n + 1);
  }
}

// ---- GEMV dispatchers -----------------------------------------------------------------------

struct gemv_case {
  int64_t m, n, incx, incy;
};
const gemv_case k_gemv_cases[] = {{1, 1, 1, 1},   {7, 3, 1, 1},  {3, 9, 2, -1},  {17, 33, 1, 1},
                                  {33, 17, -2, 3}, {64, 5, 1, 1}, {5, 64, 1, 2},  {130, 70, 1, 1}};

template <class T, int EW, class F>
void gemv_family(const char* name, F gemv, const char* letters) {
  enter(name);
  const T betas[3][2] = {{0, 0}, {1, 0}, {T(-0.75), T(0.5)}};
  for (const gemv_case& c : k_gemv_cases) {
    for (const char* t = letters; *t; ++t) {
      for (const auto& beta : betas) {
        const bool notrans = *t == 'N';
        const int64_t lx = notrans ? c.n : c.m, ly = notrans ? c.m : c.n, lda = c.m + 3;
        const std::vector<T> a = random_vector<T>(static_cast<size_t>(EW * lda * c.n));
        const std::vector<T> x = random_vector<T>(static_cast<size_t>(EW * span(static_cast<int>(lx), static_cast<int>(c.incx))));
        std::vector<T> y = random_vector<T>(static_cast<size_t>(EW * span(static_cast<int>(ly), static_cast<int>(c.incy))));
        const T alpha[2] = {static_cast<T>(random_value(2)), static_cast<T>(random_value(2))};
        gemv(t, &c.m, &c.n, alpha, a.data(), &lda, x.data(), &c.incx, beta, y.data(), &c.incy);
        record(name, y.data(), y.size());
      }
    }
  }
}

void gemv_dispatchers() {
  gemv_family<float, 1>("sgemv", qvn::sgemv_call, "NT");
  gemv_family<double, 1>("dgemv", qvn::dgemv_call, "NT");
  gemv_family<float, 2>("cgemv", qvn::cgemv_call, "NTC");
  gemv_family<double, 2>("zgemv", qvn::zgemv_call, "NTC");
}

// ---- rank-1 and rank-2 updates --------------------------------------------------------------

// SGER, DGER and CGERC through the entries the LAPACK code calls, and SSYR2
// through its dispatcher (both triangles), on shapes around the vector steps,
// the masked and single rows and the 512-row copy of a strided x.
struct rank_case {
  int64_t m, n, incx, incy;
};
const rank_case k_rank_cases[] = {{1, 1, 1, 1},  {7, 3, 1, 1},    {3, 9, 2, -1}, {17, 33, 1, 1},
                                  {33, 17, -2, 3}, {64, 5, 1, 1}, {5, 64, 1, 2}, {530, 6, 3, 1}};

template <class T, int EW, class F>
void rank1_family(const char* name, F f) {
  enter(name);
  for (const rank_case& c : k_rank_cases) {
    const int64_t lda = c.m + 1;
    std::vector<T> a = random_vector<T>(static_cast<size_t>(EW * lda * c.n));
    const std::vector<T> x = random_vector<T>(static_cast<size_t>(EW * span(static_cast<int>(c.m), static_cast<int>(c.incx))));
    const std::vector<T> y = random_vector<T>(static_cast<size_t>(EW * span(static_cast<int>(c.n), static_cast<int>(c.incy))));
    const T alpha[2] = {static_cast<T>(random_value(2)), static_cast<T>(random_value(2))};
    f(&c.m, &c.n, alpha, x.data(), &c.incx, y.data(), &c.incy, a.data(), &lda);
    record(name, a.data(), a.size());
  }
}

void rank_updates() {
  rank1_family<float, 1>("sger", qvn::sger_entry);
  rank1_family<double, 1>("dger", qvn::dger_entry);
  rank1_family<float, 2>("cgerc", qvn::cgerc_entry);
  enter("ssyr2");
  for (const rank_case& c : k_rank_cases)
    for (const char* uplo : {"U", "L"}) {
      const int64_t n = c.m, lda = n + 2;
      std::vector<float> a = random_vector<float>(static_cast<size_t>(lda * n));
      const std::vector<float> x = random_vector<float>(static_cast<size_t>(span(static_cast<int>(n), static_cast<int>(c.incx))));
      const std::vector<float> y = random_vector<float>(static_cast<size_t>(span(static_cast<int>(n), static_cast<int>(c.incy))));
      const float alpha = static_cast<float>(random_value(2));
      qvn::ssyr2_dispatch(uplo, &n, &alpha, x.data(), &c.incx, y.data(), &c.incy, a.data(), &lda, 1);
      record("ssyr2", a.data(), a.size());
    }
}

// ---- triangular level 3 -------------------------------------------------------------------

// DTRSM and DTRMM, which the LAPACK drivers reach through their dispatchers:
// every side, triangle, transposition and diagonal, on orders around the
// small in-register paths (8), the leaf and recursion blocks (16, 64) and
// the blocked drivers' first split.
struct trxm_shape {
  int64_t m, n;
};
const trxm_shape k_trxm_shapes[] = {{1, 3}, {5, 9}, {9, 5}, {17, 33}, {40, 7}, {7, 70}, {70, 20}};

void triangular_family(const char* name, qvn::dtrxm_sig* f) {
  enter(name);
  const char* letters[4] = {"LR", "UL", "NT", "NU"};
  for (const trxm_shape& s : k_trxm_shapes)
    for (int c = 0; c < 16; ++c) {
      const char side = letters[0][c & 1], uplo = letters[1][(c >> 1) & 1];
      const char trans = letters[2][(c >> 2) & 1], diag = letters[3][(c >> 3) & 1];
      const int64_t order = side == 'L' ? s.m : s.n, lda = order + 1, ldb = s.m + 2;
      std::vector<double> a = random_vector<double>(static_cast<size_t>(lda * order), 2);
      // A diagonal that keeps the solves well conditioned.
      for (int64_t i = 0; i < order; ++i) a[i + i * lda] = 4.0 + std::fabs(a[i + i * lda]);
      std::vector<double> b = random_vector<double>(static_cast<size_t>(ldb * s.n), 3);
      const double alpha = (c % 5 == 4) ? 1.0 : random_value(1);
      f(&side, &uplo, &trans, &diag, &s.m, &s.n, &alpha, a.data(), &lda, b.data(), &ldb, 1, 1, 1, 1);
      record(name, b.data(), b.size());
    }
}

void triangular_dispatchers() {
  triangular_family("dtrsm", qvn::dtrsm_dispatch);
  triangular_family("dtrmm", qvn::dtrmm_dispatch);
}

// ---- GEMM exports -----------------------------------------------------------------------------

// Shapes (m, n, k) on both sides of the thresholds that route a call: the
// front end's GEMV (one row or column of C) and rank-1 (K = 1, with a strided
// column longer than 64 copied first) shortcuts and K = 0; the classic
// driver's unpacked small cases, odd last row, last n mod 4 columns, the
// 128-deep kernel and the split of K over 128; the avx routing's unpacked
// (m = k = 9, 12), thin (q <= 9), short-K (k <= 6 around 40), small-K (up to
// 10) and blocked roads.
struct gemm_shape {
  int m, n, k;
};
const gemm_shape k_gemm_shapes[] = {
    {5, 7, 0},    {1, 37, 19},  {23, 1, 41},  {9, 11, 1},   {70, 5, 1},    {2, 2, 2},
    {3, 5, 2},    {6, 6, 6},    {9, 9, 9},    {12, 12, 12}, {13, 10, 7},   {8, 8, 8},
    {10, 10, 10}, {11, 9, 11},  {17, 9, 128}, {10, 13, 130}, {11, 6, 300}, {80, 5, 50},
    {71, 6, 20},  {50, 45, 5},  {39, 41, 6},  {30, 30, 129}, {64, 64, 64}};

template <class T, int EW, class F>
void gemm_family(const char* name, F gemm, bool complex_letters) {
  enter(name);
  const CBLAS_TRANSPOSE trans[] = {CblasNoTrans, CblasTrans, CblasConjTrans};
  const int ntrans = complex_letters ? 3 : 2;
  const T scalars[][2] = {{1, 0}, {0, 0}, {T(0.625), T(-0.5)}};
  int case_index = 0;
  for (const gemm_shape& s : k_gemm_shapes) {
    for (int ta = 0; ta < ntrans; ++ta) {
      for (int tb = 0; tb < ntrans; ++tb) {
        for (int bi = 0; bi < 3; ++bi) {
          // Mostly column-major; every fifth call row-major. The scalar
          // alpha is 0 once per shape (C is only scaled).
          const CBLAS_LAYOUT layout = (case_index++ % 5 == 4) ? CblasRowMajor : CblasColMajor;
          const bool col = layout == CblasColMajor;
          const int ar = trans[ta] == CblasNoTrans ? s.m : s.k, ac = trans[ta] == CblasNoTrans ? s.k : s.m;
          const int br = trans[tb] == CblasNoTrans ? s.k : s.n, bc = trans[tb] == CblasNoTrans ? s.n : s.k;
          const int lda = (col ? ar : ac) + 1 + (s.m & 1), ldb = (col ? br : bc) + 2,
                    ldc = (col ? s.m : s.n) + 1;
          const std::vector<T> a = random_vector<T>(static_cast<size_t>(EW) * lda * (col ? ac : ar) + EW, 3);
          const std::vector<T> b = random_vector<T>(static_cast<size_t>(EW) * ldb * (col ? bc : br) + EW, 3);
          std::vector<T> c = random_vector<T>(static_cast<size_t>(EW) * ldc * (col ? s.n : s.m) + EW, 3);
          const T alpha[2] = {ta == 1 && tb == 0 && bi == 2 ? T(0) : static_cast<T>(random_value(1)),
                              static_cast<T>(random_value(1))};
          const T* beta = scalars[bi];
          if (bi == 1)
            for (T& v : c) v = NAN;  // beta 0 must overwrite, never multiply
          gemm(layout, trans[ta], trans[tb], s.m, s.n, s.k, alpha, a.data(), lda, b.data(), ldb, beta,
               c.data(), ldc);
          record(name, c.data(), c.size());
        }
      }
    }
  }
}

void gemm_exports() {
  if (cblas_sgemm)
    gemm_family<float, 1>("cblas_sgemm",
                          [](CBLAS_LAYOUT l, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k,
                             const float* al, const float* a, int lda, const float* b, int ldb,
                             const float* be, float* c, int ldc) {
                            cblas_sgemm(l, ta, tb, m, n, k, *al, a, lda, b, ldb, *be, c, ldc);
                          },
                          false);
  if (cblas_dgemm)
    gemm_family<double, 1>("cblas_dgemm",
                           [](CBLAS_LAYOUT l, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k,
                              const double* al, const double* a, int lda, const double* b, int ldb,
                              const double* be, double* c, int ldc) {
                             cblas_dgemm(l, ta, tb, m, n, k, *al, a, lda, b, ldb, *be, c, ldc);
                           },
                           false);
  if (cblas_cgemm)
    gemm_family<float, 2>("cblas_cgemm",
                          [](CBLAS_LAYOUT l, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k,
                             const float* al, const float* a, int lda, const float* b, int ldb,
                             const float* be, float* c, int ldc) {
                            cblas_cgemm(l, ta, tb, m, n, k, al, a, lda, b, ldb, be, c, ldc);
                          },
                          true);
  if (cblas_zgemm)
    gemm_family<double, 2>("cblas_zgemm",
                           [](CBLAS_LAYOUT l, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k,
                              const double* al, const double* a, int lda, const double* b, int ldb,
                              const double* be, double* c, int ldc) {
                             cblas_zgemm(l, ta, tb, m, n, k, al, a, lda, b, ldb, be, c, ldc);
                           },
                           true);
}

// ---- LAPACK exports ---------------------------------------------------------------------------

// A few small problems per driver, with every output (factors, pivots,
// values, vectors, info) hashed. The sizes straddle a small block size; the
// matrices are well conditioned (diagonally dominant, or B^T B + n I for the
// positive definite ones) so every call completes.
template <class T>
std::vector<T> dominant(int m, int n, int lda, int ew) {
  std::vector<T> a = random_vector<T>(static_cast<size_t>(ew) * lda * n, 1);
  for (int i = 0; i < m && i < n; ++i) a[static_cast<size_t>(ew) * (i + i * lda)] += static_cast<T>(2 * (m + n));
  return a;
}

// Hermitian (real symmetric for ew = 1) positive definite, both triangles.
template <class T>
std::vector<T> positive_definite(int n, int lda, int ew) {
  const std::vector<T> b = random_vector<T>(static_cast<size_t>(ew) * n * n, 0);
  std::vector<T> a(static_cast<size_t>(ew) * lda * n, T(0));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      T re = i == j ? T(n) : T(0), im = 0;
      for (int p = 0; p < n; ++p) {
        const T* bi = &b[static_cast<size_t>(ew) * (p + i * n)];
        const T* bj = &b[static_cast<size_t>(ew) * (p + j * n)];
        re += bi[0] * bj[0] + (ew == 2 ? bi[1] * bj[1] : T(0));
        if (ew == 2) im += bi[0] * bj[1] - bi[1] * bj[0];
      }
      a[static_cast<size_t>(ew) * (i + j * lda)] = re;
      if (ew == 2) a[static_cast<size_t>(ew) * (i + j * lda) + 1] = i == j ? T(0) : im;
    }
  return a;
}

template <class T, int EW, class F, class G>
void lu_family(const char* trf_name, F trf, const char* tri_name, G tri) {
  const int dims[][2] = {{6, 6}, {37, 29}, {29, 37}, {40, 40}};
  for (const auto& d : dims) {
    const int m = d[0], n = d[1], lda = m + 2, mn = m < n ? m : n;
    std::vector<T> a = dominant<T>(m, n, lda, EW);
    std::vector<int> ipiv(mn, -1);
    int info = -99;
    if (trf) {
      enter(trf_name);
      trf(&m, &n, a.data(), &lda, ipiv.data(), &info);
      record(trf_name, a.data(), a.size());
      add_bytes(trf_name, ipiv.data(), sizeof(int) * ipiv.size());
      add_bytes(trf_name, &info, sizeof info);
    }
    if (trf && tri && m == n && info == 0) {
      enter(tri_name);
      const int lwork = 64 * n;
      std::vector<T> work(static_cast<size_t>(EW) * lwork);
      tri(&n, a.data(), &lda, ipiv.data(), work.data(), &lwork, &info);
      record(tri_name, a.data(), a.size());
      add_bytes(tri_name, &info, sizeof info);
    }
  }
}

template <class T, int EW, class F>
void gesv_family(const char* name, F gesv) {
  if (!gesv) return;
  enter(name);
  for (int n : {5, 33, 40}) {
    const int nrhs = 3, lda = n + 1, ldb = n + 2;
    std::vector<T> a = dominant<T>(n, n, lda, EW), b = random_vector<T>(static_cast<size_t>(EW) * ldb * nrhs);
    std::vector<int> ipiv(n, -1);
    int info = -99;
    gesv(&n, &nrhs, a.data(), &lda, ipiv.data(), b.data(), &ldb, &info);
    record(name, b.data(), b.size());
    add_bytes(name, a.data(), sizeof(T) * a.size());
    add_bytes(name, ipiv.data(), sizeof(int) * ipiv.size());
    add_bytes(name, &info, sizeof info);
  }
}

template <class T, int EW, class F>
void posv_family(const char* name, F posv) {
  if (!posv) return;
  enter(name);
  for (const char* uplo : {"U", "L"})
    for (int n : {5, 33}) {
      const int nrhs = 2, lda = n + 1, ldb = n;
      std::vector<T> a = positive_definite<T>(n, lda, EW), b = random_vector<T>(static_cast<size_t>(EW) * ldb * nrhs);
      int info = -99;
      posv(uplo, &n, &nrhs, a.data(), &lda, b.data(), &ldb, &info);
      record(name, b.data(), b.size());
      add_bytes(name, a.data(), sizeof(T) * a.size());
      add_bytes(name, &info, sizeof info);
    }
}

template <class T, class F>
void gesvd_family(const char* name, F gesvd) {
  if (!gesvd) return;
  enter(name);
  const int dims[][2] = {{7, 5}, {5, 9}, {24, 20}};
  for (const auto& d : dims)
    for (const char* job : {"A", "N"}) {
      const int m = d[0], n = d[1], lda = m + 1, ldu = m, ldvt = n, lwork = 8 * (m + n) + 64;
      std::vector<T> a = random_vector<T>(static_cast<size_t>(lda) * n, 1);
      std::vector<T> s(m < n ? m : n), u(static_cast<size_t>(ldu) * m), vt(static_cast<size_t>(ldvt) * n),
          work(lwork);
      int info = -99;
      gesvd(job, job, &m, &n, a.data(), &lda, s.data(), u.data(), &ldu, vt.data(), &ldvt, work.data(), &lwork,
            &info);
      record(name, s.data(), s.size());
      add_bytes(name, &info, sizeof info);
      if (*job == 'A') {
        add_bytes(name, u.data(), sizeof(T) * u.size());
        add_bytes(name, vt.data(), sizeof(T) * vt.size());
      }
    }
}

void eigen_exports() {
  if (ssyev_) {
    enter("ssyev_");
    for (const char* jobz : {"V", "N"})
      for (const char* uplo : {"L", "U"})
        for (int n : {6, 30}) {
          const int lda = n + 1, lwork = 8 * n + 64;
          std::vector<float> a = positive_definite<float>(n, lda, 1), w(n), work(lwork);
          int info = -99;
          ssyev_(jobz, uplo, &n, a.data(), &lda, w.data(), work.data(), &lwork, &info);
          record("ssyev_", w.data(), w.size());
          if (*jobz == 'V') add_bytes("ssyev_", a.data(), sizeof(float) * a.size());
          add_bytes("ssyev_", &info, sizeof info);
        }
  }
  if (cgeev_) {
    enter("cgeev_");
    for (const char* job : {"V", "N"})
      for (int n : {7, 25}) {
        const int lda = n + 1, ld = n, lwork = 8 * n + 64;
        std::vector<float> a = random_vector<float>(2 * static_cast<size_t>(lda) * n, 1), w(2 * n),
            vl(2 * static_cast<size_t>(ld) * n), vr(2 * static_cast<size_t>(ld) * n), work(2 * lwork), rwork(2 * n);
        int info = -99;
        cgeev_(job, job, &n, a.data(), &lda, w.data(), vl.data(), &ld, vr.data(), &ld, work.data(), &lwork,
               rwork.data(), &info);
        record("cgeev_", w.data(), w.size());
        if (*job == 'V') {
          add_bytes("cgeev_", vl.data(), sizeof(float) * vl.size());
          add_bytes("cgeev_", vr.data(), sizeof(float) * vr.size());
        }
        add_bytes("cgeev_", &info, sizeof info);
      }
  }
}

void lapack_exports() {
  lu_family<float, 1>("sgetrf_", sgetrf_ ? sgetrf_ : nullptr, "sgetri_", sgetri_ ? sgetri_ : nullptr);
  lu_family<double, 1>("dgetrf_", dgetrf_ ? dgetrf_ : nullptr, "dgetri_", dgetri_ ? dgetri_ : nullptr);
  auto ctrf = [](const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info) {
    cgetrf_(m, n, a, lda, ipiv, info);
  };
  auto ctri = [](const int* n, float* a, const int* lda, const int* ipiv, float* work, const int* lwork,
                 int* info) { cgetri_(n, a, lda, ipiv, work, lwork, info); };
  using ctrf_fn = void (*)(const int*, const int*, float*, const int*, int*, int*);
  using ctri_fn = void (*)(const int*, float*, const int*, const int*, float*, const int*, int*);
  lu_family<float, 2>("cgetrf_", cgetrf_ ? static_cast<ctrf_fn>(ctrf) : nullptr, "cgetri_",
                      cgetri_ ? static_cast<ctri_fn>(ctri) : nullptr);
  gesv_family<float, 1>("sgesv_", sgesv_);
  using cgesv_fn = void (*)(const int*, const int*, float*, const int*, int*, float*, const int*, int*);
  gesv_family<float, 2>("cgesv_", cgesv_ ? static_cast<cgesv_fn>([](const int* n, const int* nrhs, float* a,
                                                                    const int* lda, int* ipiv, float* b,
                                                                    const int* ldb, int* info) {
                                     cgesv_(n, nrhs, a, lda, ipiv, b, ldb, info);
                                   })
                                         : nullptr);
  posv_family<float, 1>("sposv_", sposv_);
  using cposv_fn = void (*)(const char*, const int*, const int*, float*, const int*, float*, const int*, int*);
  posv_family<float, 2>("cposv_", cposv_ ? static_cast<cposv_fn>([](const char* uplo, const int* n,
                                                                    const int* nrhs, float* a, const int* lda,
                                                                    float* b, const int* ldb, int* info) {
                                     cposv_(uplo, n, nrhs, a, lda, b, ldb, info);
                                   })
                                         : nullptr);
  gesvd_family<float>("sgesvd_", sgesvd_);
  gesvd_family<double>("dgesvd_", dgesvd_);
  eigen_exports();
}

}  // namespace

int main() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_fault;
  sa.sa_flags = SA_SIGINFO;
  sigaction(SIGILL, &sa, nullptr);
  sigaction(SIGSEGV, &sa, nullptr);
  sigaction(SIGBUS, &sa, nullptr);

  enter("detection");
  const int32_t code = qvn::cpu_type_get();
  char buf[16];
  std::printf("@cpu_type %d\n", static_cast<int>(code));
  std::printf("@cbwr %s\n", qvn::cbwr_branch_name(qvn::cbwr_mode_get(1), buf));
  qvn::cpu_features_have(0);
  std::printf("@features 0x%" PRIx64 "\n", qvn::cpu_feature_mask.load());

  level1();
  vector_math();
  gemv_dispatchers();
  rank_updates();
  triangular_dispatchers();
  gemm_exports();
  lapack_exports();

  static const char* const exports[] = {"cblas_scopy", "cblas_ccopy", "cblas_sdot",   "cblas_cdotc_sub",
                                        "cblas_cdotu_sub", "cblas_sscal", "cblas_dscal", "cblas_cscal",
                                        "cblas_sgemm", "cblas_dgemm", "cblas_cgemm", "cblas_zgemm",
                                        "sgetrf_", "dgetrf_", "cgetrf_", "sgetri_", "dgetri_", "cgetri_",
                                        "sgesv_", "cgesv_", "sposv_", "cposv_", "sgesvd_", "dgesvd_",
                                        "ssyev_", "cgeev_", "vsMul"};
  for (const char* e : exports) {
    bool seen = false;
    for (int i = 0; i < g_digest_count; ++i) seen = seen || std::strcmp(g_digests[i].name, e) == 0;
    if (!seen) std::printf("@not-built %s\n", e);
  }
  for (int i = 0; i < g_digest_count; ++i)
    std::printf("%s %d %016" PRIx64 "\n", g_digests[i].name, g_digests[i].calls, g_digests[i].hash);
  return 0;
}
