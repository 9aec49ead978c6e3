/* A small tour of the library: loads it, lists which of its 27 entries this
 * build provides and calls the ones it can. Run with QVN_VERBOSE=1 to see the
 * library's one-line report of every call. */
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

static const char* const k_entries[27] = {
    "cblas_ccopy", "cblas_cdotc_sub", "cblas_cdotu_sub", "cblas_cgemm", "cblas_cscal",
    "cblas_dgemm", "cblas_dscal",     "cblas_scopy",     "cblas_sdot",  "cblas_sgemm",
    "cblas_sscal", "cblas_zgemm",     "cgeev_",          "cgesv_",      "cgetrf_",
    "cgetri_",     "cposv_",          "dgesvd_",         "dgetrf_",     "dgetri_",
    "sgesv_",      "sgesvd_",         "sgetrf_",         "sgetri_",     "sposv_",
    "ssyev_",      "vsMul"};

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : LIB_NAME;
  void* lib = lib_open(path);
  if (!lib) {
    fprintf(stderr, "demo: cannot load %s\n", path);
    return 1;
  }
  int present = 0;
  printf("Entries of %s:\n", path);
  for (int i = 0; i < 27; ++i) {
    int here = lib_sym(lib, k_entries[i]) != NULL;
    present += here;
    printf("  %-16s %s\n", k_entries[i], here ? "built" : "not built yet");
  }
  printf("%d of 27 entries built.\n", present);

  typedef void (*vsmul_fn)(const int, const float*, const float*, float*);
  vsmul_fn mul = (vsmul_fn)lib_sym(lib, "vsMul");
  if (mul) {
    float a[5] = {1, 2, 3, 4, 5}, b[5] = {0.5f, 0.25f, 2, -1, 3}, r[5];
    mul(5, a, b, r);
    printf("vsMul: %g %g %g %g %g\n", r[0], r[1], r[2], r[3], r[4]);
  }
  typedef float (*sdot_fn)(const int, const float*, const int, const float*, const int);
  sdot_fn dot = (sdot_fn)lib_sym(lib, "cblas_sdot");
  if (dot) {
    float x[4] = {1, 2, 3, 4}, y[4] = {4, 3, 2, 1};
    printf("cblas_sdot: %g\n", dot(4, x, 1, y, 1));
  }
  typedef void (*dgemm_fn)(const CBLAS_LAYOUT, const CBLAS_TRANSPOSE, const CBLAS_TRANSPOSE,
                           const int, const int, const int, const double, const double*,
                           const int, const double*, const int, const double, double*,
                           const int);
  dgemm_fn gemm = (dgemm_fn)lib_sym(lib, "cblas_dgemm");
  if (gemm) {
    double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[4] = {0, 0, 0, 0};
    gemm(CblasColMajor, CblasNoTrans, CblasNoTrans, 2, 2, 2, 1.0, a, 2, b, 2, 0.0, c, 2);
    printf("cblas_dgemm: [%g %g; %g %g]\n", c[0], c[2], c[1], c[3]);
    /* K = 1: the outer product x*y^T added to C (C := 2*x*y^T + C). */
    gemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 2, 2, 1, 2.0, a, 1, b, 2, 1.0, c, 2);
    printf("cblas_dgemm, K = 1: [%g %g; %g %g]\n", c[0], c[1], c[2], c[3]);
  }
  return 0;
}
