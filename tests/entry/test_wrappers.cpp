// The 32-bit wrappers' argument checks, the CBLAS GEMM entries' checks and
// row-major turn, and the LAPACK wrappers' checks and pivot scratch. Texts
// are compared exactly as they reach standard output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "runtime/mem.h"
#include "entry/child_capture.h"

namespace test_wrappers {

namespace {

std::string param_error(int pos, const char* name) {
  return "\nOrvex QVN ERROR: Parameter " + std::to_string(pos) + " was incorrect on entry to " +
         name + ".\n";
}

// ---- a front end that only records what it was given -----------------------------------
struct gemm_call {
  int calls = 0;
  char ta = 0, tb = 0;
  int64_t m = 0, n = 0, k = 0, lda = 0, ldb = 0, ldc = 0, la = 0, lb = 0;
  const void *alpha = nullptr, *a = nullptr, *b = nullptr, *beta = nullptr;
  void* c = nullptr;
};
gemm_call g_seen;

void recording_front(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                     const int64_t* k, const void* alpha, const void* a, const int64_t* lda,
                     const void* b, const int64_t* ldb, const void* beta, void* c,
                     const int64_t* ldc, int64_t la, int64_t lb) {
  g_seen.calls++;
  g_seen.ta = *transa;
  g_seen.tb = *transb;
  g_seen.m = *m;
  g_seen.n = *n;
  g_seen.k = *k;
  g_seen.lda = *lda;
  g_seen.ldb = *ldb;
  g_seen.ldc = *ldc;
  g_seen.la = la;
  g_seen.lb = lb;
  g_seen.alpha = alpha;
  g_seen.a = a;
  g_seen.b = b;
  g_seen.beta = beta;
  g_seen.c = c;
}

// ---- GEMM argument checks in the Fortran order ------------------------------------------
struct fortran_case {
  const char *ta, *tb;
  int32_t m, n, k, lda, ldb, ldc;
  int expected;  // 0: passes
};

TEST(GemmCheck, ReportsTheFirstBadArgumentUnderThePaddedName) {
  const fortran_case cases[] = {
      {"N", "N", 2, 3, 4, 2, 4, 2, 0},
      {"t", "c", 2, 3, 4, 4, 3, 2, 0},  // lower case letters are accepted
      {"X", "N", 2, 3, 4, 2, 4, 2, 1},
      {"N", "Q", 2, 3, 4, 2, 4, 2, 2},
      {"N", "N", -1, 3, 4, 0, 4, 2, 3},  // m < 0 wins over the bad lda
      {"N", "N", 2, -1, 4, 2, 4, 2, 4},
      {"N", "N", 2, 3, -1, 2, 4, 2, 5},
      {"N", "N", 5, 3, 4, 4, 4, 5, 8},   // lda < m
      {"T", "N", 5, 3, 4, 3, 4, 5, 8},   // lda < k when A is transposed
      {"N", "N", 2, 3, 4, 2, 3, 2, 10},  // ldb < k
      {"N", "T", 2, 3, 4, 2, 2, 2, 10},  // ldb < n when B is transposed
      {"N", "N", 2, 3, 4, 2, 4, 1, 13},
      {"N", "N", 0, 3, 4, 1, 4, 0, 13},  // ldc is compared with max(1, m)
      {"N", "N", 0, 3, 4, 1, 4, 1, 0},
  };
  using check_fn = int32_t (*)(const char*, const char*, const int32_t*, const int32_t*,
                               const int32_t*, const void*, const void*, const int32_t*,
                               const void*, const int32_t*, const void*, const void*,
                               const int32_t*, int64_t, int64_t);
  const struct {
    check_fn check;
    const char* name;
  } checks[] = {{qvn::sgemm_check_args, "SGEMM "},
                {qvn::dgemm_check_args, "DGEMM "},
                {qvn::cgemm_check_args, "CGEMM "},
                {qvn::zgemm_check_args, "ZGEMM "}};
  for (const auto& chk : checks) {
    for (const fortran_case& c : cases) {
      std::string out = child_out([&] {
        int32_t r = chk.check(c.ta, c.tb, &c.m, &c.n, &c.k, nullptr, nullptr, &c.lda, nullptr,
                              &c.ldb, nullptr, nullptr, &c.ldc, 1, 1);
        std::printf("|%d", r);
      });
      std::string expected = c.expected ? param_error(c.expected, chk.name) + "|1" : "|0";
      EXPECT_EQ(out, expected) << chk.name << " case " << c.ta << c.tb << " " << c.m << " "
                               << c.n << " " << c.k << " " << c.lda << " " << c.ldb << " "
                               << c.ldc;
    }
  }
}

TEST(GemmWrapper, WidensAndCallsTheFrontEndWithUnitLetterLengths) {
  const int32_t m = 3, n = 2, k = 4, lda = 5, ldb = 6, ldc = 7;
  float alpha = 1, beta = 0, a = 0, b = 0, c = 0;
  g_seen = {};
  qvn::dgemm_lp64_wrapper_to(recording_front, "T", "n", &m, &n, &k, &alpha, &a, &lda, &b, &ldb,
                             &beta, &c, &ldc);
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.ta, 'T');
  EXPECT_EQ(g_seen.tb, 'n');
  EXPECT_EQ(g_seen.m, 3);
  EXPECT_EQ(g_seen.n, 2);
  EXPECT_EQ(g_seen.k, 4);
  EXPECT_EQ(g_seen.lda, 5);
  EXPECT_EQ(g_seen.ldb, 6);
  EXPECT_EQ(g_seen.ldc, 7);
  EXPECT_EQ(g_seen.la, 1);
  EXPECT_EQ(g_seen.lb, 1);
  EXPECT_EQ(g_seen.alpha, &alpha);
  EXPECT_EQ(g_seen.a, &a);
  EXPECT_EQ(g_seen.b, &b);
  EXPECT_EQ(g_seen.beta, &beta);
  EXPECT_EQ(g_seen.c, &c);
}

TEST(GemmWrapper, RejectedCallComputesNothingAndIsStillListedInVerboseMode) {
  const int32_t m = 2, n = 2, k = 2, lda = 2, ldb = 2, ldc = 2;
  float s = 0;
  auto call = [&] {
    g_seen = {};
    qvn::cgemm_lp64_wrapper_to(recording_front, "X", "N", &m, &n, &k, &s, &s, &lda, &s, &ldb,
                               &s, &s, &ldc);
    std::printf("calls=%d", g_seen.calls);
  };
  EXPECT_EQ(child_out(call), param_error(1, "CGEMM ") + "calls=0");
  EXPECT_EQ(child_out(call, {{"QVN_VERBOSE", "0"}}), param_error(1, "CGEMM ") + "calls=0");

  std::string out = child_out(call, {{"QVN_VERBOSE", "1"}});
  const std::string err = param_error(1, "CGEMM ");
  ASSERT_EQ(out.compare(0, err.size(), err), 0) << out;
  // The header, then the rejected call's own line; the front end never ran.
  size_t line = out.find("\nQVN_VERBOSE CGEMM(X,N,2,2,2,");
  ASSERT_NE(line, std::string::npos) << out;
  EXPECT_EQ(out.find("QVN_VERBOSE Orvex(R) QVN 2018.0"), err.size()) << out;
  EXPECT_NE(out.find(" CNR:OFF Dyn:1 FastMM:1 TID:0  NThr:1\ncalls=0", line), std::string::npos)
      << out;
}

// ---- CBLAS GEMM entries -------------------------------------------------------------------
struct cblas_case {
  int32_t layout, ta, tb, m, n, k, lda, ldb, ldc;
  int expected;
};

TEST(CblasGemm, ChecksInTheCblasOrderWithTheLayoutAfterTheSizes) {
  const cblas_case cases[] = {
      {0, 111, 111, 2, 2, 2, 2, 2, 2, 1},      // bad layout alone
      {0, 0, 111, 2, 2, 2, 2, 2, 2, 2},        // bad layout and bad TransA: 2
      {0, 111, 114, 2, 2, 2, 2, 2, 2, 3},
      {0, 111, 111, -1, 2, 2, 2, 2, 2, 4},     // bad layout and negative M: 4
      {102, 111, 111, 2, -2, 2, 2, 2, 2, 5},
      {101, 111, 111, 2, 2, -3, 2, 2, 2, 6},
      {101, 111, 111, 3, 2, 5, 4, 2, 2, 9},    // row-major lda < K
      {101, 111, 111, 3, 2, 5, 5, 2, 2, 0},
      {101, 112, 111, 3, 2, 5, 2, 2, 2, 9},    // row-major transposed A: lda < M
      {101, 111, 111, 3, 4, 5, 5, 3, 4, 11},   // row-major ldb < N
      {101, 111, 113, 3, 4, 5, 5, 4, 4, 11},   // row-major transposed B: ldb < K
      {101, 111, 111, 3, 4, 5, 5, 4, 3, 14},   // row-major ldc < N
      {102, 111, 111, 3, 4, 5, 2, 5, 3, 9},    // column-major lda < M
      {102, 113, 111, 3, 4, 5, 4, 5, 3, 9},    // column-major transposed A: lda < K
      {102, 111, 111, 3, 4, 5, 3, 4, 3, 11},   // column-major ldb < K
      {102, 111, 112, 3, 4, 5, 3, 3, 3, 11},   // column-major transposed B: ldb < N
      {102, 111, 111, 3, 4, 5, 3, 5, 2, 14},   // column-major ldc < M
      {102, 111, 111, 0, 0, 0, 1, 1, 1, 0},    // empty sizes pass
  };
  const struct {
    void (*entry)(qvn::gemm_front_fn, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  const void*, const void*, int32_t, const void*, int32_t, const void*, void*,
                  int32_t);
    const char* name;
  } entries[] = {{qvn::cblas_sgemm_to, "cblas_sgemm"},
                 {qvn::cblas_dgemm_to, "cblas_dgemm"},
                 {qvn::cblas_cgemm_to, "cblas_cgemm"},
                 {qvn::cblas_zgemm_to, "cblas_zgemm"}};
  double s[2] = {0, 0};
  for (const auto& e : entries) {
    for (const cblas_case& c : cases) {
      std::string out = child_out([&] {
        g_seen = {};
        e.entry(recording_front, c.layout, c.ta, c.tb, c.m, c.n, c.k, s, s, c.lda, s, c.ldb, s,
                s, c.ldc);
        std::printf("calls=%d", g_seen.calls);
      });
      std::string expected =
          c.expected ? param_error(c.expected, e.name) + "calls=0" : std::string("calls=1");
      EXPECT_EQ(out, expected) << e.name << " layout " << c.layout << " trans " << c.ta << "/"
                               << c.tb << " sizes " << c.m << "," << c.n << "," << c.k
                               << " ld " << c.lda << "," << c.ldb << "," << c.ldc;
    }
  }
}

TEST(CblasGemm, RowMajorSwapsTheOperandsAndKeepsTheLetters) {
  double alpha = 2, beta = 3, a[8] = {}, b[12] = {}, c[6] = {};
  g_seen = {};
  qvn::cblas_dgemm_to(recording_front, 101, 111, 112, 2, 3, 4, &alpha, a, 4, b, 4, &beta, c, 3);
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.ta, 'T');
  EXPECT_EQ(g_seen.tb, 'N');
  EXPECT_EQ(g_seen.m, 3);
  EXPECT_EQ(g_seen.n, 2);
  EXPECT_EQ(g_seen.k, 4);
  EXPECT_EQ(g_seen.a, b);
  EXPECT_EQ(g_seen.lda, 4);
  EXPECT_EQ(g_seen.b, a);
  EXPECT_EQ(g_seen.c, c);
  EXPECT_EQ(g_seen.ldc, 3);
  EXPECT_EQ(g_seen.alpha, &alpha);
  EXPECT_EQ(g_seen.beta, &beta);

  float z[2] = {};
  g_seen = {};
  qvn::cblas_cgemm_to(recording_front, 101, 113, 111, 2, 2, 2, z, z, 2, z, 2, z, z, 2);
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.ta, 'N');
  EXPECT_EQ(g_seen.tb, 'C');

  g_seen = {};
  qvn::cblas_zgemm_to(recording_front, 102, 113, 112, 2, 3, 4, z, a, 4, b, 3, z, c, 2);
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.ta, 'C');
  EXPECT_EQ(g_seen.tb, 'T');
  EXPECT_EQ(g_seen.m, 2);
  EXPECT_EQ(g_seen.n, 3);
  EXPECT_EQ(g_seen.a, a);
  EXPECT_EQ(g_seen.b, b);
}

// ---- LAPACK argument checks -------------------------------------------------------------------
TEST(LapackCheck, GetrfSetsInfoAndReportsUnderItsName) {
  const struct {
    int32_t (*check)(const int32_t*, const int32_t*, const void*, const int32_t*,
                     const int32_t*, int32_t*);
    const char* name;
  } checks[] = {{qvn::cgetrf_check_args, "CGETRF"},
                {qvn::dgetrf_check_args, "DGETRF"},
                {qvn::sgetrf_check_args, "SGETRF"}};
  const struct {
    int32_t m, n, lda, info;
  } cases[] = {{-1, 2, 1, -1}, {3, -2, 3, -2}, {3, 2, 2, -4}, {0, 0, 1, 0}, {3, 2, 3, 0}};
  for (const auto& chk : checks) {
    for (const auto& c : cases) {
      std::string out = child_out([&] {
        int32_t info = 77;
        int32_t r = chk.check(&c.m, &c.n, nullptr, &c.lda, nullptr, &info);
        std::printf("|%d|%d", r, info);
      });
      std::string expected = c.info ? param_error(-c.info, chk.name) + "|1|" +
                                          std::to_string(c.info)
                                    : std::string("|0|0");
      EXPECT_EQ(out, expected) << chk.name << " " << c.m << " " << c.n << " " << c.lda;
    }
  }
}

TEST(LapackCheck, CgeevAndGesvdTestTheirJobsAndDimensions) {
  const struct {
    const char *jl, *jr;
    int32_t n, lda, ldvl, ldvr, info;
  } geev[] = {{"V", "N", 4, 4, 3, 1, -8}, {"N", "N", 4, 4, 1, 1, 0}, {"x", "N", 4, 4, 4, 4, -1},
              {"n", "Y", 4, 4, 4, 4, -2}, {"v", "v", -1, 1, 1, 1, -3},
              {"N", "N", 4, 3, 1, 1, -5}, {"N", "N", 4, 4, 0, 1, -8},
              {"N", "V", 4, 4, 1, 3, -10}, {"V", "V", 4, 4, 4, 4, 0}};
  for (const auto& c : geev) {
    std::string out = child_out([&] {
      int32_t info = 5;
      int32_t r = qvn::cgeev_check_args(c.jl, c.jr, &c.n, nullptr, &c.lda, nullptr, nullptr,
                                        &c.ldvl, nullptr, &c.ldvr, nullptr, nullptr, nullptr,
                                        &info);
      std::printf("|%d|%d", r, info);
    });
    std::string expected = c.info ? param_error(-c.info, "CGEEV") + "|1|" +
                                        std::to_string(c.info)
                                  : std::string("|0|0");
    EXPECT_EQ(out, expected) << c.jl << c.jr << " n " << c.n;
  }

  const struct {
    const char *ju, *jvt;
    int32_t m, n, lda, ldu, ldvt, info;
  } gesvd[] = {{"O", "O", 5, 3, 5, 1, 1, -2}, {"S", "N", 5, 3, 5, 4, 1, -9},
               {"S", "N", 5, 3, 5, 5, 1, 0},  {"Z", "N", 5, 3, 5, 5, 1, -1},
               {"N", "Z", 5, 3, 5, 5, 1, -2}, {"N", "N", -5, 3, 5, 1, 1, -3},
               {"N", "N", 5, -3, 5, 1, 1, -4}, {"N", "N", 5, 3, 4, 1, 1, -6},
               {"N", "N", 5, 3, 5, 0, 1, -9}, {"A", "N", 5, 3, 5, 4, 1, -9},
               {"N", "A", 5, 3, 5, 1, 2, -11}, {"N", "s", 5, 3, 5, 1, 2, -11},
               {"N", "s", 5, 3, 5, 1, 3, 0},  {"o", "a", 5, 3, 5, 1, 3, 0}};
  const struct {
    int32_t (*check)(const char*, const char*, const int32_t*, const int32_t*, const void*,
                     const int32_t*, const void*, const void*, const int32_t*, const void*,
                     const int32_t*, const void*, const int32_t*, int32_t*);
    const char* name;
  } checks[] = {{qvn::dgesvd_check_args, "DGESVD"}, {qvn::sgesvd_check_args, "SGESVD"}};
  for (const auto& chk : checks) {
    for (const auto& c : gesvd) {
      std::string out = child_out([&] {
        int32_t info = 5;
        int32_t r = chk.check(c.ju, c.jvt, &c.m, &c.n, nullptr, &c.lda, nullptr, nullptr, &c.ldu,
                              nullptr, &c.ldvt, nullptr, nullptr, &info);
        std::printf("|%d|%d", r, info);
      });
      std::string expected = c.info ? param_error(-c.info, chk.name) + "|1|" +
                                          std::to_string(c.info)
                                    : std::string("|0|0");
      EXPECT_EQ(out, expected) << chk.name << " " << c.ju << c.jvt << " " << c.m << "x" << c.n;
    }
  }
}

// ---- pivot scratch and the GESV wrapper body ----------------------------------------------------
TEST(PivotScratch, LocalUpToSixteenEntriesThenAnAlignedBlock) {
  int32_t info = 0;
  qvn::pivot_scratch s;
  for (int64_t count : {-3, 0, 1, 16}) {
    ASSERT_EQ(qvn::pivot_scratch_get(&s, count, "CGETRF", 6, &info), s.local) << count;
    EXPECT_EQ(s.count, count > 1 ? count : 1);
    qvn::pivot_scratch_release(&s);
  }
  int64_t* p = qvn::pivot_scratch_get(&s, 17, "CGETRF", 6, &info);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, s.local);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
  for (int i = 0; i < 17; ++i) p[i] = i;  // the whole block is usable
  qvn::pivot_scratch_release(&s);
  EXPECT_EQ(info, 0);
}

TEST(PivotScratch, NarrowingKeepsTheLowHalf) {
  const int64_t wide[3] = {5, (int64_t{1} << 32) + 7, -2};
  int32_t narrow[3] = {};
  qvn::pivots_narrow(narrow, wide, 3);
  EXPECT_EQ(narrow[0], 5);
  EXPECT_EQ(narrow[1], 7);
  EXPECT_EQ(narrow[2], -2);
  int64_t back[3] = {};
  qvn::pivots_widen(back, narrow, 3);
  EXPECT_EQ(back[2], -2);
  EXPECT_EQ(qvn::info_narrow(-1023), -1023);
  EXPECT_EQ(qvn::info_narrow((int64_t{3} << 32) | 9), 9);
}

// A driver whose INFO and pivots the test chooses.
int64_t g_driver_info = 0;
int g_driver_calls = 0;
void scripted_gesv(const int64_t* n, const int64_t*, void*, const int64_t*, int64_t* ipiv, void*,
                   const int64_t*, int64_t* info) {
  ++g_driver_calls;
  *info = g_driver_info;
  if (g_driver_info >= 0)
    for (int64_t i = 0; i < *n; ++i) ipiv[i] = *n - i + (int64_t{1} << 32);
}

TEST(GesvWrapper, PivotsReturnOnlyWhenTheDriverAcceptedItsArguments) {
  for (int32_t n : {3, 20}) {  // the local scratch and an allocated one
    const int32_t nrhs = 1, lda = n, ldb = n;
    std::vector<int32_t> ipiv(n, -9);
    int32_t info = 0;
    float a = 0, b = 0;

    g_driver_info = 0;
    qvn::gesv_lp64_wrapper_to(scripted_gesv, "SGESV", &n, &nrhs, &a, &lda, ipiv.data(), &b,
                              &ldb, &info);
    EXPECT_EQ(info, 0);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(ipiv[i], n - i) << i;

    g_driver_info = 2;  // a singular factor: the pivots are still valid
    std::fill(ipiv.begin(), ipiv.end(), -9);
    qvn::gesv_lp64_wrapper_to(scripted_gesv, "CGESV", &n, &nrhs, &a, &lda, ipiv.data(), &b,
                              &ldb, &info);
    EXPECT_EQ(info, 2);
    EXPECT_EQ(ipiv[0], n);

    g_driver_info = -4;  // rejected: the caller's array is left alone
    std::fill(ipiv.begin(), ipiv.end(), -9);
    qvn::gesv_lp64_wrapper_to(scripted_gesv, "SGESV", &n, &nrhs, &a, &lda, ipiv.data(), &b,
                              &ldb, &info);
    EXPECT_EQ(info, -4);
    for (int32_t v : ipiv) EXPECT_EQ(v, -9);
  }
  // n = 0: the one-entry local scratch, nothing copied back.
  const int32_t zero = 0, one = 1;
  int32_t pivot = -9, info = 5;
  g_driver_info = 0;
  qvn::gesv_lp64_wrapper_to(scripted_gesv, "SGESV", &zero, &one, nullptr, &one, &pivot, nullptr,
                            &one, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(pivot, -9);
}

TEST(GesvWrapper, ScratchFailureReportsWorkMemoryAndSkipsTheDriver) {
  std::string out = child_out([] {
    const int32_t n = 17, nrhs = 1;
    int32_t ipiv[17] = {}, info = 0;
    g_driver_calls = 0;
    qvn::mem_test_fail_after(0);
    qvn::gesv_lp64_wrapper_to(scripted_gesv, "CGESV", &n, &nrhs, nullptr, &n, ipiv, nullptr, &n,
                              &info);
    qvn::mem_test_fail_after(-1);
    std::printf("|%d|%d", info, g_driver_calls);
  }, {{"QVN_VERBOSE", "1"}});
  // No verbose line for a call that could not get its scratch.
  EXPECT_EQ(out, "\nOrvex QVN INTERNAL ERROR: Not enough work memory in function CGESV\n|-1023|0");
}

TEST(GesvWrapper, VerboseLinePrintsTheCallersInfoAfterTheCall) {
  std::string out = child_out([] {
    const int32_t n = 2, nrhs = 1;
    int32_t ipiv[2] = {}, info = 0;
    g_driver_info = -3;
    qvn::gesv_lp64_wrapper_to(scripted_gesv, "SGESV", &n, &nrhs, nullptr, &n, ipiv, nullptr, &n,
                              &info);
  }, {{"QVN_VERBOSE", "1"}});
  EXPECT_NE(out.find("\nQVN_VERBOSE SGESV(2,1,(nil),2,0x"), std::string::npos) << out;
  EXPECT_NE(out.find(",(nil),2,-3) "), std::string::npos) << out;
}

}  // namespace

}  // namespace test_wrappers
