// The offload layer, run against a simulated coprocessor offload library.
// Every case that needs a fresh process state (the environment is read once,
// devices start once) runs ao_probe in a child with exactly the environment
// of the case and checks what it prints.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "offload/offload.h"
#include "support/child.h"
#include "test_paths.h"

namespace test_ao {

namespace {

using qvn_test::child_result;
using qvn_test::env_list;

const std::string k_probe = std::string(QVN_TEST_BINARY_DIR) + "/ao_probe";
const std::string k_sim = std::string(QVN_TEST_BINARY_DIR) + "/offload_sim/full";
const std::string k_sim_partial = std::string(QVN_TEST_BINARY_DIR) + "/offload_sim/partial";

// Every variable the layer reads, emptied (an empty value reads as unset),
// so that the runner's own environment never leaks into a case.
env_list base_env() {
  env_list e;
  for (const char* v :
       {"QVN_TKR_ENABLE", "QVN_TKR_DISABLE_HOST_FALLBACK", "QVN_HOST_WORKDIVISION", "QVN_TKR_WORKDIVISION",
        "QVN_TKR_0_WORKDIVISION", "QVN_TKR_1_WORKDIVISION", "QVN_TKR_MAX_MEMORY", "QVN_TKR_0_MAX_MEMORY",
        "QVN_TKR_1_MAX_MEMORY", "TKR_OMP_NUM_THREADS", "TKR_0_OMP_NUM_THREADS", "TKR_1_OMP_NUM_THREADS",
        "TKR_RVP_AFFINITY", "TKR_0_RVP_AFFINITY", "TKR_1_RVP_AFFINITY", "OFFLOAD_REPORT",
        "OFFLOAD_ENABLE_TVMB", "QVN_TKR_RESOURCE_LIMIT", "OFFLOAD_NODES", "OFFLOAD_DEVICES", "QVNROOT",
        "TKR_LD_LIBRARY_PATH", "LD_LIBRARY_PATH", "QVN_MPI_PPN", "Z_MPI_NUMBER_OF_MPI_PROCESSES_PER_NODE",
        "Z_MPI_PIN_MAPPING", "OMPI_COMM_WORLD_LOCAL_SIZE", "MPI_LOCALNRANKS", "QVN_SIM_ENGINES",
        "QVN_SIM_KIND", "QVN_SIM_LOGICAL", "QVN_SIM_THREADS", "QVN_SIM_DEVICE_TIME", "QVN_SIM_FAIL",
        "AO_PROBE_EXIT_LOG", "TQX_OFFLOAD_NODES", "TQX_OFFLOAD_DEVICES", "QVN_SIM_TVMB_REFUSE", "QVN_TKR_REGISTER_MEMORY"})
    e.emplace_back(v, "");
  return e;
}

void set(env_list& e, const std::string& name, const std::string& value) {
  for (auto& kv : e)
    if (kv.first == name) {
      kv.second = value;
      return;
    }
  e.emplace_back(name, value);
}

// A folder holding empty files named like the two device libraries.
struct worker_dir {
  std::string path;
  worker_dir() {
    char tmpl[] = "/tmp/qvn_ao_XXXXXX";
    path = mkdtemp(tmpl);
    touch(path + "/libqvn_ao_worker.so");
    touch(path + "/libzorth5.so");
  }
  ~worker_dir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path.c_str());
  }
  static void touch(const std::string& p) {
    std::ofstream f(p);
  }
};

// The environment of a machine with the simulated library: kind-5 engines
// find their device libraries on LD_LIBRARY_PATH (";"-separated, which the
// loader also accepts), kind-4 engines on TKR_LD_LIBRARY_PATH.
env_list sim_env(const worker_dir& w, const env_list& extra = {}) {
  env_list e = base_env();
  set(e, "QVN_TKR_ENABLE", "1");
  bool kind4 = false;
  for (auto& kv : extra) kind4 = kind4 || (kv.first == "QVN_SIM_KIND" && kv.second == "4");
  set(e, "LD_LIBRARY_PATH", kind4 ? k_sim : k_sim + ";" + w.path);
  if (kind4) set(e, "TKR_LD_LIBRARY_PATH", w.path);
  for (auto& kv : extra) set(e, kv.first, kv.second);
  return e;
}

child_result probe(const std::vector<std::string>& args, const env_list& env, const std::string& cwd = "") {
  return qvn_test::run_in_child(
      [&] {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(k_probe.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(k_probe.c_str(), argv.data());
        std::printf("exec failed\n");
        std::fflush(stdout);
        _exit(127);
      },
      env);
}

std::string line_with(const std::string& out, const std::string& prefix) {
  size_t p = 0;
  while (p < out.size()) {
    size_t e = out.find('\n', p);
    if (e == std::string::npos) e = out.size();
    std::string l = out.substr(p, e - p);
    if (l.rfind(prefix, 0) == 0) return l;
    p = e + 1;
  }
  return "(no line " + prefix + ")";
}

int count_of(const std::string& out, const std::string& what) {
  int n = 0;
  for (size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
  return n;
}

// The length of the line at the start of out made of head, a decimal with
// any integer part and six places, and tail; 0 when out starts otherwise.
size_t timed_line(const std::string& out, const std::string& head, const std::string& tail) {
  if (out.compare(0, head.size(), head) != 0) return 0;
  auto digits = [&](size_t i) {
    while (i < out.size() && out[i] >= '0' && out[i] <= '9') ++i;
    return i;
  };
  const size_t point = digits(head.size());
  if (point == head.size() || point == out.size() || out[point] != '.') return 0;
  const size_t end = digits(point + 1);
  if (end - point != 7 || out.compare(end, tail.size(), tail) != 0) return 0;
  return end + tail.size();
}

// ---- without the offload library --------------------------------------------------------
TEST(OffloadNoLibrary, EnableValueDecidesBetweenOffAndRefused) {
  struct row {
    const char* enable;
    const char* expect;
  } rows[] = {
      {"", "off=1 begin=-1 status=3 state=0"},    {"0", "off=1 begin=-1 status=3 state=0"},
      {"0x0", "off=1 begin=-1 status=3 state=0"}, {"1x", "off=1 begin=-1 status=3 state=0"},
      {"1", "off=0 begin=-1 status=2 state=4"},   {"0x1", "off=0 begin=-1 status=2 state=4"},
      {"017", "off=0 begin=-1 status=2 state=4"},
  };
  for (const row& r : rows) {
    env_list e = base_env();
    set(e, "QVN_TKR_ENABLE", r.enable);
    child_result c = probe({"status"}, e);
    EXPECT_EQ(c.exit_code, 0) << r.enable;
    EXPECT_EQ(c.out, std::string(r.expect) + "\n") << "QVN_TKR_ENABLE=" << r.enable;
  }
}

TEST(OffloadNoLibrary, EnabledWithoutDevicesComputesOnTheHostWithTheSameBits) {
  env_list off = base_env();
  child_result a = probe({"fallback"}, off);
  env_list on = base_env();
  set(on, "QVN_TKR_ENABLE", "1");
  child_result b = probe({"fallback"}, on);
  EXPECT_EQ(line_with(a.out, "begin"), "begin=-1 status=3 state=0");
  EXPECT_EQ(line_with(b.out, "begin"), "begin=-1 status=2 state=4");
  EXPECT_EQ(line_with(a.out, "result"), line_with(b.out, "result"));
  EXPECT_NE(line_with(a.out, "result"), "(no line result)");
}

TEST(OffloadNoLibrary, HostFallbackDisabledEndsTheProcess) {
  env_list e = base_env();
  set(e, "QVN_TKR_ENABLE", "1");
  set(e, "QVN_TKR_DISABLE_HOST_FALLBACK", "1");
  child_result c = probe({"status"}, e);
  EXPECT_EQ(c.exit_code, 1);
  EXPECT_EQ(c.out, "AO library failed to initialize!\n");
}

TEST(OffloadNoLibrary, NeverTakenFromTheWorkingDirectory) {
  worker_dir w;
  env_list e = sim_env(w);
  set(e, "LD_LIBRARY_PATH", w.path);
  child_result c = probe({"session"}, e, k_sim);  // the library sits in the working directory
  EXPECT_EQ(line_with(c.out, "begin"), "begin=-1 status=2 state=4");
  EXPECT_EQ(line_with(c.out, "nodes"), "nodes=1 coprocessors=0");
}

TEST(OffloadNoLibrary, LibraryLackingOneEntryIsNotUsed) {
  worker_dir w;
  env_list e = sim_env(w);
  set(e, "LD_LIBRARY_PATH", k_sim_partial + ";" + w.path);
  child_result c = probe({"session"}, e);
  EXPECT_EQ(line_with(c.out, "begin"), "begin=-1 status=2 state=4");
  EXPECT_EQ(line_with(c.out, "nodes"), "nodes=1 coprocessors=0");
}

// ---- environment ---------------------------------------------------------------------------
TEST(OffloadEnvironment, SettingsTable) {
  worker_dir w;
  struct row {
    env_list env;
    const char* prefix;  // the line checked
    const char* expect;
  } rows[] = {
      // Work fractions: host, then each device.
      {{}, "fractions", "fractions -1 -1 -1"},
      {{{"QVN_TKR_WORKDIVISION", "0.6"}}, "fractions", "fractions -1 0.3 0.3"},
      {{{"QVN_TKR_WORKDIVISION", "0.6"}, {"QVN_TKR_1_WORKDIVISION", "0.5"}}, "fractions", "fractions -1 0.3 0.5"},
      {{{"QVN_HOST_WORKDIVISION", "1.5"}}, "fractions", "fractions 1 -1 -1"},
      {{{"QVN_TKR_0_WORKDIVISION", "0.7"}, {"QVN_TKR_1_WORKDIVISION", "0.5"}}, "fractions", "fractions -1 0.7 0.3"},
      {{{"QVN_HOST_WORKDIVISION", "0.2"}, {"QVN_TKR_WORKDIVISION", "0"}}, "fractions", "fractions -1 0 0"},
      {{{"QVN_TKR_WORKDIVISION", "0.6x"}, {"QVN_TKR_0_WORKDIVISION", "-2"}}, "fractions", "fractions -1 -1 -1"},
      {{{"QVN_TKR_WORKDIVISION", "3"}}, "fractions", "fractions -1 0.5 0.5"},
      // Memory limits in KiB per device.
      {{{"QVN_TKR_MAX_MEMORY", "512"}}, "memory", "memory_kib 524288 524288"},
      {{{"QVN_TKR_MAX_MEMORY", "2G"}, {"QVN_TKR_1_MAX_MEMORY", "64k"}}, "memory", "memory_kib 2097152 64"},
      {{{"QVN_TKR_MAX_MEMORY", "1T"}}, "memory", "memory_kib 1073741824 1073741824"},
      {{{"QVN_TKR_MAX_MEMORY", "512x"}}, "memory", "memory_kib 524288 524288"},
      {{{"QVN_TKR_MAX_MEMORY", "0x10m"}}, "memory", "memory_kib 16384 16384"},
      {{{"QVN_TKR_MAX_MEMORY", "G"}}, "memory", "memory_kib -1 -1"},
      {{{"QVN_TKR_MAX_MEMORY", "99999999999T"}}, "memory", "memory_kib -1 -1"},
      // Report level, resource limit, fallback and reservation switches.
      {{{"OFFLOAD_REPORT", "2"}}, "report", "report=2 limit=0 fallback_off=0 reserve=0"},
      {{{"OFFLOAD_REPORT", "3"}}, "report", "report=0 limit=0 fallback_off=0 reserve=0"},
      {{{"OFFLOAD_REPORT", "-1"}}, "report", "report=0 limit=0 fallback_off=0 reserve=0"},
      {{{"QVN_TKR_RESOURCE_LIMIT", "0.25"}}, "report", "report=0 limit=0.25 fallback_off=0 reserve=0"},
      {{{"QVN_TKR_RESOURCE_LIMIT", "2"}}, "report", "report=0 limit=0 fallback_off=0 reserve=0"},
      {{{"QVN_TKR_RESOURCE_LIMIT", "QVN_MPI_PPN"}}, "report", "report=0 limit=0 fallback_off=0 reserve=0"},
      {{{"QVN_TKR_RESOURCE_LIMIT", "QVN_MPI_PPN"}, {"QVN_MPI_PPN", "4"}}, "report",
       "report=0 limit=0.25 fallback_off=0 reserve=0"},
      {{{"QVN_TKR_RESOURCE_LIMIT", "-1"}, {"MPI_LOCALNRANKS", "2"}}, "report",
       "report=0 limit=0.5 fallback_off=0 reserve=0"},
      {{{"QVN_TKR_RESOURCE_LIMIT", "-1"}}, "report", "report=0 limit=0 fallback_off=0 reserve=0"},
      {{{"QVN_TKR_DISABLE_HOST_FALLBACK", "0x1"}, {"OFFLOAD_ENABLE_TVMB", "1"}}, "report",
       "report=0 limit=0 fallback_off=1 reserve=1"},
      // A missing reservation library never refuses a session.
      {{{"OFFLOAD_ENABLE_TVMB", "1"}}, "begin", "begin=0 status=0 state=2"},
      {{}, "end", "end=0 time_covered=1 active=0"},
  };
  for (const row& r : rows) {
    child_result c = probe({"session"}, sim_env(w, r.env));
    std::string where;
    for (auto& kv : r.env) where += kv.first + "=" + kv.second + " ";
    EXPECT_EQ(c.exit_code, 0) << where;
    EXPECT_EQ(line_with(c.out, r.prefix), r.expect) << where << "\n" << c.out;
  }
}

TEST(OffloadEnvironment, EveryDeviceWithoutWorkRefusesTheSessionAndFreesTheLock) {
  worker_dir w;
  child_result c = probe({"session"}, sim_env(w, {{"QVN_HOST_WORKDIVISION", "0.2"}, {"QVN_TKR_WORKDIVISION", "0"}}));
  EXPECT_EQ(line_with(c.out, "begin"), "begin=-1 status=2 state=2");
  EXPECT_EQ(line_with(c.out, "lock_free"), "lock_free=1");
}

// ---- discovery -----------------------------------------------------------------------------
TEST(OffloadNodes, DeviceListTable) {
  worker_dir w;
  struct row {
    const char* engines;
    const char* devices;
    const char* nodes;
    const char* ordinals;
  } rows[] = {
      {"2", "", "nodes=3 coprocessors=2", "node_of_ordinal 1 2"},
      {"2", "1", "nodes=2 coprocessors=1", "node_of_ordinal 2"},
      {"2", "1,0", "nodes=3 coprocessors=2", "node_of_ordinal 1 2"},
      {"2", "0,1", "nodes=3 coprocessors=2", "node_of_ordinal 1 2"},
      {"2", "0,0", "nodes=2 coprocessors=1", "node_of_ordinal 1"},
      {"2", ",,1,", "nodes=2 coprocessors=1", "node_of_ordinal 2"},
      {"2", "0,x", "nodes=3 coprocessors=2", "node_of_ordinal 1 2"},
      {"2", "0x1", "nodes=3 coprocessors=2", "node_of_ordinal 1 2"},
      {"2", "-1,2", "nodes=1 coprocessors=0", "node_of_ordinal"},
      {"40", "", "nodes=33 coprocessors=32", ""},
  };
  for (const row& r : rows) {
    child_result c = probe({"session"}, sim_env(w, {{"QVN_SIM_ENGINES", r.engines}, {"OFFLOAD_DEVICES", r.devices}}));
    EXPECT_EQ(line_with(c.out, "nodes"), r.nodes) << r.devices;
    if (*r.ordinals) {
      EXPECT_EQ(line_with(c.out, "node_of_ordinal"), r.ordinals) << r.devices;
    }
  }
}

TEST(OffloadNodes, DeviceVariablesFollowThePositionAmongUsedDevices) {
  worker_dir w;
  child_result c = probe({"log"}, sim_env(w, {{"OFFLOAD_DEVICES", "1"}, {"QVN_TKR_0_WORKDIVISION", "0.4"},
                                              {"QVN_TKR_1_WORKDIVISION", "0.9"}}));
  EXPECT_EQ(line_with(c.out, "fractions"), "fractions -1 0.4");
  EXPECT_EQ(count_of(c.out, "create device=1"), 1);
  EXPECT_EQ(count_of(c.out, "create device=0"), 0);
  EXPECT_NE(c.out.find("call device=1 kind=6 ordinal=1 used=2"), std::string::npos) << c.out;
}

TEST(OffloadNodes, NoUnusableListRefusesEverySession) {
  worker_dir w;
  child_result c = probe({"session"}, sim_env(w, {{"OFFLOAD_DEVICES", "5"}}));
  EXPECT_EQ(line_with(c.out, "begin"), "begin=-1 status=2 state=4");
  c = probe({"session"}, sim_env(w, {{"OFFLOAD_NODES", "host,mic0"}, {"OFFLOAD_DEVICES", "0"}}));
  EXPECT_EQ(line_with(c.out, "begin"), "begin=-1 status=2 state=4");
  EXPECT_EQ(line_with(c.out, "nodes"), "nodes=0 coprocessors=-1");
  EXPECT_EQ(line_with(c.out, "tqx_nodes"), "tqx_nodes=host,mic0 tqx_devices=0");
}

// ---- worker start, threading, shutdown ------------------------------------------------------
TEST(OffloadWorkers, StartConfigureAndStopAtExit) {
  worker_dir w;
  env_list e = sim_env(w, {{"AO_PROBE_EXIT_LOG", "1"}});
  child_result c = probe({"log"}, e);
  const std::string dirs = w.path + ";" + w.path;
  const std::string expect =
      "create device=0 worker=libqvn_ao_worker.so dirs=" + dirs + "\n"
      "call device=0 kind=6 ordinal=1 used=3 dirs=" + dirs + "\n"
      "create device=1 worker=libqvn_ao_worker.so dirs=" + dirs + "\n"
      "call device=1 kind=6 ordinal=2 used=3 dirs=" + dirs + "\n"
      "call device=0 kind=1 name=configure_device_threading_worker length=1028 timing=0 buffers=0 "
      "slots=0 held=0 changed=0 first=-1 last=-1 threads=240 affinity=RVP_AFFINITY=compact,1,0,granularity=fine\n";
  size_t at = c.out.find("create device=0");
  ASSERT_NE(at, std::string::npos) << c.out;
  EXPECT_EQ(c.out.substr(at, expect.size()), expect);
  // The exit-time handler stops and destroys each worker once.
  std::string tail = c.out.substr(c.out.find("-- at exit"));
  EXPECT_NE(tail.find("call device=0 kind=0\ndestroy device=0\ncall device=1 kind=0\ndestroy device=1\n"),
            std::string::npos) << tail;
  EXPECT_EQ(count_of(tail, "kind=0"), 2);
}

TEST(OffloadWorkers, ThreadingDefaultsAndOverrides) {
  worker_dir w;
  struct row {
    env_list env;
    const char* device0;
    const char* device1;
  } rows[] = {
      {{{"QVN_SIM_KIND", "4"}, {"QVN_SIM_LOGICAL", "244"}},
       "threads=240 affinity=RVP_AFFINITY=explicit,proclist=[1-240:1],granularity=fine",
       "threads=240 affinity=RVP_AFFINITY=explicit,proclist=[1-240:1],granularity=fine"},
      {{{"QVN_SIM_LOGICAL", "240"}, {"QVN_SIM_THREADS", "240"}},
       "threads=240 affinity=RVP_AFFINITY=compact,granularity=fine",
       "threads=240 affinity=RVP_AFFINITY=compact,granularity=fine"},
      {{{"QVN_SIM_LOGICAL", "240"}, {"QVN_SIM_THREADS", "236"}},
       "threads=236 affinity=RVP_AFFINITY=compact,1,0,granularity=fine",
       "threads=236 affinity=RVP_AFFINITY=compact,1,0,granularity=fine"},
      {{{"TKR_OMP_NUM_THREADS", "100"}, {"TKR_1_OMP_NUM_THREADS", "50x"}, {"TKR_1_RVP_AFFINITY", "scatter"}},
       "threads=100 affinity=RVP_AFFINITY=compact,1,0,granularity=fine",
       "threads=240 affinity=RVP_AFFINITY=scatter"},
      // Too long for the record once prefixed: the default stays, not a cut text.
      {{{"TKR_RVP_AFFINITY", std::string(1015, 'a')}},
       "threads=240 affinity=RVP_AFFINITY=compact,1,0,granularity=fine",
       "threads=240 affinity=RVP_AFFINITY=compact,1,0,granularity=fine"},
  };
  for (const row& r : rows) {
    child_result c = probe({"log"}, sim_env(w, r.env));
    std::string d0 = line_with(c.out, "call device=0 kind=1 name=configure_device_threading_worker");
    std::string d1 = line_with(c.out, "call device=1 kind=1 name=configure_device_threading_worker");
    EXPECT_EQ(d0.substr(d0.find("threads=")), r.device0) << c.out;
    EXPECT_EQ(d1.substr(d1.find("threads=")), r.device1) << c.out;
  }
}

TEST(OffloadWorkers, LibrarySearchOrderRegularFilesAndLongFolders) {
  worker_dir w;
  const std::string a = w.path + "/a", b = w.path + "/b";
  mkdir(a.c_str(), 0700);
  mkdir(b.c_str(), 0700);
  worker_dir::touch(b + "/libqvn_ao_worker.so");
  worker_dir::touch(a + "/libzorth5.so");
  mkdir((a + "/libqvn_ao_worker.so").c_str(), 0700);  // a folder, not the library
  child_result c = probe({"log"}, sim_env(w, {{"QVN_SIM_KIND", "4"}, {"TKR_LD_LIBRARY_PATH", a + ";" + b}}));
  EXPECT_NE(c.out.find("create device=0 worker=libqvn_ao_worker.so dirs=" + b + ";" + a + "\n"), std::string::npos)
      << c.out;

  // A folder too long for the candidate buffer is skipped, never cut: the
  // cut path names a file planted where the cut would land.
  std::string lng = w.path + "/" + std::string(200, 'l');
  mkdir(lng.c_str(), 0700);
  lng += "/" + std::string(60, 'm');
  mkdir(lng.c_str(), 0700);
  worker_dir::touch(lng + "/libqvn_ao_worker.so");
  worker_dir::touch(lng + "/libzorth5.so");
  const std::string list = lng + ";" + b;  // the candidate buffer: 260 + 19 + 2 bytes
  std::string cut = (lng + "/libqvn_ao_worker.so").substr(0, 260 + 19 + 1);
  worker_dir::touch(cut);
  c = probe({"log"}, sim_env(w, {{"QVN_SIM_KIND", "4"}, {"TKR_LD_LIBRARY_PATH", list}, {"QVNROOT", a}}));
  EXPECT_NE(c.out.find("create device=0 worker=libqvn_ao_worker.so dirs=" + b + ";" + a + "\n"), std::string::npos)
      << c.out;
  EXPECT_EQ(c.out.find(lng.substr(0, 100) + ";"), std::string::npos);
}

TEST(OffloadWorkers, FailedStartDestroysEveryWorkerAndIsNotRetried) {
  worker_dir w;
  child_result c = probe({"twice"}, sim_env(w, {{"QVN_SIM_FAIL", "TQXProcessCreateFromFile@1"}}));
  EXPECT_EQ(c.exit_code, 0);
  EXPECT_EQ(count_of(c.out, "begin=-1 status=2 state=4\n"), 2) << c.out;
  EXPECT_EQ(count_of(c.out, "create device="), 2) << c.out;  // one start only
  EXPECT_NE(c.out.find("create device=1 worker=libqvn_ao_worker.so"), std::string::npos);
  EXPECT_NE(c.out.find("refused\ndestroy device=0\n"), std::string::npos) << c.out;

  for (const char* entry : {"TQXPipelineCreate@0", "TQXEventWait@1", "TQXEngineGetInfo@1"}) {
    env_list e = sim_env(w, {{"QVN_SIM_FAIL", entry}, {"QVN_TKR_DISABLE_HOST_FALLBACK", "1"}});
    c = probe({"twice"}, e);
    EXPECT_EQ(c.exit_code, 1) << entry;
    EXPECT_EQ(c.out, "AO library failed to initialize!\n") << entry;
  }
}

// ---- worker calls and the report ----------------------------------------------------------
TEST(OffloadCalls, LimitsOfANamedCall) {
  worker_dir w;
  child_result c = probe({"calls"}, sim_env(w));
  const char* expect[] = {"register=0",     "time_uncalled=0 0", "name254=0",        "name255=-1",
                          "data29999=0",    "data30000=-1",      "buffers126=0",     "buffers127=-1",
                          "unregistered=-1", "null_data=-1",     "host_ordinal=-1", "past_devices=-1",
                          "finish=0 pending=0"};
  for (const char* e : expect) {
    std::string key = std::string(e).substr(0, std::string(e).find('='));
    EXPECT_EQ(line_with(c.out, key + "="), e) << c.out;
  }
  // Three calls reached device 0, each waited for before the next; no
  // time query reached device 1 (it was not called).
  EXPECT_EQ(count_of(c.out, "call device=0 kind=1 name=w length"), 2);
  EXPECT_EQ(count_of(c.out, "kind=7"), 0);
  EXPECT_NE(c.out.find("length=29999 timing=0 buffers=0"), std::string::npos);
  EXPECT_NE(c.out.find("name=w length=0 timing=0 buffers=126"), std::string::npos);
  EXPECT_EQ(count_of(c.out, "buffer device=0 size=4096"), 1);
  EXPECT_EQ(count_of(c.out, "buffer-destroy size=4096"), 1);
}

TEST(OffloadReport, LinesByLevel) {
  worker_dir w;
  const std::string func = "[QVN] [TKR --]   [AO Function] DGETRF\n";
  const std::string wd = "[QVN] [TKR --]   [AO DGETRF Workdivision] -1.00 -1.00 -1.00\n";
  child_result c = probe({"report"}, sim_env(w, {{"OFFLOAD_REPORT", "1"}}));
  std::string out = c.out;
  ASSERT_EQ(out.rfind("call=0\nfinish=0\n", 0), 0u) << out;
  out = out.substr(std::strlen("call=0\nfinish=0\n"));
  ASSERT_EQ(out.rfind(func + wd, 0), 0u) << out;
  std::string rest = out.substr(func.size() + wd.size());
  const size_t cpu0 = timed_line(rest, "[QVN] [TKR 00] [AO DGETRF CPU Time] ", " seconds\n");
  ASSERT_NE(cpu0, 0u) << rest;
  rest = rest.substr(cpu0);
  EXPECT_EQ(rest.substr(0, rest.find("[QVN] [TKR 01]")),
            "[QVN] [TKR 00] [AO DGETRF TKR Time] 0.500000 seconds\n");
  EXPECT_NE(rest.find("[QVN] [TKR 01] [AO DGETRF TKR Time] 0.000000 seconds\nend=0\n"), std::string::npos) << rest;

  c = probe({"report"}, sim_env(w, {{"OFFLOAD_REPORT", "2"}, {"OFFLOAD_DEVICES", "0"}, {"AO_PROBE_EXIT_LOG", "1"}}));
  // With the report on, the first call of a session to a device carries
  // timing code 2; the device was asked for its time once.
  EXPECT_NE(c.out.find("name=dgetrf_worker length=16 timing=2 "), std::string::npos) << c.out;
  EXPECT_EQ(count_of(c.out, "call device=0 kind=7"), 1);
  EXPECT_NE(c.out.find("[QVN] [TKR --]   [AO DGETRF Workdivision] -1.00 -1.00\n"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("TKR Time] 0.500000 seconds\n"
                       "[QVN] [TKR 00] [AO DGETRF CPU->TKR Data] 0 bytes\n"
                       "[QVN] [TKR 00] [AO DGETRF TKR->CPU Data] 0 bytes\nend=0\n"),
            std::string::npos) << c.out;

  for (const char* level : {"0", "3"}) {
    c = probe({"report"}, sim_env(w, {{"OFFLOAD_REPORT", level}}));
    EXPECT_EQ(c.out, "call=0\nfinish=0\nend=0\n") << level;
  }
  // No device worked in the session: no report at all.
  c = probe({"session"}, sim_env(w, {{"OFFLOAD_REPORT", "1"}}));
  EXPECT_EQ(c.out.find("[QVN]"), std::string::npos) << c.out;
}

TEST(OffloadRegistration, MemoryManagerRegistersItsBlocksWithEveryDevice) {
  worker_dir w;
  child_result c = probe({"malloc"}, sim_env(w, {{"QVN_TKR_REGISTER_MEMORY", "1"}}));
  const std::string log = c.out.substr(c.out.find("kind=1 name=configure_device_threading_worker"));
  EXPECT_NE(log.find("buffer device=0 size="), std::string::npos) << c.out;
  EXPECT_NE(log.find("buffer device=1 size="), std::string::npos) << c.out;
  EXPECT_EQ(count_of(log, "buffer device="), 2);
  EXPECT_EQ(count_of(log, "buffer-destroy"), 2);
  EXPECT_EQ(line_with(c.out, "lookup"), "lookup=1 after_free=0");
  // Without the switch nothing is registered.
  c = probe({"malloc"}, sim_env(w));
  EXPECT_EQ(count_of(c.out, "buffer device="), 0);
}

TEST(OffloadRegistration, TableRules) {
  worker_dir w;
  child_result c = probe({"register"}, sim_env(w));
  const std::string expect =
      "0+64@2=-1\n1000+0@2=-1\n1000+64@0=-1\n1000+64@33=-1\nfffffffffffffff5+64@2=-1\n"
      "1000+100@2=0\n"    // registered
      "1000+100@2=-1\n"   // the same block again
      "10ff+1@2=-1\n"     // inside it
      "f00+101@2=-1\n"    // overlaps its first byte
      "1000+100@1=0\n"    // another device's table
      "1100+100@2=0\n"    // adjacent above
      "f00+100@2=0\n"     // adjacent below
      "800+1000@2=0\n"    // contains all three: neither end inside one
      "900+10@2=-1\n"     // inside the containing block
      "fill=0 full=-1\n"
      "unknown=0 still_full=-1\n"
      "unregister=0\n"
      "overlap_after_gap=-1\n"
      "reuse=0\n"
      "lookup=900000 miss=0\n";
  EXPECT_EQ(c.out, expect);
}

TEST(OffloadReservation, TryAndReleaseAroundEverySession) {
  worker_dir w;
  child_result c = probe({"session"}, sim_env(w, {{"OFFLOAD_ENABLE_TVMB", "1"}, {"QVN_TKR_1_WORKDIVISION", "0"}}));
  EXPECT_NE(c.out.find("tvmb try count=2 ids=0,1 modes=2,0 tag=QVN\nbegin=0 status=0 state=2\n"), std::string::npos)
      << c.out;
  EXPECT_NE(c.out.find("tvmb release count=2 ids=0,1 modes=2,0 tag=QVN\nend=0 "), std::string::npos) << c.out;
  // A refused try refuses the session and leaves nothing to release.
  c = probe({"twice"}, sim_env(w, {{"OFFLOAD_ENABLE_TVMB", "1"}, {"QVN_SIM_TVMB_REFUSE", "1"}}));
  EXPECT_EQ(count_of(c.out, "tvmb try count=2 ids=0,1 modes=2,2 tag=QVN\nbegin=-1 status=2 state=2\n"), 2) << c.out;
  EXPECT_EQ(count_of(c.out, "tvmb release"), 0);
  // Without the switch the library is not asked.
  c = probe({"session"}, sim_env(w));
  EXPECT_EQ(count_of(c.out, "tvmb"), 0);
}

// ---- sharing between processes ------------------------------------------------------------
struct share_names {
  std::string mem, mutex, flag;
  share_names() {
    std::string id = std::to_string(getpid()) + "." + std::to_string(counter()++);
    mem = "qvn.test.share.memory." + id;
    mutex = "qvn.test.share.mutex." + id;
    flag = "/tmp/qvn_ao_flag." + id;
  }
  ~share_names() {
    shm_unlink(("/" + mem).c_str());
    shm_unlink(("/" + mutex).c_str());
    unlink((flag + ".a").c_str());
    unlink((flag + ".b").c_str());
  }
  static std::atomic<int>& counter() {
    static std::atomic<int> c{0};
    return c;
  }
};

TEST(OffloadSharing, TwoProcessesTakeDisjointSlots) {
  worker_dir w;
  share_names n;
  env_list e = sim_env(w, {{"QVN_TKR_RESOURCE_LIMIT", "0.25"}});
  // The first process holds its slots until the second has taken its own.
  std::string first_out = n.flag + ".out";
  pid_t first = fork();
  if (first == 0) {
    int fd = open(first_out.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    dup2(fd, 1);
    for (auto& kv : e) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    execl(k_probe.c_str(), k_probe.c_str(), "share", n.mem.c_str(), n.mutex.c_str(), "hold", n.flag.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  child_result second = probe({"share", n.mem, n.mutex, "second", n.flag}, e);
  int status = 0;
  waitpid(first, &status, 0);
  std::ifstream f(first_out);
  std::string a((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  unlink(first_out.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << a;
  // Quota: (240 + 240) x 0.25 = 120 slots, all on the first device.
  EXPECT_EQ(line_with(a, "node1"), "node1 slots=240 held=120 changed=1 first=0 last=119 pid_ok=1");
  EXPECT_EQ(line_with(a, "node2"), "node2 slots=240 held=0 changed=0 first=-1 last=-1 pid_ok=1");
  EXPECT_EQ(line_with(a, "fractions"), "fractions -1 -1 0");
  EXPECT_EQ(line_with(a, "in_table"), "in_table=120");
  EXPECT_EQ(line_with(a, "after_end"), "after_end=0");
  // The second finds 120 free slots on each device and keeps node order.
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_EQ(line_with(second.out, "node1"), "node1 slots=240 held=120 changed=1 first=120 last=239 pid_ok=1");
  EXPECT_EQ(line_with(second.out, "node2"), "node2 slots=240 held=0 changed=0 first=-1 last=-1 pid_ok=1");
  EXPECT_EQ(line_with(second.out, "after_end"), "after_end=0");
}

TEST(OffloadSharing, SlotsComeBackUnchangedAndTooSmallAQuotaRefuses) {
  worker_dir w;
  {
    share_names n;
    child_result c = probe({"share", n.mem, n.mutex, "again"}, sim_env(w, {{"QVN_TKR_RESOURCE_LIMIT", "0.1"}}));
    // 480 x 0.1 = 48 slots; the second session takes the very same ones.
    EXPECT_EQ(line_with(c.out, "node1"), "node1 slots=240 held=48 changed=1 first=0 last=47 pid_ok=1");
    std::string again = c.out.substr(c.out.find("again="));
    EXPECT_EQ(line_with(again, "again"), "again=0 status=0 state=2");
    EXPECT_EQ(line_with(again, "node1"), "node1 slots=240 held=48 changed=0 first=0 last=47 pid_ok=1");
  }
  {
    share_names n;
    child_result c = probe({"share", n.mem, n.mutex, "first"},
                           sim_env(w, {{"QVN_TKR_RESOURCE_LIMIT", "0.03"}, {"QVN_SIM_LOGICAL", "32"}}));
    EXPECT_EQ(line_with(c.out, "begin"), "begin=-1 status=2 state=2");
  }
}

TEST(OffloadSharing, ForeignOrBrokenTablesStayInBounds) {
  worker_dir w;
  struct row {
    const char* table;
    const char* node1;
    const char* node2;
  } rows[] = {
      // Random words: no valid header, so the table is filled afresh.
      {"table-random", "node1 slots=240 held=120 changed=1 first=0 last=119 pid_ok=1",
       "node2 slots=240 held=0 changed=0 first=-1 last=-1 pid_ok=1"},
      {"table-bad-header", "node1 slots=240 held=120 changed=1 first=0 last=119 pid_ok=1",
       "node2 slots=240 held=0 changed=0 first=-1 last=-1 pid_ok=1"},
      // A valid header with slot counts past the records' room: cut to 1024
      // and 0; all 1024 slots of the first device are free.
      {"table-huge-counts", "node1 slots=1024 held=120 changed=1 first=0 last=119 pid_ok=1",
       "node2 slots=0 held=0 changed=0 first=-1 last=-1 pid_ok=1"},
  };
  for (const row& r : rows) {
    share_names n;
    child_result c = probe({"share", n.mem, n.mutex, r.table}, sim_env(w, {{"QVN_TKR_RESOURCE_LIMIT", "0.25"}}));
    EXPECT_EQ(c.exit_code, 0) << r.table << c.out;
    EXPECT_EQ(c.signal, 0) << r.table;
    EXPECT_EQ(line_with(c.out, "node1"), r.node1) << r.table;
    EXPECT_EQ(line_with(c.out, "node2"), r.node2) << r.table;
  }
}

TEST(OffloadSharing, QuotaSpreadOverDevicesWhenNoneHasRoomAlone) {
  worker_dir w;
  share_names n;
  // 60 free slots on each device, a quota of 480 x 0.225 = 108: one device
  // cannot give it, two give 54 each, cut to 52.
  child_result c = probe({"share", n.mem, n.mutex, "table-busy-180"},
                         sim_env(w, {{"QVN_TKR_RESOURCE_LIMIT", "0.225"}}));
  EXPECT_EQ(line_with(c.out, "node1"), "node1 slots=240 held=52 changed=1 first=180 last=231 pid_ok=1") << c.out;
  EXPECT_EQ(line_with(c.out, "node2"), "node2 slots=240 held=52 changed=1 first=180 last=231 pid_ok=1");
  EXPECT_EQ(line_with(c.out, "fractions"), "fractions -1 -1 -1");
}

TEST(OffloadSharing, OnlyProcessesThatAreGoneLoseTheirSlots) {
  worker_dir w;
  // Owners: an id no process has (pid_max is far below it) on the first
  // device, process 1 (alive, another user's: it cannot be signalled) on
  // the second.
  struct row {
    int32_t owner;
    const char* node1;
  } rows[] = {
      {0x7FFFFFF0, "node1 slots=240 held=120 changed=1 first=0 last=119 pid_ok=1"},
      {1, "node1 slots=240 held=0 changed=0 first=-1 last=-1 pid_ok=1"},
  };
  for (const row& r : rows) {
    share_names n;
    int fd = shm_open(("/" + n.mem).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    int mfd = shm_open(("/" + n.mutex).c_str(), O_RDWR | O_CREAT, 0600);  // an existing mutex
    ASSERT_GE(mfd, 0);
    close(mfd);
    ASSERT_EQ(ftruncate(fd, sizeof(qvn::ao_share_table)), 0);
    auto* t = static_cast<qvn::ao_share_table*>(
        mmap(nullptr, sizeof(qvn::ao_share_table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    ASSERT_NE(t, MAP_FAILED);
    t->initialised = 1;
    t->record_count = 2;
    t->record[0].slot_count = 240;
    t->record[1].slot_count = 240;
    for (int s = 0; s < 240; ++s) t->record[0].owner[s] = r.owner;
    munmap(t, sizeof *t);
    child_result c = probe({"share", n.mem, n.mutex, "first"}, sim_env(w, {{"QVN_TKR_RESOURCE_LIMIT", "0.25"}}));
    EXPECT_EQ(line_with(c.out, "node1"), r.node1) << r.owner << c.out;
  }
}

TEST(OffloadSharing, TableIsOwnerOnlyAndAWiderOneIsRefused) {
  worker_dir w;
  share_names n;
  child_result c = probe({"share", n.mem, n.mutex, "first"}, sim_env(w, {{"QVN_TKR_RESOURCE_LIMIT", "0.25"}}));
  EXPECT_EQ(line_with(c.out, "begin"), "begin=0 status=0 state=2");
  struct stat st;
  int fd = shm_open(("/" + n.mem).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fstat(fd, &st), 0);
  close(fd);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(chmod(("/dev/shm/" + n.mem).c_str(), 0666), 0);
  c = probe({"share", n.mem, n.mutex, "first"}, sim_env(w, {{"QVN_TKR_RESOURCE_LIMIT", "0.25"}}));
  EXPECT_EQ(line_with(c.out, "begin"), "begin=-1 status=2 state=2");
}

// ---- in-process rules: session record, status, lock ----------------------------------------
TEST(OffloadSession, RoutineNameIsStoredWholeOrNotAtAll) {
  auto r = qvn_test::run_in_child([] {
    qvn::ao_session s;
    std::memset(&s, 0x55, sizeof s);
    std::string n127(127, 'n'), n128(128, 'n');
    qvn::ao_session_begin(&s, n127.c_str(), 1);
    std::printf("%zu %d %g\n", std::strlen(s.routine), s.active, s.start_time);
    qvn::ao_session_begin(&s, n128.c_str(), 1);
    std::printf("%zu %d\n", std::strlen(s.routine), qvn::ao_session_end(&s));
  }, base_env());
  EXPECT_EQ(r.out, "127 0 -1\n0 -1\n");
}

TEST(OffloadSession, ThreadStatusSlotAndBusyLock) {
  auto r = qvn_test::run_in_child([] {
    int before = 0;
    std::thread([&] { before = qvn::ao_thread_status_get(); }).join();
    std::printf("before=%d\n", before);
    std::printf("prev=%d\n", qvn::ao_thread_status_set(-1));  // no slot yet: 1
    int again = qvn::ao_thread_status_set(-1);
    std::printf("again=%d\n", again);
    int other = -9;
    std::thread([&] { other = qvn::ao_thread_status_get(); }).join();
    std::printf("own=%d other=%d\n", qvn::ao_thread_status_get(), other);
    // Another thread holds the lock: a non-blocking begin gives up at once
    // and leaves status 2 even over an earlier -1; a blocking end on a
    // thread that holds nothing leaves the holder's lock alone.
    std::atomic<int> stage{0};
    std::thread holder([&] {
      qvn::ao_lock_enter();
      qvn::ao_lock_enter();  // re-entrant
      stage = 1;
      while (stage.load() != 2) std::this_thread::yield();
      qvn::ao_lock_leave();
      qvn::ao_lock_leave();
      stage = 3;
    });
    while (stage.load() != 1) std::this_thread::yield();
    qvn::ao_session s;
    int begin = qvn::ao_session_begin(&s, "CPOTRF", 0);
    std::printf("begin=%d status=%d\n", begin, qvn::ao_thread_status_get());
    int end = qvn::ao_session_end(&s);
    std::printf("end=%d still_held=%d\n", end, qvn::ao_lock_try_enter());
    stage = 2;
    while (stage.load() != 3) std::this_thread::yield();
    std::printf("free=%d\n", qvn::ao_lock_try_enter());
    qvn::ao_lock_leave();
    holder.join();
    std::printf("flags=%d\n", qvn::ao_status_flags_get());
  }, base_env());
  EXPECT_EQ(r.out, "before=1\nprev=1\nagain=-1\nown=-1 other=0\nbegin=1 status=2\nend=-1 still_held=1\nfree=0\nflags=0\n");
}

TEST(OffloadSession, WorkDivisionRules) {
  // Without devices the table has the host alone.
  auto r = qvn_test::run_in_child([] {
    qvn::ao_work_division_set(0.3, 0);
    std::printf("%g %g\n", qvn::ao_work_division_get(0), qvn::ao_work_division_get(1));
    qvn::ao_work_division_set(1.0, 0);
    std::printf("%g\n", qvn::ao_work_division_get(0));
    std::printf("%d %d\n", qvn::ao_resource_limit_set(1.5), qvn::ao_resource_limit_get(nullptr));
  }, base_env());
  // A lone fixed host below 1.0 has nobody to take the rest: it turns automatic.
  EXPECT_EQ(r.out, "-1 0\n1\n-1 -1\n");
}

std::vector<int> g_ran;
void record(void* arg) { g_ran.push_back(*static_cast<int*>(arg)); }

TEST(OffloadSession, ShutdownRunsCleanUpsLastFirstOnce) {
  static int ids[3] = {1, 2, 3};
  for (int& id : ids) ASSERT_EQ(qvn::ao_cleanup_register(record, &id), 0);
  EXPECT_EQ(qvn::ao_cleanup_register(nullptr, nullptr), -1);
  qvn::ao_shutdown();
  EXPECT_EQ(g_ran, (std::vector<int>{3, 2, 1}));
  qvn::ao_shutdown();
  EXPECT_EQ(g_ran.size(), 3u);
  // The stack holds 32 callbacks.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(qvn::ao_cleanup_register(record, &ids[0]), 0);
  EXPECT_EQ(qvn::ao_cleanup_register(record, &ids[0]), -1);
  qvn::ao_shutdown();
  EXPECT_EQ(g_ran.size(), 35u);
}

}  // namespace

}  // namespace test_ao
