// The error handler: what each status prints, how the name is cut, the
// handler slot, the C-entry reporter and the allocation-failure tests.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "entry/diag.h"
#include "support/child.h"
#include "entry/child_capture.h"

namespace test_xerbla {

namespace {

using qvn_test::run_in_child;

const std::string kParam = "Orvex QVN ERROR: Parameter ";
const std::string kCond = "Orvex QVN INTERNAL ERROR: Condition ";

struct status_case {
  const char* name;
  int64_t len;
  int32_t status;
  std::string expected;  // between the leading and the closing line feed
};

TEST(Xerbla, EachStatusPrintsItsMessage) {
  const status_case cases[] = {
      {"DGETRF", 6, 3, kParam + "3 was incorrect on entry to DGETRF."},
      {"DGETRF", 6, -1002, kCond + "1002 detected in function DGETRF."},
      {"DGETRF", 6, 0, kCond + "0 detected in function DGETRF."},
      {"DGETRF", 6, INT_MIN, kCond + "-2147483648 detected in function DGETRF."},
      {"SGESVD", 6, 1000,
       "Orvex QVN INTERNAL ERROR: Insufficient workspace available in function SGESVD."},
      {"CGEEV ", 6, 1001, "Orvex QVN ERROR: Incompatible optional parameters on entry to CGEEV ."},
      {"CGETRF", 6, 1212, "Orvex QVN INTERNAL ERROR: Issue accessing coprocessor CGETRF."},
      {"CGETRF", 6, 1089, "Orvex QVN INTERNAL ERROR: Not enough work memory in function CGETRF"},
      {"DGEMM ", 6, 1, kParam + "1 was incorrect on entry to DGEMM ."},  // blank kept
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 30, 2, kParam + "2 was incorrect on entry to ABCDEFGHIJKLMNOPQRST."},
      {"DGETRFXYZ", 6, 4, kParam + "4 was incorrect on entry to DGETRF."},  // cut at the length
      {"DGETRF", -5, 4, kParam + "4 was incorrect on entry to ."},          // negative length
      {"DGETRF", 0, 4, kParam + "4 was incorrect on entry to ."},
  };
  for (const status_case& c : cases) {
    SCOPED_TRACE(c.expected);
    for (auto entry : {qvn::XERBLA, qvn::xerbla_default, qvn::xerbla_default_call}) {
      std::string out = child_out([&] { entry(c.name, &c.status, c.len); });
      EXPECT_EQ(out, "\n" + c.expected + "\n");
    }
  }
}

TEST(Xerbla, SixtyFourBitStatusIsReadThroughItsLowHalf) {
  int64_t info = -7, pos = 5;
  EXPECT_EQ(child_out([&] { qvn::XERBLA("SSYEV", &info, 5); }),
            "\n" + kCond + "7 detected in function SSYEV.\n");
  EXPECT_EQ(child_out([&] { qvn::XERBLA("SSYEV", &pos, 5); }),
            "\n" + kParam + "5 was incorrect on entry to SSYEV.\n");
}

TEST(Xerbla, NullNameOrStatusPrintsNothing) {
  int32_t st = 3;
  EXPECT_EQ(child_out([&] {
              qvn::XERBLA(nullptr, &st, 6);
              qvn::XERBLA("DGETRF", nullptr, 6);
              qvn::xerbla_default(nullptr, &st, 6);
              qvn::xerbla_default_call("DGETRF", nullptr, 6);
            }),
            "");
}

// A Fortran name is not terminated: only its given length may be read. The
// name ends right before an inaccessible page.
TEST(Xerbla, ReadsNoFurtherThanTheNameLength) {
  qvn_test::child_result ok = run_in_child([] {
    long page = sysconf(_SC_PAGESIZE);
    char* base = static_cast<char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED || mprotect(base + page, page, PROT_NONE) != 0) _exit(9);
    char* name = base + page - 6;
    std::memcpy(name, "DGETRF", 6);
    int32_t st = 3;
    qvn::XERBLA(name, &st, 6);
  });
  EXPECT_EQ(ok.signal, 0);
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, "\n" + kParam + "3 was incorrect on entry to DGETRF.\n");
}

// A handler of the test's own, to see which calls go through the slot.
void recording_handler(const char* name, const void* status, int64_t len) {
  int32_t s;
  std::memcpy(&s, status, sizeof s);
  std::printf("[slot %.*s %d %lld]", static_cast<int>(len), name, s, static_cast<long long>(len));
}

TEST(Xerbla, SlotIsFilledOnceAndOnlyXerblaAndAllocReportUseIt) {
  std::string out = child_out([] {
    if (qvn::xerbla_handler_get() != nullptr) std::printf("slot not empty at start");
    qvn::xerbla_install_default(recording_handler);
    qvn::xerbla_install_default(qvn::xerbla_default_call);  // does not replace it
    if (qvn::xerbla_handler_get() != recording_handler) std::printf("slot replaced");
    int32_t st = 2;
    qvn::XERBLA("SPOSV ", &st, 6);
    qvn::alloc_failed_report(nullptr, "CGEMM");
    qvn::cblas_xerbla("cblas_sgemm", 9);  // the default, directly
  });
  EXPECT_EQ(out, "[slot SPOSV  2 6][slot CGEMM 1089 5]\n" + kParam +
                     "9 was incorrect on entry to cblas_sgemm.\n");
}

TEST(Xerbla, CblasReporterPrintsThePositionAndFillsTheSlot) {
  std::string out = child_out([] {
    qvn::cblas_xerbla("cblas_dgemm", 9);
    if (qvn::xerbla_handler_get() != qvn::xerbla_default_call) std::printf("slot not filled");
    qvn::cblas_xerbla(nullptr, 1);
  });
  EXPECT_EQ(out, "\n" + kParam + "9 was incorrect on entry to cblas_dgemm.\n");
}

TEST(Xerbla, AllocationFailureTests) {
  int x = 0;
  std::string out = child_out([&] {
    int32_t r[6] = {qvn::alloc_failed(nullptr, "CGEMM"), qvn::alloc_failed(&x, "CGEMM"),
                    qvn::alloc_failed_report(&x, "CGEMM"), qvn::alloc_failed_report(nullptr, nullptr),
                    qvn::alloc_failed_report(nullptr, "CGEMM"), qvn::alloc_failed(nullptr, nullptr)};
    std::printf("%d%d%d%d%d%d", r[0], r[1], r[2], r[3], r[4], r[5]);
  });
  EXPECT_EQ(out, "\nOrvex QVN INTERNAL ERROR: Not enough work memory in function CGEMM\n100111");
}

const qvn::crt_functions* no_runtime() { return nullptr; }

TEST(Xerbla, WithoutAHostRuntimeNothingIsPrintedAndTheHandlerReturns) {
  qvn_test::child_result r = run_in_child([] {
    qvn::crt_locator_set(no_runtime);
    int32_t st = 3;
    qvn::XERBLA("DGETRF", &st, 6);
    qvn::cblas_xerbla("cblas_dgemm", 4);
    std::printf("returned");
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "returned");
}

}  // namespace

}  // namespace test_xerbla
