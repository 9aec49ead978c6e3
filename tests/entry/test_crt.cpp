// The host C runtime binding: counts and results of the formatting services,
// scanning, and a host without a usable runtime.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "entry/diag.h"
#include "support/child.h"

namespace test_crt {

namespace {

struct format_case {
  int64_t size, count;
  const char* text;
  int result;
  const char* kept;
};

TEST(Crt, FormattingKeepsTheCountAndTerminates) {
  const format_case cases[] = {
      {200, 199, "abc", 3, "abc"},
      {10, qvn::crt_no_count, "abcdef", 6, "abcdef"},
      {7, qvn::crt_no_count, "abcdef", 6, "abcdef"},  // exactly fits
      {6, qvn::crt_no_count, "abcdef", -1, "abcde"},  // cut by the size
      {10, 3, "abcdef", -1, "abc"},                   // cut by the count
      {10, 6, "abcdef", 6, "abcdef"},
      {10, 0, "abcdef", -1, ""},
      {1, qvn::crt_no_count, "", 0, ""},
      {1, qvn::crt_no_count, "a", -1, ""},
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.count) + " " + c.text);
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(qvn::crt_snprintf_s(buf, c.size, c.count, "%s", c.text), c.result);
    EXPECT_STREQ(buf, c.kept);
    if (c.count == qvn::crt_no_count) {
      std::memset(buf, '#', sizeof buf);
      EXPECT_EQ(qvn::crt_snprintf(buf, c.size, "%s", c.text), c.result);
      EXPECT_STREQ(buf, c.kept);
    }
  }
  char buf[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(qvn::crt_snprintf(buf, 0, "%d", 1), -1);
  EXPECT_EQ(qvn::crt_snprintf(nullptr, 4, "%d", 1), -1);
  EXPECT_EQ(buf[0], '#');
}

TEST(Crt, ScansAsTheCRuntimeDoes) {
  struct {
    const char* text;
    const char* format;
    int result;
    int value;
  } cases[] = {
      {"7", "%i", 1, 7},       {"0x1f", "%i", 1, 31}, {"  -010z", "%i", 1, -8},
      {"abc", "%i", 0, -99},   {"", "%i", -1, -99},   {"50%", "%%", 0, -99},
  };
  for (const auto& c : cases) {
    int v = -99;
    EXPECT_EQ(qvn::crt_sscanf(c.text, c.format, &v), c.result) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(Crt, PrintWritesToTheHostStandardOutput) {
  qvn_test::child_result r = qvn_test::run_in_child([] {
    int n = qvn::crt_printf("%s=%d;", "x", 42);
    qvn::crt_printf("%d", n);
  });
  EXPECT_EQ(r.out, "x=42;5");
}

std::atomic<int> g_lookups{0};
std::atomic<bool> g_runtime_present{false};

int flush_count = 0;
void counting_flush() { ++flush_count; }
int stub_vprintf(const char* f, va_list ap) { return std::vprintf(f, ap); }
int stub_vsnprintf(char* b, uint64_t n, const char* f, va_list ap) { return std::vsnprintf(b, n, f, ap); }
int stub_vsscanf(const char* t, const char* f, va_list ap) { return std::vsscanf(t, f, ap); }
const qvn::crt_functions k_stub = {stub_vprintf, counting_flush, stub_vsnprintf, stub_vsscanf};

const qvn::crt_functions* late_runtime() {
  ++g_lookups;
  return g_runtime_present ? &k_stub : nullptr;
}

TEST(Crt, WithoutARuntimeServicesFailAndTheBindingIsRetried) {
  qvn_test::child_result r = qvn_test::run_in_child([] {
    qvn::crt_locator_set(late_runtime);
    char buf[8] = "keep";
    int v = 5;
    int res[5] = {qvn::crt_printf("lost"), qvn::crt_snprintf(buf, 8, "x"),
                  qvn::crt_sscanf("7", "%i", &v), qvn::crt_fflush(), 0};
    qvn::msg_print(0, 6, 2, 1, "DGEMM");
    qvn::msg_print_text(0, "%s", 1, "lost");
    int before = g_lookups;
    g_runtime_present = true;
    res[4] = qvn::crt_printf("found;");
    qvn::crt_printf("%d %d %d %d %d %s %d;", res[0], res[1], res[2], res[3], res[4], buf, v);
    // Each failed call looked for a runtime; once bound, nobody looks again.
    qvn::crt_printf("%s %d %d", before >= 6 ? "retried" : "not retried", g_lookups - before,
                    flush_count);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "found;-1 -1 -1 -1 6 keep 5;retried 1 2");
}

}  // namespace

}  // namespace test_crt
