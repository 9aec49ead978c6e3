// The CBLAS level-1 exports end to end, through the shared library as a host
// program sees it: loaded with dlopen, once per CPU type the debugging
// override can choose and with the reproducible variants selected, each
// result compared with a long-double reference. Also: the library exports
// its public entries and nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "test_paths.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/targets.h"

namespace test_cblas_exports {

namespace {

using scopy_t = void (*)(int, const float*, int, float*, int);
using ccopy_t = void (*)(int, const void*, int, void*, int);
using sdot_t = float (*)(int, const float*, int, const float*, int);
using cdot_t = void (*)(int, const void*, int, const void*, int, void*);
using sscal_t = void (*)(int, float, float*, int);
using dscal_t = void (*)(int, double, double*, int);
using cscal_t = void (*)(int, const void*, void*, int);

struct exports {
  scopy_t scopy;
  ccopy_t ccopy;
  sdot_t sdot;
  cdot_t cdotc, cdotu;
  sscal_t sscal;
  dscal_t dscal;
  cscal_t cscal;
};

// Position of logical element i of a vector of n elements with increment inc.
int64_t at(int n, int inc, int i) {
  return inc >= 0 ? int64_t{i} * inc : int64_t{n - 1 - i} * -inc;
}
size_t span(int n, int inc) { return n <= 0 ? 1 : size_t(int64_t{n - 1} * std::abs(inc) + 1); }

float value(int seed, int i) {
  // Values of mixed sign and magnitude so that summation orders differ.
  uint32_t h = uint32_t(seed * 2654435761u) ^ uint32_t(i * 40503u + 17u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (float(h % 20001u) - 10000.0f) / 1024.0f;
}

struct report {
  std::ostringstream s;
  int errors = 0;
  template <class T>
  void fail(const char* what, int n, int incx, int incy, T got, T want) {
    if (errors++ < 20)
      s << what << " n=" << n << " incx=" << incx << " incy=" << incy << " got " << got
        << " want " << want << "\n";
  }
};

constexpr float eps = 5.9604645e-08f;  // unit roundoff of binary32

void check_copies(const exports& e, report& r, int n, int incx, int incy) {
  std::vector<float> x(2 * span(n, incx)), y(2 * span(n, incy), -7.0f);
  for (size_t i = 0; i < x.size(); ++i) x[i] = value(1, int(i));
  std::vector<float> want = y;
  for (int i = 0; i < n; ++i) want[at(n, incy, i)] = x[at(n, incx, i)];
  e.scopy(n, x.data(), incx, y.data(), incy);
  for (size_t i = 0; i < y.size(); ++i)
    if (y[i] != want[i]) r.fail("scopy", n, incx, incy, y[i], want[i]);

  std::fill(y.begin(), y.end(), -7.0f);
  want = y;
  for (int i = 0; i < n; ++i) {
    want[2 * at(n, incy, i)] = x[2 * at(n, incx, i)];
    want[2 * at(n, incy, i) + 1] = x[2 * at(n, incx, i) + 1];
  }
  e.ccopy(n, x.data(), incx, y.data(), incy);
  for (size_t i = 0; i < y.size(); ++i)
    if (y[i] != want[i]) r.fail("ccopy", n, incx, incy, y[i], want[i]);
}

void check_dots(const exports& e, report& r, int n, int incx, int incy) {
  std::vector<float> x(2 * span(n, incx)), y(2 * span(n, incy));
  for (size_t i = 0; i < x.size(); ++i) x[i] = value(2, int(i));
  for (size_t i = 0; i < y.size(); ++i) y[i] = value(3, int(i));

  long double ref = 0, mag = 0;
  for (int i = 0; i < n; ++i) {
    long double p = (long double)x[at(n, incx, i)] * y[at(n, incy, i)];
    ref += p;
    mag += std::fabs(p);
  }
  float got = e.sdot(n, x.data(), incx, y.data(), incy);
  if (std::fabs(got - ref) > 2.0L * (n + 1) * eps * mag + 1e-30L)
    r.fail("sdot", n, incx, incy, (long double)got, ref);

  for (int conj = 0; conj < 2; ++conj) {
    std::complex<long double> cref = 0;
    long double cmag = 0;
    for (int i = 0; i < n; ++i) {
      std::complex<long double> a(x[2 * at(n, incx, i)], x[2 * at(n, incx, i) + 1]);
      std::complex<long double> b(y[2 * at(n, incy, i)], y[2 * at(n, incy, i) + 1]);
      if (conj) a = std::conj(a);
      cref += a * b;
      cmag += std::abs(a) * std::abs(b);
    }
    float res[2] = {99.0f, 99.0f};
    (conj ? e.cdotc : e.cdotu)(n, x.data(), incx, y.data(), incy, res);
    long double tol = 4.0L * (n + 2) * eps * cmag + 1e-30L;
    if (std::fabs(res[0] - cref.real()) > tol || std::fabs(res[1] - cref.imag()) > tol) {
      r.fail(conj ? "cdotc re" : "cdotu re", n, incx, incy, (long double)res[0], cref.real());
      r.fail(conj ? "cdotc im" : "cdotu im", n, incx, incy, (long double)res[1], cref.imag());
    }
  }
}

void check_scales(const exports& e, report& r, int n, int incx) {
  const size_t len = 2 * span(n, incx);
  std::vector<float> x(len), x0(len);
  for (size_t i = 0; i < len; ++i) x0[i] = value(4, int(i));

  x = x0;
  const float a = -1.75f;
  e.sscal(n, a, x.data(), incx);
  std::vector<bool> hit(len, false);
  for (int i = 0; i < n; ++i) hit[at(n, incx, i)] = true;
  for (size_t i = 0; i < len; ++i) {
    // Exact: a has few significant bits. With incx = 0 the one element is
    // scaled n times.
    float want = x0[i];
    if (hit[i]) {
      int times = incx == 0 ? n : 1;
      for (int t = 0; t < times; ++t) want = want * a;
    }
    if (x[i] != want) r.fail("sscal", n, incx, 0, x[i], want);
  }

  std::vector<double> d(len), d0(len);
  for (size_t i = 0; i < len; ++i) d0[i] = d[i] = value(5, int(i));
  e.dscal(n, 0.3, d.data(), incx);
  for (size_t i = 0; i < len; ++i) {
    double want = d0[i];
    if (hit[i]) {
      int times = incx == 0 ? n : 1;
      for (int t = 0; t < times; ++t) want = want * 0.3;
    }
    if (d[i] != want) r.fail("dscal", n, incx, 0, d[i], want);
  }

  if (incx == 0) return;  // repeated complex scaling: rounding compounds
  x = x0;
  const float ca[2] = {0.8125f, -1.5f};
  e.cscal(n, ca, x.data(), incx);
  for (size_t k = 0; k < len / 2; ++k) {
    long double re = (long double)ca[0] * x0[2 * k] - (long double)ca[1] * x0[2 * k + 1];
    long double im = (long double)ca[0] * x0[2 * k + 1] + (long double)ca[1] * x0[2 * k];
    long double wre = hit[k] ? re : x0[2 * k], wim = hit[k] ? im : x0[2 * k + 1];
    long double tol = hit[k] ? 4.0L * eps *
                                   (std::fabs((long double)ca[0] * x0[2 * k]) +
                                    std::fabs((long double)ca[1] * x0[2 * k + 1]) +
                                    std::fabs((long double)ca[0] * x0[2 * k + 1]) +
                                    std::fabs((long double)ca[1] * x0[2 * k]))
                             : 0.0L;
    if (std::fabs(x[2 * k] - wre) > tol || std::fabs(x[2 * k + 1] - wim) > tol) {
      r.fail("cscal re", n, incx, 0, (long double)x[2 * k], wre);
      r.fail("cscal im", n, incx, 0, (long double)x[2 * k + 1], wim);
    }
  }
}

// Runs every export over a table of sizes and increments; prints what failed.
void run_all_exports() {
  void* lib = dlopen(QVN_SHARED_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::printf("cannot load: %s\n", dlerror());
    return;
  }
  exports e;
  e.scopy = reinterpret_cast<scopy_t>(dlsym(lib, "cblas_scopy"));
  e.ccopy = reinterpret_cast<ccopy_t>(dlsym(lib, "cblas_ccopy"));
  e.sdot = reinterpret_cast<sdot_t>(dlsym(lib, "cblas_sdot"));
  e.cdotc = reinterpret_cast<cdot_t>(dlsym(lib, "cblas_cdotc_sub"));
  e.cdotu = reinterpret_cast<cdot_t>(dlsym(lib, "cblas_cdotu_sub"));
  e.sscal = reinterpret_cast<sscal_t>(dlsym(lib, "cblas_sscal"));
  e.dscal = reinterpret_cast<dscal_t>(dlsym(lib, "cblas_dscal"));
  e.cscal = reinterpret_cast<cscal_t>(dlsym(lib, "cblas_cscal"));
  if (!e.scopy || !e.ccopy || !e.sdot || !e.cdotc || !e.cdotu || !e.sscal || !e.dscal ||
      !e.cscal) {
    std::printf("missing export\n");
    return;
  }
  report r;
  const int sizes[] = {-2, 0, 1, 2, 3, 5, 7, 8, 15, 16, 17, 31, 33, 64, 65, 100, 257, 1000};
  const int incs[][2] = {{1, 1}, {2, 3}, {-1, 1}, {1, -2}, {-3, -1}, {0, 1}};
  for (int n : sizes) {
    for (const auto& inc : incs) {
      if (inc[0] != 0) check_copies(e, r, n, inc[0], inc[1]);
      check_dots(e, r, n, inc[0], inc[1]);
      check_scales(e, r, n, inc[0]);
    }
  }
  std::printf("%s%d errors\n", r.s.str().c_str(), r.errors);
}

// The override's instruction-set levels and the target each one runs.
const struct {
  const char* level;
  qvn_test::target target;
} k_levels[] = {
    {"0", qvn_test::target::def},    {"2", qvn_test::target::mc},
    {"3", qvn_test::target::mc3},    {"4", qvn_test::target::avx},
    {"6", qvn_test::target::avx2},   {"7", qvn_test::target::avx512},
    {"8", qvn_test::target::avx512_tkr},
};

class CblasExports : public ::testing::TestWithParam<int> {};

TEST_P(CblasExports, MatchTheLongDoubleReference) {
  const auto& l = k_levels[GetParam()];
  QVN_REQUIRE_TARGET(l.target);
  for (const char* cbwr : {"", "AUTO"}) {
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", l.level}};
    if (*cbwr) env.push_back({"QVN_CBWR", cbwr});
    qvn_test::child_result res = qvn_test::run_in_child(run_all_exports, env);
    EXPECT_EQ(res.exit_code, 0);
    EXPECT_EQ(res.out, "0 errors\n") << "level " << l.level << " QVN_CBWR=" << cbwr;
  }
}

INSTANTIATE_TEST_SUITE_P(PerCpuType, CblasExports, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string("level") + k_levels[p.param].level + "_" +
                                  qvn_test::target_name(k_levels[p.param].target);
                         });

TEST(CblasExports, VerboseLineThroughTheExport) {
  qvn_test::child_result res = qvn_test::run_in_child(
      [] {
        void* lib = dlopen(QVN_SHARED_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
        auto sdot = reinterpret_cast<sdot_t>(dlsym(lib, "cblas_sdot"));
        float x[3] = {1, 2, 3};
        std::printf("%g\n", sdot(3, x, 1, x, 1));
      },
      {{"QVN_VERBOSE", "1"}});
  EXPECT_NE(res.out.find("QVN_VERBOSE Orvex(R) QVN 2018.0"), std::string::npos) << res.out;
  EXPECT_NE(res.out.find("QVN_VERBOSE SDOT(3,0x"), std::string::npos) << res.out;
  EXPECT_NE(res.out.find(" CNR:OFF Dyn:1 FastMM:1 TID:0  NThr:1\n14\n"), std::string::npos)
      << res.out;
}

TEST(SharedLibrary, ExportsOnlyThePublicEntries) {
  const std::set<std::string> public_names = {
      "cblas_ccopy", "cblas_cdotc_sub", "cblas_cdotu_sub", "cblas_cgemm", "cblas_cscal",
      "cblas_dgemm", "cblas_dscal",     "cblas_scopy",     "cblas_sdot",  "cblas_sgemm",
      "cblas_sscal", "cblas_zgemm",     "cgeev_",          "cgesv_",      "cgetrf_",
      "cgetri_",     "cposv_",          "dgesvd_",         "dgetrf_",     "dgetri_",
      "sgesv_",      "sgesvd_",         "sgetrf_",         "sgetri_",     "sposv_",
      "ssyev_",      "vsMul"};
  const std::string cmd = std::string("nm -D --defined-only '") + QVN_SHARED_LIB_PATH + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> seen;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    char addr[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) seen.insert(name);
  }
  ASSERT_EQ(pclose(p), 0) << cmd;
  for (const std::string& s : seen) EXPECT_TRUE(public_names.count(s)) << "exported: " << s;
  for (const char* s : {"cblas_scopy", "cblas_ccopy", "cblas_sdot", "cblas_cdotc_sub",
                        "cblas_cdotu_sub", "cblas_sscal", "cblas_dscal", "cblas_cscal",
                        "cblas_sgemm", "cblas_cgemm", "cblas_zgemm", "sgesvd_", "dgesvd_",
                        "cgeev_"})
    EXPECT_TRUE(seen.count(s)) << "missing export: " << s;
}

}  // namespace

}  // namespace test_cblas_exports
