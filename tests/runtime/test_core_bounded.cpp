// Bounded string and memory routines: every check in its order, with what
// each leaves in the destination.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core.h"

namespace test_core_bounded {

namespace {

TEST(CoreBounded, StrnlenS) {
  const char ten[] = "0123456789";
  struct row {
    const char* s;
    uint64_t dmax;
    uint64_t len;
  } const rows[] = {
      {"vsMul", 4096, 5}, {ten, 3, 3}, {ten, 10, 10}, {ten, 11, 10}, {nullptr, 10, 0},
      {ten, 5000, 0},     {ten, 4097, 0}, {ten, 0, 0}, {"", 10, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(qvn::strnlen_s(r.s, r.dmax), r.len) << (r.s ? r.s : "(null)") << " " << r.dmax;
}

TEST(CoreBounded, StrncpyS) {
  char src_self[8] = "abc";
  struct row {
    const char* src;
    uint64_t dmax;
    uint64_t slen;
    int32_t code;
    const char* dest;  // expected string, or null: untouched
  } const rows[] = {
      {"DGEMM ", 22, 7, 0, "DGEMM "},  // a name shorter than slen, terminator copied
      {"abc", 3, 5, 406, ""},          // no room for the terminator
      {"abc", 3, 2, 0, "ab"},
      {"abc", 4, 3, 0, "abc"},
      {"abc", 3, 3, 406, ""},
      {"", 1, 1, 0, ""},
      {"abc", 0, 1, 401, nullptr},
      {"abc", 4097, 1, 403, nullptr},
      {nullptr, 8, 1, 400, ""},
      {"abc", 8, 0, 401, ""},
      {"abc", 8, 4097, 403, ""},
  };
  for (const row& r : rows) {
    char dest[32];
    std::memset(dest, 'x', sizeof dest);
    EXPECT_EQ(qvn::strncpy_s(dest, r.dmax, r.src, r.slen), r.code)
        << (r.src ? r.src : "(null)") << " dmax " << r.dmax << " slen " << r.slen;
    if (r.dest) EXPECT_STREQ(dest, r.dest);
    else EXPECT_EQ(dest[0], 'x');
  }
  EXPECT_EQ(qvn::strncpy_s(nullptr, 8, "abc", 3), 400);
  EXPECT_EQ(qvn::strncpy_s(src_self, 8, src_self, 3), 404);
  EXPECT_STREQ(src_self, "");
}

TEST(CoreBounded, StrncpySStopsBeforeRunningIntoItsSource) {
  // Destination just below the source: the copy would reach the source.
  char a[16] = "xxxxhello";
  EXPECT_EQ(qvn::strncpy_s(a, 10, a + 4, 10), 404);
  EXPECT_EQ(a[0], '\0');
  // Source just below the destination: the copy would read its own output.
  char b[16] = "hello";
  EXPECT_EQ(qvn::strncpy_s(b + 3, 10, b, 10), 404);
  EXPECT_EQ(b[3], '\0');
  // Apart by more than the string: no overlap.
  char c[32] = "hi";
  EXPECT_EQ(qvn::strncpy_s(c + 8, 10, c, 10), 0);
  EXPECT_STREQ(c + 8, "hi");
}

// memcpy_s and memmove_s: which checks run, and that the destination is
// cleared on every error after the size checks and left alone before them.
enum class dest_after { untouched, cleared, copied };
struct mem_row {
  const char* what;
  int dest_off;   // -1: null destination
  uint64_t dmax;
  int src_off;    // -1: null source
  uint64_t smax;
  int32_t memcpy_code, memmove_code, checked_code;
  dest_after memcpy_dest, checked_dest;
};

TEST(CoreBounded, MemoryCopiesCheckInOrder) {
  const mem_row rows[] = {
      {"plain copy", 0, 16, 64, 16, 0, 0, 0, dest_after::copied, dest_after::copied},
      {"short copy", 0, 16, 64, 5, 0, 0, 0, dest_after::copied, dest_after::copied},
      {"null dest", -1, 16, 64, 16, 400, 400, 400, dest_after::untouched, dest_after::untouched},
      {"dmax 0", 0, 0, 64, 16, 401, 401, 401, dest_after::untouched, dest_after::untouched},
      {"dmax over 256 MiB", 64, 0x10000001, 0, 16, 403, 403, 0, dest_after::untouched,
       dest_after::copied},
      {"smax 0", 0, 16, 64, 0, 401, 401, 401, dest_after::cleared, dest_after::untouched},
      {"smax over dmax", 0, 16, 64, 17, 403, 403, 403, dest_after::cleared, dest_after::untouched},
      {"null src", 0, 16, -1, 16, 400, 400, 400, dest_after::cleared, dest_after::untouched},
      {"src one above dest", 0, 16, 1, 8, 404, 0, 404, dest_after::cleared, dest_after::untouched},
      {"dest inside src", 8, 16, 0, 16, 404, 0, 404, dest_after::cleared, dest_after::untouched},
      {"src just past dest", 0, 16, 16, 16, 0, 0, 0, dest_after::copied, dest_after::copied},
      {"src equal to dest", 0, 16, 0, 16, 0, 0, 0, dest_after::copied, dest_after::copied},
  };
  using fn = int32_t (*)(void*, uint64_t, const void*, uint64_t);
  struct routine {
    const char* name;
    fn f;
  } const routines[] = {{"memcpy_s", qvn::memcpy_s}, {"memmove_s", qvn::memmove_s},
                        {"memcpy_checked", qvn::memcpy_checked}};
  for (const mem_row& r : rows) {
    for (int k = 0; k < 3; ++k) {
      std::vector<uint8_t> mem(128);
      for (size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<uint8_t>(0x80 + i);
      const std::vector<uint8_t> before = mem;
      uint8_t* dest = r.dest_off < 0 ? nullptr : mem.data() + r.dest_off;
      const uint8_t* src = r.src_off < 0 ? nullptr : mem.data() + r.src_off;
      int32_t code = routines[k].f(dest, r.dmax, src, r.smax);
      int32_t want = k == 0 ? r.memcpy_code : k == 1 ? r.memmove_code : r.checked_code;
      std::string what = std::string(routines[k].name) + ": " + r.what;
      EXPECT_EQ(code, want) << what;
      if (!dest) continue;
      dest_after after = k == 2 ? r.checked_dest : r.memcpy_dest;
      if (k == 1 && want == 0) after = dest_after::copied;
      uint64_t dspan = std::min<uint64_t>(r.dmax, 128 - r.dest_off);
      for (uint64_t i = 0; i < dspan; ++i) {
        uint8_t expect = after == dest_after::cleared   ? 0
                         : after == dest_after::copied && i < r.smax
                             ? before[r.src_off + i]
                             : before[r.dest_off + i];
        ASSERT_EQ(dest[i], expect) << what << " byte " << i;
      }
      // Nothing outside the destination changes.
      for (size_t i = 0; i < mem.size(); ++i) {
        if (i < size_t(r.dest_off) || i >= r.dest_off + dspan) {
          ASSERT_EQ(mem[i], before[i]) << what << " outside byte " << i;
        }
      }
    }
  }
}

TEST(CoreBounded, MemmoveSHandlesOverlapBothWaysAtEveryAlignment) {
  for (int shift : {-9, -4, -1, 1, 3, 4, 13}) {
    for (int start = 20; start < 24; ++start) {
      for (uint64_t n : {1u, 3u, 4u, 7u, 31u, 64u}) {
        std::vector<uint8_t> mem(160), ref;
        for (size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<uint8_t>(i * 7 + 1);
        ref = mem;
        std::memmove(ref.data() + start + shift, ref.data() + start, n);
        EXPECT_EQ(qvn::memmove_s(mem.data() + start + shift, n, mem.data() + start, n), 0);
        EXPECT_EQ(mem, ref) << "shift " << shift << " start " << start << " n " << n;
      }
    }
  }
}

TEST(CoreBounded, MemcpyCheckedHasNoSizeLimitAndCopiesEveryLength) {
  std::vector<uint8_t> src(300), dst(320);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i + 3);
  for (int off = 0; off < 16; ++off) {
    for (uint64_t n : {1u, 6u, 7u, 15u, 16u, 17u, 33u, 255u}) {
      std::fill(dst.begin(), dst.end(), 0xEE);
      ASSERT_EQ(qvn::memcpy_checked(dst.data() + off, uint64_t{1} << 30, src.data() + 1, n), 0);
      for (size_t i = 0; i < dst.size(); ++i) {
        uint8_t expect = (i >= size_t(off) && i < off + n) ? src[1 + i - off] : 0xEE;
        ASSERT_EQ(dst[i], expect) << "off " << off << " n " << n << " byte " << i;
      }
    }
  }
}

}  // namespace

}  // namespace test_core_bounded
