// The attach and detach steps, driven through the entry point's body as the
// platform hooks drive it. Each case runs in a child process: the shutdown
// flag and the at-exit stack live once per process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "offload/offload.h"
#include "runtime/core.h"
#include "runtime/mem.h"
#include "runtime/platform/platform.h"
#include "support/child.h"

namespace test_attach_steps {

namespace {

int32_t print_tag(void* tag) {
  std::printf("%s\n", static_cast<const char*>(tag));
  std::fflush(stdout);
  return 0;
}

// The offload layer's clean-up, made visible so the order of the shutdown
// steps shows in the output.
void print_ao_cleanup(void*) {
  std::printf("ao_shutdown\n");
  std::fflush(stdout);
}

void thread_exit_step() { qvn::dll_main_body(qvn::dll_thread_detach, nullptr); }

TEST(AttachSteps, LoadOnlyChoosesTheAllocatorAndEveryReasonSucceeds) {
  auto r = qvn_test::run_in_child([] {
    if (qvn::dll_main_body(qvn::dll_process_attach, nullptr) != 1) std::printf("attach failed\n");
    if (qvn::dll_main_body(qvn::dll_thread_attach, nullptr) != 1) std::printf("thread attach failed\n");
    if (qvn::dll_main_body(7, nullptr) != 1) std::printf("unknown reason failed\n");
    std::printf("live %lld\n", static_cast<long long>(qvn::vml_state_live_blocks()));
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "live 0\n");
}

TEST(AttachSteps, UnloadShutsDownOnceInOrderAndFreesTheCallersBlock) {
  auto r = qvn_test::run_in_child([] {
    static const char* tags[] = {"A", "B", "C"};
    for (const char* t : tags) qvn::atexit_register(print_tag, const_cast<char*>(t));
    qvn::ao_cleanup_register(print_ao_cleanup, nullptr);
    qvn::mem_buffer_free(qvn::mem_buffer_alloc(1 << 20, 64));
    qvn::vml_state_get()->status = 9;
    std::printf("live %lld\n", static_cast<long long>(qvn::vml_state_live_blocks()));
    if (qvn::dll_main_body(qvn::dll_process_detach, nullptr) != 1) std::printf("detach failed\n");
    std::printf("live %lld\n", static_cast<long long>(qvn::vml_state_live_blocks()));
    qvn::mem_cache_view v;
    std::printf("cache %s\n", qvn::mem_cache_view_get(0, &v) && v.count > 0 ? "kept" : "released");
    // Further unloads and racing shutdowns find the work done.
    qvn::dll_main_body(qvn::dll_process_detach, nullptr);
    std::vector<std::thread> racers;
    for (int i = 0; i < 4; ++i) racers.emplace_back(qvn::library_shutdown);
    for (auto& t : racers) t.join();
    qvn::library_shutdown();
    // The vector-math state starts again from scratch after an unload.
    std::printf("status %d\n", qvn::vml_state_get()->status);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "live 1\nao_shutdown\nC\nB\nA\nlive 0\ncache released\nstatus 0\n");
}

TEST(AttachSteps, ConcurrentFirstShutdownsDoTheWorkOnce) {
  auto r = qvn_test::run_in_child([] {
    static char tag[] = "callback";
    qvn::atexit_register(print_tag, tag);
    qvn::ao_cleanup_register(print_ao_cleanup, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> racers;
    for (int i = 0; i < 8; ++i)
      racers.emplace_back([&] {
        while (!go.load()) {
        }
        qvn::library_shutdown();
      });
    go.store(true);
    for (auto& t : racers) t.join();
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "ao_shutdown\ncallback\n");
}

TEST(AttachSteps, ProcessTerminationDetachDoesNothing) {
  auto r = qvn_test::run_in_child([] {
    static char tag[] = "callback";
    qvn::atexit_register(print_tag, tag);
    qvn::vml_state_get();
    static char reserved;
    qvn::dll_main_body(qvn::dll_process_detach, &reserved);
    std::printf("live %lld\n", static_cast<long long>(qvn::vml_state_live_blocks()));
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "live 1\n");
}

TEST(AttachSteps, EndingThreadGivesBackItsStateOthersLeaveNoTrace) {
  auto r = qvn_test::run_in_child([] {
    qvn::plat_thread_detach_hook_set(thread_exit_step);
    std::thread quiet([] {});
    quiet.join();
    std::printf("quiet done\n");
    std::vector<std::thread> users;
    for (int i = 0; i < 4; ++i)
      users.emplace_back([i] {
        qvn::vml_state_get()->status = i + 1;
        qvn::vml_state_get()->mode = 2;
      });
    for (auto& t : users) t.join();
    std::printf("live %lld\n", static_cast<long long>(qvn::vml_state_live_blocks()));
    qvn::plat_thread_detach_hook_remove();
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "quiet done\nlive 0\n");
}

}  // namespace

}  // namespace test_attach_steps
