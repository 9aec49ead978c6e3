// Spin locks, the tracing-tool notification, the library's at-exit stack and
// fatal exit.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core.h"
#include "support/child.h"

namespace test_core_spinlock {

namespace {

TEST(CoreSpinLock, TryLockTakesOnlyAFreeWord) {
  qvn::lock_word w{1};
  EXPECT_EQ(qvn::spin_try_lock(&w), 0);
  EXPECT_EQ(w.load(), 1);
  w.store(0);
  EXPECT_EQ(qvn::spin_try_lock(&w), 1);
  EXPECT_EQ(w.load(), 1);
  EXPECT_EQ(qvn::spin_try_lock(&w), 0);
  qvn::spin_unlock(&w);
  EXPECT_EQ(w.load(), 0);
}

TEST(CoreSpinLock, ExcludesOtherThreads) {
  static qvn::lock_word w{0};
  int64_t counter = 0;  // deliberately plain: the lock alone protects it
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        qvn::spin_lock(&w);
        ++counter;
        qvn::spin_unlock(&w);
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, 8 * 20000);
  EXPECT_EQ(w.load(), 0);
}

TEST(CoreSpinLock, LongWaiterKeepsTryingUntilTheHolderLetsGo) {
  // Held far longer than the pause phase lasts, so the waiter ends up in its
  // yielding phase and must still notice the release.
  static qvn::lock_word w{0};
  qvn::spin_lock(&w);
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    qvn::spin_lock(&w);
    acquired.store(true);
    qvn::spin_unlock(&w);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(acquired.load());
  qvn::spin_unlock(&w);
  waiter.join();
  EXPECT_TRUE(acquired.load());
}

qvn_test::child_result run_probe(const std::vector<std::string>& args, const std::string& libpath) {
  return qvn_test::run_in_child(
      [&] {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QVN_TPX_PROBE_PATH));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QVN_TPX_PROBE_PATH, argv.data());
        std::printf("exec failed\n");
      },
      {{"LD_LIBRARY_PATH", libpath}});
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

TEST(CoreSpinLock, TracingToolIsToldOnEveryLock) {
  auto r = run_probe({"present"}, folder_of(QVN_FAKE_TPX_PATH));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "calls 3 unexpected 0 hook 1\n");
}

TEST(CoreSpinLock, AbsentTracingToolIsLookedForOnlyOnce) {
  char dir[] = "/tmp/qvn_tpx_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto r = run_probe({"late", dir, QVN_FAKE_TPX_PATH}, dir);
  unlink((std::string(dir) + "/libtpxnotify.so").c_str());
  rmdir(dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "loaded after later locks: no\nfindable now: yes\n");
}

std::string g_order;
int32_t record(void* tag) {
  g_order += *static_cast<const char*>(tag);
  return 7;  // ignored
}
int32_t record_and_register(void* tag) {
  record(tag);
  static const char late = 'L';
  qvn::atexit_register(record, const_cast<char*>(&late));
  return 0;
}

TEST(CoreAtExit, RunsLastRegisteredFirstIncludingLateRegistrations) {
  auto r = qvn_test::run_in_child([] {
    static const char tags[] = "ABCR";
    qvn::atexit_run_all();  // empty stack: nothing to do
    for (int i = 0; i < 3; ++i) qvn::atexit_register(record, const_cast<char*>(&tags[i]));
    // R runs first and registers L, which runs in the same pass, before B.
    qvn::atexit_register(record_and_register, const_cast<char*>(&tags[3]));
    qvn::atexit_run_all();
    std::printf("%s|", g_order.c_str());
    qvn::atexit_run_all();  // every entry was removed
    std::printf("%s\n", g_order.c_str());
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "RLCBA|RLCBA\n");
}

TEST(CoreAtExit, ThirtyThirdRegistrationEndsTheProcessWithCode3) {
  auto r = qvn_test::run_in_child([] {
    static const char tag = 'x';
    for (int i = 0; i < 32; ++i)
      if (qvn::atexit_register(record, const_cast<char*>(&tag)) != 0) std::printf("bad result ");
    std::printf("32 registered");
    qvn::atexit_register(record, const_cast<char*>(&tag));
    std::printf(" and a 33rd");
  });
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "32 registered");
}

int32_t announce(void*) {
  std::printf("callback ran");
  return 0;
}

TEST(CoreFatalExit, EndsAtOnceWithTheCodeAndRunsNoCallbacks) {
  for (uint32_t code : {1u, 3u}) {
    auto r = qvn_test::run_in_child([code] {
      qvn::atexit_register(announce, nullptr);
      std::atexit([] { std::printf("host exit handler ran"); });
      std::printf("before ");  // buffered: fatal exit still flushes it
      qvn::fatal_exit(code);
    });
    EXPECT_EQ(r.exit_code, static_cast<int>(code));
    EXPECT_EQ(r.out, "before ");
  }
}

}  // namespace

}  // namespace test_core_spinlock
