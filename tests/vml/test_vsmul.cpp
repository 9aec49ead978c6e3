// The vsMul entry: argument errors and the per-thread status, the per-thread
// mode and its default-mode setting, and the CPU column chosen once per
// process from the processor, the reproducible branch and the override.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "test_paths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "qvn_custom_lumora.h"
#include "runtime/core.h"
#include "runtime/platform/platform.h"
#include "support/child.h"
#include "support/fake_cpu.h"
#include "support/targets.h"
#include "vml/vml.h"

namespace test_vsmul {

namespace {

using qvn_test::env_list;
using qvn_test::run_in_child;
using qvn_test::target;

int32_t status_now() {
  const int32_t s = qvn::vml_status_set(0);
  qvn::vml_status_set(s);
  return s;
}

uint32_t* mode_place() {
  return qvn::module_is_dll() ? &qvn::vml_state_get()->mode : qvn::vml_mode_static_slot();
}

std::string param_message(int position) {
  return "\nOrvex QVN ERROR: Parameter " + std::to_string(position) +
         " was incorrect on entry to vsMul.\n";
}

// ---- arguments and status ------------------------------------------------------------

struct error_case {
  int n;
  bool a, b, y;  // whether each vector is given
  int position;
  int status;
};

TEST(VsMul, ReportsTheFirstBadArgumentAndSetsTheStatus) {
  const error_case cases[] = {
      {-1, true, true, true, 1, -1},
      {-1, false, false, false, 1, -1},  // the length is tested first
      {5, false, true, true, 2, -2},
      {5, true, false, true, 3, -2},
      {5, true, true, false, 4, -2},
      {5, false, true, false, 2, -2},  // a and y null: position 2 only
      {5, false, false, false, 2, -2},
  };
  for (const error_case& c : cases) {
    auto r = run_in_child([&] {
      float a[5] = {1, 2, 3, 4, 5}, b[5] = {2, 2, 2, 2, 2}, y[5] = {7, 7, 7, 7, 7};
      vsMul(c.n, c.a ? a : nullptr, c.b ? b : nullptr, c.y ? y : nullptr);
      const bool untouched = y[0] == 7 && y[4] == 7;
      std::printf("status=%d %s\n", status_now(), untouched ? "untouched" : "written");
      vsMul(5, a, b, y);  // a good call leaves the status as it was
      std::printf("status=%d y=%g\n", status_now(), y[4]);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, param_message(c.position) + "status=" + std::to_string(c.status) +
                         " untouched\nstatus=" + std::to_string(c.status) + " y=10\n")
        << "n=" << c.n << " a=" << c.a << " b=" << c.b << " y=" << c.y;
  }
}

TEST(VsMul, ZeroLengthTouchesNothing) {
  auto r = run_in_child([] {
    qvn::vml_status_set(7);
    vsMul(0, nullptr, nullptr, nullptr);
    std::printf("status=%d\n", status_now());
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "status=7\n");
}

TEST(VsMul, StatusAndModeBelongToTheCallingThread) {
  float a[3] = {1, 2, 3}, y[3] = {};
  const int32_t main_status = status_now();
  int32_t first_status = 0, second_status = 0;
  uint32_t second_mode = 0;
  std::thread first([&] {
    *mode_place() = 0x1A01;
    vsMul(-1, a, a, y);
    first_status = status_now();
  });
  first.join();
  std::thread second([&] {
    second_mode = qvn::vml_mode_get();
    vsMul(3, a, nullptr, y);
    second_status = status_now();
  });
  second.join();
  EXPECT_EQ(first_status, -1);
  EXPECT_EQ(second_status, -2);
  EXPECT_EQ(second_mode, qvn::vml_mode_default);  // not the first thread's LA mode
  EXPECT_EQ(status_now(), main_status);
}

// Through the built shared library, where the mode and status live in the
// per-thread block rather than in the executable's thread-local variables.
TEST(VsMul, WorksThroughTheSharedLibrary) {
  auto r = run_in_child([] {
    void* lib = dlopen(QVN_SHARED_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return std::printf("no library");
    using vsmul_fn = void (*)(int, const float*, const float*, float*);
    auto fn = reinterpret_cast<vsmul_fn>(dlsym(lib, "vsMul"));
    if (!fn) return std::printf("no vsMul");
    float a[33], y[33];
    for (int i = 0; i < 33; ++i) a[i] = static_cast<float>(i) * 0.75f;
    fn(33, a, a, y);
    bool ok = true;
    for (int i = 0; i < 33; ++i) ok = ok && y[i] == a[i] * a[i];
    std::printf("%s", ok ? "ok" : "wrong");
    std::thread([&] { fn(33, a, nullptr, y); }).join();
    fn(-4, a, a, y);
    return 0;
  }, {{"QVN_VML_DEFAULT_MODE", "VML_EP"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "ok" + param_message(3) + param_message(1));
}

// ---- mode ----------------------------------------------------------------------------------

TEST(VsMul, ParsesTheDefaultModeSetting) {
  const struct {
    const char* value;
    int64_t mode;
  } cases[] = {
      {"VML_LA", 0x1},
      {"VML_HA", 0x2},
      {"VML_EP", 0x3},
      {"VML_LA,VML_ERRMODE_IGNORE", 0x101},
      {"VML_ERRMODE_DEFAULT,VML_TRAP_INVALID,VML_TRAP_UNDERFLOW", 0x9001A00},
      {"VML_FLOAT_CONSISTENT,VML_RESTORE", 0x30},
      {"VML_DOUBLE_CONSISTEN", 0x20},
      {"VML_DEFAULT_PRECISION", 0x0},
      {"VML_DOUBLE_CONSISTENT", -1},  // accepted only under its short name
      {"VML_HA,", -1},                // trailing separator
      {"VML_HA,XML_LA", -1},
      {"VML_HA,VLM_LA", -1},
      {"VML_HA ", -1},
      {"HA", -1},
      {"vml_HA", -1},
      {"VML_", -1},
      {"VML_XX", -1},
      {"VML_LAX", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(qvn::vml_mode_parse(c.value), c.mode) << c.value;
}

// With column 7 forced, the table slot shows the row the mode selects.
std::string mode_and_slot(const char* mode_value) {
  env_list env = {{"QVN_VML_CPU_COLUMN", "7"}};
  if (mode_value) env.emplace_back("QVN_VML_DEFAULT_MODE", mode_value);
  auto r = run_in_child([] {
    const int32_t slot = qvn::vsmul_table_slot(qvn::vsmul_cpu_column_get());
    std::printf("mode=%x stored=%x slot=%d%s", qvn::vml_mode_get(), *mode_place(), slot,
                qvn::vsmul_kernel_table[slot] == qvn::avx2::vsmul_kernel_avx2_mode3 ? " mode3" : "");
  }, env);
  EXPECT_EQ(r.exit_code, 0);
  return r.out;
}

TEST(VsMul, DefaultModeSelectsTheAccuracyRow) {
  EXPECT_EQ(mode_and_slot(nullptr), "mode=1a02 stored=1a02 slot=17");
  EXPECT_EQ(mode_and_slot("VML_LA"), "mode=1 stored=1 slot=7");
  EXPECT_EQ(mode_and_slot("VML_EP"), "mode=3 stored=3 slot=27 mode3");
  EXPECT_EQ(mode_and_slot("VML_HA,"), "mode=1a02 stored=1a02 slot=17");  // invalid: the default
  EXPECT_EQ(mode_and_slot(""), "mode=1a02 stored=1a02 slot=17");
  EXPECT_EQ(mode_and_slot(std::string(300, 'V').c_str()), "mode=1a02 stored=1a02 slot=17");
  // No accuracy named: the high-accuracy row rather than a slot outside the
  // table. A mode that parses to 0 is not kept and is read again next time.
  EXPECT_EQ(mode_and_slot("VML_ERRMODE_IGNORE"), "mode=100 stored=100 slot=17");
  EXPECT_EQ(mode_and_slot("VML_DEFAULT_PRECISION"), "mode=0 stored=0 slot=17");
}

TEST(VsMul, AModeWithoutARowStillComputes) {
  auto r = run_in_child([] {
    float a[40], y[40];
    for (int i = 0; i < 40; ++i) a[i] = static_cast<float>(i) + 0.5f;
    vsMul(40, a, a, y);
    bool ok = true;
    for (int i = 0; i < 40; ++i) ok = ok && y[i] == a[i] * a[i];
    std::printf("%s", ok ? "ok" : "wrong");
  }, {{"QVN_VML_DEFAULT_MODE", "VML_TRAP_OVERFLOW"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "ok");
}

// What a user can see of the mode setting and of QVN_VERBOSE: nothing. Every
// mode gives the exact products, bad arguments are reported in every error
// mode, and vsMul prints no verbose line while a BLAS call after it does.
TEST(VsMul, SettingsLeaveResultsAndMessagesAsTheyAre) {
  const char* const modes[] = {nullptr, "VML_LA", "VML_HA", "VML_EP", "VML_HA,VML_ERRMODE_IGNORE",
                               "VML_ERRMODE_NOERR", "VML_LA,VML_TRAP_OVERFLOW", "not a mode"};
  for (const char* mode : modes) {
    env_list env = {{"QVN_VERBOSE", "1"}};
    if (mode) env.emplace_back("QVN_VML_DEFAULT_MODE", mode);
    auto r = run_in_child([] {
      const float special[] = {1e-40f, -3e38f, 3e38f, __builtin_inff(), -0.0f, __builtin_nanf(""), 0.1f};
      float a[23], b[23], y[23];
      for (int i = 0; i < 23; ++i) {
        a[i] = special[i % 7];
        b[i] = special[(i * 3 + 1) % 7] * static_cast<float>(i + 1);
      }
      vsMul(23, a, b, y);
      bool ok = true;
      for (int i = 0; i < 23; ++i) {
        const float p = a[i] * b[i];
        ok = ok && (p != p ? y[i] != y[i] : std::memcmp(&p, &y[i], sizeof p) == 0);
      }
      std::printf("%s", ok ? "exact" : "wrong");
      vsMul(-1, a, b, y);
      float x = 1;
      cblas_sscal(1, 2.0f, &x, 1);
    }, env);
    const std::string what = mode ? mode : "(unset)";
    EXPECT_EQ(r.exit_code, 0) << what;
    const std::string head = "exact" + param_message(1) + "QVN_VERBOSE Orvex(R) QVN ";
    EXPECT_EQ(r.out.compare(0, head.size(), head), 0) << what << ":\n" << r.out;
    const size_t line = r.out.find('\n', head.size());
    ASSERT_NE(line, std::string::npos) << what;
    EXPECT_EQ(r.out.compare(line + 1, 18, "QVN_VERBOSE SSCAL("), 0) << what << ":\n" << r.out;
    EXPECT_EQ(r.out.find("vsMul", line), std::string::npos) << what << ":\n" << r.out;
  }
}

// ---- CPU column ----------------------------------------------------------------------------

// The target whose instructions each column's kernel uses.
const target column_target[qvn::vsmul_columns] = {
    target::def, target::def, target::mc,  target::mc,         target::mc,
    target::mc3, target::avx, target::avx2, target::avx512_tkr, target::avx512,
};

// Every column can be forced with the override; where this processor can run
// the column's kernel, vsMul computes through it.
TEST(VsMul, EveryColumnIsReachableByTheOverride) {
  for (int c = 0; c < qvn::vsmul_columns; ++c) {
    for (const std::string& value : {std::to_string(c), "0" + std::to_string(c)}) {
      const bool runnable = qvn_test::can_run(column_target[c]);
      auto r = run_in_child([&] {
        std::printf("%d", qvn::vsmul_cpu_column_get());
        if (!runnable) return;
        float a[37], b[37], y[37];
        for (int i = 0; i < 37; ++i) {
          a[i] = 1.0f / static_cast<float>(i + 3);
          b[i] = static_cast<float>(i) * 1.1f;
        }
        vsMul(37, a, b, y);
        bool ok = true;
        for (int i = 0; i < 37; ++i) {
          const float p = a[i] * b[i];
          ok = ok && std::memcmp(&y[i], &p, sizeof p) == 0;
        }
        std::printf(" %s", ok ? "ok" : "wrong");
      }, {{"QVN_VML_CPU_COLUMN", value}});
      EXPECT_EQ(r.exit_code, 0) << value;
      EXPECT_EQ(r.out, std::to_string(c) + (runnable ? " ok" : "")) << value;
      if (!runnable)
        std::printf("column %d: kernel not run, this processor cannot run the %s target\n", c,
                    qvn_test::target_name(column_target[c]));
    }
  }
}

using qvn_test::fake_cpu;
using qvn_test::fake_orvex;
using qvn_test::orvex_level;

int column_on(const fake_cpu& cpu, const env_list& env) {
  auto r = qvn_test::run_on_cpu(&cpu, [] { std::printf("%d", qvn::vsmul_cpu_column_get()); }, env);
  EXPECT_EQ(r.exit_code, 0);
  return r.out.empty() ? -100 : std::stoi(r.out);
}

fake_cpu without_os_zmm(fake_cpu c) {
  qvn_test::fake_without_os_zmm(&c);
  return c;
}

TEST(VsMul, ColumnFollowsTheProcessor) {
  const struct {
    const char* what;
    fake_cpu cpu;
    int column;
  } cases[] = {
      {"AVX-512", fake_orvex(orvex_level::avx512), 9},
      {"many-core", fake_orvex(orvex_level::tkr), 8},
      {"many-core E1", fake_orvex(orvex_level::tkr_e1), 8},
      {"AVX-512 without OS state", without_os_zmm(fake_orvex(orvex_level::avx512)), 7},
      {"AVX2", fake_orvex(orvex_level::avx2), 7},
      {"AVX", fake_orvex(orvex_level::avx), 6},
      {"SSE4.2", fake_orvex(orvex_level::sse42), 5},
      {"SSE4.1", fake_orvex(orvex_level::ssse3_sse41), 4},
      {"SSSE3", fake_orvex(orvex_level::ssse3), 3},
      {"SSE2", fake_orvex(orvex_level::sse2), 0},
      {"other vendor", qvn_test::fake_amd(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(column_on(c.cpu, {}), c.column) << c.what;
}

TEST(VsMul, ColumnFollowsTheReproducibleBranchAndTheInstructionCap) {
  const fake_cpu avx2 = fake_orvex(orvex_level::avx2), avx512 = fake_orvex(orvex_level::avx512);
  EXPECT_EQ(column_on(avx2, {{"QVN_CBWR", "SSE4_2"}}), 5);
  EXPECT_EQ(column_on(avx512, {{"QVN_CBWR", "AVX"}}), 6);
  EXPECT_EQ(column_on(avx512, {{"QVN_CBWR", "AVX2"}}), 7);
  EXPECT_EQ(column_on(avx512, {{"QVN_CBWR", "COMPATIBLE"}}), 1);
  EXPECT_EQ(column_on(avx2, {{"QVN_CBWR", "SSE2"}}), 0);
  EXPECT_EQ(column_on(qvn_test::fake_amd(), {{"QVN_CBWR", "COMPATIBLE"}}), 1);
  EXPECT_EQ(column_on(avx512, {{"QVN_ENABLE_INSTRUCTIONS", "AVX2"}}), 7);
  EXPECT_EQ(column_on(avx512, {{"QVN_ENABLE_INSTRUCTIONS", "AVX"}}), 6);
}

// The CPU-type override steers the BLAS and LAPACK routines, not vsMul: on
// another vendor's processor only QVN_VML_CPU_COLUMN leaves the SSE2 column.
TEST(VsMul, ColumnIgnoresTheCpuTypeOverride) {
  EXPECT_EQ(column_on(fake_orvex(orvex_level::avx2), {{"QVN_DEBUG_CPU_TYPE", "0"}}), 7);
  EXPECT_EQ(column_on(fake_orvex(orvex_level::sse2), {{"QVN_DEBUG_CPU_TYPE", "7"}}), 0);
  EXPECT_EQ(column_on(qvn_test::fake_amd(), {{"QVN_DEBUG_CPU_TYPE", "7"}}), 0);
  EXPECT_EQ(column_on(qvn_test::fake_amd(), {{"QVN_DEBUG_CPU_TYPE", "7"}, {"QVN_VML_CPU_COLUMN", "9"}}), 9);
}

TEST(VsMul, ColumnOverrideAcceptsOnlyOneDigitOrTwoDigitsUpToNine) {
  const struct {
    const char* value;
    int column;
  } cases[] = {
      {"9", 9},  // also where the processor lacks AVX-512: a developer's choice
      {"3", 3},
      {"07", 7},
      {"00", 0},
      {"7xy", 7},  // not two characters: the first digit counts
      {"123", 1},
      {"10", 5},  // two characters must be two digits up to 9; else the processor decides
      {"1a", 5},
      {"7x", 5},
      {"x1", 5},
      {" 1", 5},
      {"", 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(column_on(fake_orvex(orvex_level::sse42), {{"QVN_VML_CPU_COLUMN", c.value}}),
              c.column)
        << c.value;
  // The override also beats a reproducible branch.
  EXPECT_EQ(column_on(fake_orvex(orvex_level::avx2), {{"QVN_VML_CPU_COLUMN", "2"}, {"QVN_CBWR", "SSE2"}}),
            2);
}

TEST(VsMul, ColumnIsComputedOncePerProcess) {
  auto r = run_in_child([] {
    const int32_t first = qvn::vsmul_cpu_column_get();
    qvn::plat_setenv("QVN_VML_CPU_COLUMN", first == 4 ? "3" : "4");
    std::printf("%d", qvn::vsmul_cpu_column_get() == first);
  }, {{"QVN_VML_CPU_COLUMN", "6"}});
  EXPECT_EQ(r.out, "1");
}

}  // namespace

}  // namespace test_vsmul
