// The offload layer in a Windows process: the named mutex and file mapping
// of slot sharing, library loading by the safe search order and the exit
// code of a failed start, against the simulated offload library. Prints what
// it sees and "result=ok" (or FAIL lines) for CTest to match.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "offload/offload.h"

namespace {

using namespace qvn;

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAIL %s\n", what);
    ++failures;
  }
}

std::string exe_folder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/"));
}

int no_library() {
  ao_session s;
  int32_t r = ao_session_begin(&s, "DGETRF", 0);
  std::printf("begin=%d status=%d state=%d\n", r, ao_thread_status_get(), ao_state_get());
  std::printf("result=%s\n", r == -1 && ao_is_off() == 0 ? "ok" : "bad");
  return 0;
}

void setup_search(const std::string& folder) {
  std::wstring sim(folder.begin(), folder.end());
  sim += L"\\offload_sim";
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  check(AddDllDirectory(sim.c_str()) != nullptr, "AddDllDirectory");
  SetEnvironmentVariableA("TKR_LD_LIBRARY_PATH", (folder + "\\offload_workers").c_str());
}

int first_slot(const int32_t* params) {
  const auto* mask = reinterpret_cast<const uint8_t*>(params);
  for (int s = 0; s < 1024; ++s)
    if (mask[s]) return s;
  return -1;
}

// A second process while the first holds its slots: it must find them taken.
int second(const char* memory, const char* mutex) {
  setup_search(exe_folder());
  ao_share_names_set(memory, mutex);
  ao_session s;
  int32_t r = ao_session_begin(&s, "DPOTRF", 1);
  if (r != 0) {
    std::printf("second begin=%d status=%d\n", r, ao_thread_status_get());
    return 10;
  }
  const int32_t* p = ao_device_param_get(1);
  std::printf("second node1 held=%d first=%d\n", p[257], first_slot(p));
  std::fflush(stdout);
  int rc = p[257] == 120 && first_slot(p) == 120 ? 0 : 11;
  ao_session_end(&s);
  return rc;
}

int simulated() {
  std::string folder = exe_folder();
  setup_search(folder);
  std::string id = std::to_string(GetCurrentProcessId());
  std::string memory = "qvn.test.memory." + id, mutex = "qvn.test.mutex." + id;
  ao_share_names_set(memory.c_str(), mutex.c_str());

  ao_session s;
  int32_t r = ao_session_begin(&s, "DGETRF", 0);
  std::printf("begin=%d status=%d state=%d nodes=%d\n", r, ao_thread_status_get(), ao_state_get(),
              ao_node_count_get());
  check(r == 0, "session begin");
  if (r != 0) return 1;
  // Quota (240 + 240) x 0.25 = 120 slots, all on the first device.
  const int32_t* p = ao_device_param_get(1);
  std::printf("node1 slots=%d held=%d changed=%d\n", p[256], p[257], p[258]);
  check(p[256] == 240 && p[257] == 120 && p[258] == 1, "slots on the first device");
  check(ao_device_param_get(2)[257] == 0, "no slot on the second device");
  check(p[259] == static_cast<int32_t>(GetCurrentProcessId()), "process id");
  check(first_slot(p) == 0, "first slots");
  // Another process meets this one's slots in the shared table.
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string cmd = "\"" + std::string(exe) + "\" second " + memory + " " + mutex;
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  std::fflush(stdout);
  bool started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) != 0;
  check(started, "second process");
  if (started) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("second exit=%lu\n", static_cast<unsigned long>(code));
    check(code == 0, "second process took the free slots");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  ao_threading_record rec;
  int32_t t = ao_device_affinity_get(&rec, 1);
  check(t == 0 && rec.threads == 240 &&
            std::strcmp(rec.affinity, "RVP_AFFINITY=explicit,proclist=[1-240:1],granularity=fine") == 0,
        "threading text of 244 logical processors");
  const char data[8] = "panel";
  check(ao_device_call("dgetrf_worker", data, sizeof data, nullptr, 0, 1) == 0, "device call");
  check(ao_device_call_finish(1) == 0, "finish");
  std::fflush(stdout);
  check(ao_session_end(&s) == 0, "session end");
  std::fflush(stdout);
  std::printf("result=%s\n", failures == 0 ? "ok" : "bad");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  int rc = 2;
  if (what == "no_library") rc = no_library();
  else if (what == "simulated") rc = simulated();
  else if (what == "second" && argc > 3) rc = second(argv[2], argv[3]);
  std::fflush(stdout);
  return rc;
}
