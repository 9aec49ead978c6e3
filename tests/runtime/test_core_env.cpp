// Environment access and the verbose flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core.h"
#include "runtime/platform/platform.h"
#include "support/child.h"

namespace test_core_env {

namespace {

TEST(CoreEnv, BufferRulesTellUnsetEmptyFittingAndTooLongApart) {
  struct row {
    const char* value;  // null: unset
    int32_t len;
    int32_t result;
    const char* buf;  // expected contents, or null: untouched
  };
  static const std::string v31(31, 'a'), v32(32, 'b'), v200(200, 'c');
  const row rows[] = {
      {nullptr, 32, 0, ""},
      {"", 32, 0, ""},
      {"abc", 4, 3, "abc"},         // exactly fits with its terminator
      {"abc", 3, -4, ""},           // one byte short
      {v31.c_str(), 32, 31, v31.c_str()},
      {v32.c_str(), 32, -33, ""},
      {v200.c_str(), 32, -201, ""},
      {"abc", 0, -4, nullptr},      // no buffer: only the size it would need
      {"abc", -5, -4, nullptr},
      {nullptr, 0, 0, nullptr},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(qvn::plat_setenv("QVN_TEST_ENV_GET", r.value));
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    int32_t got = qvn::env_get("QVN_TEST_ENV_GET", buf, r.len);
    std::string what = std::string(r.value ? r.value : "(unset)") + " len " + std::to_string(r.len);
    EXPECT_EQ(got, r.result) << what;
    if (r.buf) EXPECT_STREQ(buf, r.buf) << what;
    else EXPECT_EQ(buf[0], 'x') << what;
  }
  qvn::plat_setenv("QVN_TEST_ENV_GET", nullptr);
}

int32_t verbose_in_child(const char* value) {
  auto r = qvn_test::run_in_child([value] {
    qvn::plat_setenv("QVN_VERBOSE", value);
    std::printf("%d", qvn::verbose_mode_get()->load());
  });
  EXPECT_EQ(r.exit_code, 0);
  return r.out == "1" ? 1 : r.out == "0" ? 0 : -1;
}

TEST(CoreVerbose, OnlyAWholeValueOfExactlyOneTurnsItOn) {
  static const std::string too_long = "1" + std::string(199, ' ');
  struct row {
    const char* value;
    int32_t flag;
  } const rows[] = {
      {"1", 1},    {"01", 1},   {"0x1", 1},  {" 1", 1},   {"+1", 1},  {"2", 0},
      {"1 ", 0},   {"1x", 0},   {"true", 0}, {"", 0},     {" ", 0},   {"0", 0},
      {"-1", 0},   {"0x", 0},   {"08", 0},   {nullptr, 0}, {too_long.c_str(), 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(verbose_in_child(r.value), r.flag) << (r.value ? '"' + std::string(r.value) + '"' : "unset");
}

TEST(CoreVerbose, LongestReadableValueStillCounts) {
  // 127 characters fit the reader's 128-byte buffer; 128 do not.
  std::string fits = std::string(126, ' ') + "1";
  std::string too_long = std::string(127, ' ') + "1";
  EXPECT_EQ(verbose_in_child(fits.c_str()), 1);
  EXPECT_EQ(verbose_in_child(too_long.c_str()), 0);
}

TEST(CoreVerbose, ReadOnceThenFixedForTheProcess) {
  auto r = qvn_test::run_in_child(
      [] {
        std::atomic<int32_t>* flag = qvn::verbose_mode_get();
        qvn::plat_setenv("QVN_VERBOSE", "0");
        std::printf("%d %d %d", flag->load(), qvn::verbose_mode_get()->load(),
                    flag == qvn::verbose_mode_get() ? 1 : 0);
      },
      {{"QVN_VERBOSE", "1"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1 1 1");
}

}  // namespace

}  // namespace test_core_env
