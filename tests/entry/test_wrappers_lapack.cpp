// The LAPACK wrapper bodies in front of drivers defined here that record what
// they receive and answer with the INFO and pivots a test chooses: widening,
// hidden lengths, the choice of the LU driver, INFO and pivot narrowing, the
// pivot scratch, the argument checks and the verbose lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "entry/child_capture.h"
#include "entry/entry.h"
#include "runtime/mem.h"

namespace test_wrappers_lapack {

namespace {

// ---- recording drivers ---------------------------------------------------------------------
struct driver_seen {
  int calls = 0;
  std::string route;           // which driver ran
  std::vector<int64_t> ints;   // the 64-bit integers, in argument order, INFO left out
  std::string letters;         // the option letters
  std::vector<int64_t> lens;   // the hidden letter lengths
  std::vector<const void*> data;
  const int64_t* ipiv = nullptr;
  std::vector<int64_t> pivots_in;  // what a read-only pivot array held
};
driver_seen g_seen;
int64_t g_info = 0;  // what every driver stores in INFO

void note(const char* route, std::vector<int64_t> ints, std::string letters,
          std::vector<int64_t> lens, std::vector<const void*> data, int64_t* info) {
  g_seen.calls++;
  g_seen.route = route;
  g_seen.ints = std::move(ints);
  g_seen.letters = std::move(letters);
  g_seen.lens = std::move(lens);
  g_seen.data = std::move(data);
  *info = g_info;
}

// Writes count pivots whose high halves are set, whatever INFO will say, so
// that both the narrowing and a copy that should not happen show.
void write_pivots(int64_t* ipiv, int64_t count) {
  g_seen.ipiv = ipiv;
  for (int64_t i = 0; i < count; ++i) ipiv[i] = (int64_t{1} << 32) + count - i;
}

void getrf_at(const char* route, const int64_t* m, const int64_t* n, void* a, const int64_t* lda,
              int64_t* ipiv, int64_t* info) {
  note(route, {*m, *n, *lda}, "", {}, {a}, info);
  write_pivots(ipiv, *m < *n ? *m : *n);
}
void getrf_front(const int64_t* m, const int64_t* n, void* a, const int64_t* lda, int64_t* ipiv,
                 int64_t* info) {
  getrf_at("front", m, n, a, lda, ipiv, info);
}
void getrf_offload(const int64_t* m, const int64_t* n, void* a, const int64_t* lda,
                   int64_t* ipiv, int64_t* info) {
  getrf_at("offload", m, n, a, lda, ipiv, info);
}

void gesv_driver(const int64_t* n, const int64_t* nrhs, void* a, const int64_t* lda,
                 int64_t* ipiv, void* b, const int64_t* ldb, int64_t* info) {
  note("gesv", {*n, *nrhs, *lda, *ldb}, "", {}, {a, b}, info);
  write_pivots(ipiv, *n);
}

void getri_driver(const int64_t* n, void* a, const int64_t* lda, const int64_t* ipiv, void* work,
                  const int64_t* lwork, int64_t* info) {
  note("getri", {*n, *lda, *lwork}, "", {}, {a, work}, info);
  g_seen.ipiv = ipiv;
  g_seen.pivots_in.assign(ipiv, ipiv + (ipiv && *n > 0 ? *n : 0));
}

void posv_driver(const char* uplo, const int64_t* n, const int64_t* nrhs, void* a,
                 const int64_t* lda, void* b, const int64_t* ldb, int64_t* info, int64_t luplo) {
  note("posv", {*n, *nrhs, *lda, *ldb}, {*uplo}, {luplo}, {a, b}, info);
}

void gesvd_driver(const char* jobu, const char* jobvt, const int64_t* m, const int64_t* n, void* a,
                  const int64_t* lda, void* s, void* u, const int64_t* ldu, void* vt,
                  const int64_t* ldvt, void* work, const int64_t* lwork, int64_t* info,
                  int64_t lu, int64_t lvt) {
  note("gesvd", {*m, *n, *lda, *ldu, *ldvt, *lwork}, {*jobu, *jobvt}, {lu, lvt},
       {a, s, u, vt, work}, info);
}

void syev_driver(const char* jobz, const char* uplo, const int64_t* n, void* a,
                 const int64_t* lda, void* w, void* work, const int64_t* lwork, int64_t* info,
                 int64_t lz, int64_t lu) {
  note("syev", {*n, *lda, *lwork}, {*jobz, *uplo}, {lz, lu}, {a, w, work}, info);
}

void geev_driver(const char* jobvl, const char* jobvr, const int64_t* n, void* a,
                 const int64_t* lda, void* w, void* vl, const int64_t* ldvl, void* vr,
                 const int64_t* ldvr, void* work, const int64_t* lwork, void* rwork,
                 int64_t* info, int64_t ll, int64_t lr) {
  note("geev", {*n, *lda, *ldvl, *ldvr, *lwork}, {*jobvl, *jobvr}, {ll, lr},
       {a, w, vl, vr, work, rwork}, info);
}

int g_progress_sets = 0;
qvn::progress_fn g_progress = nullptr;
void record_progress(qvn::progress_fn f) {
  g_progress_sets++;
  g_progress = f;
}

// Distinct addresses for the data arguments.
double g_arrays[6][4];
void* arr(int i) { return g_arrays[i]; }

template <class... Args>
std::string fmt(const char* format, Args... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// The output with the verbose header dropped and each call line cut down to
// its call string, after checking that a time and the mode fields follow it.
std::string calls_of(const std::string& out) {
  std::string kept;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t eol = out.find('\n', pos);
    if (eol == std::string::npos) eol = out.size();
    std::string line = out.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.compare(0, 21, "QVN_VERBOSE Orvex(R) ") == 0) continue;
    if (line.compare(0, 12, "QVN_VERBOSE ") == 0) {
      size_t end = line.find(' ', 12);
      EXPECT_NE(end, std::string::npos) << line;
      EXPECT_NE(line.find(" CNR:", end), std::string::npos) << line;
      line = "call " + line.substr(12, end - 12);
    }
    kept += line + "\n";
  }
  return kept;
}

std::string param_error(int pos, const char* name) {
  return "\nOrvex QVN ERROR: Parameter " + std::to_string(pos) + " was incorrect on entry to " +
         name + ".\n";
}

// ---- what reaches the driver -------------------------------------------------------------------
TEST(LapackWrappers, DriversReceiveWidenedIntegersLettersAndLengths) {
  int32_t ipiv[4] = {1, 2, 3, 4}, info = 0;
  const int32_t m = 4, n = 3, neg = -7, lda = 5, ldu = 4, ldvt = 3, lwork = -1, nrhs = 2;
  const int64_t big_info = (int64_t{2} << 32) + 3;  // the caller sees the low half, 3
  const struct {
    const char* what;
    std::function<void()> call;
    const char* route;
    std::vector<int64_t> ints;
    std::string letters;
    std::vector<int64_t> lens;
    std::vector<const void*> data;
  } cases[] = {
      {"getrf",
       [&] {
         qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "DGETRF", &m,
                                    &n, arr(0), &lda, ipiv, &info);
       },
       "front", {4, 3, 5}, "", {}, {arr(0)}},
      {"getri",
       [&] {
         qvn::getri_lp64_wrapper_to(getri_driver, "CGETRI", &neg, arr(0), &lda, ipiv, arr(1),
                                    &nrhs, &info);
       },
       "getri", {-7, 5, 2}, "", {}, {arr(0), arr(1)}},
      {"posv",
       [&] {
         qvn::posv_lp64_wrapper_to(posv_driver, "SPOSV", "l", &n, &neg, arr(0), &lda, arr(1),
                                   &ldu, &info);
       },
       "posv", {3, -7, 5, 4}, "l", {1}, {arr(0), arr(1)}},
      {"gesvd",
       [&] {
         qvn::gesvd_lp64_wrapper_to(gesvd_driver, "SGESVD", "s", "O", &m, &n, arr(0), &lda,
                                    arr(1), arr(2), &ldu, arr(3), &ldvt, arr(4), &lwork, &info);
       },
       "gesvd", {4, 3, 5, 4, 3, -1}, "sO", {1, 1}, {arr(0), arr(1), arr(2), arr(3), arr(4)}},
      {"syev",
       [&] {
         qvn::ssyev_lp64_wrapper_to(syev_driver, "V", "U", &neg, arr(0), &lda, arr(1), arr(2),
                                    &lwork, &info);
       },
       "syev", {-7, 5, -1}, "VU", {1, 1}, {arr(0), arr(1), arr(2)}},
      {"geev",
       [&] {
         qvn::cgeev_lp64_wrapper_to(geev_driver, "n", "V", &n, arr(0), &lda, arr(1), arr(2),
                                    &ldvt, arr(3), &m, arr(4), &lwork, arr(5), &info);
       },
       "geev", {3, 5, 3, 4, -1}, "nV", {1, 1},
       {arr(0), arr(1), arr(2), arr(3), arr(4), arr(5)}},
  };
  for (const auto& c : cases) {
    g_seen = {};
    g_info = big_info;
    info = -99;
    c.call();
    ASSERT_EQ(g_seen.calls, 1) << c.what;
    EXPECT_EQ(g_seen.route, c.route) << c.what;
    EXPECT_EQ(g_seen.ints, c.ints) << c.what;
    EXPECT_EQ(g_seen.letters, c.letters) << c.what;
    EXPECT_EQ(g_seen.lens, c.lens) << c.what;
    EXPECT_EQ(g_seen.data, c.data) << c.what;
    EXPECT_EQ(info, 3) << c.what;
  }
}

TEST(LapackWrappers, GetrfInstallsTheDefaultProgressCallbackOnEveryCall) {
  int32_t ipiv[1], info = 0;
  const int32_t one = 1, bad = -1;
  g_progress_sets = 0;
  g_progress = nullptr;
  qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "SGETRF", &one, &one,
                             arr(0), &one, ipiv, &info);
  EXPECT_EQ(g_progress, &qvn::progress_default);
  // Before the check: a rejected call asks for the slot too.
  std::string out = child_out([&] {
    qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "SGETRF", &bad, &one,
                               arr(0), &one, ipiv, &info);
    std::printf("|%d", g_progress_sets);
  });
  EXPECT_EQ(out, param_error(1, "SGETRF") + "|2");
  const int32_t thread = 0, step = 5;
  EXPECT_EQ(qvn::progress_default(&thread, &step, "SGETRF", 6), 0);
  EXPECT_EQ(qvn::progress_default(nullptr, nullptr, nullptr, 0), 0);
}

TEST(LapackWrappers, GetrfTakesTheOffloadRouteOnlyWhenBothDimensionsAre8192) {
  const struct {
    int32_t m, n;
    const char* route;
  } cases[] = {{8192, 8191, "front"}, {8191, 8192, "front"}, {8192, 8192, "offload"},
               {16, 16, "front"}};
  for (const auto& c : cases) {
    std::vector<int32_t> ipiv(c.m < c.n ? c.m : c.n);
    int32_t info = -1;
    g_seen = {};
    g_info = 0;
    qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "CGETRF", &c.m, &c.n,
                               arr(0), &c.m, ipiv.data(), &info);
    EXPECT_EQ(g_seen.route, c.route) << c.m << "x" << c.n;
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ipiv.front(), static_cast<int32_t>(ipiv.size()));
    EXPECT_EQ(ipiv.back(), 1);
  }
}

// ---- pivots -------------------------------------------------------------------------------------
TEST(LapackWrappers, GetrfReturnsMinMnPivotsNarrowedUnlessInfoIsNegative) {
  const struct {
    int32_t m, n;
    int64_t driver_info;
    bool copied;
  } cases[] = {{16, 16, 0, true},     {5, 3, 2, true},       {17, 17, 0, true},
               {17, 40, 9, true},     {4, 4, -1002, false},  {20, 30, -1002, false},
               {0, 5, 0, false}};
  for (const auto& c : cases) {
    const int64_t k = c.m < c.n ? c.m : c.n;
    std::vector<int32_t> ipiv(k + 1, -9);  // one beyond: never written
    const int32_t lda = c.m > 1 ? c.m : 1;
    int32_t info = 0;
    g_seen = {};
    g_info = c.driver_info;
    qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "DGETRF", &c.m, &c.n,
                               arr(0), &lda, ipiv.data(), &info);
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(info, static_cast<int32_t>(c.driver_info));
    for (int64_t i = 0; i < k; ++i)
      EXPECT_EQ(ipiv[i], c.copied ? k - i : -9) << c.m << "x" << c.n << " entry " << i;
    EXPECT_EQ(ipiv[k], -9);
  }
}

TEST(LapackWrappers, GetriWidensThePivotsInAndNeverWritesThem) {
  for (int32_t n : {1, 16, 17, 40}) {
    std::vector<int32_t> ipiv(n);
    for (int32_t i = 0; i < n; ++i) ipiv[i] = i % 2 ? -i : n - i;
    const std::vector<int32_t> before = ipiv;
    const int32_t lwork = 3 * n;
    int32_t info = 0;
    g_seen = {};
    g_info = 0;
    qvn::getri_lp64_wrapper_to(getri_driver, "SGETRI", &n, arr(0), &n, ipiv.data(), arr(1),
                               &lwork, &info);
    ASSERT_EQ(g_seen.pivots_in.size(), static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(g_seen.pivots_in[i], before[i]) << n << " " << i;
    EXPECT_EQ(ipiv, before);
  }
  // A workspace query: no pivots handed on, the caller's (here none) unread.
  const int32_t n = 40, query = -1;
  int32_t info = 5;
  g_seen = {};
  qvn::getri_lp64_wrapper_to(getri_driver, "DGETRI", &n, arr(0), &n, nullptr, arr(1), &query,
                             &info);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.ipiv, nullptr);
  EXPECT_EQ(info, 0);
}

TEST(LapackWrappers, PivotBlockFailureReportsWorkMemoryAndSkipsTheDriver) {
  const int32_t n = 17, lwork = 100;
  int32_t ipiv[17] = {};
  const struct {
    const char* name;
    std::function<void(int32_t*)> call;
  } cases[] = {
      {"CGETRF",
       [&](int32_t* info) {
         qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "CGETRF", &n,
                                    &n, arr(0), &n, ipiv, info);
       }},
      {"SGETRI",
       [&](int32_t* info) {
         qvn::getri_lp64_wrapper_to(getri_driver, "SGETRI", &n, arr(0), &n, ipiv, arr(1),
                                    &lwork, info);
       }},
      {"SGESV",
       [&](int32_t* info) {
         qvn::gesv_lp64_wrapper_to(gesv_driver, "SGESV", &n, &n, arr(0), &n, ipiv, arr(1), &n,
                                   info);
       }},
  };
  for (const auto& c : cases) {
    std::string out = child_out(
        [&] {
          int32_t info = 0;
          g_seen = {};
          qvn::mem_test_fail_after(0);
          c.call(&info);
          qvn::mem_test_fail_after(-1);
          std::printf("|%d|%d", info, g_seen.calls);
        },
        {{"QVN_VERBOSE", "1"}});
    // No verbose line for a call that could not get its scratch.
    EXPECT_EQ(out, std::string("\nOrvex QVN INTERNAL ERROR: Not enough work memory in function ") +
                       c.name + "\n|-1023|0");
  }
}

// ---- checks and verbose lines -------------------------------------------------------------------
TEST(LapackWrappers, RejectedArgumentsNeverReachTheDriver) {
  int32_t ipiv[4] = {7, 7, 7, 7};
  const int32_t m = 5, n = 3, mneg = -1, lda = 2, ok = 5, ldu = 4, lwork = 10;
  const struct {
    std::function<void(int32_t*)> call;
    std::string message;
    int32_t info;
  } cases[] = {
      {[&](int32_t* info) {
         qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "DGETRF", &mneg,
                                    &n, arr(0), &ok, ipiv, info);
       },
       param_error(1, "DGETRF"), -1},
      {[&](int32_t* info) {
         qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "SGETRF", &n,
                                    &lda, arr(0), &lda, ipiv, info);
       },
       param_error(4, "SGETRF"), -4},
      {[&](int32_t* info) {
         qvn::gesvd_lp64_wrapper_to(gesvd_driver, "DGESVD", "S", "N", &m, &n, arr(0), &ok,
                                    arr(1), arr(2), &ldu, arr(3), &ok, arr(4), &lwork, info);
       },
       param_error(9, "DGESVD"), -9},
      {[&](int32_t* info) {
         qvn::gesvd_lp64_wrapper_to(gesvd_driver, "SGESVD", "o", "O", &m, &n, arr(0), &ok,
                                    arr(1), arr(2), &ok, arr(3), &ok, arr(4), &lwork, info);
       },
       param_error(2, "SGESVD"), -2},
      {[&](int32_t* info) {
         qvn::cgeev_lp64_wrapper_to(geev_driver, "V", "N", &ldu, arr(0), &ldu, arr(1), arr(2),
                                    &n, arr(3), &n, arr(4), &lwork, arr(5), info);
       },
       param_error(8, "CGEEV"), -8},
  };
  for (const auto& c : cases) {
    std::string out = child_out([&] {
      int32_t info = 0;
      g_seen = {};
      c.call(&info);
      std::printf("|%d|%d|%d", info, g_seen.calls, ipiv[0]);
    });
    EXPECT_EQ(out, c.message + "|" + std::to_string(c.info) + "|0|7");
  }
}

TEST(LapackWrappers, VerboseLinesCarryTheCallStringsWithTheInfoAfterTheCall) {
  int32_t ipiv[8] = {};
  const int32_t m = 4, n = 3, neg = -2, lda = 5, ldu = 4, lwork = 64;
  void* const p = ipiv;
  const struct {
    std::function<void(int32_t*)> call;
    int64_t driver_info;
    std::string expected;
  } cases[] = {
      {[&](int32_t* info) {
         qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "CGETRF", &m,
                                    &n, arr(0), &lda, ipiv, info);
       },
       2, fmt("call CGETRF(4,3,%p,5,%p,2)\n", arr(0), p)},
      // A rejected call is listed after its message, with the check's INFO.
      {[&](int32_t* info) {
         qvn::getrf_lp64_wrapper_to(getrf_front, getrf_offload, record_progress, "CGETRF", &neg,
                                    &n, arr(0), &lda, ipiv, info);
       },
       0, param_error(1, "CGETRF") + fmt("call CGETRF(-2,3,%p,5,%p,-1)\n", arr(0), p)},
      {[&](int32_t* info) {
         qvn::gesv_lp64_wrapper_to(gesv_driver, "CGESV", &n, &m, arr(0), &lda, ipiv, arr(1), &ldu,
                                   info);
       },
       0, fmt("call CGESV(3,4,%p,5,%p,%p,4,0)\n", arr(0), p, arr(1))},
      {[&](int32_t* info) {
         qvn::getri_lp64_wrapper_to(getri_driver, "DGETRI", &n, arr(0), &lda, ipiv, arr(1),
                                    &lwork, info);
       },
       -6, fmt("call DGETRI(3,%p,5,%p,%p,64,-6)\n", arr(0), p, arr(1))},
      {[&](int32_t* info) {
         qvn::posv_lp64_wrapper_to(posv_driver, "CPOSV", "U", &n, &m, arr(0), &lda, arr(1), &ldu,
                                   info);
       },
       3, fmt("call CPOSV(U,3,4,%p,5,%p,4,3)\n", arr(0), arr(1))},
      {[&](int32_t* info) {
         qvn::gesvd_lp64_wrapper_to(gesvd_driver, "DGESVD", "A", "s", &m, &n, arr(0), &lda,
                                    arr(1), arr(2), &ldu, arr(3), &n, arr(4), &lwork, info);
       },
       0, fmt("call DGESVD(A,s,4,3,%p,5,%p,%p,4,%p,3,%p,64,0)\n", arr(0), arr(1), arr(2), arr(3),
              arr(4))},
      {[&](int32_t* info) {
         qvn::ssyev_lp64_wrapper_to(syev_driver, "N", "L", &n, arr(0), &lda, arr(1), arr(2),
                                    &lwork, info);
       },
       1, fmt("call SSYEV(N,L,3,%p,5,%p,%p,64,1)\n", arr(0), arr(1), arr(2))},
      {[&](int32_t* info) {
         qvn::cgeev_lp64_wrapper_to(geev_driver, "N", "V", &n, arr(0), &lda, arr(1), arr(2),
                                    &ldu, arr(3), &n, arr(4), &lwork, arr(5), info);
       },
       0, fmt("call CGEEV(N,V,3,%p,5,%p,%p,4,%p,3,%p,64,%p,0)\n", arr(0), arr(1), arr(2),
              arr(3), arr(4), arr(5))},
  };
  for (const auto& c : cases) {
    auto run = [&] {
      int32_t info = 77;
      g_info = c.driver_info;
      c.call(&info);
    };
    std::string out = child_out(run, {{"QVN_VERBOSE", "1"}});
    EXPECT_EQ(calls_of(out), c.expected) << out;
    EXPECT_EQ(child_out(run).find("QVN_VERBOSE"), std::string::npos);  // off: no line
  }
}

}  // namespace

}  // namespace test_wrappers_lapack
