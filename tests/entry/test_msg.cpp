// The message catalog and its printer.
#include <gtest/gtest.h>

#include "test_paths.h"

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "entry/diag.h"
#include "support/child.h"
#include "entry/child_capture.h"

namespace test_msg {

namespace {

TEST(MsgCatalog, EveryIndexHasItsNumberAndATextOfItsOwn) {
  std::set<std::string> texts;
  for (int32_t i = 0; i < qvn::msg_catalog_size; ++i) {
    const qvn::msg_catalog_entry* e = qvn::msg_catalog_get(i);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->text, nullptr);
    EXPECT_EQ(e->number, i + 1);
    EXPECT_TRUE(e->kind == 1 || e->kind == 2 || e->kind == 4) << i;
    texts.insert(e->text);
  }
  EXPECT_EQ(texts.size(), static_cast<size_t>(qvn::msg_catalog_size));
  EXPECT_EQ(qvn::msg_catalog_get(-1), nullptr);
  EXPECT_EQ(qvn::msg_catalog_get(qvn::msg_catalog_size), nullptr);
  EXPECT_STREQ(qvn::msg_catalog_get(0)->text, "\n");
  EXPECT_EQ(qvn::msg_catalog_get(760)->kind, 2);
  EXPECT_EQ(qvn::msg_catalog_get(1089)->kind, 1);
  EXPECT_EQ(qvn::msg_catalog_get(1402)->kind, 1);
  EXPECT_EQ(qvn::msg_catalog_get(1403)->kind, 4);
  // Entries nobody prints take no arguments.
  EXPECT_EQ(std::strchr(qvn::msg_catalog_get(1)->text, '%'), nullptr);
  EXPECT_EQ(std::strchr(qvn::msg_catalog_get(1412)->text, '%'), nullptr);
}

struct print_case {
  std::function<void()> call;
  std::string expected;
};

TEST(MsgPrint, PrintsTheFormattedEntryAndALineFeed) {
  const print_case cases[] = {
      {[] { qvn::msg_print(0, 0, 0); }, "\n"},
      {[] { qvn::msg_print(0, 6, 2, 3, "DGETRF"); },
       "Orvex QVN ERROR: Parameter 3 was incorrect on entry to DGETRF.\n"},
      {[] { qvn::msg_print(0, 760, 0); }, "Orvex QVN FATAL ERROR: memory allocation error.\n"},
      {[] { qvn::msg_print(0, 1213, 1, 5); }, "Orvex QVN ERROR: CPU 5 is not supported.\n"},
      {[] { qvn::msg_print(0, 1210, 0); qvn::msg_print(0, 1211, 0); },
       "Orvex QVN FATAL ERROR: This system does not meet the minimum requirements for use of the "
       "Orvex(R) Quvenar.\nThe processor must support the Orvex(R) Streaming SIMD 2 Extensions "
       "(Orvex(R) SSE2) instructions.\n"},
      {[] { qvn::msg_print(0, 1402, 4, 3, "DGEMM", "host", "mic", 1024ull); },
       "[QVN] [TKR 03] [AO DGEMM host->mic Data] 1024 bytes\n"},
      {[] { qvn::msg_print(0, -1, 0); qvn::msg_print(0, 1413, 0); }, ""},
      {[] { qvn::msg_print_text(0, "QVN_VERBOSE %s %s\n", 2, "DGEMM(N,N)", "1.0ms"); },
       "QVN_VERBOSE DGEMM(N,N) 1.0ms\n"},
      {[] { qvn::msg_print_text(0, "%s\n", 0, "x"); qvn::msg_print_text(0, "abc", -1); }, ""},
  };
  for (const print_case& c : cases) EXPECT_EQ(child_out(c.call), c.expected);
}

TEST(MsgPrint, TooLongMessageIsReportedAndCut) {
  const std::string arg(600, 'a');
  const std::string head =
      "\nQVN INTERNAL ERROR: message buffer overflow.\n       Lenght: %d   Buffer size: 512\n";
  auto with_len = [&](int n) {
    std::string h = head;
    h.replace(h.find("%d"), 2, std::to_string(n));
    return h;
  };
  EXPECT_EQ(child_out([&] { qvn::msg_print_text(0, "%s", 1, arg.c_str()); }),
            with_len(600) + arg.substr(0, 511));
  const std::string whole = "[QVN] [TKR --]   [AO Function] " + arg;
  EXPECT_EQ(child_out([&] { qvn::msg_print(0, 1400, 1, arg.c_str()); }),
            with_len(static_cast<int>(whole.size())) + whole.substr(0, 511) + "\n");
  // 511 characters still fit.
  const std::string fits(511, 'b');
  EXPECT_EQ(child_out([&] { qvn::msg_print_text(0, "%s", 1, fits.c_str()); }), fits);
}

// A message library in the working directory's locale folder is not this
// library's: the built-in texts stay. (The test build keeps one in msglib/.)
TEST(MsgPrint, WorkingDirectoryIsNeverSearchedForTheMessageLibrary) {
  std::string out = child_out([] {
    if (chdir(QVN_TEST_BINARY_DIR "/msglib") != 0) std::printf("no msglib folder");
    qvn::msg_print(0, 6, 2, 3, "DGETRF");
  });
  EXPECT_EQ(out, "Orvex QVN ERROR: Parameter 3 was incorrect on entry to DGETRF.\n");
}

// Threads that report at once get whole lines each.
TEST(MsgPrint, ConcurrentMessagesKeepTheirLinesWhole) {
  const int kThreads = 8, kEach = 200;
  std::string out = child_out([&] {
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
      ts.emplace_back([t] {
        const std::string name = "ROUTINE" + std::to_string(t) + std::string(t, 'X');
        for (int i = 0; i < kEach; ++i) qvn::msg_print(0, 6, 2, i + 1, name.c_str());
      });
    for (auto& th : ts) th.join();
  });
  std::istringstream lines(out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    size_t p = line.find(" was incorrect on entry to ROUTINE");
    ASSERT_NE(p, std::string::npos) << line;
    ASSERT_EQ(line.rfind("Orvex QVN ERROR: Parameter ", 0), 0u) << line;
    int t = line[p + 34] - '0';
    ASSERT_EQ(line.substr(p + 35), std::string(t, 'X') + ".") << line;
  }
  EXPECT_EQ(count, kThreads * kEach);
}

}  // namespace

}  // namespace test_msg
