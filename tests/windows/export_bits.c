/* Prints the exact bits that the library's level-1 entries and vsMul return
 * for a fixed set of inputs: one line per entry, size and increments, with a
 * hash of every output byte. The same source runs natively against the Linux
 * library and under wine against the DLL; for the same QVN_DEBUG_CPU_TYPE
 * the two outputs must be identical.
 *
 * Usage: export_bits <library path>
 * Entries the library does not export yet are listed as not built. A level
 * whose instructions this processor lacks prints one skip line instead. */
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
static void* lib_open(const char* path) { return (void*)LoadLibraryA(path); }
static void* lib_sym(void* lib, const char* name) {
  return (void*)GetProcAddress((HMODULE)lib, name);
}
#else
#include <dlfcn.h>
static void* lib_open(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void* lib_sym(void* lib, const char* name) { return dlsym(lib, name); }
#endif

typedef void (*copy_fn)(int, const void*, int, void*, int);
typedef float (*sdot_fn)(int, const float*, int, const float*, int);
typedef void (*cdot_fn)(int, const void*, int, const void*, int, void*);
typedef void (*sscal_fn)(int, float, float*, int);
typedef void (*dscal_fn)(int, double, double*, int);
typedef void (*cscal_fn)(int, const void*, void*, int);
typedef void (*vsmul_fn)(int, const float*, const float*, float*);

static const int k_sizes[] = {0, 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33,
                              63, 64, 65, 100, 255, 256, 257, 1000, 4099};
#define N_SIZES ((int)(sizeof k_sizes / sizeof k_sizes[0]))
static const int k_incs[][2] = {{1, 1}, {2, 3}, {-1, 1}, {1, -2}, {-3, -2}, {0, 1}};
#define N_INCS ((int)(sizeof k_incs / sizeof k_incs[0]))
#define MAX_N 4099
#define MAX_INC 3
#define MAX_LEN (MAX_N * MAX_INC)

static uint64_t g_rng = 0x9E3779B97F4A7C15ull;
static uint64_t next_random(void) {
  g_rng ^= g_rng << 13;
  g_rng ^= g_rng >> 7;
  g_rng ^= g_rng << 17;
  return g_rng;
}

/* Values over many binades with both signs, so that sums taken in another
 * order or with other fusing round differently. */
static float random_float(void) {
  uint64_t r = next_random();
  float m = 1.0f + (float)(r & 0xFFFFFF) / 16777216.0f;
  int e = (int)((r >> 24) % 21) - 10;
  float v = ldexpf(m, e);
  return (r >> 40) & 1 ? -v : v;
}

static void fill_floats(float* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = random_float();
}

static uint64_t hash_bytes(const void* p, size_t n) {
  const unsigned char* b = (const unsigned char*)p;
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  return h;
}

static int span(int n, int inc) { return n <= 0 ? 1 : 1 + (n - 1) * (inc < 0 ? -inc : inc); }

static float g_x[2 * MAX_LEN], g_y[2 * MAX_LEN], g_r[2 * MAX_LEN];
static double g_dx[MAX_LEN];

static void line(const char* entry, int n, int incx, int incy, uint64_t h) {
  printf("%s n=%d incx=%d incy=%d %016" PRIx64 "\n", entry, n, incx, incy, h);
}

/* Entries over two vectors: copies (the whole destination is hashed, so a
 * write outside the visited elements shows too) and dot products. */
static void two_vector_entries(void* lib) {
  copy_fn scopy = (copy_fn)lib_sym(lib, "cblas_scopy");
  copy_fn ccopy = (copy_fn)lib_sym(lib, "cblas_ccopy");
  sdot_fn sdot = (sdot_fn)lib_sym(lib, "cblas_sdot");
  cdot_fn cdotc = (cdot_fn)lib_sym(lib, "cblas_cdotc_sub");
  cdot_fn cdotu = (cdot_fn)lib_sym(lib, "cblas_cdotu_sub");
  for (int s = 0; s < N_SIZES; ++s) {
    for (int c = 0; c < N_INCS; ++c) {
      const int n = k_sizes[s], incx = k_incs[c][0], incy = k_incs[c][1];
      const int lx = span(n, incx), ly = span(n, incy);
      fill_floats(g_x, 2 * lx);
      fill_floats(g_y, 2 * ly);
      if (scopy) {
        memcpy(g_r, g_y, sizeof(float) * ly);
        scopy(n, g_x, incx, g_r, incy);
        line("cblas_scopy", n, incx, incy, hash_bytes(g_r, sizeof(float) * ly));
      }
      if (ccopy) {
        memcpy(g_r, g_y, sizeof(float) * 2 * ly);
        ccopy(n, g_x, incx, g_r, incy);
        line("cblas_ccopy", n, incx, incy, hash_bytes(g_r, sizeof(float) * 2 * ly));
      }
      if (sdot) {
        float d = sdot(n, g_x, incx, g_y, incy);
        line("cblas_sdot", n, incx, incy, hash_bytes(&d, sizeof d));
      }
      if (cdotc) {
        float d[2] = {0, 0};
        cdotc(n, g_x, incx, g_y, incy, d);
        line("cblas_cdotc_sub", n, incx, incy, hash_bytes(d, sizeof d));
      }
      if (cdotu) {
        float d[2] = {0, 0};
        cdotu(n, g_x, incx, g_y, incy, d);
        line("cblas_cdotu_sub", n, incx, incy, hash_bytes(d, sizeof d));
      }
    }
  }
}

static void scale_entries(void* lib) {
  sscal_fn sscal = (sscal_fn)lib_sym(lib, "cblas_sscal");
  dscal_fn dscal = (dscal_fn)lib_sym(lib, "cblas_dscal");
  cscal_fn cscal = (cscal_fn)lib_sym(lib, "cblas_cscal");
  static const int incs[] = {1, 2, 3, -1};
  for (int s = 0; s < N_SIZES; ++s) {
    for (int c = 0; c < 4; ++c) {
      const int n = k_sizes[s], inc = incs[c], len = span(n, inc);
      const float alpha[2] = {random_float(), random_float()};
      fill_floats(g_x, 2 * len);
      if (sscal) {
        memcpy(g_r, g_x, sizeof(float) * len);
        sscal(n, alpha[0], g_r, inc);
        line("cblas_sscal", n, inc, 0, hash_bytes(g_r, sizeof(float) * len));
      }
      if (dscal) {
        for (int i = 0; i < len; ++i) g_dx[i] = (double)g_x[i] * (1.0 + 1.0 / 3.0);
        dscal(n, (double)alpha[0] / 7.0, g_dx, inc);
        line("cblas_dscal", n, inc, 0, hash_bytes(g_dx, sizeof(double) * len));
      }
      if (cscal) {
        memcpy(g_r, g_x, sizeof(float) * 2 * len);
        cscal(n, alpha, g_r, inc);
        line("cblas_cscal", n, inc, 0, hash_bytes(g_r, sizeof(float) * 2 * len));
      }
    }
  }
}

/* vsMul, also on the values whose products are special: zeros of both
 * signs, infinities, NaN, subnormals, overflow and underflow. */
static void vsmul_entry(void* lib) {
  vsmul_fn mul = (vsmul_fn)lib_sym(lib, "vsMul");
  if (!mul) return;
  const float specials[] = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1e-40f, -3e-39f, 3e38f, 1e-30f, 1.0f};
  const int ns = (int)(sizeof specials / sizeof specials[0]);
  for (int s = 0; s < N_SIZES; ++s) {
    const int n = k_sizes[s];
    fill_floats(g_x, n);
    fill_floats(g_y, n);
    for (int i = 0; i < n; i += 3) g_x[i] = specials[(i / 3) % ns];
    for (int i = 1; i < n; i += 5) g_y[i] = specials[(i / 5 + 3) % ns];
    memset(g_r, 0x5A, sizeof(float) * (n + 1));
    mul(n, g_x, g_y, g_r);
    line("vsMul", n, 1, 1, hash_bytes(g_r, sizeof(float) * (n + 1)));
  }
}

/* The instructions each debugging level selects; a processor without them
 * cannot run that level's members. */
static const char* missing_feature(int level) {
  __builtin_cpu_init();
  switch (level) {
    case 2: return __builtin_cpu_supports("ssse3") ? NULL : "SSSE3";
    case 3: return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt") ? NULL : "SSE4.2";
    case 4: return __builtin_cpu_supports("avx") ? NULL : "AVX";
    case 5: case 6: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? NULL : "AVX2 with FMA";
    case 7:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                     __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
                 ? NULL : "AVX-512 F/DQ/BW/VL";
    case 8:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") ? NULL : "AVX-512 F/CD";
    default: return NULL;
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: export_bits <library>\n");
    return 2;
  }
  const char* level_text = getenv("QVN_DEBUG_CPU_TYPE");
  const int level = level_text ? atoi(level_text) : -1;
  const char* missing = missing_feature(level);
  if (missing) {
    printf("level %d skipped: this processor lacks %s\n", level, missing);
    return 0;
  }
  void* lib = lib_open(argv[1]);
  if (!lib) {
    fprintf(stderr, "export_bits: cannot load %s\n", argv[1]);
    return 1;
  }
  static const char* const entries[] = {"cblas_scopy", "cblas_ccopy", "cblas_sdot", "cblas_cdotc_sub",
                                        "cblas_cdotu_sub", "cblas_sscal", "cblas_dscal", "cblas_cscal",
                                        "vsMul"};
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
    printf("%s %s\n", entries[i], lib_sym(lib, entries[i]) ? "built" : "not built");
  two_vector_entries(lib);
  scale_entries(lib);
  vsmul_entry(lib);
  return 0;
}
