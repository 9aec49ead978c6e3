// The per-thread vector-math state: blocks, slot and heap, detach reasons,
// the static alternative and the failure exit. Cases that depend on the
// process-wide slot and heap starting out absent run in a child process.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/core.h"
#include "runtime/platform/platform.h"
#include "support/child.h"

namespace test_vml_state {

namespace {

bool is_zeroed(const qvn::vml_thread_state* b) {
  return b->mode == 0 && b->status == 0 && b->reserved == 0;
}

TEST(VmlState, EachThreadGetsItsOwnZeroedBlockOnFirstUse) {
  auto r = qvn_test::run_in_child([] {
    qvn::vml_thread_state* mine = qvn::vml_state_get();
    if (!is_zeroed(mine) || qvn::vml_state_get() != mine) std::printf("bad first block\n");
    mine->status = -5;
    mine->mode = 3;
    std::vector<qvn::vml_thread_state*> theirs(6);
    std::vector<std::thread> ts;
    for (int i = 0; i < 6; ++i)
      ts.emplace_back([&theirs, i] {
        qvn::vml_thread_state* b = qvn::vml_state_get();
        if (!is_zeroed(b)) std::printf("thread %d saw a used block\n", i);
        b->status = i;
        theirs[i] = b;
        // Freed here, so the thread leaves nothing behind.
        qvn::vml_state_detach(qvn::dll_thread_detach);
      });
    for (auto& t : ts) t.join();
    for (qvn::vml_thread_state* b : theirs)
      if (b == mine) std::printf("bad: a thread was handed the main thread's block\n");
    std::printf("live %lld status %d mode %u\n",
                static_cast<long long>(qvn::vml_state_live_blocks()), mine->status, mine->mode);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "live 1 status -5 mode 3\n");
}

TEST(VmlState, FreedBlockIsReplacedByAFreshOne) {
  qvn::vml_state_get()->status = 7;
  int64_t live = qvn::vml_state_live_blocks();
  qvn::vml_state_free_thread(nullptr);
  EXPECT_EQ(qvn::vml_state_live_blocks(), live - 1);
  EXPECT_TRUE(is_zeroed(qvn::vml_state_get()));
  // Freeing a block by address clears the caller's slot too.
  qvn::vml_thread_state* b = qvn::vml_state_get();
  qvn::vml_state_free_thread(b);
  EXPECT_EQ(qvn::vml_state_live_blocks(), live - 1);
  EXPECT_TRUE(is_zeroed(qvn::vml_state_get()));
}

TEST(VmlState, DetachReasonsFreeOnlyWhatTheySay) {
  auto r = qvn_test::run_in_child([] {
    qvn::vml_state_detach(qvn::dll_process_detach);  // nothing created yet: harmless
    qvn::vml_state_get()->status = 1;
    qvn::vml_state_detach(qvn::dll_process_attach);
    qvn::vml_state_detach(qvn::dll_thread_attach);
    std::printf("after attach reasons: live %lld status %d\n",
                static_cast<long long>(qvn::vml_state_live_blocks()), qvn::vml_state_get()->status);
    qvn::vml_state_detach(qvn::dll_thread_detach);
    std::printf("after thread detach: live %lld\n",
                static_cast<long long>(qvn::vml_state_live_blocks()));
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "after attach reasons: live 1 status 1\nafter thread detach: live 0\n");
}

TEST(VmlState, UnloadTakesOtherThreadsBlocksWithTheHeapAndStartsAgain) {
  auto r = qvn_test::run_in_child([] {
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    std::thread other([&] {
      qvn::vml_state_get()->status = 42;
      {
        std::unique_lock<std::mutex> lk(m);
        stage = 1;
        cv.notify_all();
        cv.wait(lk, [&] { return stage == 2; });
      }
      // The unload took this thread's block; the next use starts afresh.
      std::printf("other after unload: status %d\n", qvn::vml_state_get()->status);
      qvn::vml_state_detach(qvn::dll_thread_detach);
    });
    {
      std::unique_lock<std::mutex> lk(m);
      cv.wait(lk, [&] { return stage == 1; });
    }
    qvn::vml_state_get()->status = 5;
    std::printf("before unload: live %lld\n", static_cast<long long>(qvn::vml_state_live_blocks()));
    qvn::vml_state_detach(qvn::dll_process_detach);
    std::printf("after unload: live %lld\n", static_cast<long long>(qvn::vml_state_live_blocks()));
    std::fflush(stdout);
    {
      std::lock_guard<std::mutex> lk(m);
      stage = 2;
      cv.notify_all();
    }
    other.join();
    int32_t status = qvn::vml_state_get()->status;
    std::printf("main after unload: status %d live %lld\n", status,
                static_cast<long long>(qvn::vml_state_live_blocks()));
    qvn::vml_state_detach(qvn::dll_process_detach);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "before unload: live 2\nafter unload: live 0\nother after unload: status 0\n"
            "main after unload: status 0 live 1\n");
}

TEST(VmlState, StaticAlternativeInAnExecutableIsPerThread) {
  // These tests link the library into the executable.
  ASSERT_EQ(qvn::module_is_dll(), 0);
  *qvn::vml_status_static_slot() = 0;
  EXPECT_EQ(qvn::vml_status_set(-3), 0);
  EXPECT_EQ(qvn::vml_status_set(11), -3);
  EXPECT_EQ(*qvn::vml_status_static_slot(), 11);
  int32_t seen_status = -1;
  uint32_t seen_mode = 99;
  std::thread t([&] {
    seen_status = qvn::vml_status_set(1);
    seen_mode = *qvn::vml_mode_static_slot();
  });
  t.join();
  EXPECT_EQ(seen_status, 0);
  EXPECT_EQ(seen_mode, 0u);
  EXPECT_EQ(*qvn::vml_status_static_slot(), 11);
}

TEST(VmlState, NoSlotEndsTheProcessWithCode3) {
  auto r = qvn_test::run_in_child([] {
    uint32_t index;
    while (qvn::plat_tls_alloc(&index)) {
    }
    qvn::vml_state_get();
    std::printf("returned\n");
  });
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "Orvex QVN FATAL ERROR: memory allocation error.\n");
}

}  // namespace

}  // namespace test_vml_state
