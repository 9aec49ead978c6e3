/* The DLL's behaviour in a Windows process, one process state per scenario:
 *   win_scenarios <scenario>
 * Scenarios that end the process, or whose output is the point, run this
 * program again as a child ("win_scenarios child <scenario>") with their
 * environment and compare its standard output and exit code. Prints a PASS
 * or FAIL line per check; exits 0 when all pass, 77 when the scenario cannot
 * run yet (its entry is not built), 1 otherwise. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
/* GetProcessMemoryInfo from kernel32, with no import library of its own. */
#define PSAPI_VERSION 2
#include <psapi.h>

#define LIBRARY "qvn_custom_lumora.dll"
#define PROBE "qvn_probe.dll"
#define SKIP_CODE 77

static int g_failures;

static void check(int ok, const char* what, ...) {
  va_list ap;
  va_start(ap, what);
  printf("%s: ", ok ? "PASS" : "FAIL");
  vprintf(what, ap);
  printf("\n");
  va_end(ap);
  fflush(stdout);
  if (!ok) ++g_failures;
}

static HMODULE load(const char* name) {
  HMODULE h = LoadLibraryA(name);
  if (!h) {
    printf("FAIL: cannot load %s (error %lu)\n", name, (unsigned long)GetLastError());
    exit(1);
  }
  return h;
}

static void* sym(HMODULE h, const char* name) {
  void* f = (void*)GetProcAddress(h, name);
  if (!f) {
    printf("FAIL: a module lacks %s\n", name);
    exit(1);
  }
  return f;
}

/* ---- the probe DLL ------------------------------------------------------- */
typedef int32_t (*callback_fn)(void*);
struct probe {
  HMODULE h;
  void (*atexit_register)(callback_fn, void*);
  int32_t (*status_set)(int32_t);
  int64_t (*live_blocks)(void);
  int32_t (*module_is_dll)(void);
  int32_t (*crt_mode)(void);
  int32_t (*cpu_type)(void);
  int32_t (*cache_use)(void);
  int32_t (*cache_entries)(int32_t);
};

static struct probe probe_open(void) {
  struct probe p;
  p.h = load(PROBE);
  p.atexit_register = (void (*)(callback_fn, void*))sym(p.h, "probe_atexit");
  p.status_set = (int32_t(*)(int32_t))sym(p.h, "probe_status_set");
  p.live_blocks = (int64_t(*)(void))sym(p.h, "probe_live_blocks");
  p.module_is_dll = (int32_t(*)(void))sym(p.h, "probe_module_is_dll");
  p.crt_mode = (int32_t(*)(void))sym(p.h, "probe_crt_mode");
  p.cpu_type = (int32_t(*)(void))sym(p.h, "probe_cpu_type");
  p.cache_use = (int32_t(*)(void))sym(p.h, "probe_cache_use");
  p.cache_entries = (int32_t(*)(int32_t))sym(p.h, "probe_cache_entries");
  return p;
}

/* ---- threads --------------------------------------------------------------- */
struct thread_use {
  struct probe* p;
  int32_t first_status, second_status, number;
  HANDLE release; /* when set, the thread waits for it before it ends */
};

static DWORD WINAPI use_library(void* arg) {
  struct thread_use* t = (struct thread_use*)arg;
  t->first_status = t->p->status_set(5);
  t->second_status = t->p->status_set(7);
  t->number = t->p->cache_use();
  if (t->release) WaitForSingleObject(t->release, INFINITE);
  return 0;
}

static DWORD WINAPI stay_away(void* arg) {
  (void)arg;
  return 0;
}

static HANDLE start(LPTHREAD_START_ROUTINE fn, void* arg) {
  HANDLE h = CreateThread(NULL, 0, fn, arg, 0, NULL);
  if (!h) {
    printf("FAIL: CreateThread\n");
    exit(1);
  }
  return h;
}

static void join(HANDLE h) {
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
}

/* ---- in-process scenarios -------------------------------------------------- */
static int scenario_thread_exit(void) {
  struct probe p = probe_open();
  check(p.module_is_dll() == 1, "the library knows it lives in a DLL");
  join(start(stay_away, NULL));
  check(p.live_blocks() == 0, "a thread that never used the library leaves nothing");

  struct thread_use t = {&p, -1, -1, -1, NULL};
  join(start(use_library, &t));
  check(t.first_status == 0 && t.second_status == 5, "a new thread starts with status 0 and keeps its own");
  check(t.number > 0, "the thread took a work buffer (thread number %d)", t.number);
  check(p.live_blocks() == 0, "its vector-math block is freed when it ends (live %lld)",
        (long long)p.live_blocks());
  check(p.cache_entries(t.number) == -1,
        "its cached buffers and the cache itself are given back when it ends (%d entries)",
        p.cache_entries(t.number));

  struct thread_use again = {&p, -1, -1, -1, NULL};
  join(start(use_library, &again));
  check(again.first_status == 0, "a later thread gets a fresh block");
  FreeLibrary(p.h);
  return g_failures ? 1 : 0;
}

static char g_ran[16];
static int32_t record_tag(void* tag) {
  strncat(g_ran, (const char*)tag, sizeof g_ran - strlen(g_ran) - 1);
  return 0;
}

static int scenario_unload(void) {
  struct probe p = probe_open();
  p.atexit_register(record_tag, (void*)"A");
  p.atexit_register(record_tag, (void*)"B");
  p.atexit_register(record_tag, (void*)"C");
  struct thread_use alive = {&p, -1, -1, -1, CreateEventA(NULL, TRUE, FALSE, NULL)};
  HANDLE th = start(use_library, &alive);
  while (alive.number < 0) Sleep(1);
  p.status_set(3); /* the main thread's block, freed by the unload */
  check(p.live_blocks() == 2, "two threads hold vector-math blocks before the unload");
  check(g_ran[0] == '\0', "nothing of the shutdown runs before FreeLibrary");
  FreeLibrary(p.h);
  check(strcmp(g_ran, "CBA") == 0, "FreeLibrary runs the at-exit stack once, last registered first (ran \"%s\")", g_ran);
  check(GetModuleHandleA(PROBE) == NULL, "the library is gone after FreeLibrary");
  SetEvent(alive.release);
  join(th);
  check(1, "a thread that used the unloaded library ends cleanly");

  struct probe q = probe_open();
  check(q.status_set(1) == 0 && q.live_blocks() == 1, "a reloaded library starts afresh");
  q.atexit_register(record_tag, (void*)"D");
  FreeLibrary(q.h);
  check(strcmp(g_ran, "CBAD") == 0, "the second unload runs only its own callbacks (ran \"%s\")", g_ran);
  CloseHandle(alive.release);
  return g_failures ? 1 : 0;
}

/* ---- threads that come and go ------------------------------------------------ */
/* A long-running host that runs each piece of work on a new thread: threads
 * started and joined one after another, each calling a level-3 routine and
 * a LAPACK driver. Whatever the library kept of a thread after its end would
 * add up with the number of threads; the working set must level off. The
 * shapes are the smallest that take work buffers from the library's cache on
 * every CPU type. */
typedef void (*dgemm_fn)(int, int, int, int, int, int, double, const double*, int, const double*,
                         int, double, double*, int);
typedef void (*sgetrf_fn)(const int*, const int*, float*, const int*, int*, int*);

#define CHURN_M 200
#define CHURN_K 2
#define CHURN_LU 32
struct churn {
  dgemm_fn dgemm;
  sgetrf_fn sgetrf;
  double a[CHURN_M * CHURN_K], b[CHURN_K * CHURN_M], c[CHURN_M * CHURN_M];
  float lu[CHURN_LU * CHURN_LU];
  int ipiv[CHURN_LU];
  int bad;
};
static struct churn g_churn;

static DWORD WINAPI churn_thread(void* arg) {
  struct churn* w = (struct churn*)arg;
  int n = CHURN_LU, info = -1, i;
  /* 102: column-major; 111: no transposition */
  w->dgemm(102, 111, 111, CHURN_M, CHURN_M, CHURN_K, 1.0, w->a, CHURN_M, w->b, CHURN_K, 0.0, w->c,
           CHURN_M);
  if (w->c[CHURN_M * CHURN_M - 1] != 0.5 * 0.25 * CHURN_K) ++w->bad;
  for (i = 0; i < CHURN_LU * CHURN_LU; ++i) w->lu[i] = (float)((i * 37) % 11) / 11.0f;
  for (i = 0; i < CHURN_LU; ++i) w->lu[i * CHURN_LU + i] += 2.0f * CHURN_LU;
  w->sgetrf(&n, &n, w->lu, &n, w->ipiv, &info);
  if (info != 0) ++w->bad;
  return 0;
}

static long working_set_kib(void) {
  PROCESS_MEMORY_COUNTERS pmc;
  memset(&pmc, 0, sizeof pmc);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return -1;
  return (long)(pmc.WorkingSetSize / 1024);
}

static int child_thread_churn(void) {
  const int warm = 100, total = 1000;
  const long allowed_kib = 128;
  HMODULE lib = load(LIBRARY);
  int i;
  long before, grown;
  g_churn.dgemm = (dgemm_fn)sym(lib, "cblas_dgemm");
  g_churn.sgetrf = (sgetrf_fn)sym(lib, "sgetrf_");
  for (i = 0; i < CHURN_M * CHURN_K; ++i) g_churn.a[i] = 0.5;
  for (i = 0; i < CHURN_K * CHURN_M; ++i) g_churn.b[i] = 0.25;
  for (i = 0; i < warm; ++i) join(start(churn_thread, &g_churn));
  before = working_set_kib();
  for (; i < total; ++i) join(start(churn_thread, &g_churn));
  grown = working_set_kib() - before;
  fprintf(stderr, "working set after %d threads %ld KiB, after %d %+ld KiB\n", warm, before, total,
          grown);
  printf("bad %d\n%s\n", g_churn.bad, before > 0 && grown <= allowed_kib ? "flat" : "grew");
  return 0;
}

/* ---- child scenarios --------------------------------------------------------- */
typedef void (*vsmul_fn)(int, const float*, const float*, float*);
typedef float (*sdot_fn)(int, const float*, int, const float*, int);

static int32_t write_raw(void* text) {
  DWORD n;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)strlen((const char*)text), &n, NULL);
  return 0;
}

/* The library's messages go through the host's own runtime: they land in
 * the host's standard output between what the host printed before and
 * after, though the host never flushed. */
static int child_messages(void) {
  HMODULE lib = load(LIBRARY);
  struct probe p = probe_open();
  vsmul_fn mul = (vsmul_fn)sym(lib, "vsMul");
  float a[3] = {1, 2, 3}, r[3];
  printf("host before\n");
  mul(-1, a, a, r);
  mul(3, NULL, a, r);
  printf("host after\n");
  printf("bound runtime %d\n", p.crt_mode());
  return 0;
}

/* With a message library for the thread's locale beside the library, its
 * texts replace the built-in ones (the scenario prepares the folder). */
static int child_message_library(void) {
  HMODULE lib = load("msglib\\qvn_custom_lumora.dll");
  vsmul_fn mul = (vsmul_fn)sym(lib, "vsMul");
  float a[1] = {1}, r[1];
  mul(-1, a, a, r);
  return 0;
}

/* Whether the replaceable allocator library was taken, and used. */
static int child_optional_library(void) {
  struct probe p = probe_open();
  p.cache_use();
  HMODULE hx = GetModuleHandleA("libhxalloc.dll");
  long (*calls)(void) = hx ? (long (*)(void))sym(hx, "hx_test_calls") : NULL;
  printf("allocator library %s, %s\n", hx ? "loaded" : "not loaded",
         calls && calls() > 0 ? "used" : "not used");
  return 0;
}

/* A host whose runtime is the universal one: the library binds to it. */
static int child_universal_runtime(void) {
  if (!LoadLibraryA("ucrtbase.dll")) {
    printf("no universal runtime here\n");
    return SKIP_CODE;
  }
  HMODULE lib = load(LIBRARY);
  struct probe p = probe_open();
  vsmul_fn mul = (vsmul_fn)sym(lib, "vsMul");
  float a[1] = {1}, r[1];
  printf("bound runtime %d\n", p.crt_mode());
  fflush(stdout);
  mul(-2, a, a, r);
  /* QVN_DEBUG_CPU_TYPE is read with the runtime's scanning function. */
  printf("cpu type %d\n", p.cpu_type());
  return 0;
}

static sdot_fn sdot_or_skip(HMODULE lib, const char* why) {
  sdot_fn dot = (sdot_fn)(void*)GetProcAddress(lib, "cblas_sdot");
  if (!dot) {
    printf("cblas_sdot not built yet: %s\n", why);
    exit(SKIP_CODE);
  }
  return dot;
}

static int child_verbose(void) {
  HMODULE lib = load(LIBRARY);
  sdot_fn dot = sdot_or_skip(lib, "no entry reports its calls");
  float x[4] = {1, 2, 3, 4};
  dot(4, x, 1, x, 1);
  dot(2, x, 2, x, 1);
  return 0;
}

/* Through a level-1 entry; while none is built, through the probe's direct
 * call of the CPU-type query. */
static int child_cpu_type_9(void) {
  HMODULE lib = load(LIBRARY);
  sdot_fn dot = (sdot_fn)(void*)GetProcAddress(lib, "cblas_sdot");
  struct probe p = probe_open();
  float x[4] = {1, 2, 3, 4};
  printf("before call\n");
  fflush(stdout);
  if (dot) dot(4, x, 1, x, 1);
  else p.cpu_type();
  printf("after call\n");
  return 0;
}

/* Process exit with the library still loaded: the loader says so, and the
 * library leaves everything to the system. */
static int child_process_exit(void) {
  struct probe p = probe_open();
  p.atexit_register(write_raw, (void*)"callback ran at process exit\n");
  struct thread_use t = {&p, -1, -1, -1, NULL};
  join(start(use_library, &t));
  p.status_set(2);
  p.cache_use();
  printf("exiting\n");
  fflush(stdout);
  exit(0);
}

/* ---- running a child ------------------------------------------------------------ */
struct child_result {
  DWORD code;
  char out[16384];
};

/* Runs "<program> child <scenario>": this program, or its copy in `folder`
 * when one is given, in the working directory `cwd` (null: this one). */
static void run_child_in(const char* folder, const char* cwd, const char* scenario,
                         const char* env_name, const char* env_value, struct child_result* r) {
  char self[MAX_PATH], cmd[2 * MAX_PATH + 64];
  GetModuleFileNameA(NULL, self, MAX_PATH);
  if (folder) {
    char* slash = strrchr(self, '\\');
    snprintf(cmd, sizeof cmd, "\"%.*s\\%s%s\" child %s", (int)(slash - self), self, folder, slash,
             scenario);
  } else {
    snprintf(cmd, sizeof cmd, "\"%s\" child %s", self, scenario);
  }
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE rd, wr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) exit(1);
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = wr;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  if (env_name) SetEnvironmentVariableA(env_name, env_value);
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(NULL, cmd, NULL, NULL, TRUE, 0, NULL, cwd, &si, &pi)) {
    printf("FAIL: cannot start %s\n", cmd);
    exit(1);
  }
  if (env_name) SetEnvironmentVariableA(env_name, NULL);
  CloseHandle(wr);
  size_t len = 0;
  DWORD got;
  char buf[4096];
  while (ReadFile(rd, buf, sizeof buf, &got, NULL) && got > 0) {
    /* Text-mode output ends lines in CR LF; compare with LF alone. */
    for (DWORD i = 0; i < got; ++i)
      if (buf[i] != '\r' && len + 1 < sizeof r->out) r->out[len++] = buf[i];
  }
  r->out[len] = '\0';
  CloseHandle(rd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  GetExitCodeProcess(pi.hProcess, &r->code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  printf("--- child %s: exit code %lu, output:\n%s---\n", scenario, (unsigned long)r->code, r->out);
}

static void run_child(const char* scenario, const char* env_name, const char* env_value,
                      struct child_result* r) {
  run_child_in(NULL, NULL, scenario, env_name, env_value, r);
}

/* In a process of its own: the working set tells only about this churn. */
static int scenario_thread_churn(void) {
  struct child_result r;
  run_child("thread_churn", NULL, NULL, &r);
  check(r.code == 0 && strcmp(r.out, "bad 0\nflat\n") == 0,
        "1000 threads leave no more behind than 100");
  return g_failures ? 1 : 0;
}

static int count_lines_with(const char* text, const char* prefix, const char* part) {
  int n = 0;
  for (const char* l = text; *l;) {
    const char* end = strchr(l, '\n');
    size_t len = end ? (size_t)(end - l) : strlen(l);
    char line[1024];
    snprintf(line, sizeof line, "%.*s", (int)len, l);
    if (strncmp(line, prefix, strlen(prefix)) == 0 && strstr(line, part)) ++n;
    l += len + (end ? 1 : 0);
  }
  return n;
}

static int prepare_message_library(void) {
  char folder[64];
  snprintf(folder, sizeof folder, "msglib\\%lu", (unsigned long)GetThreadLocale());
  CreateDirectoryA("msglib", NULL);
  CreateDirectoryA(folder, NULL);
  char target[128];
  snprintf(target, sizeof target, "%s\\qvn_msg.dll", folder);
  if (!CopyFileA(LIBRARY, "msglib\\" LIBRARY, FALSE) || !CopyFileA("msgres\\qvn_msg.dll", target, FALSE)) {
    printf("FAIL: cannot prepare the message library folder (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  return 0;
}

/* An optional library is found beside the program, never in the working
 * directory, where anybody may have left a file of that name. */
static int scenario_optional_library(void) {
  static const char* const files[][2] = {{"win_scenarios.exe", "hxlib\\win_scenarios.exe"},
                                         {PROBE, "hxlib\\" PROBE},
                                         {"hxres\\libhxalloc.dll", "hxlib\\libhxalloc.dll"}};
  CreateDirectoryA("hxlib", NULL);
  for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
    if (!CopyFileA(files[i][0], files[i][1], FALSE)) {
      printf("FAIL: cannot copy %s (error %lu)\n", files[i][0], (unsigned long)GetLastError());
      return 1;
    }
  }
  struct child_result r;
  run_child_in("hxlib", NULL, "optional_library", NULL, NULL, &r);
  check(r.code == 0 && strcmp(r.out, "allocator library loaded, used\n") == 0,
        "the allocator library beside the program is loaded and used");
  run_child_in(NULL, "hxlib", "optional_library", NULL, NULL, &r);
  check(r.code == 0 && strcmp(r.out, "allocator library not loaded, not used\n") == 0,
        "the same library in the working directory is not");
  return g_failures ? 1 : 0;
}

static int scenario_verbose(void) {
  struct child_result r;
  run_child("verbose", "QVN_VERBOSE", "1", &r);
  if (r.code == SKIP_CODE) return SKIP_CODE;
  check(r.code == 0, "the host ends normally");
  check(count_lines_with(r.out, "QVN_VERBOSE Orvex(R) QVN 2018.0 Update 1 ", ", Win ") == 1,
        "one header line, naming the Windows build");
  check(count_lines_with(r.out, "QVN_VERBOSE SDOT(", " NThr:1") == 2, "one report line per call");
  check(count_lines_with(r.out, "", "") == 3, "nothing else");
  return g_failures ? 1 : 0;
}

/* A scenario checks in this process (run), or runs its child with one
 * environment variable set and expects its exit code and exact output. */
struct scenario {
  const char* name;
  int (*run)(void);
  int (*child)(void);
  int (*prepare)(void);
  const char* env_name;
  const char* env_value;
  DWORD code;
  const char* out;
  const char* what;
};

static int expect_child(const struct scenario* s) {
  if (s->prepare && s->prepare() != 0) return 1;
  struct child_result r;
  run_child(s->name, s->env_name, s->env_value, &r);
  if (r.code == SKIP_CODE) return SKIP_CODE;
  check(r.code == s->code, "the child ends with exit code %lu", (unsigned long)s->code);
  check(strcmp(r.out, s->out) == 0, "%s", s->what);
  return g_failures ? 1 : 0;
}

static const struct scenario k_scenarios[] = {
    {"thread_exit", scenario_thread_exit, NULL, NULL, NULL, NULL, 0, NULL, NULL},
    {"unload", scenario_unload, NULL, NULL, NULL, NULL, 0, NULL, NULL},
    {"messages", NULL, child_messages, NULL, NULL, NULL, 0,
     "host before\n"
     "\nOrvex QVN ERROR: Parameter 1 was incorrect on entry to vsMul.\n"
     "\nOrvex QVN ERROR: Parameter 2 was incorrect on entry to vsMul.\n"
     "host after\n"
     "bound runtime 1\n",
     "error messages reach the host's standard output in order, through the host's runtime"},
    {"message_library", NULL, child_message_library, prepare_message_library, NULL, NULL, 0,
     "\nVertaald: parameter 1 van vsMul was fout.\n", "the locale's message library supplies the text"},
    {"optional_library", scenario_optional_library, child_optional_library, NULL, NULL, NULL, 0, NULL, NULL},
    {"universal_runtime", NULL, child_universal_runtime, NULL, "QVN_DEBUG_CPU_TYPE", "0x7", 0,
     "bound runtime 2\n"
     "\nOrvex QVN ERROR: Parameter 1 was incorrect on entry to vsMul.\n"
     "cpu type 7\n",
     "a host with the universal runtime loaded prints and scans through it"},
    {"verbose", scenario_verbose, child_verbose, NULL, NULL, NULL, 0, NULL, NULL},
    {"cpu_type_9", NULL, child_cpu_type_9, NULL, "QVN_DEBUG_CPU_TYPE", "9", 1,
     "before call\nOrvex QVN ERROR: CPU 9 is not supported.\n",
     "an unsupported CPU type ends the process with exit code 1 after its message"},
    {"process_exit", NULL, child_process_exit, NULL, NULL, NULL, 0, "exiting\n",
     "process exit runs none of the library's shutdown"},
    {"thread_churn", scenario_thread_churn, child_thread_churn, NULL, NULL, NULL, 0, NULL, NULL},
};

int main(int argc, char** argv) {
  const int is_child = argc > 2 && strcmp(argv[1], "child") == 0;
  const char* name = is_child ? argv[2] : argc > 1 ? argv[1] : "";
  for (size_t i = 0; i < sizeof k_scenarios / sizeof k_scenarios[0]; ++i) {
    const struct scenario* s = &k_scenarios[i];
    if (strcmp(s->name, name) != 0) continue;
    if (is_child) return s->child ? s->child() : 2;
    int rc = s->run ? s->run() : expect_child(s);
    printf("%s: %s\n", name, rc == 0 ? "passed" : rc == SKIP_CODE ? "skipped" : "FAILED");
    return rc;
  }
  fprintf(stderr, "usage: win_scenarios <scenario>\n");
  return 2;
}
