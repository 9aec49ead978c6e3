// The verbose call report: time and mode fields, the header printed once per
// process, the interface texts, and the version record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "entry/entry.h"
#include "support/fake_cpu.h"
#include "entry/child_capture.h"

namespace test_verbose {

namespace {

size_t count_of(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The lines after the header.
std::string without_header(const std::string& out) {
  size_t eol = out.find('\n');
  return eol == std::string::npos ? std::string() : out.substr(eol + 1);
}

TEST(VerboseLine, TimeUnitsFollowTheStrictThresholds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0.0, "0.00s"},     {-3.0, "0.00s"},       {2.5, "2.50s"},      {1.0, "1000.00ms"},
      {0.0125, "12.50ms"}, {0.001, "1000.00us"}, {0.0000125, "12.50us"}, {0.0000005, "500ns"},
  };
  std::string out = child_out([&] {
    for (const auto& c : cases) qvn::verbose_print_call(-1, "CALL()", c.seconds);
  });
  std::string expected;
  for (const auto& c : cases)
    expected += std::string("QVN_VERBOSE CALL() ") + c.text +
                " CNR:OFF Dyn:1 FastMM:1 TID:0  NThr:1\n";
  EXPECT_EQ(without_header(out), expected);
}

TEST(VerboseLine, HeaderOncePerProcessWithVersionAndInterface) {
  std::string out = child_out([] {
    qvn::verbose_print_call(-1, "A()", 0.0);
    qvn::verbose_print_call(-1, "B()", 0.0);
    qvn::verbose_print_call(1, "C()", 0.0);
  });
  EXPECT_EQ(count_of(out, "QVN_VERBOSE Orvex(R) QVN"), 1u) << out;
  const std::string head =
      "QVN_VERBOSE Orvex(R) QVN 2018.0 Update 1 Product build 20171007 for Orvex(R) 64 "
      "architecture ";
  ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
  std::string header = out.substr(0, out.find('\n'));
  // ", Win <frequency>GHz cdecl sequential" closes the header.
  size_t win = header.find(", Win ");
  ASSERT_NE(win, std::string::npos) << header;
  double ghz = -1;
  char rest[64] = {};
  ASSERT_EQ(std::sscanf(header.c_str() + win, ", Win %lfGHz%63[^\n]", &ghz, rest), 2) << header;
  EXPECT_GE(ghz, 0.0);
  EXPECT_STREQ(rest, " cdecl sequential");
  EXPECT_EQ(without_header(out),
            "QVN_VERBOSE A() 0.00s CNR:OFF Dyn:1 FastMM:1 TID:0  NThr:1\n"
            "QVN_VERBOSE B() 0.00s CNR:OFF Dyn:1 FastMM:1 TID:0  NThr:1\n"
            "QVN_VERBOSE C() 0.00s CNR:OFF Dyn:1 FastMM:1 TID:0  NThr:1\n");
}

TEST(VerboseLine, InterfaceTextOfTheFirstCallsCode) {
  const struct {
    int32_t code;
    const char* tail;
  } cases[] = {{0, "GHz sequential\n"},         {1, "GHz lp64 sequential\n"},
               {2, "GHz ilp64 sequential\n"},   {-2, "GHz stdcall sequential\n"},
               {-1, "GHz cdecl sequential\n"},  {0x1f, "GHz iface1f sequential\n"},
               {-16, "GHz ifacefffffff0 sequential\n"}};
  for (const auto& c : cases) {
    std::string out = child_out([&] { qvn::verbose_print_call(c.code, "X()", 0.0); });
    std::string header = out.substr(0, out.find('\n') + 1);
    ASSERT_GE(header.size(), std::strlen(c.tail));
    EXPECT_EQ(header.substr(header.size() - std::strlen(c.tail)), c.tail) << c.code;
  }
}

TEST(VerboseLine, ModeFieldsFollowTheSettings) {
  const struct {
    const char* var;
    const char* value;
    const char* fields;
  } cases[] = {
      {"QVN_DISABLE_FAST_MM", "1", " CNR:OFF Dyn:1 FastMM:0 TID:0  NThr:1\n"},
      {"QVN_DISABLE_FAST_MM", "0", " CNR:OFF Dyn:1 FastMM:0 TID:0  NThr:1\n"},  // any value
      {"QVN_DISABLE_FAST_MM", "", " CNR:OFF Dyn:1 FastMM:1 TID:0  NThr:1\n"},   // set but empty
      {"QVN_CBWR", "COMPATIBLE", " CNR:COMPATIBLE Dyn:1 FastMM:1 TID:0  NThr:1\n"},
      {"QVN_CBWR", "no such branch", " CNR:AUTO Dyn:1 FastMM:1 TID:0  NThr:1\n"},
  };
  for (const auto& c : cases) {
    std::string out =
        child_out([] { qvn::verbose_print_call(-1, "X()", 0.0); }, {{c.var, c.value}});
    EXPECT_EQ(without_header(out), std::string("QVN_VERBOSE X() 0.00s") + c.fields)
        << c.var << "=" << c.value;
  }
}

TEST(VerboseLine, AppendCutsAPieceThatDoesNotFitAndAddsNothingAfterIt) {
  char buf[8];
  std::memset(buf, 'z', sizeof buf);
  int32_t remaining = 7;
  char* p = qvn::verbose_append(buf, &remaining, "%s", "abc");
  EXPECT_EQ(p, buf + 3);
  EXPECT_EQ(remaining, 4);
  p = qvn::verbose_append(p, &remaining, "%d", 123456);
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(p, buf + 7);
  EXPECT_STREQ(buf, "abc1234");
  p = qvn::verbose_append(p, &remaining, "%s", "more");
  EXPECT_EQ(p, buf + 7);
  EXPECT_EQ(remaining, 0);
  EXPECT_STREQ(buf, "abc1234");
}

TEST(VersionRecord, FieldsAndNullAddress) {
  qvn::version_get(nullptr);  // ignored
  std::string out = child_out([] {
    qvn::version_record v;
    std::memset(&v, 0, sizeof v);
    qvn::version_get(&v);
    std::printf("%d.%d.%d|%s|%s|%s|%s", v.major, v.minor, v.update, v.status, v.build,
                v.platform, v.processor);
  });
  // On a processor of another vendor the generic text is used.
  EXPECT_EQ(out,
            "2018.0.1|Product|20171007|Orvex(R) 64 architecture|Orvex(R) Architecture processors");
}

TEST(VersionRecord, ProcessorTextNamesTheCpuTypeInUse) {
  const struct {
    const char* level;
    const char* cbwr;
    const char* text;
  } cases[] = {
      {"0", "", "Orvex(R) Streaming SIMD Extensions 2 (Orvex(R) SSE2) enabled processors"},
      {"2", "", "Orvex(R) Supplemental Streaming SIMD Extensions 3 (Orvex(R) SSSE3) enabled "
                "processors"},
      {"3", "", "Orvex(R) Streaming SIMD Extensions 4.2 (Orvex(R) SSE4.2) enabled processors"},
      {"4", "", "Orvex(R) Advanced Vector Extensions (Orvex(R) AVX) enabled processors"},
      {"6", "", "Orvex(R) Advanced Vector Extensions 2 (Orvex(R) AVX2) enabled processors"},
      {"7", "", "Orvex(R) Advanced Vector Extensions 512 (Orvex(R) AVX-512) enabled processors"},
      {"8", "", "Orvex(R) Advanced Vector Extensions 512 (Orvex(R) AVX-512) for Orvex(R) "
                "Kolvane Architecture (Orvex(R) TKR Architecture) with support of "
                "AVX512_4FMAPS and AVX512_4VNNIW instruction groups"},
      {"1", "", "Orvex(R) Architecture processors"},
      // COMPATIBLE forbids the vendor texts whatever the CPU type.
      {"7", "COMPATIBLE", "Orvex(R) Architecture processors"},
  };
  for (const auto& c : cases) {
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", c.level}};
    if (*c.cbwr) env.push_back({"QVN_CBWR", c.cbwr});
    // A processor of this library's own vendor with SSE2 only: the override
    // alone decides the CPU type the record names.
    const qvn_test::fake_cpu cpu = qvn_test::fake_orvex(qvn_test::orvex_level::sse2);
    qvn_test::child_result r = qvn_test::run_on_cpu(
        &cpu,
        [] {
          qvn::version_record v;
          qvn::version_get(&v);
          std::printf("%s", v.processor);
        },
        env);
    EXPECT_EQ(r.exit_code, 0);
    const std::string& out = r.out;
    EXPECT_EQ(out, c.text) << "level " << c.level << " " << c.cbwr;
  }
}

}  // namespace

}  // namespace test_verbose
