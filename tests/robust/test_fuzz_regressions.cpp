// Faults the fuzzing harness (tests/fuzz) found, each kept as a case here so
// the plain suites catch them again: a rejected call must report its first bad
// argument and touch nothing (no pivots read, no scratch allocated for a size
// it never accepted), and CBLAS codes that are no enum value are ordinary
// bad arguments. Each call runs in a child: a fault kills it, and its output
// is the report.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "qvn_custom_lumora.h"
#include "support/child.h"
#include "support/guard_pages.h"

namespace test_fuzz_regressions {

namespace {

std::string report(int position, const char* name) {
  return "\nOrvex QVN ERROR: Parameter " + std::to_string(position) + " was incorrect on entry to " +
         name + ".\n";
}

// Every array of these calls is an inaccessible page.
void* none() { return const_cast<void*>(qvn_test::no_access_page()); }

// GETRI and GESV take their pivots through a scratch of n entries; the
// arguments must be checked before it: a bad LWORK with a valid n read the
// caller's pivots, and a huge n asked for gigabytes (or reported a memory
// failure) instead of naming the bad argument.
TEST(FuzzRegressions, PivotDriversRejectBeforeTheirScratch) {
  struct row {
    const char* what;
    int n, nrhs, lda, ldb, lwork;  // nrhs, ldb: GESV; lwork: GETRI
    bool getri;
    int position;
    const char* name;
  } rows[] = {
      {"getri bad lwork", 32, 0, 32, 0, -2, true, 6, "DGETRI"},
      {"getri lwork one short", 32, 0, 32, 0, 31, true, 6, "DGETRI"},
      {"getri huge n, bad lda", INT_MAX, 0, 1, 0, INT_MAX, true, 3, "DGETRI"},
      {"gesv huge n, bad nrhs", INT_MAX, -1, INT_MAX, INT_MAX, 0, false, 2, "SGESV "},
      {"gesv huge n, bad lda", INT_MAX, 1, 1, INT_MAX, 0, false, 4, "SGESV "},
      {"gesv bad ldb", 40, 3, 40, 39, 0, false, 7, "SGESV "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    int info = 12345;
    const qvn_test::child_result c = qvn_test::run_in_child([&] {
      if (r.getri)
        dgetri_(&r.n, static_cast<double*>(none()), &r.lda, static_cast<const int*>(none()),
                static_cast<double*>(none()), &r.lwork, &info);
      else
        sgesv_(&r.n, &r.nrhs, static_cast<float*>(none()), &r.lda, static_cast<int*>(none()),
               static_cast<float*>(none()), &r.ldb, &info);
      std::printf("info=%d", info);
    });
    EXPECT_EQ(c.signal, 0);
    EXPECT_EQ(c.out, report(r.position, r.name) + "info=" + std::to_string(-r.position));
  }
}

// Layout and transposition codes arrive from C as any int: codes outside the
// enums' values (here through an int-typed pointer, as a C caller passes
// them) are reported by position like 0 or 114.
TEST(FuzzRegressions, GemmCodesOutsideTheEnums) {
  using int_gemm = void (*)(int, int, int, int, int, int, double, const double*, int, const double*,
                            int, double, double*, int);
  const int_gemm gemm = reinterpret_cast<int_gemm>(&cblas_dgemm);
  const struct { int layout, ta, tb, position; } rows[] = {
      {CblasColMajor, INT_MIN, CblasNoTrans, 2}, {CblasColMajor, CblasNoTrans, INT_MAX, 3},
      {INT_MAX, CblasNoTrans, CblasTrans, 1},    {-1, CblasTrans, CblasNoTrans, 1},
      {CblasRowMajor, 0x7fff0070, CblasNoTrans, 2},
  };
  for (const auto& r : rows) {
    const qvn_test::child_result c = qvn_test::run_in_child([&] {
      gemm(r.layout, r.ta, r.tb, 2, 2, 2, 1.0, static_cast<double*>(none()), 2,
           static_cast<double*>(none()), 2, 0.0, static_cast<double*>(none()), 2);
    });
    EXPECT_EQ(c.signal, 0) << r.layout << " " << r.ta << " " << r.tb;
    EXPECT_EQ(c.out, report(r.position, "cblas_dgemm")) << r.layout << " " << r.ta << " " << r.tb;
  }
}

}  // namespace

}  // namespace test_fuzz_regressions
