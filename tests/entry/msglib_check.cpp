// The printer with a message library present: this program lies beside the
// folder 1033/ that holds the test library, as the library would in an
// installation with translated messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "entry/diag.h"
#include "runtime/platform/platform.h"
#include "support/child.h"
#include "entry/child_capture.h"

namespace {

TEST(MsgLibrary, TextsComeFromTheLibraryWhereItHasUsableOnes) {
  std::string out = child_out([] {
    qvn::msg_print(0, 0, 0);
    qvn::msg_print(0, 6, 2, 3, "DGETRF");
    qvn::msg_print(0, 7, 2, 1, "DGETRF");
    qvn::msg_print(0, 9, 1, "ignored");
    qvn::msg_print(0, 10, 1, "SGESVD");
    qvn::msg_print(0, 1213, 1, 4);
    qvn::msg_print(0, 8, 1, "SGESVD");  // the library has no text for it
  });
  EXPECT_EQ(out, "\nBibliothek: Parameter 3 falsch in DGETRF.\n"
                 "Orvex QVN INTERNAL ERROR: Condition 1 detected in function DGETRF.\n" +
                     std::string(511, 'x') +
                     "\n"
                     "QVN message 11.\n"
                     "\n"
                     "Orvex QVN INTERNAL ERROR: Insufficient workspace available in function SGESVD.\n");
}

TEST(MsgLibrary, ErrorHandlerUsesTheLibraryText) {
  int32_t st = 2;
  EXPECT_EQ(child_out([&] { qvn::XERBLA("CPOSV ", &st, 6); }),
            "\nBibliothek: Parameter 2 falsch in CPOSV .\n");
}

TEST(MsgLibrary, OnlyTheLocaleFolderBesideTheLibraryIsSearched) {
  EXPECT_EQ(qvn::plat_thread_locale_id(), 1033u);
  void* lib = qvn::plat_msg_library_open(1033, "qvn_msg.dll");
  ASSERT_NE(lib, nullptr);
  char buf[64];
  const char* text = "Bibliothek: Parameter %d falsch in %s.\r\n";
  EXPECT_EQ(qvn::plat_msg_library_text(lib, 0x80000006u, 0x409, buf, sizeof buf), strlen(text));
  EXPECT_STREQ(buf, text);
  EXPECT_EQ(qvn::plat_msg_library_text(lib, 0x80000006u, 0x407, buf, sizeof buf), 0u);
  EXPECT_EQ(qvn::plat_msg_library_text(nullptr, 0x80000006u, 0x409, buf, sizeof buf), 0u);
  EXPECT_EQ(qvn::plat_msg_library_open(1031, "qvn_msg.dll"), nullptr);
  EXPECT_EQ(qvn::plat_msg_library_open(1033, "1033/qvn_msg.dll"), nullptr);
  EXPECT_EQ(qvn::plat_msg_library_open(1033, "../msglib/1033/qvn_msg.dll"), nullptr);
  qvn::plat_lib_close(lib);
}

}  // namespace
