// Helper program for the spin-lock tests: the optional tracing tool is looked
// for on the library search path, which a process reads when it starts, so
// each scenario runs in a program of its own with LD_LIBRARY_PATH set.
//   tpx_probe present        the tool is on the path from the start
//   tpx_probe late <dir>     <dir> (on the path) gets the tool only after the
//                            first lock; <tool> is the file to link there
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core.h"

namespace {

qvn::lock_word g_word{0};

void lock_and_unlock(int times) {
  for (int i = 0; i < times; ++i) {
    qvn::spin_lock(&g_word);
    qvn::spin_unlock(&g_word);
  }
}

void* loaded_tool() { return dlopen("libtpxnotify.so", RTLD_NOW | RTLD_NOLOAD); }

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "present") == 0) {
    lock_and_unlock(3);
    void* tool = loaded_tool();
    if (!tool) {
      std::printf("tool not loaded\n");
      return 0;
    }
    auto calls = reinterpret_cast<int64_t (*)()>(dlsym(tool, "fake_tpx_calls"));
    auto unexpected = reinterpret_cast<int64_t (*)()>(dlsym(tool, "fake_tpx_unexpected"));
    std::printf("calls %lld unexpected %lld hook %d\n", static_cast<long long>(calls()),
                static_cast<long long>(unexpected()), qvn::tpx_hook_load());
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "late") == 0) {
    lock_and_unlock(1);
    std::string link = std::string(argv[2]) + "/libtpxnotify.so";
    if (symlink(argv[3], link.c_str()) != 0) {
      std::printf("symlink failed\n");
      return 0;
    }
    lock_and_unlock(2);
    std::printf("loaded after later locks: %s\n", loaded_tool() ? "yes" : "no");
    void* now = dlopen("libtpxnotify.so", RTLD_NOW);
    std::printf("findable now: %s\n", now ? "yes" : "no");
    return 0;
  }
  std::printf("usage: tpx_probe present | late <dir> <tool>\n");
  return 2;
}
