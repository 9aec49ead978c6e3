// The processor's cycle counter for one thread, through perf events; reads
// 0 where the kernel or a virtual machine does not offer it (the benchmarks
// then estimate cycles from the clock).
#pragma once

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace qvn_bench {

struct cycles_counter {
  int fd = -1;
  cycles_counter() {
    perf_event_attr at{};
    at.type = PERF_TYPE_HARDWARE;
    at.size = sizeof at;
    at.config = PERF_COUNT_HW_CPU_CYCLES;
    at.disabled = 1;
    at.exclude_kernel = 1;
    at.exclude_hv = 1;
    fd = static_cast<int>(syscall(SYS_perf_event_open, &at, 0, -1, -1, 0));
  }
  ~cycles_counter() {
    if (fd >= 0) close(fd);
  }
  void start() const {
    if (fd >= 0) ioctl(fd, PERF_EVENT_IOC_RESET, 0), ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
  }
  double stop() const {
    if (fd < 0) return 0.0;
    ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
    uint64_t v = 0;
    return read(fd, &v, sizeof v) == sizeof v ? static_cast<double>(v) : 0.0;
  }
};

}  // namespace qvn_bench
