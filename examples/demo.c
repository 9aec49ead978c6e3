/* A small tour of the library: loads it, lists which of its 27 entries this
 * build provides, says which CPU target its routines run, and calls a few of
 * them on inputs small enough to follow by hand: vsMul, a dot product, two
 * matrix products, a linear system (sgesv_), a singular value decomposition
 * (dgesvd_) and a symmetric eigenproblem (ssyev_). Run with QVN_VERBOSE=1 to
 * see the library's one-line report of every BLAS and LAPACK call.
 *
 * Every matrix is printed as it is written on paper, row by row with rows
 * separated by ';', whatever its storage: the CBLAS calls below use row-major
 * storage, the LAPACK calls column-major storage (the only one LAPACK has). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qvn_custom_lumora.h"

#ifdef _WIN32
#include <windows.h>
#define LIB_NAME "qvn_custom_lumora.dll"
static void* lib_open(const char* path) { return (void*)LoadLibraryA(path); }
static void* lib_sym(void* lib, const char* name) {
  return (void*)GetProcAddress((HMODULE)lib, name);
}
#else
#include <dlfcn.h>
#define LIB_NAME "libqvn_custom_lumora.so"
static void* lib_open(const char* path) { return dlopen(path, RTLD_NOW); }
static void* lib_sym(void* lib, const char* name) { return dlsym(lib, name); }
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define HAVE_CPUID 1
#endif

static const char* const k_entries[27] = {
    "cblas_ccopy", "cblas_cdotc_sub", "cblas_cdotu_sub", "cblas_cgemm", "cblas_cscal",
    "cblas_dgemm", "cblas_dscal",     "cblas_scopy",     "cblas_sdot",  "cblas_sgemm",
    "cblas_sscal", "cblas_zgemm",     "cgeev_",          "cgesv_",      "cgetrf_",
    "cgetri_",     "cposv_",          "dgesvd_",         "dgetrf_",     "dgetri_",
    "sgesv_",      "sgesvd_",         "sgetrf_",         "sgetri_",     "sposv_",
    "ssyev_",      "vsMul"};

/* ---- which CPU target runs ------------------------------------------------
 * The library itself does not say; these are its rules, applied from outside:
 * QVN_DEBUG_CPU_TYPE wins when it holds a number; otherwise a processor whose
 * vendor is not "GenuineOrvex" runs the def code, and an Orvex processor
 * gets the target that the library detects. */
static const char* const k_level_targets[9] = {
    "def (SSE2)", NULL, "mc (SSSE3)", "mc3 (SSE4.2)", "avx", "avx2",
    "avx2 (the many-core level)", "avx512", "avx512_tkr"};

static void cpu_vendor(char vendor[13]) {
  strcpy(vendor, "unknown");
#ifdef HAVE_CPUID
  unsigned a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    memcpy(vendor, &b, 4);
    memcpy(vendor + 4, &d, 4);
    memcpy(vendor + 8, &c, 4);
    vendor[12] = '\0';
  }
#endif
}

/* The highest QVN_DEBUG_CPU_TYPE level whose instructions this processor and
 * its operating system support (0 when unknown). */
static int best_level(void) {
#ifdef HAVE_CPUID
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  const unsigned ecx1 = c;
  unsigned long long xcr0 = 0;
  if ((ecx1 >> 27) & 1u) { /* OSXSAVE: the operating system reports its saved state */
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = ((unsigned long long)hi << 32) | lo;
  }
  unsigned ebx7 = 0;
  if (__get_cpuid_max(0, NULL) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    ebx7 = b;
  }
  const int avx = ((ecx1 >> 28) & 1u) && (xcr0 & 0x6) == 0x6;
  const int avx2 = avx && ((ebx7 >> 5) & 1u) && ((ecx1 >> 12) & 1u); /* AVX2, FMA */
  const unsigned avx512_bits = (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31); /* F DQ BW VL */
  if (avx2 && (ebx7 & avx512_bits) == avx512_bits && (xcr0 & 0xE6) == 0xE6) return 7;
  if (avx2) return 5;
  if (avx) return 4;
  if ((ecx1 >> 20) & 1u) return 3;
  if ((ecx1 >> 9) & 1u) return 2;
#endif
  return 0;
}

static void say_cpu_target(void) {
  char vendor[13];
  cpu_vendor(vendor);
  const char* forced = getenv("QVN_DEBUG_CPU_TYPE");
  int level = -1;
  if (forced && strlen(forced) < 30 && sscanf(forced, "%i", &level) == 1) {
    if (level >= 0 && level <= 8 && k_level_targets[level])
      printf("CPU target: %s, forced by QVN_DEBUG_CPU_TYPE=%s (processor vendor %s).\n",
             k_level_targets[level], forced, vendor);
    else
      printf("CPU target: none, QVN_DEBUG_CPU_TYPE=%s is no valid level: the library ends the "
             "process at its first BLAS or LAPACK call.\n", forced);
    return;
  }
  if (strcmp(vendor, "GenuineOrvex") == 0) {
    printf("CPU target: the one the library detects on this GenuineOrvex processor (the "
           "QVN_VERBOSE header names it).\n");
    return;
  }
  const int best = best_level();
  printf("CPU target: def (SSE2): the processor's vendor is %s, not GenuineOrvex, so the library "
         "uses none of its newer instructions.\n", vendor);
  if (best > 0)
    printf("            This processor could run the %s target: QVN_DEBUG_CPU_TYPE=%d selects it "
           "(much faster for DGEMM and the LAPACK drivers).\n", k_level_targets[best], best);
}

/* ---- printing ------------------------------------------------------------- */
/* Element (i, j) of an m x n matrix stored row-major or column-major. */
static double at(const void* a, int is_float, int col_major, int ld, int i, int j) {
  const int k = col_major ? i + j * ld : i * ld + j;
  return is_float ? ((const float*)a)[k] : ((const double*)a)[k];
}

static void print_matrix(const char* name, const void* a, int is_float, int col_major, int m, int n,
                         int ld) {
  printf("  %s = [", name);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) printf(j ? " %.6g" : "%.6g", at(a, is_float, col_major, ld, i, j));
    printf(i + 1 < m ? "; " : "]\n");
  }
}

static void print_vector(const char* name, const void* x, int is_float, int n) {
  printf("  %s = [", name);
  for (int i = 0; i < n; ++i)
    printf(i ? " %.6g" : "%.6g", is_float ? ((const float*)x)[i] : ((const double*)x)[i]);
  printf("]\n");
}

/* ---- the calls ------------------------------------------------------------ */
typedef void (*vsmul_fn)(const int, const float*, const float*, float*);
typedef float (*sdot_fn)(const int, const float*, const int, const float*, const int);
typedef void (*dgemm_fn)(const CBLAS_LAYOUT, const CBLAS_TRANSPOSE, const CBLAS_TRANSPOSE, const int,
                         const int, const int, const double, const double*, const int,
                         const double*, const int, const double, double*, const int);
typedef void (*sgesv_fn)(const int*, const int*, float*, const int*, int*, float*, const int*,
                         int*);
typedef void (*dgesvd_fn)(const char*, const char*, const int*, const int*, double*, const int*,
                          double*, double*, const int*, double*, const int*, double*, const int*,
                          int*);
typedef void (*ssyev_fn)(const char*, const char*, const int*, float*, const int*, float*, float*,
                         const int*, int*);

static void demo_vsmul(vsmul_fn mul) {
  const float a[5] = {1, 2, 3, 4, 5}, b[5] = {0.5f, 0.25f, 2, -1, 3};
  float r[5];
  mul(5, a, b, r);
  printf("vsMul: %g %g %g %g %g   (r[i] = a[i] * b[i] with a = [1 2 3 4 5], "
         "b = [0.5 0.25 2 -1 3])\n", r[0], r[1], r[2], r[3], r[4]);
}

static void demo_sdot(sdot_fn dot) {
  const float x[4] = {1, 2, 3, 4}, y[4] = {4, 3, 2, 1};
  printf("\ncblas_sdot: x . y = 1*4 + 2*3 + 3*2 + 4*1\n");
  print_vector("x", x, 1, 4);
  print_vector("y", y, 1, 4);
  printf("  x . y = %g\n", dot(4, x, 1, y, 1));
}

static void demo_dgemm(dgemm_fn gemm) {
  /* Row-major: the arrays read as the matrices are written. */
  const double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, x[2] = {1, 2}, y[2] = {3, 4};
  double c[4] = {0, 0, 0, 0};
  printf("\ncblas_dgemm (row-major): C = A * B\n");
  print_matrix("A", a, 0, 0, 2, 2, 2);
  print_matrix("B", b, 0, 0, 2, 2, 2);
  gemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 2, 2, 2, 1.0, a, 2, b, 2, 0.0, c, 2);
  print_matrix("C", c, 0, 0, 2, 2, 2);
  /* K = 1: the outer product of a column x and a row y added to C. */
  printf("cblas_dgemm, K = 1: C := 2 * x * y + C with the column x and the row y\n");
  print_matrix("x", x, 0, 0, 2, 1, 1);
  print_matrix("y", y, 0, 0, 1, 2, 2);
  gemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 2, 2, 1, 2.0, x, 1, y, 2, 1.0, c, 2);
  print_matrix("C", c, 0, 0, 2, 2, 2);
}

static void demo_sgesv(sgesv_fn gesv) {
  /* Column-major: a[i + 3*j] is A(i, j). A is symmetric here only by
   * chance; the right-hand side is A * [1 2 3]. */
  float a[9] = {4, -2, 1, -2, 4, -2, 1, -2, 4};
  float b[3] = {3, 0, 9};
  const float a0[9] = {4, -2, 1, -2, 4, -2, 1, -2, 4}, b0[3] = {3, 0, 9};
  int n = 3, nrhs = 1, ipiv[3], info = -1;
  printf("\nsgesv_: solve A * x = b (LU factorisation with row interchanges)\n");
  print_matrix("A", a0, 1, 1, 3, 3, 3);
  print_vector("b", b0, 1, 3);
  gesv(&n, &nrhs, a, &n, ipiv, b, &n, &info);
  printf("  info = %d, pivot rows = [%d %d %d]\n", info, ipiv[0], ipiv[1], ipiv[2]);
  print_vector("x", b, 1, 3);
  float worst = 0;
  for (int i = 0; i < 3; ++i) {
    float r = -b0[i];
    for (int j = 0; j < 3; ++j) r += a0[i + 3 * j] * b[j];
    if (r < 0) r = -r;
    if (r > worst) worst = r;
  }
  printf("  largest |A * x - b| = %g (the exact solution is [1 2 3])\n", worst);
}

static void demo_dgesvd(dgesvd_fn gesvd) {
  /* A 2 x 3 matrix whose singular values are 5 and 3, column-major. */
  const double a0[6] = {3, 2, 2, 3, 2, -2};
  double a[6], s[2], u[4], vt[9], query, *work;
  int m = 2, n = 3, lwork = -1, info = -1;
  memcpy(a, a0, sizeof a);
  printf("\ndgesvd_: A = U * diag(s) * VT, every singular vector\n");
  print_matrix("A", a0, 0, 1, 2, 3, 2);
  gesvd("A", "A", &m, &n, a, &m, s, u, &m, vt, &n, &query, &lwork, &info); /* workspace query */
  lwork = (int)query;
  work = (double*)malloc(sizeof(double) * (size_t)lwork);
  if (!work) return;
  gesvd("A", "A", &m, &n, a, &m, s, u, &m, vt, &n, work, &lwork, &info);
  free(work);
  printf("  info = %d\n", info);
  print_vector("s", s, 0, 2);
  print_matrix("U", u, 0, 1, 2, 2, 2);
  print_matrix("VT", vt, 0, 1, 3, 3, 3);
  double back[6]; /* U * diag(s) * (the first two rows of VT), row-major */
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      back[i * 3 + j] = u[i] * s[0] * vt[0 + 3 * j] + u[i + 2] * s[1] * vt[1 + 3 * j];
  print_matrix("U * diag(s) * VT", back, 0, 0, 2, 3, 3);
}

static void demo_ssyev(ssyev_fn syev) {
  /* Symmetric, column-major; only the upper triangle is read. Eigenvalues
   * 1, 3 and 4, eigenvectors [1 -1 0]/sqrt(2), [1 1 0]/sqrt(2), [0 0 1], up
   * to sign. */
  float a[9] = {2, 1, 0, 1, 2, 0, 0, 0, 4}, w[3], query, *work;
  const float a0[9] = {2, 1, 0, 1, 2, 0, 0, 0, 4};
  int n = 3, lwork = -1, info = -1;
  printf("\nssyev_: A * v = lambda * v for a symmetric A, eigenvalues ascending\n");
  print_matrix("A", a0, 1, 1, 3, 3, 3);
  syev("V", "U", &n, a, &n, w, &query, &lwork, &info); /* workspace query */
  lwork = (int)query;
  work = (float*)malloc(sizeof(float) * (size_t)lwork);
  if (!work) return;
  syev("V", "U", &n, a, &n, w, work, &lwork, &info);
  free(work);
  printf("  info = %d\n", info);
  print_vector("lambda", w, 1, 3);
  printf("  the columns of V are the eigenvectors, in the order of lambda:\n");
  print_matrix("V", a, 1, 1, 3, 3, 3);
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : LIB_NAME;
  void* lib = lib_open(path);
  if (!lib) {
    fprintf(stderr, "demo: cannot load %s\n", path);
    return 1;
  }
  printf("Library: %s\n", path);
  say_cpu_target();
  int present = 0;
  for (int i = 0; i < 27; ++i) {
    if (lib_sym(lib, k_entries[i])) ++present;
    else printf("  not built yet: %s\n", k_entries[i]);
  }
  printf("%d of 27 entries built.\n", present);

  vsmul_fn mul = (vsmul_fn)lib_sym(lib, "vsMul");
  sdot_fn dot = (sdot_fn)lib_sym(lib, "cblas_sdot");
  dgemm_fn gemm = (dgemm_fn)lib_sym(lib, "cblas_dgemm");
  sgesv_fn gesv = (sgesv_fn)lib_sym(lib, "sgesv_");
  dgesvd_fn gesvd = (dgesvd_fn)lib_sym(lib, "dgesvd_");
  ssyev_fn syev = (ssyev_fn)lib_sym(lib, "ssyev_");
  if (mul) demo_vsmul(mul);
  if (dot) demo_sdot(dot);
  if (gemm) demo_dgemm(gemm);
  if (gesv) demo_sgesv(gesv);
  if (gesvd) demo_dgesvd(gesvd);
  if (syev) demo_ssyev(syev);
  return 0;
}
