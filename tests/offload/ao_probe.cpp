// One offload scenario per process run: the offload layer keeps its state for
// the life of a process (environment read once, devices started once), so the
// tests run this program with the environment of each case and read what it
// prints. Scenarios are chosen by the first argument.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "offload/offload.h"
#include "qvn_custom_lumora.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace {

using namespace qvn;

const char* sim_log() {
  void* lib = dlopen("libtqx_host.so", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return "";
  auto fn = reinterpret_cast<const char* (*)()>(dlsym(lib, "qvn_sim_log"));
  return fn ? fn() : "";
}

void print_state(const char* tag, int32_t r) {
  std::printf("%s=%d status=%d state=%d\n", tag, r, ao_thread_status_get(), ao_state_get());
}

void print_settings() {
  int32_t nodes = ao_node_count_get();
  std::printf("nodes=%d coprocessors=%d\n", nodes, ao_coprocessor_count());
  std::printf("fractions");
  for (int32_t o = 0; o < nodes; ++o) std::printf(" %g", ao_work_division_get(o));
  std::printf("\nnode_of_ordinal");
  for (int32_t o = 1; o < nodes; ++o) std::printf(" %d", ao_node_of_ordinal(o));
  std::printf("\nmemory_kib");
  for (int32_t o = 1; o < nodes; ++o) std::printf(" %lld", static_cast<long long>(ao_device_max_memory_get(o)));
  double limit = -9;
  ao_resource_limit_get(&limit);
  std::printf("\nreport=%d limit=%g fallback_off=%d reserve=%d\n", ao_report_level_get(), limit,
              ao_host_fallback_disabled(), ao_reservation_on());
}

int scenario_status() {
  ao_session s;
  int32_t off = ao_is_off();
  int32_t r = ao_session_begin(&s, "DGETRF", 0);
  std::printf("off=%d ", off);
  print_state("begin", r);
  if (r == 0) ao_session_end(&s);
  return 0;
}

uint64_t fnv(const void* p, size_t n, uint64_t h = 1469598103934665603ull) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// An offload-aware front as the LAPACK routines use it: ask, try, and
// compute on the host when offload is off or refused.
int scenario_fallback() {
  ao_session s;
  int32_t r = -1;
  if (ao_is_off())
    ao_thread_status_set(ao_status_disabled);
  else
    r = ao_session_begin(&s, "DGETRF", 0);
  const int n = 67;
  std::vector<double> a(n * n), b(n * n), c(n * n, 0.5);
  for (int i = 0; i < n * n; ++i) {
    a[i] = 1.0 / (1 + i % 13) - 0.3;
    b[i] = (i % 7) * 0.37 - 1.1;
  }
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, n, n, n, 1.3, a.data(), n, b.data(), n, 0.7,
              c.data(), n);
  if (r == 0) ao_session_end(&s);
  print_state("begin", r);
  std::printf("result=%016llx\n", static_cast<unsigned long long>(fnv(c.data(), c.size() * 8)));
  return 0;
}

// Whether another thread could take the offload lock now.
int lock_free() {
  int32_t got = -1;
  std::thread t([&] {
    got = ao_lock_try_enter();
    if (got == 0) ao_lock_leave();
  });
  t.join();
  return got == 0;
}

int scenario_session() {
  ao_session s;
  int32_t r = ao_session_begin(&s, "DGETRF", 0);
  print_state("begin", r);
  if (ao_state_get() != ao_state_off) print_settings();
  if (const char* v = std::getenv("TQX_OFFLOAD_NODES")) std::printf("tqx_nodes=%s tqx_devices=%s\n", v, std::getenv("TQX_OFFLOAD_DEVICES"));
  if (r == 0) {
    // The session's time covers at least the span between begin and end.
    double t0 = timer_seconds();
    usleep(2000);
    double t1 = timer_seconds();
    int32_t e = ao_session_end(&s);
    std::printf("end=%d time_covered=%d active=%d\n", e, s.offload_time >= t1 - t0, s.active);
  }
  std::printf("lock_free=%d\n", lock_free());
  return 0;
}

int scenario_twice() {
  ao_session s;
  for (int i = 0; i < 2; ++i) {
    int32_t r = ao_session_begin(&s, "SGETRF", 0);
    print_state("begin", r);
    if (r == 0) ao_session_end(&s);
  }
  std::printf("%s", sim_log());
  return 0;
}

int scenario_log() {
  scenario_session();
  std::printf("%s", sim_log());
  return 0;
}

int scenario_report() {
  ao_session s;
  int32_t r = ao_session_begin(&s, "DGETRF", 0);
  if (r != 0) {
    print_state("begin", r);
    return 1;
  }
  const char data[16] = "panel";
  std::printf("call=%d\n", ao_device_call("dgetrf_worker", data, sizeof data, nullptr, 0, 1));
  std::printf("finish=%d\n", ao_device_call_finish(1));
  std::fflush(stdout);
  std::printf("end=%d\n", ao_session_end(&s));
  return 0;
}

int scenario_calls() {
  ao_session s;
  if (ao_session_begin(&s, "DGEQRF", 1) != 0) return 1;
  std::string n254(254, 'w'), n255(255, 'w');
  static char data[30000];
  std::vector<char> block(4096);
  uint64_t base = reinterpret_cast<uintptr_t>(block.data());
  std::printf("register=%d\n", ao_buffer_register(base, block.size(), 1));
  std::vector<uint64_t> addr(127);
  for (int i = 0; i < 127; ++i) addr[i] = base + 8 * i;
  double t = -1;
  int32_t q = ao_device_time_query(&t, 2);
  std::printf("time_uncalled=%d %g\n", q, t);
  struct row {
    const char* what;
    int32_t got;
  } rows[] = {
      {"name254", ao_device_call(n254.c_str(), nullptr, 0, nullptr, 0, 1)},
      {"name255", ao_device_call(n255.c_str(), nullptr, 0, nullptr, 0, 1)},
      {"data29999", ao_device_call("w", data, 29999, nullptr, 0, 1)},
      {"data30000", ao_device_call("w", data, 30000, nullptr, 0, 1)},
      {"buffers126", ao_device_call("w", nullptr, 0, addr.data(), 126, 1)},
      {"buffers127", ao_device_call("w", nullptr, 0, addr.data(), 127, 1)},
      {"unregistered", ao_device_call("w", nullptr, 0, addr.data(), 1, 2)},
      {"null_data", ao_device_call("w", nullptr, 4, nullptr, 0, 1)},
      {"host_ordinal", ao_device_call("w", nullptr, 0, nullptr, 0, 0)},
      {"past_devices", ao_device_call("w", nullptr, 0, nullptr, 0, 3)},
  };
  for (const row& r : rows) std::printf("%s=%d\n", r.what, r.got);
  int32_t f = ao_device_call_finish(1);
  std::printf("finish=%d pending=%d\n", f, ao_device_slot_get(1)->pending);
  ao_buffer_unregister(base, 1);
  ao_session_end(&s);
  std::printf("%s", sim_log());
  return 0;
}

int scenario_register() {
  ao_session s;
  if (ao_session_begin(&s, "qvn_malloc", 1) != 0) return 1;
  const int32_t o = 2;
  struct row {
    uint64_t a, size;
    int32_t ordinal;
  };
  // Each line: address, size, ordinal -> result.
  const row rows[] = {
      {0, 100, o},          {0x1000, 0, o},         {0x1000, 100, 0},      {0x1000, 100, 33},
      {UINT64_MAX - 10, 100, o},                    {0x1000, 0x100, o},    {0x1000, 0x100, o},
      {0x10FF, 1, o},       {0xF00, 0x101, o},      {0x1000, 0x100, 1},
      {0x1100, 0x100, o},   {0xF00, 0x100, o},      {0x800, 0x1000, o},    {0x900, 0x10, o},
  };
  for (const row& r : rows)
    std::printf("%llx+%llx@%d=%d\n", static_cast<unsigned long long>(r.a),
                static_cast<unsigned long long>(r.size), r.ordinal, ao_buffer_register(r.a, r.size, r.ordinal));
  // Fill the table: 4 entries so far on ordinal 2, 64 in all.
  int32_t fill = 0;
  for (uint64_t i = 4; i < 64; ++i) fill |= ao_buffer_register(0x100000 + i * 0x1000, 0x10, o);
  std::printf("fill=%d full=%d\n", fill, ao_buffer_register(0x900000, 0x10, o));
  std::printf("unknown=%d still_full=%d\n", ao_buffer_unregister(0x123456, o),
              ao_buffer_register(0x900000, 0x10, o));
  // A gap in the middle of the table: the entries after it still count.
  std::printf("unregister=%d\n", ao_buffer_unregister(0x1100, o));
  std::printf("overlap_after_gap=%d\n", ao_buffer_register(0x100000 + 63 * 0x1000 + 8, 4, o));
  std::printf("reuse=%d\n", ao_buffer_register(0x900000, 0x10, o));
  void* h = nullptr;
  std::printf("lookup=%llx miss=%llx\n",
              static_cast<unsigned long long>(ao_buffer_lookup(o, 0x900008, &h)),
              static_cast<unsigned long long>(ao_buffer_lookup(o, 0x900010, &h)));
  ao_session_end(&s);
  return 0;
}

// The memory manager registers each block it hands out with every device.
int scenario_malloc() {
  void* p = qvn_malloc(1 << 16, 64);
  ao_session s;
  void* h = nullptr;
  int32_t found = 0;
  if (ao_session_begin(&s, "probe", 1) == 0) {
    found = ao_buffer_lookup(1, reinterpret_cast<uintptr_t>(p) + 100, &h) != 0 &&
            ao_buffer_lookup(2, reinterpret_cast<uintptr_t>(p), &h) != 0;
    ao_session_end(&s);
  }
  qvn_free(p);
  int32_t after = -1;
  if (ao_session_begin(&s, "probe", 1) == 0) {
    after = ao_buffer_lookup(1, reinterpret_cast<uintptr_t>(p) + 100, &h) != 0;
    ao_session_end(&s);
  }
  std::printf("lookup=%d after_free=%d\n", found, after);
  std::printf("%s", sim_log());
  return 0;
}

// ---- sharing between processes --------------------------------------------------------
void print_params() {
  for (int32_t k = 1; k < ao_node_count_all(); ++k) {
    const int32_t* p = ao_device_param_get(k);
    const auto* mask = reinterpret_cast<const uint8_t*>(p);
    int first = -1, last = -1;
    for (int s = 0; s < 1024; ++s)
      if (mask[s]) {
        if (first < 0) first = s;
        last = s;
      }
    std::printf("node%d slots=%d held=%d changed=%d first=%d last=%d pid_ok=%d\n", k, p[256], p[257],
                p[258], first, last, p[259] == static_cast<int32_t>(getpid()));
  }
}

bool wait_for(const std::string& path) {
  for (int i = 0; i < 2000; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    usleep(5000);
  }
  return false;
}

void touch(const std::string& path) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  if (fd >= 0) close(fd);
}

int32_t owned_in_table(const char* memory_name) {
  std::string n = std::string("/") + memory_name;
  int fd = shm_open(n.c_str(), O_RDONLY, 0);
  if (fd < 0) return -1;
  void* v = mmap(nullptr, sizeof(ao_share_table), PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (v == MAP_FAILED) return -1;
  const auto* t = static_cast<const ao_share_table*>(v);
  int32_t count = 0;
  for (const ao_share_record& r : t->record)
    for (int32_t owner : r.owner) count += owner == static_cast<int32_t>(getpid());
  munmap(v, sizeof(ao_share_table));
  return count;
}

// Writes a table of the given kind where the layer will look for it.
bool plant_table(const char* memory_name, const char* mutex_name, const char* kind) {
  // The mutex exists already: the table is read, not created.
  int mfd = shm_open((std::string("/") + mutex_name).c_str(), O_RDWR | O_CREAT, 0600);
  if (mfd < 0) return false;
  close(mfd);
  std::string n = std::string("/") + memory_name;
  int fd = shm_open(n.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0 || ftruncate(fd, sizeof(ao_share_table)) != 0) return false;
  void* v = mmap(nullptr, sizeof(ao_share_table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (v == MAP_FAILED) return false;
  auto* t = static_cast<ao_share_table*>(v);
  uint32_t x = 12345;
  auto* words = reinterpret_cast<int32_t*>(t);
  for (size_t i = 0; i < sizeof(ao_share_table) / 4; ++i) {
    x = x * 1103515245u + 12345u;
    words[i] = static_cast<int32_t>(x);
  }
  if (std::strcmp(kind, "busy-180") == 0) {
    // Both devices: 240 slots, the first 180 held by process 1, which lives.
    t->initialised = 1;
    t->record_count = 2;
    for (int k = 0; k < 2; ++k) {
      t->record[k].slot_count = 240;
      for (int s = 0; s < 1024; ++s) t->record[k].owner[s] = s < 180 ? 1 : 0;
    }
  } else if (std::strcmp(kind, "huge-counts") == 0) {
    t->initialised = 1;
    t->record_count = 2;
    t->record[0].slot_count = 0x7FFFFFFF;
    t->record[1].slot_count = -5;
    for (int32_t& owner : t->record[0].owner) owner = 0;  // all free
  } else if (std::strcmp(kind, "bad-header") == 0) {
    t->initialised = 1;
    t->record_count = 100000;
    t->record[0].slot_count = 0x7FFFFFFF;
  }
  munmap(v, sizeof(ao_share_table));
  return true;
}

int scenario_share(int argc, char** argv) {
  if (argc < 5) return 2;
  const char* mem = argv[2];
  const char* mtx = argv[3];
  std::string role = argv[4];
  std::string flag = argc > 5 ? argv[5] : "";
  ao_share_names_set(mem, mtx);
  if (role.rfind("table-", 0) == 0 && !plant_table(mem, mtx, role.c_str() + 6)) return 3;
  if (role == "second" && !wait_for(flag + ".a")) return 4;
  ao_session s;
  int32_t r = ao_session_begin(&s, "DPOTRF", 1);
  print_state("begin", r);
  if (r != 0) return 0;
  print_params();
  // Each device with no slot gets no work this session.
  std::printf("fractions");
  for (int32_t o = 0; o < ao_node_count_get(); ++o) std::printf(" %g", ao_work_division_get(o));
  std::printf("\nin_table=%d\n", owned_in_table(mem));
  std::fflush(stdout);
  if (role == "hold") {
    touch(flag + ".a");
    if (!wait_for(flag + ".b")) return 5;
  }
  ao_session_end(&s);
  std::printf("after_end=%d\n", owned_in_table(mem));
  if (role == "second") touch(flag + ".b");
  if (role == "again") {
    r = ao_session_begin(&s, "DPOTRF", 1);
    print_state("again", r);
    print_params();
    if (r == 0) ao_session_end(&s);
  }
  return 0;
}

std::string g_mem_name, g_mutex_name;

void at_exit() {
  // What the workers received after the exit-time handler stopped them.
  const char* exit_log = std::getenv("AO_PROBE_EXIT_LOG");
  if (exit_log && *exit_log) std::printf("-- at exit\n%s", sim_log());
  std::fflush(stdout);
  shm_unlink(("/" + g_mem_name).c_str());
  shm_unlink(("/" + g_mutex_name).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  std::string what = argc > 1 ? argv[1] : "";
  // Runs after the offload layer's own exit-time handler (registered later).
  std::atexit(at_exit);
  if (what != "share") {
    // Names of this process only: concurrent tests never meet.
    g_mem_name = "qvn.test.memory." + std::to_string(getpid());
    g_mutex_name = "qvn.test.mutex." + std::to_string(getpid());
    ao_share_names_set(g_mem_name.c_str(), g_mutex_name.c_str());
  }
  int rc = 2;
  if (what == "twice") rc = scenario_twice();
  else if (what == "malloc") rc = scenario_malloc();
  if (what == "status") rc = scenario_status();
  else if (what == "fallback") rc = scenario_fallback();
  else if (what == "session") rc = scenario_session();
  else if (what == "log") rc = scenario_log();
  else if (what == "report") rc = scenario_report();
  else if (what == "calls") rc = scenario_calls();
  else if (what == "register") rc = scenario_register();
  else if (what == "share") rc = scenario_share(argc, argv);
  std::fflush(stdout);
  return rc;
}
