// The POSIX platform layer: the Windows-service semantics it promises.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "runtime/platform/platform.h"
#include "support/child.h"

namespace test_platform {

namespace {

TEST(Platform, GetenvFollowsWindowsBufferRules) {
  ASSERT_TRUE(qvn::plat_setenv("QVN_TEST_PLAT", "abcd"));
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(qvn::plat_getenv("QVN_TEST_PLAT", buf, 5), 4u);  // fits with terminator
  EXPECT_STREQ(buf, "abcd");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(qvn::plat_getenv("QVN_TEST_PLAT", buf, 4), 5u);  // needs 5 bytes
  EXPECT_EQ(buf[0], 'x');                                    // untouched
  EXPECT_EQ(qvn::plat_getenv("QVN_TEST_PLAT", nullptr, 0), 5u);
  ASSERT_TRUE(qvn::plat_setenv("QVN_TEST_PLAT", nullptr));
  EXPECT_EQ(qvn::plat_getenv("QVN_TEST_PLAT", buf, 8), 0u);
  ASSERT_TRUE(qvn::plat_setenv("QVN_TEST_PLAT", ""));
  EXPECT_EQ(qvn::plat_getenv("QVN_TEST_PLAT", buf, 8), 0u);
}

TEST(Platform, OptionalLibrariesNeverComeFromAPath) {
  EXPECT_EQ(qvn::plat_lib_open("./libhxalloc.dll"), nullptr);
  EXPECT_EQ(qvn::plat_lib_open("..\\hbvault.dll"), nullptr);
  EXPECT_EQ(qvn::plat_lib_open("/tmp/qvn_msg.dll"), nullptr);
  EXPECT_EQ(qvn::plat_lib_open(""), nullptr);
  EXPECT_EQ(qvn::plat_lib_open("libqvn_surely_absent.dll"), nullptr);
  // A system library by its design-style name resolves on the normal path.
  void* m = qvn::plat_lib_open("libm.so.6.dll");
  (void)m;  // name mapping only; presence depends on the system
  qvn::plat_lib_close(m);
}

TEST(Platform, TlsSlotsArePerThread) {
  uint32_t idx = 0;
  ASSERT_TRUE(qvn::plat_tls_alloc(&idx));
  int mine = 1, theirs = 2;
  ASSERT_TRUE(qvn::plat_tls_set(idx, &mine));
  void* seen = &mine;
  std::thread t([&] {
    seen = qvn::plat_tls_get(idx);
    qvn::plat_tls_set(idx, &theirs);
  });
  t.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(qvn::plat_tls_get(idx), &mine);
  qvn::plat_tls_free(idx);
}

int g_detached = 0;
void count_detach() { ++g_detached; }

TEST(Platform, ThreadExitRunsTheDetachHookOnlyForThreadsThatAttached) {
  qvn::plat_thread_detach_hook_set(count_detach);
  g_detached = 0;
  std::thread quiet([] {});
  quiet.join();
  EXPECT_EQ(g_detached, 0);
  std::thread user([] { qvn::plat_thread_attach_note(); qvn::plat_thread_attach_note(); });
  user.join();
  EXPECT_EQ(g_detached, 1);
  qvn::plat_thread_detach_hook_remove();
  std::thread after([] { qvn::plat_thread_attach_note(); });
  after.join();
  EXPECT_EQ(g_detached, 1);
}

TEST(Platform, TerminateFlushesStdoutAndUsesTheCode) {
  auto r = qvn_test::run_in_child([] {
    std::printf("pending");
    qvn::plat_terminate(3);
  });
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "pending");
}

TEST(Platform, ProcessExitIsToldApartFromUnload) {
  EXPECT_FALSE(qvn::plat_process_exiting());
  qvn::plat_exit_watch_arm();
  EXPECT_FALSE(qvn::plat_process_exiting());
}

TEST(Platform, TestProgramIsNotADynamicLibrary) {
  // The tests link the static library into the executable.
  EXPECT_EQ(qvn::plat_module_is_dll(), 0);
}

TEST(Platform, ClocksAdvance) {
  int64_t f = 0, a = 0, b = 0;
  ASSERT_TRUE(qvn::plat_perf_frequency(&f));
  EXPECT_GT(f, 0);
  ASSERT_TRUE(qvn::plat_perf_counter(&a));
  qvn::plat_sleep_ms(2);
  ASSERT_TRUE(qvn::plat_perf_counter(&b));
  EXPECT_GT(b, a);
  EXPECT_EQ(qvn::plat_clocks_per_sec(), 1000);
  EXPECT_GT(qvn::plat_rdtsc_serialized(), 0u);
}

TEST(Platform, TopologyIsPositive) {
  int32_t cores = 0, packages = 0, logical = 0;
  if (!qvn::plat_topology_query(&cores, &packages, &logical))
    GTEST_SKIP() << "this system does not describe its topology";
  EXPECT_GE(cores, 1);
  EXPECT_GE(packages, 1);
  EXPECT_GE(logical, cores);
}

}  // namespace

}  // namespace test_platform
