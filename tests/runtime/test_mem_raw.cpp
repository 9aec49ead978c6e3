// Aligned blocks, the built-in raw allocator and the memory manager's
// environment settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/mem.h"
#include "runtime/platform/platform.h"
#include "support/child.h"

namespace test_mem_raw {

namespace {

qvn::mem_block_header header_of(const void* p) {
  qvn::mem_block_header h;
  std::memcpy(&h, static_cast<const char*>(p) - sizeof h, sizeof h);
  return h;
}

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(MemRaw, BlocksAreAlignedAndCarryTheirHeader) {
  struct row {
    uint64_t size;
    int32_t alignment;
    int32_t effective;
  } rows[] = {
      {1000, 0, 64},    {1000, 4096, 4096}, {1000, 100, 64}, {1000, 48, 64},
      {1000, -128, 64}, {1000, 96, 64},     {1000, 128, 128}, {1, 64, 64},
      {65536, 1 << 20, 1 << 20},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "size " << r.size << " alignment " << r.alignment);
    EXPECT_EQ(qvn::mem_effective_alignment(r.alignment), r.effective);
    void* p = qvn::qvn_malloc(r.size, r.alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(addr(p) % r.effective, 0u);
    qvn::mem_block_header h = header_of(p);
    EXPECT_EQ(h.total, r.size + r.effective + 24);
    EXPECT_EQ(h.registered, 0);
    EXPECT_EQ(h.alignment, r.effective);
    // Between 24 and a + 23 bytes in front; the block ends inside the raw one.
    EXPECT_GE(addr(p) - h.raw, 24u);
    EXPECT_LE(addr(p) - h.raw, static_cast<uint64_t>(r.effective) + 23);
    EXPECT_LE(addr(p) + r.size, h.raw + h.total);
    std::memset(p, 0xA5, r.size);  // every byte is usable
    qvn::qvn_free(p);
  }
}

TEST(MemRaw, SizesThatCannotBeServedGiveNull) {
  EXPECT_EQ(qvn::qvn_malloc(0, 64), nullptr);
  EXPECT_EQ(qvn::qvn_malloc(UINT64_MAX, 64), nullptr);
  EXPECT_EQ(qvn::qvn_malloc(UINT64_MAX - 87, 64), nullptr);  // size + 88 wraps
  // size + 88 fits exactly, but the raw header's 32 bytes would wrap the
  // raw request to a tiny block that the header then overruns.
  EXPECT_EQ(qvn::qvn_malloc(UINT64_MAX - 88, 64), nullptr);
  EXPECT_EQ(qvn::mem_raw_malloc(UINT64_MAX - 31), nullptr);
  EXPECT_EQ(qvn::mem_calloc(uint64_t{1} << 33, uint64_t{1} << 33, 64), nullptr);
  EXPECT_EQ(qvn::mem_calloc(0, 8, 64), nullptr);
  qvn::qvn_free(nullptr);
  qvn::mem_raw_free(nullptr);
}

TEST(MemRaw, CallocZeroFillsTheWholeBlock) {
  // Dirty memory first, so that a zero found is one the call wrote.
  for (int i = 0; i < 4; ++i) {
    void* d = qvn::qvn_malloc(1003, 128);
    std::memset(d, 0xFF, 1003);
    qvn::qvn_free(d);
  }
  const uint64_t sizes[] = {1, 3, 17, 1003};
  for (uint64_t n : sizes) {
    auto* p = static_cast<unsigned char*>(qvn::mem_calloc(n, 1, 128));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(addr(p) % 128, 0u);
    for (uint64_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << "byte " << i << " of " << n;
    qvn::qvn_free(p);
  }
}

TEST(MemRaw, BuiltInRawBlocksRecordThemselves) {
  void* p = qvn::mem_raw_malloc(100);
  ASSERT_NE(p, nullptr);
  qvn::mem_raw_header r;
  std::memcpy(&r, static_cast<char*>(p) - sizeof r, sizeof r);
  EXPECT_EQ(r.self + 32, addr(p));
  EXPECT_EQ(r.total, 132u);
  EXPECT_EQ(r.high_bandwidth, 0);
  EXPECT_EQ(r.page_size, 4096u);
  std::memset(p, 1, 100);
  qvn::mem_raw_free(p);
}

TEST(MemRaw, InjectedFailuresCountRequests) {
  qvn::mem_test_fail_after(2);
  void* a = qvn::qvn_malloc(100, 64);
  void* b = qvn::mem_calloc(10, 10, 64);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(qvn::qvn_malloc(100, 64), nullptr);
  EXPECT_EQ(qvn::mem_calloc(1, 1, 64), nullptr);  // and it stays failing
  qvn::mem_test_fail_after(-1);
  void* c = qvn::qvn_malloc(100, 64);
  EXPECT_NE(c, nullptr);
  // One raw allocation failing: the block request fails, the next succeeds.
  qvn::mem_test_raw_fail_once(0);
  EXPECT_EQ(qvn::qvn_malloc(100, 64), nullptr);
  void* d = qvn::qvn_malloc(100, 64);
  EXPECT_NE(d, nullptr);
  for (void* p : {a, b, c, d}) qvn::qvn_free(p);
}

// The environment is read once per process: each case reads it in a child.
struct env_case {
  const char* disable;  // null: unset
  const char* limit;    // null: unset
  int32_t disabled;
  int64_t budget;
};

std::string settings_in_child(const env_case& c) {
  qvn_test::env_list env;
  if (c.disable) env.emplace_back("QVN_DISABLE_FAST_MM", c.disable);
  if (c.limit) env.emplace_back("QVN_FAST_MEMORY_LIMIT", c.limit);
  qvn_test::child_result r = qvn_test::run_in_child(
      [&] {
        // Variables this case leaves unset must not come from the parent.
        if (!c.disable) qvn::plat_setenv("QVN_DISABLE_FAST_MM", nullptr);
        if (!c.limit) qvn::plat_setenv("QVN_FAST_MEMORY_LIMIT", nullptr);
        int32_t disabled = qvn::mem_fast_mm_disabled();
        std::printf("%d %lld", disabled, static_cast<long long>(qvn::mem_hbw_budget()));
      },
      env);
  EXPECT_EQ(r.exit_code, 0);
  return r.out;
}

TEST(MemRaw, EnvironmentSettings) {
  const env_case cases[] = {
      {nullptr, nullptr, 0, -1},
      {"0", nullptr, 1, -1},  // any non-empty value disables
      {"1", nullptr, 1, -1},
      {"", nullptr, 0, -1},  // an empty value has length 0
      {"a-value-longer-than-the-32-byte-buffer", nullptr, 1, -1},
      {nullptr, "16", 0, 16777216},
      {nullptr, "-5", 0, -1},
      {nullptr, "0", 0, 0},
      {nullptr, "", 0, -1},
      {nullptr, "x", 0, 0},
      {nullptr, "99999999999999999", 0, -1},  // too many MiB to count: no limit
  };
  for (const env_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disable=" << (c.disable ? c.disable : "(unset)")
                                    << " limit=" << (c.limit ? c.limit : "(unset)"));
    char want[64];
    std::snprintf(want, sizeof want, "%d %lld", c.disabled, static_cast<long long>(c.budget));
    EXPECT_EQ(settings_in_child(c), want);
  }
}

TEST(MemRaw, RegistrationWithoutOffloadLeavesBlocksUnregistered) {
  qvn_test::child_result r = qvn_test::run_in_child(
      [] {
        void* p = qvn::qvn_malloc(1000, 64);
        std::printf("%d %d", p != nullptr, p ? header_of(p).registered : -1);
        qvn::qvn_free(p);
      },
      {{"QVN_TKR_REGISTER_MEMORY", "1"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1 0");
}

}  // namespace

}  // namespace test_mem_raw
