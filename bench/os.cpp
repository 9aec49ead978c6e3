// The benchmark's operating-system services: loading libraries, the clock,
// child processes and the processor's identification. Everything POSIX- or
// x86-specific in the benchmark lives here.
#include <cpuid.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bench.h"

namespace qvn_bench {

library lib_load(const std::string& path) {
  library lib;
  lib.path = path;
  // RTLD_LOCAL: our library and the peer export the same names; each handle
  // must resolve to its own library's definitions.
  lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* e = dlerror();
    lib.error = e ? e : "unknown error";
  }
  return lib;
}

void* lib_sym(const library& lib, const char* name) {
  return lib.handle ? dlsym(lib.handle, name) : nullptr;
}

std::string lib_file_of(void* symbol) {
  Dl_info info;
  if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) return std::string();
  char buf[PATH_MAX];
  if (realpath(info.dli_fname, buf)) return buf;
  return info.dli_fname;
}

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

void* aligned_bytes(size_t bytes) {
  void* p = nullptr;
  // Cache-line aligned, as a careful caller would hand its matrices over.
  if (posix_memalign(&p, 64, bytes ? bytes : 64) != 0) return nullptr;
  return p;
}

void aligned_free(void* p) { free(p); }

void env_default(const char* name, const char* value) { setenv(name, value, 0); }

const char* env_value(const char* name) { return getenv(name); }

std::string run_child(const std::vector<std::string>& args, const char* env_name,
                      const std::string& env_val, int* exit_status) {
  *exit_status = -1;
  int fds[2];
  if (pipe(fds) != 0) return std::string();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::string();
  }
  if (pid == 0) {
    close(fds[0]);
    std::vector<std::string> a = args;
    const std::string fd_text = std::to_string(fds[1]);
    for (std::string& s : a)
      if (s == "{fd}") s = fd_text;
    std::vector<char*> argv;
    for (std::string& s : a) argv.push_back(&s[0]);
    argv.push_back(nullptr);
    if (env_name) setenv(env_name, env_val.c_str(), 1);
    execv("/proc/self/exe", argv.data());
    std::perror("qvn_bench: cannot run a child");
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  for (;;) {
    const ssize_t got = read(fds[0], buf, sizeof buf);
    if (got > 0) {
      out.append(buf, size_t(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    *exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    *exit_status = -WTERMSIG(status);
  return out;
}

void child_report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

namespace {
uint64_t read_xcr0() {
  uint32_t lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (uint64_t(hi) << 32) | lo;
}
}  // namespace

cpu_isa cpu_detect() {
  cpu_isa c;
  std::memset(&c, 0, sizeof c);
  unsigned a, b, cx, d;
  if (!__get_cpuid(0, &a, &b, &cx, &d)) return c;
  const unsigned max_leaf = a;
  __get_cpuid(1, &a, &b, &cx, &d);
  c.sse2 = d & (1u << 26);
  c.ssse3 = cx & (1u << 9);
  c.sse42 = cx & (1u << 20);
  c.popcnt = cx & (1u << 23);
  c.fma = cx & (1u << 12);
  c.avx = cx & (1u << 28);
  const bool osxsave = cx & (1u << 27);
  if (osxsave) {
    const uint64_t xcr0 = read_xcr0();
    c.os_ymm = (xcr0 & 0x6) == 0x6;
    c.os_zmm = c.os_ymm && (xcr0 & 0xE0) == 0xE0;
  }
  if (max_leaf >= 7) {
    __get_cpuid_count(7, 0, &a, &b, &cx, &d);
    c.bmi1 = b & (1u << 3);
    c.avx2 = b & (1u << 5);
    c.bmi2 = b & (1u << 8);
    c.avx512f = b & (1u << 16);
    c.avx512dq = b & (1u << 17);
    c.avx512cd = b & (1u << 28);
    c.avx512bw = b & (1u << 30);
    c.avx512vl = b & (1u << 31);
  }
  return c;
}

}  // namespace qvn_bench
