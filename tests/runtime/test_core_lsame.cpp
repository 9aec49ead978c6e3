// Option-letter comparison and the do-nothing callback.
#include <gtest/gtest.h>

#include "runtime/core.h"

namespace test_core_lsame {

namespace {

TEST(CoreLsame, SameLetterRegardlessOfCaseOnlyForAsciiLetters) {
  struct row {
    char a, b;
    int32_t same;
  } const rows[] = {
      {'n', 'N', 1}, {'N', 'n', 1}, {'N', 'N', 1}, {'n', 'n', 1}, {'N', 'T', 0},
      {'a', 'A', 1}, {'z', 'Z', 1}, {'[', '{', 0}, {'@', '`', 0}, {'^', '~', 0},
      {'1', '1', 1}, {' ', ' ', 1}, {'\0', '\0', 1}, {'\0', ' ', 0},
      // No locale: bytes above 0x7F never fold, though they may differ by 0x20.
      {'\xE0', '\xC0', 0}, {'\xE0', '\xE0', 1}, {'\xFA', '\xDA', 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(qvn::LSAME(&r.a, &r.b), r.same) << int(static_cast<unsigned char>(r.a)) << " vs "
                                              << int(static_cast<unsigned char>(r.b));
  for (char c = 'a'; c <= 'z'; ++c) {
    char up = static_cast<char>(c - 0x20);
    EXPECT_EQ(qvn::LSAME(&c, &up), 1) << c;
  }
}

TEST(CoreLsame, NullAddressesAndTrailingCharactersAndLengths) {
  const char n = 'N';
  EXPECT_EQ(qvn::LSAME(nullptr, &n), 0);
  EXPECT_EQ(qvn::LSAME(&n, nullptr), 0);
  EXPECT_EQ(qvn::LSAME(nullptr, nullptr), 0);
  // Only the first character counts; the hidden lengths are not read.
  EXPECT_EQ(qvn::LSAME("Nope", "nx", 4, 2), 1);
  EXPECT_EQ(qvn::LSAME("Tn", "N", -1, 0), 0);
}

TEST(CoreLsame, EmptyCallbackAcceptsAnyArguments) {
  qvn::empty_callback();
  qvn::empty_callback("message", nullptr, 401);
}

}  // namespace

}  // namespace test_core_lsame
