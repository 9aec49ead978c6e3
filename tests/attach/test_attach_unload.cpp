// The real hooks of a shared library: the ELF constructor at dlopen, the
// thread-exit hook when a thread that used the library ends, the ELF
// destructor at dlclose (unload: tear down once) and at process exit
// (nothing at all).
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "attach_testlib.h"
#include "support/child.h"

namespace test_attach_unload {

namespace {

struct testlib {
  void* handle;
  attach_test_register_fn reg;
  attach_test_status_set_fn status_set;
  attach_test_live_blocks_fn live;
  attach_test_module_is_dll_fn is_dll;
};

// Runs in the child: a failure prints a line the parent's comparison shows.
testlib open_testlib() {
  testlib t{};
  t.handle = dlopen(QVN_ATTACH_TESTLIB_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!t.handle) {
    std::printf("dlopen failed: %s\n", dlerror());
    std::fflush(stdout);
    _exit(10);
  }
  t.reg = reinterpret_cast<attach_test_register_fn>(dlsym(t.handle, "attach_test_register"));
  t.status_set = reinterpret_cast<attach_test_status_set_fn>(dlsym(t.handle, "attach_test_status_set"));
  t.live = reinterpret_cast<attach_test_live_blocks_fn>(dlsym(t.handle, "attach_test_live_blocks"));
  t.is_dll = reinterpret_cast<attach_test_module_is_dll_fn>(dlsym(t.handle, "attach_test_module_is_dll"));
  if (!t.reg || !t.status_set || !t.live || !t.is_dll) {
    std::printf("missing test entry\n");
    std::fflush(stdout);
    _exit(11);
  }
  return t;
}

void use_from_a_thread(const testlib& t) {
  std::thread user([&t] {
    if (t.status_set(6) != 0) std::printf("thread block not fresh\n");
    if (t.status_set(8) != 6) std::printf("thread block lost its status\n");
  });
  user.join();
  std::printf("after thread: live %lld\n", static_cast<long long>(t.live()));
}

TEST(Unload, DlcloseTearsDownOnceAndAReloadStartsAfresh) {
  auto r = qvn_test::run_in_child([] {
    testlib t = open_testlib();
    std::printf("in a shared library: %d\n", t.is_dll());
    static const char* tags[] = {"A", "B", "C"};
    for (const char* tag : tags) t.reg(tag);
    use_from_a_thread(t);
    t.status_set(3);  // the main thread's block, freed by the unload
    std::fflush(stdout);
    dlclose(t.handle);
    std::printf("closed, still loaded: %s\n",
                dlopen(QVN_ATTACH_TESTLIB_PATH, RTLD_NOW | RTLD_NOLOAD) ? "yes" : "no");

    testlib again = open_testlib();
    int32_t fresh = again.status_set(1);
    std::printf("reloaded: status %d live %lld\n", fresh, static_cast<long long>(again.live()));
    again.reg("D");
    std::fflush(stdout);
    dlclose(again.handle);
    std::printf("end\n");
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "in a shared library: 1\n"
            "after thread: live 0\n"
            "C\nB\nA\n"
            "closed, still loaded: no\n"
            "reloaded: status 0 live 1\n"
            "D\n"
            "end\n");
}

TEST(Unload, ProcessExitWithoutDlcloseRunsNothing) {
  auto r = qvn_test::run_in_child([] {
    testlib t = open_testlib();
    t.reg("callback ran at process exit");
    use_from_a_thread(t);
    t.status_set(2);
    std::printf("exiting\n");
    std::exit(0);  // runs the library's destructor, unlike the harness's _exit
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "after thread: live 0\nexiting\n");
}

TEST(Unload, ProgramLinkedWithTheLibraryRunsNothingAtExit) {
  // The library is constructed before the C library registers its own exit
  // work here, which is what makes process exit hard to tell from dlclose.
  auto r = qvn_test::run_in_child([] {
    execl(QVN_ATTACH_LINKED_EXIT_PATH, QVN_ATTACH_LINKED_EXIT_PATH, static_cast<char*>(nullptr));
    std::printf("exec failed\n");
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "main returns\n");
}

}  // namespace

}  // namespace test_attach_unload
