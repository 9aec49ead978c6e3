// The level-1 wrappers: widening, the result passed back, and the verbose
// line with its call string.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "entry/entry.h"
#include "entry/child_capture.h"

namespace test_wrappers_level1 {

namespace {

template <class... Args>
std::string fmt(const char* format, Args... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

const char k_fields[] = " CNR:OFF Dyn:1 FastMM:1 TID:0  NThr:1\n";

// Checks that `out` holds one header, then exactly `call` followed by a time
// and the mode fields.
void expect_one_call_line(const std::string& out, const std::string& call) {
  size_t eol = out.find('\n');
  ASSERT_NE(eol, std::string::npos) << out;
  EXPECT_EQ(out.compare(0, 25, "QVN_VERBOSE Orvex(R) QVN "), 0) << out;
  std::string line = out.substr(eol + 1);
  const std::string head = "QVN_VERBOSE " + call + " ";
  ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
  // The time: digits, a point where it has one, and a unit.
  size_t unit_end = line.find(' ', head.size());
  ASSERT_NE(unit_end, std::string::npos);
  std::string time = line.substr(head.size(), unit_end - head.size());
  EXPECT_TRUE(time.size() >= 2 && std::strchr("0123456789", time[0])) << time;
  EXPECT_EQ(line.substr(unit_end), k_fields);
}

TEST(Level1Wrappers, VerboseLinesCarryTheCallStrings) {
  const int32_t n = 3, incx = 1, incy = -2, neg = -4;
  float x[6] = {1, 2, 3, 4, 5, 6}, y[12] = {};
  double d[3] = {1, 2, 3};
  float alpha = 2, calpha[2] = {0, 1}, res[2];
  const qvn_test::env_list verbose = {{"QVN_VERBOSE", "1"}};
  const struct {
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {[&] { qvn::scopy_lp64_wrapper(&n, x, &incx, y, &incy); },
       fmt("SCOPY(3,%p,1,%p,-2)", (void*)x, (void*)y)},
      {[&] { qvn::ccopy_lp64_wrapper(&n, x, &incx, y, &incy); },
       fmt("CCOPY(3,%p,1,%p,-2)", (void*)x, (void*)y)},
      {[&] { qvn::sdot_lp64_wrapper(&n, x, &incx, y, &incy); },
       fmt("SDOT(3,%p,1,%p,-2)", (void*)x, (void*)y)},
      {[&] { qvn::cdotc_lp64_wrapper(res, &n, x, &incx, y, &incy); },
       fmt("CDOTC(%p,3,%p,1,%p,-2)", (void*)res, (void*)x, (void*)y)},
      {[&] { qvn::cdotu_lp64_wrapper(res, &n, x, &incx, y, &incy); },
       fmt("CDOTU(%p,3,%p,1,%p,-2)", (void*)res, (void*)x, (void*)y)},
      {[&] { qvn::sscal_lp64_wrapper(&neg, &alpha, x, &incx); },
       fmt("SSCAL(-4,%p,%p,1)", (void*)&alpha, (void*)x)},
      {[&] { qvn::dscal_lp64_wrapper(&n, d, d, &incx); },
       fmt("DSCAL(3,%p,%p,1)", (void*)d, (void*)d)},
      {[&] { qvn::cscal_lp64_wrapper(&n, calpha, x, &incx); },
       fmt("CSCAL(3,%p,%p,1)", (void*)calpha, (void*)x)},
  };
  for (const auto& c : cases) {
    expect_one_call_line(child_out(c.call, verbose), c.text);
    EXPECT_EQ(child_out(c.call), "") << c.text;  // verbose mode off: silence
  }
}

TEST(Level1Wrappers, LaterCallsPrintOnlyTheirLine) {
  std::string out = child_out(
      [] {
        const int32_t n = 1, inc = 1;
        float x = 1, y = 0;
        for (int i = 0; i < 3; ++i) qvn::scopy_lp64_wrapper(&n, &x, &inc, &y, &inc);
        qvn::sdot_lp64_wrapper(&n, &x, &inc, &y, &inc);
      },
      {{"QVN_VERBOSE", "1"}});
  size_t headers = 0, scopy = 0, sdot = 0;
  for (size_t p = 0; (p = out.find("QVN_VERBOSE ", p)) != std::string::npos; ++p) {
    headers += out.compare(p, 24, "QVN_VERBOSE Orvex(R) QVN") == 0;
    scopy += out.compare(p, 18, "QVN_VERBOSE SCOPY(") == 0;
    sdot += out.compare(p, 17, "QVN_VERBOSE SDOT(") == 0;
  }
  EXPECT_EQ(headers, 1u) << out;
  EXPECT_EQ(scopy, 3u) << out;
  EXPECT_EQ(sdot, 1u) << out;
}

TEST(Level1Wrappers, DotResultIsTheSameWithVerboseOnAndOff) {
  auto dot = [] {
    const int32_t n = 37, inc = 1;
    float x[37], y[37];
    for (int i = 0; i < 37; ++i) {
      x[i] = 1.0f / (i + 1);
      y[i] = 3.0f - 0.37f * i;
    }
    float r = qvn::sdot_lp64_wrapper(&n, x, &inc, y, &inc);
    uint32_t bits;
    std::memcpy(&bits, &r, 4);
    std::printf("<%08x>", bits);
  };
  std::string quiet = child_out(dot);
  std::string loud = child_out(dot, {{"QVN_VERBOSE", "1"}});
  ASSERT_EQ(quiet.size(), 10u);
  EXPECT_NE(loud.find(quiet), std::string::npos) << loud;
}

TEST(Level1Wrappers, CallersIntegersAreReadNotWritten) {
  const int32_t n = 2, incx = -1, incy = 1;
  float x[2] = {1, 2}, y[2] = {0, 0};
  int32_t copy_n = n, copy_incx = incx, copy_incy = incy;
  qvn::scopy_lp64_wrapper(&copy_n, x, &copy_incx, y, &copy_incy);
  EXPECT_EQ(copy_n, n);
  EXPECT_EQ(copy_incx, incx);
  EXPECT_EQ(copy_incy, incy);
  EXPECT_EQ(y[0], 2.0f);  // a negative increment walks x from its far end
  EXPECT_EQ(y[1], 1.0f);
}

}  // namespace

}  // namespace test_wrappers_level1
